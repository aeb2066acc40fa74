#include "raster/primitives/span_target.h"

#include <algorithm>

#include "tiles/tile_region.h"

namespace rip {

bool VisibleArea(const _rimage& image, RRECT& out) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  return image.width > 0 && image.height > 0 && IntersectRect(whole, image.clip_rect, out);
}

SpanTarget::SpanTarget(_tag_RS* rs, _rimage& image, const CLR_COLORSPEC& color, std::uint32_t mode)
    : rs_(rs) {
  visible_ = VisibleArea(image, image_area_);
  if (!visible_) image_area_ = RRECT{0, 0, 0, 0};
  area_ = image_area_;
  painter_ = CreateRopSpanPainter(rs, image, std::max(area_.right - area_.left + 1, 1), color, mode);
}

void SpanTarget::SetOrigin(std::int64_t dx, std::int64_t dy) {
  dx_ = dx;
  dy_ = dy;
  area_ = RRECT{std::int32_t(image_area_.left + dx), std::int32_t(image_area_.top + dy),
                std::int32_t(image_area_.right + dx), std::int32_t(image_area_.bottom + dy)};
}

SpanTarget::~SpanTarget() { DestroyRopSpanPainter(painter_); }

bool SpanTarget::Paint(std::int64_t left, std::int64_t right, std::int64_t y) {
  if (!visible_ || y < area_.bottom || y > area_.top) return true;
  left = std::max<std::int64_t>(left, area_.left);
  right = std::min<std::int64_t>(right, area_.right);
  if (left > right) return true;
  return PaintRopSpan(*painter_, rs_, std::int32_t(left - dx_), std::int32_t(y - dy_),
                      std::int32_t(right - left + 1));
}

}  // namespace rip
