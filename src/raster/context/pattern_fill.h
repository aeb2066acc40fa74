// The pattern fills of the anti-aliased context: areas painted in the sink's 8 x 8 pattern
// without anti-aliasing, through the inner scan converter, whose edges are sampled at the
// ceiling of their x on every row. The points are used as they stand.
#pragma once

#include "raster/sinks/pixel_sink.h"
#include "rip/path.h"
#include "rip/types.h"

namespace rip {

// 1 when the fill ran or the sink has no clip rectangle; 0 when the converter refuses the
// figure (null arrays, a count below 1, a non-finite point, no memory) or a tile could not be
// locked. `nonzero` chooses the nonzero-winding rule over even-odd.
int PatternFillPath(CRIPBitmap& sink, const DPOINT* points, const NODETYPE* types, int count, bool nonzero);
int PatternFillPolygon(CRIPBitmap& sink, const DPOINT* points, int count, bool nonzero);

}  // namespace rip
