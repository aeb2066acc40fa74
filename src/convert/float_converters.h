// Conversions into and out of float images, whose pixels lie in a range (lower, upper). Integer
// grey measures map linearly onto the range and back; scales are held in single precision and
// every value is computed in single precision, one rounding a step. A value that is not a number
// becomes the destination's lowest value. A column converts by one rule wherever it lies in a
// row: RGB gives the grey measure 77R + 154G + 26B, and floats become bytes rounded to nearest,
// ties to even (16-bit grey truncates).
#pragma once

#include <cstdint>

#include "color/converter_args.h"

namespace rip {

bool ConvertRgbToFloat(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height, float lower,
                       float upper);
bool ConvertLabToFloat(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height, float lower,
                       float upper);

// Tile forms with the float image's range.
bool ConvertGrayToFloat(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                        TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                        std::int32_t width, std::int32_t height, float lower, float upper);
bool ConvertGray16ToFloat(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height, float lower, float upper);
bool ConvertRgb48ToFloat(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                         TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                         std::int32_t width, std::int32_t height, float lower, float upper);
bool ConvertFloatToGray(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                        TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                        std::int32_t width, std::int32_t height, float lower, float upper);
bool ConvertFloatToGray16(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height, float lower, float upper);
// Equal ranges copy the values as they are.
bool ConvertFloatToFloat(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                         TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                         std::int32_t width, std::int32_t height, float dst_lower, float dst_upper,
                         float src_lower, float src_upper);

}  // namespace rip
