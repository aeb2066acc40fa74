/*
 * Turns runs of one row into painted pixels by way of one ROP painter, which is prepared once at
 * construction and then reused. Callers give drawing coordinates; the origin offset is taken off
 * just before a pixel is addressed, so the visible area is held both in image and in drawing
 * coordinates. A single run goes through the painter's span call. A batch of ordered runs takes
 * that same path when opacity, mask or alpha count, and otherwise is written tile by tile.
 */
#include "raster/primitives/span_target.h"

#include <algorithm>

#include "rip/tiles.h"
#include "tiles/tile_block.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {

bool VisibleArea(const _rimage& image, RRECT& out) {
  // Both ends are inclusive and rows count upwards, so the top is height - 1. The size tests come
  // first and leave `out` untouched for an image without pixels.
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  return image.width > 0 && image.height > 0 && IntersectRect(whole, image.clip_rect, out);
}

SpanTarget::SpanTarget(_tag_RS* rs, _rimage& image, const CLR_COLORSPEC& color, std::uint32_t mode)
    : rs_(rs), image_(&image), mode_(mode) {
  visible_ = VisibleArea(image, image_area_);
  if (!visible_) image_area_ = RRECT{0, 0, 0, 0};
  area_ = image_area_;
  // The painter is set up for the widest run Paint can cut. SetOrigin shifts the area but keeps
  // its width, so the painter stays valid after it.
  ready_ = SetUpRopSpanPainter(painter_, rs, image, std::max(area_.right - area_.left + 1, 1), color, mode);
}

void SpanTarget::SetOrigin(std::int64_t dx, std::int64_t dy) {
  dx_ = dx;
  dy_ = dy;
  // Always derived from the image area, so a second call replaces the first offset instead of
  // adding to it.
  area_ = RRECT{std::int32_t(image_area_.left + dx), std::int32_t(image_area_.top + dy),
                std::int32_t(image_area_.right + dx), std::int32_t(image_area_.bottom + dy)};
}

bool SpanTarget::Paint(std::int64_t left, std::int64_t right, std::int64_t y) {
  if (!visible_ || y < area_.bottom || y > area_.top) return true;
  // With dx 100 and an image area of columns 0 to 49, the area is 100 to 149: a run 120 to 200 is
  // cut to 120 to 149 and paints 30 pixels from image column 20.
  left = std::max<std::int64_t>(left, area_.left);
  right = std::min<std::int64_t>(right, area_.right);
  if (left > right) return true;
  // Tested after the cut, so a run that shows nothing succeeds even when the painter is not ready.
  if (!ready_) return false;
  return PaintRopSpan(painter_, rs_, std::int32_t(left - dx_), std::int32_t(y - dy_),
                      std::int32_t(right - left + 1));
}

}  // namespace rip

namespace rip {

namespace {

constexpr std::ptrdiff_t kRunsAhead = 8;

}  // namespace

bool SpanTarget::Unweighed() const {
  if (rs_ && (rs_->opacity & 255) < 255) return false;
  const bool ignored = (mode_ & kBlitIgnoreDestinationMask) && (mode_ & kBlitIgnoreDestinationAlpha);
  // One ignore bit alone is not enough while a mask or alpha image exists; such a batch goes run
  // by run.
  return ignored || (!image_->mask && !image_->alpha);
}

bool SpanTarget::PaintRuns(std::span<const RowSpan> runs) {
  if (!visible_ || runs.empty()) return true;
  if (!ready_) return false;
  if (!Unweighed()) {
    for (const RowSpan& run : runs) {
      if (!Paint(run.left, run.right, run.row)) return false;
    }
    return true;
  }
  if (painter_.nothing_to_do) return true;
  // The rectangle of the runs in image pixels, within the visible area.
  std::int64_t left = INT64_MAX, right = INT64_MIN;
  for (const RowSpan& run : runs) left = std::min(left, run.left), right = std::max(right, run.right);
  // The rows come from the first and last run because the runs are ordered by row; the columns
  // needed the scan above.
  const RRECT box{std::int32_t(std::max<std::int64_t>(left, area_.left) - dx_),
                  std::int32_t(std::min<std::int64_t>(runs.back().row, area_.top) - dy_),
                  std::int32_t(std::min<std::int64_t>(right, area_.right) - dx_),
                  std::int32_t(std::max<std::int64_t>(runs.front().row, area_.bottom) - dy_)};
  if (box.left > box.right || box.bottom > box.top) return true;
  RopPaint& paint = painter_.paint;
  // The runs over one tile's part `rect` of the box.
  const auto paint_piece = [&](TILE& tile, const RRECT& rect) {
    paint.tile = &tile;
    auto run = runs.begin();
    if (rect.bottom != box.bottom) {
      run = std::lower_bound(runs.begin(), runs.end(), std::int64_t(rect.bottom) + dy_,
                             [](const RowSpan& r, std::int64_t row) { return r.row < row; });
    }
    // The rows of a figure lie a row's bytes apart, beyond what the processor guesses: the row
    // a few runs on is asked for while this one is painted, and the first few before any.
    const auto ask_for = [&](const RowSpan& ahead) {
      const std::int64_t y = ahead.row - dy_;
      const std::int64_t l = std::max<std::int64_t>(ahead.left - dx_, rect.left);
      const std::int64_t r = std::min<std::int64_t>(ahead.right - dx_, rect.right);
      if (y > rect.top || l > r) return;
      const std::uint8_t* row = tile.data + (y - tile.rect.bottom) * std::int64_t(tile.bytes_per_row);
      const std::int64_t bits = paint.image_bits;
      __builtin_prefetch(row + ((bits * (l - tile.rect.left)) >> 3), 1);
      __builtin_prefetch(row + ((bits * (r - tile.rect.left)) >> 3), 1);
    };
    // With 20 runs, runs 0 to 7 are asked for here, painting run 0 asks for run 8, and run 11 for
    // the last one.
    for (auto ahead = run; ahead != runs.end() && ahead - run < kRunsAhead; ++ahead) ask_for(*ahead);
    for (; run != runs.end() && run->row - dy_ <= rect.top; ++run) {
      if (runs.end() - run > kRunsAhead) ask_for(run[kRunsAhead]);
      const std::int64_t l = std::max<std::int64_t>(run->left - dx_, rect.left);
      const std::int64_t r = std::min<std::int64_t>(run->right - dx_, rect.right);
      if (l > r) continue;
      const std::int64_t y = run->row - dy_;
      std::uint8_t* row = tile.data + (y - tile.rect.bottom) * std::int64_t(tile.bytes_per_row);
      if (paint.conversion) {
        paint.row = row;
        if (!PaintRopRow(&paint, std::int32_t(l), std::int32_t(y), std::int32_t(r - l + 1), nullptr))
          return false;
        continue;
      }
      // Straight into the row through the kernel, as the paint's row call would.
      const std::int64_t bits = std::int64_t(paint.image_bits) * (l - tile.rect.left);
      // At 1 bit a pixel, 13 pixels into the tile gives bit offset 5 in byte 1.
      paint.args.bit_offset = std::int32_t(bits & 7);
      paint.solid(paint.args, std::uint32_t(r - l + 1), row + (bits >> 3));
    }
    return true;
  };
  // The one block of an image outside the tile store needs no lock, so no walk: small figures
  // come by the thousand.
  if (RIPIsSingleTileImage(image_) && image_->tiles && image_->tiles[0]) {
    TILE& tile = image_->tiles[0][0];
    if (tile.data && !IsManagedTile(tile)) return paint_piece(tile, box);
  }
  TileWalk walk(*image_, box, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    if (!paint_piece(*piece.tile, piece.rect)) return false;
  }
  // The loop alone cannot tell a finished walk from one cut short, so the walk gives the verdict.
  return walk.Succeeded();
}

}  // namespace rip
