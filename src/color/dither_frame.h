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

// Writes 1-bit pixels from a bit offset, leaving the other bits of the bytes alone.
class BitWriter {
 public:
  BitWriter(std::uint8_t* row, int bit_offset)
      : byte_(row + bit_offset / 8), mask_(0x80 >> (bit_offset & 7)) {}
  void Put(bool white) {
    if (white)
      *byte_ |= mask_;
    else
      *byte_ &= static_cast<std::uint8_t>(~mask_);
    mask_ >>= 1;
    if (mask_ == 0) {
      mask_ = 0x80;
      ++byte_;
    }
  }

 private:
  std::uint8_t* byte_;
  unsigned mask_;
};

// Writes 4-bit pixels from the nibble the offset names (0 high, 4 low).
class NibbleWriter {
 public:
  NibbleWriter(std::uint8_t* row, int bit_offset) : byte_(row), high_(bit_offset != 4) {}
  void Put(int index) {
    const auto value = static_cast<std::uint8_t>(index & 15);
    if (high_) {
      *byte_ = static_cast<std::uint8_t>((*byte_ & 0x0F) | (value << 4));
    } else {
      *byte_ = static_cast<std::uint8_t>((*byte_ & 0xF0) | value);
      ++byte_;
    }
    high_ = !high_;
  }

 private:
  std::uint8_t* byte_;
  bool high_;
};

}  // namespace rip::dither
