// Growing and shrinking the covered areas of a soft mask by moving the flanks of every hump
// of every row, then of every column.
#include <algorithm>
#include <vector>

#include "core/door.h"
#include "mask/soft/hump_lines.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

std::int32_t MoveFlanks(_tag_RS* rs, _rimage* soft_mask, std::int32_t distance, HumpLineFn filter) {
  if (!IsByteMask(soft_mask)) return 0;
  const std::size_t longest = std::size_t(std::max(soft_mask->width, soft_mask->height));
  const auto move = [&] {
    return
        [=, scratch = std::vector<std::uint8_t>(longest)](std::uint8_t* line, std::int64_t n, bool) mutable {
          filter(line, n, distance, scratch.data());
        };
  };
  return FilterAnswer(
      *soft_mask, distance < 1 || FilterRowsThenColumns(rs, *soft_mask, WholeImageRect(*soft_mask), move));
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPExpandSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance) {
  return rip::Door<int32_t>(
      0, [&] { return rip::MoveFlanks(rs, soft_mask, distance, rip::ActiveHumpLineKernels().grow); });
}

extern "C" RIP_API int32_t RIPReduceSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance) {
  return rip::Door<int32_t>(
      0, [&] { return rip::MoveFlanks(rs, soft_mask, distance, rip::ActiveHumpLineKernels().shrink); });
}
