// The edge operators of 1-bit images, for the exports that work from outlines.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// A 1-bit image with pixels.
bool IsBitImage(const _rimage* image);

// The work of RIPEdgeDetectBWImage on two 1-bit images.
bool DetectEdges(_rimage& source, _rimage& destination, const RRECT* rect, const POINT* at,
                 std::uint8_t flags);
// The work of RIPThickenEdgeImage on two 1-bit images of one size.
bool ThickenEdges(_rimage& edge, _rimage& shape);

}  // namespace rip
