// Soft brushes: the record, its tip, its colour, fading, and a stamp of the brush at a point.
#include "mask/brush/soft_brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "mask/soft_mask.h"
#include "platform/allocation.h"
#include "rip/brush.h"
#include "rip/draw.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/transform.h"

namespace rip {
namespace {

constexpr std::uint32_t kMaxLevelPercent = 100;

CLR_COLORSPEC EmptySpec() {
  CLR_COLORSPEC spec{};
  spec.format = kColorSpecFormat;
  return spec;
}

// One ring of a tip: the rectangle {x, y, w, h} in the tip's pixels, bottom-left corner first.
struct Ring {
  std::int32_t x, y, w, h;
  bool Holds(const Ring& inner) const {
    return inner.x >= x && inner.y >= y && inner.x + inner.w <= x + w && inner.y + inner.h <= y + h;
  }
};

// The rings of a tip, the outermost first, as rectangles: the bounds of its ellipses, or its
// rectangles themselves. The tip is `diameter` wide and its rings as high as the aspect makes
// them, centred on the tip's middle row; the narrowing per ring is worked in single precision,
// and the saved tips depend on that.
std::vector<Ring> TipRings(const SOFTBRUSH& brush) {
  const std::int32_t d = brush.diameter;
  const float aspect = float(brush.aspect_percent) * 0.01f;
  const std::int32_t inner = std::max(1, TruncToInt(double(float(d) * aspect) + 0.5));
  const float step = float(inner) / float(d);
  const std::int32_t rings = SoftBrushRings(d);
  std::vector<Ring> out;
  out.reserve(std::size_t(rings));
  for (std::int32_t i = 0; i < rings; ++i) {
    out.push_back(Ring{i, TruncToInt(float(i) * step) + (d - inner) / 2, d - 2 * i,
                       inner - TruncToInt(float(2 * i) * step)});
  }
  return out;
}

// Paints the rings, each with its value, every smaller ring over the larger ones. Where each
// ring holds the next (the usual case), a ring is painted only where the next leaves it
// showing, so a tip costs its area once rather than once a ring.
bool PaintRectangleRings(_rimage& tip, const std::vector<Ring>& rings,
                         const std::vector<std::uint8_t>& values) {
  bool nested = true;
  for (std::size_t i = 1; i < rings.size(); ++i) nested = nested && rings[i - 1].Holds(rings[i]);
  bool ok = true;
  const auto paint = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t value) {
    if (w <= 0 || h <= 0) return;
    const CLR_COLORSPEC grey = GraySpec(value);
    ok = ok && RIPSolidRectangle(nullptr, &tip, x, y, w, h, &grey) == 1;
  };
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const Ring& r = rings[i];
    if (!nested || i + 1 == rings.size()) {
      paint(r.x, r.y, r.w, r.h, values[i]);
      continue;
    }
    const Ring& n = rings[i + 1];
    paint(r.x, r.y, r.w, n.y - r.y, values[i]);                      // below the next ring
    paint(r.x, n.y + n.h, r.w, r.y + r.h - (n.y + n.h), values[i]);  // above it
    paint(r.x, n.y, n.x - r.x, n.h, values[i]);                      // left of it
    paint(n.x + n.w, n.y, r.x + r.w - (n.x + n.w), n.h, values[i]);  // right of it
  }
  return ok;
}

// Fills the rings of an elliptic tip around the tip's middle pixel, the outermost first.
bool PaintEllipseRings(_rimage& tip, const std::vector<Ring>& rings,
                       const std::vector<std::uint8_t>& values) {
  std::vector<CLR_COLORSPEC> greys;
  greys.reserve(values.size());
  for (const std::uint8_t v : values) greys.push_back(GraySpec(v));
  std::vector<TipEllipse> ellipses;
  ellipses.reserve(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) ellipses.push_back({rings[i].w, rings[i].h, &greys[i]});
  return FillTipEllipses(tip, tip.width / 2, tip.width / 2, ellipses);
}

// Draws the rings of a tip, or leaves the tip 0 for a shape without rings.
bool DrawTipRings(const SOFTBRUSH& brush, _rimage& tip) {
  const std::vector<std::uint8_t> values =
      SoftBrushRingValues(brush.falloff, SoftBrushRingLevels(brush.edge_percent, brush.center_percent),
                          SoftBrushRings(brush.diameter));
  if (brush.shape == kBrushShapeRectangle) return PaintRectangleRings(tip, TipRings(brush), values);
  if (brush.shape == kBrushShapeEllipse) return PaintEllipseRings(tip, TipRings(brush), values);
  return true;
}

// A new tip drawn from the brush's numbers, or null.
_rimage* BuildSoftBrushTip(const SOFTBRUSH& brush) {
  if (brush.diameter < 1) return nullptr;
  const CLR_COLORSPEC zero = GraySpec(0);
  ImageHandle tip(RIPCreateImageEx2(kImageSoftMask8, brush.diameter, brush.diameter, 0, 0, kImageStorageTiled,
                                    &zero, 0, nullptr));
  if (!tip || !DrawTipRings(brush, *tip)) return nullptr;
  if (brush.angle == 0) return tip.release();
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return nullptr;
  return RIPRotateImage(rs.get(), tip.get(), brush.angle, 0);
}

SOFTBRUSH* CreateSoftBrush(std::int16_t diameter, std::uint16_t shape, std::uint16_t aspect_percent,
                           std::int16_t angle, std::uint16_t edge_percent, std::uint16_t center_percent,
                           std::uint16_t falloff, const CLR_COLORSPEC* color, _rimage* image) {
  if (diameter < 1 || edge_percent > kMaxLevelPercent || center_percent > kMaxLevelPercent) return nullptr;
  MallocPtr<SOFTBRUSH> brush(static_cast<SOFTBRUSH*>(Calloc(1, sizeof(SOFTBRUSH))));
  if (!brush) return nullptr;
  *brush = SOFTBRUSH{diameter,     shape,          aspect_percent, angle,
                     edge_percent, center_percent, falloff,        color ? *color : EmptySpec(),
                     nullptr};
  brush->tip = shape == kBrushShapeGiven && image ? RIPDuplicateImage(image) : BuildSoftBrushTip(*brush);
  if (!brush->tip) return nullptr;
  return brush.release();
}

std::int32_t ChangeSoftBrushSize(SOFTBRUSH* brush, std::int16_t diameter) {
  if (!brush || diameter < 1) return 0;
  if (diameter == brush->diameter || brush->shape == kBrushShapeGiven) return 1;
  const std::int16_t old_diameter = brush->diameter;
  brush->diameter = diameter;
  _rimage* tip = BuildSoftBrushTip(*brush);
  if (!tip) {
    brush->diameter = old_diameter;  // the old tip stays, and with it the size it was drawn at
    return 0;
  }
  RIPDestroyImage(brush->tip);
  brush->tip = tip;
  return 1;
}

std::int32_t FadeSoftBrush(SOFTBRUSH* brush, double percent) {
  if (!brush || !brush->tip || !std::isfinite(percent) || percent < 0) return 0;
  if (percent >= 100) return TruncToInt(percent);
  const std::int32_t factor = SoftBrushFadeFactor(percent);
  ByteMap map{};
  for (std::int32_t v = 0; v < 256; ++v) map[std::size_t(v)] = std::uint8_t(v * factor / 1000);
  _rimage& tip = *brush->tip;
  RowProgress progress(nullptr, std::uint32_t(tip.height));
  const bool mapped = MapSoftMaskBytes(tip, WholeImageRect(tip), map, progress);
  const bool encoded = RefreshSoftMaskEncoding(tip, nullptr);
  return mapped && encoded ? 1 : 0;
}

std::int32_t DrawSoftBrushAt(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y) {
  if (!rs || !image || !rs->soft_brush || !rs->soft_brush->tip) return 0;
  const SOFTBRUSH& brush = *rs->soft_brush;
  const POINT logical{x, y};
  POINT device{};
  RIPLogPtToDevPt(&device, rs, &logical);
  const std::int32_t w = brush.tip->width, h = brush.tip->height;
  const std::int64_t left = std::int64_t{device.x} - w / 2, bottom = std::int64_t{device.y} - h / 2;
  // A stamp whose corner leaves the 32-bit plane lies beyond every image.
  if (left < INT32_MIN || bottom < INT32_MIN) return 1;
  return RIPDrawSoftMask(rs, image, std::int32_t(left), std::int32_t(bottom), w, h, brush.tip, 0, 0,
                         &brush.color);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API SOFTBRUSH* RIPCreateSoftBrush(int16_t diameter, BRUSHSHAPE shape, uint16_t aspect_percent,
                                                 int16_t angle, uint16_t edge_percent,
                                                 uint16_t center_percent, BRUSHFALLOFF falloff,
                                                 const CLR_COLORSPEC* color, _rimage* image) {
  return rip::Door<SOFTBRUSH*>(nullptr, [&] {
    return rip::CreateSoftBrush(diameter, shape, aspect_percent, angle, edge_percent, center_percent, falloff,
                                color, image);
  });
}

extern "C" RIP_API int32_t RIPDestroySoftBrush(SOFTBRUSH* brush) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!brush) return 0;
    const int32_t answer = brush->tip ? RIPDestroyImage(brush->tip) : 1;
    rip::Free(brush);
    return answer;
  });
}

extern "C" RIP_API void RIPSetSoftBrushColor(CLR_COLORSPEC* old_out, SOFTBRUSH* brush,
                                             const CLR_COLORSPEC* color) {
  rip::Door([&] {
    if (brush && color) {
      if (old_out) *old_out = brush->color;
      brush->color = *color;
    } else if (old_out) {
      *old_out = rip::EmptySpec();
    }
  });
}

extern "C" RIP_API CLR_COLORSPEC* RIPGetSoftBrushColor(CLR_COLORSPEC* out, const SOFTBRUSH* brush) {
  return rip::Door<CLR_COLORSPEC*>(nullptr, [&] {
    if (out) *out = brush ? brush->color : rip::EmptySpec();
    return out;
  });
}

extern "C" RIP_API int32_t RIPChangeSoftBrushSize(SOFTBRUSH* brush, int16_t diameter) {
  return rip::Door<int32_t>(0, [&] { return rip::ChangeSoftBrushSize(brush, diameter); });
}

extern "C" RIP_API int32_t RIPFadeSoftBrush(SOFTBRUSH* brush, double percent) {
  return rip::Door<int32_t>(0, [&] { return rip::FadeSoftBrush(brush, percent); });
}

extern "C" RIP_API int32_t RIPDrawSoftBrushAt(_tag_RS* rs, _rimage* image, int32_t x, int32_t y) {
  return rip::Door<int32_t>(0, [&] { return rip::DrawSoftBrushAt(rs, image, x, y); });
}
