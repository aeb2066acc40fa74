#include "color/row_converters.h"

#include <cstring>

#include "color/byte_rows.h"
#include "color/row_formats.h"
#include "core/color_info_registry.h"
#include "core/image_types.h"
#include "core/no_op.h"

namespace rip {
namespace {

// The grey of a blue, green, red triple.
constexpr int GrayOf(int b, int g, int r) { return ((r + g * 2) * 3 + b) * 3277 >> 15; }

// The byte loops of the widest path this processor allows.
void Rgb24ToGray8Any(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ActiveByteRows().rgb24_to_gray8(count, out, in);
}
void Gray8ToRgb24Any(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ActiveByteRows().gray8_to_rgb24(count, out, in);
}
void WidenBytesAny(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ActiveByteRows().widen_bytes(count, out, in);
}
void HighBytesAny(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ActiveByteRows().high_bytes(count, out, in);
}

// The state's colour context, else the default one the host gave, else the library's own.
WAppColorInfo& ColorInfo(const ROWCONVERTSTATE* state) {
  if (state && state->color_info) return *state->color_info;
  if (WAppColorInfo* info = GetDefaultAppColorInfo()) return *info;
  static WAppColorInfo library_default;
  return library_default;
}

std::int32_t Bytes(std::uint32_t count, int per_pixel) {
  return static_cast<std::int32_t>(count) * per_pixel;
}

void RgbToCmyk(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ColorInfo(state).TransformRowsToCMYK(1, 0, out, Bytes(count, 4), in, Bytes(count, 3),
                                       static_cast<std::int32_t>(count), 1, 1);
}

void CmykToRgb(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  const std::uint32_t flag = state ? state->conversion_flag : 1;
  ColorInfo(state).TransformRowsFromCMYK(0, static_cast<std::int32_t>(flag), out, Bytes(count, 3), in,
                                         Bytes(count, 4), static_cast<std::int32_t>(count), 1, 1);
}

}  // namespace

namespace plain {

void Rgb24ToGray8(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 3)
    out[i] = static_cast<std::uint8_t>(GrayOf(in[0], in[1], in[2]));
}

void Gray8ToRgb24(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
}

void WidenBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, out += 2) out[0] = out[1] = in[i];
}

void HighBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) out[i] = in[2 * std::size_t{i} + 1];
}

}  // namespace plain

int BlitTypeClassOf(std::int32_t type) noexcept {
  switch (type) {
    case kImageRgb24:
      return 0;
    case kImageGray8:
    case kImageSoftMask8:
      return 1;
    case kImageCmyk32:
      return 2;
    case kImageBlackWhite1:
      return 3;
    case kImagePaletted:
      return 4;
    case kImageLab24:
      return 5;
    case kImageRgb48:
      return 6;
    case kImageGray16:
      return 7;
    case kImageCmyk64:
      return 8;
    default:
      return -1;
  }
}

int BlitTypeClass(const _rimage* image) noexcept { return image ? BlitTypeClassOf(image->type) : -1; }

void ConvertRowRgb24ToGray8(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  Rgb24ToGray8Any(count, out, in);
}

void ConvertRowGray8ToRgb24(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  Gray8ToRgb24Any(count, out, in);
}

void ConvertRowRgb24ToRgb48(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  WidenBytesAny(3 * count, out, in);
}

void ConvertRowRgb48ToRgb24(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  HighBytesAny(3 * count, out, in);
}

// Sixteen pixels at a time through a small buffer, so that the grey is made once.
void ConvertRowRgb24ToGray16(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  std::uint8_t gray[256];
  while (count > 0) {
    const std::uint32_t n = count < 256 ? count : 256;
    Rgb24ToGray8Any(n, gray, in);
    WidenBytesAny(n, out, gray);
    count -= n, in += 3 * n, out += 2 * n;
  }
}

void ConvertRowGray16ToRgb24(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  std::uint8_t gray[256];
  while (count > 0) {
    const std::uint32_t n = count < 256 ? count : 256;
    HighBytesAny(n, gray, in);
    Gray8ToRgb24Any(n, out, gray);
    count -= n, in += 2 * n, out += 3 * n;
  }
}

void ConvertRowCmyk32To4x16(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  WidenBytesAny(4 * count, out, in);
}

void ConvertRow4x16ToCmyk32(const ROWCONVERTSTATE*, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  HighBytesAny(4 * count, out, in);
}

// Through CMYK, so that an RGB working row of a four-channel image holds its colours.
void ConvertRow4x16ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                           const std::uint8_t* in) {
  std::uint8_t cmyk[4 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    HighBytesAny(4 * n, cmyk, in);
    CmykToRgb(state, n, out, cmyk);
    count -= n, in += 8 * n, out += 3 * n;
  }
}

void ConvertRowRgb24ToCmyk32(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  RgbToCmyk(state, count, out, in);
}

void ConvertRowCmyk32ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  CmykToRgb(state, count, out, in);
}

void ConvertRowRgb24ToLab24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ColorInfo(state).TransformRGBRowsToLAB(1, out, Bytes(count, 3), in, Bytes(count, 3),
                                         static_cast<std::int32_t>(count), 1);
}

void ConvertRowLab24ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ColorInfo(state).TransformLABRowsToRGB(1, out, Bytes(count, 3), in, Bytes(count, 3),
                                         static_cast<std::int32_t>(count), 1);
}

void ConvertRowGray8ToCmyk32(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  std::uint8_t rgb[3 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    Gray8ToRgb24Any(n, rgb, in);
    RgbToCmyk(state, n, out, rgb);
    count -= n, in += n, out += 4 * n;
  }
}

void ConvertRowCmyk32ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  std::uint8_t rgb[3 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    CmykToRgb(state, n, rgb, in);
    Rgb24ToGray8Any(n, out, rgb);
    count -= n, in += 4 * n, out += n;
  }
}

void ConvertRowRgb24To4x16(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                           const std::uint8_t* in) {
  std::uint8_t cmyk[4 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    RgbToCmyk(state, n, cmyk, in);
    WidenBytesAny(4 * n, out, cmyk);
    count -= n, in += 3 * n, out += 8 * n;
  }
}

void ConvertRowRgb24ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ThresholdRgbRowToBits(out, state ? state->output_bit_offset : 0, in, count);
}

void ConvertRowGray8ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ThresholdGray8RowToBits(out, state ? state->output_bit_offset : 0, in, count);
}

void ConvertRowMono1ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ExpandBitRowToRgb24(out, in, state ? state->input_bit_offset : 0, count);
}

void ConvertRowMono1ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ExpandBitRowToGray8(out, in, state ? state->input_bit_offset : 0, count);
}

void ConvertRowMono1ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->output_palette)
    ExpandBitRowToPal8(out, *state->output_palette, in, state->input_bit_offset, count);
}

void ConvertRowRgb24ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->output_palette) MapRgbRowToPal8(out, *state->output_palette, in, count);
}

void ConvertRowGray8ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->output_palette) MapGray8RowToPal8(out, *state->output_palette, in, count);
}

void ConvertRowIndex8ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->input_palette) ExpandPal8RowToRgb24(out, in, *state->input_palette, count);
}

void ConvertRowIndex8ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->input_palette) MapPal8RowToGray8(out, in, *state->input_palette, count);
}

void ConvertRowIndex8ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->input_palette)
    MapPal8RowToBits(out, state->output_bit_offset, in, *state->input_palette, count);
}

namespace {

// Class indices by the names the grid uses.
enum Class : int { kRgb, kGray, kCmyk, kMono, kIndex, kLab, kRgb48, kGray16, kFour16 };

constexpr int kClassBits[kBlitTypeClassCount] = {24, 8, 32, 1, 8, 24, 48, 16, 64};

constexpr IMAGETYPE WorkingType(int s, int d) {
  if ((d == kGray || d == kMono) && (s == kRgb || s == kGray || s == kCmyk || s == kMono || s == kIndex))
    return kImageGray8;
  if ((s == kGray && d == kCmyk) || (s == kGray && d == kFour16) || (s == kCmyk && d == kFour16) ||
      (s == kFour16 && d == kCmyk))
    return kImageCmyk32;
  return kImageRgb24;
}

constexpr RowConverter kToRgb[kBlitTypeClassCount] = {nullptr,
                                                      ConvertRowGray8ToRgb24,
                                                      ConvertRowCmyk32ToRgb24,
                                                      ConvertRowMono1ToRgb24,
                                                      ConvertRowIndex8ToRgb24,
                                                      ConvertRowLab24ToRgb24,
                                                      ConvertRowRgb48ToRgb24,
                                                      ConvertRowGray16ToRgb24,
                                                      ConvertRow4x16ToRgb24};
constexpr RowConverter kFromRgb[kBlitTypeClassCount] = {nullptr,
                                                        ConvertRowRgb24ToGray8,
                                                        ConvertRowRgb24ToCmyk32,
                                                        ConvertRowRgb24ToMono1,
                                                        ConvertRowRgb24ToIndex8,
                                                        ConvertRowRgb24ToLab24,
                                                        ConvertRowRgb24ToRgb48,
                                                        ConvertRowRgb24ToGray16,
                                                        ConvertRowRgb24To4x16};

constexpr RowConverter SourceToWorking(IMAGETYPE working, int s) {
  if (working == kImageRgb24) return kToRgb[s];
  if (working == kImageGray8) {
    constexpr RowConverter to_gray[5] = {ConvertRowRgb24ToGray8, nullptr, ConvertRowCmyk32ToGray8,
                                         ConvertRowMono1ToGray8, ConvertRowIndex8ToGray8};
    return s < 5 ? to_gray[s] : nullptr;
  }
  if (s == kGray) return ConvertRowGray8ToCmyk32;
  return s == kFour16 ? ConvertRow4x16ToCmyk32 : nullptr;
}

struct DestinationPair {
  RowConverter to_working, from_working;
};

constexpr DestinationPair DestinationConverters(IMAGETYPE working, int d) {
  if (working == kImageRgb24) return {kToRgb[d], kFromRgb[d]};
  if (working == kImageGray8)
    return d == kMono ? DestinationPair{ConvertRowMono1ToGray8, ConvertRowGray8ToMono1} : DestinationPair{};
  return d == kFour16 ? DestinationPair{ConvertRow4x16ToCmyk32, ConvertRowCmyk32To4x16} : DestinationPair{};
}

constexpr RowConverter DirectConverter(int s, int d) {
  if (s == d) return nullptr;
  if (s == kRgb) return kFromRgb[d];
  if (d == kRgb) return kToRgb[s];
  switch (s * kBlitTypeClassCount + d) {
    case kGray * 9 + kCmyk:
      return ConvertRowGray8ToCmyk32;
    case kGray * 9 + kMono:
      return ConvertRowGray8ToMono1;
    case kGray * 9 + kIndex:
      return ConvertRowGray8ToIndex8;
    case kCmyk * 9 + kGray:
      return ConvertRowCmyk32ToGray8;
    case kCmyk * 9 + kFour16:
      return ConvertRowCmyk32To4x16;
    case kMono * 9 + kGray:
      return ConvertRowMono1ToGray8;
    case kMono * 9 + kIndex:
      return ConvertRowMono1ToIndex8;
    case kIndex * 9 + kGray:
      return ConvertRowIndex8ToGray8;
    case kIndex * 9 + kMono:
      return ConvertRowIndex8ToMono1;
    case kFour16 * 9 + kCmyk:
      return ConvertRow4x16ToCmyk32;
    default:
      return nullptr;
  }
}

constexpr int WorkingBits(IMAGETYPE working) {
  return working == kImageGray8 ? 8 : working == kImageCmyk32 ? 32 : 24;
}

std::array<BLITCONVERSION, kBlitTypeClassCount * kBlitTypeClassCount> MakeTable() {
  std::array<BLITCONVERSION, kBlitTypeClassCount * kBlitTypeClassCount> table{};
  for (int s = 0; s < kBlitTypeClassCount; ++s) {
    for (int d = 0; d < kBlitTypeClassCount; ++d) {
      BLITCONVERSION& r = table[static_cast<std::size_t>(s * kBlitTypeClassCount + d)];
      const IMAGETYPE working = WorkingType(s, d);
      r.working_type = working;
      if ((s == kRgb && d == kRgb) || (s == kGray && d == kGray)) continue;  // no conversion, no bits
      r.direct = DirectConverter(s, d);
      r.source_to_working = SourceToWorking(working, s);
      const DestinationPair pair = DestinationConverters(working, d);
      r.destination_to_working = pair.to_working;
      r.working_to_destination = pair.from_working;
      r.destination_bits = kClassBits[d];
      r.working_bits = WorkingBits(working);
    }
  }
  return table;
}

}  // namespace

const std::array<BLITCONVERSION, kBlitTypeClassCount * kBlitTypeClassCount>& BlitConversionTable() noexcept {
  static const auto table = MakeTable();
  return table;
}

}  // namespace rip
