// Flood fills: the acceptance tables built from the seed's colour and the fill mode's two
// tolerances, the plane of accepted pixels that the image's mask and alpha image allow, the
// region of it joined to the seed, and the fill of an image through that region.
#include "fill/flood/flood_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/row_progress.h"
#include "fill/dispatch/fill_dispatch.h"
#include "mask/bit_plane.h"
#include "mask/color/channel_values.h"
#include "mask/mask_images.h"
#include "rip/fill.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

using Table = std::array<std::uint8_t, 256>;

// The tables of a flood: a value accepted in every table a channel reads is accepted. Under
// `hsb` the first table holds hues (0 to 359) and the pixel's three channels (blue, green,
// red) are tested through hue, saturation and brightness.
struct FloodTables {
  std::array<std::uint8_t, 360> hue{};
  std::array<Table, 4> channel{};
  bool hsb = false;
};

struct Hsb {
  std::int32_t hue, saturation, brightness;
};

// Hue in whole degrees (0 to 359), saturation and brightness in bytes.
Hsb HsbOf(std::int32_t r, std::int32_t g, std::int32_t b) {
  const std::int32_t high = std::max({r, g, b}), low = std::min({r, g, b}), delta = high - low;
  const std::int32_t saturation = high ? delta * 255 / high : 0;
  if (delta == 0) return {0, saturation, high};
  const std::int32_t h = r == high ? g - b : g == high ? 2 * delta + b - r : 4 * delta + r - g;
  std::int32_t hue = (60 * h + delta / 2) / delta;
  if (hue < 0) hue += 360;
  return {hue, saturation, high};
}

// The values from `v - below` to `v + above`, within the byte range.
Table ChannelWindow(std::int32_t v, std::int32_t below, std::int32_t above) {
  Table t{};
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
  if (below + above >= 360) {
    t.fill(1);
    return t;
  }
  for (std::int32_t i = 0; i <= below + above; ++i) t[std::size_t((v - below + 720 + i) % 360)] = 1;
  return t;
}

bool AcceptsHsb(const FloodTables& t, std::int32_t r, std::int32_t g, std::int32_t b) {
  const Hsb c = HsbOf(r, g, b);
  if (!t.channel[2][std::size_t(c.brightness)] || !t.channel[1][std::size_t(c.saturation)]) return false;
  return c.saturation == 0 || t.hue[std::size_t(c.hue)];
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

// The tables of a flood from a seed whose channel values are `seed`.
FloodTables BuildTables(const _rimage& image, const ChannelLayout& layout, const FILLMODE& mode,
                        const std::uint8_t* seed) {
  FloodTables t;
  const CLR_COMPONENTS &lo = mode.lower_tolerance.components, &hi = mode.upper_tolerance.components;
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

// Clears the pixels of `allowed` that the image's mask leaves off or its alpha image makes
// fully transparent.
bool ApplyMaskAndAlpha(_rimage& image, BitPlane& allowed) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (const RMASK* mask = image.mask) {
    // The mask's pixels decoded once into a plane of its own size, placed at the mask rectangle.
    ImageHandle decoded(RIPCreateBWImageFromMask(mask));
    BitPlane on;
    if (!decoded || !on.Allocate(decoded->width, decoded->height) || !on.ReadFrom(*decoded)) return false;
    const RRECT placed{image.mask_rect.left, image.mask_rect.bottom + on.Height() - 1,
                       image.mask_rect.left + on.Width() - 1, image.mask_rect.bottom};
    RRECT inside{}, covered{};
    if (!IntersectRect(whole, image.mask_rect, inside) || !IntersectRect(inside, placed, covered))
      covered = RRECT{0, -1, -1, 0};
    for (std::int32_t y = 0; y < image.height; ++y) {
      for (std::int32_t x = 0; x < image.width; ++x) {
        const bool lit = x >= covered.left && x <= covered.right && y >= covered.bottom && y <= covered.top &&
                         on.Get(x - image.mask_rect.left, y - image.mask_rect.bottom);
        if (!lit) allowed.Clear(x, y);
      }
    }
  }
  if (_rimage* alpha = image.alpha) {
    RRECT inside{};
    if (!IntersectRect(whole, image.alpha_rect, inside)) inside = RRECT{0, -1, -1, 0};
    const std::int32_t width = inside.right - inside.left + 1;
    std::vector<std::uint8_t> row(std::size_t(std::max(width, 1)));
    for (std::int32_t y = 0; y < image.height; ++y) {
      const bool rows = width > 0 && y >= inside.bottom && y <= inside.top;
      if (rows && !RIPGetImageDataEx(alpha, inside.left - image.alpha_rect.left, y - image.alpha_rect.bottom,
                                     width, 1, std::uint32_t(width), row.data()))
        return false;
      for (std::int32_t x = 0; x < image.width; ++x) {
        const bool seen =
            rows && x >= inside.left && x <= inside.right && row[std::size_t(x - inside.left)] > 0;
        if (!seen) allowed.Clear(x, y);
      }
    }
  }
  return true;
}

// Sets in `allowed` (of the image's size, allocated) the pixels that `accept` takes. A 1-bit
// image is its own plane of accepted pixels, or that plane inverted.
template <class Accept>
bool AcceptedPixels(_rimage& image, const ChannelLayout& layout, const FloodTables& tables, Accept& accept,
                    BitPlane& allowed) {
  if (image.type == kImageBlackWhite1) {
    const bool zero = tables.channel[0][0], one = tables.channel[0][1];
    if (zero != one) {
      if (!allowed.ReadFrom(image)) return false;
      if (zero) {
        for (std::int32_t y = 0; y < allowed.Height(); ++y) {
          std::uint8_t* row = allowed.Row(y);
          for (std::size_t i = 0; i < allowed.Stride(); ++i) row[i] = std::uint8_t(~row[i]);
        }
      }
    } else if (zero) {
      for (std::int32_t y = 0; y < allowed.Height(); ++y) std::fill_n(allowed.Row(y), allowed.Stride(), 0xFF);
    }
    return true;
  }
  ImageHandle bits = NewScratchImage(kImageBlackWhite1, image.width, image.height);
  if (!bits) return false;
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  return ClassifyIntoBits(nullptr, image, layout, whole, *bits, true, accept) && allowed.ReadFrom(*bits);
}

// Sets in `filled` (of the image's size, allocated) the region reached from (x, y). False for
// an image type without channels, exhausted memory, a failed tile lock or a stopped progress
// callback (then `*aborted` is 1).
bool FloodToPlane(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                  BitPlane& filled, std::int32_t* aborted) {
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(image);
  if (!layout || (image.type == kImagePaletted && !image.palette)) return false;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return true;
  RowProgress progress(rs, 2);
  std::uint8_t seed[4] = {};
  if (!SeedValues(image, *layout, x, y, seed)) return false;
  const FloodTables tables = BuildTables(image, *layout, mode, seed);
  auto accept = [&](const std::uint8_t* v) {
    if (tables.hsb) return AcceptsHsb(tables, v[2], v[1], v[0]);
    for (std::int32_t c = 0; c < layout->channels; ++c) {
      if (!tables.channel[std::size_t(c)][v[c]]) return false;
    }
    return true;
  };
  BitPlane allowed;
  if (!allowed.Allocate(image.width, image.height) ||
      !AcceptedPixels(image, *layout, tables, accept, allowed) || !ApplyMaskAndAlpha(image, allowed))
    return false;
  if (!progress.Advance()) {
    if (aborted) *aborted = 1;
    return false;
  }
  FloodRegionOnce(allowed, filled, x, y, mode.connectivity == kFillEightConnected);
  if (!progress.Advance()) {
    if (aborted) *aborted = 1;
    return false;
  }
  return true;
}

// The coverage that a pixel beside a soft flood region gets, by its colour distance from the
// seed (0 to `largest`), for the tolerance value t (0 to 255): a plateau near 254 that widens
// with t, a fall to about 102, then a straight line to 0; for t of 12 and below drawn toward the
// straight line from 254.
std::vector<std::uint8_t> CoverageTable(std::int32_t t, std::int32_t largest) {
  std::vector<std::uint8_t> table(std::size_t(largest) + 1);
  const double f = t / 255.0, k = (f + 2 - std::log10(46.0)) / 2;
  for (std::int32_t d = 0; d <= largest; ++d) {
    const double r = double(d) / largest;
    double v = r < k ? (std::pow(10.0, 2 - 2 * r + f) - 10) * 17 / 6 : (1 - r) * 101.6 / (1 - k);
    if (r < k && v >= 255) v = 254;
    if (f < 0.05) {
      const double w = (0.05 - f) * 20;
      v = double(std::int32_t((1 - r) * 254)) * w + (1 - w) * v;
    }
    table[std::size_t(d)] = std::uint8_t(std::clamp(v, 0.0, 254.0));
  }
  return table;
}

// The tolerance value of a soft flood, from the upper tolerance.
std::int32_t SoftTolerance(const CLR_COLORSPEC& upper) {
  const CLR_COMPONENTS& c = upper.components;
  switch (upper.model) {
    case kColorModelFourChannel:
    case kColorModelCmyk:
      return c.bytes[3];
    case kColorModelRgb:
      return c.bytes[2];
    case kColorModelHsb:
      return std::clamp(
          (std::int32_t(std::int16_t(c.hsb.hue)) + c.hsb.saturation + c.hsb.brightness) * 255 / 870, 0, 255);
    case kColorModelGray:
    case kColorModelLab:
      return c.bytes[0];
    default:
      return 0;
  }
}

// The distance of channel values `v` from the seed's, and the largest distance of the type;
// 0 largest for types whose edges are not graded.
struct Distance {
  std::int32_t largest;
  std::int32_t operator()(const std::uint8_t* v, const std::uint8_t* seed, std::int32_t channels) const {
    auto three = [](std::int32_t a, std::int32_t b, std::int32_t c) {
      const std::int32_t high = std::max({a, b, c});
      return high + (a + b + c - high) / 4;
    };
    if (channels == 1) return std::abs(v[0] - seed[0]);
    const std::int32_t d3 =
        three(std::abs(v[0] - seed[0]), std::abs(v[1] - seed[1]), std::abs(v[2] - seed[2]));
    if (channels == 3) return d3;
    const std::int32_t dk = std::abs(v[3] - seed[3]);
    return d3 + dk - std::min(d3, dk) / 2;
  }
};

std::int32_t LargestDistance(const _rimage& image, const ChannelLayout& layout) {
  if (image.type == kImageBlackWhite1 || (image.type == kImagePaletted && image.bits_per_plane == 1))
    return 0;
  if (image.type == kImagePaletted) return 382;
  return layout.channels == 1 ? 255 : layout.channels == 3 ? 382 : 510;
}

// The soft mask of a flood: 255 over the region, and beside it (in the fill's neighbourhood)
// the coverage of each pixel's colour distance from the seed, within the image's mask and
// alpha image.
ImageHandle SoftFloodImage(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                           std::int32_t* aborted) {
  BitPlane region;
  if (!region.Allocate(image.width, image.height) || !FloodToPlane(rs, image, mode, x, y, region, aborted))
    return nullptr;
  const std::int32_t w = image.width, h = image.height;
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h), 0);
  for (std::int32_t row = 0; row < h; ++row)
    for (std::int32_t column = 0; column < w; ++column)
      if (region.Get(column, row)) out[std::size_t(row) * w + column] = 255;
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(image);
  const std::int32_t largest = LargestDistance(image, *layout);
  const std::int32_t t = SoftTolerance(mode.upper_tolerance);
  if (largest > 0 && t < 255) {
    BitPlane limit;
    if (!limit.Allocate(w, h)) return nullptr;
    for (std::int32_t row = 0; row < h; ++row)
      std::fill_n(limit.Row(row), limit.Stride(), std::uint8_t(0xFF));
    if (!ApplyMaskAndAlpha(image, limit)) return nullptr;
    std::uint8_t seed[4] = {};
    if (!SeedValues(image, *layout, x, y, seed)) return nullptr;
    // Paletted pixels are measured by their entries' colours.
    const bool paletted = image.type == kImagePaletted;
    auto colour_of = [&](const std::uint8_t* v, std::uint8_t* bgr) {
      const std::int32_t i = v[0];
      const RPALETTE& palette = *image.palette;
      if (i >= palette.count) return false;
      bgr[0] = palette.entries[i].blue, bgr[1] = palette.entries[i].green, bgr[2] = palette.entries[i].red;
      return true;
    };
    std::uint8_t seed_colour[4] = {};
    if (paletted && !colour_of(seed, seed_colour)) return nullptr;
    const std::int32_t channels = paletted ? 3 : layout->channels;
    const std::uint8_t* centre = paletted ? seed_colour : seed;
    const std::vector<std::uint8_t> coverage = CoverageTable(t, largest);
    const Distance distance{largest};
    const bool eight = mode.connectivity == kFillEightConnected;
    auto beside = [&](std::int32_t px, std::int32_t py) {
      if (region.Get(px, py) || !limit.Get(px, py)) return false;
      for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
          const std::int32_t nx = px + dx, ny = py + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && region.Get(nx, ny)) return true;
        }
      return false;
    };
    auto grade = [&](std::int32_t px, std::int32_t py, const std::uint8_t* v) {
      std::uint8_t bgr[4] = {};
      const std::uint8_t* c = v;
      if (paletted) {
        if (!colour_of(v, bgr)) return;
        c = bgr;
      }
      out[std::size_t(py) * w + px] = coverage[std::size_t(std::min(distance(c, centre, channels), largest))];
    };
    std::vector<std::uint8_t> values(std::size_t(std::max(image.tile_width, 1)) * 4);
    const RRECT whole{0, h - 1, w - 1, 0};
    const bool ok = WalkChannelValues(
        image, *layout, whole,
        [&](const RRECT& r, const std::uint8_t* v) {
          for (std::int32_t py = r.bottom; py <= r.top; ++py)
            for (std::int32_t px = r.left; px <= r.right; ++px)
              if (beside(px, py)) grade(px, py, v);
          return true;
        },
        [&](const TilePiece& piece) {
          for (std::int32_t py = piece.rect.bottom; py <= piece.rect.top; ++py) {
            RowChannelValues(*layout, piece, piece.rect.left, py, piece.Width(), values.data());
            for (std::int32_t px = piece.rect.left; px <= piece.rect.right; ++px)
              if (beside(px, py))
                grade(px, py, &values[std::size_t(px - piece.rect.left) * std::size_t(layout->channels)]);
          }
          return true;
        });
    if (!ok) return nullptr;
  }
  ImageHandle result = NewScratchImage(kImageSoftMask8, w, h);
  if (!result || !RIPSetImageData(result.get(), 0, 0, w, h, std::uint32_t(w), out.data(), 0)) return nullptr;
  return result;
}

ImageHandle FloodImage(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                       std::int32_t* aborted) {
  BitPlane filled;
  if (!filled.Allocate(image.width, image.height) || !FloodToPlane(rs, image, mode, x, y, filled, aborted))
    return nullptr;
  ImageHandle result = NewScratchImage(kImageBlackWhite1, image.width, image.height);
  if (!result || !filled.WriteTo(*result)) return nullptr;
  return result;
}

_rimage* CreateBWFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* mode, std::int32_t x, std::int32_t y,
                           std::int32_t* aborted) {
  if (aborted) *aborted = 0;
  if (!image || !image->tiles || !mode) return nullptr;
  return FloodImage(rs, *image, *mode, x, y, aborted).release();
}

_rimage* CreateAntialiasFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* mode, std::int32_t x,
                                  std::int32_t y, std::int32_t* aborted) {
  if (aborted) *aborted = 0;
  if (!image || !image->tiles || !mode) return nullptr;
  // A seed outside the image has no colour to grade the edge by.
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return nullptr;
  return SoftFloodImage(rs, *image, *mode, x, y, aborted).release();
}

}  // namespace

std::int32_t FillFloodRegion(_tag_RS* rs, _rimage* image, POINT seed) {
  ImageHandle region = FloodImage(rs, *image, *rs->fill_mode, seed.x, seed.y, nullptr);
  if (!region) return 0;
  RRECT box{};
  if (!RIPGetBWImageBoundingRect(&box, region.get())) return 1;
  MaskHandle mask(RIPCreateMaskFromBWImage(region.get()));
  if (!mask) return 0;
  // The image's own mask and its rectangle come back on every way out, a thrown one too.
  struct Restore {
    _rimage* image;
    RMASK* old;
    RRECT old_rect;
    ~Restore() {
      RIPDestroyMask(RIPSetMask(image, old));
      if (old) RIPSetMaskRect(nullptr, image, &old_rect);
    }
  } restore{image, nullptr, image->mask_rect};
  restore.old = RIPSetMask(image, mask.release());
  return FillImageRect(rs, image, box.left, box.bottom, std::int64_t(box.right) - box.left + 1,
                       std::int64_t(box.top) - box.bottom + 1);
}

namespace {

std::int32_t FloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point) {
  if (!rs || !image || !image->tiles || !rs->fill_mode || !logical_point) return 0;
  if (rs->fill_mode->kind == kFillKindNone) return 1;
  POINT device{};
  RIPLogPtToDevPt(&device, rs, logical_point);
  return FillFloodRegion(rs, image, device);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPCreateBWFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* fill_mode,
                                                 int32_t x, int32_t y, int32_t* aborted) {
  return rip::Door<_rimage*>(nullptr,
                             [&] { return rip::CreateBWFloodMask(rs, image, fill_mode, x, y, aborted); });
}

extern "C" RIP_API _rimage* RIPCreateAntialiasFloodMask(_tag_RS* rs, _rimage* image,
                                                        const FILLMODE* fill_mode, int32_t x, int32_t y,
                                                        int32_t* aborted) {
  return rip::Door<_rimage*>(
      nullptr, [&] { return rip::CreateAntialiasFloodMask(rs, image, fill_mode, x, y, aborted); });
}

extern "C" RIP_API int32_t RIPFloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point) {
  return rip::Door<int32_t>(0, [&] { return rip::FloodFill(rs, image, logical_point); });
}
