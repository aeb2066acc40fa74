// Copying a rectangle of an image into a plain buffer of another pixel type.
#pragma once

#include <cstdint>

#include "core/image_types.h"
#include "rip/image.h"

namespace rip {

// Result codes of the copy.
inline constexpr std::int32_t kReadOk = 0;
inline constexpr std::int32_t kReadLockFailed = 3;
inline constexpr std::int32_t kReadConversionFailed = 9;

// What the copy writes: pixels of `type` (at `bits` a pixel, 1 for black and white), rows
// bottom first, `stride` bytes apart; indices into `palette` for a paletted type.
struct PackedRows {
  std::uint8_t* data;
  std::int64_t stride;
  IMAGETYPE type;
  std::int32_t bits;
  RPALETTE* palette;
};

// Writes the pixels of `rect` (inside the image) converted to the rows' type. Paletted
// pixels stay indices when the type is the image's own; other pairs convert directly or
// through RGB.
std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, const PackedRows& out) noexcept;

// The reverse: the rows' pixels written into `rect` of the image, converted to its type.
std::int32_t WriteRectConverted(_rimage& image, const RRECT& rect, const PackedRows& in) noexcept;

// The bits of one pixel of a type that rows are packed in, or 0 for a type without a fixed
// size.
std::int32_t PackedBitsOf(IMAGETYPE type) noexcept;

// The same for a buffer of whole-byte pixels of `type`.
inline std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, IMAGETYPE type, std::uint8_t* out,
                                      std::int64_t stride) noexcept {
  // Every type of whole-byte pixels but the 32-bit values and the shared palette.
  if (type == kImageBlackWhite1 || type == kImageValue32 || type == kImagePalettedShared8)
    return kReadConversionFailed;
  const std::int32_t bits = PackedBitsOf(type);
  if (bits == 0) return kReadConversionFailed;
  return ReadRectConverted(image, rect, PackedRows{out, stride, type, bits, image.palette});
}

}  // namespace rip
