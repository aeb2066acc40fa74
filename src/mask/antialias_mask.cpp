// Softened selection edges: a pixel next to a fully covered one takes a partial value by how
// closely its colour resembles that pixel's colour.
#include <algorithm>
#include <vector>

#include "core/door.h"
#include "core/image_types.h"
#include "mask/soft_mask.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// How much two colours of `channels` bytes resemble each other under `tolerance`: 254 for
// equal colours, down to 0 at the tolerance and beyond.
std::int32_t Similarity(const std::uint8_t* a, const std::uint8_t* b, std::int32_t channels,
                        std::int32_t tolerance) {
  std::int32_t sum = 0;
  for (std::int32_t c = 0; c < channels; ++c) {
    const std::int32_t d = a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
    if (channels == 1 ? d >= tolerance : d > tolerance) return 0;
    sum += d;
  }
  const std::int64_t whole = std::int64_t{channels} * tolerance;
  return std::int32_t((whole - sum) * 254 / whole);
}

// Channels of the types whose pixels are whole bytes, one a channel, in a colour model of their
// own (RGB, CMYK, grey, Lab, soft masks); 0 for the others.
std::int32_t ChannelsOf(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (!facts || !facts->in_records || facts->sample != SampleKind::kByte || facts->model == kColorModelNone ||
      facts->model == kColorModelPaletteIndex)
    return 0;
  return facts->channels;
}

// Rows of the soft mask and the image over the columns of `area`, three at a time: the row
// being changed and its neighbours, as they were before the call.
struct RowWindow {
  std::int32_t width, channels;
  std::vector<std::uint8_t> values, colours;  // three rows each, row y - 1 first

  std::uint8_t* Values(std::int32_t k) { return values.data() + std::size_t(k) * std::size_t(width); }
  std::uint8_t* Colours(std::int32_t k) {
    return colours.data() + std::size_t(k) * std::size_t(width * channels);
  }
};

bool ReadRow(_rimage& soft_mask, _rimage& image, const RRECT& area, std::int32_t y, RowWindow& window,
             std::int32_t k) {
  if (y < area.bottom || y > area.top) {
    std::fill_n(window.Values(k), window.width, std::uint8_t{0});
    return true;
  }
  return RIPGetImageData(&soft_mask, area.left, y, window.width, 1, window.Values(k)) &&
         RIPGetImageData(&image, area.left, y, window.width, 1, window.Colours(k));
}

std::int32_t AntialiasMask(_rimage* soft_mask, RMASK* mask, _rimage* image, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h, std::int32_t tolerance) {
  if (!IsByteMask(soft_mask) || !image || !image->tiles) return 0;
  if (tolerance < 1) return 1;
  const std::int32_t channels = ChannelsOf(image->type);
  if (channels == 0) return 0;
  RRECT area = RectOfExtent(x, y, w, h);
  if (IsEmptyRect(area) || !IntersectRect(area, WholeImageRect(*image), area) ||
      !IntersectRect(area, WholeImageRect(*soft_mask), area))
    return 0;
  RRECT box{};
  if (mask ? !RIPGetMaskBBox(&box, mask) : !RIPGetSoftMaskBBox(&box, soft_mask)) return 0;
  if (!RIPInflateRRect(&box, 1, 1)) return 0;
  RRECT work{};
  if (!IntersectRect(box, area, work)) return 0;
  if (mask && !RIPSetMaskToSoftMask(soft_mask, mask, area.left, area.bottom, area.right - area.left + 1,
                                    area.top - area.bottom + 1, 255, 1))
    return 0;
  // The seeds are the pixels at 255 when the walk begins; a raised pixel stays below 255, so
  // it never becomes one, and taking the larger of its value and each seed's candidate leaves
  // the order in which seeds reach it without effect.
  RowWindow window{work.right - work.left + 1, channels, {}, {}};
  window.values.resize(std::size_t(window.width) * 3);
  window.colours.resize(std::size_t(window.width) * std::size_t(channels) * 3);
  std::vector<std::uint8_t> out(std::size_t(window.width));
  if (!ReadRow(*soft_mask, *image, work, work.bottom - 1, window, 0) ||
      !ReadRow(*soft_mask, *image, work, work.bottom, window, 1))
    return 0;
  for (std::int32_t row = work.bottom; row <= work.top; ++row) {
    if (!ReadRow(*soft_mask, *image, work, row + 1, window, 2)) return 0;
    const std::uint8_t* now = window.Values(1);
    bool changed = false;
    for (std::int32_t i = 0; i < window.width; ++i) {
      std::uint8_t value = now[i];
      if (value < 255) {
        const std::uint8_t* colour = window.Colours(1) + std::size_t(i * channels);
        for (std::int32_t k = 0; k < 3; ++k) {
          for (std::int32_t j = std::max(i - 1, 0); j <= std::min(i + 1, window.width - 1); ++j) {
            if ((k == 1 && j == i) || window.Values(k)[j] != 255) continue;
            const std::int32_t candidate =
                Similarity(window.Colours(k) + std::size_t(j * channels), colour, channels, tolerance) / 2;
            value = std::max<std::uint8_t>(value, std::uint8_t(candidate));
          }
        }
      }
      changed = changed || value != now[i];
      out[std::size_t(i)] = value;
    }
    if (changed && !RIPSetImageData(soft_mask, work.left, row, window.width, 1, std::uint32_t(window.width),
                                    out.data(), std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage))
      return 0;
    std::rotate(window.values.begin(), window.values.begin() + window.width, window.values.end());
    std::rotate(window.colours.begin(), window.colours.begin() + std::ptrdiff_t(window.width * channels),
                window.colours.end());
  }
  return RefreshSoftMaskEncoding(*soft_mask, &work) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPAntialiasMask(void* unused, _rimage* soft_mask, RMASK* mask, _rimage* image,
                                            int32_t x, int32_t y, int32_t w, int32_t h, int32_t tolerance) {
  return rip::Door<int32_t>(
      0, [&] { return rip::AntialiasMask(soft_mask, mask, image, x, y, w, h, tolerance); });
}
