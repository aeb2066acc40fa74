// The region of a flood: the pixels the colour match accepts, within the image's mask and
// alpha image, joined to the seed.
#pragma once

#include <cstdint>

#include "mask/bit_plane.h"
#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {

// Clears the pixels of `allowed` that the image's mask leaves off or its alpha image makes
// fully transparent.
bool ApplyMaskAndAlpha(_rimage& image, BitPlane& allowed);

// Sets in `filled` (of the image's size, allocated) the region reached from (x, y). False for
// an image type without channels, exhausted memory, a failed tile lock or a stopped progress
// callback (then `*aborted` is 1).
bool FloodToPlane(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                  BitPlane& filled, std::int32_t* aborted);

}  // namespace rip
