// The box filter's picks: the one source sample each output takes along an axis, and blocks
// made of those samples, from a span in memory or straight from and into an image's tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/forward.h"

namespace rip {

// The mapping of a resampling along one axis.
struct ResampleAxis {
  std::int64_t d, s;    // destination and source sizes of the mapping
  std::int32_t d0, s0;  // the rectangles' edges
  float scale;
};

// The samples the box filter takes for `count` outputs along an axis, as the passes take them,
// or -1 where none is valid; kept with what they were worked out for, since every block of a
// row (or column) of blocks takes the same.
struct AxisPicks {
  std::int64_t first_out = 0, first_span = 0;
  std::int32_t count = -1, valid_low = 0, valid_high = -1;
  std::vector<std::int32_t> at;
};

// Works out `picks` for `count` outputs from `first_out` of a span starting at `first_span`,
// valid between `valid_low` and `valid_high`; kept as it is when already worked out for those.
void BoxPicks(const ResampleAxis& a, std::int64_t first_out, std::int64_t first_span, std::int32_t count,
              std::int32_t valid_low, std::int32_t valid_high, AxisPicks& picks);

// out(x, y) = span(xs[x], ys[y]) where both are picked; other pixels stay as they are.
void PickBlock(std::uint8_t* out, const std::uint8_t* span, std::int64_t span_stride,
               const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys, std::int64_t bytes);

// The same, read straight from the tiles of `image` (pixels of the working type as stored),
// the picks being positions within `span`.
bool PickBlockFromImage(std::uint8_t* out, _rimage& image, const RRECT& span,
                        const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys,
                        std::int64_t bytes);

// Picks block `b` of the destination (pixels of the working type as they are stored) straight
// into its tiles, every pick valid.
bool PickIntoImage(_rimage& dst, const RRECT& b, _rimage& src, const RRECT& span,
                   const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys,
                   std::int64_t bytes);

}  // namespace rip
