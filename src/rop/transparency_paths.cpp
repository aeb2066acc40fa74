/*
 * Paints over an image that has a transparency image beside it, in two ways that both lend an
 * image other coverage for a single library call. The dissolve renders opacity and alpha into a
 * temporary 8-bit pattern, tile by tile through ScanlineCoverage and the row callbacks, then lends
 * that pattern to the image as its alpha while RIPScanTrans copies the colour. The clearing code
 * works the other way round: it moves the image's own mask and alpha into the transparency's
 * pixels, lends them to the transparency and paints zero on it. The functions outside the unnamed
 * namespace forward to the helpers in it.
 */
#include "rop/transparency_paths.h"

#include <algorithm>
#include <cstring>

#include "core/handles.h"
#include "core/no_op.h"
#include "core/random.h"
#include "rip/rop.h"
#include "rop/scanline_coverage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The only caller flags that ClearThrough passes on; it masks off every other bit.
constexpr std::uint32_t kCoverageFlags = kBlitUseSourceCoverage | kBlitIgnoreDestinationCoverage;

// Edges are inclusive and bottom is the lowest row number: an image 100 wide and 50 high gives
// left 0, top 49, right 99, bottom 0.
RRECT WholeOf(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

// The pattern's rows: the tile being written and its current row.
struct DissolveRows {
  TILE* tile = nullptr;
  std::uint8_t* row = nullptr;
};

// Tile data starts at the tile's bottom row, so with 256 bytes a row, a tile bottom of 128 and a
// piece bottom of 130 the first row lies 512 bytes in.
std::int32_t BeginDissolveRows(void* context, const RRECT* rect) {
  DissolveRows& rows = *static_cast<DissolveRows*>(context);
  rows.row = rows.tile->data + std::int64_t(rect->bottom - rows.tile->rect.bottom) * rows.tile->bytes_per_row;
  return 1;
}

// Keeps no row number, so it relies on rows being visited upwards, one at a time.
void NextDissolveRow(void* context) {
  DissolveRows& rows = *static_cast<DissolveRows*>(context);
  rows.row += rows.tile->bytes_per_row;
}

std::int32_t DissolveRow(void* context, std::int32_t x, std::int32_t, std::int32_t count,
                         const std::uint8_t* coverage) {
  DissolveRows& rows = *static_cast<DissolveRows*>(context);
  std::uint8_t* out = rows.row + (x - rows.tile->rect.left);
  // Null coverage means a fully covered span. Coverage 255 would pass every draw anyway, so the
  // fill gives the same bytes without advancing the generator.
  if (!coverage) {
    std::memset(out, 255, std::size_t(count));
  } else {
    DissolveThreshold(out, coverage, count);
  }
  return 1;
}

// Where an alpha source lies in the pattern, cut into `clip`; false when it misses it.
bool PlaceAlpha(const _rimage& alpha, std::int32_t x, std::int32_t y, const RRECT* rect, RRECT& placed,
                RRECT& clip) {
  placed = rect ? *rect : WholeOf(alpha);
  // Shrinks the caller's clip in place, so a second alpha is cut against what the first one left.
  return RIPOffsetRRect(&placed, x, y) && RIPIntersectRRect(&clip, &clip, &placed);
}

bool BuildPattern(_rimage* out, std::uint8_t opacity, _rimage* alpha_a, std::int32_t ax, std::int32_t ay,
                  const RRECT* alpha_a_rect, _rimage* alpha_b, std::int32_t bx, std::int32_t by,
                  const RRECT* alpha_b_rect) {
  if (!out || (out->type != kImageGray8 && out->type != kImageSoftMask8)) return false;
  // Clearing first makes the early returns below valid results: an alpha that misses the pattern
  // leaves it all 0, which counts as success.
  if (!RIPMemsetData(out, 0)) return false;
  RRECT clip = WholeOf(*out), placed_a{}, placed_b{};
  CoverageSources sources;
  if (alpha_a) {
    if (!PlaceAlpha(*alpha_a, ax, ay, alpha_a_rect, placed_a, clip)) return true;
    sources.alpha_a = alpha_a;
    sources.alpha_a_rect = &placed_a;
  }
  if (alpha_b) {
    if (!PlaceAlpha(*alpha_b, bx, by, alpha_b_rect, placed_b, clip)) return true;
    sources.alpha_b = alpha_b;
    sources.alpha_b_rect = &placed_b;
  }
  RenderStateHandle rs;
  // Full opacity needs no render state, so the handle stays empty and the coverage code receives
  // null.
  if (opacity < 255) {
    rs.reset(RIPCreateRS());
    if (!rs) return false;
    RIPSetOpacity(rs.get(), opacity);
  }
  DissolveRows rows;
  const ROWCALLBACKS callbacks{&rows, BeginDissolveRows, NextDissolveRow, DissolveRow,
                               NoOpSlot<RIPRowStepFn>};
  ScanlineCoverage coverage;
  bool ok = true;
  TileWalk walk(*out, clip, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    // The callbacks hold the address of `rows`, so changing its tile here redirects their writes
    // to the current piece.
    rows.tile = piece.tile;
    ok = coverage.Setup(rs.get(), &callbacks, &piece.rect, &piece.rect, sources) && coverage.Run(rs.get());
    if (!ok) break;
  }
  // Both checks are needed: the walk can fail by itself, and `ok` holds a coverage failure that
  // ended the loop early.
  return walk.Succeeded() && ok;
}

std::int32_t Dissolve(_rimage* image, const RRECT& area, _rimage* alpha_a, const RRECT* alpha_a_rect,
                      _rimage* transparency, const RRECT* transparency_rect, RMASK* mask_b,
                      const RRECT* mask_b_rect, _rimage* alpha_b, const RRECT* alpha_b_rect,
                      const CLR_COLORSPEC* color, std::uint8_t opacity, std::uint32_t flags) {
  const std::int32_t x = area.left, y = area.bottom;
  // Both edges belong to the area: columns 10 to 19 give a width of 10.
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  if (w < 1 || h < 1) return 1;
  // Declared before `borrowed`, so the image has its own alpha back before the pattern is
  // released.
  ImageHandle pattern(
      RIPCreateImageEx2(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!pattern) return 0;
  // The alpha sources lie in image pixels and the pattern's pixel (0, 0) is the area's
  // corner: their rectangles move with it, so that the pattern stays inside them as the
  // coverage of the other codes does.
  const bool built =
      BuildPattern(pattern.get(), opacity, alpha_b, -x, -y, alpha_b_rect, alpha_a, -x, -y, alpha_a_rect);
  if (!built) return 0;
  BorrowedCoverage borrowed(*image);
  borrowed.Alpha(pattern.get(), area);
  // Opacity and both alphas are already in the pattern. The render state is therefore null and the
  // source alpha flag is cleared, or they would count twice; the ignore flag is cleared because
  // the pattern, lent as destination alpha, must be obeyed.
  return RIPScanTrans(nullptr, image, transparency, transparency_rect, x, y, w, h, mask_b, mask_b_rect,
                      alpha_b, alpha_b_rect, color,
                      flags & ~std::uint32_t{kBlitUseSourceAlpha | kBlitIgnoreDestinationAlpha});
}

// `rect` moved by (dx, dy) into `out`; null stays null.
const RRECT* MovedRect(const RRECT* rect, std::int32_t dx, std::int32_t dy, RRECT& out) {
  // The result points into `out`, which must outlive it. Null comes back for a null input and also
  // for a move that fails.
  if (!rect) return nullptr;
  out = *rect;
  return RIPOffsetRRect(&out, dx, dy) ? &out : nullptr;
}

std::int32_t ClearThrough(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h, _rimage* transparency, const RRECT* transparency_rect, RMASK* mask,
                          const RRECT* mask_rect, _rimage* alpha, const RRECT* alpha_rect,
                          std::uint32_t flags) {
  if (!image || !transparency || w < 1 || h < 1) return 1;
  // The image's clip rectangle holds here as it does for every other code.
  RRECT area{x, std::int32_t(std::min<std::int64_t>(std::int64_t(y) + h - 1, INT32_MAX)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(x) + w - 1, INT32_MAX)), y};
  // The far edges were summed in 64 bits and capped at INT32_MAX, so a very large w or h cannot
  // wrap to a negative edge before this cut.
  if (!RIPIntersectRRect(&area, &area, &image->clip_rect)) return 1;
  // With the transparency placed at left 100, bottom 20, image pixel (105, 22) becomes its pixel
  // (5, 2).
  const std::int32_t ox = transparency_rect ? transparency_rect->left : 0;
  const std::int32_t oy = transparency_rect ? transparency_rect->bottom : 0;
  if (!RIPOffsetRRect(&area, -ox, -oy)) return 1;
  // Every rectangle moves with the area into the transparency's pixels.
  RRECT moved_mask{}, moved_alpha{}, own_mask{}, own_alpha{};
  mask_rect = MovedRect(mask_rect, -ox, -oy, moved_mask);
  alpha_rect = MovedRect(alpha_rect, -ox, -oy, moved_alpha);
  if ((mask && !mask_rect) || (alpha && !alpha_rect)) return 1;
  BorrowedCoverage borrowed(*transparency);
  // The transparency is the destination of the call below, so the image's coverage must sit on it
  // to act as destination coverage. A rectangle that cannot be moved is replaced by one whose
  // right edge is left of its left edge, which holds no pixel.
  borrowed.Mask(image->mask,
                MovedRect(&image->mask_rect, -ox, -oy, own_mask) ? own_mask : RRECT{0, -1, -1, 0});
  borrowed.Alpha(image->alpha,
                 MovedRect(&image->alpha_rect, -ox, -oy, own_alpha) ? own_alpha : RRECT{0, -1, -1, 0});
  const CLR_COLORSPEC clear{kColorModelGray, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
  return RIPScanlineROP(rs, transparency, area.left, area.bottom, area.right - area.left + 1,
                        area.top - area.bottom + 1, mask, mask_rect, alpha, alpha_rect, &clear,
                        flags & kCoverageFlags);
}

}  // namespace

// Coverage 127 passes for 128 of the 256 low bytes, so half the time; 255 always passes, and 0
// still passes when the low byte is 0. A draw is spent on each pixel whatever its coverage.
void DissolveThreshold(std::uint8_t* out, const std::uint8_t* coverage, std::int32_t count) {
  // One draw of the thread's generator a pixel, taken when its low byte is at most the
  // coverage, as the kernels' dissolve takes it.
  for (std::int32_t i = 0; i < count; ++i) out[i] = (NextRandom() & 255u) <= coverage[i] ? 255 : 0;
}

bool BuildDissolveAlpha(_rimage* out, std::uint8_t opacity, _rimage* alpha_a, std::int32_t ax,
                        std::int32_t ay, const RRECT* alpha_a_rect, _rimage* alpha_b, std::int32_t bx,
                        std::int32_t by, const RRECT* alpha_b_rect) {
  return BuildPattern(out, opacity, alpha_a, ax, ay, alpha_a_rect, alpha_b, bx, by, alpha_b_rect);
}

std::int32_t DissolveScanTrans(_rimage* image, const RRECT& area, _rimage* alpha_a, const RRECT* alpha_a_rect,
                               _rimage* transparency, const RRECT* transparency_rect, RMASK* mask_b,
                               const RRECT* mask_b_rect, _rimage* alpha_b, const RRECT* alpha_b_rect,
                               const CLR_COLORSPEC* color, std::uint8_t opacity, std::uint32_t flags) {
  return Dissolve(image, area, alpha_a, alpha_a_rect, transparency, transparency_rect, mask_b, mask_b_rect,
                  alpha_b, alpha_b_rect, color, opacity, flags);
}

std::int32_t ClearTransparencyThroughSource(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y,
                                            std::int32_t w, std::int32_t h, _rimage* transparency,
                                            const RRECT* transparency_rect, RMASK* mask,
                                            const RRECT* mask_rect, _rimage* alpha, const RRECT* alpha_rect,
                                            std::uint32_t flags) {
  return ClearThrough(rs, image, x, y, w, h, transparency, transparency_rect, mask, mask_rect, alpha,
                      alpha_rect, flags);
}

}  // namespace rip
