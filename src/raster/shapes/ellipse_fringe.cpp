#include "raster/shapes/ellipse_fringe.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/rgb_spec.h"
#include "core/row_progress.h"
#include "raster/shapes/ellipse_smooth.h"
#include "rip/rop.h"
#include "rop/rop_paint.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// One row of the quadrant, by its offset from the centre: the run inside the figure reaches
// offset `run` (-1: none) and the hole of a ring offset `hole`; the pixels the walks plotted lie
// in lo .. hi, whose values start at `at` in the window store.
struct FringeRow {
  std::int64_t lo = INT64_MAX, hi = -1;
  std::int64_t run = -1, hole = -1;
  std::size_t at = 0;

  bool HasWindow() const { return lo <= hi; }
};

// The rows of the quadrant that can show, offsets first .. first + size - 1.
class FringeRows {
 public:
  FringeRows(std::int64_t first, std::int64_t last)
      : first_(first), rows_(std::size_t(std::max<std::int64_t>(last - first + 1, 0))) {}
  FringeRow* At(std::int64_t y) {
    return y >= first_ && std::size_t(y - first_) < rows_.size() ? &rows_[std::size_t(y - first_)] : nullptr;
  }
  std::vector<FringeRow>& All() { return rows_; }

 private:
  std::int64_t first_;
  std::vector<FringeRow> rows_;
};

// What a walk did, in its order: a pixel plotted with a coverage, or the run of a row.
struct WalkStep {
  std::int32_t x, y;
  std::uint8_t coverage;  // 0: the run of row y reaching offset x
  bool hole;              // the inner ellipse of a ring, which paints 0
};

// Keeps the steps of the walks over the rows that can show.
class StepRecorder {
 public:
  StepRecorder(std::vector<WalkStep>& steps, std::int64_t first, std::int64_t last, bool hole)
      : steps_(steps), first_(first), last_(last), hole_(hole) {}
  bool Plot(std::int32_t x, std::int32_t y, std::uint8_t v) {
    if (y >= first_ && y <= last_) steps_.push_back({x, y, v, hole_});
    return true;
  }
  bool Rows(std::int32_t y, std::int32_t x) { return Plot(x, y, 0); }

 private:
  std::vector<WalkStep>& steps_;
  std::int64_t first_, last_;
  bool hole_;
};

// How one grey paints a soft mask pixel with a coverage: the soft mask's own copy kernels.
struct MaskInk {
  RopPaint paint;
  bool Prepare(_rimage& probe, std::uint8_t grey) {
    const CLR_COLORSPEC spec = GraySpec(grey);
    return PrepareRopPaint(paint, probe, spec, kRopCopy, nullptr) == PaintPlan::kPaint && !paint.conversion;
  }
  void Apply(std::uint8_t* pixel, std::uint8_t coverage) {
    paint.args.bit_offset = 0;
    if (coverage < 255) {
      paint.coverage(paint.args, 1, pixel, &coverage);
    } else {
      paint.solid(paint.args, 1, pixel);
    }
  }
};

// Where each row's run ends and which pixels the walks plotted; then the plots and runs
// again, in their order, into each row's window.
bool FillWindows(const std::vector<WalkStep>& steps, FringeRows& rows, std::vector<std::uint8_t>& store) {
  for (const WalkStep& step : steps) {
    FringeRow& row = *rows.At(step.y);
    if (step.coverage) {
      row.lo = std::min<std::int64_t>(row.lo, step.x), row.hi = std::max<std::int64_t>(row.hi, step.x);
    } else {
      std::int64_t& end = step.hole ? row.hole : row.run;
      end = std::max<std::int64_t>(end, step.x);
    }
  }
  std::size_t total = 0;
  for (FringeRow& row : rows.All()) {
    row.at = total;
    if (row.HasWindow()) total += std::size_t(row.hi - row.lo + 1);
  }
  store.assign(total, 0);
  ImageHandle probe(RIPCreateImageEx(kImageSoftMask8, 1, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  MaskInk full, clear;
  if (!probe || !full.Prepare(*probe, 255) || !clear.Prepare(*probe, 0)) return false;
  for (const WalkStep& step : steps) {
    const FringeRow& row = *rows.At(step.y);
    if (step.coverage) {
      (step.hole ? clear : full).Apply(&store[row.at + std::size_t(step.x - row.lo)], step.coverage);
    } else if (row.HasWindow() && step.x >= row.lo) {
      const std::int64_t end = std::min<std::int64_t>(step.x, row.hi);
      std::fill_n(store.begin() + std::ptrdiff_t(row.at), end - row.lo + 1, step.hole ? 0 : 255);
    }
  }
  return true;
}

// A run of one image row: full coverage, or the coverage values at `values`.
struct LaidRun {
  std::int64_t left, right;
  const std::uint8_t* values;  // null: full
};

// Paints pixels left .. right of the current row of `paint` by `values`: nothing where a value
// is 0, the plain kernel over runs of 255, the coverage kernel over the rest.
bool PaintValues(RopPaint& paint, std::int32_t y, std::int64_t left, std::int64_t right,
                 const std::uint8_t* values) {
  std::int64_t i = 0;
  const std::int64_t n = right - left + 1;
  while (i < n) {
    const std::uint8_t v = values[i];
    std::int64_t j = i + 1;
    if (v == 0 || v == 255) {
      while (j < n && values[j] == v) ++j;
    } else {
      while (j < n && values[j] != 0 && values[j] != 255) ++j;
    }
    if (v != 0 &&
        !PaintRopRow(&paint, std::int32_t(left + i), y, std::int32_t(j - i), v == 255 ? nullptr : values + i))
      return false;
    i = j;
  }
  return true;
}

// The runs of one row of the figure in image order: the window's values on both sides of the
// centre and the full stretches around them.
class RowLayout {
 public:
  RowLayout(POINT centre, const EllipseAxes& axes) : cx_(centre.x), ew_(axes.even_w ? 1 : 0) {}

  const std::vector<LaidRun>& Build(const FringeRow& row, const std::uint8_t* window) {
    runs_.clear();
    if (row.HasWindow()) {
      window_ = window;
      reversed_.assign(std::make_reverse_iterator(window + (row.hi - row.lo + 1)),
                       std::make_reverse_iterator(window));
    }
    Side(row, false);
    Side(row, true);
    return runs_;
  }

 private:
  // The pieces of one side in offset order: outside the window, the window, outside again.
  // The left side lays them far end first; an odd width leaves the centre column to the right.
  void Side(const FringeRow& row, bool right) {
    const std::int64_t start = right || ew_ ? 0 : 1, end = INT64_MAX / 4;
    if (!row.HasWindow() || row.hi < start) {
      Outside(row, right, start, end);
      return;
    }
    const std::int64_t lo = std::max(row.lo, start);
    if (right) {
      Outside(row, right, start, lo - 1);
      Window(row, right, lo);
      Outside(row, right, row.hi + 1, end);
    } else {
      Outside(row, right, row.hi + 1, end);
      Window(row, right, lo);
      Outside(row, right, start, lo - 1);
    }
  }
  // Offsets first .. last outside the window: full between the hole and the run's end.
  void Outside(const FringeRow& row, bool right, std::int64_t first, std::int64_t last) {
    Add(right, std::max(first, row.hole + 1), std::min(last, row.run), nullptr);
  }
  void Window(const FringeRow& row, bool right, std::int64_t lo) {
    // The left side's columns run against the offsets, so it reads the window reversed.
    Add(right, lo, row.hi, right ? window_ + (lo - row.lo) : reversed_.data());
  }
  void Add(bool right, std::int64_t first, std::int64_t last, const std::uint8_t* values) {
    if (first > last) return;
    const LaidRun run = right ? LaidRun{cx_ + first, cx_ + last, values}
                              : LaidRun{cx_ - ew_ - last, cx_ - ew_ - first, values};
    if (!values && !runs_.empty() && !runs_.back().values && runs_.back().right + 1 == run.left) {
      runs_.back().right = run.right;
      return;
    }
    runs_.push_back(run);
  }

  std::int64_t cx_, ew_;
  const std::uint8_t* window_ = nullptr;
  std::vector<LaidRun> runs_;
  std::vector<std::uint8_t> reversed_;
};

// Lays the rows of the figure into the image's tiles within `part`.
bool LayRows(_tag_RS& rs, _rimage& image, POINT centre, const EllipseAxes& axes, const RRECT& part,
             const CLR_COLORSPEC& color, FringeRows& rows, const std::vector<std::uint8_t>& store) {
  RopPaint paint;
  // The paint a soft mask's coverage would drive, so that the kernels are the same.
  paint.coverage_needed = true;
  const PaintPlan plan = PrepareRopPaint(paint, image, color, rs.rop | kBlitUseSourceAlpha, rs.color_info);
  if (plan != PaintPlan::kPaint) return plan == PaintPlan::kNothingToDo;
  if (paint.conversion && !paint.ReserveWorkRow(std::size_t(part.right - part.left + 1))) return false;
  const std::int64_t cy = centre.y, eh = axes.even_h ? 1 : 0;
  RowLayout layout(centre, axes);
  TileWalk walk(image, part, kLockReadWrite);
  ScopedProgress progress(&rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& piece : walk) {
    const TILE& tile = *piece.tile;
    paint.tile = piece.tile;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      const FringeRow* row = rows.At(y >= cy ? y - cy : cy - eh - y);
      if (!row) continue;
      paint.row = tile.data + std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row;
      for (const LaidRun& run : layout.Build(*row, store.data() + row->at)) {
        const std::int64_t l = std::max<std::int64_t>(run.left, piece.rect.left);
        const std::int64_t r = std::min<std::int64_t>(run.right, piece.rect.right);
        if (l > r) continue;
        const bool painted = run.values
                                 ? PaintValues(paint, y, l, r, run.values + (l - run.left))
                                 : PaintRopRow(&paint, std::int32_t(l), y, std::int32_t(r - l + 1), nullptr);
        if (!painted) return false;
      }
    }
    progress.Advance();
  }
  return walk.Succeeded();
}

}  // namespace

bool FringeRoadFits(const _tag_RS& rs, const _rimage& image) {
  const std::uint32_t code = rs.rop & kBlitRopMask;
  return (rs.rop & ~std::uint32_t{kBlitRopMask}) == 0 && code < std::uint32_t(kRopCodeCount) &&
         code != kRopDissolve && code != kRopNothing35 && (rs.opacity & 255) == 255 && !image.mask &&
         !image.alpha && image.planes * image.bits_per_plane >= 8 && image.type != kImagePaletted &&
         image.type != kImagePalettedShared8;
}

bool FillSmoothFringe(_tag_RS& rs, _rimage& image, POINT centre, const EllipseAxes& outer,
                      const EllipseAxes* inner, const RRECT& part, const CLR_COLORSPEC& color) {
  const QuadrantBox box = MirrorBox(part, centre.x, centre.y, outer.even_w, outer.even_h);
  if (box.Empty()) return true;
  const std::int64_t first = std::max<std::int64_t>(box.y0, 0), last = box.y1;
  FringeRows rows(first, last);
  std::vector<WalkStep> steps;
  // About two plots a step and a run a row, over the rows that can show.
  steps.reserve(
      std::size_t(3 * (last - first + 1) + 3 * std::min<std::int64_t>(box.x1 - box.x0 + 1, outer.a + 1)));
  {
    ScopedProgress scope(&rs, 1, inner ? 3 : 2);
    StepRecorder outer_steps(steps, first, last, false), inner_steps(steps, first, last, true);
    RowProgress outer_progress(&rs, WalkUnits(outer, box));
    if (!FillEllipseSmooth(outer, box, outer_steps, outer_progress)) return false;
    if (inner) {
      scope.Advance();
      RowProgress inner_progress(&rs, WalkUnits(*inner, box));
      if (!FillEllipseSmooth(*inner, box, inner_steps, inner_progress)) return false;
    }
    scope.Finish();
  }
  std::vector<std::uint8_t> store;
  if (!FillWindows(steps, rows, store)) return false;
  return LayRows(rs, image, centre, outer, part, color, rows, store);
}

}  // namespace rip
