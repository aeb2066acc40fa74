#include "convert/bw_sources.h"

#include <cstring>

#include "color/converter_frame.h"
#include "color/paletted_rect_kernels.h"
#include "color/row_formats.h"
#include "core/bit_row.h"

namespace rip {
namespace {

// Writes one of two `Bytes`-byte pixels for each bit of every row.
template <int Bytes>
bool ExpandBits(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
                std::int32_t src_stride, std::int32_t src_bit_offset, std::int32_t width, std::int32_t height,
                const std::uint8_t* black, const std::uint8_t* white) {
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      for (std::int32_t x = 0; x < width; ++x) {
                        const std::int64_t bit = src_bit_offset + std::int64_t{x};
                        const bool set = (s[bit >> 3] >> (7 - (bit & 7))) & 1u;
                        std::memcpy(d + std::ptrdiff_t{x} * Bytes, set ? white : black, Bytes);
                      }
                    });
}

// Black, then white, as one row of two RGB pixels.
constexpr std::uint8_t kRgbBlackWhite[8] = {0, 0, 0, 255, 255, 255, 0, 0};
constexpr std::uint8_t kZeros[8] = {};
constexpr std::uint8_t kOnes[8] = {255, 255, 255, 255, 255, 255, 255, 255};

}  // namespace

bool ConvertBWToGray(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      ExpandBitRowToGray8(d, s, src_bit_offset, static_cast<std::uint32_t>(width));
                    });
}

bool ConvertBWToGray16(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  return ExpandBits<2>(rs, dst, dst_stride, src, src_stride, src_bit_offset, width, height, kZeros, kOnes);
}

bool ConvertBWToRgb(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  return ExpandBits<3>(rs, dst, dst_stride, src, src_stride, src_bit_offset, width, height, kZeros, kOnes);
}

bool ConvertBWToRgb48(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  return ExpandBits<6>(rs, dst, dst_stride, src, src_stride, src_bit_offset, width, height, kZeros, kOnes);
}

bool ConvertBWToCmyk64(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  return ExpandBits<8>(rs, dst, dst_stride, src, src_stride, src_bit_offset, width, height, kOnes, kZeros);
}

bool ConvertBWToLab(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  std::uint8_t lab[8] = {};
  if (ConversionColorInfo(rs).TransformRGBRowsToLAB(1, lab, 8, kRgbBlackWhite, 8, 2, 1) == 0) return false;
  return ExpandBits<3>(rs, dst, dst_stride, src, src_stride, src_bit_offset, width, height, lab, lab + 3);
}

bool ConvertBWToCmyk(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  std::uint8_t cmyk[8] = {};
  if (ConversionColorInfo(rs).TransformRowsToCMYK(1, 0, cmyk, 8, kRgbBlackWhite, 8, 2, 1, 1) == 0)
    return false;
  return ExpandBitRectToCmyk32(rs, dst, dst_stride, src_bit_offset, src, src_stride, width, height, cmyk,
                               cmyk + 4);
}

bool CopyBWRect(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, src_bit_offset = p.src.bit_offset;
  const std::int32_t width = p.width, height = p.height;
  const std::int32_t dst_bit_offset = p.dst.bit_offset;
  if (std::int64_t{width} == std::int64_t{dst_stride} * 8 && src_stride == dst_stride &&
      dst_bit_offset == 0 && src_bit_offset == 0) {
    return AsOneUnit(rs, [&] {
      std::memcpy(dst, src, static_cast<std::size_t>(dst_stride) * static_cast<std::size_t>(height));
      return true;
    });
  }
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      CopyBitRow(d, dst_bit_offset, s, src_bit_offset, static_cast<std::uint32_t>(width));
                    });
}

}  // namespace rip
