// Hole removal: the low areas that reach the image's edge are cleared, everything else
// (the enclosed low areas among it) becomes fully covered.
#include <algorithm>
#include <vector>

#include "core/door.h"
#include "core/row_progress.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

// One bit a pixel, rows bottom first.
class BitPlane {
 public:
  BitPlane(std::int32_t width, std::int32_t height)
      : row_bytes_((std::int64_t(width) + 7) / 8), bits_(std::size_t(row_bytes_ * height)) {}
  bool Get(std::int32_t x, std::int32_t y) const { return (Byte(x, y) >> (x & 7)) & 1; }
  void Set(std::int32_t x, std::int32_t y) { Byte(x, y) = std::uint8_t(Byte(x, y) | (1 << (x & 7))); }
  void Clear(std::int32_t x, std::int32_t y) { Byte(x, y) = std::uint8_t(Byte(x, y) & ~(1 << (x & 7))); }

 private:
  std::uint8_t& Byte(std::int32_t x, std::int32_t y) { return bits_[std::size_t(row_bytes_ * y + (x >> 3))]; }
  const std::uint8_t& Byte(std::int32_t x, std::int32_t y) const {
    return bits_[std::size_t(row_bytes_ * y + (x >> 3))];
  }
  std::int64_t row_bytes_;
  std::vector<std::uint8_t> bits_;
};

struct Seed {
  std::int32_t x, y;
};

// Clears in `open` every pixel 4-connected to a seed through open pixels (low areas that
// touch only at a corner stay apart, as with the flood fill's default), a span at a time:
// each span found pushes the first pixel of every open run beside it in the rows below and
// above. All seeds share the one pass.
void FloodFromSeeds(BitPlane& open, std::int32_t width, std::int32_t height, std::vector<Seed>& stack) {
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    if (!open.Get(seed.x, seed.y)) continue;
    std::int32_t left = seed.x, right = seed.x;
    while (left > 0 && open.Get(left - 1, seed.y)) --left;
    while (right < width - 1 && open.Get(right + 1, seed.y)) ++right;
    for (std::int32_t x = left; x <= right; ++x) open.Clear(x, seed.y);
    for (const std::int32_t y : {seed.y - 1, seed.y + 1}) {
      if (y < 0 || y >= height) continue;
      for (std::int32_t x = left; x <= right; ++x) {
        if (open.Get(x, y) && (x == left || !open.Get(x - 1, y))) stack.push_back(Seed{x, y});
      }
    }
  }
}

bool RemoveHoles(_tag_RS* rs, _rimage& soft_mask, std::uint8_t threshold) {
  const std::int32_t w = soft_mask.width, h = soft_mask.height;
  BitPlane low(w, h), open(w, h);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(w));
  RowProgress progress(rs, 2 * std::uint32_t(h));
  for (std::int32_t y = 0; y < h; ++y) {
    if (!ReadSoftLine(soft_mask, 0, y, w, false, line.data()) || !progress.Advance()) return false;
    for (std::int32_t x = 0; x < w; ++x) {
      if (line[std::size_t(x)] < threshold) low.Set(x, y), open.Set(x, y);
    }
  }
  // Every low pixel of the edge seeds the flood.
  std::vector<Seed> stack;
  for (std::int32_t x = 0; x < w; ++x) {
    stack.push_back(Seed{x, 0});
    if (h > 1) stack.push_back(Seed{x, h - 1});
  }
  for (std::int32_t y = 1; y < h - 1; ++y) {
    stack.push_back(Seed{0, y});
    if (w > 1) stack.push_back(Seed{w - 1, y});
  }
  FloodFromSeeds(open, w, h, stack);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) line[std::size_t(x)] = low.Get(x, y) && !open.Get(x, y) ? 0 : 255;
    if (!WriteSoftLine(soft_mask, 0, y, w, false, line.data()) || !progress.Advance()) return false;
  }
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPRemoveSoftMaskHoles(_tag_RS* rs, _rimage* soft_mask, uint8_t threshold) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::RemoveHoles(rs, *soft_mask, threshold));
  });
}
