// The fast linear fountain: every row (or, nearer to vertical, every column) is a copy of a
// slice of one line of ramp pixels, shifted by a fixed slope from one to the next; smooth
// fills choose among copies of the line shifted by fractions of an entry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fill/fast/fast_fountain.h"

namespace rip {
namespace {

constexpr double kDegreeFactor = 0.017453292519943;

class LinearKind final : public FastFountainKind {
 public:
  bool steep = false;
  double start_offset = 0, slope = 0;
  std::vector<std::vector<std::uint8_t>> lines;  // the line, or its phase rows
  std::size_t entries = 0;

  // The line for a position and the first entry of a run `offset` whole entries further on.
  const std::uint8_t* LineAt(const FountainContext& ctx, double position, std::int64_t offset,
                             std::int32_t run) const {
    const std::size_t phase =
        lines.size() > 1 ? std::size_t((position - std::floor(position)) * double(ctx.subsamples)) : 0;
    const std::vector<std::uint8_t>& line = lines[std::min(phase, lines.size() - 1)];
    const std::int64_t entry = std::int64_t(std::max(position, 0.0)) + offset;
    const std::size_t first = std::size_t(std::clamp<std::int64_t>(entry, 0, std::int64_t(entries) - run));
    return line.data() + first * std::size_t(ctx.bytes_per_pixel);
  }

  void RenderBlock(const FountainContext& ctx, const RRECT& g, std::uint8_t* p,
                   std::int64_t stride) const override {
    const std::int32_t w = g.right - g.left + 1, h = g.top - g.bottom + 1;
    const std::size_t bytes = std::size_t(ctx.bytes_per_pixel);
    // The slope's part of a position is worked out from the drawing rectangle's corner, and
    // whole entries are added to it, so that every block gives the pixels of one big block.
    const std::int64_t rows = g.bottom - ctx.draw.bottom, columns = g.left - ctx.draw.left;
    if (!steep) {
      for (std::int32_t y = 0; y < h; ++y, p += stride) {
        const double position = start_offset + double(rows + y) * slope;
        std::memcpy(p, LineAt(ctx, position, columns, w), std::size_t(w) * bytes);
      }
    } else {
      for (std::int32_t x = 0; x < w; ++x, p += bytes) {
        const double position = start_offset + double(columns + x) * slope;
        WriteColumn(p, stride, LineAt(ctx, position, rows, h), ctx.bytes_per_pixel, h);
      }
    }
  }
};

}  // namespace

void GetLinearGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& o, FountainContext& ctx) {
  const double l = o.left, t = o.top, r = o.right, b = o.bottom;
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double f = fill.edge_pad > 0 ? 1 - 0.02 * fill.edge_pad : 1.0;
  if (fill.angle == 0) {
    ctx.angle = 0;
    ctx.length = (r - l) * f;
    ctx.start_x = cx - (cx - l) * f;
    ctx.start_y = cy;
    return;
  }
  const double a = fill.angle * 1e-6 * kDegreeFactor;
  const double ca = std::cos(a), sa = std::sin(a);
  double lo = 0, hi = 0;
  const double xs[4] = {l, r, r, l}, ys[4] = {b, b, t, t};
  for (int i = 0; i < 4; ++i) {
    const double u = (xs[i] - cx) * ca + (ys[i] - cy) * sa;
    lo = i == 0 ? u : std::min(lo, u);
    hi = i == 0 ? u : std::max(hi, u);
  }
  ctx.angle = a;
  ctx.length = (hi - lo) * f;
  lo *= f;
  ctx.start_x = cx + lo * ca;
  ctx.start_y = cy + lo * sa;
}

bool SetUpFastLinearFountain(FountainContext& ctx) {
  double a = ctx.angle;
  const double ca = std::cos(a), sa = std::sin(a);
  bool flip = false;
  while (a > M_PI / 2) a -= M_PI, flip = !flip;
  while (a < -M_PI / 2) a += M_PI, flip = !flip;
  const RRECT& d = ctx.draw;
  const double xs[4] = {double(d.left), double(d.right) + 1, double(d.right) + 1, double(d.left)};
  const double ys[4] = {double(d.bottom), double(d.bottom), double(d.top) + 1, double(d.top) + 1};
  double lo = 0, hi = 0;
  for (int i = 0; i < 4; ++i) {
    const double u = (xs[i] - ctx.start_x) * ca + (ys[i] - ctx.start_y) * sa;
    lo = i == 0 ? u : std::min(lo, u);
    hi = i == 0 ? u : std::max(hi, u);
  }
  const double span = hi - lo;
  auto kind = std::make_unique<LinearKind>();
  bool axis = false;
  if (a == 0) {
    axis = true;
  } else if ((a > 0 && a <= M_PI / 4) || (a >= -M_PI / 4 && a < 0)) {
    kind->slope = sa / ca;
  } else if (a > M_PI / 4 && a < M_PI / 2) {
    kind->steep = true, kind->slope = ca / sa;
  } else if (a == M_PI / 2) {
    axis = true, kind->steep = true;
  } else if (a > -M_PI / 2 && a < -M_PI / 4) {
    kind->steep = true, kind->slope = ca / sa, flip = !flip;
  } else {
    axis = true, kind->steep = true, flip = !flip;
  }
  const std::int64_t w = std::int64_t(d.right) - d.left + 1, h = std::int64_t(d.top) - d.bottom + 1;
  double entries;
  if (axis) {
    entries = double(kind->steep ? h : w);
  } else {
    entries = std::ceil(span / std::fabs(kind->steep ? sa : ca));
    if (kind->slope < 0) kind->start_offset = double(1 - (kind->steep ? w : h)) * kind->slope;
  }
  // A line must hold the longest run a block copies from it.
  entries = std::max(entries, double(kind->steep ? h : w));
  if (!(entries <= double(1 << 28))) return false;
  kind->entries = std::size_t(entries);
  std::vector<std::uint8_t> line(kind->entries * std::size_t(ctx.bytes_per_pixel));
  if (!BuildFountainRamp(ctx, ctx.length, lo, hi, std::uint32_t(kind->entries), line.data(), false, flip))
    return false;
  kind->lines = PhaseRows(ctx, a, std::move(line));
  ctx.kind = std::move(kind);
  return true;
}

}  // namespace rip
