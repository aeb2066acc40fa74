// The radial fountain: circles from the centre (last colour) to the fill rectangle's corner
// farthest from it (first colour), or, given a shape, rotated ellipses about the centre.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fill/dispatch/fill_driver.h"
#include "fill/integer_root.h"

namespace rip {
namespace {

constexpr double kDegree = M_PI / 180.0;

// Each pixel takes ((n - 1 - q) K) / n, q the exact integer root of s^2 times its squared
// distance from the centre, n the ramp length in sub-pixel radius steps.
class CircleFountain final : public FountainKind {
 public:
  std::int64_t n = 1, k = 1, s = 1;

  void WriteIndices(FillContext& ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                    std::uint16_t* indices) override {
    const std::int64_t dy = std::int64_t(y) - ctx.centre.y;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t dx = std::int64_t(x) + i - ctx.centre.x;
      const unsigned __int128 ax = std::uint64_t(std::llabs(dx)), ay = std::uint64_t(std::llabs(dy));
      const unsigned __int128 d2 = ax * ax + ay * ay;
      const std::int64_t q =
          std::min<std::int64_t>(std::int64_t(IntegerRoot(d2 * std::uint64_t(s * s))), n - 1);
      indices[i] = std::uint16_t(std::clamp<std::int64_t>((n - 1 - q) * k / n, 0, k - 1));
    }
  }
};

// Given a shape: floor(sqrt(Q)) of the quadratic form Q, K - 1 (the first colour of the
// reversed ramp) on and outside the outermost ellipse.
class EllipseFountain final : public FountainKind {
 public:
  double a = 0, b = 0, c = 0;
  std::int64_t last = 0;

  void WriteIndices(FillContext& ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                    std::uint16_t* indices) override {
    const double v = double(y) - ctx.centre.y;
    for (std::int32_t i = 0; i < count; ++i) {
      const double u = double(x) + i - ctx.centre.x;
      const double q = std::max(a * u * u + b * u * v + c * v * v, 0.0);
      indices[i] = q >= double(last) * double(last)
                       ? std::uint16_t(last)
                       : std::uint16_t(std::min<std::int64_t>(FloorRoot(q), last));
    }
  }
};

bool SetUpEllipse(FillContext& ctx) {
  const FILLSHAPE& shape = *ctx.shape;
  const double e1 = std::max(shape.extent1, 1.0), e2 = std::max(shape.extent2, 1.0);
  ctx.ramp_length = std::uint32_t(std::clamp<double>(std::trunc((e1 + e2) / 2), 1, kMaxRampEntries));
  if (ctx.smoothing) {
    const double root = std::sqrt(std::trunc(std::max(e1, e2)) - 1);
    ctx.substeps = std::int32_t(std::clamp<double>(std::trunc(root), 1, 64));
  }
  if (!BuildFillRamp(ctx, true)) return false;
  const double last = double(ctx.ramp.size() - 1);
  const double k = last * last;
  const double theta = shape.angle * kDegree;
  const double co = std::cos(theta), si = std::sin(theta);
  const double p = 1 / (e1 * e1), q = 1 / (e2 * e2);
  auto f = std::make_unique<EllipseFountain>();
  f->a = (q * si * si + p * co * co) * k;
  f->b = 2 * (p - q) * k * co * si;
  f->c = (p * si * si + q * co * co) * k;
  f->last = std::int64_t(ctx.ramp.size()) - 1;
  ctx.fountain = std::move(f);
  return true;
}

}  // namespace

bool SetUpRadialFountain(FillContext& ctx) {
  if (ctx.shape) return SetUpEllipse(ctx);
  const RRECT& r = ctx.fill_rect;
  const std::int64_t cx = ctx.centre.x, cy = ctx.centre.y;
  const std::int64_t rx = cx >= r.left + ctx.fill_width / 2 ? cx - r.left + 1 : r.right - cx + 1;
  const std::int64_t ry = cy >= r.bottom + ctx.fill_height / 2 ? cy - r.bottom + 1 : r.top - cy + 1;
  const double radius = std::ceil(std::sqrt(double(rx) * double(rx) + double(ry) * double(ry)));
  if (ctx.smoothing) {
    const double s = std::min(std::trunc(std::sqrt(2.0 * double(std::max(rx, ry)) - 1)), 64.0);
    if (s < 1) {
      ctx.substeps = 1;
      ctx.smoothing = false;
    } else {
      ctx.substeps = std::int32_t(s);
    }
  }
  ctx.ramp_length = std::uint32_t(std::clamp<double>(radius, 1, kMaxRampEntries));
  if (!BuildFillRamp(ctx, false)) return false;
  auto f = std::make_unique<CircleFountain>();
  f->s = ctx.smoothing ? ctx.substeps : 1;
  f->n = std::int64_t(std::max(radius, 1.0)) * f->s;
  f->k = std::int64_t(ctx.ramp.size());
  ctx.fountain = std::move(f);
  return true;
}

}  // namespace rip
