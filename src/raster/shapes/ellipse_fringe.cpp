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

// The first walk over a figure: where each row's run ends and which pixels it plots.
class ExtentCanvas {
 public:
  ExtentCanvas(FringeRows& rows, bool hole) : rows_(rows), hole_(hole) {}
  bool Plot(std::int32_t x, std::int32_t y, std::uint8_t) {
    if (FringeRow* row = rows_.At(y))
      row->lo = std::min<std::int64_t>(row->lo, x), row->hi = std::max<std::int64_t>(row->hi, x);
    return true;
  }
  bool Rows(std::int32_t y, std::int32_t x) {
    if (FringeRow* row = rows_.At(y)) {
      std::int64_t& end = hole_ ? row->hole : row->run;
      end = std::max<std::int64_t>(end, x);
    }
    return true;
  }

 private:
  FringeRows& rows_;
  bool hole_;
};

// How one grey paints a soft mask pixel with a coverage: the soft mask's own copy kernels.
struct MaskInk {
  RopPaint paint;
  bool Prepare(_rimage& probe, std::uint8_t grey) {
    const CLR_COLORSPEC spec = GreySpec(grey);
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

// The second walk: the plots and runs again, in their order, into each row's window.
class WindowCanvas {
 public:
  WindowCanvas(FringeRows& rows, std::vector<std::uint8_t>& store, MaskInk& ink, std::uint8_t fill)
      : rows_(rows), store_(store), ink_(ink), fill_(fill) {}
  bool Plot(std::int32_t x, std::int32_t y, std::uint8_t v) {
    if (FringeRow* row = rows_.At(y)) ink_.Apply(&store_[row->at + std::size_t(x - row->lo)], v);
    return true;
  }
  bool Rows(std::int32_t y, std::int32_t x) {
    FringeRow* row = rows_.At(y);
    if (!row || !row->HasWindow() || x < row->lo) return true;
    const std::int64_t end = std::min<std::int64_t>(x, row->hi);
    std::fill_n(store_.begin() + std::ptrdiff_t(row->at), end - row->lo + 1, fill_);
    return true;
  }

 private:
  FringeRows& rows_;
  std::vector<std::uint8_t>& store_;
  MaskInk& ink_;
  std::uint8_t fill_;
};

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
  switch (PrepareRopPaint(paint, image, color, rs.rop | kBlitUseSourceAlpha, rs.color_info)) {
    case PaintPlan::kFailed:
      return false;
    case PaintPlan::kNothingToDo:
      return true;
    case PaintPlan::kPaint:
      break;
  }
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
  FringeRows rows(std::max<std::int64_t>(box.y0, 0), box.y1);
  RowProgress quiet(nullptr, 0);
  ExtentCanvas outer_extent(rows, false), inner_extent(rows, true);
  FillEllipseSmooth(outer, box, outer_extent, quiet);
  if (inner) FillEllipseSmooth(*inner, box, inner_extent, quiet);
  std::size_t total = 0;
  for (FringeRow& row : rows.All()) {
    row.at = total;
    if (row.HasWindow()) total += std::size_t(row.hi - row.lo + 1);
  }
  std::vector<std::uint8_t> store(total, 0);

  ImageHandle probe(RIPCreateImageEx(kImageSoftMask8, 1, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  MaskInk full, clear;
  if (!probe || !full.Prepare(*probe, 255) || !clear.Prepare(*probe, 0)) return false;
  {
    ScopedProgress scope(&rs, 1, inner ? 3 : 2);
    WindowCanvas outer_window(rows, store, full, 255), inner_window(rows, store, clear, 0);
    RowProgress first(&rs, WalkUnits(outer, box));
    if (!FillEllipseSmooth(outer, box, outer_window, first)) return false;
    if (inner) {
      scope.Advance();
      RowProgress second(&rs, WalkUnits(*inner, box));
      if (!FillEllipseSmooth(*inner, box, inner_window, second)) return false;
    }
    scope.Finish();
  }
  return LayRows(rs, image, centre, outer, part, color, rows, store);
}

}  // namespace rip
