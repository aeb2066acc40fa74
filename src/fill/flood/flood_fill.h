// The flood road of the fills: a render state's fill laid over the region that a flood from
// a seed reaches.
#pragma once

#include <cstdint>

#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {

// Fills the region reached from device pixel `seed` with the render state's fill mode (not
// null), through a mask of the region; the image's own mask and mask rectangle are put back.
// 1 also when nothing is reached; 0 when the region or the fill fails.
std::int32_t FillFloodRegion(_tag_RS* rs, _rimage* image, POINT seed);

}  // namespace rip
