// Subdivision into 1 bit: the white pixels of a block are counted from its brightness, then
// handed down a tree of halvings, each half taking its share by its own brightness, until
// single pixels remain. The count of white pixels is kept per block.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "color/dither_render_mode.h"
#include "convert/dithered_conversions.h"
#include "convert/image_rows.h"
#include "core/door.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

struct RectCount {
  RRECT rect;
  std::uint32_t count;
};

std::int64_t Area(const RRECT& r) { return std::int64_t{r.right - r.left + 1} * (r.top - r.bottom + 1); }

// Cuts across the longer side (columns when square); the first half is the lower or the right one.
void SplitRectAlongLongerSide(const RRECT& r, RRECT& first, RRECT& second) {
  first = second = r;
  if (r.top - r.bottom > r.right - r.left) {
    const std::int32_t m = (r.bottom + r.top) >> 1;
    first.top = m;
    second.bottom = m + 1;
  } else {
    const std::int32_t m = (r.left + r.right) >> 1;
    first.left = m + 1;
    second.right = m;
  }
}

// The grey bytes of a rectangle inside a locked tile.
std::uint64_t SumBlock(const TILE& tile, const RRECT& r) {
  std::uint64_t sum = 0;
  for (std::int32_t y = r.bottom; y <= r.top; ++y) {
    const std::uint8_t* row =
        tile.data + std::int64_t{y - tile.rect.bottom} * tile.bytes_per_row - tile.rect.left;
    for (std::int32_t x = r.left; x <= r.right; ++x) sum += row[x];
  }
  return sum;
}

// Cuts a run to the image: a negative start shortens it, and it ends at the image's edge.
void ClipRunToImage(std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h, std::int32_t image_w,
                    std::int32_t image_h) {
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  w = std::min(w, image_w - x);
  h = std::min(h, image_h - y);
}

// Ends the walk on every way out, so that no tile stays locked when the queue cannot grow (a
// walk ended already is left as it is).
class WalkEnd {
 public:
  explicit WalkEnd(TILEREGION& walk) : walk_(walk) {}
  ~WalkEnd() { EndTileWalk(walk_); }
  WalkEnd(const WalkEnd&) = delete;
  WalkEnd& operator=(const WalkEnd&) = delete;

 private:
  TILEREGION& walk_;
};

bool Subdivide(_tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
               std::int32_t height, _rimage* src, std::int32_t src_x, std::int32_t src_y) {
  if (rs == nullptr || dst == nullptr || src == nullptr) return false;
  const double bias = std::min(ClampIntensity(rs->dither_intensity) * 0.005, 0.99);
  const std::int32_t dx = src_x - dst_x, dy = src_y - dst_y;
  ClipRunToImage(dst_x, dst_y, width, height, dst->width, dst->height);
  src_x = dst_x + dx, src_y = dst_y + dy;
  ClipRunToImage(src_x, src_y, width, height, src->width, src->height);
  dst_x = src_x - dx, dst_y = src_y - dy;
  if (width < 1 || height < 1) return true;
  const RRECT region{src_x, src_y + height - 1, src_x + width - 1, src_y};

  std::deque<RectCount> queue;
  std::vector<std::uint8_t> bits;
  TILEREGION walk{};
  ResetTileRegion(walk);
  const WalkEnd end(walk);
  bool ok = true;
  for (TILE* tile = BeginTileWalk(walk, src, region, kLockRead); tile != nullptr && ok;
       tile = NextTileInWalk(walk)) {
    RRECT block{};
    if (!IntersectRect(region, tile->rect, block)) continue;
    const std::int32_t bw = block.right - block.left + 1, bh = block.top - block.bottom + 1;
    const std::int64_t n = Area(block);
    // As many white pixels as the block's brightness holds: S / 255, rounded by the bias.
    const double brightness = static_cast<double>(SumBlock(*tile, block)) / 255.0 + bias;
    const auto k =
        static_cast<std::uint32_t>(std::min<double>(std::floor(brightness), static_cast<double>(n)));
    const std::int32_t row_bytes = (bw + 7) / 8;
    bits.assign(static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(bh), 0);
    queue.clear();
    queue.push_back({block, k});
    while (!queue.empty()) {
      const RectCount item = queue.front();
      queue.pop_front();
      const RRECT& r = item.rect;
      if (r.left == r.right && r.bottom == r.top) {
        if (item.count != 0) {
          const std::int32_t x = r.left - block.left, y = r.bottom - block.bottom;
          bits[static_cast<std::size_t>(y * row_bytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
        continue;
      }
      RRECT first{}, second{};
      SplitRectAlongLongerSide(r, first, second);
      const std::uint64_t s1 = SumBlock(*tile, first), s2 = SumBlock(*tile, second);
      const auto a1 = static_cast<std::uint32_t>(Area(first)), a2 = static_cast<std::uint32_t>(Area(second));
      std::uint32_t c1 = 0;
      if (s1 + s2 != 0) {
        const double share = static_cast<double>(s1) * item.count / static_cast<double>(s1 + s2) + bias;
        c1 = static_cast<std::uint32_t>(std::min<double>(std::floor(share), a1));
      }
      c1 = std::min(c1, item.count);
      std::uint32_t c2 = item.count - c1;
      if (c2 > a2) c1 = item.count - a2, c2 = a2;
      queue.push_back({first, c1});
      queue.push_back({second, c2});
    }
    for (std::int32_t y = 0; y < bh && ok; ++y) {
      ok = WriteImageBits(*dst, block.left - dx, block.bottom + y - dy, bw,
                          &bits[static_cast<std::size_t>(y * row_bytes)]);
    }
  }
  const bool walked = EndTileWalk(walk);
  return ok && walked && walk.error == kTileRegionOk;
}

}  // namespace

// The queue and the rows are containers: a converter cannot throw, so exhausted memory fails
// the call.
RIP_DITHER_CONVERTER(DitherConvertGrayToBWSubdivide) {
  return Door(false, [&] { return Subdivide(rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); });
}

}  // namespace rip
