#include "convert/float_converters.h"

#include <cmath>
#include <cstring>

#include "color/converter_frame.h"

namespace rip {
namespace {

constexpr float k255 = 1.0f / 255.0f;
constexpr float k65535 = 1.0f / 65535.0f;
constexpr float k655350 = 1.0f / 655350.0f;

inline void StoreFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline float LoadFloat(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Into a float image: value = measure(pixel) x scale + lower, `In` bytes a source pixel.
template <int In, class Measure>
bool ToFloat(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
             std::int32_t src_stride, std::int32_t width, std::int32_t height, float lower, float scale,
             Measure measure) {
  return ForEachRow(rs, dst, dst_stride, src, src_stride, height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      for (std::int32_t x = 0; x < width; ++x) {
                        const float n = static_cast<float>(measure(s + std::ptrdiff_t{x} * In));
                        StoreFloat(d + std::ptrdiff_t{x} * 4, n * scale + lower);
                      }
                    });
}

template <int In, int Out, class Row>
bool TileRows(_tag_RS* rs, TILE* dst_tile, std::int32_t dst_x_offset, std::int32_t dst_y_offset,
              TILE* src_tile, std::int32_t src_x_offset, std::int32_t src_y_offset, std::int32_t height,
              Row row) {
  return ForEachRow(rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, Out),
                    static_cast<std::int32_t>(dst_tile->bytes_per_row),
                    static_cast<const std::uint8_t*>(TilePixel(*src_tile, src_x_offset, src_y_offset, In)),
                    static_cast<std::int32_t>(src_tile->bytes_per_row), height, row);
}

// (f - lower) x scale, held to 0 ... top; not-a-number gives 0.
inline float Scaled(float f, float lower, float scale, float top) {
  const float v = (f - lower) * scale;
  if (!(v > 0.0f)) return 0.0f;
  return v > top ? top : v;
}

}  // namespace

bool ConvertRgbToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, width = p.width, height = p.height;
  const float lower = p.dst.image->min_value, upper = p.dst.image->max_value;
  return ToFloat<3>(rs, dst, dst_stride, src, src_stride, width, height, lower, (upper - lower) * k65535,
                    [](const std::uint8_t* s) { return 77u * s[2] + 154u * s[1] + 26u * s[0]; });
}

bool ConvertLabToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  std::uint8_t* dst = p.dst.data;
  const std::uint8_t* src = p.src.data;
  const std::int32_t dst_stride = p.dst.stride, src_stride = p.src.stride, width = p.width, height = p.height;
  const float lower = p.dst.image->min_value, upper = p.dst.image->max_value;
  return ToFloat<3>(rs, dst, dst_stride, src, src_stride, width, height, lower, (upper - lower) * k255,
                    [](const std::uint8_t* s) { return std::uint32_t{s[0]}; });
}

bool ConvertGrayToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float lower = p.dst.image->min_value, upper = p.dst.image->max_value;
  return ToFloat<1>(rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 4),
                    static_cast<std::int32_t>(dst_tile->bytes_per_row),
                    TilePixel(*src_tile, src_x_offset, src_y_offset, 1),
                    static_cast<std::int32_t>(src_tile->bytes_per_row), width, height, lower,
                    (upper - lower) * k255, [](const std::uint8_t* s) { return std::uint32_t{s[0]}; });
}

bool ConvertGray16ToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float lower = p.dst.image->min_value, upper = p.dst.image->max_value;
  return ToFloat<2>(
      rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 4),
      static_cast<std::int32_t>(dst_tile->bytes_per_row), TilePixel(*src_tile, src_x_offset, src_y_offset, 2),
      static_cast<std::int32_t>(src_tile->bytes_per_row), width, height, lower, (upper - lower) * k65535,
      [](const std::uint8_t* s) { return std::uint32_t{LoadWord(s)}; });
}

bool ConvertRgb48ToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float lower = p.dst.image->min_value, upper = p.dst.image->max_value;
  return ToFloat<6>(
      rs, TilePixel(*dst_tile, dst_x_offset, dst_y_offset, 4),
      static_cast<std::int32_t>(dst_tile->bytes_per_row), TilePixel(*src_tile, src_x_offset, src_y_offset, 6),
      static_cast<std::int32_t>(src_tile->bytes_per_row), width, height, lower, (upper - lower) * k655350,
      [](const std::uint8_t* s) { return 3u * LoadWord(s + 4) + 6u * LoadWord(s + 2) + LoadWord(s); });
}

bool ConvertFloatToGray(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float lower = p.src.image->min_value, upper = p.src.image->max_value;
  const float scale = upper > lower ? 255.0f / (upper - lower) : 0.0f;
  return TileRows<4, 1>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset, src_y_offset,
                        height, [&](std::uint8_t* d, const std::uint8_t* s) {
                          for (std::int32_t x = 0; x < width; ++x) {
                            const float v =
                                Scaled(LoadFloat(s + std::ptrdiff_t{x} * 4), lower, scale, 255.0f);
                            d[x] = static_cast<std::uint8_t>(std::nearbyint(v));
                          }
                        });
}

bool ConvertFloatToGray16(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float lower = p.src.image->min_value, upper = p.src.image->max_value;
  const float scale = upper > lower ? 65535.0f / (upper - lower) : 0.0f;
  return TileRows<4, 2>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset, src_y_offset,
                        height, [&](std::uint8_t* d, const std::uint8_t* s) {
                          for (std::int32_t x = 0; x < width; ++x) {
                            const float v =
                                Scaled(LoadFloat(s + std::ptrdiff_t{x} * 4), lower, scale, 65535.0f);
                            StoreWord(d + std::ptrdiff_t{x} * 2, static_cast<std::uint32_t>(v));
                          }
                        });
}

bool ConvertFloatToFloat(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  const float dst_lower = p.dst.image->min_value, dst_upper = p.dst.image->max_value;
  const float src_lower = p.src.image->min_value, src_upper = p.src.image->max_value;
  const bool same = dst_lower == src_lower && dst_upper == src_upper;
  const float scale = src_upper > src_lower ? (dst_upper - dst_lower) / (src_upper - src_lower) : 0.0f;
  return TileRows<4, 4>(rs, dst_tile, dst_x_offset, dst_y_offset, src_tile, src_x_offset, src_y_offset,
                        height, [&](std::uint8_t* d, const std::uint8_t* s) {
                          for (std::int32_t x = 0; x < width; ++x) {
                            const float f = LoadFloat(s + std::ptrdiff_t{x} * 4);
                            float v = dst_lower;
                            if (same) {
                              if (!std::isnan(f)) v = f;
                            } else {
                              const float t = (f - src_lower) * scale + dst_lower;
                              if (t > dst_lower) v = t > dst_upper ? dst_upper : t;
                            }
                            StoreFloat(d + std::ptrdiff_t{x} * 4, v);
                          }
                        });
}

}  // namespace rip
