// Rows of an image read and written a tile at a time, for the conversions that carry state
// along whole rows across tile borders. Each tile is locked once for the part of the row it
// holds and unlocked before the next, so at most one tile of the image is locked at a time.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

// Copies `width` pixels of row y from column x into `out`. False when the run does not lie in
// the image, a tile lies outside the tile array, or a lock fails.
bool ReadImageRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t bytes_per_pixel, std::uint8_t* out) noexcept;
// Writes `width` whole-byte pixels into row y from column x.
bool WriteImageRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t bytes_per_pixel, const std::uint8_t* in) noexcept;
// Writes `width` 1-bit pixels (packed from bit 0 of `bits`) into row y of a 1-bit image from
// column x; the other bits of the bytes keep their values.
bool WriteImageBits(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    const std::uint8_t* bits) noexcept;

}  // namespace rip
