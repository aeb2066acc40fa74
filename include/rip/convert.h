/* Moving pixels between image types, and operations on the channels and placement of pixels. */
#ifndef RIP_CONVERT_H
#define RIP_CONVERT_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Converts the width x height rectangle whose bottom-left pixel is (source_x, source_y) in
 * `source` into `destination` at (destination_x, destination_y), cut to both images and their
 * clip rectangles. Images of one layout in whole bytes are block-copied; other pairs convert
 * piece by piece, on two threads when the rectangle is large. 1-bit and paletted destinations
 * are reduced by the render state's render type (null: a render state made for the call, which
 * dithers in order and reports no progress); a paletted destination keeps its palette. The
 * render state's colour context (else the thread's default, else the library's) converts CMYK
 * and Lab. The render state and both images are as before when the call returns. 1 on success,
 * also when nothing lies inside; 0 for a null image, a pair that does not convert, a failed
 * step or a stop asked by the progress callback (pixels written by then stay). */
RIP_API int32_t RIPConvertImageToImage(_tag_RS* rs, _rimage* destination, int32_t destination_x,
                                       int32_t destination_y, _rimage* source, int32_t source_x,
                                       int32_t source_y, int32_t width, int32_t height);

/* Thresholds a rectangle of an 8-bit grey image or soft mask (`source`, from (source_x,
 * source_y), its bottom-left pixel) into a 1-bit image (`destination`, at (destination_x,
 * destination_y)): a grey at or above `threshold` gives a white (set) pixel, below it black.
 * The rectangle is cut to both images; bits outside it keep their values. 1 on success, also
 * when nothing lies inside; 0 for a null image, a destination that is not 1-bit, a source that
 * is not grey, or no memory (nothing written). */
RIP_API int32_t RIPSetBWImgFromGrayImg(_rimage* destination, int32_t destination_x, int32_t destination_y,
                                       _rimage* source, int32_t source_x, int32_t source_y, int32_t width,
                                       int32_t height, uint8_t threshold);

/* Moves the contents of the image by (dx, dy) in place: pixel (x, y) goes to (x + dx, y + dy)
 * where that lies inside; pixels that nothing reaches keep their values. Images of fewer than 8
 * bits a pixel other than 1-bit ones are left as they are. 1 on success (also when nothing
 * moves); 0 for a null image, a 1-bit image, or a tile that cannot be locked (tiles done by
 * then stay moved). */
RIP_API int32_t RIPScroll(_rimage* image, int32_t dx, int32_t dy);

/* Sets bit n of *empty when byte n (C, M, Y, K) of every pixel of the CMYK image inside `rect`
 * (null: the whole image), cut to the clip rectangle, is 0; an empty rectangle gives 15. 1 on
 * success; 0 for a null image or out pointer or an image that is not CMYK (*empty untouched),
 * and 0 when a tile cannot be locked (*empty then holds what was found so far). */
RIP_API int32_t RIPFindEmptyCMYKChannels(_rimage* image, const RRECT* rect, uint8_t* empty);

/* Copies channel `channel` of the rectangle of the multi-channel source at (sx, sy) into the
 * single-channel destination at (dx, dy), as one stretch blit that ignores the destination's
 * mask and alpha. The pairs are a grey 8 destination for RGB (channel 0 blue, 2 red), CMYK
 * and Lab sources, and a grey 16 destination for RGB 48 and four-16-bit sources; the channel
 * must be below the source's channel count. A CMYK source is complemented when `invert` is
 * nonzero (255 - ink: white is no ink); other sources ignore it. Nonzero on success (also
 * when nothing lies inside); 0 for a null image, a pair or channel not accepted (nothing
 * written), or a failed blit. */
RIP_API int32_t RIPSplitImage(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t width,
                              int32_t height, _rimage* src, int32_t sx, int32_t sy, int32_t channel,
                              int32_t invert);
/* The reverse: the single-channel source goes into channel `channel` of the multi-channel
 * destination, the other channels untouched; complemented when `invert` is nonzero and the
 * destination is CMYK. */
RIP_API int32_t RIPCombineImage(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t width,
                                int32_t height, _rimage* src, int32_t sx, int32_t sy, int32_t channel,
                                int32_t invert);

RIP_END_DECLS

#endif /* RIP_CONVERT_H */
