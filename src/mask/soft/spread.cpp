#include "mask/soft/spread.h"

#include <algorithm>
#include <vector>

#include "mask/soft/falloff.h"
#include "mask/soft_lines.h"

namespace rip {
namespace {

// One line, in place. Sources are the line's values before the pass; a spread from a source
// stops at the first place that holds as much already (less, for the absence of a value),
// which keeps flat areas cheap.
class LineSpreader {
 public:
  LineSpreader(const SpreadPass& pass, std::int64_t longest)
      : pass_(pass),
        table_(pass.spread_value, pass.kind, pass.radius, pass.flat, std::min(pass.radius, longest) + 1),
        saved_(std::size_t(longest)) {}

  void Spread(std::uint8_t* work, std::int64_t n) {
    std::copy(work, work + n, saved_.begin());
    const std::int64_t reach = table_.Count() - 1;
    // Left to right, each source spreading to its left after raising its own place.
    for (std::int64_t x = 0; x < n; ++x) {
      const std::uint8_t v = saved_[std::size_t(x)];
      if (!IsSource(v)) continue;
      if (Wins(table_.At(v, 0), work[x])) work[x] = table_.At(v, 0);
      SpreadFrom(work, v, x, -1, std::min(reach, x));
    }
    // The image's right edge, a source just past the last place.
    if (pass_.border) SpreadFrom(work, pass_.border_value, n, -1, std::min(reach, n));
    for (std::int64_t x = n - 1; x >= 0; --x) {
      const std::uint8_t v = saved_[std::size_t(x)];
      if (IsSource(v)) SpreadFrom(work, v, x, 1, std::min(reach, n - 1 - x));
    }
    if (pass_.border) SpreadFrom(work, pass_.border_value, -1, 1, std::min(reach, n));
  }

 private:
  bool IsSource(std::uint8_t v) const { return pass_.spread_value ? v > 0 : v < 255; }
  bool Wins(std::uint8_t candidate, std::uint8_t held) const {
    return pass_.spread_value ? candidate > held : candidate < held;
  }
  // Distances 1 .. steps from `from`, going `step` places each time.
  void SpreadFrom(std::uint8_t* work, std::uint8_t v, std::int64_t from, std::int64_t step,
                  std::int64_t steps) {
    for (std::int64_t k = 1; k <= steps; ++k) {
      std::uint8_t& held = work[from + step * k];
      const std::uint8_t t = table_.At(v, k);
      if (!Wins(t, held)) break;
      held = t;
    }
  }

  const SpreadPass& pass_;
  FalloffTable table_;
  std::vector<std::uint8_t> saved_;
};

}  // namespace

bool RunSpreadPass(_tag_RS* rs, _rimage& soft_mask, const SpreadPass& pass, const RRECT& area) {
  const std::int64_t longest = std::max(area.right - area.left, area.top - area.bottom) + 1;
  LineSpreader spreader(pass, longest);
  // A column is a row turned: its top is the row's left.
  return FilterRowsThenColumns(rs, soft_mask, area, [&](std::uint8_t* line, std::int64_t n, bool vertical) {
    if (vertical) std::reverse(line, line + n);
    spreader.Spread(line, n);
    if (vertical) std::reverse(line, line + n);
  });
}

}  // namespace rip
