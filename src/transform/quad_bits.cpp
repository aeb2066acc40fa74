// The four-corner distortion of 1-bit images: each white source pixel sets the destination bits
// of the box between the side midpoints of its mapped quadrilateral, in quarter pixels.
//
// Bits are only ever set, so tasks take runs of source rows in any order. Before they start,
// each is told the destination rows its source rows are expected to reach: on rows that no
// other task expects it sets bits plainly, on rows that another expects too atomically, and a
// box found beyond its expected rows waits for the caller, who sets it once every task is done.
// A task clears the rows it alone sets first, and the caller the rest before the tasks start.
#include "transform/quad_bits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/bit_row.h"
#include "core/task_split.h"
#include "rip/image.h"
#include "rip/tasks.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/quad_bit_words.h"
#include "transform/quad_cells.h"
#include "transform/quad_map.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

namespace {

// Sets the bits `mask` of a byte; atomically when other threads may set bits of it, and then only
// when one is missing.
inline void OrByte(std::uint8_t* at, std::uint8_t mask, bool shared) {
  if (shared) {
    std::atomic_ref<std::uint8_t> byte(*at);
    if ((byte.load(std::memory_order_relaxed) & mask) != mask) byte.fetch_or(mask, std::memory_order_relaxed);
  } else {
    *at = std::uint8_t(*at | mask);
  }
}

// Sets bits `from` .. `to` of a row of packed bits, most significant first: the first and last
// bytes in part, those between whole; atomically when other threads may set bits of the same
// bytes.
template <bool kShared>
inline void SetBits(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
  const std::uint32_t first = from / 8, last = to / 8;
  const auto head = std::uint8_t(0xFF >> (from % 8)), tail = std::uint8_t(0xFF << (7 - to % 8));
  if (first == last) {
    OrByte(row + first, std::uint8_t(head & tail), kShared);
    return;
  }
  OrByte(row + first, head, kShared);
  for (std::uint32_t k = first + 1; k < last; ++k) OrByte(row + k, 0xFF, kShared);
  OrByte(row + last, tail, kShared);
}

void SetBits(std::uint8_t* row, std::int32_t from, std::int32_t to, bool shared) {
  const auto first = std::uint32_t(from), last = std::uint32_t(to);
  shared ? SetBits<true>(row, first, last) : SetBits<false>(row, first, last);
}

// Sets the runs of joined boxes of a word (BitWordRuns) whose first cell is `at`, those that start
// at the cells of `starts`, while each lies wholly in `tile`, plainly: the rectangle of a run
// from the rows of the row's boxes, `box` (left, bottom, right, top). Answers the starts from
// the first run left to the caller on, or 0. In a function of its own, so that its counters stay
// in registers: the caller's escape to its lambdas.
[[gnu::noinline]] std::uint64_t SetRunsPlainly(const TILE& tile, std::int32_t* const (&box)[4],
                                               std::size_t at, std::uint64_t starts, std::uint64_t joins) {
  // In locals: the byte stores could otherwise alias them.
  const RRECT r = tile.rect;
  std::uint8_t* const data = tile.data;
  const std::size_t stride = tile.bytes_per_row;
  const std::int32_t* const from[4] = {box[0] + at, box[1] + at, box[2] + at, box[3] + at};
  for (; starts != 0; starts &= starts - 1) {
    const int start = std::countr_zero(starts);
    const int end = start + std::countr_one(joins >> start >> 1);
    const std::int32_t left = from[0][start], bottom = from[1][start], right = from[2][end],
                       top = from[3][start];
    if (left < r.left || right > r.right || bottom < r.bottom || top > r.top) break;
    const auto from_bit = std::uint32_t(left - r.left), to_bit = std::uint32_t(right - r.left);
    const std::uint32_t first = from_bit / 8, last = to_bit / 8;
    const auto head = std::uint8_t(0xFF >> (from_bit % 8)), tail = std::uint8_t(0xFF << (7 - to_bit % 8));
    std::uint8_t* row = data + std::size_t(bottom - r.bottom) * stride + first;
    const std::uint32_t rows = std::uint32_t(top - bottom) + 1;
    if (first == last) {  // within a byte
      for (std::uint32_t k = 0; k < rows; ++k, row += stride) *row = std::uint8_t(*row | (head & tail));
    } else if (last == first + 1) {  // across two bytes
      for (std::uint32_t k = 0; k < rows; ++k, row += stride)
        row[0] = std::uint8_t(row[0] | head), row[1] = std::uint8_t(row[1] | tail);
    } else {
      for (std::uint32_t k = 0; k < rows; ++k, row += stride) SetBits<false>(row - first, from_bit, to_bit);
    }
  }
  return starts;
}

// The lines of the source rectangle's pixel boundaries in the destination, in quarter pixels:
// each through the boundary's points on two opposite edges of the quadrilateral, whose offsets
// along their edges are rounded half up from the integer corners.
class BitLines {
 public:
  BitLines(const std::int64_t (&points)[8], const RRECT& rect) {
    for (int k = 0; k < 4; ++k) q_.corner[k] = FPoint{float(points[2 * k]), float(points[2 * k + 1])};
    SetSourceRect(q_, rect);
    const std::size_t count = std::size_t(q_.width) + 1;
    column_a.resize(count), column_b.resize(count), column_c.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const QUADLINE line = Column(rect.left + std::int32_t(i));
      column_a[i] = line.a, column_b[i] = line.b, column_c[i] = line.c;
    }
  }
  // The points of row boundary `boundary` on the left edge and on the right.
  std::array<FPoint, 2> RowEnds(std::int32_t boundary) const {
    const float v = Corrected(float(boundary - q_.rect.bottom) / float(q_.height), q_.len_bottom, q_.len_top);
    return {Rounded(q_.corner[3], q_.corner[0], v), Rounded(q_.corner[2], q_.corner[1], v)};
  }
  QUADLINE Row(std::int32_t boundary) const {
    const std::array<FPoint, 2> ends = RowEnds(boundary);
    return LineThroughPoints(ends[0], ends[1]);
  }
  // The column lines by coefficient, for the crossings in lanes, from the rectangle's left
  // boundary to its right one; made once a call, for every task to read.
  std::vector<float> column_a, column_b, column_c;

 private:
  QUADLINE Column(std::int32_t boundary) const {
    const float u = Corrected(float(boundary - q_.rect.left) / float(q_.width), q_.len_left, q_.len_right);
    return LineThroughPoints(Rounded(q_.corner[3], q_.corner[2], u), Rounded(q_.corner[0], q_.corner[1], u));
  }
  static FPoint Rounded(FPoint base, FPoint to, float t) {
    const float ox = (to.x - base.x) * t, oy = (to.y - base.y) * t;
    return FPoint{base.x + float(Trunc(ox + 0.5f)), base.y + float(Trunc(oy + 0.5f))};
  }
  QUADDISTORTCONTEXT q_;
};

// How the bits of a box are set: plainly, atomically, or after every task is done.
enum class Setting { kPlainly, kAtomically, kLater };

// The destination rows of one task: those its source rows are expected to reach, and the part
// of them that no other task is expected to reach. A box found beyond the expected rows waits
// in `later` for the caller. On one task every row is the task's alone.
struct BitRows {
  std::int32_t expected_low = INT32_MIN, expected_high = INT32_MAX;
  std::int32_t alone_low = INT32_MIN, alone_high = INT32_MAX;
  std::vector<std::array<std::int32_t, 4>> later;  // clipped boxes: left, bottom, right, top

  bool AllAlone() const { return alone_low == INT32_MIN && alone_high == INT32_MAX; }
  Setting For(std::int32_t low, std::int32_t high) const {
    if (low >= alone_low && high <= alone_high) return Setting::kPlainly;
    if (low >= expected_low && high <= expected_high) return Setting::kAtomically;
    return Setting::kLater;
  }
};

// The least and the greatest height, in quarter pixels, of a row line's crossings that meet
// their column lines. A box between two row lines takes its heights from midpoints of their
// crossings, so it lies within the two lines' reach.
struct Reach {
  std::int32_t low = INT32_MAX, high = INT32_MIN;
};

// Sets the bits of columns `left` .. `right` on row `y`, a byte at a time, through the cursor.
bool SetRun(PixelCursor& out, std::int32_t y, std::int32_t left, std::int32_t right, bool shared) {
  for (std::int32_t x = left; x <= right;) {
    std::uint8_t* d = out.At(x, y);
    if (!d) return false;
    const TILE& tile = *out.Held();
    const std::int32_t end = std::min(right, tile.rect.right);
    SetBits(d - (x - tile.rect.left) / 8, x - tile.rect.left, end - tile.rect.left, shared);
    x = end + 1;
  }
  return true;
}

// Clears the destination's rows `low` .. `high` (none when `low` > `high`); false for a failed
// lock.
bool ClearRows(_rimage& destination, std::int32_t low, std::int32_t high) {
  if (low > high) return true;
  TileWalk walk(destination, RRECT{0, high, destination.width - 1, low}, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      SetBitRun(piece.Row(y), piece.BitOffset(piece.rect.left), std::uint32_t(piece.Width()), false);
  }
  return walk.Succeeded();
}

// Each white pixel of the source rectangle's part in `tile` sets the destination bits of the
// box between the side midpoints of its mapped quadrilateral, as `rows` says. False for an
// empty part or a failed lock.
bool SetTileBits(const BitLines& lines, _rimage& destination, const RRECT& rect, _rimage& source,
                 const RRECT& tile, BitRows& rows) {
  RRECT part;
  if (!IntersectRect(rect, tile, part)) return false;
  // The column lines of the part.
  const std::size_t columns = std::size_t(part.right - part.left) + 2,
                    skipped = std::size_t(part.left - rect.left);
  const float* const column_a = lines.column_a.data() + skipped;
  const float* const column_b = lines.column_b.data() + skipped;
  const float* const column_c = lines.column_c.data() + skipped;
  // The crossings with the lower (0) and the upper (1) row line, truncated; with room for whole
  // lanes past the last.
  std::vector<float> cross_x(columns), cross_y(columns);
  std::vector<std::int32_t> cross_met[2], tx[2], ty[2];
  const std::size_t room = columns + 2 * kRowLaneRoom;
  for (int k = 0; k < 2; ++k) cross_met[k].resize(room), tx[k].resize(room), ty[k].resize(room);
  const QuadRowKernels& kernels = ActiveQuadRowKernels();
  const BitWordKernels& word_kernels = ActiveBitWordKernels();
  bool fits[2] = {false, false};  // whether the lanes may make the boxes from those crossings
  Reach reach[2];                 // read only where other tasks set bits too
  const bool alone = rows.AllAlone();
  auto cross = [&](const QUADLINE& row, int k) {
    fits[k] = word_kernels.cross(column_a, column_b, column_c, row.a, row.b, row.c, columns, tx[k].data(),
                                 ty[k].data(), cross_met[k].data(), reach[k].low, reach[k].high);
    if (fits[k]) return;
    // The single values' crossings, saturated, for the boxes one by one.
    kernels.cross(column_a, column_b, column_c, row.a, row.b, row.c, columns, cross_x.data(), cross_y.data(),
                  cross_met[k].data());
    kernels.truncate(cross_x.data(), columns, tx[k].data());
    kernels.truncate(cross_y.data(), columns, ty[k].data());
    if (!alone) word_kernels.reach(ty[k].data(), cross_met[k].data(), columns, reach[k].low, reach[k].high);
  };
  PixelCursor in(source, kLockRead);
  PixelCursor out(destination, kLockReadWrite);
  // The destination tile last reached, whose rows a box lying wholly in it is set through.
  struct {
    const TILE* tile = nullptr;
    bool Holds(const std::int32_t (&box)[4]) const {
      return tile && box[0] >= tile->rect.left && box[2] <= tile->rect.right && box[1] >= tile->rect.bottom &&
             box[3] <= tile->rect.top;
    }
    std::uint8_t* Row(std::int32_t y) const {
      return tile->data + std::ptrdiff_t(y - tile->rect.bottom) * tile->bytes_per_row;
    }
  } held;
  const std::int64_t w = destination.width - 1, h = destination.height - 1;
  // The box of the white pixel in column l (from part.left) of the current row: the least and
  // greatest of its sides' midpoints, in whole pixels, clipped to the destination; false when it
  // lies wholly outside or a corner is missing.
  auto box_of = [&](std::size_t l, std::int32_t(&box)[4]) {
    const std::size_t r = l + 1;
    if (!(cross_met[0][l] && cross_met[0][r] && cross_met[1][r] && cross_met[1][l])) return false;
    // c0 = left and lower, c1 = right and lower, c2 = right and upper, c3 = left and upper.
    const std::int64_t cx[4] = {tx[0][l], tx[0][r], tx[1][r], tx[1][l]};
    const std::int64_t cy[4] = {ty[0][l], ty[0][r], ty[1][r], ty[1][l]};
    const int pairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (const auto& pr : pairs) {
      const std::int64_t mx = (cx[pr[0]] + cx[pr[1]]) / 2, my = (cy[pr[0]] + cy[pr[1]]) / 2;
      x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
    }
    if ((x1 >> 2) < 0 || (x0 >> 2) > w || (y1 >> 2) < 0 || (y0 >> 2) > h) return false;  // wholly outside
    box[0] = std::int32_t(std::clamp<std::int64_t>(x0 >> 2, 0, w));
    box[1] = std::int32_t(std::clamp<std::int64_t>(y0 >> 2, 0, h));
    box[2] = std::int32_t(std::clamp<std::int64_t>(x1 >> 2, 0, w));
    box[3] = std::int32_t(std::clamp<std::int64_t>(y1 >> 2, 0, h));
    return true;
  };
  // How the current row's boxes are set: by the rows the two lines' crossings reach.
  auto row_setting = [&] {
    if (alone) return Setting::kPlainly;
    const std::int32_t low = std::min(reach[0].low, reach[1].low),
                       high = std::max(reach[0].high, reach[1].high);
    if (low > high) return Setting::kPlainly;  // no crossing met: no box
    return rows.For(std::int32_t(std::clamp<std::int64_t>(low >> 2, 0, h)),
                    std::int32_t(std::clamp<std::int64_t>(high >> 2, 0, h)));
  };
  // The boxes of a row's cells in lanes, where every crossing is small enough that the sums of
  // two stay in 32 bits.
  const std::size_t cells = columns - 1;
  std::vector<std::int32_t> boxes[4];
  for (std::vector<std::int32_t>& b : boxes) b.resize(cells + 2 * kRowLaneRoom);
  std::int32_t* const box_rows[4] = {boxes[0].data(), boxes[1].data(), boxes[2].data(), boxes[3].data()};
  const std::int32_t limits[2] = {std::int32_t(w), std::int32_t(h)};
  // Sets the bits of a clipped box (left, bottom, right, top) as `setting` says, through the tile
  // last reached where it lies wholly there; false for a failed lock.
  auto set_box = [&](const std::int32_t(&box)[4], Setting setting) {
    if (setting == Setting::kLater) {
      setting = rows.For(box[1], box[3]);
      if (setting == Setting::kLater) {
        rows.later.push_back({box[0], box[1], box[2], box[3]});
        return true;
      }
    }
    const bool shared = setting == Setting::kAtomically;
    if (held.Holds(box)) {
      const TILE& t = *held.tile;
      std::uint8_t* d = held.Row(box[1]);
      for (std::int32_t by = box[1]; by <= box[3]; ++by, d += t.bytes_per_row)
        SetBits(d, box[0] - t.rect.left, box[2] - t.rect.left, shared);
      return true;
    }
    for (std::int32_t by = box[1]; by <= box[3]; ++by)
      if (!SetRun(out, by, box[0], box[2], shared)) return false;
    if (out.Held()) held.tile = out.Held();
    return true;
  };
  cross(lines.Row(part.bottom), 1);
  for (std::int32_t y = part.bottom; y <= part.top; ++y) {
    // The upper line of a row is the lower line of the next.
    std::swap(cross_met[0], cross_met[1]), std::swap(tx[0], tx[1]), std::swap(ty[0], ty[1]);
    fits[0] = fits[1], reach[0] = reach[1];
    cross(lines.Row(y + 1), 1);
    const std::int32_t* const xs[2] = {tx[0].data(), tx[1].data()};
    const std::int32_t* const ys[2] = {ty[0].data(), ty[1].data()};
    const std::int32_t* const met[2] = {cross_met[0].data(), cross_met[1].data()};
    const bool lanes = fits[0] && fits[1];
    const BitWordCells row_cells{{xs[0], xs[1]},
                                 {ys[0], ys[1]},
                                 {met[0], met[1]},
                                 {box_rows[0], box_rows[1], box_rows[2], box_rows[3]},
                                 {limits[0], limits[1]}};
    // A row whose boxes may reach beyond the task's expected rows is set run by run.
    const Setting setting = row_setting();
    // A tile's part of the row is reached from one address.
    const std::uint8_t* bits = in.At(part.left, y);
    if (!bits) return false;
    const TILE& tile = *in.Held();
    if (part.right > tile.rect.right) return false;  // the part is one tile's
    const std::int32_t first = part.left - tile.rect.left, last = part.right - tile.rect.left;
    bits -= first / 8;
    // The white pixels, 64 source bits at a time (the first one the word's highest bit).
    const std::int32_t row_bytes = last / 8 + 1;
    for (std::int32_t word = first & ~7; word <= last; word += 64) {
      std::uint64_t v = 0;
      if (word / 8 + 8 <= row_bytes) {
        std::memcpy(&v, bits + word / 8, 8);
        v = __builtin_bswap64(v);
      } else {
        for (std::int32_t k = word / 8; k < row_bytes; ++k)
          v |= std::uint64_t(bits[k]) << (56 - 8 * (k - word / 8));
      }
      if (word < first) v &= ~std::uint64_t(0) >> (first - word);
      if (word + 63 > last) v &= ~std::uint64_t(0) << (word + 63 - last);
      if (v == 0) continue;
      // The word's cells, from `lowest` on; the bit of cell `lowest` + c is bit `top` - c of `v`.
      const std::int32_t lowest = std::max(word - first, 0), top = word + 63 - first - lowest;
      const auto word_cells = std::size_t(std::min(word + 64 - first, std::int32_t(cells)) - lowest);
      if (!lanes) {
        for (; v != 0; v &= v - 1) {
          std::int32_t box[4];
          if (box_of(std::size_t(word + 63 - std::countr_zero(v) - first), box) && !set_box(box, setting))
            return false;
        }
        continue;
      }
      // The boxes of the steps of cells that hold a white one, and the runs of joined boxes, each
      // set as the one rectangle it covers.
      const auto at = std::size_t(lowest);
      const BitWordRuns runs = word_kernels.word(row_cells, at, word_cells, v << (63 - top));
      for (std::uint64_t starts = runs.on & ~runs.joins; starts != 0; starts &= starts - 1) {
        if (setting == Setting::kPlainly && held.tile) {
          starts = SetRunsPlainly(*held.tile, row_cells.box, at, starts, runs.joins);
          if (starts == 0) break;
        }
        const auto start = at + std::size_t(std::countr_zero(starts));
        const std::size_t end = start + std::size_t(std::countr_one(runs.joins >> (start - at) >> 1));
        const std::int32_t box[4] = {box_rows[0][start], box_rows[1][start], box_rows[2][end],
                                     box_rows[3][start]};
        if (!set_box(box, setting)) return false;
      }
    }
  }
  return ReleaseBoth(in, out);
}

// The least piece of the 1-bit form's tasks.
constexpr std::int64_t kLeastBitsPiecePixels = std::int64_t{1} << 16;

struct BitsCall {
  const BitLines& lines;
  _rimage& destination;
  _rimage& source;
  const RRECT& rect;
  RRECT parts[kMostPieces]{};  // runs of source rows
  BitRows rows[kMostPieces];   // the destination rows of each
};

// Source rows `first` to `last`, a source tile at a time.
bool SetRowBits(const BitsCall& call, std::int32_t first, std::int32_t last, BitRows& rows) {
  const RRECT run{call.rect.left, last, call.rect.right, first};
  TileWalk walk(call.source, run, kLockRead);
  for (const TilePiece& piece : walk) {
    if (!SetTileBits(call.lines, call.destination, call.rect, call.source, piece.rect, rows)) return false;
  }
  return walk.Succeeded();
}

bool SetPieceBits(void* context, const RRECT& part, _tag_RS&) {
  BitsCall& call = *static_cast<BitsCall*>(context);
  std::size_t i = 0;
  while (call.parts[i].bottom != part.bottom) ++i;
  BitRows& rows = call.rows[i];
  return ClearRows(call.destination, rows.alone_low, rows.alone_high) &&
         SetRowBits(call, part.bottom, part.top, rows);
}

// The destination rows that source rows `first` to `last` are expected to reach. In a convex
// quadrilateral the row lines sweep from one edge to the other without crossing, so a column
// line meets them in order and every crossing lies between the highest and the lowest end of
// the run's first and last line; a pixel more each side for the rounding. Elsewhere a box may
// reach further, and waits.
void ExpectRows(const BitLines& lines, std::int32_t first, std::int32_t last, std::int32_t h, BitRows& rows) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const std::int32_t boundary : {first, last + 1}) {
    for (const FPoint& end : lines.RowEnds(boundary))
      low = std::min(low, double(end.y)), high = std::max(high, double(end.y));
  }
  if (!(low <= high)) low = 0, high = 4.0 * h;
  rows.expected_low = std::int32_t(std::clamp(std::floor(low / 4) - 1, 0.0, double(h)));
  rows.expected_high = std::int32_t(std::clamp(std::floor(high / 4) + 1, 0.0, double(h)));
}

// Each task's rows alone: its expected rows less every other task's, keeping the larger side of
// one that lies within. Neither task then sets a bit plainly on rows the other may reach.
void FindRowsAlone(BitRows* rows, int count) {
  for (int t = 0; t < count; ++t) {
    std::int32_t low = rows[t].expected_low, high = rows[t].expected_high;
    for (int s = 0; s < count; ++s) {
      const BitRows& other = rows[s];
      if (s == t || other.expected_high < low || other.expected_low > high) continue;
      if (other.expected_low <= low) {
        low = other.expected_high + 1;
      } else if (other.expected_high >= high || other.expected_low - low >= high - other.expected_high) {
        high = other.expected_low - 1;
      } else {
        low = other.expected_high + 1;
      }
    }
    rows[t].alone_low = low, rows[t].alone_high = high;
  }
}

// Clears the destination rows that lie outside the rows alone of every one of the `count` tasks
// `rows` (which are disjoint); each task clears its own.
bool ClearRowsShared(_rimage& destination, const BitRows* rows, int count) {
  std::array<std::pair<std::int32_t, std::int32_t>, kMostPieces> alone;
  int runs = 0;
  for (int t = 0; t < count; ++t) {
    if (rows[t].alone_low <= rows[t].alone_high)
      alone[std::size_t(runs++)] = {rows[t].alone_low, rows[t].alone_high};
  }
  std::sort(alone.begin(), alone.begin() + runs);
  std::int32_t next = 0;  // the lowest row not yet cleared or left to a task
  for (int r = 0; r < runs; ++r) {
    if (!ClearRows(destination, next, alone[std::size_t(r)].first - 1)) return false;
    next = alone[std::size_t(r)].second + 1;
  }
  return ClearRows(destination, next, destination.height - 1);
}

}  // namespace

bool QuadDistortBits(_rimage& destination, _rimage& source, const RRECT& rect,
                     const std::int32_t (&points)[8]) {
  if (source.type != kImageBlackWhite1 || destination.type != kImageBlackWhite1) return false;
  std::int64_t quarters[8];
  for (int k = 0; k < 8; ++k) quarters[k] = std::int64_t(points[k]) * 4;
  const BitLines lines(quarters, rect);
  BitsCall call{lines, destination, source, rect, {}, {}};
  const std::int64_t source_rows = std::int64_t(rect.top) - rect.bottom + 1;
  const int wanted =
      BalancedPieceCount(source_rows * (std::int64_t(rect.right) - rect.left + 1), kLeastBitsPiecePixels);
  std::int64_t bounds[kMostPieces + 1];
  const int pieces =
      wanted < 2 ? 1 : CutOnGrid(rect.bottom, source_rows, CutStep(source, false), wanted, bounds);
  const std::int32_t h = destination.height - 1;
  if (pieces < 2)
    return ClearRows(destination, 0, h) && SetRowBits(call, rect.bottom, rect.top, call.rows[0]);
  for (int i = 0; i < pieces; ++i) {
    const auto first = std::int32_t(bounds[i]), last = std::int32_t(bounds[i + 1] - 1);
    call.parts[i] = RRECT{rect.left, last, rect.right, first};
    ExpectRows(lines, first, last, h, call.rows[i]);
  }
  FindRowsAlone(call.rows, pieces);
  if (!ClearRowsShared(destination, call.rows, pieces)) return false;
  const std::int32_t status = RunRectPieces(pieces, call.parts, nullptr, SetPieceBits, &call);
  if (status == kTaskNoPool)
    return ClearRows(destination, 0, h) && SetRowBits(call, rect.bottom, rect.top, call.rows[0] = BitRows{});
  if (status != kTaskOk) return false;
  // The boxes the tasks found beyond their expected rows, now that no other task sets a bit.
  PixelCursor out(destination, kLockReadWrite);
  for (int i = 0; i < pieces; ++i) {
    for (const std::array<std::int32_t, 4>& box : call.rows[i].later) {
      for (std::int32_t y = box[1]; y <= box[3]; ++y)
        if (!SetRun(out, y, box[0], box[2], false)) return false;
    }
  }
  return out.Release();
}

}  // namespace rip
