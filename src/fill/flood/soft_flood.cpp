/*
 * Builds an 8-bit mask with 255 inside the flood region and a graded rim one pixel wide around it.
 * The hard region comes from FloodToPlane; a second walk over the image then finds the pixels
 * beside it and looks up their coverage by colour distance from the seed. The region plane is not
 * changed during that walk, so graded pixels do not make their own neighbours count as beside the
 * region. The mask and alpha image limit the rim as they limit the region.
 */
#include "fill/flood/soft_flood.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fill/flood/flood_region.h"
#include "fill/flood/flood_tables.h"
#include "mask/bit_plane.h"
#include "mask/color/channel_values.h"
#include "mask/mask_images.h"
#include "rip/image.h"
#include "rip/palette.h"

namespace rip {
namespace {

// The coverage that a pixel beside a soft flood region gets, by its colour distance from the
// seed (0 to `largest`), for the tolerance value t (0 to 255): a plateau near 254 that widens
// with t, a fall to about 102, then a straight line to 0; for t of 12 and below drawn toward the
// straight line from 254.
std::vector<std::uint8_t> CoverageTable(std::int32_t t, std::int32_t largest) {
  std::vector<std::uint8_t> table(std::size_t(largest) + 1);
  // `k` is where the curve meets the line. There the power equals 46 and the curve gives (46 - 10)
  // * 17 / 6 = 102, close to the line's 101.6. Over the range of t, `k` runs from about 0.17 to
  // 0.67, so `1 - k` stays above 0. `largest` must be above 0 too, as it divides below.
  const double f = t / 255.0, k = (f + 2 - std::log10(46.0)) / 2;
  for (std::int32_t d = 0; d <= largest; ++d) {
    const double r = double(d) / largest;
    double v = r < k ? (std::pow(10.0, 2 - 2 * r + f) - 10) * 17 / 6 : (1 - r) * 101.6 / (1 - k);
    // Graded pixels stop at 254, which leaves 255 to the region itself.
    if (r < k && v >= 255) v = 254;
    if (f < 0.05) {
      // The weight of the straight line is 1 at t = 0, about 0.53 at t = 6 and about 0.06 at t =
      // 12.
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
      // The three parts are summed and scaled to a byte: hue 60, saturation 100 and brightness 130
      // give 290 * 255 / 870 = 85. A negative hue can pull the sum below 0, hence the clamp.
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
    // The largest difference counts in full and the other two by a quarter: 40, 20 and 8 give 40 +
    // 28 / 4 = 47. The most it can give is 255 + 510 / 4 = 382.
    auto three = [](std::int32_t a, std::int32_t b, std::int32_t c) {
      const std::int32_t high = std::max({a, b, c});
      return high + (a + b + c - high) / 4;
    };
    if (channels == 1) return std::abs(v[0] - seed[0]);
    const std::int32_t d3 =
        three(std::abs(v[0] - seed[0]), std::abs(v[1] - seed[1]), std::abs(v[2] - seed[2]));
    if (channels == 3) return d3;
    const std::int32_t dk = std::abs(v[3] - seed[3]);
    // The smaller of the two counts by about half: 47 and 10 give 57 - 5 = 52, and the extreme is
    // 382 + 255 - 127 = 510.
    return d3 + dk - std::min(d3, dk) / 2;
  }
};

std::int32_t LargestDistance(const _rimage& image, const ChannelLayout& layout) {
  if (image.type == kImageBlackWhite1 || (image.type == kImagePaletted && image.bits_per_plane == 1))
    return 0;
  if (image.type == kImagePaletted) return 382;
  // These must stay the true maxima of Distance, as they set the size of the coverage table and
  // the scale of its curve. Paletted images use 382 because their colours, not their indices, are
  // compared.
  return layout.channels == 1 ? 255 : layout.channels == 3 ? 382 : 510;
}

}  // namespace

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
  // `layout` can be dereferenced unchecked: FloodToPlane has already returned false for an image
  // without one.
  const std::int32_t largest = LargestDistance(image, *layout);
  const std::int32_t t = SoftTolerance(mode.upper_tolerance);
  // Without grading, the mask holds just 255 and 0.
  if (largest > 0 && t < 255) {
    BitPlane limit;
    if (!limit.Allocate(w, h)) return nullptr;
    // ApplyMaskAndAlpha only clears bits, so the plane has to start with all of them set.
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
      // Region pixels keep their 255, and masked or fully transparent pixels keep 0.
      if (region.Get(px, py) || !limit.Get(px, py)) return false;
      for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
          // Diagonal neighbours count only under eight-connection: beside a lone region pixel (5,
          // 5), pixel (6, 6) is graded then and skipped otherwise.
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
        // An index past the palette has no colour to measure, so its pixel stays 0.
        if (!colour_of(v, bgr)) return;
        c = bgr;
      }
      out[std::size_t(py) * w + px] = coverage[std::size_t(std::min(distance(c, centre, channels), largest))];
    };
    // Room for one row of a tile at up to four channels, reused for each row.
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
  // `out` is packed without padding, so its stride is the width.
  if (!result || !RIPSetImageData(result.get(), 0, 0, w, h, std::uint32_t(w), out.data(), 0)) return nullptr;
  return result;
}

}  // namespace rip
