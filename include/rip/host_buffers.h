/* Pixels exchanged with a host's own code in two layouts of its own: the plug-in layout,
 * one plane of each channel at given bit distances, and the interleaved layout, each pixel's
 * colour bytes followed by its alpha. Both take an optional 8-bit alpha image placed at
 * (alpha_x, alpha_y) over the image; pixels it does not cover count as opaque (255). */
#ifndef RIP_HOST_BUFFERS_H
#define RIP_HOST_BUFFERS_H

#include "rip/forward.h"
#include "rip/image.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* Copies the pixels of `rect` (cut to the image and its clip rectangle) into a plug-in
 * buffer. Pixel (x, y) starts at bit (rect top - y) x row_bits + (x - rect left) x
 * column_bits, so the buffer begins with the rectangle's top row; plane p of a pixel lies
 * (p - first_plane) x plane_bits further. Planes per type: RGB red, green, blue; CMYK
 * 255 - each ink; black and white one bit; 48-bit RGB the words red, green, blue; other types
 * their bytes or 16-bit words in order (paletted images of under 8 bits: the byte holding the
 * pixel). With an alpha image, pixels of 8 bits or more and last_plane equal to the number of
 * channels, the last plane is the alpha byte (for 16-bit channels the byte twice). Nonzero
 * when every tile was locked and unlocked; 0 for null pointers or planes out of order. */
RIP_API int32_t RIPGetPluginData(uint8_t* buffer, int32_t row_bits, int32_t column_bits, int32_t plane_bits,
                                 _rimage* image, const RRECT* rect, _rimage* alpha, int32_t alpha_x,
                                 int32_t alpha_y, int32_t first_plane, int32_t last_plane);
/* The reverse: writes the image (and the alpha image's covered pixels) from the buffer. A
 * pixel of under 8 bits takes only its own bits from the buffer's byte; a 16-bit alpha plane
 * gives its high byte. */
RIP_API int32_t RIPSetPluginData(const uint8_t* buffer, int32_t row_bits, int32_t column_bits,
                                 int32_t plane_bits, _rimage* image, const RRECT* rect, _rimage* alpha,
                                 int32_t alpha_x, int32_t alpha_y, int32_t first_plane, int32_t last_plane);

/* Copies `rect` of the image and its alpha image into an interleaved buffer of `rows` rows
 * of `row_bytes` bytes whose first element is pixel (x0, y0); the rectangle is cut to the
 * buffer, the image and its clip rectangle. Elements: RGB 4 bytes (blue, green, red; red,
 * green, blue when `top_down`), Lab 4, CMYK 5 (inks inverted when `top_down`), grey 2, 48-bit
 * RGB 8, 64-bit CMYK 10 and 16-bit grey 4, the alpha last (twice for 16-bit channels). With
 * `top_down`, rows run from the buffer's last row upwards. 1, or 0 for null pointers, a type
 * without an element, or a failed tile lock. */
RIP_API int32_t RIPWriteInterleavedBuffer(uint8_t* buffer, int32_t row_bytes, int32_t rows, int32_t x0,
                                          int32_t y0, _rimage* image, _rimage* alpha, int32_t alpha_x,
                                          int32_t alpha_y, const RRECT* rect, int32_t top_down);
/* The reverse: writes the image and the covered pixels of the alpha image from the buffer,
 * the alpha taken from each element's first alpha byte. */
RIP_API int32_t RIPReadInterleavedBuffer(_rimage* image, const RRECT* rect, _rimage* alpha,
                                         const uint8_t* buffer, int32_t row_bytes, int32_t rows, int32_t x0,
                                         int32_t y0, int32_t alpha_x, int32_t alpha_y, int32_t top_down);

RIP_END_DECLS

#endif /* RIP_HOST_BUFFERS_H */
