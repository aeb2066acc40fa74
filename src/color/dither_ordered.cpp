// The ordered members of the dither row kernels, and those without dither: the output of a
// pixel depends on its colour and its position only.
#include <algorithm>
#include <array>

#include "color/dither_frame.h"
#include "color/row_formats.h"
#include "color/simd/ordered_bit_chunks.h"
#include "core/cpu_features.h"
#include "core/palette.h"
#include "core/palette_lookup.h"

namespace rip {

using dither::Reader;
using dither::Rgb;
using dither::RunRows;
using dither::Source;

// Picks one of two palettes of eight by the strongest channel, then tests the three channels
// against that half's own threshold. For (200, 100, 0), red passes 170, so the result starts at
// 0x88 and only red adds its bits, giving 0x99; green at 100 is lost. For (100, 100, 0) nothing
// passes 170, the threshold drops to 85 and the result is 0x33. The comparisons are strict, so a
// channel of exactly 170 still belongs to the darker half.
int MapTo16ColorIndex(int red, int green, int blue) noexcept {
  const bool bright = red > 170 || green > 170 || blue > 170;
  const int threshold = bright ? 170 : 85;
  int index = bright ? 0x88 : 0;
  if (red > threshold) index += 0x11;
  if (green > threshold) index += 0x22;
  if (blue > threshold) index += 0x44;
  return index;
}

// Splits a colour into a brightness amount and three channel amounts, each 0 to 64, and turns each
// amount into one bit by comparing it with the same matrix value. At intensity 100 an amount of n
// lights its bit at n of the 64 positions. Negative phases work too, because the & 7 wraps them
// into 0 to 7.
int DitherTo16ColorIndex(int red, int green, int blue, int px, int py, std::int32_t intensity) noexcept {
  // The matrix row follows the horizontal phase here, the column the vertical one.
  const std::int32_t bar = 100 * Bayer8()[px & 7][py & 7];
  // Rounds 0 to 255 down to a scale of 0 to 64: 255 gives 257 >> 2 = 64. Reaching 64 matters,
  // since 64 * 100 beats the largest bar of 6300 and full channels then have no holes at intensity
  // 100.
  int r = (red + 2) >> 2, g = (green + 2) >> 2, b = (blue + 2) >> 2;
  const int hi = std::max({r, g, b});
  int bright = 0;
  // A colour whose strongest channel is at most half scale needs no bright bit, so its channels
  // are doubled to use the full 0 to 64 range.
  if (hi <= 32) {
    r *= 2, g *= 2, b *= 2;
  } else {
    // The largest channel reaches 64; the others keep their distance below it while they can.
    bright = 2 * hi - 64;
    // Red 200 and green 40 become 50 and 10, so hi is 50 and bright is 36. Red lifts to 50 + 64 -
    // 50 = 64, while green, with 10 + 50 not above 64, doubles to 20. The two branches agree where
    // a + hi is 64, so there is no jump between them.
    const auto lift = [hi](int a) { return a + hi > 64 ? a + 64 - hi : 2 * a; };
    r = lift(r), g = lift(g), b = lift(b);
  }
  // An amount of 0 never beats the bar, whose minimum is 0, so black stays black at any intensity.
  // All four tests share one bar, which makes the bits switch together instead of scattering into
  // unrelated hues.
  int index = 0;
  if (r * intensity > bar) index |= 1;
  if (g * intensity > bar) index |= 2;
  if (b * intensity > bar) index |= 4;
  if (bright * intensity > bar) index |= 8;
  return index;
}

namespace {

// Sums per-channel cube levels into a palette index. The mode must have been created for the
// display palette, because the table is read as levels 0 to 5; the largest sum is 36 * 5 + 6 * 5 +
// 5 = 215.
template <Source kSource>
bool OrderedCubeRows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  const OrderedTables& t = OrderedCube(*a.mode);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    const auto& slice = t[(a.y - r) & 7];
    const auto one = [&](int i, const std::uint8_t* level) {
      const Rgb c = read(s, i);
      d[i] = static_cast<std::uint8_t>(36 * level[c.red] + 6 * level[c.green] + level[c.blue]);
    };
    // Up to the first column of phase 0, then eight columns at a time, each of a fixed phase.
    const int lead = std::min(a.width, (8 - (a.x & 7)) & 7);
    // With a.x at 3 the lead is 5 pixels, phases 3 to 7, and pixel 5 then falls on phase 0. In a
    // row narrower than that, the lead covers it whole and the two later loops do nothing.
    int i = 0;
    for (; i < lead; ++i) one(i, slice[(a.x + i) & 7]);
    for (; i + 8 <= a.width; i += 8) {
      one(i, slice[0]), one(i + 1, slice[1]), one(i + 2, slice[2]), one(i + 3, slice[3]);
      one(i + 4, slice[4]), one(i + 5, slice[5]), one(i + 6, slice[6]), one(i + 7, slice[7]);
    }
    // The up to seven pixels left over take their phase from the position again, as the lead did.
    for (; i < a.width; ++i) one(i, slice[(a.x + i) & 7]);
  });
}

// Writes the same 0 to 15 index in one of two layouts: nibbles starting at bit_offset when kPacked
// is set, otherwise one byte per pixel, where bit_offset is not used.
template <Source kSource, bool kPacked>
bool Ordered16Rows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  const std::int32_t intensity = dither::Intensity(a.rs);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < a.width; ++i) {
      const Rgb c = read(s, i);
      const int index = DitherTo16ColorIndex(c.red, c.green, c.blue, a.x + i, a.y - r, intensity);
      if constexpr (kPacked)
        PutPacked<4>(d, a.bit_offset, std::uint32_t(i), unsigned(index));
      else
        d[i] = static_cast<std::uint8_t>(index);
    }
  });
}

// The palette's lookup, attached first when it has none; null when none can be had.
PALETTELOOKUP* LookupOf(RPALETTE* palette) {
  if (palette == nullptr) return nullptr;
  // A lookup of another kind does not count as present, so it is replaced by an inverse one. The
  // new lookup stays on the caller's palette, and later calls with that palette find it there.
  if (palette->lookup_kind != kPaletteLookupInverse || palette->lookup == nullptr) {
    if (RIPCreatePalLookup(palette, kPaletteLookupInverse) == 0) return nullptr;
  }
  return palette->lookup;
}

// Finds the nearest palette entry, then swaps it for that entry's alternative where the colour
// error is large compared with the matrix value. A false return here can mean that no lookup was
// available, in which case no pixel has been written.
template <Source kSource>
bool OrderedLookupRows(DitherRows a) {
  PALETTELOOKUP* lookup = LookupOf(a.dst_palette);
  if (lookup == nullptr) return false;
  // Reading through dst_palette is valid only after the check above, since LookupOf answers null
  // for a null palette.
  const RPALETTEENTRY* entries = a.dst_palette->entries;
  const std::int64_t bound = GetPalLookupErrorBound(lookup, entries);
  const std::int64_t intensity = dither::Intensity(a.rs);
  const AlternativeTable& alternative = AlternativeEntries(*a.mode);
  const Reader<kSource> read(a.src_palette);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    // The phase here counts from the first row and pixel of the call; a.x and a.y play no part.
    const auto& row = Bayer8()[r & 7];
    for (int i = 0; i < a.width; ++i) {
      const Rgb c = read(s, i);
      const int k = PalLookupNearestIndex(lookup, c.red, c.green, c.blue, entries);
      const RPALETTEENTRY& e = entries[k];
      const std::int64_t dr = e.red - c.red, dg = e.green - c.green, db = e.blue - c.blue;
      const std::int64_t d2 = dr * dr + dg * dg + db * db;
      // Compares d2 / bound, scaled by the intensity, with the matrix value / 63, but multiplied
      // out to avoid division. The products need 64 bits: a squared distance can reach 195075, and
      // times 1000 and 63 that is about 12 billion.
      const bool other = d2 * intensity * 63 > std::int64_t{row[i & 7]} * bound * 100;
      d[i] = other ? alternative[k] : static_cast<std::uint8_t>(k);
    }
  });
}

// The value that the 1-bit members compare with their thresholds: the grey, or 3R + 6G + B.
template <Source kSource>
std::int32_t BitValue(const Rgb& c) {
  return kSource == Source::kGray ? c.red : 3 * c.red + 6 * c.green + c.blue;
}

// The source kind is fixed at compile time, while the table comes from the active processor
// support, so the choice is made once per call and not per pixel.
template <Source kSource>
OrderedBitChunk ChooseBitChunk() {
  const OrderedBitChunks& table = *ActiveSimd().ordered_bits;
  return kSource == Source::kRgb ? table.rgb : kSource == Source::kGray ? table.gray : table.pal;
}

// Turns each row into packed bits in three stretches: single pixels up to a byte boundary, whole
// bytes through the chunk routine, and single pixels for the rest. Both ways of testing must agree
// on value > threshold, or seams would show where the stretches meet.
template <Source kSource>
bool OrderedBitRows(DitherRows a) {
  std::array<std::int32_t, 256> thresholds{};
  const int side = OrderedBitThresholds(*a.mode, a.rs, kSource == Source::kGray, thresholds);
  const Reader<kSource> read(a.src_palette);
  // The values lie in 0 ... 2550: a threshold held to -1 ... 2550 compares the same in 16 bits.
  std::array<std::int16_t, 256> sums{};
  // Only palette sources need the value of each index worked out in advance; for the others the
  // table stays zero.
  if constexpr (kSource == Source::kPal) {
    for (int k = 0; k < 256; ++k)
      sums[static_cast<std::size_t>(k)] =
          static_cast<std::int16_t>(BitValue<kSource>(read.colors[static_cast<std::size_t>(k)]));
  }
  std::array<std::int16_t, kOrderedBitChunk> bar;
  const OrderedBitChunk chunk = ChooseBitChunk<kSource>();
  // Masking replaces a modulo and so needs a side that is a power of two, which 8 and 16 are. It
  // also wraps a negative a.y - r correctly.
  const int mask = side - 1;
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    const std::int32_t* row = &thresholds[static_cast<std::size_t>(((a.y - r) & mask) * side)];
    const auto white = [&](int i) { return BitValue<kSource>(read(s, i)) > row[(a.x + i) & mask]; };
    // Single bits up to the first whole byte, then whole bytes, then the bits of the last byte.
    const int lead = std::min(a.width, (8 - (a.bit_offset & 7)) & 7);
    // With bit_offset 3 and width 30, the lead is 5 bits, the next byte is d + 1, 24 of the
    // remaining 25 pixels go as whole bytes and one is left for the end.
    const auto put = [&](int i) { PutPacked<1>(d, a.bit_offset, std::uint32_t(i), white(i) ? 1u : 0u); };
    int i = 0;
    for (; i < lead; ++i) put(i);
    std::uint8_t* byte = d + (a.bit_offset + lead) / 8;
    // Chunks are a whole number of matrix widths long, so each starts at the same phase.
    const int whole = (a.width - i) / 8 * 8;
    // The phase includes the lead through i. At intensity 1000 the 8 x 8 ordered matrix gives
    // colour thresholds from -11475 to 13925; held to -1 and 2550 they still mean that every value
    // passes or none does.
    for (int k = 0, laid = std::min(kOrderedBitChunk, whole); k < laid; ++k) {
      bar[static_cast<std::size_t>(k)] =
          static_cast<std::int16_t>(std::clamp(row[(a.x + i + k) & mask], -1, 2550));
    }
    constexpr int kBytesPerPixel = kSource == Source::kRgb ? 3 : 1;
    for (int done = 0; done < whole;) {
      const int count = std::min(kOrderedBitChunk, whole - done);
      // i stays at the end of the lead during this loop and done counts the pixels after it, so
      // source and destination advance together, eight pixels to a byte.
      chunk(s + std::ptrdiff_t{kBytesPerPixel} * (i + done), count, sums.data(), bar.data(), byte + done / 8);
      done += count;
    }
    for (i += whole; i < a.width; ++i) put(i);
  });
}

// Uses no matrix, so the row number is ignored and equal colours give equal pixels anywhere.
template <Source kSource>
bool Nearest4Rows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  return RunRows(a, [&](int, const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < a.width; ++i) {
      const Rgb c = read(s, i);
      PutPacked<4>(d, a.bit_offset, std::uint32_t(i), unsigned(MapTo16ColorIndex(c.red, c.green, c.blue)));
    }
  });
}

}  // namespace

// Fills the first side * side entries and leaves the rest alone. The 256 entries are just enough
// for the 16 x 16 matrix.
int OrderedBitThresholds(const DITHERRENDERMODE& mode, const _tag_RS* rs, bool gray,
                         std::array<std::int32_t, 256>& thresholds) noexcept {
  const ORDEREDDITHER& descriptor = OrderedDescriptor(mode);
  const int side = descriptor.side;
  const std::int32_t levels = descriptor.levels;
  const std::int32_t intensity = dither::Intensity(rs);
  // Without a render state the mode of the object picks the formula.
  const bool ordered = rs != nullptr ? rs->render_type == kRenderTypeOrdered : mode.mode == 3;
  for (int k = 0; k < side * side; ++k) {
    const std::int32_t m = descriptor.matrix[k];
    // The ordered formula spreads the thresholds around the middle. At intensity 0 each grey
    // threshold is 127, a plain cut; at 100 the 8 x 8 ordered matrix spans 0 to 254, so black
    // stays black and 255 stays white. The other formula ignores the intensity: with 16 levels a
    // grey threshold is 16 * m, at most 240.
    if (ordered) {
      thresholds[k] = gray ? (m * intensity * 254 / levels + (100 - intensity) * 127) / 100
                           : (m * intensity * 2540 / levels + (100 - intensity) * 1275) / 100;
    } else {
      thresholds[k] = gray ? (256 / levels) * m : (2560 / levels) * m;
    }
  }
  return side;
}

// The output still has three bytes per pixel in the source's channel order. Each byte is replaced
// through the table by a multiple of 8 or by 255.
bool DitherRgbRowTo16BitOrdered(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const OrderedTables& t = OrderedDirect(*a.mode);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    const auto& slice = t[(a.y - r) & 7];
    for (int i = 0; i < a.width; ++i) {
      const auto& level = slice[(a.x + i) & 7];
      for (int c = 0; c < 3; ++c) d[3 * i + c] = level[s[3 * i + c]];
    }
  });
}

bool DitherGrayRowTo16BitOrdered(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const OrderedTables& t = OrderedDirect(*a.mode);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    const auto& slice = t[(a.y - r) & 7];
    for (int i = 0; i < a.width; ++i) d[i] = slice[(a.x + i) & 7][s[i]];
  });
}

bool DitherRgbRowTo8BitOrdered(const DitherRows& rows) noexcept {
  return OrderedCubeRows<Source::kRgb>(rows);
}
bool DitherPalRowTo8BitOrdered(const DitherRows& rows) noexcept {
  return OrderedCubeRows<Source::kPal>(rows);
}

bool DitherGrayRowTo8BitOrdered(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  // Grey g lies between ramp levels q and q + 1 (level k is 255 k / 19); the step up is taken
  // where the remainder beats the matrix, so black and the ramp's own greys stay exact.
  const std::int32_t intensity = dither::Intensity(a.rs);
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    const auto& row = Bayer8()[(a.y - r) & 7];
    for (int i = 0; i < a.width; ++i) {
      // Grey 100 gives 1900, so q is 7 and the remainder 115. At intensity 100 the step up needs
      // 724500 > 25500 * m, true for m up to 28, so 29 of 64 positions take index 224 and the
      // others 223.
      const int q = s[i] * 19 / 255;
      const int remainder = s[i] * 19 - 255 * q;
      const bool up = q < 19 && remainder * intensity * 63 > row[(a.x + i) & 7] * 25500;
      d[i] = static_cast<std::uint8_t>(216 + q + (up ? 1 : 0));
    }
  });
}

bool DitherRgbRowTo4BitOrdered(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kRgb, true>(rows);
}
bool DitherGrayRowTo4BitOrdered(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kGray, true>(rows);
}
bool DitherPalRowTo4BitOrdered(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kPal, true>(rows);
}
// These three share the decision of the packed 4-bit members and differ only in storing a whole
// byte per pixel.
bool DitherRgbRowTo8BitOrdered16(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kRgb, false>(rows);
}
bool DitherGrayRowTo8BitOrdered16(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kGray, false>(rows);
}
bool DitherPalRowTo8BitOrdered16(const DitherRows& rows) noexcept {
  return Ordered16Rows<Source::kPal, false>(rows);
}

bool DitherRgbRowTo8BitOrderedLookup(const DitherRows& rows) noexcept {
  return OrderedLookupRows<Source::kRgb>(rows);
}
bool DitherPalRowTo8BitOrderedLookup(const DitherRows& rows) noexcept {
  return OrderedLookupRows<Source::kPal>(rows);
}
bool DitherGrayRowTo8BitOrderedLookup(const DitherRows& rows) noexcept {
  return OrderedLookupRows<Source::kGray>(rows);
}

bool DitherRgbRowTo1BitOrdered(const DitherRows& rows) noexcept { return OrderedBitRows<Source::kRgb>(rows); }
bool DitherPalRowTo1BitOrdered(const DitherRows& rows) noexcept { return OrderedBitRows<Source::kPal>(rows); }
bool DitherGrayRowTo1BitOrdered(const DitherRows& rows) noexcept {
  return OrderedBitRows<Source::kGray>(rows);
}

bool DitherRgbRowTo8BitNearest(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const CubeIndexTables& t = CubeTables(*a.mode);
  return RunRows(a, [&](int, const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < a.width; ++i) {
      const int b = s[3 * i], g = s[3 * i + 1], r = s[3 * i + 2];
      // Exact greys go through the palette's nearest grey, which can be finer than the cube's six
      // levels. Other colours add premultiplied parts: (200, 100, 0) gives 144 + 12 + 0 = 156.
      d[i] = r == g && g == b ? t[3][r] : static_cast<std::uint8_t>(t[0][r] + t[1][g] + t[2][b]);
    }
  });
}

bool DitherGrayRowTo8BitNearest(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const CubeIndexTables& t = CubeTables(*a.mode);
  return RunRows(a, [&](int, const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < a.width; ++i) d[i] = t[3][s[i]];
  });
}

// Maps the 256 possible indices once before the rows, so each pixel costs one table read. It uses
// the source palette alone and never reads a.mode.
bool DitherPalRowTo8BitNearest(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const auto colors = dither::PaletteColors(a.src_palette);
  std::array<std::uint8_t, 256> map{};
  for (int k = 0; k < 256; ++k) {
    map[k] =
        static_cast<std::uint8_t>(MapRGBToSystemPaletteIndex(colors[k].red, colors[k].green, colors[k].blue));
  }
  return RunRows(a, [&](int, const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < a.width; ++i) d[i] = map[s[i]];
  });
}

bool DitherRgbRowTo4BitNearest(const DitherRows& rows) noexcept { return Nearest4Rows<Source::kRgb>(rows); }
bool DitherPalRowTo4BitNearest(const DitherRows& rows) noexcept { return Nearest4Rows<Source::kPal>(rows); }
bool DitherGrayRowTo4BitNearest(const DitherRows& rows) noexcept { return Nearest4Rows<Source::kGray>(rows); }

}  // namespace rip
