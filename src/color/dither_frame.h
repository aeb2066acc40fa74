// What every dither row kernel shares: reading a source pixel's colour, the row loop with its
// progress, and writing 1-bit and 4-bit pixels.
#pragma once

#include <array>
#include <cstdint>

#include "color/converter_frame.h"
#include "color/dither_row_kernels.h"

namespace rip::dither {

enum class Source { kRgb, kGray, kPal };

struct Rgb {
  int red, green, blue;
};

// The colours of a source palette's 256 possible indices; an index past the count reads as
// entry 0, and a missing or empty palette reads as black.
inline std::array<Rgb, 256> PaletteColors(const RPALETTE* palette) {
  std::array<Rgb, 256> colors{};
  if (palette == nullptr || palette->count < 1) return colors;
  const int count = palette->count > 256 ? 256 : palette->count;
  for (int i = 0; i < 256; ++i) {
    const RPALETTEENTRY& e = palette->entries[i < count ? i : 0];
    colors[i] = Rgb{e.red, e.green, e.blue};
  }
  return colors;
}

// A reader of pixel colours for one source kind.
template <Source kSource>
struct Reader {
  std::array<Rgb, 256> colors{};
  explicit Reader(const RPALETTE* palette) {
    if constexpr (kSource == Source::kPal) colors = PaletteColors(palette);
  }
  Rgb operator()(const std::uint8_t* row, int i) const {
    if constexpr (kSource == Source::kRgb) {
      const std::uint8_t* p = row + 3 * i;
      return Rgb{p[2], p[1], p[0]};
    } else if constexpr (kSource == Source::kGray) {
      return Rgb{row[i], row[i], row[i]};
    } else {
      return colors[row[i]];
    }
  }
};

inline std::int32_t Intensity(const _tag_RS* rs) {
  return rs == nullptr ? 100 : ClampIntensity(rs->dither_intensity);
}

// Runs `row(r, src_row, dst_row)` for every row through the converters' row walk, with the
// progress step before each row; false when the callback stopped it.
template <class RowFn>
bool RunRows(const DitherRows& a, RowFn&& row) {
  int r = 0;
  return ForEachRow(
      a.rs, a.dst, a.dst_stride, a.src, a.src_stride, a.rows,
      [&](std::uint8_t* dst, const std::uint8_t* src) { row(r++, src, dst); }, ProgressStep::kBeforeRow);
}

}  // namespace rip::dither
