/*
 * Converts rows of pixels between integer and float images by one linear map each way. Each
 * converter into float hands ToFloat a small function that reduces a source pixel to an integer
 * measure, and the matching reciprocal as its unit. The converters out of float pass a whole-row
 * function to FromFloatTiles, which finds the pixels in the tiles. Both paths end in ForEachRow,
 * whose result is the converter's own. The tile paths take pixel addresses straight from the
 * piece's tiles, so these must be locked before the call.
 */
#include "convert/float_converters.h"

#include <cmath>
#include <cstring>

#include "color/converter_frame.h"

namespace rip {
namespace {

constexpr float k255 = 1.0f / 255.0f;
constexpr float k65535 = 1.0f / 65535.0f;
// Ten times 65535, because the 48-bit measure has weights that add up to 10.
constexpr float k655350 = 1.0f / 655350.0f;

// Pixels are reached through byte pointers, so a float is moved by memcpy; a cast to float* would
// break the aliasing rules and could need alignment the row lacks.
inline void StoreFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline float LoadFloat(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Into a float image from the rows from `src`: value = measure(pixel) x (upper - lower) x unit +
// lower, where unit is one over the largest measure, `In` bytes a source pixel.
template <int In, class Measure>
bool ToFloat(const ConvertPiece& p, std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src,
             std::int32_t src_stride, float unit, Measure measure) {
  // With a range of -1 to 1 and a unit of 1/255, byte 51 becomes 51 x 2/255 - 1 = -0.6.
  const float lower = p.dst.image->min_value, scale = (p.dst.image->max_value - lower) * unit;
  return ForEachRow(p.rs, dst, dst_stride, src, src_stride, p.height,
                    [&](std::uint8_t* d, const std::uint8_t* s) {
                      for (std::int32_t x = 0; x < p.width; ++x) {
                        // The largest measure, 655350, is below 2^24, so this cast to float is
                        // exact.
                        const float n = static_cast<float>(measure(s + std::ptrdiff_t{x} * In));
                        StoreFloat(d + std::ptrdiff_t{x} * 4, n * scale + lower);
                      }
                    });
}

// The same from the piece's data, and from its pixels addressed in the locked tiles.
template <int In, class Measure>
bool DataToFloat(const ConvertPiece& p, float unit, Measure measure) {
  return ToFloat<In>(p, p.dst.data, p.dst.stride, p.src.data, p.src.stride, unit, measure);
}
template <int In, class Measure>
bool TilesToFloat(const ConvertPiece& p, float unit, Measure measure) {
  return ToFloat<In>(p, TilePixel(*p.dst.tile, p.dst.x_offset, p.dst.y_offset, 4),
                     static_cast<std::int32_t>(p.dst.tile->bytes_per_row),
                     TilePixel(*p.src.tile, p.src.x_offset, p.src.y_offset, In),
                     static_cast<std::int32_t>(p.src.tile->bytes_per_row), unit, measure);
}

// Out of a float image: `row(dst_row, src_row)` over the piece's pixels in the locked tiles.
template <int Out, class Row>
bool FromFloatTiles(const ConvertPiece& p, Row row) {
  return ForEachRow(
      p.rs, TilePixel(*p.dst.tile, p.dst.x_offset, p.dst.y_offset, Out),
      static_cast<std::int32_t>(p.dst.tile->bytes_per_row),
      static_cast<const std::uint8_t*>(TilePixel(*p.src.tile, p.src.x_offset, p.src.y_offset, 4)),
      static_cast<std::int32_t>(p.src.tile->bytes_per_row), p.height, row);
}

// (f - lower) x scale, held to 0 ... top; not-a-number gives 0.
inline float Scaled(float f, float lower, float scale, float top) {
  const float v = (f - lower) * scale;
  // Written as a negated test because each comparison with not-a-number is false; `v <= 0.0f`
  // would let it through to the integer cast.
  if (!(v > 0.0f)) return 0.0f;
  return v > top ? top : v;
}

}  // namespace

bool ConvertRgbToFloat(const ConvertPiece& p) {
  // The weights add up to 257 and 257 x 255 = 65535, so white reaches the top of the range with
  // the 16-bit unit. Bytes lie blue, green, red.
  return DataToFloat<3>(p, k65535,
                        [](const std::uint8_t* s) { return 77u * s[2] + 154u * s[1] + 26u * s[0]; });
}

bool ConvertLabToFloat(const ConvertPiece& p) {
  // The first byte alone is the measure; the other two are stepped over.
  return DataToFloat<3>(p, k255, [](const std::uint8_t* s) { return std::uint32_t{s[0]}; });
}

bool ConvertGrayToFloat(const ConvertPiece& p) {
  return TilesToFloat<1>(p, k255, [](const std::uint8_t* s) { return std::uint32_t{s[0]}; });
}

bool ConvertGray16ToFloat(const ConvertPiece& p) {
  return TilesToFloat<2>(p, k65535, [](const std::uint8_t* s) { return std::uint32_t{LoadWord(s)}; });
}

bool ConvertRgb48ToFloat(const ConvertPiece& p) {
  return TilesToFloat<6>(p, k655350, [](const std::uint8_t* s) {
    // Full words give (3 + 6 + 1) x 65535 = 655350, the divisor behind the unit.
    return 3u * LoadWord(s + 4) + 6u * LoadWord(s + 2) + LoadWord(s);
  });
}

bool ConvertFloatToGray(const ConvertPiece& p) {
  const std::int32_t width = p.width;
  const float lower = p.src.image->min_value, upper = p.src.image->max_value;
  // An empty or reversed range gives scale 0, which avoids the division and turns every pixel into
  // 0.
  const float scale = upper > lower ? 255.0f / (upper - lower) : 0.0f;
  return FromFloatTiles<1>(p, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const float v = Scaled(LoadFloat(s + std::ptrdiff_t{x} * 4), lower, scale, 255.0f);
      // Scaled keeps v within 0 to 255, so the cast cannot overflow. In the default rounding mode
      // 126.5 gives 126 and 127.5 gives 128.
      d[x] = static_cast<std::uint8_t>(std::nearbyint(v));
    }
  });
}

bool ConvertFloatToGray16(const ConvertPiece& p) {
  const std::int32_t width = p.width;
  const float lower = p.src.image->min_value, upper = p.src.image->max_value;
  const float scale = upper > lower ? 65535.0f / (upper - lower) : 0.0f;
  return FromFloatTiles<2>(p, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const float v = Scaled(LoadFloat(s + std::ptrdiff_t{x} * 4), lower, scale, 65535.0f);
      // The cast drops the fraction: 0.5 in a range of 0 to 1 scales to 32767.5 and is stored as
      // 32767.
      StoreWord(d + std::ptrdiff_t{x} * 2, static_cast<std::uint32_t>(v));
    }
  });
}

bool ConvertFloatToFloat(const ConvertPiece& p) {
  const std::int32_t width = p.width;
  const float dst_lower = p.dst.image->min_value, dst_upper = p.dst.image->max_value;
  const float src_lower = p.src.image->min_value, src_upper = p.src.image->max_value;
  const bool same = dst_lower == src_lower && dst_upper == src_upper;
  const float scale = src_upper > src_lower ? (dst_upper - dst_lower) / (src_upper - src_lower) : 0.0f;
  return FromFloatTiles<4>(p, [&](std::uint8_t* d, const std::uint8_t* s) {
    for (std::int32_t x = 0; x < width; ++x) {
      const float f = LoadFloat(s + std::ptrdiff_t{x} * 4);
      float v = dst_lower;
      if (same) {
        // Values outside the range are copied unclamped here, unlike in the other branch.
        if (!std::isnan(f)) v = f;
      } else {
        const float t = (f - src_lower) * scale + dst_lower;
        // Not-a-number fails this test and keeps dst_lower, as does every pixel when the source
        // range is empty.
        if (t > dst_lower) v = t > dst_upper ? dst_upper : t;
      }
      StoreFloat(d + std::ptrdiff_t{x} * 4, v);
    }
  });
}

}  // namespace rip
