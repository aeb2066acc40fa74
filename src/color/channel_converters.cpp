#include "color/channel_converters.h"

#include <cstring>

#include "color/byte_rows.h"
#include "color/converter_frame.h"
#include "color/row_converters.h"
#include "core/tables.h"

namespace rip {
namespace {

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

// Runs a row function of the colour rows, `row(count, dst, src)`, over every row of the piece.
template <class Row>
bool ConvertRows(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                 std::int32_t src_stride, std::int32_t width, std::int32_t height, Row row) {
  const auto count = static_cast<std::uint32_t>(width > 0 ? width : 0);
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) { row(count, d, s); });
}

}  // namespace

bool ConvertGray16ToGray8(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                          std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(
      rs, dst, dst_stride, src, src_stride, width, height,
      [&rows](std::uint32_t n, std::uint8_t* d, const std::uint8_t* s) { rows.high_bytes(n, d, s); });
}

bool ConvertGray16ToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<2, 3>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = d[1] = d[2] = s[1]; });
}

bool ConvertRgbToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(rs, dst, dst_stride, src, src_stride, width, height, rows.rgb24_to_gray8);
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
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(
      rs, dst, dst_stride, src, src_stride, width, height,
      [&rows](std::uint32_t n, std::uint8_t* d, const std::uint8_t* s) { rows.widen_bytes(3 * n, d, s); });
}

bool ConvertLabToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<3, 1>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) { d[0] = s[0]; });
}

bool ConvertCmykToCmyk64(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(
      rs, dst, dst_stride, src, src_stride, width, height,
      [&rows](std::uint32_t n, std::uint8_t* d, const std::uint8_t* s) { rows.widen_bytes(4 * n, d, s); });
}

bool ConvertRgb48ToGray(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                        std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  return ConvertPixels<6, 1>(rs, dst, dst_stride, src, src_stride, width, height,
                             [](std::uint8_t* d, const std::uint8_t* s) {
                               d[0] = static_cast<std::uint8_t>(GreyOf(s[5], s[3], s[1]));
                             });
}

bool ConvertRgb48ToRgb24(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(
      rs, dst, dst_stride, src, src_stride, width, height,
      [&rows](std::uint32_t n, std::uint8_t* d, const std::uint8_t* s) { rows.high_bytes(3 * n, d, s); });
}

bool ConvertCmyk64ToCmyk32(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                           std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(
      rs, dst, dst_stride, src, src_stride, width, height,
      [&rows](std::uint32_t n, std::uint8_t* d, const std::uint8_t* s) { rows.high_bytes(4 * n, d, s); });
}

bool ConvertGrayToRgb(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                      std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(rs, dst, dst_stride, src, src_stride, width, height, rows.gray8_to_rgb24);
}

bool ConvertGrayToGray16(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                         std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  const ByteRowTable& rows = ActiveByteRows();
  return ConvertRows(rs, dst, dst_stride, src, src_stride, width, height, rows.widen_bytes);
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
