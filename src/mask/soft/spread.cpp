#include "mask/soft/spread.h"

#include <algorithm>
#include <memory>
#include <vector>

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

// At full strength all the way, the spread is the largest (smallest) value within `reach`
// places, the edges' border value included: running extremes forwards and backwards through
// blocks of the window's width give every window from two of them, whatever the radius.
template <bool kLarger>
void SpreadFlat(std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                std::uint8_t* padded, std::uint8_t* forwards, std::uint8_t* backwards) {
  constexpr std::uint8_t kNothing = kLarger ? 0 : 255;
  // padded[i] holds place i - reach - 1: the line with one border place either side.
  const std::int64_t size = n + 2 * reach + 2, window = 2 * reach + 1;
  std::fill(padded, padded + size, kNothing);
  std::copy(work, work + n, padded + reach + 1);
  if (pass.border) padded[reach] = padded[n + reach + 1] = pass.border_value;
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

// The same for a short window, place by place: one sweep of the line a place of the window, in
// lanes, costs less than the two running extremes.
template <bool kLarger>
void SpreadFlatShort(std::uint8_t* work, std::int64_t n, std::int64_t reach, const SpreadPass& pass,
                     std::uint8_t* padded) {
  constexpr std::uint8_t kNothing = kLarger ? 0 : 255;
  const std::int64_t size = n + 2 * reach + 2, window = 2 * reach + 1;
  std::fill(padded, padded + reach + 1, kNothing);
  std::fill(padded + n + reach + 1, padded + size, kNothing);
  std::copy(work, work + n, padded + reach + 1);
  if (pass.border) padded[reach] = padded[n + reach + 1] = pass.border_value;
  for (std::int64_t k = 1; k <= window; ++k) {
    const std::uint8_t* from = padded + k;
    for (std::int64_t y = 0; y < n; ++y) work[y] = k == 1 ? from[y] : Pick<kLarger>(work[y], from[y]);
  }
}

// Windows up to this reach take the place-by-place sweep.
constexpr std::int64_t kShortReach = 3;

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

  void Spread(std::uint8_t* work, std::int64_t n) {
    const std::int64_t reach = std::min(table_.Count() - 1, n);
    if (flat_ && reach <= kShortReach) {
      auto flat = pass_.spread_value ? SpreadFlatShort<true> : SpreadFlatShort<false>;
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

}  // namespace

bool RunSpreadPass(_tag_RS* rs, _rimage& soft_mask, const SpreadPass& pass, const RRECT& area) {
  const std::int64_t longest = std::max(area.right - area.left, area.top - area.bottom) + 1;
  // A column is a row turned: its top is the row's left.
  return FilterRowsThenColumns(rs, soft_mask, area, [&] {
    return [spreader = std::make_unique<LineSpreader>(pass, longest)](std::uint8_t* line, std::int64_t n,
                                                                      bool vertical) {
      const bool turn = vertical && !spreader->Symmetric();
      if (turn) std::reverse(line, line + n);
      spreader->Spread(line, n);
      if (turn) std::reverse(line, line + n);
    };
  });
}

}  // namespace rip
