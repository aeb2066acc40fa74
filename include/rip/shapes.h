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

/* ---- Beziers and device curves ---- */

/* A growable list of points with one node word each (the caller's through the functions
 * below). Bits 0-1 of a word give the node's kind: 0 begins a figure, 1 is a straight piece
 * to the point, 3 a control point of a cubic Bezier and 2 its end point (a Bezier is two
 * nodes of kind 3 and one of kind 2, starting at the node before them); bit 2 closes a figure.
 * The other bits are carried along. capacity = count + free_slots for both arrays. */
struct DEVRCURVE {
  int32_t count;       /* points in use */
  POINT* points;       /* logical units when drawn */
  uint32_t* nodes;     /* one word a point */
  uint32_t growth;     /* slots added when the arrays are full; the first capacity */
  uint32_t free_slots; /* slots left before the arrays grow */
};

/* The parts of a node word. */
RIP_ENUM(CURVENODE, uint32_t){
    kCurveMoveTo = 0,        kCurveLineTo = 1,       kCurveBezierEnd = 2,
    kCurveBezierControl = 3, kCurveNodeKindMask = 3, /* bits 0-1 */
    kCurveClose = 4,
};

/* The cubic Bezier from `start` through the controls to `end` (logical points), drawn as
 * one-pixel aliased lines in the outline colour, whatever the anti-aliasing mode: the curve
 * is halved until each half's midpoint lies within sqrt(8) pixels of its chord, each piece
 * leaves out its last pixel and the end point is painted once at the end. The current position
 * becomes `start` (RIPBezierTo starts from it and leaves it there). 1 when drawn, also when
 * nothing is visible; 0 for a null render state, image or point, an image without pixels, a
 * paletted image of under 8 bits, a colour that cannot be converted, or a failed paint. */
RIP_API int32_t RIPBezier(_tag_RS* rs, _rimage* image, const POINT* start, const POINT* control1,
                          const POINT* control2, const POINT* end);
RIP_API int32_t RIPBezierTo(_tag_RS* rs, _rimage* image, const POINT* control1, const POINT* control2,
                            const POINT* end);
/* Appends the pieces of the same flattening of the Bezier (points taken as they are) to the
 * curve: `start` with `node`, every later piece point as a straight piece without the closing
 * bit; `end` itself is not appended. 1, or 0 for a null curve or point, or when the curve
 * cannot grow (what was appended stays). */
RIP_API int32_t RIPBezierToDevRCurve(DEVRCURVE* curve, const POINT* start, const POINT* control1,
                                     const POINT* control2, const POINT* end, uint32_t node);

/* A new empty curve of `capacity` slots that grows by as many; null for a capacity of 0 or
 * when memory runs out. */
RIP_API DEVRCURVE* RIPCreateDevRCurve(uint32_t capacity);
/* Appends the point and its word, growing the arrays when full. 1, or 0 for a null curve or
 * point, a curve whose count is negative or whose arrays are missing, or when the arrays
 * cannot grow (the curve keeps its points). */
RIP_API uint32_t RIPAddDevRCurvePoint(DEVRCURVE* curve, const POINT* point, uint32_t node);
/* Frees the curve with its arrays: 1, or 0 for null. */
RIP_API uint32_t RIPDestroyDevRCurve(DEVRCURVE* curve);
/* Draws the curve (only its count, points and words are read) through the render state, its
 * Beziers flattened into 4 to 32 pieces by their size on the device. kFillKindNone draws each
 * figure as an open chain in the outline colour, as RIPPolyLine would (the current position
 * becomes the last figure's first point, in whole pixels); the other kinds fill all figures
 * together as the rings of one polygon, as RIPPolygon would one ring, when some node after the
 * first closes a figure and there are 3 nodes or more (else nothing is drawn). Every
 * anti-aliasing mode. 1 when drawn; 0 for a null render state, image or curve, a negative
 * count, missing arrays, a Bezier whose nodes are out of order (nothing drawn), an empty curve
 * under kFillKindNone, an unknown fill kind, and as the lines and fills answer. */
RIP_API int32_t RIPCurve(_tag_RS* rs, _rimage* image, const DEVRCURVE* curve);

/* ---- Thick polylines ---- */

/* The flags of a thick polyline: bit 0 closes a chain of three points or more (it returns
 * from the last point to the first); bits 1-4 give the joins. */
RIP_ENUM(STROKESTYLE, uint32_t){
    kStrokeClosed = 1,       kStrokeJoinNone = 2, /* each segment a separate band with square ends */
    kStrokeJoinBevel = 4,                         /* the gap on the outside of each turn filled straight */
    kStrokeJoinRound = 8,                         /* a disc at every point, both ends included */
    kStrokeJoinPointed = 16,                      /* mitres without a limit */
};

/* Strokes the chain of `count` logical points with a line `width` device pixels wide in the
 * outline colour, under the render state's raster operation and opacity and the image's clip
 * rectangle, mask and alpha image. Each segment is a band whose sides lie width - 1 pixel
 * centres apart; aliased and anti-aliased on whole pixels, the bands and joins are gathered in
 * a stencil of the stroke's visible part, so that the colour is laid once where they overlap;
 * at 1/256 pixel the stroke is exactly width wide, its joins and round ends included, and its
 * union is laid once. Width 1 draws RIPPolyLine of the points (closed: with the first point
 * again at the end). 1 when drawn, also when nothing is visible; 0 for a null render state,
 * image or points, a count below 2, a width below 1, flags whose join bits name no style (for
 * widths above 1), an unknown anti-aliasing mode, and as the paints answer. */
RIP_API int32_t RIPThickPolyline(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count,
                                 int32_t width, uint32_t flags);
/* One segment of RIPThickPolyline with bevel joins: 1 and nothing drawn for a width of 0 or
 * less; width 1 is RIPLine. 0 for a null render state, image or point. */
RIP_API int32_t RIPThickLine(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to, int32_t width);
/* The bounding rectangle of the pointed stroke of `count` device points into `out`, mitres
 * included. 1, or 0 for a null pointer or a count below 2 (out untouched). */
RIP_API int32_t RIPPointedPolyBBox(RRECT* out, const POINT* points, int32_t count, int32_t width,
                                   uint32_t flags);

/* ---- An image along a path ---- */

/* Answers of RIPDrawImageToPath. */
RIP_ENUM(IMAGEPATHSTATUS, int32_t){
    kImagePathDone = 0,
    kImagePathImageFailed = 2,
    kImagePathNoMemory = 5,
    kImagePathBadArguments = 6,
};

/* Bends `source` (RGB, kImageRgb24) along the chain of cubic Beziers `points` (logical, through
 * the render state's mapping without rounding; device pixels without one): points 0-3 make
 * the first curve, 3-6 the second, so (count - 1) / 3 curves. The source's width runs along
 * the path's length, its height across a band `height` units high centred on the path, its
 * bottom row on the right of the path's direction. `target` (RGB, kImageRgb24) is first
 * cleared to the render state's background colour (white without one) and `target_alpha` (a
 * soft mask of the target's size) to 0; then each target pixel in its clip rectangle near the
 * path takes the bilinear sample of the source and of `source_alpha` (8 bits a pixel, the
 * source's size) at its place. With `frame` and `place` (both or neither) the source covers
 * only the part of the path and of the band that `place` takes of `frame`, edges included, so
 * that several images can follow one path. `reserved` is not read. kImagePathDone;
 * kImagePathBadArguments for a null image or points, a count below 2, one of frame and place
 * alone, images of other types or sizes, an empty place, a path of no length or a band of no
 * height (nothing changed); kImagePathImageFailed for a source that is not RGB (nothing
 * changed) or a failed read or write (the rows done stay); kImagePathNoMemory. */
RIP_API int32_t RIPDrawImageToPath(_tag_RS* rs, _rimage* source, _rimage* target, _rimage* source_alpha,
                                   _rimage* target_alpha, const POINT* points, int32_t reserved,
                                   int32_t count, int32_t height, const RRECT* frame, const RRECT* place);

RIP_END_DECLS

#endif /* RIP_SHAPES_H */
