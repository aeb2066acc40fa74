#include "raster/primitives/antialiased.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/handles.h"
#include "core/mapping.h"
#include "core/tables.h"
#include "core/task_split.h"
#include "image/color_spec.h"
#include "image/pixel_painter.h"
#include "raster/primitives/span_target.h"
#include "rip/fill.h"
#include "rip/pixels.h"
#include "rip/rop.h"
#include "rop/rop_paint.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {

DPOINT PixelCentre(POINT p) { return {double(p.x) + 0.5, double(p.y) + 0.5}; }

void FloatRings::AddPixelRing(std::span<const POINT> ring) {
  for (const POINT& p : ring) points.push_back(PixelCentre(p));
  counts.push_back(std::int32_t(ring.size()));
}

void FloatRings::AddRing(std::span<const DPOINT> ring) {
  points.insert(points.end(), ring.begin(), ring.end());
  counts.push_back(std::int32_t(ring.size()));
}

void FloatRings::AddLine(POINT a, POINT b) { AddLine(PixelCentre(a), PixelCentre(b)); }

void FloatRings::AddLine(DPOINT a, DPOINT b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // Half a pixel along the line (u) and across it (v).
  const double ux = length > 0 ? (b.x - a.x) / length * 0.5 : 0.5,
               uy = length > 0 ? (b.y - a.y) / length * 0.5 : 0.0;
  const double vx = -uy, vy = ux;
  points.push_back({a.x - ux - vx, a.y - uy - vy});
  points.push_back({b.x + ux - vx, b.y + uy - vy});
  points.push_back({b.x + ux + vx, b.y + uy + vy});
  points.push_back({a.x - ux + vx, a.y - uy + vy});
  counts.push_back(4);
}

bool MapToFine(const _tag_RS& rs, std::span<const POINT> logical, std::vector<POINT>& out) {
  constexpr std::int64_t kFine = 256, kLimit = INT32_MAX / kFine;
  const auto fits = [](std::int64_t v) { return v >= -kLimit && v <= kLimit; };
  if (!fits(rs.device_extent_x) || !fits(rs.device_extent_y) || !fits(rs.device_origin.x) ||
      !fits(rs.device_origin.y)) {
    return false;
  }
  _tag_RS fine = rs;
  RIPSetMapMode(&fine, rs.logical_extent_x, rs.logical_extent_y, rs.device_extent_x * std::int32_t(kFine),
                rs.device_extent_y * std::int32_t(kFine));
  fine.device_origin =
      POINT{rs.device_origin.x * std::int32_t(kFine), rs.device_origin.y * std::int32_t(kFine)};
  out.clear();
  for (const POINT& p : logical) {
    const POINT whole = LogToDev(rs, p);
    if (!fits(whole.x) || !fits(whole.y)) return false;
    out.push_back(LogToDev(fine, p));
  }
  return true;
}

bool MapToSubpixels(const _tag_RS& rs, std::span<const POINT> logical, std::vector<DPOINT>& out) {
  std::vector<POINT> fine;
  if (!MapToFine(rs, logical, fine)) return false;
  out.clear();
  for (const POINT& q : fine) out.push_back({double(q.x) / 256.0, double(q.y) / 256.0});
  return true;
}

POINT PixelOfFine(POINT fine) {
  return POINT{std::int32_t(FloorDiv(fine.x, 256)), std::int32_t(FloorDiv(fine.y, 256))};
}

bool DeviceBox(std::span<const POINT> points, bool fine, RRECT& out) {
  if (points.empty()) return false;
  const POINT first = fine ? PixelOfFine(points[0]) : points[0];
  out = RRECT{first.x, first.y, first.x, first.y};
  for (const POINT& q : points) {
    const POINT p = fine ? PixelOfFine(q) : q;
    out.left = std::min(out.left, p.x);
    out.right = std::max(out.right, p.x);
    out.bottom = std::min(out.bottom, p.y);
    out.top = std::max(out.top, p.y);
  }
  return true;
}

bool CoverArea(const _rimage& image, const RRECT& box, RRECT& out) {
  // Two pixels on each side: the widest footprint reaches that far from its walk.
  constexpr std::int32_t kReach = 2;
  const auto widen = [](std::int32_t v, std::int32_t by) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(v) + by, INT32_MIN, INT32_MAX));
  };
  RRECT visible{};
  const RRECT wide{widen(box.left, -kReach), widen(box.top, kReach), widen(box.right, kReach),
                   widen(box.bottom, -kReach)};
  return VisibleArea(image, visible) && IntersectRect(wide, visible, out);
}

namespace {

// The edges of one ring of three or more points, each from its lower end to its upper end.
void CoverRingEdges(FigureCover& cover, CrossingList& crossings, std::span<const POINT> ring, bool fine,
                    const FalloffProfileView& profile) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    POINT a = ring[i], b = ring[(i + 1) % ring.size()];
    const POINT pa = fine ? PixelOfFine(a) : a, pb = fine ? PixelOfFine(b) : b;
    if (pa.x == pb.x && pa.y == pb.y) {
      // An edge within one pixel: that pixel whole, or in 1/256 pixel nothing.
      if (!fine) cover.fringe.Plot(pa.x, pa.y, 255);
      continue;
    }
    const std::int32_t winding = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
    if (winding <= 0) std::swap(a, b);
    if (fine)
      WalkSubpixelEdge(cover.fringe, crossings, a, b, winding, 255, profile);
    else
      WalkAntialiasedEdge(cover.fringe, crossings, a, b, winding, profile);
  }
}

}  // namespace

bool CoverRings(FigureCover& cover, std::span<const POINT> points, std::span<const std::int32_t> counts,
                FillRule rule, bool fine) {
  FalloffProfileView edge_profile, line_profile;
  if (!GetFalloffProfile(2, edge_profile) || !GetFalloffProfile(1, line_profile)) return false;
  RRECT box{}, work{};
  if (!DeviceBox(points, fine, box)) return true;
  cover.box = box;
  if (!IntersectRect(box, cover.fringe.Area(), work)) return true;
  CrossingList crossings(work);
  // Room for a crossing in every row of the work that each edge spans, so the list never moves
  // as it grows.
  std::size_t most = 0;
  for (std::size_t r = 0, at = 0; r < (counts.empty() ? 1 : counts.size()); ++r) {
    const std::size_t n = counts.empty() ? points.size() : std::size_t(counts[r]);
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t ya = fine ? PixelOfFine(points[at + i]).y : points[at + i].y;
      const std::int64_t yb = fine ? PixelOfFine(points[at + (i + 1) % n]).y : points[at + (i + 1) % n].y;
      const std::int64_t low = std::max<std::int64_t>(std::min(ya, yb), work.bottom);
      const std::int64_t high = std::min<std::int64_t>(std::max(ya, yb), work.top);
      if (low <= high) most += std::size_t(high - low + 1);
    }
    at += n;
  }
  crossings.Reserve(most);
  std::vector<RowSpan> singles;
  bool polygons = false;
  std::size_t first = 0;
  for (std::size_t r = 0; r < (counts.empty() ? 1 : counts.size()); ++r) {
    const std::size_t n = counts.empty() ? points.size() : std::size_t(counts[r]);
    const std::span<const POINT> ring = points.subspan(first, n);
    first += n;
    if (n == 1) {
      const POINT p = fine ? PixelOfFine(ring[0]) : ring[0];
      if (p.x >= work.left && p.x <= work.right && p.y >= work.bottom && p.y <= work.top)
        singles.push_back({p.y, p.x, p.x});
    } else if (n == 2) {
      if (fine)
        WalkSubpixelLine(cover.fringe, ring[0], ring[1], 255, line_profile);
      else
        WalkAntialiasedLine(cover.fringe, ring[0], ring[1], false, false, line_profile);
    } else {
      polygons = true;
      CoverRingEdges(cover, crossings, ring, fine, edge_profile);
    }
  }
  // The interior leaves out the figure's lowest and highest rows, which only its edges reach.
  std::vector<RowSpan> interior;
  if (polygons) {
    interior.reserve(crossings.Count() / 2);
    std::vector<RowRun> runs;
    for (CrossingList::Rows rows(crossings); rows.Next();) {
      const std::int64_t row = rows.Row();
      if (row <= box.bottom || row >= box.top) continue;
      runs.clear();
      InteriorRuns(rows.Crossings(), rule, runs);
      for (const RowRun& run : runs) {
        const std::int64_t l = std::max<std::int64_t>(run.left, work.left);
        const std::int64_t r = std::min<std::int64_t>(run.right, work.right);
        if (l <= r) interior.push_back({row, l, r});
      }
    }
  }
  // The interior comes row by row, its runs apart and from left to right; single points join it
  // so that each pixel lies in one run.
  cover.interior.clear();
  if (singles.empty()) {
    cover.interior.swap(interior);
    return true;
  }
  interior.insert(interior.end(), singles.begin(), singles.end());
  std::sort(interior.begin(), interior.end(), [](const RowSpan& a, const RowSpan& b) {
    return a.row != b.row ? a.row < b.row : a.left < b.left;
  });
  for (const RowSpan& run : interior) {
    if (!cover.interior.empty() && cover.interior.back().row == run.row &&
        run.left <= cover.interior.back().right + 1) {
      cover.interior.back().right = std::max(cover.interior.back().right, run.right);
    } else {
      cover.interior.push_back(run);
    }
  }
  return true;
}

bool CoverChain(FigureCover& cover, std::span<const POINT> points, bool closed, bool skip_last, bool fine) {
  FalloffProfileView profile;
  if (!GetFalloffProfile(1, profile)) return false;
  const std::size_t segments = closed ? points.size() : points.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const POINT a = points[i], b = points[(i + 1) % points.size()];
    if (fine)
      WalkSubpixelLine(cover.fringe, a, b, 255, profile);
    else
      WalkAntialiasedLine(cover.fringe, a, b, false, skip_last, profile);
  }
  return true;
}

namespace {

// The interior runs of each row of the fringe's area.
class InteriorRows {
 public:
  explicit InteriorRows(const FigureCover& cover) : cover_(cover) {
    const RRECT& area = cover.fringe.Area();
    starts_.assign(std::size_t(std::int64_t(area.top) - area.bottom + 2), 0);
    for (const RowSpan& run : cover.interior) ++starts_[std::size_t(run.row - area.bottom) + 1];
    for (std::size_t r = 1; r < starts_.size(); ++r) starts_[r] += starts_[r - 1];
  }
  // The interior runs of rows bottom .. top.
  std::span<const RowSpan> Runs(std::int64_t bottom, std::int64_t top) const {
    const std::int64_t first = cover_.fringe.Area().bottom;
    const std::size_t from = starts_[std::size_t(bottom - first)], to = starts_[std::size_t(top - first) + 1];
    return std::span(cover_.interior).subspan(from, to - from);
  }
  // Tells see(x, value) of the fringe's pixels of row y in [left, right] outside the interior.
  template <class See>
  void EachFringePixel(std::int64_t y, std::int64_t left, std::int64_t right, See see) const {
    const std::size_t r = std::size_t(y - cover_.fringe.Area().bottom);
    std::int64_t from = left;
    for (std::size_t i = starts_[r]; i < starts_[r + 1] && from <= right; ++i) {
      const RowSpan& run = cover_.interior[i];
      if (run.right < from) continue;
      if (run.left > from) cover_.fringe.EachInRow(y, from, std::min<std::int64_t>(run.left - 1, right), see);
      from = run.right + 1;
    }
    if (from <= right) cover_.fringe.EachInRow(y, from, right, see);
  }
  // The same as runs of neighbouring pixels: see(x, values, n).
  template <class See>
  void EachFringeRun(std::int64_t y, std::int64_t left, std::int64_t right, std::vector<std::uint8_t>& spare,
                     See see) const {
    const std::size_t r = std::size_t(y - cover_.fringe.Area().bottom);
    std::int64_t from = left;
    for (std::size_t i = starts_[r]; i < starts_[r + 1] && from <= right; ++i) {
      const RowSpan& run = cover_.interior[i];
      if (run.right < from) continue;
      if (run.left > from)
        cover_.fringe.EachRunInRow(y, from, std::min<std::int64_t>(run.left - 1, right), spare, see);
      from = run.right + 1;
    }
    if (from <= right) cover_.fringe.EachRunInRow(y, from, right, spare, see);
  }

 private:
  const FigureCover& cover_;
  std::vector<std::size_t> starts_;
};

// The least part of a figure worth a task of its own: its fringe costs some nanoseconds a
// pixel, several times a plain fill's. A figure is cut into one piece a thread at most: a
// piece sets up its own paint, and on a busy machine every further piece is another wait.
constexpr std::int64_t kLeastFigurePiecePixels = std::int64_t{1} << 17;

// Holds the tiles of one tile row locked, each from the first pixel reached in it, until the
// rows reach the next tile row: runs given row by row upwards lock each tile they meet once.
class TileRowCursor {
 public:
  explicit TileRowCursor(_rimage& image)
      : image_(image),
        held_(std::size_t((std::int64_t(image.width) + image.tile_width - 1) / image.tile_width)) {}
  ~TileRowCursor() { Release(); }
  TileRowCursor(const TileRowCursor&) = delete;
  TileRowCursor& operator=(const TileRowCursor&) = delete;

  // The tile of pixel (x, y), locked for writing; null when the lock fails. The runs of a row
  // mostly stay in the tile of the one before.
  TILE* At(std::int32_t x, std::int32_t y) {
    if (last_ && x >= last_->rect.left && x <= last_->rect.right && y >= last_->rect.bottom &&
        y <= last_->rect.top) {
      return last_;
    }
    const std::int32_t tile_row = y / image_.tile_height;
    if (tile_row != tile_row_ && !Release()) return nullptr;
    tile_row_ = tile_row;
    TILE*& held = held_[std::size_t(x / image_.tile_width)];
    if (!held) {
      TILE* tile = GetTileRecordAt(&image_, x, y);
      if (!tile || !LockTileWithMode(tile, kLockReadWrite)) return nullptr;
      held = tile;
    }
    last_ = held;
    return held;
  }
  // Unlocks every held tile; false when an unlock failed.
  bool Release() {
    bool ok = true;
    last_ = nullptr;
    for (TILE*& tile : held_) {
      if (tile && RIPUnlockTile(tile) == 0) ok = false;
      tile = nullptr;
    }
    return ok;
  }

 private:
  _rimage& image_;
  std::vector<TILE*> held_;
  TILE* last_ = nullptr;  // the tile of the last pixel asked for, held
  std::int32_t tile_row_ = -1;
};

// Paints the fringe's coverage (its values weighed by the opacity) of rows bottom .. top into
// the tiles, run by run of neighbouring pixels, where neither mask nor alpha image takes part.
bool PaintFringeIntoTiles(_tag_RS& rs, _rimage& image, const FigureCover& cover, const InteriorRows& rows,
                          const CLR_COLORSPEC& color, std::int64_t bottom, std::int64_t top) {
  RopPaint paint;
  paint.coverage_needed = true;
  switch (PrepareRopPaint(paint, image, color, rs.rop, rs.color_info)) {
    case PaintPlan::kFailed:
      return false;
    case PaintPlan::kNothingToDo:
      return true;
    case PaintPlan::kPaint:
      break;
  }
  const RRECT& area = cover.fringe.Area();
  const std::uint32_t opacity = rs.opacity & 255;
  std::vector<std::uint8_t> coverage(std::size_t(std::int64_t(area.right) - area.left + 1)), spare;
  TileRowCursor cursor(image);
  bool ok = true;
  std::int64_t y = 0;
  const auto paint_run = [&](std::int64_t start, const std::uint8_t* values, std::int64_t count) {
    // A run may cross tile columns: one kernel call for each part.
    std::int64_t done = 0;
    while (ok && done < count) {
      const std::int32_t x = std::int32_t(start + done);
      TILE* tile = cursor.At(x, std::int32_t(y));
      if (!tile) {
        ok = false;
        break;
      }
      const std::int64_t n = std::min<std::int64_t>(count - done, std::int64_t(tile->rect.right) - x + 1);
      paint.tile = tile;
      paint.row = tile->data + (y - tile->rect.bottom) * std::int64_t(tile->bytes_per_row);
      if (!PaintRopRow(&paint, x, std::int32_t(y), std::int32_t(n), values + done)) ok = false;
      done += n;
    }
  };
  for (y = bottom; y <= top && ok; ++y) {
    rows.EachFringeRun(y, area.left, area.right, spare,
                       [&](std::int64_t x, const std::uint8_t* values, std::int64_t count) {
                         if (!ok) return;
                         // At full opacity the fringe's own values are the coverage.
                         if (opacity == 255) return paint_run(x, values, count);
                         for (std::int64_t i = 0; i < count; ++i)
                           coverage[std::size_t(i)] = Div255Entry(values[i] * opacity);
                         paint_run(x, coverage.data(), count);
                       });
  }
  return cursor.Release() && ok;
}

// Plots the fringe pixel by pixel under the image's mask and alpha image, or, on a soft mask
// in the sub-pixel mode, as grey values combined by the rule.
bool PlotFringe(_tag_RS& rs, _rimage& image, const FigureCover& cover, const InteriorRows& rows,
                const CLR_COLORSPEC& color, FringeRule rule) {
  CLR_COLORSPEC converted{};
  if (!ConvertColorSpecForImage(rs.color_info, converted, image, color)) return false;
  const std::uint32_t grey_rop = rule == FringeRule::kAddGray       ? kRopAdd
                                 : rule == FringeRule::kLighterGray ? kRopLighten
                                                                    : kRopDarken;
  const bool coverage = rule == FringeRule::kCoverage;
  std::unique_ptr<PixelPainter, void (*)(PixelPainter*)> painter(
      CreatePixelPainter(&image, color, coverage ? rs.rop : grey_rop, rs.color_info), DestroyPixelPainter);
  if (!painter) return false;
  const std::uint32_t opacity = rs.opacity & 255, grey = converted.components.bytes[0];
  bool ok = true;
  const RRECT& area = cover.fringe.Area();
  for (std::int64_t y = area.bottom; y <= area.top && ok; ++y) {
    rows.EachFringePixel(y, area.left, area.right, [&](std::int64_t x, std::uint8_t v) {
      if (!ok) return;
      if (coverage) {
        const std::uint8_t weight = Div255Entry(v * opacity);
        ok = weight == 0 || painter->Plot(std::int32_t(x), std::int32_t(y), nullptr, weight);
        return;
      }
      CLR_COLORSPEC spec{};
      spec.model = kColorModelGray;
      spec.format = kColorSpecFormat;
      spec.components.bytes[0] =
          rule == FringeRule::kDarkerGray ? Div255Entry((255u - v) * grey) : Div255Entry(v * grey);
      ok = painter->Plot(std::int32_t(x), std::int32_t(y), &spec, 255);
    });
  }
  return ok;
}

// The cover as a soft mask over the figure's box (what of it shows), through which the fill is
// laid; the fringe beyond the box is left out, so a fountain spans the figure's own box.
bool LayFillThroughCover(_tag_RS& rs, _rimage& image, const FigureCover& cover, const InteriorRows& rows) {
  RRECT area{};
  if (!IntersectRect(cover.fringe.Area(), cover.box, area)) return true;
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h), 0);
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return bytes.data() + std::size_t(y - area.bottom) * std::size_t(w) + std::size_t(x - area.left);
  };
  for (std::int64_t y = area.bottom; y <= area.top; ++y)
    rows.EachFringePixel(y, area.left, area.right, [&](std::int64_t x, std::uint8_t v) { *at(x, y) = v; });
  for (const RowSpan& run : cover.interior) {
    if (run.row >= area.bottom && run.row <= area.top)
      std::fill(at(std::max<std::int64_t>(run.left, area.left), run.row),
                at(std::min<std::int64_t>(run.right, area.right), run.row) + 1, 255);
  }
  ImageHandle soft(RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  if (!soft || !RIPSetImageData(soft.get(), 0, 0, w, h, std::uint32_t(w), bytes.data(), kRopCopy))
    return false;
  const POINT corner{area.left, area.bottom};
  const RRECT part{0, h - 1, w - 1, 0};
  return RIPFillWithMask(&rs, &image, nullptr, soft.get(), &corner, &part) != 0;
}

}  // namespace

bool LayCover(_tag_RS& rs, _rimage& image, FigureCover& cover, const CLR_COLORSPEC* color, FringeRule rule) {
  cover.fringe.Settle();
  const InteriorRows rows(cover);
  if (!color) return LayFillThroughCover(rs, image, cover, rows);
  const auto paint_interior = [&](_tag_RS& own, std::span<const RowSpan> runs) {
    if (runs.empty()) return true;
    SpanTarget target(&own, image, *color, own.rop);
    return target.Ready() && target.PaintRuns(runs);
  };
  // The fringe first; it lets go of its tiles before the interior is painted.
  const bool unweighed = (rs.rop & kBlitIgnoreDestinationMask && rs.rop & kBlitIgnoreDestinationAlpha) ||
                         (!image.mask && !image.alpha);
  if (rule != FringeRule::kCoverage || !unweighed)
    return PlotFringe(rs, image, cover, rows, *color, rule) && paint_interior(rs, cover.interior);
  // Every pixel is painted once, by the fringe or by the interior, so runs of rows are
  // independent: a large figure's rows are cut into tasks on the tile grid. A figure whose
  // render state has a progress callback is drawn on the calling thread: a figure reports no
  // progress, and a task group would.
  const RRECT& area = cover.fringe.Area();
  auto lay = [&](const RRECT& rows_of, _tag_RS& own) {
    return PaintFringeIntoTiles(own, image, cover, rows, *color, rows_of.bottom, rows_of.top) &&
           paint_interior(own, rows.Runs(rows_of.bottom, rows_of.top));
  };
  if (!rs.progress) {
    const auto piece = [](void* context, const RRECT& part, _tag_RS& own) {
      return (*static_cast<decltype(lay)*>(context))(part, own);
    };
    const std::int64_t pixels =
        (std::int64_t(area.right) - area.left + 1) * (std::int64_t(area.top) - area.bottom + 1);
    RRECT parts[kMostPieces];
    const int wanted = SplitPieceCount(pixels, kLeastFigurePiecePixels);
    const int count = wanted < 2 ? 1 : CutAreaOnGrid(image, area, wanted, true, parts);
    const std::int32_t status = count < 2 ? kTaskNoPool : RunRectPieces(count, parts, &rs, piece, &lay);
    if (status != kTaskNoPool) return status == kTaskOk;
  }
  return lay(area, rs);
}

bool PaintCoverage(_tag_RS& rs, _rimage& image, const FloatRings& rings, FillRule rule,
                   const CLR_COLORSPEC* color) {
  RRECT bounds{}, visible{}, work{};
  if (!CoverageBounds(rings.points, bounds) || !VisibleArea(image, visible) ||
      !IntersectRect(bounds, visible, work)) {
    return true;
  }
  CoverageRaster raster(work);
  std::size_t first = 0;
  for (const std::int32_t n : rings.counts) {
    raster.AddRing(std::span(rings.points).subspan(first, std::size_t(n)));
    first += std::size_t(n);
  }
  const std::span<const std::uint8_t> coverage = raster.Coverage(rule);
  const std::int32_t w = work.right - work.left + 1, h = work.top - work.bottom + 1;
  ImageHandle soft(RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  if (!soft || !RIPSetImageData(soft.get(), 0, 0, w, h, std::uint32_t(w), coverage.data(), kRopCopy))
    return false;
  if (color) {
    const RRECT placed{work.left, work.top, work.right, work.bottom};
    return RIPScanlineROP(&rs, &image, work.left, work.bottom, w, h, nullptr, nullptr, soft.get(), &placed,
                          color,
                          (rs.rop & ~std::uint32_t{kBlitUseSourceCoverage}) | kBlitUseSourceAlpha) != 0;
  }
  const POINT corner{work.left, work.bottom};
  const RRECT part{0, h - 1, w - 1, 0};
  return RIPFillWithMask(&rs, &image, nullptr, soft.get(), &corner, &part) != 0;
}

}  // namespace rip
