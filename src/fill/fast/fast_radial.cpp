// The fast radial fountain: the colour of a pixel is read by its exact distance from the
// centre on the pixel grid, from a ramp of one entry a pixel of distance (n entries in
// smooth fills).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fill/fast/fast_fountain.h"
#include "fill/integer_root.h"

namespace rip {
namespace {

// Paints circles by looking up each pixel's distance from the centre in a ramp of finished pixels.
// Set-up needs the start point and length that the geometry step leaves in the context; it rounds
// the centre, finds which distances the drawing rectangle can show and builds a ramp for that
// range alone. The kind handed to the context keeps the ramp, while rendering takes the centre and
// the pixel size from the context, so these must stay as set-up left them.
class RadialKind final : public FastFountainKind {
 public:
  std::vector<std::uint8_t> ramp;
  std::int64_t entries = 1, dmin = 0, n = 1;

  void RenderBlock(const FountainContext& ctx, const RRECT& g, std::uint8_t* p,
                   std::int64_t stride) const override {
    const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
    // Two 32-bit coordinates can lie almost 2^32 apart, so the scaled sum of squares needs 128
    // bits.
    const unsigned __int128 scale = std::uint64_t(n * n);
    for (std::int32_t y = g.bottom; y <= g.top; ++y, p += stride) {
      const unsigned __int128 dy = std::uint64_t(std::llabs(std::int64_t(y) - ctx.centre_y));
      std::uint8_t* q = p;
      for (std::int32_t x = g.left; x <= g.right; ++x, q += bytes) {
        const unsigned __int128 dx = std::uint64_t(std::llabs(std::int64_t(x) - ctx.centre_x));
        // Scaling by n * n before the root keeps fractions of a pixel: dx = 3, dy = 4 and n = 4
        // give the root of 400, which is 20, or 5 pixels in quarters. With dmin = 2 that reads
        // entry 12.
        const std::int64_t root = std::int64_t(IntegerRoot((dx * dx + dy * dy) * scale));
        const std::int64_t index = std::clamp<std::int64_t>(root - n * dmin, 0, entries - 1);
        std::memcpy(q, ramp.data() + std::size_t(index) * bytes, bytes);
      }
    }
  }
};

// The near and far extents of the drawing rectangle on one axis about the centre, and
// whether it lies (mostly) on the positive side.
void AxisExtents(std::int64_t lo, std::int64_t hi, std::int64_t& near, std::int64_t& far) {
  if (lo >= 0) {
    near = lo, far = hi;
  } else if (hi <= 0) {
    near = -hi, far = -lo;
  } else {
    near = 0, far = std::max(hi, -lo);
  }
}

double Distance(std::int64_t a, std::int64_t b) { return std::hypot(double(a), double(b)); }

}  // namespace

void GetRadialGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& o, FountainContext& ctx) {
  const std::int64_t w = std::int64_t(o.right) - o.left, h = std::int64_t(o.top) - o.bottom;
  const std::int64_t dx = std::int64_t(std::trunc(0.01 * fill.center_x_offset * double(w)));
  const std::int64_t dy = std::int64_t(std::trunc(0.01 * fill.center_y_offset * double(h)));
  ctx.start_x = double((std::int64_t(o.left) + o.right) / 2 + dx);
  ctx.start_y = double((std::int64_t(o.top) + o.bottom) / 2 + dy);
  ctx.angle = 0;
  // The radius reaches from the shifted centre to the farthest corner: a 200 by 100 object with dx
  // = 20 and dy = 0 gives hypot(120, 50) = 130.
  double radius = std::trunc(
      std::hypot(double(std::llabs(dx)) + 0.5 * double(w), double(std::llabs(dy)) + 0.5 * double(h)));
  if (fill.edge_pad > 0) radius = std::trunc(radius * std::clamp(1 - 2 * fill.edge_pad * 0.01, 0.0, 1.0));
  ctx.length = radius;
}

bool SetUpFastRadialFountain(FountainContext& ctx) {
  ctx.centre_x = RoundAway(ctx.start_x);
  ctx.centre_y = RoundAway(ctx.start_y);
  const RRECT& d = ctx.draw;
  std::int64_t near_x, far_x, near_y, far_y;
  AxisExtents(std::int64_t(d.left) - ctx.centre_x, std::int64_t(d.right) - ctx.centre_x, near_x, far_x);
  AxisExtents(std::int64_t(d.bottom) - ctx.centre_y, std::int64_t(d.top) - ctx.centre_y, near_y, far_y);
  double dmin = std::floor(Distance(near_x, near_y));
  double dmax = std::ceil(Distance(far_x, far_y));
  const double diagonal = Distance(far_x - near_x, far_y - near_y) + 1;
  if (dmax - dmin < diagonal) dmax = std::ceil(diagonal + dmin);
  auto kind = std::make_unique<RadialKind>();
  if (ctx.smooth) {
    const double m = double(std::max(far_x, far_y));
    // The farther extent sets the count: 200 pixels give 20, which is rounded up to 32.
    RoundSubsamplesToPow2(ctx, std::max(1u, std::uint32_t(std::sqrt(2 * m))));
    if (ctx.subsamples == 1) {
      ctx.smooth = false;
    } else {
      // A spare pixel at either end keeps the shortened smoothing windows at the ramp's ends away
      // from the distances in view; below distance 1 there is no room for it.
      if (dmin >= 1) dmin -= 1;
      dmax += 1;
    }
  }
  kind->n = ctx.smooth ? ctx.subsamples : 1;
  kind->dmin = std::int64_t(dmin);
  const double entries = std::max(1.0, std::ceil(dmax - dmin)) * double(kind->n);
  if (!(entries <= double(1 << 26))) return false;
  kind->entries = std::int64_t(entries);
  kind->ramp.resize(std::size_t(kind->entries) * std::size_t(ctx.bytes_per_pixel));
  // Built in reverse, so that the centre takes the last step and distances from the length onwards
  // take the first.
  if (!BuildFountainRamp(ctx, ctx.length, dmin, dmax, std::uint32_t(kind->entries), kind->ramp.data(), true,
                         false))
    return false;
  ctx.kind = std::move(kind);
  return true;
}

}  // namespace rip
