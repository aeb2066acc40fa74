/* Packed device-independent bitmaps: a 40-byte (or longer) or 12-byte bitmap header, the
 * colour table, then the pixel rows, bottom row first. Every function is told how many bytes
 * the DIB holds and reads nothing beyond them. */
#ifndef RIP_DIB_H
#define RIP_DIB_H

#include "rip/forward.h"
#include "rip/image.h"

RIP_BEGIN_DECLS

/* An image whose pixels are the DIB's own bits: a paletted image (with a palette of its
 * own, copied from the colour table) for 1, 4 and 8 bits, RGB for 24 bits. The image owns
 * the DIB, which must come from malloc, and frees it when destroyed. Null for a null DIB,
 * another bit count, a negative height, lengths that do not fit `dib_bytes`, more colours
 * used than the bits can index, or exhausted memory (the DIB is then still the caller's). */
RIP_API _rimage* RIPCreateImageFromDIB(uint8_t* dib, uint64_t dib_bytes);
/* The same, but the image owns nothing of the DIB, which the host keeps alive and frees
 * after the image. */
RIP_API _rimage* RIPCreateImagePtrToDIB(uint8_t* dib, uint64_t dib_bytes);
/* A new image in one block of its own holding a copy of the DIB: black and white for a
 * two-entry black and white colour table, grey for 256 greys, else paletted; RGB for 16, 24
 * and 32 bits (16 and 32 bits with the default or given channel masks, rows top-down when
 * the height is negative). The DIB stays the caller's. Null on any failure. */
RIP_API _rimage* RIPCreateImageFromDIB_New(const uint8_t* dib, uint64_t dib_bytes);
/* The DIB's pixels into `image` (the common part of both sizes): a 16- or 32-bit DIB into an
 * RGB image; other DIBs are copied into an image of their own kind (RGB for 24 bits, paletted
 * with the same palette, or the black-and-white or grey image that RIPCreateImageFromDIB_New
 * makes) and converted into an image of any other type, as RIPConvertImageToImage does without
 * a render state. Nonzero on success; 0 for null pointers, a DIB that does not fit
 * `dib_bytes`, or a conversion that fails. */
RIP_API int32_t RIPCopyDIBtoImage(_tag_RS* rs, _rimage* image, const uint8_t* dib, uint64_t dib_bytes);
/* The image's pixels into the bits of a DIB that already has its header, colour table and
 * room for the pixels: copied when the DIB is of the image's own kind (24 bits for RGB, 1, 4
 * or 8 bits with the image's palette for paletted images), else converted into it. Nonzero on
 * success; 0 as for RIPCopyDIBtoImage. */
RIP_API int32_t RIPCopyImagetoDIB(_tag_RS* rs, uint8_t* dib, uint64_t dib_bytes, _rimage* image);

RIP_END_DECLS

#endif /* RIP_DIB_H */
