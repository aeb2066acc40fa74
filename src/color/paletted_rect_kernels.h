// Rectangle kernels for paletted and 1-bit pixels: expanding indices into RGB, 48-bit RGB or 32-bit
// pixels, remapping indices between 1, 4 and 8 bits through a table, and mapping RGB or grey to the
// nearest palette entry.
//
// Each takes the first byte of the rectangle in each image, the position of the first pixel in its
// byte where pixels are packed (a bit offset 0 to 7 from the most significant bit; a nibble offset 0
// for the high nibble or 4 for the low one), the strides in bytes, and the size. Bits and nibbles
// of a packed destination's first and last byte outside the rectangle keep their values. Rows run
// upward with the row progress of the render state (null for none) taken at the start of each row;
// each answers false only when that progress asked to stop, or where a refusal is noted.
//
// Index tables hold one entry per source index (2, 16 or 256) and the caller fills every one. An
// index at or beyond a palette's entry count reads as entry 0.
#pragma once

#include <cstdint>

#include "rip/forward.h"

namespace rip {

bool ExpandBitRectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, const std::uint8_t* color0, const std::uint8_t* color1);
bool ExpandBitRectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height, const std::uint8_t* color0, const std::uint8_t* color1);
// Four bytes per colour.
bool ExpandBitRectToCmyk32(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                           std::int32_t src_bit_offset, const std::uint8_t* src, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height, const std::uint8_t* color0,
                           const std::uint8_t* color1);

// Each row as a whole: (0, 0) clears the run, (0, 1) copies it, (1, 0) copies it inverted, (1, 1)
// sets it.
bool MapBitRectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                      const std::uint8_t* src, std::int32_t src_bit_offset, std::int32_t src_stride,
                      std::int32_t width, std::int32_t height, std::uint8_t bit0, std::uint8_t bit1);
bool MapBitRectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset, std::int32_t dst_stride,
                      const std::uint8_t* src, std::int32_t src_bit_offset, std::int32_t src_stride,
                      std::int32_t width, std::int32_t height, std::uint8_t index0, std::uint8_t index1);
bool MapBitRectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_bit_offset, std::int32_t src_stride, std::int32_t width,
                      std::int32_t height, std::uint8_t byte0, std::uint8_t byte1);

// A destination bit is 1 where the source index's entry is not 0.
bool MapPal4RectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                       const std::uint8_t* src, std::int32_t src_nibble_offset, std::int32_t src_stride,
                       std::int32_t width, std::int32_t height, const std::uint8_t* table16);
// Each source entry becomes the destination palette's nearest entry.
bool MapPal4RectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset, RPALETTE* dst_palette,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_nibble_offset,
                       const RPALETTE* src_palette, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height);
bool MapPal4RectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_nibble_offset, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height, const std::uint8_t* table16);
bool MapPal8RectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset, std::int32_t dst_stride,
                       const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                       std::int32_t height, const std::uint8_t* table256);
bool MapPal8RectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                       std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                       std::int32_t width, std::int32_t height, const std::uint8_t* table256);
bool MapPal8RectToPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height,
                       const std::uint8_t* table256);

bool ExpandPal8RectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           const RPALETTE* palette, std::int32_t src_stride, std::int32_t width,
                           std::int32_t height);
bool ExpandPal8RectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           const RPALETTE* palette, std::int32_t src_stride, std::int32_t width,
                           std::int32_t height);
bool ExpandPal4RectToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_nibble_offset, const RPALETTE* palette, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height);
bool ExpandPal4RectToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_nibble_offset, const RPALETTE* palette, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height);

// A bit is 1 where colour 1 is strictly nearer than colour 0 (3 bytes each, blue first).
bool NearestRgbRectToBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_bit_offset,
                          std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                          std::int32_t width, std::int32_t height, const std::uint8_t* color0,
                          const std::uint8_t* color1);
// Indices of the 236-entry display palette.
bool NearestRgbRectToSystemPal8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                std::int32_t height);
// Through the palette's inverse lookup, which the caller attaches.
bool NearestRgbRectToPal8(_tag_RS* rs, std::uint8_t* dst, const RPALETTE* dst_palette,
                          std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                          std::int32_t width, std::int32_t height, PALETTELOOKUP* lookup);
bool NearestRgbRectToPal4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                          const RPALETTE* dst_palette, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_stride, std::int32_t width, std::int32_t height,
                          PALETTELOOKUP* lookup);
// Indices of the 16 standard colours.
bool NearestRgbRectTo16Color4(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_nibble_offset,
                              std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
                              std::int32_t width, std::int32_t height);
// Grey g becomes the palette's entry nearest to (g, g, g), at 1, 4 or 8 bits. A 1-bit
// destination with an empty palette is left alone (true); with more than two entries, and any
// other depth, it is refused (false, nothing written). `dst_x` is not used.
bool MapGrayRectToPaletted(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_x, std::int32_t dst_stride,
                           RPALETTE* dst_palette, std::int32_t dst_bit_offset,
                           std::int32_t dst_bits_per_pixel, const std::uint8_t* src, std::int32_t src_stride,
                           std::int32_t width, std::int32_t height);

// The nearest-entry road of grey to paletted, in the 16-bit-grey-to-paletted form.
bool ConvertGrayToPalettedNearest(_tag_RS* rs, _rimage* dst_image, TILE* dst_tile, std::int32_t dst_x_offset,
                                  std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                                  std::int32_t src_y_offset, std::int32_t width, std::int32_t height);

}  // namespace rip
