// The argument forms of the per-pair converters: what the conversion task hands each converter
// about one piece, a part of the rectangle inside one destination tile and one source tile.
//
// Every converter answers true on success and false on failure (a buffer it cannot allocate,
// colour information it lacks, a render type, palette or depth it does not serve, or a stop asked
// by the progress callback). It writes only the destination pixels of the piece, keeps no state
// between calls and may run on two threads at once for different pieces.
//
// The render state serves the progress callback, the render type, the dither intensity, the
// CMYK-to-RGB mode and the colour context; it may be null for the converters that need none of
// those. Data addresses point at the piece's first (bottom-left) pixel; row i starts `stride`
// bytes times i above it, rows going upward. A bit offset gives, for pixels smaller than a byte,
// the first pixel's position in its byte from the most significant bit (0 to 7 for 1 bit, 0 or 4
// for 4 bits). Positions (dst_x, dst_y) are the destination image's coordinates of the first
// pixel, the phase of ordered dither. In the tile forms the converter addresses the pixels itself
// from the locked tile and the piece's offsets inside it. Widths and heights are at least 1.
#pragma once

#include <cstdint>

#include "rip/forward.h"

namespace rip {

// Plain: every converter not named below.
using PlainConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                std::int32_t height);

// The same-type copy: the plain arguments, then the bytes of one pixel.
using CopyConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                               const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                               std::int32_t height, std::int32_t bytes_per_pixel);

// Into a 1-bit destination: `dst` is the byte that holds the first pixel, whose bit offset in it
// is dst_x mod 8.
using ToBitsConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x,
                                 std::int32_t dst_y, const std::uint8_t* src, std::int32_t src_stride,
                                 std::int32_t width, std::int32_t height);

// Into a paletted destination of 1, 4 or 8 bits; the image gives the palette and the depth.
using ToPalettedConverter = bool (*)(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst,
                                     std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                                     std::int32_t dst_bit_offset, const std::uint8_t* src,
                                     std::int32_t src_stride, std::int32_t width, std::int32_t height);

// Into a float image: the plain arguments, then the destination's value range.
using ToFloatConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                  const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                  std::int32_t height, float lower, float upper);

// Tile form: the locked tiles and the piece's offsets inside them.
using TileConverter = bool (*)(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset,
                               std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                               std::int32_t src_y_offset, std::int32_t width, std::int32_t height);

// Tile form with the range of the float image (the destination's into a float image, the
// source's out of one).
using TileRangeConverter = bool (*)(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset,
                                    std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                                    std::int32_t src_y_offset, std::int32_t width, std::int32_t height,
                                    float lower, float upper);

// Float to float: the tile form, the destination's range, then the source's.
using FloatToFloatConverter = bool (*)(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset,
                                       std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                                       std::int32_t src_y_offset, std::int32_t width, std::int32_t height,
                                       float dst_lower, float dst_upper, float src_lower, float src_upper);

// Out of a 1-bit source.
using FromBitsConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                   const std::uint8_t* src, std::int32_t src_stride,
                                   std::int32_t src_bit_offset, std::int32_t width, std::int32_t height);

// 1 bit to 1 bit.
using BitsToBitsConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                     std::int32_t dst_bit_offset, const std::uint8_t* src,
                                     std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                                     std::int32_t height);

// 1 bit to paletted.
using BitsToPalettedConverter = bool (*)(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst,
                                         std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                                         std::int32_t dst_bit_offset, const std::uint8_t* src,
                                         std::int32_t src_stride, std::int32_t src_bit_offset,
                                         std::int32_t width, std::int32_t height);

// Out of a paletted source, tile form; the source image gives the palette and the depth.
using FromPalettedTileConverter = bool (*)(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset,
                                           std::int32_t dst_y_offset, _rimage* src_image, TILE* src_tile,
                                           std::int32_t src_x_offset, std::int32_t src_y_offset,
                                           std::int32_t width, std::int32_t height);

// Out of a paletted source, data form.
using FromPalettedDataConverter = bool (*)(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride,
                                           _rimage* src_image, const std::uint8_t* src,
                                           std::int32_t src_stride, std::int32_t src_bit_offset,
                                           std::int32_t width, std::int32_t height);

// The reductions through a dither render mode. Paletted to paletted names both images.
using PalettedToPalettedConverter = bool (*)(_tag_RS* rs, std::int32_t width, std::int32_t height,
                                             _rimage* dst_image, TILE* dst_tile, std::int32_t dst_x_offset,
                                             std::int32_t dst_y_offset, _rimage* src_image, TILE* src_tile,
                                             std::int32_t src_x_offset, std::int32_t src_y_offset);
// Paletted to 1 bit: no destination image.
using PalettedToBitsConverter = bool (*)(_tag_RS* rs, std::int32_t width, std::int32_t height, TILE* dst_tile,
                                         std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                                         _rimage* src_image, TILE* src_tile, std::int32_t src_x_offset,
                                         std::int32_t src_y_offset);
// Grey to paletted: no source image.
using GrayToPalettedConverter = bool (*)(_tag_RS* rs, std::int32_t width, std::int32_t height,
                                         _rimage* dst_image, TILE* dst_tile, std::int32_t dst_x_offset,
                                         std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                                         std::int32_t src_y_offset);

// 16-bit grey to paletted (also the nearest-entry road of grey to paletted).
using Gray16ToPalettedConverter = bool (*)(_tag_RS* rs, _rimage* dst_image, TILE* dst_tile,
                                           std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                                           TILE* src_tile, std::int32_t src_x_offset,
                                           std::int32_t src_y_offset, std::int32_t width,
                                           std::int32_t height);

// The reductions into 1-bit and paletted destinations, defined with the dithering; the
// converter matrix calls them by name, and the converters through a buffer of their own end in
// them.
bool ConvertRgbToBW(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x,
                    std::int32_t dst_y, const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                    std::int32_t height);
bool ConvertGrayToBW(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x,
                     std::int32_t dst_y, const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                     std::int32_t height);
bool ConvertRgbToPaletted(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst, std::int32_t dst_stride,
                          std::int32_t dst_x, std::int32_t dst_y, std::int32_t dst_bit_offset,
                          const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                          std::int32_t height);
bool ConvertPalettedToBW(_tag_RS* rs, std::int32_t width, std::int32_t height, TILE* dst_tile,
                         std::int32_t dst_x_offset, std::int32_t dst_y_offset, _rimage* src_image,
                         TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset);
bool ConvertPalettedToPaletted(_tag_RS* rs, std::int32_t width, std::int32_t height, _rimage* dst_image,
                               TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                               _rimage* src_image, TILE* src_tile, std::int32_t src_x_offset,
                               std::int32_t src_y_offset);
bool ConvertGrayToPaletted(_tag_RS* rs, std::int32_t width, std::int32_t height, _rimage* dst_image,
                           TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                           TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset);
bool ConvertGray16ToPaletted(_tag_RS* rs, _rimage* dst_image, TILE* dst_tile, std::int32_t dst_x_offset,
                             std::int32_t dst_y_offset, TILE* src_tile, std::int32_t src_x_offset,
                             std::int32_t src_y_offset, std::int32_t width, std::int32_t height);

}  // namespace rip
