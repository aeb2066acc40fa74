// Converters that chain two converters through an intermediate of the whole piece, in 8-bit grey
// or 24-bit RGB, where the last stage takes more than the plain arguments: the reductions into
// 1-bit and paletted images from the sources that have none of their own, and CMYK into float.
// A 16- or 64-bit source is narrowed to 8 bits a channel first; Lab and CMYK pass through the
// colour context. The progress runs as two units, one after each stage, with the stages' own
// rows between. False when the intermediate cannot be had (nothing written), when either stage
// fails, or when the progress asks to stop.
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

#define RIP_TO_BITS_CONVERTER(name)                                                                          \
  bool name(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y, \
            const std::uint8_t* src, std::int32_t src_stride, std::int32_t width, std::int32_t height)
RIP_TO_BITS_CONVERTER(ConvertGray16ToBW);
RIP_TO_BITS_CONVERTER(ConvertLabToBW);
RIP_TO_BITS_CONVERTER(ConvertCmykToBW);
RIP_TO_BITS_CONVERTER(ConvertRgb48ToBW);
RIP_TO_BITS_CONVERTER(ConvertCmyk64ToBW);
#undef RIP_TO_BITS_CONVERTER

#define RIP_TO_PALETTED_CONVERTER(name)                                                                      \
  bool name(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_x, \
            std::int32_t dst_y, std::int32_t dst_bit_offset, const std::uint8_t* src,                        \
            std::int32_t src_stride, std::int32_t width, std::int32_t height)
RIP_TO_PALETTED_CONVERTER(ConvertLabToPaletted);
RIP_TO_PALETTED_CONVERTER(ConvertCmykToPaletted);
RIP_TO_PALETTED_CONVERTER(ConvertCmyk64ToPaletted);
// The high byte of each channel as 24-bit RGB; only the two stages report progress.
RIP_TO_PALETTED_CONVERTER(ConvertRgb48ToPaletted);
#undef RIP_TO_PALETTED_CONVERTER

// 1 bit into a paletted image through RGB: each pixel becomes black or white first.
bool ConvertBWToPaletted(_tag_RS* rs, _rimage* dst_image, std::uint8_t* dst, std::int32_t dst_stride,
                         std::int32_t dst_x, std::int32_t dst_y, std::int32_t dst_bit_offset,
                         const std::uint8_t* src, std::int32_t src_stride, std::int32_t src_bit_offset,
                         std::int32_t width, std::int32_t height);

// CMYK into a float image through RGB.
bool ConvertCmykToFloat(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height, float lower,
                        float upper);

}  // namespace rip
