// The fast square fountain: the colour of a pixel is read by its square distance from the
// centre, the larger of its two coordinates in a frame turned by the fountain's angle, from a
// ramp of entries one pixel apart along that distance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fill/fast/fast_fountain.h"

namespace rip {
namespace {

constexpr double kDegreeFactor = 0.017453292519943;

class SquareKind final : public FastFountainKind {
 public:
  std::vector<std::vector<std::uint8_t>> lines;  // the ramp's entries `first` to `last`
  std::int64_t entries = 1, base = 0, first = 0, last = 0;
  double tangent = 0, lower = 0, upper = 0;  // tan, |tan(t - pi/4)|, |tan(t + pi/4)|

  // The square distance of pixel (x, y) from the centre.
  double Position(std::int64_t x, std::int64_t y) const {
    // Turn into the quadrant x' >= 1, y' >= 0: (x, y) -> (y, -x).
    for (int turn = 0; turn < 4 && !(x >= 1 && y >= 0); ++turn) {
      const std::int64_t t = x;
      x = y, y = -t;
    }
    const double fx = double(x), fy = double(y);
    if (fy > std::trunc(fx * upper)) return fy - fx * tangent;
    return fx + fy * tangent;
  }

  void RenderBlock(const FountainContext& ctx, const RRECT& g, std::uint8_t* p,
                   std::int64_t stride) const override {
    const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
    for (std::int32_t y = g.bottom; y <= g.top; ++y, p += stride) {
      std::uint8_t* q = p;
      for (std::int32_t x = g.left; x <= g.right; ++x, q += bytes) {
        const std::int64_t dx = std::int64_t(x) - ctx.centre_x, dy = std::int64_t(y) - ctx.centre_y;
        if (dx == 0 && dy == 0) {
          std::memcpy(q, lines[0].data(), bytes);
          continue;
        }
        const double position = Position(dx, dy);
        const double whole = std::trunc(position);
        const std::int64_t index = std::clamp<std::int64_t>(std::int64_t(whole) - base, first, last) - first;
        std::size_t phase = 0;
        if (lines.size() > 1)
          phase = std::min(lines.size() - 1,
                           std::size_t(std::max(0.0, (position - whole) * double(lines.size()))));
        std::memcpy(q, lines[phase].data() + std::size_t(index) * bytes, bytes);
      }
    }
  }
};

// The range of |c| for c from lo to hi.
void AbsoluteRange(double lo, double hi, double& out_lo, double& out_hi) {
  if (lo >= 0) {
    out_lo = lo, out_hi = hi;
  } else if (hi <= 0) {
    out_lo = -hi, out_hi = -lo;
  } else {
    out_lo = 0, out_hi = std::max(-lo, hi);
  }
}

}  // namespace

void GetSquareGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& o, FountainContext& ctx) {
  const double w = double(std::int64_t(o.right) - o.left), h = double(std::int64_t(o.top) - o.bottom);
  const double mx = (double(o.left) + o.right) * 0.5, my = (double(o.top) + o.bottom) * 0.5;
  ctx.start_x = mx + fill.center_x_offset * w * 0.01;
  ctx.start_y = my + fill.center_y_offset * h * 0.01;
  const double ax = std::fabs(ctx.start_x - mx) + double((std::int64_t(o.right) - o.left) / 2);
  const double ay = std::fabs(ctx.start_y - my) + double((std::int64_t(o.top) - o.bottom) / 2);
  std::int64_t g = fill.angle % 90000000;
  if (g < 0) g += 90000000;
  if (g == 0) {
    ctx.length = std::max(ax, ay);
  } else {
    const double r = std::hypot(ax, ay), phi = std::atan2(ay, ax);
    const double alpha = double(g) * 1e-6 * kDegreeFactor, beta = (90 - double(g) * 1e-6) * kDegreeFactor;
    ctx.length = r * std::cos(std::min(std::fabs(phi - alpha), std::fabs(phi - beta)));
  }
  if (fill.edge_pad > 0) ctx.length *= 1 - 2.0 * fill.edge_pad / 100;
  ctx.angle = std::fmod(fill.angle * 1.7453292519943295e-8 + M_PI, M_PI / 2);
}

bool SetUpFastSquareFountain(FountainContext& ctx) {
  ctx.centre_x = RoundAway(ctx.start_x);
  ctx.centre_y = RoundAway(ctx.start_y);
  ctx.start_x = ctx.centre_x;
  ctx.start_y = ctx.centre_y;
  double t = std::fmod(ctx.angle, 2 * M_PI);
  if (t < 0) t += 2 * M_PI;
  if (t > 7 * M_PI / 4) {
    t -= 2 * M_PI;
  } else if (t > 5 * M_PI / 4) {
    t -= 3 * M_PI / 2;
  } else if (t > 3 * M_PI / 4) {
    t -= M_PI;
  } else if (t > M_PI / 4) {
    t -= M_PI / 2;
  }
  ctx.angle = t;
  const double c = std::cos(t), s = std::sin(t);
  const RRECT& d = ctx.draw;
  const double xs[4] = {double(d.left), double(d.right) + 1, double(d.right) + 1, double(d.left)};
  const double ys[4] = {double(d.bottom), double(d.bottom), double(d.top) + 1, double(d.top) + 1};
  double ulo = 0, uhi = 0, vlo = 0, vhi = 0;
  int right = 0, left = 0, top = 0, bottom = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = xs[i] - ctx.centre_x, y = ys[i] - ctx.centre_y;
    const double u = x * c + y * s, v = -x * s + y * c;
    ulo = i == 0 ? u : std::min(ulo, u), uhi = i == 0 ? u : std::max(uhi, u);
    vlo = i == 0 ? v : std::min(vlo, v), vhi = i == 0 ? v : std::max(vhi, v);
    right += v < u && v >= -u, left += v >= u && v < -u, top += v >= u && v >= -u, bottom += v < u && v < -u;
  }
  double au_lo, au_hi, av_lo, av_hi, lo, hi;
  AbsoluteRange(ulo, uhi, au_lo, au_hi);
  AbsoluteRange(vlo, vhi, av_lo, av_hi);
  if (right == 4 || left == 4) {
    lo = au_lo, hi = au_hi;
  } else if (top == 4 || bottom == 4) {
    lo = av_lo, hi = av_hi;
  } else {
    lo = std::min(au_lo, av_lo), hi = std::max(au_hi, av_hi);
  }
  const double a = std::floor(0.95 * lo), b = std::ceil(1.05 * hi);
  auto kind = std::make_unique<SquareKind>();
  kind->tangent = std::tan(t);
  kind->base = std::int64_t(std::trunc(a / c));
  const double entries = std::max(1.0, std::trunc(std::ceil((b - a) / c)));
  if (!(entries <= double(1 << 26))) return false;
  kind->entries = std::int64_t(entries);
  kind->lower = std::fabs(std::tan(t - M_PI / 4));
  kind->upper = std::fabs(std::tan(t + M_PI / 4));
  if (kind->lower == 0) kind->tangent = 1.0;
  // Only the entries that the pixels of the draw rectangle read are made, and the next one
  // that a phase row blends with: a centre far away makes a long ramp of which a short
  // stretch shows. A pixel reads its square distance over c less the base, and that distance
  // lies within lo and hi but for the rounding of the cone's edge to whole pixels.
  constexpr double kReadMargin = 8.0;
  const auto entry = [&](double at) {
    return std::int64_t(std::clamp(at - double(kind->base), 0.0, entries - 1));
  };
  kind->first = entry(std::floor(lo / c) - kReadMargin);
  kind->last = entry(std::ceil(hi / c) + kReadMargin + 1.0);
  const std::int64_t size = kind->last - kind->first + 1;
  std::vector<std::uint8_t> line(std::size_t(size) * std::size_t(ctx.bytes_per_pixel));
  if (!BuildFountainRampPart(ctx, ctx.length, a, b, std::uint32_t(kind->entries), std::uint32_t(kind->first),
                             std::uint32_t(size), line.data(), true))
    return false;
  kind->lines = PhaseRows(ctx, t, std::move(line));
  ctx.kind = std::move(kind);
  return true;
}

}  // namespace rip
