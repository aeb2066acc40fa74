/* Drawing primitives: solid rectangles, rectangles, lines, polylines and polygons. */
#ifndef RIP_DRAW_H
#define RIP_DRAW_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* ---- Solid rectangles ---- */

/* Fills the logical rectangle with corner (x, y) and extents w and h (the render state's
 * mapping takes it to device pixels; a negative extent reaches from the corner the other way)
 * with `color`, combined by the render state's raster operation and opacity, under the image's
 * clip rectangle, mask and alpha image. A null render state paints as a fresh one would: a
 * copy at full opacity through the identity mapping. 1 when painted, and when there is nothing
 * to paint (an extent of 0, a rectangle outside the image or its clip rectangle); 0 for a null
 * image or colour, an image without pixels, a colour that cannot be converted, or a failed
 * paint (what was painted stays painted). */
RIP_API int32_t RIPSolidRectangle(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const CLR_COLORSPEC* color);

/* Copies `color` into the device rectangle `rect` (null: the whole image), cut to the image,
 * ignoring the image's clip rectangle, mask and alpha image. The render state (null: none)
 * gives the opacity and the colour context. Whole tiles become one colour without pixel
 * memory. 1 when painted, and for an empty or upside-down rectangle, one outside the image, or
 * a paletted image of under 8 bits (nothing painted); 0 for a null image or colour, a colour
 * that cannot be converted or a failed tile lock. */
RIP_API int32_t RIPFastSolidRect(_tag_RS* rs, _rimage* image, const RRECT* rect, const CLR_COLORSPEC* color);

/* ---- Shapes through the render state ----
 *
 * Points are logical and go through the render state's mapping to device pixels. Lines and
 * outlines take the outline colour, fills the fill mode: kFillKindNone draws a closed shape's
 * outline, kFillKindSolid fills it with the first colour, the other kinds lay their fill over
 * it. Pixels combine by the render state's raster operation and opacity, under the image's clip
 * rectangle, mask and alpha image. The render state's anti-aliasing mode chooses aliased
 * pixels (kAntialiasNone), or anti-aliased ones on whole-pixel points (kAntialiasPixel) or on
 * points mapped to 1/256 pixel (kAntialiasSubpixel; device points beyond +-8,388,607 pixels
 * are refused). Anti-aliased, every step along a line or an edge covers the pixels across it
 * by their distance from it, through a falloff: three pixels for lines, one pixel wide, and
 * five for polygon edges, whose fringe reaches about a pixel beyond the figure; the interior
 * is solid, and each pixel of a figure is painted once. On a soft mask in the sub-pixel mode
 * the fringe is grey scaled by the colour: lines add it to the mask, polygon edges keep the
 * larger of the two (the smaller, inverted, under kRopSubtract), whatever the raster
 * operation and opacity. Any other mode answers 0. The caller keeps every
 * array. Every function answers 1 when drawn, also when nothing of the shape is visible, and
 * 0 for a null render state or image, an image without pixels, a paletted image of under 8
 * bits, a colour that cannot be converted, a failed paint or exhausted memory; what was
 * painted until a failure stays painted. */

/* A closed polygon of `count` points; a last point equal to the first is dropped. The fill
 * rule is the fill mode's connectivity word: kFillNonZeroWinding, else even-odd. An outline
 * paints each vertex once; a fill paints each pixel once, its edges included. 1 for count 0 or
 * no fill mode (nothing drawn); 0 for a negative count, null points with a count above 0, or a
 * fill kind that is no FILLKIND. The current position becomes the first device point of an
 * outline. */
RIP_API int32_t RIPPolygon(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count);
/* Several rings, ring i of counts[i] points, one after another in `points`, filled together as
 * one region under the rule (a ring inside another is a hole under even-odd, and under
 * non-zero winding when the two run in opposite directions); outlines are drawn ring by ring.
 * 0 for null points or counts, ring_count below 1, a count below 1, counts that add up past
 * 2^31 - 1, kAntialiasPixel, or kAntialiasSubpixel with a fill kind other than kFillKindNone
 * and kFillKindSolid. */
RIP_API int32_t RIPPolyPolygon(_tag_RS* rs, _rimage* image, const POINT* points, const int32_t* counts,
                               int32_t ring_count);

/* A line from `from` to `to`, both end pixels drawn; the current position becomes `to`. 0 for a
 * null point. */
RIP_API int32_t RIPLine(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to);
/* A line from the current position to `to`, which then becomes the current position. */
RIP_API int32_t RIPLineTo(_tag_RS* rs, _rimage* image, const POINT* to);
/* An open chain of `count` points. Aliased, each segment leaves out its last pixel, so a vertex
 * is painted once and the chain's last point is not painted; anti-aliased, the chain is one
 * figure, each pixel blended once. The current position becomes the first point. 0 for null
 * points or a count below 2 (nothing drawn). */
RIP_API int32_t RIPPolyLine(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count);

/* The rectangle with corner `corner` and extents w and h (logical units, as for
 * RIPSolidRectangle): its outline (the bottom and top rows, then the columns between them), a
 * solid fill (as RIPSolidRectangle with the first colour) or a fill of the other kinds over its
 * part in the clip rectangle, the fountains laid over the whole rectangle. A null render state
 * draws as a fresh one would: an outline in the default outline colour. Every anti-aliasing
 * mode draws it alike. 1 when an extent is 0 or there is no fill mode (nothing drawn); 0 for
 * a null image or corner, or a fill kind that is no FILLKIND. */
RIP_API int32_t RIPRectangle(_tag_RS* rs, _rimage* image, const POINT* corner, int32_t w, int32_t h);

RIP_END_DECLS

#endif /* RIP_DRAW_H */
