// The soft mask of a flood: the region at full coverage, graded beside it by each pixel's colour
// distance from the seed.
#pragma once

#include <cstdint>

#include "core/handles.h"
#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {

// 255 over the region reached from (x, y), inside the image; beside it (in the fill's
// neighbourhood) the coverage of each pixel's colour distance from the seed, within the image's
// mask and alpha image. Null on failure, with `*aborted` 1 for a stopped progress callback.
ImageHandle SoftFloodImage(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                           std::int32_t* aborted);

}  // namespace rip
