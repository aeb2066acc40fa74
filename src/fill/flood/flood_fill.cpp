// Flood fills: the acceptance tables built from the seed's colour and the fill mode's two
// tolerances, the plane of accepted pixels that the image's mask and alpha image allow, the
// region of it joined to the seed, and the fill of an image through that region.
#include <algorithm>
#include <array>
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
    RRECT inside{};
    if (!IntersectRect(whole, image.mask_rect, inside)) inside = RRECT{0, -1, -1, 0};
    for (std::int32_t y = 0; y < image.height; ++y) {
      for (std::int32_t x = 0; x < image.width; ++x) {
        const bool on = x >= inside.left && x <= inside.right && y >= inside.bottom && y <= inside.top &&
                        RIPIsMaskPixelON(mask, x - image.mask_rect.left, y - image.mask_rect.bottom);
        if (!on) allowed.Clear(x, y);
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
  ImageHandle bits = NewScratchImage(kImageBlackWhite1, image.width, image.height);
  if (!bits) return false;
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  BitPlane allowed;
  if (!ClassifyIntoBits(nullptr, image, *layout, whole, *bits, true, accept) ||
      !allowed.Allocate(image.width, image.height) || !allowed.ReadFrom(*bits) ||
      !ApplyMaskAndAlpha(image, allowed))
    return false;
  if (!progress.Advance()) {
    if (aborted) *aborted = 1;
    return false;
  }
  FloodRegion(allowed, filled, x, y, mode.connectivity == kFillEightConnected);
  if (!progress.Advance()) {
    if (aborted) *aborted = 1;
    return false;
  }
  return true;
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

// Fills the region reached from device pixel `seed` through a mask made of it, putting the
// image's own mask and its rectangle back afterwards.
std::int32_t FillFloodRegion(_tag_RS* rs, _rimage* image, POINT seed) {
  ImageHandle region = FloodImage(rs, *image, *rs->fill_mode, seed.x, seed.y, nullptr);
  if (!region) return 0;
  RRECT box{};
  if (!RIPGetBWImageBoundingRect(&box, region.get())) return 1;
  MaskHandle mask(RIPCreateMaskFromBWImage(region.get()));
  if (!mask) return 0;
  const RRECT old_rect = image->mask_rect;
  RMASK* old = RIPSetMask(image, mask.release());
  const std::int32_t result =
      FillImageRect(rs, image, box.left, box.bottom, std::int64_t(box.right) - box.left + 1,
                    std::int64_t(box.top) - box.bottom + 1);
  mask.reset(RIPSetMask(image, old));
  if (old) RIPSetMaskRect(nullptr, image, &old_rect);
  return result;
}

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

extern "C" RIP_API int32_t RIPFloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point) {
  return rip::Door<int32_t>(0, [&] { return rip::FloodFill(rs, image, logical_point); });
}
