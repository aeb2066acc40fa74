/*
 * Walks the rows of a piece for channel work that needs no arithmetic: the first byte of each Lab
 * pixel becomes the grey, and pixels of one type are copied unchanged. Both report progress
 * through the shared frame, which can end the work early with false.
 */
#include "color/channel_converters.h"

#include <cstring>

#include "core/tables.h"

namespace rip {
namespace {

// Runs `pixel(dst, src)` over every pixel of the piece's data, `In` and `Out` bytes a pixel.
template <int In, int Out, class Pixel>
bool ConvertDataPixels(const ConvertPiece& p, Pixel pixel) {
  const std::int32_t width = p.width;
  return ForEachRow(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      for (std::int32_t x = 0; x < width; ++x)
                        pixel(d + std::ptrdiff_t{x} * Out, s + std::ptrdiff_t{x} * In);
                    });
}

}  // namespace

bool ConvertLabToGray(const ConvertPiece& p) {
  return ConvertDataPixels<3, 1>(p, [](std::uint8_t* d, const std::uint8_t* s) { d[0] = s[0]; });
}

bool CopySameTypeRect(const ConvertPiece& p, std::int32_t bytes_per_pixel) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, width = p.width, height = p.height;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
  // Only rows without padding on both sides may go as one block: 10 pixels of 3 bytes fill a
  // stride of 30, but with a stride of 32 the copy runs row by row and leaves the 2 bytes between
  // rows untouched.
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
