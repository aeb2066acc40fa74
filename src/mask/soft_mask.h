// What the soft-mask operations share: which images they take, host rectangles in 64 bits,
// and keeping an encoding true to the pixels. They paint with the library's grey colour
// specifications (core/rgb_spec.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/rgb_spec.h"
#include "core/row_progress.h"
#include "rip/color.h"
#include "rip/image.h"

namespace rip {

// An image of one byte a pixel with pixels: a soft mask (type 99), or a grey image used as one.
bool IsByteMask(const _rimage* image);
// The rectangle of w x h pixels at (x, y), (x, y) its bottom-left pixel, its far edges
// reckoned in 64 bits and held to the 32-bit range; empty when w or h is below 1.
inline RRECT RectOfExtent(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  auto far = [](std::int32_t c, std::int32_t e) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(c) + e - 1, INT32_MIN, INT32_MAX));
  };
  if (w < 1 || h < 1) return RRECT{0, -1, -1, 0};
  return RRECT{x, far(y, h), far(x, w), y};
}
inline RRECT WholeImageRect(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }
inline bool IsEmptyRect(const RRECT& r) { return r.left > r.right || r.bottom > r.top; }

// Re-encodes `rect` (cut to the image; null: all of it) of the soft mask's encoding, when it
// has one. An encoding that cannot be brought up to date is freed, so that no reader follows
// runs that no longer describe the pixels; the answer is then false.
bool RefreshSoftMaskEncoding(_rimage& soft_mask, const RRECT* rect);

// Replaces every byte b of `area` (inside the image) by map[b], tile by tile; a one-colour tile
// that the area covers whole, or whose colour the map keeps, stays one colour. Reports each
// tile's rows to `progress`. False when a tile lock fails or the progress callback stops it.
using ByteMap = std::array<std::uint8_t, 256>;
bool MapSoftMaskBytes(_rimage& soft_mask, const RRECT& area, const ByteMap& map, RowProgress& progress);

}  // namespace rip
