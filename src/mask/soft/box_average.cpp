#include "mask/soft/box_average.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/door.h"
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

void BoxFilterLine(const std::uint8_t* in, std::uint8_t* out, std::int64_t n, std::int64_t r) {
  // A sum is at most 255 times the samples of one window.
  if (255 * std::min(n, 2 * r + 1) <= std::int64_t{UINT32_MAX} && 2 * r + 1 <= std::int64_t{UINT32_MAX}) {
    BoxFilterLineIn<std::uint32_t>(in, out, n, r);
  } else {
    BoxFilterLineIn<std::uint64_t>(in, out, n, r);
  }
}

}  // namespace

bool BoxAverageSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t radius, const RRECT* rect) {
  RRECT area;
  if (!IntersectRect(WholeImageRect(soft_mask), soft_mask.clip_rect, area)) return true;
  if (rect && !IntersectRect(*rect, area, area)) return true;
  if (radius <= 0) return true;
  const std::size_t longest = std::size_t(std::max(area.right - area.left, area.top - area.bottom) + 1);
  return FilterRowsThenColumns(rs, soft_mask, area, [&] {
    return
        [radius, in = std::vector<std::uint8_t>(longest)](std::uint8_t* line, std::int64_t n, bool) mutable {
          std::copy(line, line + n, in.begin());
          BoxFilterLine(in.data(), line, n, radius);
        };
  });
}

}  // namespace rip

extern "C" RIP_API int32_t RIPAverageSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::BoxAverageSoftMask(rs, *soft_mask, radius, nullptr));
  });
}
