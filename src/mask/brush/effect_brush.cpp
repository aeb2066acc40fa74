// Effect brushes: a shape through which the result of the host's effect, computed into the
// brush's holder image, is stamped onto a destination.
#include <algorithm>
#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "mask/brush/soft_brush.h"
#include "platform/allocation.h"
#include "rip/blit.h"
#include "rip/brush.h"
#include "rip/draw.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"

namespace rip {
namespace {

// A holder of the shape's size, its pixels the effect's, carrying the shape as its mask.
_rimage* HolderWithShape(std::int32_t width, std::int32_t height, MaskHandle shape) {
  if (!shape) return nullptr;
  ImageHandle holder(
      RIPCreateImageEx2(kImageCmyk32, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!holder) return nullptr;
  RIPSetMask(holder.get(), shape.release());
  return holder.release();
}

// The holder of a drawn shape: an ellipse or a rectangle as wide as the brush and as high as its
// aspect makes it, centred; every other shape is empty.
_rimage* BuildEffectBrushHolder(const EFFECTBRUSH& brush) {
  CLR_COLORSPEC black{};
  black.model = kColorModelBlackWhite;
  black.format = kColorSpecFormat;
  ImageHandle bits(RIPCreateImageEx2(kImageBlackWhite1, brush.size, brush.size, 0, 0, kImageStorageTiled,
                                     &black, 0, nullptr));
  if (!bits) return nullptr;
  // The height's factor is single precision, as the saved shapes were made.
  const std::int32_t h = CeilToInt(double(float(brush.size) * (float(brush.aspect_percent) * 0.01f)));
  CLR_COLORSPEC white = black;
  white.components.bytes[0] = 1;
  if (brush.shape == kBrushShapeRectangle && h > 0 &&
      RIPSolidRectangle(nullptr, bits.get(), 0, (brush.size - h) / 2, brush.size, h, &white) != 1)
    return nullptr;
  if (brush.shape == kBrushShapeEllipse &&
      !FillTipEllipses(*bits, brush.size / 2, brush.size / 2, {TipEllipse{brush.size, h, &white}}))
    return nullptr;
  if (brush.angle != 0) {
    RenderStateHandle rs(RIPCreateRS());
    if (!rs) return nullptr;
    bits.reset(RIPRotateImage(rs.get(), bits.get(), brush.angle, 0));
    if (!bits) return nullptr;
  }
  return HolderWithShape(bits->width, bits->height, MaskHandle(RIPCreateMaskFromBWImage(bits.get())));
}

EFFECTBRUSH* CreateEffectBrush(std::int16_t size, std::uint16_t shape, std::uint16_t aspect_percent,
                               std::int16_t angle, const RMASK* mask, void* user_data,
                               EFFECTBRUSHPROC callback) {
  if (size < 1 || !callback) return nullptr;
  MallocPtr<EFFECTBRUSH> brush(static_cast<EFFECTBRUSH*>(Calloc(1, sizeof(EFFECTBRUSH))));
  if (!brush) return nullptr;
  *brush = EFFECTBRUSH{size, shape, aspect_percent, angle, nullptr, user_data, callback};
  brush->holder = shape == kBrushShapeGiven && mask
                      ? HolderWithShape(mask->width, mask->height, MaskHandle(RIPDuplicateMask(mask)))
                      : BuildEffectBrushHolder(*brush);
  if (!brush->holder) return nullptr;
  return brush.release();
}

// Moves each edge of `rect` that lies beyond `bounds` onto it, and the same edge of `companion`
// by as much; false when nothing of the rectangle is left.
bool ClipRectPair(std::int64_t (&rect)[4], std::int64_t (&companion)[4], const _rimage& bounds) {
  enum { kLeft, kBottom, kRight, kTop };
  const std::int64_t low[2] = {0, 0}, high[2] = {bounds.width - 1, bounds.height - 1};
  for (int axis = 0; axis < 2; ++axis) {
    if (rect[kLeft + axis] < low[axis]) {
      companion[kLeft + axis] += low[axis] - rect[kLeft + axis];
      rect[kLeft + axis] = low[axis];
    }
    if (rect[kRight + axis] > high[axis]) {
      companion[kRight + axis] -= rect[kRight + axis] - high[axis];
      rect[kRight + axis] = high[axis];
    }
  }
  return rect[kLeft] <= rect[kRight] && rect[kBottom] <= rect[kTop];
}

// The holder made ready for pixels of the destination's kind: remade, with the shape moved
// over, when its layout differs. False when it cannot be remade.
bool FitHolder(EFFECTBRUSH& brush, _rimage& dst) {
  _rimage& holder = *brush.holder;
  if (holder.type == dst.type && holder.bits_per_plane == dst.bits_per_plane && holder.planes == dst.planes)
    return true;
  ImageHandle fitted(
      RIPCreateCompatibleImageEx(&dst, holder.width, holder.height, kImageStorageTiled, nullptr, 0, nullptr));
  if (!fitted) return false;
  RIPSetPalette(fitted.get(), nullptr);
  RIPSetMask(fitted.get(), RIPSetMask(&holder, nullptr));
  RIPDestroyImage(&holder);
  brush.holder = fitted.release();
  return true;
}

std::int32_t DrawEffectBrushAt(_tag_RS* rs, _rimage* dst, std::int32_t x, std::int32_t y, _tag_RS* src_rs,
                               _rimage* src, std::int32_t sx, std::int32_t sy) {
  if (!rs || !dst || !src_rs || !src || !rs->effect_brush || !rs->effect_brush->holder) return 0;
  EFFECTBRUSH& brush = *rs->effect_brush;
  const POINT src_logical{sx, sy}, dst_logical{x, y};
  POINT from{}, to{};
  RIPLogPtToDevPt(&from, src_rs, &src_logical);
  RIPLogPtToDevPt(&to, rs, &dst_logical);
  const std::int64_t w = brush.holder->width, h = brush.holder->height;
  std::int64_t area[4] = {from.x - w / 2, from.y - h / 2, 0, 0};
  area[2] = area[0] + w - 1, area[3] = area[1] + h - 1;
  std::int64_t held[4] = {0, 0, w - 1, h - 1};
  if (!ClipRectPair(area, held, *src)) return 1;
  if (!FitHolder(brush, *dst)) return 0;
  _rimage& holder = *brush.holder;
  RIPSetPalette(&holder, dst->palette);
  const RRECT src_rect{std::int32_t(area[0]), std::int32_t(area[3]), std::int32_t(area[2]),
                       std::int32_t(area[1])};
  const POINT origin{std::int32_t(held[0]), std::int32_t(held[1])};
  const std::int32_t result = brush.callback(src, &src_rect, &holder, &origin, brush.user_data);
  const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
  std::int64_t target[4] = {area[0] + dx, area[1] + dy, area[2] + dx, area[3] + dy};
  std::int32_t answer = result;
  // A holder that the effect could not fill holds no effect to stamp.
  if (result && ClipRectPair(target, held, *dst)) {
    const std::int32_t tw = std::int32_t(target[2] - target[0] + 1),
                       th = std::int32_t(target[3] - target[1] + 1);
    answer = RIPStretchBlitInContext(nullptr, dst, std::int32_t(target[0]), std::int32_t(target[1]), tw, th,
                                     nullptr, &holder, std::int32_t(held[0]), std::int32_t(held[1]), tw, th,
                                     nullptr, kBlitUseSourceCoverage);
  }
  RIPSetPalette(&holder, nullptr);
  return answer;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API EFFECTBRUSH* RIPCreateEffectBrush(int16_t size, BRUSHSHAPE shape, uint16_t aspect_percent,
                                                     int16_t angle, const RMASK* mask, void* user_data,
                                                     EFFECTBRUSHPROC callback) {
  return rip::Door<EFFECTBRUSH*>(nullptr, [&] {
    return rip::CreateEffectBrush(size, shape, aspect_percent, angle, mask, user_data, callback);
  });
}

extern "C" RIP_API int32_t RIPDestroyEffectBrush(EFFECTBRUSH* brush) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!brush) return 0;
    std::int32_t answer = 1;
    if (brush->holder) {
      answer = RIPDestroyMask(RIPSetMask(brush->holder, nullptr));
      RIPSetPalette(brush->holder, nullptr);
      answer = RIPDestroyImage(brush->holder) && answer;
    }
    rip::Free(brush);
    return answer;
  });
}

extern "C" RIP_API EFFECTBRUSH* RIPSetEffectBrush(_tag_RS* rs, EFFECTBRUSH* brush) {
  return rip::Door<EFFECTBRUSH*>(nullptr, [&]() -> EFFECTBRUSH* {
    if (!rs) return nullptr;
    EFFECTBRUSH* previous = rs->effect_brush;
    rs->effect_brush = brush;
    return previous;
  });
}

extern "C" RIP_API EFFECTBRUSH* RIPGetEffectBrush(const _tag_RS* rs) {
  return rip::Door<EFFECTBRUSH*>(nullptr, [&] { return rs ? rs->effect_brush : nullptr; });
}

extern "C" RIP_API int32_t RIPDrawEffectBrushAt(_tag_RS* rs, _rimage* dst, int32_t x, int32_t y,
                                                _tag_RS* src_rs, _rimage* src, int32_t sx, int32_t sy) {
  return rip::Door<int32_t>(0, [&] { return rip::DrawEffectBrushAt(rs, dst, x, y, src_rs, src, sx, sy); });
}
