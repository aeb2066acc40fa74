// Copying a rectangle of an image into a plain buffer of another pixel type.
#pragma once

#include <cstdint>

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
  std::int32_t bits = 0;
  switch (type) {
    case kImageGray8:
    case kImageSoftMask8:
    case kImagePaletted:
      bits = 8;
      break;
    case kImageGray16:
      bits = 16;
      break;
    case kImageRgb24:
    case kImageLab24:
      bits = 24;
      break;
    case kImageCmyk32:
    case kImageFloat32:
      bits = 32;
      break;
    case kImageRgb48:
      bits = 48;
      break;
    case kImageCmyk64:
      bits = 64;
      break;
    default:
      return kReadConversionFailed;
  }
  return ReadRectConverted(image, rect, PackedRows{out, stride, type, bits, image.palette});
}

}  // namespace rip
