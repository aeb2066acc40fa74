// The anti-aliased ellipse and ring laid straight into the target: the rows inside go in as
// whole runs, and only the fringe, whose coverage is kept in a small window on each row, goes
// through the coverage kernels. The bytes are those of drawing the figure into a soft mask of
// its box and laying the colour through that mask.
#pragma once

#include "raster/shapes/ellipse_walk.h"
#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Whether the direct road gives the bytes of the soft mask's for `rs` on `image`: a plain raster
// operation that draws no random numbers, full opacity, and no mask or alpha image to weigh
// the pixels.
bool FringeRoadFits(const _tag_RS& rs, const _rimage& image);

// Fills the ellipse of `outer` about `centre` (less the ellipse of `inner` when given) in
// `color` with the render state's raster operation, within `part` (the figure's box cut to the
// image's visible part); a figure that paints millions of pixels is laid in runs of rows, one
// task each, with the bytes of one task. False when the colour cannot be made ready, memory
// runs out, a tile cannot be had or the progress callback stops it.
bool FillSmoothFringe(_tag_RS& rs, _rimage& image, POINT centre, const EllipseAxes& outer,
                      const EllipseAxes* inner, const RRECT& part, const CLR_COLORSPEC& color);

}  // namespace rip
