// The fast conical fountain: the colour of a pixel is read by its direction from the centre,
// the first colour opposite to the fountain's angle field and the last colour along it,
// alike on both sides. Directions are in 1/64 degree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fill/atan_table.h"
#include "fill/fast/fast_fountain.h"

namespace rip {
namespace {

// The direction of the centre pixel, taken as 315 degrees.
constexpr double kCentreDirection = 315.0 * 64;

// SetUpFastConicalFountain fills the fields once; after that rendering only reads them, which
// matters because several tasks may call RenderBlock on this one object at the same time.
class ConicalKind final : public FastFountainKind {
 public:
  // Entries lie packed in the image's own pixel layout, so an unsmoothed pixel is a plain copy of
  // one entry.
  std::vector<std::uint8_t> ramp;
  std::int64_t entries = 1;
  double fountain_angle = 0;         // 1/64 degree, in (-11520, 11520]
  std::vector<std::uint8_t> centre;  // smooth: the mean of the ramp round the whole circle

  // Folds the difference from fountain_angle into half a turn either way and drops its sign, so
  // both sides share one ramp. With 256 entries, a quarter turn off gives 5760 * 255 / 11520 =
  // 127.5, rounded to entry 128.
  std::int64_t EntryOf(double direction) const {
    double a = direction - fountain_angle;
    while (a > kHalfTurn) a -= kFullTurn;
    while (a <= -kHalfTurn) a += kFullTurn;
    return std::clamp<std::int64_t>(RoundAway(std::fabs(a) * double(entries - 1) / kHalfTurn), 0,
                                    entries - 1);
  }
  // The direction of a pixel through the arctangent table, the ratio of the shorter offset to
  // the longer rounded to 1/2048.
  static double PixelDirection(std::int64_t dx, std::int64_t dy) {
    if (dx == 0 && dy == 0) return kCentreDirection;
    const std::array<std::uint16_t, 2049>& t = AtanTable();
    const std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    // The longer offset is the divisor, so it is never zero here and the index stays within 0 to
    // 2048.
    const std::int32_t alpha = ay > ax ? kQuarterTurn - t[std::size_t((2048 * ax + ay / 2) / ay)]
                                       : t[std::size_t((2048 * ay + ax / 2) / ax)];
    // Mirrors the first-quadrant angle into the pixel's own quadrant. Just below the positive x
    // axis alpha can be 0 and the result a full turn, which EntryOf folds back.
    if (dx > 0 || (dx == 0 && dy > 0)) return dy >= 0 ? alpha : kFullTurn - alpha;
    return dy >= 0 ? kHalfTurn - alpha : kHalfTurn + alpha;
  }
  static double Direction(double dx, double dy) {
    if (dx == 0 && dy == 0) return kCentreDirection;
    const double d = std::atan2(dy, dx) * (kHalfTurn / M_PI);
    return d < 0 ? d + kFullTurn : d;
  }

  // `p` addresses the pixel at g.left, g.bottom, and each `stride` leads to the next higher y.
  void RenderBlock(const FountainContext& ctx, const RRECT& g, std::uint8_t* p,
                   std::int64_t stride) const override {
    const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
    for (std::int32_t y = g.bottom; y <= g.top; ++y, p += stride) {
      const double dy = double(y) - ctx.centre_y;
      std::uint8_t* q = p;
      for (std::int32_t x = g.left; x <= g.right; ++x, q += bytes) {
        const double dx = double(x) - ctx.centre_x;
        if (ctx.smooth && dx == 0 && dy == 0) {
          std::memcpy(q, centre.data(), bytes);
          continue;
        }
        // The centre was rounded to whole pixels, so these casts lose nothing.
        if (!ctx.smooth) {
          std::memcpy(
              q,
              ramp.data() + std::size_t(EntryOf(PixelDirection(std::int64_t(dx), std::int64_t(dy)))) * bytes,
              bytes);
          continue;
        }
        // Smooth: the mean colour of four by four directions across the pixel.
        std::uint32_t sum[4] = {0, 0, 0, 0};
        // Samples sit at -0.375, -0.125, 0.125 and 0.375 of a pixel on each axis, so none falls on
        // the centre itself.
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            const std::uint8_t* e =
                ramp.data() +
                std::size_t(EntryOf(Direction(dx + (sx - 1.5) / 4, dy + (sy - 1.5) / 4))) * bytes;
            for (std::size_t c = 0; c < bytes / (ctx.wide ? 2 : 1); ++c) {
              std::uint16_t v = e[c];
              // Wide channels are copied out bytewise because the ramp is a byte array with no
              // promise of 16-bit alignment.
              if (ctx.wide) std::memcpy(&v, e + 2 * c, 2);
              sum[c] += v;
            }
          }
        }
        for (std::size_t c = 0; c < bytes / (ctx.wide ? 2 : 1); ++c) {
          // Adding 8 rounds the mean of 16 samples to nearest; even 16 * 65535 + 8 fits the 32-bit
          // sum.
          const std::uint16_t v = std::uint16_t((sum[c] + 8) / 16);
          if (ctx.wide) {
            std::memcpy(q + 2 * c, &v, 2);
          } else {
            q[c] = std::uint8_t(v);
          }
        }
      }
    }
  }
};

}  // namespace

// The centre offsets are percentages of the object's size, measured from its middle: from left 0
// to right 200, an offset of 25 gives 150.
void GetConicalGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& o, FountainContext& ctx) {
  const double l = o.left, t = o.top, r = o.right, b = o.bottom;
  ctx.start_x = (r - l) * fill.center_x_offset * 0.01 + (l + r) * 0.5;
  ctx.start_y = fill.center_y_offset * (t - b) * 0.01 + (t + b) * 0.5;
  // The factor is pi / 180 / 1000000, so the field counts millionths of a degree. The added half
  // turn puts entry 0 opposite to the field's direction.
  ctx.angle = fill.angle * 1.7453292519943295e-8 + M_PI;
  ctx.length = 1;
}

bool SetUpFastConicalFountain(FountainContext& ctx) {
  const std::int64_t steps = ctx.fill->steps > 0 ? ctx.fill->steps : 256;
  ctx.centre_x = RoundAway(ctx.start_x);
  ctx.centre_y = RoundAway(ctx.start_y);
  std::int64_t e = steps;
  if (steps >= 2) {
    // A full circle runs through the ramp and back, meeting the two ends once: 256 steps make 510
    // sectors. One step would divide by zero, hence the test above.
    const double sector = 2 * M_PI / double(2 * steps - 2);
    const RRECT& d = ctx.draw;
    const double rmax = std::max({std::fabs(ctx.start_x - d.left), std::fabs(d.right - ctx.start_x),
                                  std::fabs(ctx.start_y - d.bottom), std::fabs(d.top - ctx.start_y)});
    const double w = rmax * std::tan(sector);
    // Sectors narrower than a pixel at the farthest side cannot all show, so the ramp shrinks.
    // With 256 steps and rmax 40, w is about 0.493 and e becomes 126. The floor of 2 keeps both
    // end colours, also for two steps, where the tangent is practically zero.
    if (w < 1) e = std::max<std::int64_t>(2, std::int64_t(double(steps) * w));
  }
  double angle = std::fmod(ctx.angle, 2 * M_PI);
  if (angle < 0) angle += 2 * M_PI;
  auto kind = std::make_unique<ConicalKind>();
  kind->entries = e;
  kind->ramp.resize(std::size_t(e) * std::size_t(ctx.bytes_per_pixel));
  if (!BuildFountainRamp(ctx, double(e), 0, double(e), std::uint32_t(e), kind->ramp.data(), false, false))
    return false;
  double fountain = std::trunc(angle * kHalfTurn / M_PI);
  while (fountain > kHalfTurn) fountain -= kFullTurn;
  // Kept in the same half-open range EntryOf folds to: 270 degrees, or 17280, becomes -5760.
  kind->fountain_angle = fountain;
  if (ctx.smooth) {
    // Round the circle each entry but the two ends is met twice.
    const std::size_t channels = std::size_t(ctx.bytes_per_pixel / (ctx.wide ? 2 : 1));
    kind->centre.assign(std::size_t(ctx.bytes_per_pixel), 0);
    for (std::size_t c = 0; c < channels; ++c) {
      std::uint64_t sum = 0, count = 0;
      for (std::int64_t j = 0; j < e; ++j) {
        std::uint16_t v = kind->ramp[std::size_t(j) * std::size_t(ctx.bytes_per_pixel) + c];
        if (ctx.wide)
          std::memcpy(&v, &kind->ramp[std::size_t(j) * std::size_t(ctx.bytes_per_pixel) + 2 * c], 2);
        // Three entries weigh 1, 2 and 1, giving a count of 4; a single entry weighs 1.
        const std::uint64_t weight = j == 0 || j == e - 1 ? 1 : 2;
        sum += weight * v, count += weight;
      }
      const std::uint16_t mean = std::uint16_t(count ? sum / count : 0);
      if (ctx.wide) {
        std::memcpy(&kind->centre[2 * c], &mean, 2);
      } else {
        kind->centre[c] = std::uint8_t(mean);
      }
    }
  }
  // Handed over only once complete, so a failed ramp leaves ctx.kind untouched.
  ctx.kind = std::move(kind);
  return true;
}

}  // namespace rip
