// The hump scan and the two line filters of growing and shrinking on the lane road: level,
// rising, falling and empty stretches crossed W bytes a step (sixteen on the baseline
// processor, thirty-two in the AVX2 unit), flanks moved as whole runs of bytes. Everything here
// has internal linkage, so that the linker never hands one unit's code to the other; only each
// unit's table leaves it. The plain road in hump_lines.cpp is the reference these are held to.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mask/soft/hump_lines.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

using HumpBytes16 = std::uint8_t __attribute__((vector_size(16)));
using HumpBytes32 = std::uint8_t __attribute__((vector_size(32)));

// W bytes in one register (16, or 32 in the AVX2 unit), and one bit a lane of a comparison's
// answer, lane 0 the lowest.
template <int W>
struct HumpLanes {
  static_assert(W == 16 || W == 32);
  using Bytes = std::conditional_t<W == 16, HumpBytes16, HumpBytes32>;
  static constexpr std::uint32_t kAll = std::uint32_t(std::uint64_t{1} << W) - 1;
  template <class Flags>
  static std::uint32_t Bits(Flags flags) {
    if constexpr (W == 16) {
      return std::uint32_t(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
    } else {
      return std::uint32_t(_mm256_movemask_epi8(reinterpret_cast<__m256i>(flags)));
    }
  }
};

template <int W>
typename HumpLanes<W>::Bytes LoadLanes(const std::uint8_t* at) {
  typename HumpLanes<W>::Bytes v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The stretches crossed in blocks of this many samples.
constexpr std::int64_t kHumpBlock = 64;

// One bit a sample of the block of kHumpBlock samples from `i`, from `flags(k)`, the lanes'
// comparison for the W samples from k.
template <int W, class Flags>
std::uint64_t BlockBits(Flags&& flags, std::int64_t i) {
  using L = HumpLanes<W>;
  std::uint64_t bits = 0;
  for (int k = 0; k < kHumpBlock / W; ++k) bits |= std::uint64_t{L::Bits(flags(i + W * k))} << (W * k);
  return bits;
}

// The samples from `at` on that a phase crosses while `cur` stays what it is: level with it, or
// (rising) a dip below it above 0 that the next sample rises from, or (falling) a bump above
// it that the next sample drops from. A rising line that passed one high sample goes on this
// way up to the next value above it. Reads one sample beyond the W.
template <bool kRising, int W>
int BesideTheTurn(const std::uint8_t* at, std::int32_t cur) {
  using L = HumpLanes<W>;
  const auto x = LoadLanes<W>(at), after = LoadLanes<W>(at + 1);
  const auto turn = typename L::Bytes{} + std::uint8_t(cur);
  if constexpr (kRising) {
    return std::countr_one(L::Bits((x == turn) | ((x < turn) & (after > x) & (x != 0))));
  } else {
    return std::countr_one(L::Bits((x == turn) | ((x > turn) & (after < x))));
  }
}

// The samples from `at` (at most m) that a phase of the scan crosses without stopping: as long
// as the line rises or stays level (or, falling, drops or stays level above 0), the first
// sample compared with `cur` and each later one with the one before it. Whole blocks and
// registers at a time; the last fewer than W samples of a line are left to the sample steps.
template <bool kRising, int W>
std::int64_t CrossMonotone(const std::uint8_t* at, std::int64_t m, std::int32_t cur) {
  using L = HumpLanes<W>;
  const auto going = [](typename L::Bytes x, typename L::Bytes before) {
    if constexpr (kRising) {
      return x >= before;
    } else {
      return (x <= before) & (x != 0);
    }
  };
  if (kRising ? at[0] < cur : at[0] > cur || at[0] == 0) return 0;
  std::int64_t i = 1;
  // A block that stops gives the place from its own lanes' bits.
  for (; i + kHumpBlock <= m; i += kHumpBlock) {
    const std::uint64_t on = BlockBits<W>(
        [&](std::int64_t k) { return going(LoadLanes<W>(at + k), LoadLanes<W>(at + k - 1)); }, i);
    if (on != ~std::uint64_t{0}) return i + std::countr_one(on);
  }
  for (; i + W <= m; i += W) {
    const std::uint32_t on = L::Bits(going(LoadLanes<W>(at + i), LoadLanes<W>(at + i - 1)));
    if (on != L::kAll) return i + std::countr_one(on);
  }
  return i;
}

// The last of the first `crossed` samples from `at` (of m left in the line) that differs from
// the one before it (the first from `cur`), -1 when none does: the start of the last level
// run, found backwards from the end.
template <int W>
std::int64_t LastChange(const std::uint8_t* at, std::int64_t crossed, std::int64_t m, std::int32_t cur) {
  using L = HumpLanes<W>;
  const std::uint8_t v = at[crossed - 1];
  const auto level = typename L::Bytes{} + v;
  // q runs down over the samples before the last.
  std::int64_t q = crossed - 2;
  for (; q - W + 1 >= 0; q -= W) {
    const std::uint32_t other = L::Bits(LoadLanes<W>(at + q - W + 1) != level);
    if (other != 0) return q - W + 1 + std::bit_width(other);
  }
  // Fewer than W samples before the last are left: the W from `at`, where the line holds
  // them, with the lanes past q left out.
  if (q >= 0 && m >= W) {
    const std::uint32_t other =
        L::Bits(LoadLanes<W>(at) != level) & std::uint32_t((std::uint64_t{1} << (q + 1)) - 1);
    if (other != 0) return std::bit_width(other);
    q = -1;
  }
  for (; q >= 0; --q) {
    if (at[q] != v) return q + 1;
  }
  return cur != v ? 0 : -1;
}

// What a phase crosses in lanes from p: a stretch that rises (falls) or stays level, whose last
// change is `change` (-1: none), or else the samples beside the turn, which leave `cur` as it
// is; nothing where the phase must take a sample step.
struct LaneStep {
  std::int64_t crossed = 0, change = -1;
  bool beside = false;
  // Moves p, m and cur past the samples crossed.
  void Take(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, std::int32_t& cur) const {
    if (!beside) cur = line[p + crossed - 1];
    p += crossed, m -= crossed;
  }
};

template <bool kRising, int W>
LaneStep StepInLanes(const std::uint8_t* line, std::int64_t p, std::int64_t m, std::int32_t cur) {
  const std::int64_t crossed = CrossMonotone<kRising, W>(line + p, m, cur);
  if (crossed > 0) return {crossed, LastChange<W>(line + p, crossed, m, cur), false};
  if (m > W) return {BesideTheTurn<kRising, W>(line + p, cur), -1, true};
  return {};
}

// The zeros from `at` on, at most m; W = 0 counts them a sample at a time.
template <int W>
std::int64_t ZerosFrom(const std::uint8_t* at, std::int64_t m) {
  std::int64_t i = 0;
  if constexpr (W > 0) {
    using L = HumpLanes<W>;
    for (; i + kHumpBlock <= m; i += kHumpBlock) {
      const std::uint64_t zero = BlockBits<W>([&](std::int64_t k) { return LoadLanes<W>(at + k) == 0; }, i);
      if (zero != ~std::uint64_t{0}) return i + std::countr_one(zero);
    }
    for (; i + W <= m; i += W) {
      const std::uint32_t zero = L::Bits(LoadLanes<W>(at + i) == 0);
      if (zero != L::kAll) return i + std::countr_one(zero);
    }
  }
  while (i < m && at[i] == 0) ++i;
  return i;
}

// One sample of the falling phase, a sample at a time: false, with nothing consumed, where the
// line rises again (a one-sample bump counts as level). `cur` is the lowest value so far.
inline bool FallBySample(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, std::int32_t& cur,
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
// where the scan goes on, and `zeros_end` to the end of the zeros found from there on (the next
// hump's start, when the valley is empty). The zeros after it are counted W a step.
template <int W>
void CloseHump(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, std::int32_t cur,
               std::int64_t flat, std::int64_t peak, Hump& hump, std::int64_t& zeros_end) {
  std::int64_t next = p;
  zeros_end = p;
  if (m > 0 || flat > 0) {
    if (cur == 0) {
      const std::int64_t more = ZerosFrom<W>(line + p, m);
      p += more, m -= more, flat += more;
      if (flat == 0) --peak, flat = 1;
      next = zeros_end = p;
      p -= flat;
      if (m > 0) next -= flat / 2, m += flat / 2;
    } else if (m > 0) {
      p -= flat / 2, m += flat / 2;
      next = zeros_end = p;
    }
  }
  hump.peak = peak;
  hump.end = p - 1;
  hump.next = next;
  p = next;
}

// The place that step t of a walk from `from` towards `to` has reached.
inline std::int64_t Towards(std::int64_t from, std::int64_t to, std::int64_t t) {
  return from <= to ? std::min(from + t, to) : std::max(from - t, to);
}

// One hump grown, a sample at a time, writing only from `low` to `last`.
inline void GrowHumpPlain(const std::uint8_t* line, std::uint8_t* out, const Hump& h, std::int64_t d,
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
inline void ShrinkHumpPlain(const std::uint8_t* line, std::uint8_t* out, const Hump& h, std::int64_t d,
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

// Runs of bytes are set and moved in registers: most are short (a speck grown is 2 d + 1 bytes
// long) and of lengths that change from hump to hump, which the library's calls pay for in
// branches that miss.
template <int K>
using RunPiece = std::conditional_t<
    K == 32, HumpBytes32,
    std::conditional_t<K == 16, HumpBytes16, std::conditional_t<K == 8, std::uint64_t, std::uint32_t>>>;

// The n bytes (K to 2 K) from `from` copied to `to` as two pieces of K bytes that overlap, both
// read before either is written, so that the two runs may overlap too.
template <int K>
void MovePair(std::uint8_t* to, const std::uint8_t* from, std::int64_t n) {
  RunPiece<K> head, tail;
  std::memcpy(&head, from, K), std::memcpy(&tail, from + n - K, K);
  std::memcpy(to, &head, K), std::memcpy(to + n - K, &tail, K);
}

// The n bytes (1 to 2 W) from `from` copied to `to`, read before written.
template <int W>
void MoveShort(std::uint8_t* to, const std::uint8_t* from, std::int64_t n) {
  if (W == 32 && n >= 32) return MovePair<W>(to, from, n);
  if (n >= 16) return MovePair<16>(to, from, n);
  if (n >= 8) return MovePair<8>(to, from, n);
  if (n >= 4) return MovePair<4>(to, from, n);
  const std::uint8_t a = from[0], b = from[n / 2], c = from[n - 1];
  to[0] = a, to[n / 2] = b, to[n - 1] = c;
}

// Bytes from..to (none when to < from) of a line set to v.
template <int W>
void FillRun(std::uint8_t* out, std::int64_t from, std::int64_t to, std::uint8_t v) {
  const std::int64_t n = to - from + 1;
  if (n <= 0) return;
  if (n > 2 * W) {
    std::memset(out + from, v, std::size_t(n));
    return;
  }
  const auto lanes = typename HumpLanes<W>::Bytes{} + v;
  std::uint8_t* at = out + from;
  const auto pair = [&](auto piece) {
    constexpr auto k = std::int64_t(sizeof piece);
    std::memcpy(at, &lanes, k), std::memcpy(at + n - k, &lanes, k);
  };
  if (n >= W) return pair(lanes);
  if (W == 32 && n >= 16) return pair(HumpBytes16{});
  if (n >= 8) return pair(std::uint64_t{});
  if (n >= 4) return pair(std::uint32_t{});
  at[0] = at[n / 2] = at[n - 1] = v;
}

// Bytes from..to (none when to < from) of a line moved there from `shift` places on: forwards
// when the bytes come from further on, backwards when from before, W at a time, the piece at
// the far end read first.
template <int W>
void MoveRun(std::uint8_t* line, std::int64_t from, std::int64_t to, std::int64_t shift) {
  using Bytes = typename HumpLanes<W>::Bytes;
  const std::int64_t n = to - from + 1;
  if (n <= 0) return;
  std::uint8_t* out = line + from;
  const std::uint8_t* in = out + shift;
  if (n <= 2 * W) return MoveShort<W>(out, in, n);
  Bytes edge, v;
  if (shift > 0) {
    std::memcpy(&edge, in + n - W, W);
    for (std::int64_t i = 0; i + W <= n; i += W) std::memcpy(&v, in + i, W), std::memcpy(out + i, &v, W);
    std::memcpy(out + n - W, &edge, W);
  } else {
    std::memcpy(&edge, in, W);
    for (std::int64_t i = n - W; i >= 0; i -= W) std::memcpy(&v, in + i, W), std::memcpy(out + i, &v, W);
    std::memcpy(out, &edge, W);
  }
}

// The samples of a hump are read in both directions from its peak only when the peak lies
// within it, which is the case the run moves are made for; any other hump takes the plain road.
inline bool PeakWithin(const Hump& h) { return h.start <= h.peak && h.peak <= h.end; }

// ScanHumpPlain on the lane road, the samples from p up to `zeros_end` being known to be 0 (as
// the hump before found them); sets `zeros_end` likewise for the next hump.
template <int W>
bool ScanHumpAfter(const std::uint8_t* line, std::int64_t& p_io, std::int64_t& m_io, Hump& hump,
                   std::int64_t& zeros_end) {
  // Kept in registers: the line's bytes could otherwise alias the caller's counters.
  std::int64_t p = p_io, m = m_io;
  if (zeros_end > p) m -= zeros_end - p, p = zeros_end;
  // The hump before leaves the scan on a sample above 0, but at the line's start.
  if (m > 0 && line[p] == 0) {
    const std::int64_t zeros = ZerosFrom<W>(line + p, m);
    p += zeros, m -= zeros;
  }
  if (m == 0) {
    p_io = p, m_io = m;
    return false;
  }
  hump.start = p;
  // A sample before a 0 (a speck, the commonest hump of a speckled mask) is a hump of its own,
  // since a 0 ends the rise even where the line rises again after it; the stretch steps below
  // would each stop on it.
  if (m >= 2 && line[p + 1] == 0) {
    const std::int64_t peak = p;
    ++p, --m;
    CloseHump<W>(line, p, m, 0, 0, peak, hump, zeros_end);
    p_io = p, m_io = m;
    return true;
  }
  const auto consume = [&] { ++p, --m; };
  const auto step_after = [&](std::int32_t v, std::int32_t d1) { return m > 1 ? line[p + 1] - v : d1; };
  std::int32_t cur = line[p];
  // The peak is the last rise with half of the level (or one-sample dip) samples after it, so
  // that a plateau puts it in its middle. The first sample counts as level.
  std::int64_t rise = p, level = 0;
  while (m > 0) {
    const LaneStep s = StepInLanes<true, W>(line, p, m, cur);
    if (s.crossed > 0) {
      if (s.change >= 0) {
        rise = p + s.change, level = s.crossed - 1 - s.change;
      } else {
        level += s.crossed;
      }
      s.Take(line, p, m, cur);
      continue;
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
    const LaneStep s = StepInLanes<false, W>(line, p, m, cur);
    if (s.crossed > 0) {
      flat = s.change >= 0 ? s.crossed - s.change : flat + s.crossed;
      s.Take(line, p, m, cur);
      continue;
    }
    if (!FallBySample(line, p, m, cur, flat)) break;
  }
  CloseHump<W>(line, p, m, cur, flat, peak, hump, zeros_end);
  p_io = p, m_io = m;
  return true;
}

template <int W>
bool ScanHumpLanes(const std::uint8_t* line, std::int64_t& p, std::int64_t& m, Hump& hump) {
  std::int64_t zeros_end = 0;
  return ScanHumpAfter<W>(line, p, m, hump, zeros_end);
}

// The samples from..to of `line` copied to the same places in `scratch`, for a hump that takes
// the plain road, which reads its samples while it writes the line.
inline const std::uint8_t* KeepSamples(const std::uint8_t* line, std::uint8_t* scratch, std::int64_t from,
                                       std::int64_t to) {
  std::memcpy(scratch + from, line + from, std::size_t(to - from + 1));
  return scratch;
}

// GrowLinePlain on the lane road, in place. Each hump reads only its own samples and writes only
// its share of the valleys beside it, which the scan has left behind; within a hump the right
// flank moves before the left (each reads only its own side of the peak) and both before the
// fills at the peak, so that no run reads a sample already written.
template <int W>
[[gnu::flatten]] void GrowLineLanes(std::uint8_t* line, std::int64_t n, std::int64_t d,
                                    std::uint8_t* scratch) {
  std::int64_t low = 0, p = 0, m = n, zeros_end = 0;
  Hump h;
  while (m > 0 && ScanHumpAfter<W>(line, p, m, h, zeros_end)) {
    const std::int64_t last = h.next - 1;
    if (h.start == h.end && h.peak == h.start) {
      // Both walks write the one sample all the way.
      FillRun<W>(line, std::max(h.start - d, low), std::min(h.end + d, last), line[h.peak]);
      low = h.next;
      continue;
    }
    if (!PeakWithin(h)) {
      const std::int64_t from = std::min(h.start, h.peak), to = std::max(h.end, h.peak);
      GrowHumpPlain(KeepSamples(line, scratch, from, to), line, h, d, low, last);
      low = h.next;
      continue;
    }
    // The left walk writes line[a] = line[min(a + d, peak)] for a from a0 to a1, the right walk
    // line[b] = line[max(b - d, peak)] for b from b0 to b1, both reading the samples as they
    // were; the right one keeps the place where they meet.
    const std::int64_t steps = (h.end - h.start + 2 * d) / 2;
    const std::int64_t b0 = h.end + d - steps, b1 = std::min(h.end + d, last);
    const std::int64_t a0 = std::max(h.start - d, low), a1 = std::min(h.start - d + steps, b0 - 1);
    const std::uint8_t top = line[h.peak];
    MoveRun<W>(line, std::max(b0, h.peak + d), b1, -d);
    MoveRun<W>(line, a0, std::min(a1, h.peak - d), d);
    FillRun<W>(line, std::max(a0, h.peak - d + 1), a1, top);
    FillRun<W>(line, b0, std::min(b1, h.peak + d - 1), top);
    low = h.next;
  }
}

// ShrinkLinePlain on the lane road, in place, as growing is.
template <int W>
[[gnu::flatten]] void ShrinkLineLanes(std::uint8_t* line, std::int64_t n, std::int64_t d,
                                      std::uint8_t* scratch) {
  std::int64_t p = 0, m = n, zeros_end = 0;
  bool gap_before = true;
  Hump h;
  while (m > 0 && ScanHumpAfter<W>(line, p, m, h, zeros_end)) {
    const bool gap_after = m <= 0 || h.end + 1 != h.next;
    const std::uint8_t left_fill = gap_before ? 0 : line[h.start];
    const std::uint8_t right_fill = gap_after ? 0 : line[h.end];
    gap_before = gap_after;
    if (!PeakWithin(h)) {
      ShrinkHumpPlain(KeepSamples(line, scratch, h.start, h.end), line, h, d, left_fill, right_fill);
      continue;
    }
    // The left flank moves in up to the peak and the right flank down to it, both a step at a
    // time from the same step on, so that the peak keeps the value of the side that reaches it
    // later, the right one on a tie. The fills take `steps` places at either end (the right
    // one's last place winning in the middle of an odd hump) except where a flank has moved
    // (a peak outside the middle), and come last, since the flanks read their places.
    const std::int64_t steps = std::min(d, (h.end - h.start + 2) / 2);
    const std::int64_t a = h.start + steps, b = h.end - steps;
    std::int64_t moved_from = a, moved_to = b;
    if (a <= b) {
      const bool left_last = h.peak - h.start > h.end - h.peak;
      if (left_last) MoveRun<W>(line, h.peak, b, steps);
      MoveRun<W>(line, a, h.peak, -steps);
      if (!left_last) MoveRun<W>(line, h.peak, b, steps);
      moved_from = std::min(a, h.peak), moved_to = std::max(b, h.peak);
    }
    FillRun<W>(line, h.start, moved_from - 1, left_fill);
    FillRun<W>(line, moved_to + 1, h.end, right_fill);
  }
  const std::int64_t edge = std::min(d, n);
  std::fill(line, line + edge, std::uint8_t{0});
  std::fill(line + (n - edge), line + n, std::uint8_t{0});
}

}  // namespace
}  // namespace rip
