/*
 * Creates and runs the drawing context laid over an image. Callers give logical coordinates; each
 * drawing method maps them to device pixels and passes them to either the anti-aliased or the
 * aliased drawing object, both of which paint through one shared pixel sink. The mapping is held
 * as origins, extents and the scales derived from them, so SetMappingMode has to come before the
 * drawing it is meant for. Point lists keep their fractions on the way, while rectangles and
 * dotted lines are rounded to whole pixels.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "platform/allocation.h"
#include "raster/buffers.h"
#include "raster/context/aliased_context.h"
#include "raster/context/bmp_rc.h"
#include "raster/context/rasterizer_access.h"
#include "raster/engine/fpu_guard.h"
#include "rip/display.h"
#include "rip/image.h"
#include "rip/render_state.h"

using rip::CBmpRC;
using rip::CRIPBitmap;
using rip::Door;

// Hands out a context only when it has a sink and an anti-aliased drawing object; a half-built one
// is freed by the unique_ptr. A missing aliased object is accepted, since Selected falls back on
// the other.
CRasterizerContext* rip::RasterizerContextAccess::Make(_rimage& image) {
  if (!rip::AllocationAllowed()) return nullptr;
  std::unique_ptr<CRasterizerContext> rc(new CRasterizerContext(&image));
  if (!rc->sink_ || !rc->antialiased_) return nullptr;
  return rc.release();
}

CRasterizerContext::CRasterizerContext(_rimage* image) {
  auto sink = rip::MakePixelSink(*image);
  if (!sink) return;
  // Both drawing objects keep working on the one sink. Ownership passes to the members only after
  // all three have been made, so an exception in between frees whatever already exists.
  auto antialiased = rip::MakeUnique<CBmpRC>(this, sink.get());
  auto aliased = rip::MakeUnique<rip::CBmpRCNoAA>(this, sink.get());
  sink_ = sink.release();
  antialiased_ = antialiased.release();
  aliased_ = aliased.release();
}

// The drawing objects were given the sink's pointer, so they go first and the sink last.
CRasterizerContext::~CRasterizerContext() {
  delete antialiased_;
  delete aliased_;
  delete sink_;
}

int32_t CRasterizerContext::IsSupportedImageType(const _rimage* image) {
  return image && (image->type == kImageRgb24 || image->type == kImageSoftMask8) ? 1 : 0;
}

rip::CBmpRCBase* CRasterizerContext::Selected() const {
  return antialiased_flag_ || !aliased_ ? antialiased_ : aliased_;
}

// No rounding takes place here, so a scale of 0.5 sends 3 to 1.5 and the drawing objects see the
// half pixel.
DPOINT CRasterizerContext::ToDevice(const POINT& p) const {
  return {(p.x - window_origin_[0]) * scale_[0] + viewport_origin_[0],
          (p.y - window_origin_[1]) * scale_[1] + viewport_origin_[1]};
}

// Maps the points into this thread's point buffer, or a buffer of the call's own when that is
// busy or too small, and hands them to `draw`.
template <class Draw>
int32_t CRasterizerContext::WithDevicePoints(const POINT* points, int32_t count, Draw draw) {
  return Door(0, [&]() -> int32_t {
    // Null points or a count below 1 still reach draw, as a null pointer with the count unchanged,
    // so the drawing object decides the result.
    if (!points || count < 1) return draw(static_cast<DPOINT*>(nullptr), count);
    const std::size_t bytes = std::size_t(count) * sizeof(DPOINT);
    // The lease lives until the lambda returns, which keeps the shared buffer reserved while draw
    // is reading from it.
    rip::PointBufferLease lease(bytes);
    std::vector<DPOINT> own;
    DPOINT* device = static_cast<DPOINT*>(lease.get());
    if (!device) {
      own.resize(std::size_t(count));
      device = own.data();
    }
    for (int32_t i = 0; i < count; ++i) device[i] = ToDevice(points[i]);
    return draw(device, count);
  });
}

int32_t CRasterizerContext::Polygon(const POINT* points, int32_t count) {
  return WithDevicePoints(points, count, [&](DPOINT* p, int32_t n) { return Selected()->Polygon(p, n); });
}

int32_t CRasterizerContext::PolyFill(const POINT* points, const NODETYPE* types, int32_t count) {
  return WithDevicePoints(points, count,
                          [&](DPOINT* p, int32_t n) { return Selected()->PolyFill(p, types, n); });
}

// The answer is 1 whatever became of the drawing.
int32_t CRasterizerContext::PolyLine(const POINT* points, int32_t count) {
  WithDevicePoints(points, count, [&](DPOINT* p, int32_t n) {
    Selected()->DrawPolyline(p, n, false);
    return 1;
  });
  return 1;
}

int32_t CRasterizerContext::PolyDraw(const POINT* points, const NODETYPE* types, int32_t count,
                                     int32_t close) {
  return WithDevicePoints(points, count,
                          [&](DPOINT* p, int32_t n) { return Selected()->DrawPath(p, types, n, close); });
}

namespace {

// The rectangle mapped corner by corner, put in order and cut to the sink's clip; false when
// nothing is left.
bool DeviceRect(const CRasterizerContext& rc, const CRIPBitmap& sink, const RRECT& rect, RRECT& out) {
  const POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  POINT mapped[2];
  rc.LPtoDP(corners, mapped, 2);
  const RRECT raw{mapped[0].x, mapped[0].y, mapped[1].x, mapped[1].y};
  RRECT ordered, clip;
  // A negative scale swaps sides: under a scale of -1, left 2 and right 5 become -2 and -5. They
  // are put in order before being cut to the clip.
  RIPMakeGoodRRect(&ordered, &raw);
  if (!sink.ClipRect(clip)) return false;
  return RIPIntersectRRect(&out, &ordered, &clip) != 0;
}

}  // namespace

int32_t CRasterizerContext::RectFill(const RRECT& rect) {
  return Door(0, [&] {
    RRECT device;
    // A rectangle wholly outside the clip counts as drawn and gives 1.
    return DeviceRect(*this, *sink_, rect, device) ? Selected()->RectFill(device) : 1;
  });
}

int32_t CRasterizerContext::URLRectFill(const RRECT& rect) {
  return Door(0, [&] {
    RRECT device;
    return DeviceRect(*this, *sink_, rect, device) ? Selected()->URLRectFill(device) : 1;
  });
}

int32_t CRasterizerContext::DottedLine(const POINT& a, const POINT& b) {
  return Door(0, [&] {
    const POINT in[2] = {a, b};
    POINT out[2];
    // The two ends are rounded to whole pixels, unlike the points of the other line calls.
    LPtoDP(in, out, 2);
    return Selected()->DottedLine(out[0], out[1]);
  });
}

void CRasterizerContext::SetDottedLineRefPt(const POINT& point) {
  POINT device;
  // The point is mapped with the mapping in force at this moment, so set the mapping first.
  LPtoDP(&point, &device, 1);
  sink_->SetDottedReference(device);
}

uint32_t CRasterizerContext::SetColor(uint32_t color) { return sink_->SetColor(color); }

void CRasterizerContext::GetMappingMode(POINT& window_origin, POINT& viewport_origin, SIZE& window_extent,
                                        SIZE& viewport_extent) const {
  using rip::TruncToInt;
  window_origin = {TruncToInt(window_origin_[0]), TruncToInt(window_origin_[1])};
  viewport_origin = {TruncToInt(viewport_origin_[0]), TruncToInt(viewport_origin_[1])};
  window_extent = {TruncToInt(window_extent_[0]), TruncToInt(window_extent_[1])};
  viewport_extent = {TruncToInt(viewport_extent_[0]), TruncToInt(viewport_extent_[1])};
}

// Index 0 is x and index 1 is y. A window extent of 200 on a viewport extent of 100 gives a scale
// of 0.5 and an inverse of 2. Both extents serve as divisors, so callers must pass nonzero ones.
void CRasterizerContext::SetMappingMode(POINT window_origin, POINT viewport_origin, SIZE window_extent,
                                        SIZE viewport_extent) {
  window_origin_[0] = window_origin.x;
  window_origin_[1] = window_origin.y;
  viewport_origin_[0] = viewport_origin.x;
  viewport_origin_[1] = viewport_origin.y;
  window_extent_[0] = window_extent.cx;
  window_extent_[1] = window_extent.cy;
  viewport_extent_[0] = viewport_extent.cx;
  viewport_extent_[1] = viewport_extent.cy;
  for (int i = 0; i < 2; ++i) {
    scale_[i] = viewport_extent_[i] / window_extent_[i];
    inverse_scale_[i] = window_extent_[i] / viewport_extent_[i];
  }
}

// Takes the logical origin and extent as the window and the device ones as the viewport. A null
// render state leaves the mapping unchanged.
void CRasterizerContext::SetMappingMode(const _tag_RS* rs) {
  if (!rs) return;
  POINT log_origin, dev_origin;
  RIPGetLogOriginPoint(&log_origin, rs);
  RIPGetDevOriginPoint(&dev_origin, rs);
  int32_t log_x = 1, log_y = 1, dev_x = 1, dev_y = 1;
  RIPGetMapMode(rs, &log_x, &log_y, &dev_x, &dev_y);
  SetMappingMode(log_origin, dev_origin, {log_x, log_y}, {dev_x, dev_y});
}

void CRasterizerContext::LPtoDP(const POINT* in, POINT* out, int32_t count) const {
  if (!in || !out) return;
  rip::FpuPrecisionGuard guard;
  for (int32_t i = 0; i < count; ++i) {
    // Each point is read in full before its result is stored, so in and out may be the same array.
    const DPOINT d = ToDevice(in[i]);
    out[i] = {rip::RoundHalfAwayToInt(d.x), rip::RoundHalfAwayToInt(d.y)};
  }
}

// Undoes ToDevice in reverse order, but rounding means a round trip need not return the starting
// point: at a scale of 0.5 with zero origins, 3 maps to 1.5, is rounded to 2, and comes back as 4.
void CRasterizerContext::DPtoLP(const POINT* in, POINT* out, int32_t count) const {
  if (!in || !out) return;
  rip::FpuPrecisionGuard guard;
  for (int32_t i = 0; i < count; ++i) {
    const double x = (in[i].x - viewport_origin_[0]) * inverse_scale_[0] + window_origin_[0];
    const double y = (in[i].y - viewport_origin_[1]) * inverse_scale_[1] + window_origin_[1];
    out[i] = {rip::RoundHalfAwayToInt(x), rip::RoundHalfAwayToInt(y)};
  }
}

int32_t CRasterizerContext::Display(HDC device, _RDISPLAY* display, WAppColorInfo* color_info,
                                    const RRECT* destination, const RRECT* source) {
  return Door(0, [&]() -> int32_t {
    rip::RenderStateHandle rs(RIPCreateRS());
    if (!rs) return 0;
    RIPSetAppColorInfo(rs.get(), color_info ? color_info : rip::GetDefaultAppColorInfo());
    _rimage& image = sink_->Image();
    RRECT saved;
    // The clip that limits drawing is lifted while the image is shown and restored afterwards. The
    // result is held in a variable so that the restoring line is reached whether or not the
    // display call succeeded.
    RIPSetClipRect(&saved, &image, nullptr);
    const int32_t result = RIPDisplayImageRectEx(display, device, &image, destination, source, rs.get());
    RIPSetClipRect(nullptr, &image, &saved);
    return result;
  });
}

CRasterizerContext* CreateRC(_rimage* image) {
  return Door<CRasterizerContext*>(nullptr, [&]() -> CRasterizerContext* {
    // A null image or an unsupported type yields a null context, before anything is allocated.
    if (!CRasterizerContext::IsSupportedImageType(image)) return nullptr;
    return rip::RasterizerContextAccess::Make(*image);
  });
}

void DeleteRC(CRasterizerContext* context) {
  // A null context is accepted, since deleting null does nothing.
  Door([&] { delete context; });
}
