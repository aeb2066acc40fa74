// Conversions out of 1-bit images: a set bit is white, a clear bit black, in every destination
// type (the Lab and CMYK pixels of black and white come from the colour context).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertBWToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                     std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                     std::int32_t height);
bool ConvertBWToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                       std::int32_t height);
bool ConvertBWToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                    std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                    std::int32_t height);
bool ConvertBWToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                      std::int32_t height);
// Four 16-bit ink channels: white is no ink (all 0), black all 0xFFFF.
bool ConvertBWToCmyk64(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                       std::int32_t height);
bool ConvertBWToLab(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                    std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                    std::int32_t height);
bool ConvertBWToCmyk(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                     std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width,
                     std::int32_t height);
// Exactly `width` bits a row; the destination's other bits keep their values.
bool CopyBWRect(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t dst_bit_offset,
                const std::uint8_t* src, std::int32_t src_stride, std::int32_t src_bit_offset,
                std::int32_t width, std::int32_t height);

}  // namespace rip
