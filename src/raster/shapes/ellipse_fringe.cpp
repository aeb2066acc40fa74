#include "raster/shapes/ellipse_fringe.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/rgb_spec.h"
#include "core/row_progress.h"
#include "core/task_split.h"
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
  std::uint32_t first_piece = 0, pieces = 0;  // its window's pieces in the piece store
  std::size_t first_run = 0, runs = 0;        // its runs in image order, by column from the centre

  bool HasWindow() const { return lo <= hi; }
};

// A stretch of a window's offsets whose values are all 255 (full) or all between 0 and 255;
// the 0s between them paint nothing.
struct WindowPiece {
  std::int64_t first, last;
  bool full;
};

// The rows of the quadrant that can show, offsets first .. first + size - 1.
class FringeRows {
 public:
  FringeRows(std::int64_t first, std::int64_t last)
      : first_(first), rows_(std::size_t(std::max<std::int64_t>(last - first + 1, 0))) {}
  FringeRow* At(std::int64_t y) {
    return y >= first_ && std::size_t(y - first_) < rows_.size() ? &rows_[std::size_t(y - first_)] : nullptr;
  }
  const FringeRow* At(std::int64_t y) const {
    return y >= first_ && std::size_t(y - first_) < rows_.size() ? &rows_[std::size_t(y - first_)] : nullptr;
  }
  std::vector<FringeRow>& All() { return rows_; }
  const std::vector<FringeRow>& All() const { return rows_; }
  std::int64_t First() const { return first_; }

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
// Most plots land on a value of 0 or 255 (a fresh pixel, or one a run has filled), so what the
// kernels make of those two under every coverage is worked out once, by the kernels.
struct MaskInk {
  RopPaint paint;
  std::uint8_t from_clear[256], from_full[256];

  bool Prepare(_rimage& probe, std::uint8_t grey) {
    const CLR_COLORSPEC spec = GraySpec(grey);
    if (PrepareRopPaint(paint, probe, spec, kRopCopy, nullptr) != PaintPlan::kPaint || paint.conversion)
      return false;
    std::uint8_t coverage[256];
    for (int c = 0; c < 256; ++c) coverage[c] = std::uint8_t(c);
    for (std::uint8_t* values : {from_clear, from_full}) {
      std::fill_n(values, 256, values == from_clear ? 0 : 255);
      paint.args.bit_offset = 0;
      paint.coverage(paint.args, 255, values, coverage);
      paint.solid(paint.args, 1, values + 255);
    }
    return true;
  }
  void Apply(std::uint8_t* pixel, std::uint8_t coverage) {
    if (*pixel == 0) {
      *pixel = from_clear[coverage];
    } else if (*pixel == 255) {
      *pixel = from_full[coverage];
    } else {
      paint.args.bit_offset = 0;
      if (coverage < 255) {
        paint.coverage(paint.args, 1, pixel, &coverage);
      } else {
        paint.solid(paint.args, 1, pixel);
      }
    }
  }
};

// The pieces of a row's window in offset order, from its values.
void SplitWindow(const FringeRow& row, const std::uint8_t* values, std::vector<WindowPiece>& pieces) {
  const std::int64_t n = row.hi - row.lo + 1;
  for (std::int64_t i = 0; i < n;) {
    const std::uint8_t v = values[i];
    const bool plain = v == 0 || v == 255;
    std::int64_t j = i + 1;
    while (j < n && (plain ? values[j] == v : values[j] != 0 && values[j] != 255)) ++j;
    if (v != 0) pieces.push_back({row.lo + i, row.lo + j - 1, v == 255});
    i = j;
  }
}

// Where each row's run ends and which pixels the walks plotted; then the plots and runs
// again, in their order, into each row's window.
bool FillWindows(const std::vector<WalkStep>& steps, FringeRows& rows, std::vector<std::uint8_t>& store,
                 std::vector<WindowPiece>& pieces) {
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
  // The window's values, and after them the same values reversed for the left side.
  store.assign(2 * total, 0);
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
  for (FringeRow& row : rows.All())
    if (row.HasWindow()) {
      const auto window = store.begin() + std::ptrdiff_t(row.at);
      std::reverse_copy(window, window + (row.hi - row.lo + 1), window + std::ptrdiff_t(total));
      row.first_piece = std::uint32_t(pieces.size());
      SplitWindow(row, &store[row.at], pieces);
      row.pieces = std::uint32_t(pieces.size()) - row.first_piece;
    }
  return true;
}

// A run of one image row by its columns from the centre's: full coverage, or the coverage
// values at `values`.
struct LaidRun {
  std::int64_t left, right;
  const std::uint8_t* values;  // null: full
};

// The runs of one row of the figure in image order: the window's pieces on both sides of the
// centre and the full stretches around them, each full stretch as long as it can be.
class RowLayout {
 public:
  RowLayout(const EllipseAxes& axes, const std::vector<WindowPiece>& pieces)
      : ew_(axes.even_w ? 1 : 0), pieces_(pieces) {}

  // `window` holds the row's values by offset, `reversed` the same values the other way round.
  const std::vector<LaidRun>& Build(const FringeRow& row, const std::uint8_t* window,
                                    const std::uint8_t* reversed) {
    runs_.clear();
    window_ = window;
    reversed_ = reversed;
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
  // The window's pieces from offset `lo` on; the left side's columns run against the offsets,
  // so it takes them last first and reads the window reversed.
  void Window(const FringeRow& row, bool right, std::int64_t lo) {
    const WindowPiece* first = pieces_.data() + row.first_piece;
    for (std::uint32_t k = 0; k < row.pieces; ++k) {
      const WindowPiece& piece = right ? first[k] : first[row.pieces - 1 - k];
      const std::int64_t from = std::max(piece.first, lo);
      if (from > piece.last) continue;
      const std::uint8_t* values = piece.full ? nullptr
                                   : right    ? window_ + (from - row.lo)
                                              : reversed_ + (row.hi - piece.last);
      Add(right, from, piece.last, values);
    }
  }
  void Add(bool right, std::int64_t first, std::int64_t last, const std::uint8_t* values) {
    if (first > last) return;
    const LaidRun run = right ? LaidRun{first, last, values} : LaidRun{-ew_ - last, -ew_ - first, values};
    if (!values && !runs_.empty() && !runs_.back().values && runs_.back().right + 1 == run.left) {
      runs_.back().right = run.right;
      return;
    }
    runs_.push_back(run);
  }

  std::int64_t ew_;
  const std::vector<WindowPiece>& pieces_;
  const std::uint8_t* window_ = nullptr;
  const std::uint8_t* reversed_ = nullptr;
  std::vector<LaidRun> runs_;
};

// What the laying of the rows reads: the figure, its colour and its rows' runs.
struct Laying {
  _rimage& image;
  POINT centre;
  const EllipseAxes& axes;
  const CLR_COLORSPEC& color;
  std::uint32_t rop;
  const FringeRows& rows;
  const std::vector<LaidRun>& runs;
};

// Every row's runs, worked out once for the row above the centre and the one below alike.
void LayOutRows(const EllipseAxes& axes, FringeRows& rows, const std::vector<std::uint8_t>& store,
                const std::vector<WindowPiece>& pieces, std::vector<LaidRun>& laid) {
  RowLayout layout(axes, pieces);
  const std::size_t reversed = store.size() / 2;
  laid.reserve(rows.All().size() * 3 + pieces.size() * 2);
  for (FringeRow& row : rows.All()) {
    const std::uint8_t* window = store.data() + row.at;
    const std::vector<LaidRun>& runs = layout.Build(row, window, window + reversed);
    row.first_run = laid.size();
    row.runs = runs.size();
    laid.insert(laid.end(), runs.begin(), runs.end());
  }
}

// Copies n bytes, Word's size to twice that, as a first and a last word that may overlap.
template <class Word>
void CopyByEnds(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies `n` bytes of a fringe run, mostly a few pixels long.
inline void CopyRun(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    CopyByEnds<std::uint64_t>(to, from, n);
  } else if (n >= 4) {
    CopyByEnds<std::uint32_t>(to, from, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The fringe's pixels of one tile, copied out side by side with their coverage values, so that
// the coverage kernel paints them in one call rather than a short call a run; the kernels work
// pixel by pixel, so the bytes are those of painting each run in place.
class GatheredFringe {
 public:
  explicit GatheredFringe(std::int32_t pixel_bytes) : pixel_bytes_(std::size_t(pixel_bytes)) {}

  void Add(std::uint8_t* pixels, std::size_t count, const std::uint8_t* values) {
    const std::size_t bytes = count * pixel_bytes_;
    if (pixels_.size() < bytes_ + bytes) pixels_.resize(2 * (bytes_ + bytes));
    if (values_.size() < count_ + count) values_.resize(2 * (count_ + count));
    spots_.push_back({pixels, bytes});
    CopyRun(pixels_.data() + bytes_, pixels, bytes);
    CopyRun(values_.data() + count_, values, count);
    bytes_ += bytes;
    count_ += count;
  }
  // Paints the pixels gathered and puts them back.
  void Paint(RopPaint& paint) {
    paint.args.bit_offset = 0;
    for (std::size_t done = 0; done < count_;) {
      const std::uint32_t n = std::uint32_t(std::min<std::size_t>(count_ - done, UINT32_MAX));
      paint.coverage(paint.args, n, pixels_.data() + done * pixel_bytes_, values_.data() + done);
      done += n;
    }
    std::size_t at = 0;
    for (const Spot& spot : spots_) {
      CopyRun(spot.pixels, pixels_.data() + at, spot.bytes);
      at += spot.bytes;
    }
    spots_.clear();
    bytes_ = count_ = 0;
  }

 private:
  struct Spot {
    std::uint8_t* pixels;
    std::size_t bytes;
  };
  std::size_t pixel_bytes_;
  std::vector<Spot> spots_;
  std::vector<std::uint8_t> pixels_, values_;  // grown, never shrunk: bytes_ and count_ are in use
  std::size_t bytes_ = 0, count_ = 0;
};

// Lays the rows of the figure into the image's tiles within `area`: the full runs in place, the
// fringe gathered a tile at a time (or run by run in place where the pixels take a conversion).
bool LayRows(const Laying& call, const RRECT& area, _tag_RS& rs) {
  RopPaint paint;
  // The paint a soft mask's coverage would drive, so that the kernels are the same.
  paint.coverage_needed = true;
  const PaintPlan plan =
      PrepareRopPaint(paint, call.image, call.color, call.rop | kBlitUseSourceAlpha, rs.color_info);
  if (plan != PaintPlan::kPaint) return plan == PaintPlan::kNothingToDo;
  if (paint.conversion && !paint.ReserveWorkRow(std::size_t(area.right - area.left + 1))) return false;
  const std::int64_t cx = call.centre.x, cy = call.centre.y, eh = call.axes.even_h ? 1 : 0;
  const std::int32_t pixel_bytes = paint.image_bits / 8;
  const auto row_at = [&](std::int32_t y) { return call.rows.At(y >= cy ? y - cy : cy - eh - y); };
  GatheredFringe fringe(pixel_bytes);
  TileWalk walk(call.image, area, kLockReadWrite);
  ScopedProgress progress(&rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& piece : walk) {
    const TILE& tile = *piece.tile;
    paint.tile = piece.tile;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      const FringeRow* row = row_at(y);
      if (!row) continue;
      paint.row = tile.data + std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row;
      // The full runs first: the fringe beside them then finds its bytes in the cache.
      const LaidRun* runs = call.runs.data() + row->first_run;
      for (const bool full : {true, false})
        for (std::size_t k = 0; k < row->runs; ++k) {
          const LaidRun& run = runs[k];
          if (!run.values != full) continue;
          const std::int64_t l = std::max<std::int64_t>(cx + run.left, piece.rect.left);
          const std::int64_t r = std::min<std::int64_t>(cx + run.right, piece.rect.right);
          if (l > r) continue;
          const std::uint32_t count = std::uint32_t(r - l + 1);
          const std::uint8_t* values = full ? nullptr : run.values + (l - cx - run.left);
          if (paint.conversion) {
            if (!PaintRopRow(&paint, std::int32_t(l), y, std::int32_t(count), values)) return false;
            continue;
          }
          std::uint8_t* pixels = paint.row + (l - tile.rect.left) * pixel_bytes;
          if (full) {
            paint.args.bit_offset = 0;
            paint.solid(paint.args, count, pixels);
          } else {
            fringe.Add(pixels, count, values);
          }
        }
    }
    fringe.Paint(paint);
    progress.Advance();
  }
  return walk.Succeeded();
}

// The figure within `part`, a run of whole rows of it: its walks cut to those rows, their
// windows, and the rows laid.
bool FillRows(_tag_RS& rs, _rimage& image, POINT centre, const EllipseAxes& outer, const EllipseAxes* inner,
              const RRECT& part, const CLR_COLORSPEC& color) {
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
  std::vector<WindowPiece> pieces;
  if (!FillWindows(steps, rows, store, pieces)) return false;
  std::vector<LaidRun> runs;
  LayOutRows(outer, rows, store, pieces, runs);
  const Laying call{image, centre, outer, color, rs.rop, rows, runs};
  return LayRows(call, part, rs);
}

struct FigureCall {
  _rimage& image;
  POINT centre;
  const EllipseAxes& outer;
  const EllipseAxes* inner;
  const CLR_COLORSPEC& color;
};

bool FillPiece(void* context, const RRECT& piece, _tag_RS& rs) {
  const FigureCall& call = *static_cast<const FigureCall*>(context);
  return FillRows(rs, call.image, call.centre, call.outer, call.inner, piece, call.color);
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
  // A large figure goes in runs of rows, one task each with its own walks (each starts at its
  // first row in exact integers, so the rows are those of one walk over the whole). The cut is
  // by rows of the box, but a piece is worth a task by the pixels it paints (a ring paints a
  // small part of its box), and only from about a million of them: a figure of a thousand
  // pixels across takes some 200 microseconds on one thread, and on a busy machine waiting for
  // workers cost it more than they gave back.
  constexpr double kLeastPaintedPixels = 4.0 * kLeastBytePiecePixels;
  const double a = outer.a, b = outer.b;
  const double painted = std::numbers::pi / 4 * (1 - (inner ? double(inner->a) * inner->b / (a * b) : 0));
  const std::int64_t least = std::int64_t(kLeastPaintedPixels / std::max(painted, 1e-6));
  FigureCall call{image, centre, outer, inner, color};
  const std::int32_t status = RunRowPieces(image, part, least, &rs, FillPiece, &call);
  if (status != kTaskNoPool) return status == kTaskOk;
  return FillRows(rs, image, centre, outer, inner, part, color);
}

}  // namespace rip
