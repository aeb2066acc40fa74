// The separable passes of feathering: a value spread out from every pixel with a falloff
// (a soft dilation) or its absence spread (a soft erosion), over rows and then columns.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

struct SpreadPass {
  bool spread_value;    // true: the larger value wins (dilation); false: the smaller
  std::int64_t radius;  // at least 0
  std::int32_t kind;    // FEATHERKIND
  bool border;          // the image's edges act as a source of border_value
  std::uint8_t border_value;
  std::int64_t flat;  // weights at full strength before the curve begins
};

// Runs the pass over `area` (inside the image) of the soft mask: rows bottom to top, then
// columns left to right, one progress step a line; with `then_average`, the 3 x 3 average of
// the area after it (as Box3x3SoftMask), worked in the same sweep down the columns where the
// reach is short. False when a line cannot be read or written, or the progress callback stops it.
bool RunSpreadPass(_tag_RS* rs, _rimage& soft_mask, const SpreadPass& pass, const RRECT& area,
                   bool then_average = false);

}  // namespace rip
