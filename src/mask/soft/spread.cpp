#include "mask/soft/spread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "mask/simd/byte_lanes.h"
#include "mask/soft/box3x3.h"
#include "mask/soft/falloff.h"
#include "mask/soft_lines.h"

namespace rip {
namespace {

template <bool kLarger>
constexpr bool Wins(std::uint8_t candidate, std::uint8_t held) {
  return kLarger ? candidate > held : candidate < held;
}
template <bool kLarger>
constexpr std::uint8_t Pick(std::uint8_t a, std::uint8_t b) {
  return Wins<kLarger>(a, b) ? a : b;
}

// The spread with a falloff, in place. Sources are the line's values before the pass; a spread
// from a source stops at the first place that holds as much already (less, for the absence of
// a value), which keeps flat areas cheap. `table` holds `count` distances a value.
template <bool kLarger>
void SpreadWithFalloff(std::uint8_t* work, const std::uint8_t* saved, std::int64_t n,
                       const std::uint8_t* table, std::int64_t count, const SpreadPass& pass) {
  const std::int64_t reach = count - 1;
  const auto spread_from = [&](std::uint8_t v, std::int64_t from, std::int64_t step, std::int64_t steps) {
    const std::uint8_t* t = table + std::int64_t{v} * count;
    std::uint8_t* at = work + from;
    for (std::int64_t k = 1; k <= steps; ++k) {
      std::uint8_t& held = at[step * k];
      if (!Wins<kLarger>(t[k], held)) break;
      held = t[k];
    }
  };
  constexpr std::uint8_t kNothing = kLarger ? 0 : 255;
  // Left to right, each source spreading to its left after raising its own place.
  for (std::int64_t x = 0; x < n; ++x) {
    const std::uint8_t v = saved[x];
    if (v == kNothing) continue;
    work[x] = Pick<kLarger>(table[std::int64_t{v} * count], work[x]);
    spread_from(v, x, -1, std::min(reach, x));
  }
  // The image's right edge, a source just past the last place.
  if (pass.border) spread_from(pass.border_value, n, -1, std::min(reach, n));
  for (std::int64_t x = n - 1; x >= 0; --x) {
    if (saved[x] != kNothing) spread_from(saved[x], x, 1, std::min(reach, n - 1 - x));
  }
  if (pass.border) spread_from(pass.border_value, -1, 1, std::min(reach, n));
}

// The line in `padded` for a flat spread: padded[i] holds place i - reach - 1, with one border
// place either side (the border value where the image's edges count) and nothing beyond.
// Answers the padded length, n + 2 reach + 2.
template <bool kLarger>
std::int64_t PadLine(const std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                     std::uint8_t* padded) {
  constexpr std::uint8_t kNothing = kLarger ? 0 : 255;
  const std::int64_t size = n + 2 * reach + 2;
  std::fill(padded, padded + reach + 1, kNothing);
  std::fill(padded + n + reach + 1, padded + size, kNothing);
  std::copy(work, work + n, padded + reach + 1);
  if (pass.border) padded[reach] = padded[n + reach + 1] = pass.border_value;
  return size;
}

// At full strength all the way, the spread is the largest (smallest) value within `reach`
// places, the edges' border value included: running extremes forwards and backwards through
// blocks of the window's width give every window from two of them, whatever the radius.
template <bool kLarger>
void SpreadFlat(std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                std::uint8_t* padded, std::uint8_t* forwards, std::uint8_t* backwards) {
  const std::int64_t size = PadLine<kLarger>(work, n, reach, pass, padded), window = 2 * reach + 1;
  for (std::int64_t start = 0; start < size; start += window) {
    const std::int64_t end = std::min(start + window, size);
    forwards[start] = padded[start];
    for (std::int64_t i = start + 1; i < end; ++i) forwards[i] = Pick<kLarger>(forwards[i - 1], padded[i]);
    backwards[end - 1] = padded[end - 1];
    for (std::int64_t i = end - 2; i >= start; --i) backwards[i] = Pick<kLarger>(backwards[i + 1], padded[i]);
  }
  // Place y takes padded[y + 1 .. y + window].
  for (std::int64_t y = 0; y < n; ++y) work[y] = Pick<kLarger>(backwards[y + 1], forwards[y + window]);
}

// The larger (smaller) of a and b in every lane.
template <bool kLarger>
Bytes16 PickLanes(Bytes16 a, Bytes16 b) {
  const auto a_wins = reinterpret_cast<Bytes16>(kLarger ? a > b : a < b);
  return (a & a_wins) | (b & ~a_wins);
}

// The same for a middling window, in lanes: the extreme of each run of 2, 4, 8 ... places is
// built in place from two runs of half the length, and each window is two overlapping runs of
// the longest power of two within it.
template <bool kLarger>
void SpreadFlatDoubling(std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                        std::uint8_t* padded) {
  const std::int64_t size = PadLine<kLarger>(work, n, reach, pass, padded), window = 2 * reach + 1;
  // Place y takes runs[y .. y + window - 1]; runs[i] becomes the extreme of `span` places from i,
  // for the i up to `length - span`. Each step reads ahead of what it has written.
  std::uint8_t* runs = padded + 1;
  const std::int64_t length = size - 2;
  std::int64_t span = 1;
  for (; 2 * span <= window; span *= 2) {
    const std::int64_t last = length - 2 * span;
    std::int64_t i = 0;
    for (; i + 16 <= last + 1; i += 16) {
      StoreBytes(runs + i, PickLanes<kLarger>(LoadBytes(runs + i), LoadBytes(runs + i + span)));
    }
    for (; i <= last; ++i) runs[i] = Pick<kLarger>(runs[i], runs[i + span]);
  }
  const std::uint8_t* later = runs + (window - span);
  std::int64_t y = 0;
  for (; y + 16 <= n; y += 16) {
    StoreBytes(work + y, PickLanes<kLarger>(LoadBytes(runs + y), LoadBytes(later + y)));
  }
  for (; y < n; ++y) work[y] = Pick<kLarger>(runs[y], later[y]);
}

// The same for a short window, place by place: one sweep of the line a place of the window, in
// lanes, costs less than the two running extremes.
template <bool kLarger>
void SpreadFlatShort(std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                     std::uint8_t* padded) {
  PadLine<kLarger>(work, n, reach, pass, padded);
  const std::int64_t window = 2 * reach + 1;
  for (std::int64_t k = 1; k <= window; ++k) {
    const std::uint8_t* from = padded + k;
    for (std::int64_t y = 0; y < n; ++y) work[y] = k == 1 ? from[y] : Pick<kLarger>(work[y], from[y]);
  }
}

// Windows up to this reach take the place-by-place sweep, up to the next the doubling runs.
constexpr std::int64_t kShortReach = 3;
constexpr std::int64_t kMiddleReach = 256;

class LineSpreader {
 public:
  LineSpreader(const SpreadPass& pass, std::int64_t longest)
      : pass_(pass),
        table_(pass.spread_value, pass.kind, pass.radius, pass.flat, std::min(pass.radius, longest) + 1),
        saved_(std::size_t(longest)) {
    flat_ = true;
    for (std::uint32_t v = 0; v < 256 && flat_; ++v) {
      for (std::int64_t k = 0; k < table_.Count() && flat_; ++k) flat_ = table_.At(v, k) == v;
    }
    if (flat_) {
      const std::size_t size = std::size_t(longest + 2 * (table_.Count() - 1) + 2);
      padded_.resize(size), forwards_.resize(size), backwards_.resize(size);
    }
  }

  // Whether a line and the line turned give the same bytes, turned: the flat spread's window
  // is symmetric.
  bool Symmetric() const { return flat_; }
  // The places a line of n reaches either way.
  std::int64_t Reach(std::int64_t n) const { return std::min(table_.Count() - 1, n); }

  void Spread(std::uint8_t* work, std::int64_t n) {
    const std::int64_t reach = std::min(table_.Count() - 1, n);
    if (flat_ && reach <= kShortReach) {
      auto flat = pass_.spread_value ? SpreadFlatShort<true> : SpreadFlatShort<false>;
      flat(work, n, reach, pass_, padded_.data());
      return;
    }
    if (flat_ && reach <= kMiddleReach) {
      auto flat = pass_.spread_value ? SpreadFlatDoubling<true> : SpreadFlatDoubling<false>;
      flat(work, n, reach, pass_, padded_.data());
      return;
    }
    if (flat_) {
      auto flat = pass_.spread_value ? SpreadFlat<true> : SpreadFlat<false>;
      flat(work, n, reach, pass_, padded_.data(), forwards_.data(), backwards_.data());
      return;
    }
    std::copy(work, work + n, saved_.begin());
    auto spread = pass_.spread_value ? SpreadWithFalloff<true> : SpreadWithFalloff<false>;
    spread(work, saved_.data(), n, table_.Data(), table_.Count(), pass_);
  }

 private:
  const SpreadPass& pass_;
  FalloffTable table_;
  bool flat_;
  std::vector<std::uint8_t> saved_, padded_, forwards_, backwards_;
};

// The flat spread of a short reach down the columns of `strip` (a run of rows of `area`), in
// lanes over whole rows: each row takes the extreme of the 2 reach + 1 rows about it, the rows
// just beyond the area holding the border value where the image's edges count, the others
// nothing. A ring keeps the rows as they were before they were written. With `average`, the
// rows spread go on into the 3 x 3 average before they are written: the strip then spreads
// one row more at either end inside the area, and the area's edge rows stand in for the rows
// beyond it.
template <bool kLarger>
bool SpreadColumnsOfStrip(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, const RRECT& strip,
                          const SpreadPass& pass, std::int32_t reach, bool average, const RowCopies& below,
                          const RowCopies& above) {
  constexpr std::uint8_t kNothing = kLarger ? 0 : 255;
  const std::int32_t w = area.right - area.left + 1, window = 2 * reach + 1;
  const std::int32_t first = average ? std::max(strip.bottom - 1, area.bottom) : strip.bottom;
  const std::int32_t last = average ? std::min(strip.top + 1, area.top) : strip.top;
  std::vector<std::uint8_t> ring(std::size_t(window) * std::size_t(w));
  const std::vector<std::uint8_t> nothing(static_cast<std::size_t>(w), kNothing),
      border(static_cast<std::size_t>(w), pass.border_value);
  BandedRowReader reader(soft_mask, area.left, area.right, strip.top);
  BandedRowWriter writer(soft_mask, area.left, area.right);
  const std::int32_t base = first - reach;
  auto slot = [&](std::int32_t row) { return &ring[std::size_t((row - base) % window) * std::size_t(w)]; };
  // Row `row` as it was, in its slot.
  auto enter = [&](std::int32_t row) {
    std::uint8_t* to = slot(row);
    if (row < area.bottom || row > area.top) {
      const bool edge = pass.border && (row == area.bottom - 1 || row == area.top + 1);
      std::copy(edge ? border.begin() : nothing.begin(), edge ? border.end() : nothing.end(), to);
    } else if (row < strip.bottom || row > strip.top) {
      const RowCopies& copies = row < strip.bottom ? below : above;
      std::memcpy(to, copies.Row(row, w), std::size_t(w));
    } else if (!reader.Read(row, 0, to)) {
      return false;
    }
    return true;
  };
  // The spread of row y into `out`.
  auto spread = [&](std::int32_t y, std::uint8_t* out) {
    std::copy(slot(y - reach), slot(y - reach) + w, out);
    for (std::int32_t row = y - reach + 1; row <= y + reach; ++row) {
      const std::uint8_t* from = slot(row);
      for (std::size_t x = 0; x < std::size_t(w); ++x) out[x] = Pick<kLarger>(out[x], from[x]);
    }
  };
  // For the average: the spread row padded by its edge bytes, and the sums of three along the
  // last three rows spread.
  std::vector<std::uint8_t> padded(average ? std::size_t(w) + 2 : 0);
  std::vector<std::uint16_t> sums(average ? 3 * std::size_t(w) : 0);
  auto sums_of = [&](std::int32_t row) {
    return &sums[std::size_t((std::clamp(row, first, last) - first) % 3) * std::size_t(w)];
  };
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  auto write_average = [&](std::int32_t y) {
    std::uint8_t* out = writer.Next(y);
    if (!out) return false;
    const std::uint16_t *b = sums_of(y - 1), *c = sums_of(y), *a = sums_of(y + 1);
    for (std::size_t x = 0; x < std::size_t(w); ++x)
      out[x] = AverageOfNine(std::uint32_t(b[x]) + c[x] + a[x]);
    return progress.Advance();
  };
  for (std::int32_t row = first - reach; row <= first + reach; ++row) {
    if (!enter(row)) return false;
  }
  for (std::int32_t y = first;; ++y) {
    if (average) {
      spread(y, padded.data() + 1);
      padded[0] = padded[1], padded[std::size_t(w) + 1] = padded[std::size_t(w)];
      SumsOfThree(padded.data(), w, sums_of(y));
      if (y - 1 >= strip.bottom && !write_average(y - 1)) return false;
      if (y == last && last == strip.top && !write_average(y)) return false;
    } else {
      std::uint8_t* out = writer.Next(y);
      if (!out) return false;
      spread(y, out);
      if (!progress.Advance()) return false;
    }
    if (y == last) break;
    if (!enter(y + reach + 1)) return false;
  }
  return writer.Flush();
}

// The flat spread of a short reach down the columns of `area`, in strips of rows side by side,
// each taking the rows beyond its ends from copies made before any strip is written; false
// where the strips would be shorter than their copies, to be done column by column instead.
bool SpreadColumnsInStrips(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, const SpreadPass& pass,
                           std::int32_t reach, bool average, bool& done) {
  const std::int32_t h = area.top - area.bottom + 1;
  RRECT strips[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, strips);
  // The rows a strip reads beyond its ends: those its spread reaches, one more for the average.
  const std::int32_t margin = reach + (average ? 1 : 0);
  if (count > 1 && std::int64_t{count} * 2 * margin > h) return false;
  std::vector<RowCopies> copies(2 * std::size_t(count));
  done = true;
  for (int i = 0; i < count && done; ++i) {
    const RRECT& strip = strips[i];
    const std::int32_t ranges[2][2] = {{std::max(strip.bottom - margin, area.bottom), strip.bottom - 1},
                                       {strip.top + 1, std::min(strip.top + margin, area.top)}};
    for (int k = 0; k < 2 && done; ++k)
      done = CopyRows(soft_mask, area.left, area.right, ranges[k][0], ranges[k][1],
                      copies[2 * std::size_t(i) + std::size_t(k)]);
  }
  if (!done) return true;
  auto columns = pass.spread_value ? SpreadColumnsOfStrip<true> : SpreadColumnsOfStrip<false>;
  done = ForLinePieces(rs, count, strips, [&](const RRECT& strip, _tag_RS* own) {
    const std::size_t i = std::size_t(
        std::find_if(strips, strips + count, [&](const RRECT& s) { return s.bottom == strip.bottom; }) -
        strips);
    return columns(own, soft_mask, area, strip, pass, reach, average, copies[2 * i], copies[2 * i + 1]);
  });
  return true;
}

}  // namespace

bool RunSpreadPass(_tag_RS* rs, _rimage& soft_mask, const SpreadPass& pass, const RRECT& area,
                   bool then_average) {
  const std::int64_t longest = std::max(area.right - area.left, area.top - area.bottom) + 1;
  // A column is a row turned: its top is the row's left.
  const auto make_filter = [&] {
    return [spreader = std::make_unique<LineSpreader>(pass, longest)](std::uint8_t* line, std::int64_t n,
                                                                      bool vertical) {
      const bool turn = vertical && !spreader->Symmetric();
      if (turn) std::reverse(line, line + n);
      spreader->Spread(line, n);
      if (turn) std::reverse(line, line + n);
    };
  };
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  // Rows, columns and the average, a progress step a line.
  const std::uint32_t lines = std::uint32_t(w) + std::uint32_t(h) + (then_average ? std::uint32_t(h) : 0);
  ScopedProgress scope(rs, std::uint32_t(h), lines);
  if (!FilterLines(rs, soft_mask, area, false, make_filter)) return false;
  scope.Advance(std::uint32_t(w));
  const LineSpreader probe(pass, longest);
  const std::int64_t reach = probe.Reach(h);
  bool done = false;
  if (probe.Symmetric() && reach <= kShortReach &&
      SpreadColumnsInStrips(rs, soft_mask, area, pass, std::int32_t(reach), then_average, done)) {
    scope.Finish();
    return done;
  }
  if (!FilterLines(rs, soft_mask, area, true, make_filter)) return false;
  scope.Finish();
  return !then_average || Box3x3SoftMask(rs, soft_mask, area);
}

}  // namespace rip
