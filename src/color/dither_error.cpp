// The error-diffusion members of the dither row kernels: Floyd-Steinberg weights (7 to the
// right, 3, 5 and 1 to the row below), one error row of three channel rows carried from row to
// row. Sums are formed in 32 bits and stored errors saturate to 16 bits, so no intensity can
// wrap them around.
#include <algorithm>
#include <array>
#include <limits>

#include "color/dither_frame.h"
#include "color/row_formats.h"
#include "core/palette.h"
#include "core/palette_lookup.h"
#include "core/tables.h"

namespace rip {

using dither::Reader;
using dither::Rgb;
using dither::RunRows;
using dither::Source;

namespace {

inline std::int16_t Saturate16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}
inline int Clamp255(std::int32_t v) { return std::clamp<std::int32_t>(v, 0, 255); }

// How a member treats the left neighbour and the row above.
struct Diffusion {
  bool raw_left = false;     // the left error enters unscaled (the 16-colour members)
  bool prime = false;        // the first row is run once dry, as if it had a row above
  bool first_alone = false;  // the first row takes nothing from above
};

// One row of channel values through the quantiser. `value(i, c)` is the source value of pixel
// i in channel c; `quantise(i, v, err)` answers the output for the diffused values v and sets
// each channel's error; `emit(i, out)` writes it (not on a dry pass).
template <int kChannels, class Value, class Quantise, class Emit>
void DiffuseRow(std::int16_t* errors, int width, std::int32_t intensity, const Diffusion& how,
                bool from_above, bool dry, std::array<std::int32_t, kChannels> left, Value&& value,
                Quantise&& quantise, Emit&& emit) {
  std::int16_t* rows[kChannels];
  // Each channel row holds width + 2 values, so no channel reads another's errors.
  for (int c = 0; c < kChannels; ++c) rows[c] = errors + c * (width + 2);
  const auto scale = [intensity](std::int32_t e) { return e * intensity / 100; };
  for (int i = 0; i < width; ++i) {
    std::array<std::int32_t, kChannels> v{};
    for (int c = 0; c < kChannels; ++c) {
      std::int16_t* e = rows[c];
      const std::int32_t scaled = scale(left[c]);
      const std::int32_t l = how.raw_left ? left[c] : scaled;
      const std::int32_t above = from_above ? e[i] + 5 * e[i + 1] + 3 * e[i + 2] : 0;
      v[c] = (16 * value(i, c) + above + 7 * l) / 16;
      e[i] = Saturate16(scaled);
    }
    const int out = quantise(i, v, left);
    if (!dry) emit(i, out);
  }
  for (int c = 0; c < kChannels; ++c) rows[c][width] = Saturate16(scale(left[c]));
}

// The rows of one member: `initial(src_row)` gives a row's initial left errors.
template <int kChannels, class Value, class Initial, class Quantise, class Emit>
bool DiffuseRows(const DitherRows& a, const Diffusion& how, Value&& value, Initial&& initial,
                 Quantise&& quantise, Emit&& emit) {
  const std::int32_t intensity = dither::Intensity(a.rs);
  if (how.prime && a.rows > 0 && a.width > 0) {
    DiffuseRow<kChannels>(a.errors, a.width, intensity, how, true, true, {}, value(a.src), quantise,
                          [](int, int) {});
  }
  return RunRows(a, [&](int r, const std::uint8_t* s, std::uint8_t* d) {
    if (a.width < 1) return;
    DiffuseRow<kChannels>(a.errors, a.width, intensity, how, !(how.first_alone && r == 0), false, initial(s),
                          value(s), quantise, emit(d));
  });
}

// The colours of the destination's entries, past the count as entry 0; without a palette the
// standard one the member serves.
template <std::size_t kEntries>
std::array<Rgb, 256> DestinationColors(const RPALETTE* palette,
                                       const std::array<RPALETTEENTRY, kEntries>& standard) {
  if (palette != nullptr && palette->count > 0) return dither::PaletteColors(palette);
  std::array<Rgb, 256> colors{};
  for (std::size_t i = 0; i < 256; ++i) {
    const RPALETTEENTRY& e = standard[i < kEntries ? i : 0];
    colors[i] = Rgb{e.red, e.green, e.blue};
  }
  return colors;
}

// Channel c of a colour, channel 0 blue, 1 green, 2 red.
inline int Channel(const Rgb& c, int channel) {
  return channel == 0 ? c.blue : channel == 1 ? c.green : c.red;
}

template <Source kSource>
auto ColorValues(const Reader<kSource>& read) {
  return
      [&read](const std::uint8_t* s) { return [&read, s](int i, int c) { return Channel(read(s, i), c); }; };
}

inline auto GrayValue() {
  return [](const std::uint8_t* s) { return [s](int i, int) { return static_cast<int>(s[i]); }; };
}

template <int kChannels>
auto NoInitial() {
  return [](const std::uint8_t*) { return std::array<std::int32_t, kChannels>{}; };
}

auto ByteEmit() {
  return [](std::uint8_t* d) { return [d](int i, int out) { d[i] = static_cast<std::uint8_t>(out); }; };
}

// 15- and 16-bit display rows: channels keep five bits, the rest is the error.
template <int kChannels>
bool FiveBitRows(DitherRows a) {
  const Diffusion how{.prime = true};
  const auto value = [](const std::uint8_t* s) {
    return [s](int i, int c) { return static_cast<int>(s[kChannels * i + c]); };
  };
  const auto initial = [](const std::uint8_t* s) {
    std::array<std::int32_t, kChannels> e{};
    for (int c = 0; c < kChannels; ++c) e[c] = s[c] & 7;
    return e;
  };
  const auto quantise = [](int, const std::array<std::int32_t, kChannels>& v,
                           std::array<std::int32_t, kChannels>& err) {
    int out = 0;
    for (int c = 0; c < kChannels; ++c) {
      const int clamped = Clamp255(v[c]);
      err[c] = clamped & 7;
      out |= (clamped & ~7) << (8 * c);
    }
    return out;
  };
  const auto emit = [](std::uint8_t* d) {
    return [d](int i, int out) {
      for (int c = 0; c < kChannels; ++c) d[kChannels * i + c] = static_cast<std::uint8_t>(out >> (8 * c));
    };
  };
  return DiffuseRows<kChannels>(a, how, value, initial, quantise, emit);
}

// The 236 display colours through the cube tables, the equal-channel colours through the grey map.
template <Source kSource>
bool CubeErrorRows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  const CubeIndexTables& t = CubeTables(*a.mode);
  const auto entries = DestinationColors(a.dst_palette, DisplayPaletteEntries());
  const auto cube = [&t](int r, int g, int b) { return t[0][r] + t[1][g] + t[2][b]; };
  const auto initial = [&](const std::uint8_t* s) {
    const Rgb c = read(s, 0);
    const Rgb& e = entries[cube(c.red, c.green, c.blue)];
    return std::array<std::int32_t, 3>{c.blue - e.blue, c.green - e.green, c.red - e.red};
  };
  const auto quantise = [&](int, const std::array<std::int32_t, 3>& v, std::array<std::int32_t, 3>& err) {
    const int b = Clamp255(v[0]), g = Clamp255(v[1]), r = Clamp255(v[2]);
    const int index = r == g && g == b ? t[3][r] : cube(r, g, b);
    const Rgb& e = entries[index];
    err = {b - e.blue, g - e.green, r - e.red};
    return index;
  };
  return DiffuseRows<3>(a, Diffusion{.prime = true}, ColorValues(read), initial, quantise, ByteEmit());
}

template <Source kSource>
bool SixteenColorErrorRows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  const auto entries = DestinationColors(a.dst_palette, Standard16Entries());
  const auto quantise = [&](int, const std::array<std::int32_t, 3>& v, std::array<std::int32_t, 3>& err) {
    const int index = MapTo16ColorIndex(Clamp255(v[2]), Clamp255(v[1]), Clamp255(v[0])) & 15;
    const Rgb& e = entries[index];
    err = {v[0] - e.blue, v[1] - e.green, v[2] - e.red};
    return index;
  };
  const auto emit = [&a](std::uint8_t* d) {
    return [d, &a](int i, int out) { PutPacked<4>(d, a.bit_offset, std::uint32_t(i), unsigned(out)); };
  };
  return DiffuseRows<3>(a, Diffusion{.raw_left = true}, ColorValues(read), NoInitial<3>(), quantise, emit);
}

template <Source kSource>
bool LookupErrorRows(DitherRows a) {
  RPALETTE* palette = a.dst_palette;
  if (palette == nullptr) return false;
  if (palette->lookup_kind != kPaletteLookupInverse || palette->lookup == nullptr) {
    if (RIPCreatePalLookup(palette, kPaletteLookupInverse) == 0) return false;
  }
  PALETTELOOKUP* lookup = palette->lookup;
  const RPALETTEENTRY* entries = palette->entries;
  const Reader<kSource> read(a.src_palette);
  const auto quantise = [&](int, const std::array<std::int32_t, 3>& v, std::array<std::int32_t, 3>& err) {
    const int b = Clamp255(v[0]), g = Clamp255(v[1]), r = Clamp255(v[2]);
    const int index = PalLookupNearestIndex(lookup, r, g, b, entries);
    const RPALETTEENTRY& e = entries[index];
    err = {b - e.blue, g - e.green, r - e.red};
    return index;
  };
  return DiffuseRows<3>(a, Diffusion{.first_alone = true}, ColorValues(read), NoInitial<3>(), quantise,
                        ByteEmit());
}

template <Source kSource>
bool BitErrorRows(DitherRows a) {
  const Reader<kSource> read(a.src_palette);
  const auto value = [&read](const std::uint8_t* s) {
    return [&read, s](int i, int) {
      const Rgb c = read(s, i);
      return GrayOf(c.red, c.green, c.blue);
    };
  };
  const auto quantise = [](int, const std::array<std::int32_t, 1>& v, std::array<std::int32_t, 1>& err) {
    const bool white = v[0] >= 128;
    err[0] = white ? v[0] - 255 : v[0];
    return white ? 1 : 0;
  };
  const auto emit = [&a](std::uint8_t* d) {
    return [d, &a](int i, int out) { PutPacked<1>(d, a.bit_offset, std::uint32_t(i), unsigned(out)); };
  };
  return DiffuseRows<1>(a, Diffusion{}, value, NoInitial<1>(), quantise, emit);
}

}  // namespace

bool DitherRgbRowTo16BitError(const DitherRows& rows) noexcept { return FiveBitRows<3>(rows); }
bool DitherGrayRowTo16BitError(const DitherRows& rows) noexcept { return FiveBitRows<1>(rows); }

bool DitherRgbRowTo8BitError(const DitherRows& rows) noexcept { return CubeErrorRows<Source::kRgb>(rows); }
bool DitherPalRowTo8BitError(const DitherRows& rows) noexcept { return CubeErrorRows<Source::kPal>(rows); }

bool DitherGrayRowTo8BitError(const DitherRows& rows) noexcept {
  const DitherRows a = rows;
  const CubeIndexTables& t = CubeTables(*a.mode);
  const auto entries = DestinationColors(a.dst_palette, DisplayPaletteEntries());
  const auto initial = [&](const std::uint8_t* s) {
    return std::array<std::int32_t, 1>{s[0] - entries[t[3][s[0]]].red};
  };
  const auto quantise = [&](int, const std::array<std::int32_t, 1>& v, std::array<std::int32_t, 1>& err) {
    const int g = Clamp255(v[0]);
    const int index = t[3][g];
    err[0] = g - entries[index].red;
    return index;
  };
  return DiffuseRows<1>(a, Diffusion{.prime = true}, GrayValue(), initial, quantise, ByteEmit());
}

bool DitherRgbRowTo4BitError(const DitherRows& rows) noexcept {
  return SixteenColorErrorRows<Source::kRgb>(rows);
}
bool DitherGrayRowTo4BitError(const DitherRows& rows) noexcept {
  return SixteenColorErrorRows<Source::kGray>(rows);
}
bool DitherPalRowTo4BitError(const DitherRows& rows) noexcept {
  return SixteenColorErrorRows<Source::kPal>(rows);
}

bool DitherRgbRowTo8BitLookup(const DitherRows& rows) noexcept { return LookupErrorRows<Source::kRgb>(rows); }
bool DitherGrayRowTo8BitLookup(const DitherRows& rows) noexcept {
  return LookupErrorRows<Source::kGray>(rows);
}
bool DitherPalRowTo8BitLookup(const DitherRows& rows) noexcept { return LookupErrorRows<Source::kPal>(rows); }

bool DitherRgbRowTo1BitError(const DitherRows& rows) noexcept { return BitErrorRows<Source::kRgb>(rows); }
bool DitherPalRowTo1BitError(const DitherRows& rows) noexcept { return BitErrorRows<Source::kPal>(rows); }
bool DitherGrayRowTo1BitError(const DitherRows& rows) noexcept { return BitErrorRows<Source::kGray>(rows); }

}  // namespace rip
