// The linear fountain: the ramp laid over the fill rectangle along the fill mode's angle, or,
// given a shape, started on the line through the centre across the direction and run over
// the shape's length.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/saturate.h"
#include "fill/dispatch/fill_driver.h"

namespace rip {
namespace {

constexpr double kDegree = M_PI / 180.0;

std::uint16_t ClampIndex(double v, std::int64_t last) {
  if (!(v > 0)) return 0;
  return std::uint16_t(std::min<std::int64_t>(std::int64_t(v), last));
}

// Over the fill rectangle. The column value starts at 0.0 on the fill rectangle's left and
// grows by dx a pixel, added up rather than multiplied, so that every storage, every tile
// grid and every part of the area gives a pixel the same value. The table keeps the running
// value at the area's left and at each later tile column's first pixel, so that no run has
// to add from further back than its own tile column.
class LinearFountain final : public FountainKind {
 public:
  double dx = 0, dy = 0, offset = 0;
  std::int32_t reference_row = 0;
  std::int64_t last = 0;

  void BuildColumnTable(const FillContext& ctx) {
    tile_width_ = std::max<std::int64_t>(ctx.tile_width, 1);
    area_left_ = ctx.area.left;
    first_column_ = area_left_ / tile_width_;
    const std::int64_t columns = std::int64_t(ctx.area.right) / tile_width_ - first_column_ + 1;
    columns_.resize(std::size_t(std::max<std::int64_t>(columns, 1)));
    double value = 0.0;
    std::int64_t p = ctx.fill_rect.left;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      for (const std::int64_t start = ColumnStart(std::int64_t(c)); p < start; ++p) value += dx;
      columns_[c] = value;
    }
  }
  void BeginRow(FillContext&, std::int32_t y) override {
    row_offset_ = double(std::llabs(std::int64_t(y) - reference_row)) * dy + offset;
    cursor_valid_ = false;
  }
  void WriteIndices(FillContext&, std::int32_t x, std::int32_t, std::int32_t count,
                    std::uint16_t* indices) override {
    if (!cursor_valid_ || cursor_x_ > x) {
      const std::int64_t column = std::clamp<std::int64_t>(std::int64_t(x) / tile_width_ - first_column_, 0,
                                                           std::int64_t(columns_.size()) - 1);
      cursor_x_ = ColumnStart(column);
      cursor_value_ = columns_[std::size_t(column)];
    }
    double value = cursor_value_;
    for (; cursor_x_ < x; ++cursor_x_) value += dx;
    for (std::int32_t i = 0; i < count; ++i) {
      indices[i] = ClampIndex(value + row_offset_, last);
      value += dx;
    }
    cursor_x_ = std::int64_t(x) + count;
    cursor_value_ = value;
    cursor_valid_ = true;
  }

 private:
  // The first pixel of the area in table column c.
  std::int64_t ColumnStart(std::int64_t c) const {
    return std::max(area_left_, (first_column_ + c) * tile_width_);
  }

  std::vector<double> columns_;
  std::int64_t tile_width_ = 1, area_left_ = 0, first_column_ = 0;
  double row_offset_ = 0;
  // The pixel that follows the row's last run, and its running value.
  std::int64_t cursor_x_ = 0;
  double cursor_value_ = 0;
  bool cursor_valid_ = false;
};

// Given a shape: a band of the ramp's length beside the line through the centre.
class BandFountain final : public FountainKind {
 public:
  double dx = 0, minus_tan = 0, band = 0;
  bool rising = true;
  std::int64_t last = 0;
  double cx = 0, cy = 0;

  // The band's ends on row y.
  void Ends(std::int32_t y, double& left, double& right) const {
    const double x0 = cx + (double(y) - cy) * minus_tan;
    left = rising ? x0 : x0 - band;
    right = rising ? x0 + band : x0;
  }
  bool BeginTile(FillContext& ctx) override {
    if (!ctx.whole_tile) return true;
    double l0, r0, l1, r1;
    Ends(ctx.rect.bottom, l0, r0);
    Ends(ctx.rect.top, l1, r1);
    const double xmin = std::floor(std::min(l0, l1)), xmax = std::ceil(std::max(r0, r1));
    std::int64_t index = -1;
    if (double(ctx.rect.left) > xmax) index = rising ? last : 0;
    if (double(ctx.rect.right) < xmin) index = rising ? 0 : last;
    return index < 0 || !SetTileToFillColor(ctx, std::uint32_t(index));
  }
  void WriteIndices(FillContext&, std::int32_t x, std::int32_t y, std::int32_t count,
                    std::uint16_t* indices) override {
    double left, right;
    Ends(y, left, right);
    for (std::int32_t i = 0; i < count; ++i) {
      const double px = double(x) + i;
      std::uint16_t v;
      if (px < left) {
        v = rising ? 0 : std::uint16_t(last);
      } else if (px > right) {
        v = rising ? std::uint16_t(last) : 0;
      } else {
        v = ClampIndex((px - left) * dx + (rising ? 0.0 : double(last)), last);
      }
      indices[i] = v;
    }
  }
};

// Given a shape at 90 or 270 degrees: one index a row.
class RowBandFountain final : public FountainKind {
 public:
  double dy = 0, y0 = 0, y1 = 0;
  std::int64_t last = 0;

  std::uint16_t IndexOfRow(std::int32_t y) const {
    const double fy = y;
    if (fy <= y0) return dy > 0 ? 0 : std::uint16_t(last);
    if (fy >= y1) return dy >= 0 ? std::uint16_t(last) : 0;
    return ClampIndex((fy - y0) * dy + (dy <= 0 ? double(last) : 0.0), last);
  }
  bool BeginTile(FillContext& ctx) override {
    if (!ctx.whole_tile) return true;
    std::int64_t index = -1;
    if (double(ctx.rect.bottom) >= y1 || double(ctx.rect.top) <= y0) index = IndexOfRow(ctx.rect.bottom);
    if (index >= 0 && IndexOfRow(ctx.rect.top) != index) index = -1;
    return index < 0 || !SetTileToFillColor(ctx, std::uint32_t(index));
  }
  void BeginRow(FillContext&, std::int32_t y) override { row_index_ = IndexOfRow(y); }
  void WriteIndices(FillContext&, std::int32_t, std::int32_t, std::int32_t count,
                    std::uint16_t* indices) override {
    std::fill(indices, indices + count, row_index_);
  }

 private:
  std::uint16_t row_index_ = 0;
};

bool SetUpShapedLinear(FillContext& ctx) {
  const FILLSHAPE& shape = *ctx.shape;
  const double extent = std::max(shape.extent1, 1.0);
  double angle = std::fmod(shape.angle, 360.0);
  if (angle < 0) angle += 360.0;
  const std::int64_t length = std::int64_t(extent);
  ctx.ramp_length = std::uint32_t(std::min<std::int64_t>(length, kMaxRampEntries));
  ctx.substeps = ctx.smoothing ? FountainSubsteps(angle + 90) : 1;
  if (!BuildFillRamp(ctx, false)) return false;
  const std::int64_t last = std::int64_t(ctx.ramp.size()) - 1;
  const double k = double(last) / extent;
  const double theta = angle * kDegree;
  if (angle == 90 || angle == 270) {
    auto band = std::make_unique<RowBandFountain>();
    band->last = last;
    band->dy = angle == 90 ? k : -k;
    band->y0 = angle == 90 ? ctx.centre.y : double(ctx.centre.y) - double(length);
    band->y1 = angle == 90 ? double(ctx.centre.y) + double(length) : ctx.centre.y;
    ctx.fountain = std::move(band);
    return true;
  }
  auto band = std::make_unique<BandFountain>();
  band->last = last;
  band->cx = ctx.centre.x;
  band->cy = ctx.centre.y;
  band->dx = angle == 0 ? k : angle == 180 ? -k : std::cos(theta) * k;
  band->rising = band->dx > 0;
  band->minus_tan = angle == 0 || angle == 180 ? 0.0 : -std::tan(theta);
  band->band = std::fabs(extent / std::cos(theta));
  ctx.fountain = std::move(band);
  return true;
}

}  // namespace

bool SetUpLinearFountain(FillContext& ctx) {
  if (ctx.shape) return SetUpShapedLinear(ctx);
  const double w = double(ctx.fill_width), h = double(ctx.fill_height);
  const std::int32_t a = ctx.angle;
  const bool axis = a % 90 == 0;
  double length;
  if (a == 0 || a == 180) {
    length = w;
  } else if (a == 90 || a == 270) {
    length = h;
  } else if ((a > 0 && a < 90) || (a > 180 && a < 270)) {
    const double phi = (90 - a % 90) * kDegree;
    length = std::trunc((h + w * std::tan(phi)) * std::sin(a * kDegree));
  } else {
    const double psi = (a % 90) * kDegree;
    length = std::trunc((h + w * std::tan(psi)) * std::cos(psi));
  }
  // A ramp shorter than one pixel is one pixel long, its direction kept.
  if (length == 0) length = a > 180 && a < 270 ? -1.0 : 1.0;
  ctx.substeps = ctx.smoothing && !axis ? FountainSubsteps(a + 90) : 1;
  ctx.ramp_length = std::uint32_t(std::min(std::fabs(length), double(kMaxRampEntries)));
  if (!BuildFillRamp(ctx, false)) return false;
  const double k = double(ctx.ramp.size());
  auto fountain = std::make_unique<LinearFountain>();
  LinearFountain& f = *fountain;
  f.last = std::int64_t(ctx.ramp.size()) - 1;
  double base = 0;
  bool from_top = false;
  const double ca = std::cos(a * kDegree), sa = std::sin(a * kDegree);
  const double psi = (a % 90) * kDegree;
  if (a == 0) {
    f.dx = k / w;
  } else if (a == 180) {
    f.dx = -k / w, base = k;
  } else if (a == 90) {
    f.dy = k / h;
  } else if (a == 270) {
    f.dy = -k / h, base = k;
  } else if (a < 90) {
    f.dx = ca * k / length, f.dy = sa * k / length;
  } else if (a > 180 && a < 270) {
    f.dx = -ca * k / length, f.dy = -sa * k / length, base = k;
  } else if (a > 270) {
    f.dx = std::sin(psi) * k / length, f.dy = std::cos(psi) * k / length, from_top = true;
  } else {
    f.dx = -std::sin(psi) * k / length, f.dy = -std::cos(psi) * k / length, base = k, from_top = true;
  }
  f.reference_row = from_top ? ctx.fill_rect.top : ctx.fill_rect.bottom;
  f.offset = base + (f.dx + f.dy) / 2;
  if (ctx.smoothing) f.offset += base == 0 ? double(ctx.substeps / 2) : -double(ctx.substeps / 2);
  f.BuildColumnTable(ctx);
  ctx.fountain = std::move(fountain);
  return true;
}

}  // namespace rip
