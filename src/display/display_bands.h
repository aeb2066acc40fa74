// The banded display: an image rectangle drawn into a device rectangle band by band, each band
// rendered into scratch images, tinted to the record's channels, corrected for the device,
// reduced to its colours and sent to it as a bitmap; RGB at one to one onto a device that takes
// it as it stands goes there straight from its tiles.
#pragma once

#include <cstdint>

#include "rip/device.h"
#include "rip/display.h"
#include "rip/types.h"

namespace rip::display {

// The first memory budget of a display call's scratch images, and the least.
inline constexpr std::int64_t kBandBudget = 0x40000;
inline constexpr std::int64_t kLeastBandBudget = 0x10000;

// Device rectangles run from the upper row (the second field) down to the lower (the fourth),
// both inclusive.
inline bool DeviceRectEmpty(const RRECT& r) { return r.right < r.left || r.top > r.bottom; }

// The band size for a visible area, shrunk until `need(width, height)` fits `budget`: the
// height scaled by budget / need with a 5 % margin while it is above 1, then the width halved
// with two rows. False when even a band of one pixel's width does not fit.
template <class Need>
bool FitBandSize(std::int32_t visible_width, std::int32_t visible_height, std::int64_t budget, Need&& need,
                 std::int32_t& width, std::int32_t& height) {
  width = visible_width;
  height = visible_height;
  for (;;) {
    const std::int64_t bytes = need(width, height);
    if (bytes <= budget) return true;
    if (height > 1) {
      const double scaled = static_cast<double>(budget) / static_cast<double>(bytes) * 0.95 * height;
      height = scaled < 1.0 ? 1 : static_cast<std::int32_t>(scaled);
    } else if (width < 2) {
      return false;
    } else {
      width = (width + 1) / 2;
      height = visible_height < 2 ? visible_height : 2;
    }
  }
}

// The display of `source` (image rectangle) of `image` onto `destination` (device rectangle)
// through the visible part `clip`, with scratch memory from `budget` down to the least budget.
// Answers the last band's rows, 1 when only background was painted, 0 on failure.
std::int32_t Display(_tag_RS* rs, _RDISPLAY& record, RDEVICE& device, _rimage* image, _rimage* alpha,
                     const RRECT* clip, const RRECT& destination, const RRECT* source, std::int64_t budget);

}  // namespace rip::display
