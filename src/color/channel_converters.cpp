#include "color/channel_converters.h"

#include <cstring>

#include "color/converter_frame.h"

namespace rip {
namespace {

// The grey of 3R + 6G + B (0 to 2550); the multiply-shift equals floor(sum / 10) over that range.
constexpr std::uint8_t GreyOfSum(std::uint32_t sum) { return static_cast<std::uint8_t>((sum * 3277) >> 15); }

// Runs `pixel(dst, src)` over every pixel of the piece, `In` and `Out` bytes a pixel.
template <int In, int Out, class Pixel>
bool ConvertPixels(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                   std::int32_t src_stride, std::int32_t width, std::int32_t height, Pixel pixel) {
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      for (std::int32_t x = 0; x < width; ++x)
                        pixel(d + std::ptrdiff_t{x} * Out, s + std::ptrdiff_t{x} * In);
                    });
}

template <int In, int Out, class Pixel>
bool ConvertTilePixels(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                       TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                       std::int32_t width, std::int32_t height, Pixel pixel) {
  return ConvertPixels<In, Out>(rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, Out),
                                static_cast<std::int32_t>(dst_tile->bytes_per_row),
                                TilePixel(*src_tile, src_x_offset, src_y_offset, In),
                                static_cast<std::int32_t>(src_tile->bytes_per_row), width, height, pixel);
}

}  // namespace

bool ConvertGray16ToGray8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<2, 1>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = s[1]; });
}

bool ConvertGray16ToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<2, 3>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = d[1] = d[2] = s[1]; });
}

bool ConvertRgbToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<3, 1>(
      rs, dst, dst_stride, src, src_stride, width, height,
      [](std::uint8_t* d, const std::uint8_t* s) { d[0] = GreyOfSum(3u * s[2] + 6u * s[1] + s[0]); });
}

bool ConvertRgbToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<3, 2>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               StoreWord(d, (3u * s[2] + 6u * s[1] + s[0]) * 257 / 10);
                             });
}

bool ConvertRgbToRgb48(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<3, 6>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               d[0] = d[1] = s[0];
                               d[2] = d[3] = s[1];
                               d[4] = d[5] = s[2];
                             });
}

bool ConvertLabToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<3, 1>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = s[0]; });
}

bool ConvertCmykToCmyk64(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<4, 8>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               for (int c = 0; c < 4; ++c) d[2 * c] = d[2 * c + 1] = s[c];
                             });
}

bool ConvertRgb48ToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<6, 1>(
      rs, dst, dst_stride, src, src_stride, width, height,
      [](std::uint8_t* d, const std::uint8_t* s) { d[0] = GreyOfSum(3u * s[5] + 6u * s[3] + s[1]); });
}

bool ConvertRgb48ToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<6, 3>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               d[0] = s[1];
                               d[1] = s[3];
                               d[2] = s[5];
                             });
}

bool ConvertCmyk64ToCmyk32(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<8, 4>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               for (int c = 0; c < 4; ++c) d[c] = s[2 * c + 1];
                             });
}

bool ConvertGrayToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<1, 3>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = d[1] = d[2] = s[0]; });
}

bool ConvertGrayToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<1, 2>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = d[1] = s[0]; });
}

bool ConvertGray16ToRgb48(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height) {
  return ConvertTilePixels<2, 6>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset,
                                 src_y_offset, width, height, [](std::uint8_t* d, const std::uint8_t* s) {
                                   for (int c = 0; c < 3; ++c) std::memcpy(d + 2 * c, s, 2);
                                 });
}

bool ConvertRgb48ToGray16(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                          TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                          std::int32_t width, std::int32_t height) {
  return ConvertTilePixels<6, 2>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset,
                                 src_y_offset, width, height, [](std::uint8_t* d, const std::uint8_t* s) {
                                   const std::uint32_t sum =
                                       3u * LoadWord(s + 4) + 6u * LoadWord(s + 2) + LoadWord(s);
                                   StoreWord(d, sum / 10);
                                 });
}

bool ConvertGrayToRgb48(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
                        TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset,
                        std::int32_t width, std::int32_t height) {
  return ConvertTilePixels<1, 6>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset,
                                 src_y_offset, width, height, [](std::uint8_t* d, const std::uint8_t* s) {
                                   for (int c = 0; c < 6; ++c) d[c] = s[0];
                                 });
}

bool CopySameTypeRect(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height,
                      std::int32_t bytes_per_pixel) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
  if (static_cast<std::int64_t>(row_bytes) == dst_stride && src_stride == dst_stride) {
    return AsOneUnit(rs, [&] {
      std::memcpy(dst, src, row_bytes * static_cast<std::size_t>(height));
      return true;
    });
  }
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, row_bytes); });
}

}  // namespace rip
