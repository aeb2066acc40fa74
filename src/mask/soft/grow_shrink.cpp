// Growing and shrinking the covered areas of a soft mask by moving the flanks of every hump
// of every row, then of every column.
#include <algorithm>
#include <vector>

#include "core/door.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

// One hump of a line: it rises from `start` to the peak and falls to `end`; the scan goes on
// at `next`, the places from end + 1 to next - 1 being this hump's share of the valley after it.
struct Hump {
  std::int64_t start, peak, end, next;
};

// Finds the next hump from `p` on, `m` being the samples left from p to the line's end; moves
// p and m to where the scan goes on. False when only zeros are left.
bool ScanHump(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump) {
  while (m > 0 && line[p] == 0) ++p, --m;
  if (m == 0) return false;
  const auto consume = [&] { ++p, --m; };
  const auto step_after = [&](std::int32_t v, std::int32_t d1) { return m > 1 ? line[p + 1] - v : d1; };
  hump.start = p;
  std::int32_t cur = line[p];
  std::int64_t peak = p;
  bool half = false;
  // Rising: a plateau puts the peak in its middle; a one-sample dip that rises again counts
  // as level.
  while (m > 0) {
    const std::int32_t v = line[p], d1 = v - cur, d2 = step_after(v, d1);
    if (d1 < 0 && d2 <= 0) {
      cur = v;
      break;
    }
    if (d1 > 0) {
      peak = p, half = false, cur = v;
    } else {
      if (half) ++peak;
      half = !half;
    }
    consume();
    if (v == 0) {
      cur = 0;
      break;
    }
    if (m == 0) cur = v;
  }
  // Falling, counting the level samples since the last drop.
  std::int64_t flat = 0;
  while (m > 0 && cur != 0) {
    const std::int32_t v = line[p], d1 = v - cur, d2 = step_after(v, d1);
    if (d1 > 0 && d2 >= 0) break;
    if (d1 < 0) {
      cur = v, flat = 1;
    } else {
      ++flat;
    }
    consume();
  }
  // The valley after the hump is shared with the next, which gets its upper half.
  std::int64_t next = p;
  if (m > 0 || flat > 0) {
    if (cur == 0) {
      while (m > 0 && line[p] == 0) consume(), ++flat;
      if (flat == 0) --peak, flat = 1;
      next = p;
      p -= flat;
      if (m > 0) next -= flat / 2, m += flat / 2;
    } else if (m > 0) {
      p -= flat / 2, m += flat / 2;
      next = p;
    }
  }
  hump.peak = peak;
  hump.end = p - 1;
  hump.next = next;
  p = next;
  return true;
}

// The place that step t of a walk from `from` towards `to` has reached.
std::int64_t Towards(std::int64_t from, std::int64_t to, std::int64_t t) {
  return from <= to ? std::min(from + t, to) : std::max(from - t, to);
}

// Moves both flanks of every hump out by d, between them the peak: written only within the
// hump's own part of the valleys (from the last hump's next place to its own next place).
void GrowLine(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t low = 0, p = 0, m = n;
  Hump h;
  while (m > 0 && ScanHump(line, p, m, h)) {
    const std::int64_t last = h.next - 1;
    // Steps t = 0 .. steps write out[start - d + t] from the left and out[end + d - t] from
    // the right; where both meet the right one stays.
    const std::int64_t steps = (h.end - h.start + 2 * d) / 2;
    for (std::int64_t a = std::max(h.start - d, low); a <= h.start - d + steps; ++a)
      out[a] = line[Towards(h.start, h.peak, a - (h.start - d))];
    for (std::int64_t b = h.end + d - steps; b <= std::min(h.end + d, last); ++b)
      out[b] = line[Towards(h.end, h.peak, h.end + d - b)];
    low = h.next;
  }
}

// Moves both flanks of every hump in by d, filling behind them with 0 next to a valley or the
// line's end and with the boundary value where two humps touch; then clears d places at each
// end of the line.
void ShrinkLine(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t p = 0, m = n;
  bool gap_before = true;
  Hump h;
  while (m > 0 && ScanHump(line, p, m, h)) {
    const bool gap_after = m <= 0 || h.end + 1 != h.next;
    const std::uint8_t left_fill = gap_before ? 0 : line[h.start];
    const std::uint8_t right_fill = gap_after ? 0 : line[h.end];
    std::int64_t a = h.start, b = h.end;
    for (std::int64_t i = 0; i < d && a <= b; ++i) out[a++] = left_fill, out[b--] = right_fill;
    bool left_done = a > b, right_done = a > b;
    for (std::int64_t l = h.start, r = h.end; !(left_done && right_done); ++a, --b, ++l, --r) {
      if (a <= h.peak && !left_done) {
        out[a] = line[l];
      } else {
        left_done = true;
      }
      if (b >= h.peak && !right_done) {
        out[b] = line[r];
      } else {
        right_done = true;
      }
    }
    gap_before = gap_after;
  }
  const std::int64_t edge = std::min(d, n);
  std::fill(out, out + edge, std::uint8_t{0});
  std::fill(out + (n - edge), out + n, std::uint8_t{0});
}

using LineFilter = void (*)(const std::uint8_t*, std::uint8_t*, std::int64_t, std::int64_t);

std::int32_t MoveFlanks(_tag_RS* rs, _rimage* soft_mask, std::int32_t distance, LineFilter filter) {
  if (!IsByteMask(soft_mask)) return 0;
  const std::size_t longest = std::size_t(std::max(soft_mask->width, soft_mask->height));
  const auto move = [&] {
    return [=, in = std::vector<std::uint8_t>(longest)](std::uint8_t* line, std::int64_t n, bool) mutable {
      std::copy(line, line + n, in.begin());
      filter(in.data(), line, n, distance);
    };
  };
  return FilterAnswer(
      *soft_mask, distance < 1 || FilterRowsThenColumns(rs, *soft_mask, WholeImageRect(*soft_mask), move));
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPExpandSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance) {
  return rip::Door<int32_t>(0, [&] { return rip::MoveFlanks(rs, soft_mask, distance, rip::GrowLine); });
}

extern "C" RIP_API int32_t RIPReduceSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance) {
  return rip::Door<int32_t>(0, [&] { return rip::MoveFlanks(rs, soft_mask, distance, rip::ShrinkLine); });
}
