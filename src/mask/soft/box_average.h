// The box average of a soft mask, rows and then columns.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Each pixel of `area` (null: the whole image; cut to the image and its clip rectangle)
// becomes the sum of the 2r + 1 pixels around it along the row, then along the column, over
// 2r + 1, the pixels beyond the area counting as 0. A radius of 0 or less changes nothing.
// True also for an empty area; false when a line access fails or progress is stopped.
bool BoxAverageSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t radius, const RRECT* area);

}  // namespace rip
