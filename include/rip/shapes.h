/* Shapes through the render state: ellipses and rings, arcs, rounded rectangles, Beziers,
 * device curves, thick polylines and an image bent along a path. */
#ifndef RIP_SHAPES_H
#define RIP_SHAPES_H

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* ---- Ellipses ----
 *
 * An ellipse of w x h device pixels (the logical sizes mapped, their signs dropped) stands on
 * the render state's current position (cx, cy): it covers the columns cx - a - ew .. cx + a
 * and the rows cy - b - eh .. cy + b, where a = (w - 1) / 2, b = (h - 1) / 2, and ew, eh are 1
 * for an even width or height (the extra column lies on the left, the extra row below). Pixels
 * combine by the render state's raster operation and opacity, under the image's clip
 * rectangle, mask and alpha image; aliased, each pixel is painted once, so a second XOR takes
 * the shape away again. The progress callback hears the walk from the top to the side. */

/* The ellipse by the render state's fill mode: kFillKindNone its one-pixel outline in the
 * outline colour, kFillKindSolid its fill in the first colour, the other kinds their fill laid
 * through the ellipse. Anti-aliased (either mode), outlines weigh the pixels across the curve
 * and fills spread their edge over two pixels: the fill is drawn into a scratch soft mask of
 * its visible part at full strength, then laid at the render state's opacity. A width or
 * height below 3 draws the bounding rectangle as RIPRectangle would, and answers as it does.
 * 1 when drawn, also when nothing is visible, and for a render state without a fill mode
 * (nothing drawn); 0 for a null render state or image, an image without pixels, a paletted
 * image of under 8 bits, an unknown anti-aliasing mode or fill kind, a colour that cannot be
 * converted, exhausted memory, or a progress callback that stopped the drawing (what was
 * painted stays). */
RIP_API int32_t RIPEllipse(_tag_RS* rs, _rimage* image, int32_t width, int32_t height);
/* The outline of the ellipse `thickness` device pixels thick, in `color`, whatever the fill
 * kind: one pixel thick as RIPEllipse's outline; thicker, a ring whose inner edge is the
 * ellipse 2 thickness smaller, or the whole ellipse when that leaves no hole. Anti-aliased, the
 * ring is drawn as the outer fill less the inner one through a soft mask. A size below 3 fills
 * the bounding rectangle in `color`. 1 when drawn and for a thickness below 1 (nothing drawn);
 * 0 as RIPEllipse, for a null colour, and for a mapped size of 0. */
RIP_API int32_t RIPEllipseThick(_tag_RS* rs, _rimage* image, int32_t width, int32_t height,
                                const CLR_COLORSPEC* color, int32_t thickness);

/* ---- Arcs ----
 *
 * The arc of the ellipse with radii rx and ry (logical, mapped to device pixels: 2 rx + 1
 * columns and 2 ry + 1 rows about the current position) from `start` counter-clockwise to
 * `end`, in tenths of a degree from +x with y up; any angle is taken a whole number of turns
 * into 0 .. 3600, and an end of 0 is a whole turn. Always aliased. By the fill kind: the arc's
 * pixels in the outline colour, the wedge between the arc and its two radii in the first
 * colour, or the wedge laid with the fill of the other kinds. Each pixel is painted once,
 * the wedge holding the outline's pixels. 1 when drawn, also when nothing is visible; 0 for a
 * null render state or image, an image without pixels, a paletted image of under 8 bits, a
 * radius below 1, a render state without a fill mode or with an unknown kind, a colour that
 * cannot be converted or a failed paint. */
RIP_API int32_t RIPArc(_tag_RS* rs, _rimage* image, int32_t rx, int32_t ry, int32_t start, int32_t end);

/* ---- Rounded rectangles ----
 *
 * The rectangle with corner `corner` and extents w and h (logical, as RIPRectangle maps them)
 * whose corners are quarters of an ellipse of corner_w x corner_h device pixels (at most the
 * rectangle's size). kFillKindNone draws the outline: four quarter arcs that end on the
 * rectangle's edges and the straight sides between them, each pixel once; the other kinds
 * fill it: four corner ellipses and two rectangles. A null render state draws as a fresh one
 * would: an outline in the default outline colour. Under a raster operation other than copy,
 * an opacity below 255 or a fill of another kind the shape is drawn into a soft mask first, so
 * that every pixel takes the colour once. A rectangle less than 3 pixels wide or high has no
 * corners; a corner size of 0 makes the call RIPRectangle. 1 when drawn, also when nothing is
 * visible; 0 for a null image or corner, negative corner sizes, an unknown anti-aliasing mode
 * or fill kind, and as the pieces answer (what was painted stays). */
RIP_API int32_t RIPRoundRectangle(_tag_RS* rs, _rimage* image, const POINT* corner, int32_t w, int32_t h,
                                  int32_t corner_w, int32_t corner_h);

RIP_END_DECLS

#endif /* RIP_SHAPES_H */
