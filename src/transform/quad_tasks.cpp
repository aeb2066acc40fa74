// The four-corner passes in tasks, each task a band of destination rows.
#include "transform/quad_tasks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/task_split.h"
#include "rip/draw.h"
#include "rip/tasks.h"
#include "transform/line_pieces.h"

namespace rip::quad {
namespace {

// The least piece of the four-corner passes, whose destination pixel costs some tens of
// nanoseconds.
constexpr std::int64_t kLeastQuadPiecePixels = std::int64_t{1} << 14;
// Each thread's run of bands in ten pieces, none above an eighth of the run: a thread that comes
// late leaves its run to threads that have ended their own, and a large first piece taken up
// that late would end the call on its own.
constexpr int kQuadPiecesPerTask = 10;
constexpr int kQuadLargestShare = 8;

// The destination rows that the strip between two row lines may reach: [low, high], or every
// row where a line is too steep to bound any or the bounds are not finite.
struct StripRows {
  double low, high;
  bool every;
  bool Meets(std::int32_t bottom, std::int32_t top) const { return every || (high >= bottom && low <= top); }
};

// The heights of one row line at the target's two ends, and how far beyond them a pixel that a
// strip it bounds writes may lie.
struct LineReach {
  double low, high, margin;
  bool steep;   // too steep to bound any rows
  bool upward;  // b > 0: the line's values grow upward
};

// A pixel is written only where the two row lines' values, as the passes work them out in single
// precision, are not both of one strict sign. Every road works a box row alike: the value at the
// row's first pixel, ((a x + b y) + c) from the pixel's coordinates as floats, then one addition
// of a for each pixel to the right. The plain pass's lanes test at most two steps from a small
// box's left; its large boxes, the smooth pass and the general roads (the 1-bit pixels among
// them) step across the box, which the target clips. So no value written takes more than n = the
// target's width + 2 steps, and every step lies on the row within the target's columns.
//
// How far from the line such a value may put a pixel, with u = 2^-24, every rounding within u of
// its result: the first value's two conversions, two products and two sums stay within
// E0 = g(6) S, where S = |a| |x| + |b| |y| + |c| over the target and g(k) = k u / (1 - k u). Each
// step then adds within u of the value it makes, which is within the error so far of the exact
// value e at its pixel. A pixel D rows beyond the line's height at both of the target's ends
// (low and high), on a row all of whose exact values therefore lie within |b| (D + rise) of 0
// (rise = high - low), has |e| >= |b| D, and after n steps the error is within
// (E0 + n u |b| (D + rise)) / (1 - n u). Its sign can turn only where that reaches |b| D, so
// D <= (E0 / |b| + n u rise) / (1 - 2 n u) holds, which is the margin. On level lines (a = 0, as
// on a trapezoid with level sides) it is a small fraction of a row. The ends' heights are worked
// in double precision, whose error a further 2^-48 S covers. A frame holds what the bound takes
// from the target.
class ReachFrame {
 public:
  explicit ReachFrame(const RRECT& target)
      : left_(target.left),
        right_(target.right),
        most_x_(std::max(std::fabs(left_), std::fabs(right_)) + 1),
        most_y_(std::max(std::fabs(double(target.bottom)), std::fabs(double(target.top))) + 1),
        steps_(right_ - left_ + 3),
        shrink_(1 / (1 - 2 * steps_ * kU)),
        sound_(steps_ * kU < 0.25) {}

  LineReach Of(double a, double b, double c) const {
    if (!(std::fabs(b) >= 1) || !sound_) return {0, 0, 0, true, false};
    const double inverse = 1 / b;
    const double at_left = -(a * left_ + c) * inverse, at_right = -(a * right_ + c) * inverse;
    const double low = std::min(at_left, at_right), high = std::max(at_left, at_right);
    const double size = (std::fabs(a) * most_x_ + std::fabs(b) * most_y_ + std::fabs(c)) * std::fabs(inverse);
    const double margin = (kFirst * size + steps_ * kU * (high - low)) * shrink_ + 0x1p-48 * size;
    return {low, high, margin, false, b > 0};
  }

 private:
  static constexpr double kU = 0x1p-24, kFirst = 6 * kU / (1 - 6 * kU);
  double left_, right_, most_x_, most_y_, steps_, shrink_;
  bool sound_;
};

LineReach ReachOf(const QUADDISTORTCONTEXT& q, const QUADLINE& line) {
  return ReachFrame(q.target).Of(line.a, line.b, line.c);
}

// The strip of rows between the row lines of `lower` and `upper` over the target's columns,
// widened by the lines' rounding.
StripRows StripBetween(const LineReach& lower, const LineReach& upper) {
  // Lines that face opposite ways (a quadrilateral whose sides cross) hold between them the pixels
  // beyond both, not those between their heights.
  if (lower.steep || upper.steep || lower.upward != upper.upward) return {0, 0, true};
  const double low = std::min(lower.low, upper.low), high = std::max(lower.high, upper.high);
  const double margin = std::max(lower.margin, upper.margin);
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(margin)) return {0, 0, true};
  return {low - margin, high + margin, false};
}

StripRows StripOf(const QUADDISTORTCONTEXT& q, const QUADLINE& lower, const QUADLINE& upper) {
  return StripBetween(ReachOf(q, lower), ReachOf(q, upper));
}

// The strips of the rows from `first` to `last` (source rows, or cell rows of the smooth pass),
// worked out once a call over the whole target for every task to read: a band's target lies
// within it, so its strips are never wider than these. Empty where a row line is degenerate, as
// a repaired line depends on the rows walked before it.
std::vector<StripRows> StripsOfRows(const QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last) {
  // Each row line bounds the strip below it and the one above, and is reckoned once.
  const auto count = std::size_t(std::int64_t(last) - first + 1);
  std::vector<float> lines(3 * (count + 1));
  float* const a = lines.data();
  float* const b = a + count + 1;
  float* const c = b + count + 1;
  if (!RowLinesOf(q, first, count + 1, a, b, c)) return {};
  const ReachFrame frame(q.target);
  std::vector<StripRows> strips(count);
  LineReach upper = frame.Of(a[0], b[0], c[0]);
  for (std::size_t i = 0; i < count; ++i) {
    const LineReach lower = upper;
    upper = frame.Of(a[i + 1], b[i + 1], c[i + 1]);
    strips[i] = StripBetween(lower, upper);
  }
  return strips;
}

// The tasks' copies of the call's state, kept for the length of the call, one for each task
// that runs at the same time. A piece takes a free one; a copy made by an earlier piece of the
// call holds the call's column lines already and scratch of the call's size, so only the state
// outside the row arrays is assigned again. A copy made and freed for every piece made the
// allocator hand its pages back to the system and fault them in again piece after piece, and
// each return stops every thread of the process to flush its address translations.
class TaskContexts {
 public:
  // Holds a free copy, set to `q`, for as long as it lives.
  class Held {
   public:
    Held(TaskContexts& contexts, const QUADDISTORTCONTEXT& q) : contexts_(contexts) {
      // No more pieces run at once than there are, so one of the first kMostFinePieces is free.
      while (contexts_.busy_[slot_].exchange(true, std::memory_order_acquire)) ++slot_;
      std::unique_ptr<QUADDISTORTCONTEXT>& copy = contexts_.copies_[slot_];
      if (copy) {
        static_cast<QuadState&>(*copy) = q;
      } else {
        copy = std::make_unique<QUADDISTORTCONTEXT>(q);
        SizeRowScratch(*copy);
      }
    }
    ~Held() { contexts_.busy_[slot_].store(false, std::memory_order_release); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    QUADDISTORTCONTEXT& operator*() const { return *contexts_.copies_[slot_]; }

   private:
    TaskContexts& contexts_;
    std::size_t slot_ = 0;
  };

 private:
  std::atomic<bool> busy_[kMostFinePieces]{};
  std::unique_ptr<QUADDISTORTCONTEXT> copies_[kMostFinePieces];
};

struct QuadCall {
  const QUADDISTORTCONTEXT& q;
  std::int32_t first, last;
  QuadPass pass;
  const std::vector<StripRows>& strips;  // by row from `first`; empty: every task walks every row
  TaskContexts& contexts;
};

// The least run of the rows from `first` to `last` that holds every row whose cells may reach
// the task's band; the whole run where a row line is degenerate. A task that reaches none keeps
// one row, so its progress still runs to its end.
void RowsReachingBand(QUADDISTORTCONTEXT& q, const std::vector<StripRows>& strips, std::int32_t& first,
                      std::int32_t& last) {
  BuildTarget(q);
  if (q.target_empty) {
    last = first;
    return;
  }
  if (strips.empty()) return;
  std::int32_t from = last + 1, to = first - 1;
  for (std::int32_t y = first; y <= last; ++y) {
    if (strips[std::size_t(y - first)].Meets(q.band_bottom, q.band_top)) from = std::min(from, y), to = y;
  }
  if (from > to) {
    last = first;
    return;
  }
  first = from, last = to;
}

// A task's rows of the destination, with its own copy of the pass's state.
bool QuadPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  const QuadCall& call = *static_cast<const QuadCall*>(context);
  const TaskContexts::Held held(call.contexts, call.q);
  QUADDISTORTCONTEXT& q = *held;
  q.rs = &rs;
  q.band_bottom = std::int32_t(first);
  q.band_top = std::int32_t(last);
  std::int32_t first_row = call.first, last_row = call.last;
  RowsReachingBand(q, call.strips, first_row, last_row);
  // A stopped or failed pass still leaves the rest of its band in the background.
  const bool passed = call.pass(q, first_row, last_row);
  return PaintRestOfBand(q) && passed;
}

// The rows of the destination in the task's band.
void BandRows(const QUADDISTORTCONTEXT& q, std::int32_t& low, std::int32_t& high) {
  low = std::max(q.band_bottom, 0);
  high = std::min(q.band_top, q.destination->height - 1);
}

// Rows [low, high] of the destination in the background, across the whole width.
bool PaintRows(const QUADDISTORTCONTEXT& q, std::int32_t low, std::int32_t high) {
  if (low > high) return true;
  return RIPSolidRectangle(nullptr, q.destination, 0, low, q.destination->width, high - low + 1, q.fill) != 0;
}

// Rows painted ahead of the ones the cells reach, so that a run of source rows, each reaching
// a row or two further, paints in few calls while the rows it writes next stay in the cache.
constexpr std::int32_t kRowsPaintedAhead = 16;

}  // namespace

bool PaintRowsReached(QUADDISTORTCONTEXT& q) {
  if (!q.fill) return true;
  std::int32_t low, high;
  BandRows(q, low, high);
  const StripRows strip = StripOf(q, q.lower, q.upper);
  if (!strip.every) {
    if (strip.high < low || strip.low > high) return true;
    const auto reached_low = std::int32_t(std::floor(std::max(strip.low, double(low))));
    const auto reached_high = std::int32_t(std::ceil(std::min(strip.high, double(high))));
    if (q.filled_low <= reached_low && reached_high <= q.filled_high) return true;
    low = std::max(low, reached_low - kRowsPaintedAhead);
    high = std::min(high, reached_high + kRowsPaintedAhead);
  }
  if (q.filled_low > q.filled_high) {
    if (!PaintRows(q, low, high)) return false;
    q.filled_low = low, q.filled_high = high;
    return true;
  }
  // Grows the painted run on both sides to take in [low, high]: the rows between were never
  // written either.
  if (!PaintRows(q, low, q.filled_low - 1) || !PaintRows(q, q.filled_high + 1, high)) return false;
  q.filled_low = std::min(q.filled_low, low), q.filled_high = std::max(q.filled_high, high);
  return true;
}

bool PaintRestOfBand(QUADDISTORTCONTEXT& q) {
  if (!q.fill) return true;
  std::int32_t low, high;
  BandRows(q, low, high);
  if (q.filled_low > q.filled_high) return PaintRows(q, low, high);
  return PaintRows(q, low, q.filled_low - 1) && PaintRows(q, q.filled_high + 1, high);
}

bool RowLineReach(const QUADDISTORTCONTEXT& q, const QUADLINE& line, double& low, double& high) {
  const LineReach reach = ReachOf(q, line);
  if (reach.steep) return false;
  low = reach.low - reach.margin, high = reach.high + reach.margin;
  return true;
}

bool RowMayReachBand(const QUADDISTORTCONTEXT& q, const QUADLINE& lower, const QUADLINE& upper) {
  if (q.band_bottom == std::numeric_limits<std::int32_t>::min() &&
      q.band_top == std::numeric_limits<std::int32_t>::max())
    return true;
  return StripOf(q, lower, upper).Meets(q.band_bottom, q.band_top);
}

std::int32_t RunQuadTasks(const QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last, QuadPass pass) {
  const std::int64_t rows = q.target_empty ? 0 : std::int64_t(q.target.top) - q.target.bottom + 1;
  const bool split = rows > 0 && BalancedPieceCount(rows * (std::int64_t(q.target.right) - q.target.left + 1),
                                                    kLeastQuadPiecePixels) > 1;
  const std::vector<StripRows> strips = split ? StripsOfRows(q, first, last) : std::vector<StripRows>{};
  TaskContexts contexts;
  QuadCall call{q, first, last, pass, strips, contexts};
  return RunLinePieces(*q.destination, q.target.bottom, rows, false,
                       std::int64_t(q.target.right) - q.target.left + 1, kLeastQuadPiecePixels, q.rs,
                       QuadPiece, &call, kQuadPiecesPerTask, kQuadLargestShare);
}

}  // namespace rip::quad
