// Row converters between the image types, and the table that tells a blit of one type onto
// another which type to work in and how to convert into it and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "color/byte_rows.h"
#include "core/image_types.h"
#include "rip/color_info.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {

// What a row converter reads besides the two rows.
struct ROWCONVERTSTATE {
  std::int32_t input_bit_offset;  // first input pixel's bit, 0 = most significant (1-bit)
  RPALETTE* input_palette;
  std::int32_t output_bit_offset;
  RPALETTE* output_palette;
  std::uint32_t reserved[3];      // cleared, never read
  std::uint32_t conversion_flag;  // handed to the CMYK transforms; 1 without a render state
  WAppColorInfo* color_info;      // null: the library's default context
  // The byte loops of the processor path, taken once when the state is made rather than asked
  // for again on every row.
  const ByteRowTable* byte_rows = &ActiveByteRows();
};

// Converts `count` pixels of `in` into `out`. The state may be null for converters that need
// neither palettes nor bit offsets. `out` and `in` do not overlap.
using RowConverter = void (*)(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                              const std::uint8_t* in);

// The families of the conversion table: the first nine pixel families (RGB 24, grey 8 with the
// soft masks, CMYK 32, 1-bit, paletted, Lab, RGB 48, grey 16, four 16-bit channels).
inline constexpr int kBlitFamilyCount = 9;
static_assert(static_cast<int>(PixelFamily::kCmyk64) == kBlitFamilyCount - 1);
// The family of a type in the table, or nothing when the type converts to nothing. The row
// converters read an image's own palette: 8-bit indices into a shared palette have none.
constexpr std::optional<PixelFamily> BlitFamily(std::int32_t type) noexcept {
  const std::optional<PixelFamily> family = FamilyOf(type);
  if (!family || static_cast<int>(*family) >= kBlitFamilyCount || type == kImagePalettedShared8)
    return std::nullopt;
  return family;
}
// The image's family as the number of its row and column in the table (0 to 8), or -1 when its
// type converts to nothing (or the image is null).
int BlitTypeClass(const _rimage* image) noexcept;

struct BLITCONVERSION {
  RowConverter direct;                  // source family straight to destination family, or null
  RowConverter source_to_working;       // null: the source is already of the working type
  RowConverter destination_to_working;  // null: the destination is of the working type
  RowConverter working_to_destination;
  std::int32_t destination_bits;  // bits a pixel
  std::int32_t working_bits;
  IMAGETYPE working_type;
};

// Record source family x 9 + destination family.
const std::array<BLITCONVERSION, kBlitFamilyCount * kBlitFamilyCount>& BlitConversionTable() noexcept;
// The record for two families of the table.
inline const BLITCONVERSION& FindBlitConversion(PixelFamily source, PixelFamily destination) noexcept {
  return BlitConversionTable()[static_cast<std::size_t>(static_cast<int>(source) * kBlitFamilyCount +
                                                        static_cast<int>(destination))];
}

// The converters. Multi-byte samples are little-endian; RGB is stored blue, green, red.
void ConvertRowRgb24ToGray8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray8ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToRgb48(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb48ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToGray16(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray16ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray8ToGray16(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray16ToGray8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowCmyk32To4x16(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRow4x16ToCmyk32(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRow4x16ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToCmyk32(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowCmyk32ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToLab24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowLab24ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray8ToCmyk32(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowCmyk32ToGray8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24To4x16(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToMono1(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray8ToMono1(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowMono1ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowMono1ToGray8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowMono1ToIndex8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowRgb24ToIndex8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowGray8ToIndex8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowIndex8ToRgb24(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowIndex8ToGray8(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);
void ConvertRowIndex8ToMono1(const ROWCONVERTSTATE*, std::uint32_t, std::uint8_t*, const std::uint8_t*);

// The byte loops under the converters between grey, RGB and their 16-bit forms.
namespace plain {
void Rgb24ToGray8(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Gray8ToRgb24(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void WidenBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void HighBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Rgb24ToGray16(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Rgb48ToGray8(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Rgb48ToGray16(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Gray8ToRgb48(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void Gray16ToRgb48(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept;
void ThresholdBytes(std::uint32_t count, std::uint8_t* row, std::uint8_t threshold) noexcept;
}  // namespace plain

}  // namespace rip
