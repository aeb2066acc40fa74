/*
 * Turns quadrant offsets from an ellipse walk into drawing pixels around the centre and writes
 * them to the image. Single pixels pass through opacity weighing and then a clip in image
 * coordinates, while row runs go straight to the span target. Both paths share one origin shift
 * and one copy of the render state.
 */
#include "raster/shapes/ellipse_canvas.h"

#include "core/tables.h"

namespace rip {
namespace {

_tag_RS Quiet(const _tag_RS& rs) {
  _tag_RS quiet = rs;
  quiet.progress = nullptr;
  quiet.progress_data = nullptr;
  return quiet;
}

}  // namespace

EllipseCanvas::EllipseCanvas(const _tag_RS& rs, _rimage& image, const CLR_COLORSPEC& color, POINT centre,
                             const EllipseAxes& axes)
    : quiet_(Quiet(rs)),
      painter_(CreatePixelPainter(&image, color, rs.rop, rs.color_info)),
      spans_(&quiet_, image, color, rs.rop),
      centre_(centre),
      axes_(axes) {
  visible_ = VisibleArea(image, image_area_);
  area_ = image_area_;
}

void EllipseCanvas::SetOrigin(std::int64_t dx, std::int64_t dy) {
  dx_ = dx;
  dy_ = dy;
  // The span target shifts its own runs, so both origins must change together or runs and single
  // pixels would drift apart.
  spans_.SetOrigin(dx, dy);
}

QuadrantBox EllipseCanvas::Box() const {
  // Each range ends before it starts, so the box holds no offsets.
  if (!visible_) return QuadrantBox{0, -1, 0, -1};
  const RRECT area{std::int32_t(image_area_.left + dx_), std::int32_t(image_area_.top + dy_),
                   std::int32_t(image_area_.right + dx_), std::int32_t(image_area_.bottom + dy_)};
  return MirrorBox(area, centre_.x, centre_.y, axes_.even_w, axes_.even_h);
}

bool EllipseCanvas::PlotPixel(std::int64_t x, std::int64_t y, std::uint8_t coverage) {
  x -= dx_;
  y -= dy_;
  if (!visible_ || x < image_area_.left || x > image_area_.right || y < image_area_.bottom ||
      y > image_area_.top) {
    // A clipped pixel counts as success; false would stop the caller's remaining mirror images.
    return true;
  }
  return painter_->Plot(std::int32_t(x), std::int32_t(y), nullptr, coverage);
}

bool EllipseCanvas::Plot(std::int32_t x, std::int32_t y, std::uint8_t coverage) {
  const std::uint8_t weighed = Div255Table()[std::uint32_t(quiet_.opacity & 0xFF) * coverage];
  if (weighed == 0) return true;
  const std::int64_t ew = axes_.even_w ? 1 : 0, eh = axes_.even_h ? 1 : 0;
  const std::int64_t right = std::int64_t(centre_.x) + x, left = std::int64_t(centre_.x) - x - ew;
  const std::int64_t upper = std::int64_t(centre_.y) + y, lower = std::int64_t(centre_.y) - y - eh;
  // With an odd width, offset 0 is its own mirror, and plotting it twice would blend it twice.
  // With centre 10 and an even width, x = 0 gives columns 10 and 9.
  const bool mirror_x = axes_.even_w || x != 0, mirror_y = axes_.even_h || y != 0;
  if (!PlotPixel(right, upper, weighed)) return false;
  if (mirror_x && !PlotPixel(left, upper, weighed)) return false;
  if (mirror_x && mirror_y && !PlotPixel(left, lower, weighed)) return false;
  if (mirror_y && !PlotPixel(right, lower, weighed)) return false;
  return true;
}

bool EllipseCanvas::PlotAt(std::int64_t x, std::int64_t y, std::uint8_t coverage) {
  const std::uint8_t weighed = Div255Table()[std::uint32_t(quiet_.opacity & 0xFF) * coverage];
  return weighed == 0 || PlotPixel(x, y, weighed);
}

bool EllipseCanvas::Rows(std::int32_t y, std::int32_t x) {
  const std::int64_t ew = axes_.even_w ? 1 : 0, eh = axes_.even_h ? 1 : 0;
  const std::int64_t left = std::int64_t(centre_.x) - x - ew, right = std::int64_t(centre_.x) + x;
  if (!spans_.Paint(left, right, std::int64_t(centre_.y) + y)) return false;
  // An odd height has a single centre row, which must not be painted again.
  if (y == 0 && eh == 0) return true;
  return spans_.Paint(left, right, std::int64_t(centre_.y) - y - eh);
}

}  // namespace rip
