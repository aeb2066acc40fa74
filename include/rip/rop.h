/* Raster operations, and the mode word of the blits. */
#ifndef RIP_ROP_H
#define RIP_ROP_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* How a source (or a colour) s combines with a destination d, per 8-bit channel. Results
 * are bytes; coverage below full blends the result toward the destination. */
RIP_ENUM(ROPCODE, uint16_t){
    kRopCopy = 0,                  /* s */
    kRopAnd = 1,                   /* d AND s */
    kRopOr = 2,                    /* d OR s */
    kRopXor = 3,                   /* d XOR s */
    kRopAndNot = 4,                /* d AND NOT s */
    kRopInvertDestination = 5,     /* 255 - d; the source is not read */
    kRopInvertSource = 6,          /* 255 - s */
    kRopAdd = 7,                   /* d + s, at most 255 */
    kRopAddMinus255 = 8,           /* d + s - 255, at least 0 */
    kRopMultiply = 9,              /* d s / 255 */
    kRopDivide = 10,               /* 255 d / s, at most 255 */
    kRopLighten = 11,              /* the larger */
    kRopDarken = 12,               /* the smaller */
    kRopMultiplyLightness = 13,    /* multiply by the source pixel's lightness */
    kRopHueSaturation = 14,        /* the source's hue and saturation (RGB) */
    kRopHue = 15,                  /* the source's hue (RGB) */
    kRopSaturation = 16,           /* the source's saturation (RGB) */
    kRopBrightness = 17,           /* the source's brightness */
    kRopChannel0 = 18,             /* write pixel byte 0 only (blue of RGB) */
    kRopChannel1 = 19,             /* write pixel byte 1 only */
    kRopChannel2 = 20,             /* write pixel byte 2 only (red of RGB) */
    kRopChannel3 = 21,             /* write pixel byte 3 only */
    kRopNothing22 = 22,            /* leaves the destination */
    kRopNothing23 = 23,            /* leaves the destination */
    kRopDifference = 24,           /* |d - s| */
    kRopSubtract = 25,             /* d - s, at least 0 */
    kRopMultiplyInverted = 26,     /* d (255 - s) / 255 */
    kRopCopyInvertedCoverage = 27, /* blends the source in where coverage is low */
    kRopScreen = 28,
    kRopOverlay = 29,
    kRopSoftLight = 30,
    kRopHardLight = 31,
    kRopDissolve = 32, /* whole pixels at random, by coverage */
    kRopColorDodge = 33,
    kRopColorBurn = 34,
    kRopNothing35 = 35, /* leaves the destination; the blits refuse it */
    kRopExclusion = 36,
    kRopNone = 37, /* no operation; what a missing render state answers */
};

/* The 32-bit mode word of the blits and colour raster operations: a ROPCODE in the low 16
 * bits, coverage flags, and in the top byte the channels of channel mode (channel + 1 in
 * each field; 0 in both works on all channels). */
RIP_ENUM(BLITMODE, uint32_t){
    kBlitRopMask = 0xFFFF,
    kBlitUseSourceMask = 0x10000,  /* the source's mask as coverage */
    kBlitUseSourceAlpha = 0x20000, /* the source's alpha image as coverage */
    kBlitIgnoreDestinationMask = 0x40000,
    kBlitIgnoreDestinationAlpha = 0x80000,
    kBlitSourceAlphaToResampler = 0x100000,   /* resize the source's alpha image with it */
    kBlitUseSourceCoverage = 0x30000,         /* both source flags */
    kBlitIgnoreDestinationCoverage = 0xC0000, /* both destination flags */
    /* (mode >> shift) & kBlitChannelFieldMask is the channel + 1, or 0. */
    kBlitDestinationChannelShift = 24,
    kBlitSourceChannelShift = 28,
    kBlitChannelFieldMask = 0xF,
};

/* Paints `color` into columns x .. x + w - 1 and rows y .. y + h - 1 (y the bottom row) of the
 * image, combined with each pixel by the code in the low bits of `mode`, under the image's
 * clip rectangle (not with kBlitIgnoreDestinationMask), mask (not with
 * kBlitIgnoreDestinationMask), alpha image (not with kBlitIgnoreDestinationAlpha) and the
 * opacity of `rs` (null: opaque). With kBlitUseSourceMask `mask` limits the paint where it lies
 * (`mask_rect`, image pixels), and with kBlitUseSourceAlpha the soft mask or alpha image `alpha`
 * weighs it (`alpha_rect`). A copy that covers whole tiles makes them one colour. A code that
 * the image's type has no kernel for is painted in a working type, grey for 1-bit images and
 * RGB for paletted, CMYK, Lab and 16-bit images: a pixel the code changes there is converted
 * back, and one it leaves keeps its bytes. Answers 1 when done, and for what cannot be
 * painted: a null image or colour, a mask or alpha without its rectangle, an empty rectangle, a
 * paletted image of under 8 bits, kRopNothing35 and codes that leave the image as it is. 0 for
 * a code of kRopNone or above, a code the image type cannot paint (an image of four 16-bit
 * channels paints only copies), a colour that cannot be converted, exhausted memory, a tile
 * that cannot be locked, or a progress callback that answers 0; the pixels painted until then
 * stay painted. */
RIP_API int32_t RIPScanlineROP(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                               RMASK* mask, const RRECT* mask_rect, _rimage* alpha, const RRECT* alpha_rect,
                               const CLR_COLORSPEC* color, uint32_t mode);

/* As RIPScanlineROP, over an image whose transparency lies in `transparency`, another 8-bit grey or
 * soft-mask image at least as large as the image (any other is refused with 0, nothing
 * painted): the result of the code is composited over each pixel by its transparency byte,
 * which is updated (a fully covered pixel becomes opaque, 255). Always under the image's clip
 * rectangle. A 1-bit image takes the colour over every covered segment and becomes opaque
 * there. kRopDissolve copies the colour, opaque, into whole pixels picked at random: one draw
 * of the library's own generator a pixel (one generator a thread, never the C library's
 * rand()), the pixel taken when the draw's low byte is at most its coverage c, a chance of
 * (c + 1) / 256; the mask still limits it. kRopNothing35 leaves the pixels and makes the transparency 0 where
 * the coverage lies, blended by partial coverage; `transparency_rect`, read by this code alone, places the
 * transparency image with its pixel (0, 0) at (left, bottom) of the image (null: at 0, 0). */
RIP_API int32_t RIPScanTrans(_tag_RS* rs, _rimage* image, _rimage* transparency,
                             const RRECT* transparency_rect, int32_t x, int32_t y, int32_t w, int32_t h,
                             RMASK* mask, const RRECT* mask_rect, _rimage* alpha, const RRECT* alpha_rect,
                             const CLR_COLORSPEC* color, uint32_t mode);

RIP_END_DECLS

#endif /* RIP_ROP_H */
