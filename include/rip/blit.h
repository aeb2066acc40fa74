/* Copying pixels between images: the block copy. */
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

RIP_END_DECLS

#endif /* RIP_BLIT_H */
