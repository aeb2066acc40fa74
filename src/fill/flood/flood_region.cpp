/*
 * Finds a flood region in two phases: every pixel of the image is first judged by colour alone,
 * and only then is the part joined to the seed picked out. The seed's channel values give the
 * tables, the tables give a plane of accepted pixels, and the image's mask and alpha image then
 * clear bits from that plane. The clearing must come before the flood, or the region could leak
 * through masked pixels. The same clearing step also serves the soft flood, which applies it to a
 * plane with every bit set.
 */
#include "fill/flood/flood_region.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/handles.h"
#include "core/row_progress.h"
#include "fill/flood/flood_tables.h"
#include "mask/color/channel_values.h"
#include "mask/mask_images.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "tiles/tile_region.h"

namespace rip {

bool ApplyMaskAndAlpha(_rimage& image, BitPlane& allowed) {
  // Rectangles run left, top, right, bottom with inclusive edges and bottom as the smaller y: a 4
  // by 3 image gives {0, 2, 3, 0}.
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (const RMASK* mask = image.mask) {
    // The mask's pixels decoded once into a plane of its own size, placed at the mask rectangle.
    ImageHandle decoded(RIPCreateBWImageFromMask(mask));
    BitPlane on;
    if (!decoded || !on.Allocate(decoded->width, decoded->height) || !on.ReadFrom(*decoded)) return false;
    const RRECT placed{image.mask_rect.left, image.mask_rect.bottom + on.Height() - 1,
                       image.mask_rect.left + on.Width() - 1, image.mask_rect.bottom};
    // `covered` is the part common to the image, the mask rectangle and the decoded bits, so
    // `on.Get` is not asked for a pixel outside its plane. With the mask rectangle's left at 10,
    // image column 12 reads plane column 2.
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
    // The empty rectangle gives -1 - 0 + 1 = 0, which makes `rows` false below: no alpha is read
    // and every pixel is cleared.
    const std::int32_t width = inside.right - inside.left + 1;
    std::vector<std::uint8_t> row(std::size_t(std::max(width, 1)));
    for (std::int32_t y = 0; y < image.height; ++y) {
      const bool rows = width > 0 && y >= inside.bottom && y <= inside.top;
      if (rows && !RIPGetImageDataEx(alpha, inside.left - image.alpha_rect.left, y - image.alpha_rect.bottom,
                                     width, 1, std::uint32_t(width), row.data()))
        return false;
      for (std::int32_t x = 0; x < image.width; ++x) {
        // Any alpha above 0 keeps the pixel, even 1 of 255.
        const bool seen =
            rows && x >= inside.left && x <= inside.right && row[std::size_t(x - inside.left)] > 0;
        if (!seen) allowed.Clear(x, y);
      }
    }
  }
  return true;
}

namespace {

// Sets in `allowed` (of the image's size, allocated) the pixels that `accept` takes. A 1-bit
// image is its own plane of accepted pixels, or that plane inverted.
template <class Accept>
bool AcceptedPixels(_rimage& image, const ChannelLayout& layout, const FloodTables& tables, Accept& accept,
                    BitPlane& allowed) {
  if (image.type == kImageBlackWhite1) {
    const bool zero = tables.channel[0][0], one = tables.channel[0][1];
    // With one value accepted, the image's bits are the answer as they stand or inverted. With
    // equal entries both are accepted, since BuildFloodTables takes at least the seed's own value.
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

}  // namespace

bool FloodToPlane(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                  BitPlane& filled, std::int32_t* aborted) {
  const std::optional<ChannelLayout> layout = ChannelLayoutOf(image);
  // The palette is checked here because BuildFloodTables dereferences it unchecked.
  if (!layout || (image.type == kImagePaletted && !image.palette)) return false;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return true;
  RowProgress progress(rs, 2);
  std::uint8_t seed[4] = {};
  if (!SeedValues(image, *layout, x, y, seed)) return false;
  const FloodTables tables = BuildFloodTables(image, *layout, mode, seed);
  auto accept = [&](const std::uint8_t* v) {
    // Channel values come in blue, green, red order, so they are turned round for AcceptsHsb.
    // Otherwise one rejected channel rejects the pixel.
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
  // One step is reported after the colour match and one after the flood. A stop at the second
  // still returns false although `filled` has been written, so callers must drop the plane on
  // false.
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

}  // namespace rip
