#include "mask/soft/hump_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "mask/simd/byte_lanes.h"

namespace rip {
namespace {

// The step at which the line filters cross a stretch in one go.
constexpr std::int64_t kLanes = 16;
// The samples from `at` on that a phase of the scan crosses without stopping: as long as the
// line rises or stays level (or, falling, drops or stays level above 0), `cur` being the value
// the first sample is compared with. `last_change` is the last of them that rose (dropped)
// against the one before, -1 when none did.
struct Stretch {
  int length, last_change;
};

template <bool kRising>
Stretch MonotoneStretch(const std::uint8_t* at, std::int32_t cur) {
  const Bytes16 x = LoadBytes(at), before = LoadBytes(at - 1);
  // Lane 0 is compared with `cur` rather than with the sample before it.
  unsigned going, changed;
  if constexpr (kRising) {
    going = (LaneBits(x >= before) & ~1u) | unsigned(at[0] >= cur);
    changed = (LaneBits(x > before) & ~1u) | unsigned(at[0] > cur);
  } else {
    going = (LaneBits((x <= before) & (x != 0)) & ~1u) | unsigned(at[0] <= cur && at[0] != 0);
    changed = (LaneBits(x < before) & ~1u) | unsigned(at[0] < cur);
  }
  const int length = std::countr_one(going);
  const unsigned within = changed & ((1u << length) - 1);
  return {length, within != 0 ? int(std::bit_width(within)) - 1 : -1};
}

// The samples from `at` on that a phase crosses while `cur` stays what it is: level with it, or
// (rising) a dip below it above 0 that the next sample rises from, or (falling) a bump above
// it that the next sample drops from. A rising line that passed one high sample goes on this
// way up to the next value above it. Reads one sample beyond the sixteen.
template <bool kRising>
int BesideTheTurn(const std::uint8_t* at, std::int32_t cur) {
  const Bytes16 x = LoadBytes(at), after = LoadBytes(at + 1), turn = Bytes16{} + std::uint8_t(cur);
  if constexpr (kRising) {
    return std::countr_one(LaneBits((x == turn) | ((x < turn) & (after > x) & (x != 0))));
  } else {
    return std::countr_one(LaneBits((x == turn) | ((x > turn) & (after < x))));
  }
}

// True when every lane of a comparison's answer is set.
template <class Flags>
bool AllLanes(Flags flags) {
  std::uint64_t words[2];
  std::memcpy(words, &flags, sizeof words);
  return (words[0] & words[1]) == ~std::uint64_t{0};
}

// Long stretches, four lanes a step: the whole blocks of 64 samples from `at` (at most m) that
// a phase crosses, each sample compared with the one before it (so the caller's `cur` must be
// the sample before `at`). `last_change` is the place of the last that changed, -1 when none.
template <bool kRising>
std::int64_t MonotoneBlocks(const std::uint8_t* at, std::int64_t m, std::int64_t& last_change) {
  last_change = -1;
  std::int64_t i = 0;
  for (; i + 4 * kLanes <= m; i += 4 * kLanes) {
    Bytes16 x[4], before[4];
    for (int k = 0; k < 4; ++k) x[k] = LoadBytes(at + i + 16 * k), before[k] = LoadBytes(at + i + 16 * k - 1);
    const auto going = [&](int k) {
      if constexpr (kRising) {
        return x[k] >= before[k];
      } else {
        return (x[k] <= before[k]) & (x[k] != 0);
      }
    };
    if (!AllLanes(going(0) & going(1) & going(2) & going(3))) break;
    for (int k = 3; k >= 0; --k) {
      const unsigned changed = LaneBits(x[k] != before[k]);
      if (changed != 0) {
        last_change = i + 16 * k + int(std::bit_width(changed)) - 1;
        break;
      }
    }
  }
  return i;
}

// The zeros from `at` on, at most m.
std::int64_t ZerosFrom(const std::uint8_t* at, std::int64_t m) {
  std::int64_t i = 0;
  for (; i + 4 * kLanes <= m; i += 4 * kLanes) {
    const Bytes16 any =
        LoadBytes(at + i) | LoadBytes(at + i + 16) | LoadBytes(at + i + 32) | LoadBytes(at + i + 48);
    if (!AllLanes(any == 0)) break;
  }
  for (; i + kLanes <= m; i += kLanes) {
    const unsigned zero = LaneBits(LoadBytes(at + i) == 0);
    if (zero != 0xFFFF) return i + std::countr_one(zero);
  }
  while (i < m && at[i] == 0) ++i;
  return i;
}

// One sample of the falling phase, a sample at a time: false, with nothing consumed, where the
// line rises again (a one-sample bump counts as level). `cur` is the lowest value so far.
bool FallBySample(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, std::int32_t& cur,
                  std::int64_t& flat) {
  const std::int32_t v = line[p], d1 = v - cur, d2 = m > 1 ? line[p + 1] - v : d1;
  if (d1 > 0 && d2 >= 0) return false;
  if (d1 < 0) {
    cur = v, flat = 1;
  } else {
    ++flat;
  }
  ++p, --m;
  return true;
}

// The end of a hump whose falling phase stopped at p, `flat` level samples after its last drop:
// the valley after it is shared with the next hump, which gets its upper half. Moves p and m to
// where the scan goes on.
void CloseHump(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, std::int32_t cur,
               std::int64_t flat, std::int64_t peak, Hump& hump) {
  std::int64_t next = p;
  if (m > 0 || flat > 0) {
    if (cur == 0) {
      const std::int64_t more = ZerosFrom(line + p, m);
      p += more, m -= more, flat += more;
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
}

// The place that step t of a walk from `from` towards `to` has reached.
std::int64_t Towards(std::int64_t from, std::int64_t to, std::int64_t t) {
  return from <= to ? std::min(from + t, to) : std::max(from - t, to);
}

// One hump grown, a sample at a time, writing only from `low` to `last`.
void GrowHumpPlain(const std::uint8_t* line, std::uint8_t* out, const Hump& h, std::int64_t d,
                   std::int64_t low, std::int64_t last) {
  // Steps t = 0 .. steps write out[start - d + t] from the left and out[end + d - t] from
  // the right; where both meet the right one stays.
  const std::int64_t steps = (h.end - h.start + 2 * d) / 2;
  for (std::int64_t a = std::max(h.start - d, low); a <= h.start - d + steps; ++a)
    out[a] = line[Towards(h.start, h.peak, a - (h.start - d))];
  for (std::int64_t b = h.end + d - steps; b <= std::min(h.end + d, last); ++b)
    out[b] = line[Towards(h.end, h.peak, h.end + d - b)];
}

// One hump shrunk, a sample at a time.
void ShrinkHumpPlain(const std::uint8_t* line, std::uint8_t* out, const Hump& h, std::int64_t d,
                     std::uint8_t left_fill, std::uint8_t right_fill) {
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
}

// Bytes from..to (none when to < from) of `out` set to v, or copied from `line` `shift` places on.
void FillRun(std::uint8_t* out, std::int64_t from, std::int64_t to, std::uint8_t v) {
  if (from <= to) std::memset(out + from, v, std::size_t(to - from + 1));
}
void CopyRun(const std::uint8_t* line, std::uint8_t* out, std::int64_t from, std::int64_t to,
             std::int64_t shift) {
  if (from <= to) std::memcpy(out + from, line + from + shift, std::size_t(to - from + 1));
}

// The samples of a hump are read in both directions from its peak only when the peak lies
// within it, which is the case the run moves are made for; any other hump takes the plain road.
bool PeakWithin(const Hump& h) { return h.start <= h.peak && h.peak <= h.end; }

}  // namespace

bool ScanHumpPlain(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump) {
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
  while (m > 0 && cur != 0 && FallBySample(line, p, m, cur, flat)) {
  }
  CloseHump(line, p, m, cur, flat, peak, hump);
  return true;
}

bool ScanHump(const std::uint8_t* line, std::int64_t& p_io, std::int64_t& m_io, Hump& hump) {
  // Kept in registers: the line's bytes could otherwise alias the caller's counters.
  std::int64_t p = p_io, m = m_io;
  const std::int64_t zeros = ZerosFrom(line + p, m);
  p += zeros, m -= zeros;
  if (m == 0) {
    p_io = p, m_io = m;
    return false;
  }
  const auto consume = [&] { ++p, --m; };
  const auto step_after = [&](std::int32_t v, std::int32_t d1) { return m > 1 ? line[p + 1] - v : d1; };
  const auto cross = [&](const Stretch& s) { p += s.length, m -= s.length; };
  hump.start = p;
  std::int32_t cur = line[p];
  // The peak is the last rise with half of the level (or one-sample dip) samples after it, so
  // that a plateau puts it in its middle. The first sample counts as level.
  std::int64_t rise = p, level = 0;
  while (m > 0) {
    if (p > 0 && m >= 4 * kLanes && line[p - 1] == cur) {
      std::int64_t change;
      const std::int64_t crossed = MonotoneBlocks<true>(line + p, m, change);
      if (crossed > 0) {
        if (change >= 0) {
          rise = p + change, level = crossed - 1 - change;
        } else {
          level += crossed;
        }
        cur = line[p + crossed - 1], p += crossed, m -= crossed;
        continue;
      }
    }
    if (p > 0 && m >= kLanes) {
      const Stretch s = MonotoneStretch<true>(line + p, cur);
      if (s.length > 0) {
        if (s.last_change >= 0) {
          rise = p + s.last_change, level = s.length - 1 - s.last_change;
        } else {
          level += s.length;
        }
        cur = line[p + s.length - 1];
        cross(s);
        continue;
      }
    }
    if (m > kLanes) {
      const int beside = BesideTheTurn<true>(line + p, cur);
      if (beside > 0) {
        level += beside, p += beside, m -= beside;
        continue;
      }
    }
    const std::int32_t v = line[p], d1 = v - cur, d2 = step_after(v, d1);
    if (d1 < 0 && d2 <= 0) {
      cur = v;
      break;
    }
    if (d1 > 0) {
      rise = p, level = 0, cur = v;
    } else {
      ++level;
    }
    consume();
    if (v == 0) {
      cur = 0;
      break;
    }
    if (m == 0) cur = v;
  }
  std::int64_t peak = rise + level / 2;
  // Falling, counting the level samples since the last drop.
  std::int64_t flat = 0;
  while (m > 0 && cur != 0) {
    if (m >= 4 * kLanes && line[p - 1] == cur) {
      std::int64_t change;
      const std::int64_t crossed = MonotoneBlocks<false>(line + p, m, change);
      if (crossed > 0) {
        flat = change >= 0 ? crossed - change : flat + crossed;
        cur = line[p + crossed - 1], p += crossed, m -= crossed;
        continue;
      }
    }
    if (m >= kLanes) {
      const Stretch s = MonotoneStretch<false>(line + p, cur);
      if (s.length > 0) {
        flat = s.last_change >= 0 ? s.length - s.last_change : flat + s.length;
        cur = line[p + s.length - 1];
        cross(s);
        continue;
      }
    }
    if (m > kLanes) {
      const int beside = BesideTheTurn<false>(line + p, cur);
      if (beside > 0) {
        flat += beside, p += beside, m -= beside;
        continue;
      }
    }
    if (!FallBySample(line, p, m, cur, flat)) break;
  }
  CloseHump(line, p, m, cur, flat, peak, hump);
  p_io = p, m_io = m;
  return true;
}

void GrowLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t low = 0, p = 0, m = n;
  Hump h;
  while (m > 0 && ScanHumpPlain(line, p, m, h)) {
    GrowHumpPlain(line, out, h, d, low, h.next - 1);
    low = h.next;
  }
}

void GrowLine(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::int64_t low = 0, p = 0, m = n;
  Hump h;
  while (m > 0 && ScanHump(line, p, m, h)) {
    const std::int64_t last = h.next - 1;
    if (!PeakWithin(h)) {
      GrowHumpPlain(line, out, h, d, low, last);
      low = h.next;
      continue;
    }
    // The left walk writes out[a] = line[min(a + d, peak)] for a from a0 to a1, then the right
    // walk out[b] = line[max(b - d, peak)] for b from b0 to b1.
    const std::int64_t steps = (h.end - h.start + 2 * d) / 2;
    const std::int64_t a0 = std::max(h.start - d, low), a1 = h.start - d + steps;
    const std::int64_t b0 = h.end + d - steps, b1 = std::min(h.end + d, last);
    const std::uint8_t top = line[h.peak];
    CopyRun(line, out, a0, std::min(a1, h.peak - d), d);
    FillRun(out, std::max(a0, h.peak - d + 1), a1, top);
    FillRun(out, b0, std::min(b1, h.peak + d - 1), top);
    CopyRun(line, out, std::max(b0, h.peak + d), b1, -d);
    low = h.next;
  }
}

void ShrinkLinePlain(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::copy(line, line + n, out);
  std::int64_t p = 0, m = n;
  bool gap_before = true;
  Hump h;
  while (m > 0 && ScanHumpPlain(line, p, m, h)) {
    const bool gap_after = m <= 0 || h.end + 1 != h.next;
    ShrinkHumpPlain(line, out, h, d, gap_before ? 0 : line[h.start], gap_after ? 0 : line[h.end]);
    gap_before = gap_after;
  }
  const std::int64_t edge = std::min(d, n);
  std::fill(out, out + edge, std::uint8_t{0});
  std::fill(out + (n - edge), out + n, std::uint8_t{0});
}

void ShrinkLine(const std::uint8_t* line, std::uint8_t* out, std::int64_t n, std::int64_t d) {
  std::int64_t p = 0, m = n;
  bool gap_before = true;
  Hump h;
  while (m > 0 && ScanHump(line, p, m, h)) {
    const bool gap_after = m <= 0 || h.end + 1 != h.next;
    const std::uint8_t left_fill = gap_before ? 0 : line[h.start];
    const std::uint8_t right_fill = gap_after ? 0 : line[h.end];
    gap_before = gap_after;
    if (!PeakWithin(h)) {
      ShrinkHumpPlain(line, out, h, d, left_fill, right_fill);
      continue;
    }
    // The fills take `steps` places at either end (the right one's last place winning in the
    // middle of an odd hump); then the left flank moves in up to the peak and the right flank
    // down to it, both a step at a time from the same step on, so that the peak keeps the
    // value of the side that reaches it later, the right one on a tie.
    const std::int64_t steps = std::min(d, (h.end - h.start + 2) / 2);
    const std::int64_t a = h.start + steps, b = h.end - steps;
    FillRun(out, h.start, a - 1, left_fill);
    FillRun(out, b + 1, h.end, right_fill);
    if (a > b) continue;
    const bool left_last = h.peak - h.start > h.end - h.peak;
    if (left_last) CopyRun(line, out, h.peak, b, steps);
    CopyRun(line, out, a, h.peak, -steps);
    if (!left_last) CopyRun(line, out, h.peak, b, steps);
  }
  const std::int64_t edge = std::min(d, n);
  std::fill(out, out + edge, std::uint8_t{0});
  std::fill(out + (n - edge), out + n, std::uint8_t{0});
}

}  // namespace rip
