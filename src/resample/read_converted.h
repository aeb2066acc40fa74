// Copying a rectangle of an image into a plain buffer of another pixel type.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// Result codes of the copy.
inline constexpr std::int32_t kReadOk = 0;
inline constexpr std::int32_t kReadLockFailed = 3;
inline constexpr std::int32_t kReadConversionFailed = 9;

// Writes the pixels of `rect` (inside the image) converted to `type` into `out`, rows bottom
// first, `stride` bytes apart. Paletted pixels stay indices when `type` is the image's own.
std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, IMAGETYPE type, std::uint8_t* out,
                               std::int64_t stride) noexcept;

}  // namespace rip
