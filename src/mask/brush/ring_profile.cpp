// The profiles by which the rings of a soft brush's tip rise from the edge to the centre.
#include <algorithm>
#include <cmath>

#include "core/saturate.h"
#include "mask/brush/soft_brush.h"
#include "rip/brush.h"

namespace rip {

RingLevels SoftBrushRingLevels(std::uint32_t edge_percent, std::uint32_t center_percent) {
  const std::int32_t hi = TruncToInt(center_percent * 0.01 * 255.0);
  const std::int32_t lo = std::max(0, TruncToInt(edge_percent * 0.01 * 255.0) + hi - 255);
  return RingLevels{hi, lo};
}

std::int32_t SoftBrushRings(std::int32_t diameter) { return std::max(1, diameter / 2); }

std::vector<std::uint8_t> SoftBrushRingValues(std::uint32_t falloff, RingLevels levels, std::int32_t rings) {
  const std::int32_t lo = levels.lo, d = levels.hi - levels.lo, n = rings;
  const double root = std::sqrt(double(d) / (double(n) * n));
  std::vector<std::uint8_t> values(static_cast<std::size_t>(n));
  values[0] = std::uint8_t(lo);
  std::int32_t previous = lo;  // the steep profile's last value, which its tail never falls below
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    std::int32_t value = 0;
    switch (falloff) {
      case kBrushFalloffLinear:
        value = lo + TruncToInt(double(i) / n * d);
        break;
      case kBrushFalloffQuadratic: {
        const double r = root * i;
        value = lo + TruncToInt(r * r);
        break;
      }
      case kBrushFalloffSteep: {
        // The quadratic term is compared whole: cut to a byte first it would wrap past the top
        // and darken the centre of large tips.
        const double r = root * i;
        const std::int32_t quadratic = lo + FloorToInt(1.4 * (r * r));
        value = quadratic <= levels.hi ? quadratic : std::max(lo + TruncToInt(double(i) * d / n), previous);
        previous = value;
        break;
      }
      default:
        value = n;
        break;
    }
    values[std::size_t(i) + 1] = std::uint8_t(value & 0xFF);
  }
  return values;
}

std::int32_t SoftBrushFadeFactor(double percent) {
  const double t = percent * 0.01 - 1;
  return TruncToInt(1000 * std::pow(1 - t * t * t * t, 0.25));
}

}  // namespace rip
