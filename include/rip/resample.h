/* Filtered resampling of one image's rectangle onto another's. */
#ifndef RIP_RESAMPLE_H
#define RIP_RESAMPLE_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Stretch codes of the render state beyond nearest (1): the filters. */
RIP_ENUM(RESAMPLEFILTER, int32_t){
    kResampleBox = 1,      /* the source pixel at the floor of the position: samples, does not average */
    kResampleTriangle = 2, /* exact area averages when reducing, linear interpolation when enlarging */
    kResampleTriangleFiltered = 3, /* the triangle filter itself */
    kResampleCubic = 4,            /* Keys' cubic with a = -0.5 */
};

/* Maps `src_rect` of src onto `dst_rect` of dst (corners onto corners, each axis scaled by
 * its source over destination size) with a separable filter, writing only the pixels of dst
 * inside `dst_clip`, the image and the destination alpha's rectangle. An alpha image on
 * either side (type 99, lying at its rectangle's left and bottom) is carried along; with
 * `composite` and both alphas the result is laid over the destination by them. Two 1-bit
 * images are filtered as grey, two paletted ones as RGB (except with the box filter and no
 * compositing, which takes their indices); other pairs must have compatible types. The
 * render state (or null) gives the progress callback, one unit per block of about 100 x 100
 * destination pixels.
 * 0 on success (also when nothing is to be written); 1 when the progress callback answered 0;
 * 2 for an empty source span; 3 or 4 a failed tile lock or unlock; 5 out of memory; 6 a bad
 * argument (a null image or rectangle, an alpha image without its rectangle, incompatible
 * types, an unknown filter); 9 a failed conversion. Blocks written before a failure stay. */
RIP_API int32_t RIPResample(_tag_RS* rs, _rimage* dst, const RRECT* dst_clip, const RRECT* dst_rect,
                            _rimage* dst_alpha, const RRECT* dst_alpha_rect, _rimage* src,
                            const RRECT* src_rect, _rimage* src_alpha, const RRECT* src_alpha_rect,
                            int32_t filter, int32_t composite);

RIP_END_DECLS

#endif /* RIP_RESAMPLE_H */
