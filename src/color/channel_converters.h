// Converters whose whole work is integer arithmetic on channels: 8 and 16 bits a channel, grey
// from RGB, the lightness of Lab, the four ink channels widened and narrowed. Widening writes a
// byte into both bytes of its word (v x 257); narrowing keeps the high byte; grey from RGB is
// floor((3R + 6G + B) / 10) at either depth. They allocate nothing and fail only when the
// progress of the render state (null for none) asks to stop. The blit and the display call them
// one row at a time as well.
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

// Plain form.
bool ConvertGray16ToGray8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertGray16ToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertRgbToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertRgbToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertRgbToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertLabToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertCmykToCmyk64(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertRgb48ToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertRgb48ToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertCmyk64ToCmyk32(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_stride, std::int32_t width, std::int32_t height);
// 8-bit grey to RGB and to 16-bit grey.
bool ConvertGrayToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height);
bool ConvertGrayToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height);

// Tile form.
bool ConvertGray16ToRgb48(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height);
bool ConvertRgb48ToGray16(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height);
bool ConvertGrayToRgb48(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                        TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                        std::int32_t width, std::int32_t height);

// The same-type copy, one block when the piece is contiguous.
bool CopySameTypeRect(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height,
                      std::int32_t bytes_per_pixel);

}  // namespace rip
