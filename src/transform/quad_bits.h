// The four-corner distortion of 1-bit images.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// Clears `destination` and lays the source rectangle onto the quadrilateral whose corner pixels
// are `points` (x0, y0 ... x3, y3: top-left, top-right, bottom-right, bottom-left of the
// source): each white source pixel sets the destination bits of the box between the side
// midpoints of its mapped quadrilateral. False for images not both 1-bit, or a failed lock or
// clear.
bool QuadDistortBits(_rimage& destination, _rimage& source, const RRECT& rect,
                     const std::int32_t (&points)[8]);

}  // namespace rip
