// The rectangular fountains: each pixel takes the smaller of a horizontal and a vertical
// ramp value, so that the bands are nested rectangles around the centre. Scaled to each edge
// (with a rotated form given a shape) or symmetric about the centre.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fill/dispatch/fill_driver.h"

namespace rip {
namespace {

constexpr double kDegree = M_PI / 180.0;

// The two tables of the untransformed kinds, relative to the drawing rectangle's lower-left
// corner, and the band of each row in which the vertical value governs.
class RectFountain final : public FountainKind {
 public:
  std::vector<std::uint16_t> columns, rows;
  bool centred = false;
  std::int64_t hl = 0, hr = 0, ht = 1, hb = 1, hx = 1, hy = 1;

  void BeginRow(FillContext& ctx, std::int32_t y) override {
    const std::int64_t cx = ctx.centre.x, cy = ctx.centre.y, yy = y;
    std::int64_t first, last;
    if (centred) {
      const std::int64_t e = std::llabs(yy - cy) * hx / hy;
      first = cx - e, last = cx + e;
    } else {
      std::int64_t d, span;
      if (yy > cy) {
        first = ctx.fill_rect.left + (ctx.fill_rect.top - yy) * hl / ht;
        d = yy - cy, span = ht;
      } else {
        first = ctx.fill_rect.left + (yy - ctx.fill_rect.bottom) * hl / hb;
        d = cy - yy, span = hb;
      }
      last = cx + d * hr / span;
    }
    band_first_ = first - ctx.area.left;
    band_last_ = last - ctx.area.left;
    row_value_ = rows[std::size_t(yy - ctx.area.bottom)];
  }
  void WriteIndices(FillContext& ctx, std::int32_t x, std::int32_t, std::int32_t count,
                    std::uint16_t* indices) override {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t c = std::int64_t(x) + i - ctx.area.left;
      const std::uint16_t h = columns[std::size_t(c)];
      std::uint16_t v;
      if (c < band_first_ || c > band_last_) {
        v = h;
      } else if (c == band_first_ || c == band_last_) {
        v = std::min(h, row_value_);
      } else {
        v = row_value_;
      }
      indices[i] = v;
    }
  }

 private:
  std::int64_t band_first_ = 0, band_last_ = 0;
  std::uint16_t row_value_ = 0;
};

std::uint16_t Clamp16(std::int64_t v, std::int64_t last) {
  return std::uint16_t(std::clamp<std::int64_t>(v, 0, last));
}

// One axis of the kind scaled to each edge: the two halves about the centre.
void EdgeHalves(std::int64_t c, std::int64_t size, std::int64_t& low, std::int64_t& high) {
  if (c < 0) {
    low = 0, high = size - c;
  } else {
    low = c, high = c >= size ? 0 : size - c - 1;
  }
}

// One axis of the kind scaled to each edge: the value at offset p from the fill's corner.
std::uint16_t EdgeValue(std::int64_t p, std::int64_t c, std::int64_t size, std::int64_t low,
                        std::int64_t high, std::int64_t k) {
  const std::int64_t v = p <= c ? k * p / (low + 1) : (size - p - 1) * k / (high + 1);
  return Clamp16(v, k - 1);
}

std::int64_t CentredHalf(std::int64_t c, std::int64_t size) {
  const std::int64_t h = c < 0 ? size - c : c < size / 2 ? size - c - 1 : c;
  return h == 0 ? 1 : h;
}

// The rotated rectangle of a shape: the index falls from the centre to each side.
class RotatedRectFountain final : public FountainKind {
 public:
  double a = 1, b = 1, cos_t = 1, sin_t = 0, cx = 0, cy = 0;
  std::int64_t last = 0;

  void WriteIndices(FillContext&, std::int32_t x, std::int32_t y, std::int32_t count,
                    std::uint16_t* indices) override {
    const double v0 = double(y) - cy;
    for (std::int32_t i = 0; i < count; ++i) {
      const double u0 = double(x) + i - cx;
      const double u = u0 * cos_t + v0 * sin_t;
      const double v = -u0 * sin_t + v0 * cos_t;
      const double m = std::min(1 - std::fabs(u) / a, 1 - std::fabs(v) / b);
      indices[i] = m > 0 ? std::uint16_t(std::min<double>(std::trunc(double(last) * m), double(last))) : 0;
    }
  }
};

bool SetUpRotatedRect(FillContext& ctx) {
  const FILLSHAPE& shape = *ctx.shape;
  double a = std::max(shape.extent1, 1.0), b = std::max(shape.extent2, 1.0);
  double angle = std::fmod(shape.angle, 360.0);
  if (angle < 0) angle += 360.0;
  while (angle >= 90) {
    angle -= 90;
    std::swap(a, b);
  }
  if (angle < 0) angle = 0;
  ctx.ramp_length = std::uint32_t(std::clamp<double>(std::trunc(std::max(a, b)), 1, kMaxRampEntries));
  ctx.substeps = ctx.smoothing ? std::max(FountainSubsteps(angle), FountainSubsteps(angle + 90)) : 1;
  if (!BuildFillRamp(ctx, false)) return false;
  auto f = std::make_unique<RotatedRectFountain>();
  f->a = a, f->b = b;
  f->cos_t = std::cos(angle * kDegree), f->sin_t = std::sin(angle * kDegree);
  f->cx = ctx.centre.x, f->cy = ctx.centre.y;
  f->last = std::int64_t(ctx.ramp.size()) - 1;
  ctx.fountain = std::move(f);
  return true;
}

bool SetUpRectTables(FillContext& ctx, bool centred) {
  const std::int64_t w = ctx.fill_width, h = ctx.fill_height, k = ctx.steps;
  const std::int64_t cxr = std::int64_t(ctx.centre.x) - ctx.fill_rect.left;
  const std::int64_t cyr = std::int64_t(ctx.centre.y) - ctx.fill_rect.bottom;
  auto f = std::make_unique<RectFountain>();
  f->centred = centred;
  f->columns.resize(std::size_t(std::int64_t(ctx.area.right) - ctx.area.left + 1));
  f->rows.resize(std::size_t(std::int64_t(ctx.area.top) - ctx.area.bottom + 1));
  const std::int64_t x0 = std::int64_t(ctx.area.left) - ctx.fill_rect.left;
  const std::int64_t y0 = std::int64_t(ctx.area.bottom) - ctx.fill_rect.bottom;
  if (centred) {
    f->hx = CentredHalf(cxr, w), f->hy = CentredHalf(cyr, h);
    for (std::size_t i = 0; i < f->columns.size(); ++i)
      f->columns[i] = Clamp16((f->hx - std::llabs(x0 + std::int64_t(i) - cxr)) * k / (f->hx + 1), k - 1);
    for (std::size_t i = 0; i < f->rows.size(); ++i)
      f->rows[i] = Clamp16((f->hy - std::llabs(y0 + std::int64_t(i) - cyr)) * k / (f->hy + 1), k - 1);
  } else {
    std::int64_t hb, ht;
    EdgeHalves(cxr, w, f->hl, f->hr);
    EdgeHalves(cyr, h, hb, ht);
    for (std::size_t i = 0; i < f->columns.size(); ++i)
      f->columns[i] = EdgeValue(x0 + std::int64_t(i), cxr, w, f->hl, f->hr, k);
    for (std::size_t i = 0; i < f->rows.size(); ++i)
      f->rows[i] = EdgeValue(y0 + std::int64_t(i), cyr, h, hb, ht, k);
    f->hb = std::max<std::int64_t>(hb, 1), f->ht = std::max<std::int64_t>(ht, 1);
  }
  ctx.fountain = std::move(f);
  return true;
}

}  // namespace

bool SetUpRectEdgesFountain(FillContext& ctx) {
  if (ctx.shape) return SetUpRotatedRect(ctx);
  return SetUpRectTables(ctx, false);
}

bool SetUpRectCentredFountain(FillContext& ctx) { return SetUpRectTables(ctx, true); }

}  // namespace rip
