// The bounding box of the pixels whose colour lies outside a range.
#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "core/image_types.h"
#include "image/color_spec.h"
#include "rip/palette.h"
#include "rip/pixels.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// What one scanner compares: up to four channel values of each pixel against the range.
struct ColorRange {
  std::int32_t type;
  COLORMODEL model;
  // Width of a whole pixel over all planes; it sets the step along a row.
  std::uint32_t bits;
  // Borrowed from the image, and read only for paletted pixels.
  const RPALETTE* palette;
  int channels;
  int sample_bytes;  // 0 for pixels packed into bytes
  // Both ends belong to the range, and the channels stand in the order ChannelsOf writes them.
  std::uint16_t low[4];
  std::uint16_t high[4];
};

// The types a scan takes: every colour type but 16-bit CMYK and the shared palette.
constexpr ImageTypeSet kScannedTypes = {kImageRgb24,  kImageLab24,       kImageRgb48,
                                        kImageCmyk32, kImageGray8,       kImageSoftMask8,
                                        kImageGray16, kImageBlackWhite1, kImagePaletted};

// The channel values of one pixel at `p` (bit `bit` for pixels of under 8 bits).
int ChannelsOf(const ColorRange& range, const std::uint8_t* p, int bit, std::uint16_t* v) {
  if (range.type == kImagePaletted) {
    // The index at its real width.
    const int bits = int(range.bits);
    // The leftmost pixel sits in the high bits. At 4 bits, bit 0 shifts by 4 and takes the high
    // half of the byte, and bit 4 shifts by 0 and takes the low half.
    int index = bits == 8 ? *p : (*p >> (8 - bits - bit)) & ((1 << bits) - 1);
    // An index past the end of the palette is read as entry 0, which keeps the lookup inside the
    // table.
    if (index >= range.palette->count) index = 0;
    const RPALETTEENTRY& e = range.palette->entries[index];
    v[0] = e.blue;
    v[1] = e.green;
    v[2] = e.red;
    return 3;
  }
  switch (range.sample_bytes) {
    case 0:
      v[0] = (*p >> (7 - bit)) & 1;
      return 1;
    case 2:
      // Copied bytewise because `p` is a plain byte pointer with no promise of 16-bit alignment.
      for (int c = 0; c < range.channels; ++c) std::memcpy(&v[c], p + 2 * c, 2);
      return range.channels;
    default:
      for (int c = 0; c < range.channels; ++c) v[c] = p[c];
      return range.channels;
  }
}

bool Counts(const ColorRange& range, const std::uint8_t* p, int bit) {
  std::uint16_t v[4];
  const int n = ChannelsOf(range, p, bit, v);
  for (int c = 0; c < n; ++c) {
    // One channel outside its limits is enough. If low is above high in some channel, every pixel
    // counts.
    if (v[c] < range.low[c] || v[c] > range.high[c]) return true;
  }
  return false;
}

// The channel values of a converted colour, in the order ChannelsOf gives them.
void RangeChannels(const ColorRange& range, const CLR_COLORSPEC& spec, std::uint16_t* out) {
  switch (range.model) {
    case kColorModelBlackWhite:
      out[0] = spec.components.value ? 1 : 0;  // any nonzero component is white
      return;
    case kColorModelRgb48:
      out[0] = spec.rgb48_blue;
      out[1] = spec.components.words[0];
      out[2] = spec.components.words[1];
      return;
    case kColorModelGray16:
      out[0] = spec.components.words[0];
      return;
    default:
      // Copies four bytes whatever the type; Counts compares only as many as ChannelsOf returns.
      for (int c = 0; c < 4; ++c) out[c] = spec.components.bytes[c];
  }
}

// The first pixel from `from` toward `to` (inclusive, step +1 or -1) of row y that counts,
// or -1; `failed` is set when a tile lock fails.
std::int32_t FindCounting(_rimage& image, const ColorRange& range, std::int32_t y, std::int32_t from,
                          std::int32_t to, int step, bool& failed) {
  const std::uint32_t mode = range.type == kImagePaletted ? kLockRead : kLockColorSpecRead;
  for (std::int32_t x = from; step > 0 ? x <= to : x >= to;) {
    TILE* tile = GetTileRecordAt(&image, x, y);
    if (!tile) {
      failed = true;
      return -1;
    }
    // The last column of this tile in the direction of travel, cut off at `to`, so each tile is
    // locked once per row.
    const std::int32_t end = step > 0 ? std::min(to, tile->rect.right) : std::max(to, tile->rect.left);
    ScopedTileLock lock(tile, mode);
    if (!lock) {
      failed = true;
      return -1;
    }
    std::int32_t found = -1;
    // A tile that reports a colour is tested through one pixel of that colour. If it counts, the
    // nearest hit is `x` itself, where the scan enters the tile.
    if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
      std::uint8_t pixel[8] = {};
      RIPGetPixelFromColorSpec(pixel, color);
      if (Counts(range, pixel, 0)) found = x;
    } else {
      const std::uint8_t* row = tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row;
      for (std::int32_t i = x; step > 0 ? i <= end : i >= end; i += step) {
        // For 4-bit pixels the fourth one in the tile starts at bit 12, that is byte 1, bit 4.
        const std::int64_t bit = std::int64_t(i - tile->rect.left) * range.bits;
        if (Counts(range, row + bit / 8, int(bit % 8))) {
          found = i;
          break;
        }
      }
    }
    // Unlocked by hand so that a failure is seen; it discards even a pixel already found.
    if (!lock.Unlock()) {
      failed = true;
      return -1;
    }
    if (found >= 0) return found;
    x = end + step;
  }
  return -1;
}

// Widens (min_x, max_x), offsets from x0, by the counting pixels of row y outside them.
bool ScanRow(_rimage& image, const ColorRange& range, std::int32_t y, std::int32_t x0, std::int32_t count,
             std::int32_t& min_x, std::int32_t& max_x, bool& failed) {
  bool found = false;
  // Only columns outside the known span are searched. With 100 columns and a span of 20 to 60,
  // this looks at 0 to 19 going right, and the second search at 99 down to 61. The starting state,
  // min_x = count and max_x = -1, makes the first search cover the whole row.
  if (min_x > 0) {
    const std::int32_t i = FindCounting(image, range, y, x0, x0 + min_x - 1, 1, failed);
    if (i >= 0) {
      found = true;
      min_x = i - x0;
      // In a span that was empty, the first hit is also the last so far, and the search from the
      // right can stop just before it.
      max_x = std::max(max_x, min_x);
    }
  }
  // An empty span and no hit mean the whole row was read, so a search from the right would only
  // read it again.
  if (failed || (!found && min_x == count)) return found;
  if (max_x < count - 1) {
    const std::int32_t j = FindCounting(image, range, y, x0 + count - 1, x0 + max_x + 1, -1, failed);
    if (j >= 0) {
      found = true;
      max_x = j - x0;
    }
  }
  return found;
}

// Finds the lowest row that counts, then the highest, and lets the rows between widen the span.
// Most of the saving comes from never reading columns already inside it.
std::int32_t GetImageBBox(_rimage& image, RRECT* out, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, const CLR_COLORSPEC& low, const CLR_COLORSPEC& high) {
  if (!kScannedTypes.Has(image.type)) return 0;
  const ImageTypeFacts& facts = *FindImageType(image.type);
  ColorRange range{};
  range.type = image.type;
  range.model = facts.model;
  range.bits = image.planes * image.bits_per_plane;
  range.palette = image.palette;
  range.channels = facts.channels;
  range.sample_bytes = facts.SampleBytes();
  if (image.type == kImagePaletted) {
    if (!image.palette || !IsPalettedDepth(range.bits)) return 0;
    range.channels = 3;  // the palette's colour
  }
  if (width < 1 || height < 1) return 0;
  // The last row and column are worked out in 64 bits and capped, so a large start plus a large
  // size cannot wrap to a negative edge.
  const RRECT asked{x, std::int32_t(std::min<std::int64_t>(std::int64_t{y} + height - 1, INT32_MAX)),
                    std::int32_t(std::min<std::int64_t>(std::int64_t{x} + width - 1, INT32_MAX)), y};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  RRECT inside, r;
  if (!RIPIntersectRRect(&inside, &asked, &whole) || !RIPIntersectRRect(&r, &inside, &image.clip_rect))
    return 0;
  CLR_COLORSPEC low_spec{}, high_spec{};
  // Both ends of the range are converted to the image's own colour model once, so the scan can
  // compare stored values directly.
  if (!ConvertToImageModel(nullptr, low_spec, image, low) ||
      !ConvertToImageModel(nullptr, high_spec, image, high))
    return 0;
  RangeChannels(range, low_spec, range.low);
  RangeChannels(range, high_spec, range.high);

  const std::int32_t count = r.right - r.left + 1;
  bool failed = false;
  std::int32_t min_x = count, max_x = -1;
  std::int32_t bottom = r.bottom;
  while (bottom <= r.top && !ScanRow(image, range, bottom, r.left, count, min_x, max_x, failed) && !failed)
    ++bottom;
  if (failed) return 0;
  if (bottom > r.top) {
    // When no pixel counts, the box is written with right one less than left. The other returns of
    // 0 leave `out` alone, which lets a caller tell the cases apart.
    if (out) *out = RRECT{r.left, r.bottom, r.left - 1, r.bottom};
    return 0;
  }
  // The search from the top needs a fresh span. With the one from the bottom row, ScanRow would
  // skip the columns inside it and miss a row whose counting pixels all lie there, leaving the top
  // too low.
  std::int32_t top_min = count, top_max = -1;
  std::int32_t top = r.top;
  while (top > bottom && !ScanRow(image, range, top, r.left, count, top_min, top_max, failed) && !failed)
    --top;
  if (failed) return 0;
  // If only the bottom row counts, top_min is still `count` and top_max still -1, and merging them
  // changes nothing.
  min_x = std::min(min_x, top_min);
  max_x = std::max(max_x, top_max);
  for (std::int32_t row = bottom + 1; row < top; ++row) {
    // The return value is not needed, since a row between top and bottom can alter only the left
    // and right edges.
    ScanRow(image, range, row, r.left, count, min_x, max_x, failed);
    if (failed) return 0;
  }
  if (out) *out = RRECT{r.left + min_x, top, r.left + max_x, bottom};
  return 1;
}

}  // namespace
}  // namespace rip

// `out` may be null when only the answer matters; a null image or range end gives 0.
extern "C" RIP_API int32_t RIPGetImageBBox(_rimage* image, RRECT* out, int32_t x, int32_t y, int32_t width,
                                           int32_t height, const CLR_COLORSPEC* low,
                                           const CLR_COLORSPEC* high) {
  return rip::Door<int32_t>(0, [&] {
    if (!image || !low || !high) return 0;
    return rip::GetImageBBox(*image, out, x, y, width, height, *low, *high);
  });
}
