/*
 * Turns a fill mode's tolerances and the seed's colour into lookup tables once per flood, so that
 * judging a pixel takes only a few array reads. Black-and-white and paletted images are resolved
 * into the first channel table, indexed by the raw pixel value. RGB images with two HSB tolerances
 * get hue, saturation and brightness tables, and each pixel must then be converted by the same
 * HsbOf that converted the seed. Everything else gets one window per channel.
 */
#include "fill/flood/flood_tables.h"

#include <algorithm>
#include <array>

#include "rip/palette.h"

namespace rip {
namespace {

struct Hsb {
  std::int32_t hue, saturation, brightness;
};

// Hue in whole degrees (0 to 359), saturation and brightness in bytes.
Hsb HsbOf(std::int32_t r, std::int32_t g, std::int32_t b) {
  const std::int32_t high = std::max({r, g, b}), low = std::min({r, g, b}), delta = high - low;
  // Black has `high` 0 and would divide by zero; it gets saturation 0.
  const std::int32_t saturation = high ? delta * 255 / high : 0;
  if (delta == 0) return {0, saturation, high};
  // The largest channel picks the sector, and half of `delta` is added for rounding. For r 200, g
  // 100, b 50, `delta` is 150 and `h` is 50, so the hue is (3000 + 75) / 150 = 20, with saturation
  // 191 and brightness 200. When red is largest and blue exceeds green the result can be negative
  // and is wrapped by 360.
  const std::int32_t h = r == high ? g - b : g == high ? 2 * delta + b - r : 4 * delta + r - g;
  std::int32_t hue = (60 * h + delta / 2) / delta;
  if (hue < 0) hue += 360;
  return {hue, saturation, high};
}

// The values from `v - below` to `v + above`, within the byte range.
FloodTable ChannelWindow(std::int32_t v, std::int32_t below, std::int32_t above) {
  FloodTable t{};
  // The ends are cut, not wrapped: 250 with 5 below and 10 above accepts 245 to 255.
  for (std::int32_t u = std::max(v - below, 0); u <= std::min(v + above, 255); ++u) t[std::size_t(u)] = 1;
  return t;
}

// The hues from `v - below` to `v + above` round the circle; the tolerances, signed 16-bit
// values, are taken within 0 to 359 degrees each.
std::array<std::uint8_t, 360> HueWindow(std::int32_t v, std::int16_t below_tolerance,
                                        std::int16_t above_tolerance) {
  std::array<std::uint8_t, 360> t{};
  const std::int32_t below = std::clamp<std::int32_t>(below_tolerance, 0, 359);
  const std::int32_t above = std::clamp<std::int32_t>(above_tolerance, 0, 359);
  // Together the two arms go right round the circle, so every hue is accepted.
  if (below + above >= 360) {
    t.fill(1);
    return t;
  }
  // Adding 720 keeps the left side of % from going negative, as `v - below` can be down to -359.
  // Hue 10 with 20 below and 5 above starts at 710 % 360 = 350 and accepts 350 to 359 and 0 to 15.
  for (std::int32_t i = 0; i <= below + above; ++i) t[std::size_t((v - below + 720 + i) % 360)] = 1;
  return t;
}

// Whether the lower tolerance reaches every value of its own model.
bool AdmitsEveryColor(const CLR_COLORSPEC& lower) {
  const CLR_COMPONENTS& c = lower.components;
  switch (lower.model) {
    case kColorModelCmyk:
      return c.bytes[0] == 255 && c.bytes[1] == 255 && c.bytes[2] == 255 && c.bytes[3] == 255;
    case kColorModelRgb:
    case kColorModelLab:
      return c.bytes[0] == 255 && c.bytes[1] == 255 && c.bytes[2] == 255;
    case kColorModelHsb:
      return c.hsb.hue >= 360 && c.hsb.saturation == 255 && c.hsb.brightness == 255;
    case kColorModelBlackWhite:
      return c.value != 0;
    case kColorModelGray:
      return c.bytes[0] == 255;
    default:
      return false;
  }
}

}  // namespace

bool AcceptsHsb(const FloodTables& t, std::int32_t r, std::int32_t g, std::int32_t b) {
  const Hsb c = HsbOf(r, g, b);
  if (!t.channel[2][std::size_t(c.brightness)] || !t.channel[1][std::size_t(c.saturation)]) return false;
  // HsbOf reports hue 0 for greys, which would otherwise match or fail as if they were red.
  return c.saturation == 0 || t.hue[std::size_t(c.hue)];
}

FloodTables BuildFloodTables(const _rimage& image, const ChannelLayout& layout, const FILLMODE& mode,
                             const std::uint8_t* seed) {
  FloodTables t;
  const CLR_COMPONENTS &lo = mode.lower_tolerance.components, &hi = mode.upper_tolerance.components;
  // Both tolerances must be HSB; with only one, the tolerance bytes are applied to the channels.
  const bool hsb_models =
      mode.lower_tolerance.model == kColorModelHsb && mode.upper_tolerance.model == kColorModelHsb;
  if (image.type == kImageBlackWhite1) {
    const bool all = AdmitsEveryColor(mode.lower_tolerance);
    t.channel[0][0] = all || seed[0] == 0;
    t.channel[0][1] = all || seed[0] != 0;
    return t;
  }
  if (image.type == kImagePaletted) {
    // Entries are judged once by their colours; indices past the palette are never accepted.
    const RPALETTE& palette = *image.palette;
    // The count is held to 256, the size of the table that the entries are written to.
    const std::int32_t entries = std::clamp<std::int32_t>(palette.count, 0, 256);
    FloodTables colours;
    std::array<std::uint8_t, 3> centre{};
    if (seed[0] < entries) {
      const RPALETTEENTRY& s = palette.entries[seed[0]];
      centre = {s.blue, s.green, s.red};
    }
    if (hsb_models) {
      const Hsb c = HsbOf(centre[2], centre[1], centre[0]);
      colours.hue = HueWindow(c.hue, std::int16_t(lo.hsb.hue), std::int16_t(hi.hsb.hue));
      colours.channel[1] = ChannelWindow(c.saturation, lo.hsb.saturation, hi.hsb.saturation);
      colours.channel[2] = ChannelWindow(c.brightness, lo.hsb.brightness, hi.hsb.brightness);
    } else {
      for (std::size_t c = 0; c < 3; ++c)
        colours.channel[c] = ChannelWindow(centre[c], lo.bytes[c], hi.bytes[c]);
    }
    // `t.hsb` stays false even for HSB tolerances, because the colour match is finished here and a
    // pixel's index then needs just one lookup.
    for (std::int32_t i = 0; i < entries; ++i) {
      const RPALETTEENTRY& e = palette.entries[i];
      t.channel[0][std::size_t(i)] =
          hsb_models ? AcceptsHsb(colours, e.red, e.green, e.blue)
                     : colours.channel[0][e.blue] && colours.channel[1][e.green] && colours.channel[2][e.red];
    }
    return t;
  }
  if (hsb_models && (image.type == kImageRgb24 || image.type == kImageRgb48)) {
    const Hsb c = HsbOf(seed[2], seed[1], seed[0]);
    // The first channel table stays empty in this mode, as AcceptsHsb reads only `hue` and tables
    // 1 and 2.
    t.hsb = true;
    t.hue = HueWindow(c.hue, std::int16_t(lo.hsb.hue), std::int16_t(hi.hsb.hue));
    t.channel[1] = ChannelWindow(c.saturation, lo.hsb.saturation, hi.hsb.saturation);
    t.channel[2] = ChannelWindow(c.brightness, lo.hsb.brightness, hi.hsb.brightness);
    return t;
  }
  for (std::int32_t c = 0; c < layout.channels; ++c)
    t.channel[std::size_t(c)] = ChannelWindow(seed[c], lo.bytes[c], hi.bytes[c]);
  return t;
}

// The channel values of pixel (x, y), inside the image.
bool SeedValues(_rimage& image, const ChannelLayout& layout, std::int32_t x, std::int32_t y,
                std::uint8_t* values) {
  const RRECT at{x, y, x, y};
  // The walk calls one of two functions: the first gets one set of values that holds for a whole
  // rectangle, the second a tile piece from which the single pixel is decoded.
  return WalkChannelValues(
      image, layout, at,
      [&](const RRECT&, const std::uint8_t* v) {
        std::copy(v, v + layout.channels, values);
        return true;
      },
      [&](const TilePiece& piece) {
        RowChannelValues(layout, piece, x, y, 1, values);
        return true;
      });
}

}  // namespace rip
