#include "color/channel_converters.h"

#include <cstring>

#include "core/tables.h"

namespace rip {
namespace {

// Runs `pixel(dst, src)` over every pixel of the piece's data, `In` and `Out` bytes a pixel.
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
bool ConvertDataPixels(const ConvertPiece& p, Pixel pixel) {
  return ConvertPixels<In, Out>(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width, p.height,
                                pixel);
}

// The same, the pixels addressed in the locked tiles.
template <int In, int Out, class Pixel>
bool ConvertTilePixels(const ConvertPiece& p, Pixel pixel) {
  return ConvertPixels<In, Out>(p.rs, TilePixel(*p.dst.tile, p.dst.x_offset, p.dst.y_offset, Out),
                                static_cast<std::int32_t>(p.dst.tile->bytes_per_row),
                                TilePixel(*p.src.tile, p.src.x_offset, p.src.y_offset, In),
                                static_cast<std::int32_t>(p.src.tile->bytes_per_row), p.width, p.height,
                                pixel);
}

}  // namespace

bool ConvertLabToGray(const ConvertPiece& p) {
  return ConvertDataPixels<3, 1>(p, [](std::uint8_t* d, const std::uint8_t* s) { d[0] = s[0]; });
}

bool ConvertRgb48ToGray(const ConvertPiece& p) {
  return ConvertDataPixels<6, 1>(p, [](std::uint8_t* d, const std::uint8_t* s) {
    d[0] = static_cast<std::uint8_t>(GreyOf(s[5], s[3], s[1]));
  });
}

bool ConvertGray16ToRgb48(const ConvertPiece& p) {
  return ConvertTilePixels<2, 6>(p, [](std::uint8_t* d, const std::uint8_t* s) {
    for (int c = 0; c < 3; ++c) std::memcpy(d + 2 * c, s, 2);
  });
}

bool ConvertRgb48ToGray16(const ConvertPiece& p) {
  return ConvertTilePixels<6, 2>(p, [](std::uint8_t* d, const std::uint8_t* s) {
    const std::uint32_t sum = 3u * LoadWord(s + 4) + 6u * LoadWord(s + 2) + LoadWord(s);
    StoreWord(d, sum / 10);
  });
}

bool ConvertGrayToRgb48(const ConvertPiece& p) {
  return ConvertTilePixels<1, 6>(p, [](std::uint8_t* d, const std::uint8_t* s) {
    for (int c = 0; c < 6; ++c) d[c] = s[0];
  });
}

bool CopySameTypeRect(const ConvertPiece& p, std::int32_t bytes_per_pixel) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, width = p.width, height = p.height;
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
