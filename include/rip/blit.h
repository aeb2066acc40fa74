/* Copying pixels between images: the stretch blit, the transparency blits and the block copy. */
#ifndef RIP_BLIT_H
#define RIP_BLIT_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* What RIPFastBlit answers. */
RIP_ENUM(FASTBLITSTATUS, int32_t){
    kFastBlitOk = 0,               /* done, or nothing to copy */
    kFastBlitSolidModel = 2,       /* a solid source tile of a colour model with no pixel form: its part was
                                      left as it was, the rest copied */
    kFastBlitLockFailed = 3,       /* a tile lock or a tile walk failed */
    kFastBlitUnlockFailed = 4,     /* a tile unlock failed */
    kFastBlitBadArgument = 6,      /* no destination, no source, or one image for both */
    kFastBlitConversionFailed = 9, /* the conversion failed, or a source tile to share was missing */
};

/* Copies the w x h block whose bottom-left source pixel is (sx, sy) to (dx, dy) of dst, cut
 * to both images; no scaling, raster operation or mask. Images of one type share the source's
 * tiles where whole destination tiles lie on the same tile grid, and copy rows elsewhere;
 * other pairs are converted row by row. Pixels written before a failure stay written. */
RIP_API int32_t RIPFastBlit(_rimage* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, _rimage* src,
                            int32_t sx, int32_t sy);

/* The mode word is a BLITMODE (rip/rop.h). */

/* Copies the source rectangle of src onto the destination rectangle of dst, stretching,
 * converting between types and combining with the mode's raster operation, through the
 * destination's clip rectangle, mask and alpha image, the source's mask and alpha when the
 * mode asks, and the render state's opacity and stretch mode. The mapping is src_rect onto
 * dst_rect when both are given, else (sx, sy, sw, sh) onto (dx, dy, dw, dh); the pixels
 * written are those of (dx, dy, dw, dh). rs may be null (opacity 255, nearest stretch); src
 * may be null (the destination is its own source). Paletted images of 1 or 4 bits are drawn
 * as 8-bit ones over the same palette would be. 1 when done or when there is nothing to
 * draw, 0 on failure (pixels written by then stay), for a code of kRopNone or above and for a
 * mapping rectangle more than 2^31 - 1 pixels wide or high. */
RIP_API int32_t RIPStretchBlitInContext(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t dw,
                                        int32_t dh, const RRECT* dst_rect, _rimage* src, int32_t sx,
                                        int32_t sy, int32_t sw, int32_t sh, const RRECT* src_rect,
                                        uint32_t mode);

/* Draws the w x h block of src at (sx, sy) onto dst at (dx, dy), where dst carries an 8-bit
 * transparency image (grey or soft mask) of exactly its own size, and src optionally one of
 * its own (src_transparency, at least the source's size), 0 where empty and 255 where opaque.
 * Per pixel the mode's raster operation acts as far as the destination is opaque (over an
 * empty destination the source is taken as it is), the result is laid over the destination
 * with the source transparency as weight, and the destination's transparency becomes the
 * combined opacity. The destination's mask and alpha image (unless the mode ignores them), the
 * source's (when the mode asks) and the opacity of rs act as coverage; only the clip rectangles
 * cut the area. A plain copy without coverage, masks or conversion replaces the pixels and
 * sets the transparency to 255, or to the source transparency's bytes. kRopDissolve takes
 * whole source pixels, opaque, picked at random: one draw of the library's own generator a
 * pixel (one generator a thread, never the C library's rand()), taken when the draw's low
 * byte is at most the pixel's coverage c, a chance of (c + 1) / 256. kRopNothing35 leaves
 * the pixels and makes the transparency 0 where the coverage lies, blended by partial
 * coverage. In channel mode a sample moves into a channel of another width widened by
 * repeating its byte, or cut to its high byte. src may be null (the
 * destination is its own source); a source that overlaps its destination is read as it was
 * before the call. A 1- or 4-bit paletted image on either side is drawn exactly as an 8-bit
 * image over the same palette would be. Without any transparency image the call is
 * RIPStretchBlitInContext at one size. transparency_rect must be null; `reserved` is not read.
 * 1 when done or nothing to draw (also for a missing or mis-sized transparency image, a
 * non-null transparency_rect, opacity 0, a combination without kernels); 0 for a code of
 * kRopNone or above and on failure (exhausted memory, a failed tile lock, a progress callback that
 * answers 0, a conversion without its colour context); pixels drawn by then stay drawn. */
RIP_API int32_t RIPBlitTransEx(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                               _rimage* transparency, const RRECT* transparency_rect, _rimage* src,
                               int32_t sx, int32_t sy, _rimage* src_transparency, uint32_t reserved,
                               uint32_t mode);
/* RIPBlitTransEx without a source transparency. */
RIP_API int32_t RIPBlitTrans(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                             _rimage* transparency, const RRECT* transparency_rect, _rimage* src, int32_t sx,
                             int32_t sy, uint32_t mode);

RIP_END_DECLS

#endif /* RIP_BLIT_H */
