#include "mask/soft/falloff.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"
#include "rip/mask.h"

namespace rip {
namespace {

// The profile's height at step i of the curve, d = r - i steps from its end. At radius 0 the
// one weight is the top of every curve.
double Curve(std::int32_t kind, std::int64_t r, std::int64_t i) {
  if (r == 0) return 1.0;
  const double rr = double(r), di = double(i), d = double(r - i);
  switch (kind) {
    case kFeatherSCurve: {
      // Two quadratic halves meeting at a half; the half square is kept in doubles, since
      // at radius 1 it is one half, not 0.
      const double half_square = rr * rr / 2.0;
      return i < r / 2 ? 1.0 - di * di / half_square : d * d / half_square;
    }
    case kFeatherFlat:
      return 1.0;
    case kFeatherQuadratic:
      return d * d / (rr * rr);
    case kFeatherFourthPower:
      return (d * d * d * d) / (rr * rr * rr * rr);
    case kFeatherGaussian: {
      const double k = 2.0 / rr;
      return std::exp(-(di * di) * (k * k));
    }
    default:
      return d / rr;
  }
}

}  // namespace

std::vector<std::int32_t> FeatherProfile(std::int32_t kind, std::int64_t r, std::int64_t flat,
                                         std::int64_t count) {
  std::vector<std::int32_t> weights(static_cast<std::size_t>(count));
  const std::int64_t full = std::min(r, std::max<std::int64_t>(flat, 0));
  for (std::int64_t k = 0; k < count; ++k) {
    if (k < full) {
      weights[std::size_t(k)] = kFalloffScale;
      continue;
    }
    // The S-curve's second half would pass full strength at radius 1.
    const double f = std::clamp(Curve(kind, r, k - full), 0.0, 1.0);
    weights[std::size_t(k)] = TruncToInt(double(kFalloffScale) * f);
  }
  return weights;
}

FalloffTable::FalloffTable(bool spread_value, std::int32_t kind, std::int64_t r, std::int64_t flat,
                           std::int64_t count)
    : count_(count), bytes_(std::size_t(256 * count)) {
  const std::vector<std::int32_t> p = FeatherProfile(kind, r, flat, count);
  for (std::uint32_t v = 0; v < 256; ++v) {
    std::uint8_t* row = &bytes_[std::size_t(v * count)];
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t w = p[std::size_t(k)];
      row[k] = std::uint8_t(spread_value
                                ? (std::int64_t(v) * w) >> 13
                                : (255 * std::int64_t(kFalloffScale) - w * (255 - std::int64_t(v))) >> 13);
    }
  }
}

}  // namespace rip
