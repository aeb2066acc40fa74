// Stucki and Jarvis-Judice-Ninke conversions: the error of each pixel spreads over twelve
// neighbours, two to its right in its own row and five in each of the two rows above.
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "color/dither_render_mode.h"
#include "convert/dithered_conversions.h"
#include "convert/image_rows.h"
#include "core/door.h"
#include "core/palette_lookup.h"
#include "core/random.h"
#include "core/row_progress.h"

namespace rip {
namespace {

// Weights of the two cells left of the pixel in its row, then of the five cells centred on its
// column in the row before and the row before that; the sum is divided by `divisor`.
struct Weights {
  int current[2];
  int before[5];
  int twice_before[5];
  int divisor;
};
constexpr Weights kStucki{{4, 8}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}, 42};
constexpr Weights kJarvis{{5, 7}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}, 48};

// Three rows of width + 4 cells, two margin cells each side that stay 0. Row 0 is the current row.
class ErrorRows {
 public:
  explicit ErrorRows(std::int32_t width)
      : stride_(width + 4), cells_(3 * static_cast<std::size_t>(width + 4), 0) {}
  std::int32_t* Cell(int row, std::int32_t x) {
    return &cells_[static_cast<std::size_t>(row * stride_ + x + 2)];
  }
  std::int32_t Sum(std::int32_t x, const Weights& w) {
    const std::int32_t* now = Cell(0, x);
    const std::int32_t* one = Cell(1, x);
    const std::int32_t* two = Cell(2, x);
    std::int32_t sum = w.current[0] * now[-2] + w.current[1] * now[-1];
    for (int k = 0; k < 5; ++k) sum += w.before[k] * one[k - 2] + w.twice_before[k] * two[k - 2];
    return sum / w.divisor;
  }
  // The current row becomes the row before, and that the one before it.
  void Shift(std::int32_t width) {
    std::copy_n(Cell(1, 0), width, Cell(2, 0));
    std::copy_n(Cell(0, 0), width, Cell(1, 0));
  }

 private:
  std::int32_t stride_;
  std::vector<std::int32_t> cells_;
};

// Stored errors saturate to 16 bits, so that no intensity can make the sums overflow.
std::int32_t Scaled(std::int32_t error, std::int32_t intensity) {
  return std::clamp<std::int32_t>(error * intensity / 100, std::numeric_limits<std::int16_t>::min(),
                                  std::numeric_limits<std::int16_t>::max());
}

std::int32_t IntensityOf(const _tag_RS* rs) {
  return rs == nullptr ? 100 : ClampIntensity(rs->dither_intensity);
}

bool GrayToBits(const Weights& w, _tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y,
                std::int32_t width, std::int32_t height, _rimage* src, std::int32_t src_x,
                std::int32_t src_y) {
  if (dst == nullptr || src == nullptr || width < 1 || height < 1) return false;
  ErrorRows errors(width);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width)),
      bits(static_cast<std::size_t>(width) / 8 + 1);
  const std::int32_t intensity = IntensityOf(rs);
  RowProgress progress(rs, static_cast<std::uint32_t>(height));
  for (std::int32_t i = 0; i < height; ++i) {
    if (!progress.Advance()) return false;
    if (!ReadImageRow(*src, src_x, src_y + i, width, 1, row.data())) return false;
    std::fill(bits.begin(), bits.end(), 0);
    for (std::int32_t x = 0; x < width; ++x) {
      // The jitter moves the decision only, never the error.
      const std::int32_t jitter = static_cast<std::int32_t>(NextRandom() % 25) - 12;
      const std::int32_t v = row[static_cast<std::size_t>(x)] + errors.Sum(x, w);
      const bool white = v + jitter >= 128;
      *errors.Cell(0, x) = Scaled(white ? v - 255 : v, intensity);
      if (white) bits[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    errors.Shift(width);
    if (!WriteImageBits(*dst, dst_x, dst_y + i, width, bits.data())) return false;
  }
  return true;
}

bool RgbToPaletted(const Weights& w, _tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y,
                   std::int32_t width, std::int32_t height, _rimage* src, std::int32_t src_x,
                   std::int32_t src_y) {
  if (dst == nullptr || src == nullptr || width < 1 || height < 1) return false;
  RPALETTE* palette = dst->palette;
  if (palette == nullptr || palette->count < 1) return false;
  if (palette->lookup_kind != kPaletteLookupInverse || palette->lookup == nullptr) {
    if (RIPCreatePalLookup(palette, kPaletteLookupInverse) == 0) return false;
  }
  PALETTELOOKUP* lookup = palette->lookup;
  std::array<ErrorRows, 3> errors{ErrorRows(width), ErrorRows(width), ErrorRows(width)};  // blue, green, red
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width)), out(static_cast<std::size_t>(width));
  const std::int32_t intensity = IntensityOf(rs);
  RowProgress progress(rs, static_cast<std::uint32_t>(height));
  for (std::int32_t i = 0; i < height; ++i) {
    if (!progress.Advance()) return false;
    if (!ReadImageRow(*src, src_x, src_y + i, width, 3, row.data())) return false;
    for (std::int32_t x = 0; x < width; ++x) {
      std::int32_t v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(row[static_cast<std::size_t>(3 * x + c)] + errors[c].Sum(x, w), 0, 255);
      const int index = PalLookupNearestIndex(lookup, v[2], v[1], v[0], palette->entries);
      const RPALETTEENTRY& e = palette->entries[index];
      *errors[0].Cell(0, x) = Scaled(v[0] - e.blue, intensity);
      *errors[1].Cell(0, x) = Scaled(v[1] - e.green, intensity);
      *errors[2].Cell(0, x) = Scaled(v[2] - e.red, intensity);
      out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
    }
    for (ErrorRows& e : errors) e.Shift(width);
    if (!WriteImageRow(*dst, dst_x, dst_y + i, width, 1, out.data())) return false;
  }
  return true;
}

}  // namespace

// The error rows are vectors: a converter cannot throw, so exhausted memory fails the call.
RIP_DITHER_CONVERTER(DitherConvertGrayToBWStucki) {
  return Door(false,
              [&] { return GrayToBits(kStucki, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); });
}
RIP_DITHER_CONVERTER(DitherConvertGrayToBWJarvis) {
  return Door(false,
              [&] { return GrayToBits(kJarvis, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); });
}
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedStucki) {
  return Door(
      false, [&] { return RgbToPaletted(kStucki, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); });
}
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedJarvis) {
  return Door(
      false, [&] { return RgbToPaletted(kJarvis, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); });
}

}  // namespace rip
