// The polygon road of the shapes built on the primitives.
#pragma once

#include <cstdint>
#include <span>

#include "rip/types.h"

namespace rip {

// Rings of logical points filled together as one region (or outlined ring by ring) in the
// render state's anti-aliasing mode, as RIPPolygon draws one ring; the render state's fill
// mode, anti-aliasing mode and image are known to be drawable.
bool DrawPolygonRings(_tag_RS& rs, _rimage& image, const POINT* points, std::span<const std::int32_t> counts);

}  // namespace rip
