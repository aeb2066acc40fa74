/* Drawing primitives: solid rectangles. */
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

RIP_END_DECLS

#endif /* RIP_DRAW_H */
