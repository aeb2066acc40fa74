// A block that moves between two images, cut to both: what a copy or a pixel-by-pixel
// operation between a destination and a source of one size covers.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rip/image.h"

namespace rip {

struct ClippedPair {
  RRECT dst;                  // destination pixels, inclusive
  std::int32_t src_x, src_y;  // the source pixel under dst's bottom-left corner
};

// The width x height block at (dx, dy) of dst and (sx, sy) of src cut to both images; false
// when nothing is left.
inline bool ClipToBoth(const _rimage& dst, std::int32_t dx, std::int32_t dy, const _rimage& src,
                       std::int32_t sx, std::int32_t sy, std::int32_t width, std::int32_t height,
                       ClippedPair& out) {
  const std::int64_t cut_left = std::max<std::int64_t>({0, -std::int64_t{dx}, -std::int64_t{sx}});
  const std::int64_t cut_bottom = std::max<std::int64_t>({0, -std::int64_t{dy}, -std::int64_t{sy}});
  const std::int64_t right = std::min<std::int64_t>(
      {std::int64_t{width}, std::int64_t{dst.width} - dx, std::int64_t{src.width} - sx});
  const std::int64_t top = std::min<std::int64_t>(
      {std::int64_t{height}, std::int64_t{dst.height} - dy, std::int64_t{src.height} - sy});
  if (right <= cut_left || top <= cut_bottom) return false;
  out.dst = RRECT{std::int32_t(dx + cut_left), std::int32_t(dy + top - 1), std::int32_t(dx + right - 1),
                  std::int32_t(dy + cut_bottom)};
  out.src_x = std::int32_t(sx + cut_left);
  out.src_y = std::int32_t(sy + cut_bottom);
  return true;
}

}  // namespace rip
