// The aliased one-pixel line: the run-slice walk of LineWalk painted row by row into a span
// target, from the first row it can see to the last.
#pragma once

#include "raster/primitives/span_target.h"
#include "rip/types.h"

namespace rip {

// Draws a to b; skip_a and skip_b leave out the pixel of that end, so that chained segments
// paint a shared vertex once. True when painted, also when nothing is visible.
bool DrawHairline(SpanTarget& target, POINT a, POINT b, bool skip_a, bool skip_b);

}  // namespace rip
