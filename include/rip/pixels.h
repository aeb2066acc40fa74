/* Single pixels, colour specifications in the layout of each image type, and bounding
 * boxes. */
#ifndef RIP_PIXELS_H
#define RIP_PIXELS_H

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/image.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* The colour model of a type's pixels: RGB 5, CMYK 3, grey 9 (also for soft masks), black
 * and white 8, palette index 13, Lab 18, 48-bit RGB 23, 16-bit grey 24; kColorModelNone for
 * the other types and unknown codes. */
RIP_API COLORMODEL RIPGetColorModelForImageType(IMAGETYPE type);
/* `in` expressed in the colour model of the image (RGB for a paletted image) into `out`
 * (which may be `in`), converted through `color_info`, else the default colour context. 0
 * for a null pointer, a palette index (which means nothing without a palette), or a
 * conversion without a colour context at hand. */
RIP_API int32_t RIPConvertCLRToImageType(WAppColorInfo* color_info, CLR_COLORSPEC* out, const _rimage* image,
                                         const CLR_COLORSPEC* in);
/* Writes the pixel bytes of `spec` by its model: 4 bytes for CMYK, 3 for RGB and Lab, one
 * for grey, palette index and black and white (255 white, 0 black), three 16-bit words for
 * 48-bit RGB, one for 16-bit grey. 0 (nothing written) for another model. */
RIP_API int32_t RIPGetPixelFromColorSpec(uint8_t* pixel, const CLR_COLORSPEC* spec);
/* Reads `pixel` into `spec` by the model already in `spec` (CMYK, RGB, grey, Lab, 48-bit
 * RGB or 16-bit grey), rewriting its header; components the model does not use keep their
 * bytes. 0, nothing changed, for another model. */
RIP_API int32_t RIPSetColorSpecFromPixel(CLR_COLORSPEC* spec, const uint8_t* pixel);
/* The same with the model taken from an image type; 0 for types without a byte layout of
 * their own (black and white, paletted and the model-less types). */
RIP_API int32_t RIPSetColorSpecFromPixelEx(CLR_COLORSPEC* spec, const uint8_t* pixel, IMAGETYPE type);

/* The colour of one pixel into `out`: at the render state's current position (RIPGetPixel)
 * or at the logical point (x, y) (RIPGetPixelAt; a device pixel without a render state).
 * Grey, black-and-white and paletted pixels answer RGB. 1, or 0 outside the image ({RGB,
 * zeros}), for paletted images of 4 bits, the types without a colour model, a null pointer
 * or a failed tile lock. Type 13 answers 1 and writes nothing. */
RIP_API int32_t RIPGetPixel(CLR_COLORSPEC* out, _tag_RS* rs, _rimage* image);
RIP_API int32_t RIPGetPixelAt(CLR_COLORSPEC* out, _tag_RS* rs, _rimage* image, int32_t x, int32_t y);
/* Paints one pixel with the render state's raster operation at full strength, at the
 * current position (RIPSetPixel) or after moving it to the logical point (x, y). 1 when
 * painted or when the image's mask or alpha image leaves the pixel alone; 0 outside the
 * image or its clip rectangle, outside an alpha image that lies over the pixel, for a colour
 * that cannot be converted, for a type without kernels (paletted images under 8 bits and the
 * model-less types), a null pointer or a failed lock. */
RIP_API int32_t RIPSetPixel(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* spec);
RIP_API int32_t RIPSetPixelAt(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* spec, int32_t x, int32_t y);
/* Copies `count` 1-bit pixels, most significant bit first, from bit `src_bit_offset` of
 * `src` to bit `dst_bit_offset` of `dst` (offsets 0 to 7); other bits of dst stay. 1; 0 for
 * a null row or an offset outside 0 to 7. */
RIP_API int32_t RIPCopyBWScanToBWScan(uint8_t* dst, int32_t dst_bit_offset, const uint8_t* src,
                                      int32_t src_bit_offset, int32_t count);

/* The smallest rectangle holding every pixel of the width x height region at (x, y), cut to
 * the image and its clip rectangle, whose colour lies outside low ... high in some channel
 * (both converted to the image's model; a paletted image compares its entries as RGB). 1
 * with that rectangle in `out` (when given); 0 when there is none (out: the empty {left,
 * bottom, left - 1, bottom} of the region), for an empty region, a colour that cannot be
 * converted, a type without a scanner (13 and the model-less types) or a failed tile lock. */
RIP_API int32_t RIPGetImageBBox(_rimage* image, RRECT* out, int32_t x, int32_t y, int32_t width,
                                int32_t height, const CLR_COLORSPEC* low, const CLR_COLORSPEC* high);

RIP_END_DECLS

#endif /* RIP_PIXELS_H */
