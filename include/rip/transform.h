/* Geometric transforms of images in place. */
#ifndef RIP_TRANSFORM_H
#define RIP_TRANSFORM_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Reverses the order of the rows (RIPFlipImage) or of the columns (RIPMirrorImage) of `rect`
 * (device pixels; null: the whole image), first cut to the image and its clip rectangle, about
 * the centre of what is left. Only the pixels change. The render state (or null) gives only
 * the progress callback. 1 when done or when nothing is to be done; 0 for a null image, a type
 * neither handles (four 16-bit channels, float, 4-bit paletted, the model-less types), a
 * failed lock or allocation, or a progress callback that answers 0 (what was done stays
 * done). */
RIP_API int32_t RIPFlipImage(_tag_RS* rs, _rimage* image, const RRECT* rect);
RIP_API int32_t RIPMirrorImage(_tag_RS* rs, _rimage* image, const RRECT* rect);

RIP_END_DECLS

#endif /* RIP_TRANSFORM_H */
