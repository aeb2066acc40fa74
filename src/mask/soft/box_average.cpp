#include "mask/soft/box_average.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// out[i] = (in[i - r] + ... + in[i + r]) / (2r + 1), samples beyond the line being 0, through
// one running sum, in the narrowest integers that hold it.
template <class Sum>
void BoxFilterLineIn(const std::uint8_t* in, std::uint8_t* out, std::int64_t n, std::int64_t r) {
  const WindowDivisor divide(std::uint64_t(2 * r + 1));
  Sum sum = 0;
  for (std::int64_t j = 0; j < std::min(r, n); ++j) sum += in[j];
  for (std::int64_t i = 0; i < n; ++i) {
    if (i + r < n) sum += in[i + r];
    if (i - r - 1 >= 0) sum -= in[i - r - 1];
    out[i] = divide(sum);
  }
}

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Words8 = std::uint16_t __attribute__((vector_size(16)));

// The running totals of eight words: each lane adds the lanes below it, in three steps of
// one, two and four lanes.
Words8 RunningLanes(Words8 v) {
  const Words8 zero{};
  v += __builtin_shufflevector(zero, v, 0, 8, 9, 10, 11, 12, 13, 14);
  v += __builtin_shufflevector(zero, v, 0, 1, 8, 9, 10, 11, 12, 13);
  v += __builtin_shufflevector(zero, v, 0, 1, 2, 3, 8, 9, 10, 11);
  return v;
}

// totals[t] = in[0] + ... + in[t] in 16 bits that wrap, sixteen samples a step; answers the
// last total (0 for an empty line).
std::uint16_t RunningTotals(const std::uint8_t* in, std::int64_t n, std::uint16_t* totals) {
  std::uint16_t total = 0;
  std::int64_t t = 0;
  for (; t + 16 <= n; t += 16) {
    Bytes8 bytes[2];
    std::memcpy(bytes, in + t, 16);
    Words8 low = __builtin_convertvector(bytes[0], Words8), high = __builtin_convertvector(bytes[1], Words8);
    low = RunningLanes(low) + total;
    high = RunningLanes(high) + low[7];
    std::memcpy(totals + t, &low, 16);
    std::memcpy(totals + t + 8, &high, 16);
    total = high[7];
  }
  for (; t < n; ++t) totals[t] = total = std::uint16_t(total + in[t]);
  return total;
}

// The same for a window of at most kLaneWindow: each window's sum is the difference of two
// running totals of 16 bits, which wrap where the sum of a window never does, and the
// differences divide in lanes. `in` and `out` may be one line. `totals` holds n + 2r + 2 places: totals[k] is
// the total of the samples before place k - r, within the line.
void BoxFilterLineInLanes(const std::uint8_t* in, std::uint8_t* out, std::int64_t n, std::int64_t r,
                          const LaneDivisor& divide, std::uint16_t* totals) {
  std::fill(totals, totals + r + 1, std::uint16_t{0});
  std::uint16_t total = RunningTotals(in, n, totals + r + 1);
  std::fill(totals + n + r + 1, totals + n + 2 * r + 2, total);
  // Each total becomes its window's sum, read ahead of what is written.
  const std::uint16_t* ends = totals + 2 * r + 1;
  for (std::int64_t i = 0; i < n; ++i) totals[i] = std::uint16_t(ends[i] - totals[i]);
  divide.Divide(totals, out, n);
}

void BoxFilterLine(const std::uint8_t* in, std::uint8_t* out, std::int64_t n, std::int64_t r) {
  // A sum is at most 255 times the samples of one window.
  if (255 * std::min(n, 2 * r + 1) <= std::int64_t{UINT32_MAX} && 2 * r + 1 <= std::int64_t{UINT32_MAX}) {
    BoxFilterLineIn<std::uint32_t>(in, out, n, r);
  } else {
    BoxFilterLineIn<std::uint64_t>(in, out, n, r);
  }
}

// The columns' average over the rows of `strip` (a run of rows of `area`), the sums of each
// window of 2r + 1 rows kept for the whole row in lanes and moved a row at a time: the row
// leaving is taken from a ring of the rows read, as it was before it was written.
bool AverageColumnsOfStrip(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, const RRECT& strip,
                           std::int64_t radius, const RowCopies& below, const RowCopies& above) {
  const std::int32_t w = area.right - area.left + 1, r = std::int32_t(radius), d = 2 * r + 1;
  const LaneDivisor divide(d);
  std::vector<std::uint8_t> ring(std::size_t(d) * std::size_t(w));
  std::vector<std::uint16_t> sums(static_cast<std::size_t>(w), 0);
  BandedRowReader reader(soft_mask, area.left, area.right, strip.top);
  BandedRowWriter writer(soft_mask, area.left, area.right);
  const std::int32_t base = strip.bottom - r;
  auto slot = [&](std::int32_t row) { return &ring[std::size_t((row - base) % d) * std::size_t(w)]; };
  auto inside = [&](std::int32_t row) { return row >= area.bottom && row <= area.top; };
  // Row `row` of the area into its slot, added to the sums.
  auto enter = [&](std::int32_t row) {
    std::uint8_t* to = slot(row);
    if (row < strip.bottom || row > strip.top) {
      const RowCopies& copies = row < strip.bottom ? below : above;
      std::memcpy(to, copies.Row(row, w), std::size_t(w));
    } else if (!reader.Read(row, 0, to)) {
      return false;
    }
    for (std::size_t x = 0; x < std::size_t(w); ++x) sums[x] = std::uint16_t(sums[x] + to[x]);
    return true;
  };
  for (std::int32_t row = strip.bottom - r; row <= strip.bottom + r; ++row) {
    if (inside(row) && !enter(row)) return false;
  }
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  for (std::int32_t y = strip.bottom;; ++y) {
    std::uint8_t* out = writer.Next(y);
    if (!out) return false;
    divide.Divide(sums.data(), out, w);
    if (!progress.Advance()) return false;
    if (y == strip.top) break;
    if (const std::int32_t leaving = y - r; inside(leaving)) {
      const std::uint8_t* from = slot(leaving);
      for (std::size_t x = 0; x < std::size_t(w); ++x) sums[x] = std::uint16_t(sums[x] - from[x]);
    }
    if (inside(y + r + 1) && !enter(y + r + 1)) return false;
  }
  return writer.Flush();
}

// The columns' average over `area` in strips of rows side by side, each taking the r rows
// beyond its ends from copies made before any strip is written; false where the strips would
// be shorter than their copies, to be done by columns instead.
bool AverageColumnsInStrips(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, std::int64_t radius,
                            bool& done) {
  const std::int32_t r = std::int32_t(radius), h = area.top - area.bottom + 1;
  RRECT strips[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, strips);
  if (count > 1 && std::int64_t{count} * 2 * r > h) return false;
  std::vector<RowCopies> copies(2 * std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const RRECT& strip = strips[i];
    if (!CopyRows(soft_mask, area.left, area.right, std::max(strip.bottom - r, area.bottom), strip.bottom - 1,
                  copies[2 * std::size_t(i)]) ||
        !CopyRows(soft_mask, area.left, area.right, strip.top + 1, std::min(strip.top + r, area.top),
                  copies[2 * std::size_t(i) + 1])) {
      done = false;
      return true;
    }
  }
  done = ForLinePieces(rs, count, strips, [&](const RRECT& strip, _tag_RS* own) {
    const std::size_t i = std::size_t(
        std::find_if(strips, strips + count, [&](const RRECT& s) { return s.bottom == strip.bottom; }) -
        strips);
    return AverageColumnsOfStrip(own, soft_mask, area, strip, radius, copies[2 * i], copies[2 * i + 1]);
  });
  return true;
}

}  // namespace

bool BoxAverageSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t radius, const RRECT* rect) {
  RRECT area;
  if (!IntersectRect(WholeImageRect(soft_mask), soft_mask.clip_rect, area)) return true;
  if (rect && !IntersectRect(*rect, area, area)) return true;
  if (radius <= 0) return true;
  const std::size_t longest = std::size_t(std::max(area.right - area.left, area.top - area.bottom) + 1);
  const bool lanes = 2 * radius + 1 <= kLaneWindow;
  const auto make_filter = [&] {
    return [radius, lanes, divide = LaneDivisor(2 * radius + 1),
            in = std::vector<std::uint8_t>(lanes ? 0 : longest),
            totals = std::vector<std::uint16_t>(lanes ? longest + 2 * std::size_t(radius) + 2 : 0)](
               std::uint8_t* line, std::int64_t n, bool) mutable {
      if (lanes) {
        BoxFilterLineInLanes(line, line, n, radius, divide, totals.data());
      } else {
        std::copy(line, line + n, in.begin());
        BoxFilterLine(in.data(), line, n, radius);
      }
    };
  };
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  ScopedProgress scope(rs, std::uint32_t(h), std::uint32_t(w) + std::uint32_t(h));
  if (!FilterLines(rs, soft_mask, area, false, make_filter)) return false;
  scope.Finish();
  bool done = false;
  if (2 * radius + 1 <= kLaneWindow && AverageColumnsInStrips(rs, soft_mask, area, radius, done)) return done;
  return FilterLines(rs, soft_mask, area, true, make_filter);
}

}  // namespace rip

extern "C" RIP_API int32_t RIPAverageSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::BoxAverageSoftMask(rs, *soft_mask, radius, nullptr));
  });
}
