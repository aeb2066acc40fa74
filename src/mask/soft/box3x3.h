// The 3 x 3 average that softens feathered edges: each pixel becomes the mean of the nine
// around it, the edge rows and columns of the area repeated outwards.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// sums[x] = row[x] + row[x + 1] + row[x + 2] for the w places of a row padded by one place
// either side.
inline void SumsOfThree(const std::uint8_t* padded, std::int32_t w, std::uint16_t* sums) {
  for (std::int32_t x = 0; x < w; ++x) sums[x] = std::uint16_t(padded[x] + padded[x + 1] + padded[x + 2]);
}

// The mean of nine values from their sum, rounded as the feathering always has: (sum + 1) 455 / 4096.
constexpr std::uint8_t AverageOfNine(std::uint32_t sum) { return std::uint8_t(((sum + 1) * 455) >> 12); }

// The 3 x 3 average over `area` (inside the image), in strips of rows worked side by side that
// give the bytes of one; a progress step a row. False when a row cannot be read or written, or
// the callback stops it.
bool Box3x3SoftMask(_tag_RS* rs, _rimage& soft_mask, const RRECT& area);

}  // namespace rip
