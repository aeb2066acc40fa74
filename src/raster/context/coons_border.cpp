/*
 * Paints a cubic as a band of solid pixels whose colour follows the curve parameter.
 * DrawBorderCurve stores colours and width, then BezierSegment cuts the cubic into chords and
 * records each one before LineSegment walks it. The walk calls back into AddPixelPair and the cap
 * methods, which take their colour from ColorAt and so depend on the chord recorded last. Pixels
 * pass the clip test in Put, queue in the sink and are flushed by EndDraw.
 */
#include "raster/context/coons_border.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/allocation.h"
#include "raster/engine/fpu_guard.h"

namespace rip {
namespace {

// Pieces of the curve walked as straight segments, each of known parameters: enough that a
// piece spans about two pixels of the control polygon.
int PieceCount(const DPOINT p[4]) {
  double length = 0;
  for (int i = 0; i < 3; ++i) length += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
  // Zero pieces make BezierSegment draw nothing for points that are not finite.
  if (!std::isfinite(length)) return 0;
  // A control polygon 9 pixels long gives ceil(4.5) = 5 pieces. Beyond 512 pixels the cap of 256
  // holds and the pieces grow longer.
  return int(std::clamp(std::ceil(length / 2), 1.0, 256.0));
}

DPOINT CubicAt(const DPOINT p[4], double t) {
  const double s = 1 - t, a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

}  // namespace

WCoonsBorderRC::WCoonsBorderRC(std::unique_ptr<CRIPBitmap> sink)
    : CBmpRC(nullptr, sink.get()), sink_(std::move(sink)) {
  // The base is initialised before sink_ takes ownership, so sink.get() above still reads a full
  // pointer, and the move leaves the sink at the same address.
  SetIntercepting(true);
}

std::unique_ptr<WCoonsBorderRC> CreateCoonsBorderRC(_rimage* image) {
  if (!image || (image->type != kImageRgb24 && image->type != kImageCmyk32)) return nullptr;
  auto sink = MakePixelSink(*image);
  if (!sink) return nullptr;
  return MakeUnique<WCoonsBorderRC>(std::move(sink));
}

bool WCoonsBorderRC::DrawBorderCurve(const DPOINT points[4], const CLR_COLORSPEC& from,
                                     const CLR_COLORSPEC& to, int width) {
  FpuPrecisionGuard guard;
  const IMAGETYPE type = bitmap_->Image().type;
  if (type != kImageRgb24 && type != kImageCmyk32) return true;
  const std::size_t bytes = type == kImageRgb24 ? 3 : 4;
  // Clearing all four bytes keeps the fourth at zero for RGB, where only three are copied but
  // ColorAt still blends four.
  std::memset(start_color_, 0, 4);
  std::memset(end_color_, 0, 4);
  std::memcpy(start_color_, from.components.bytes, bytes);
  std::memcpy(end_color_, to.components.bytes, bytes);
  extra_width_ = std::max(width, 0);
  // A curve outside the clip may still widen into it.
  cull_margin_ = int(std::min<std::int64_t>(std::int64_t(extra_width_) + 1, 1 << 20));
  // Clears earlier failures so that the answer of EndDraw speaks for this curve alone.
  bitmap_->ResetFailure();
  BeginDraw();
  BezierSegment(points);
  return EndDraw() != 0;
}

int WCoonsBorderRC::BezierSegment(const DPOINT points[4]) {
  const int n = PieceCount(points);
  DPOINT previous = points[0];
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n;
    // The last piece ends on the given end point itself, not on a rounded evaluation of it.
    const DPOINT next = i == n ? points[3] : CubicAt(points, t);
    // Must be set before LineSegment, whose callbacks read it through ColorAt. With n = 4, the
    // second piece covers parameters 0.25 to 0.5.
    segment_[0] = previous;
    segment_[1] = next;
    segment_t_[0] = double(i - 1) / n;
    segment_t_[1] = t;
    LineSegment(previous, next);
    previous = next;
  }
  return n;
}

void WCoonsBorderRC::BeginDraw() {
  CBmpRC::BeginDraw();
  SetIntercepting(true);
}

int WCoonsBorderRC::EndDraw() {
  bitmap_->FlushColorPixels();
  return bitmap_->Failed() ? 0 : 1;
}

std::uint32_t WCoonsBorderRC::ColorAt(double x, double y) const {
  const double dx = segment_[1].x - segment_[0].x, dy = segment_[1].y - segment_[0].y,
               len = dx * dx + dy * dy;
  double along = len > 0 ? ((x - segment_[0].x) * dx + (y - segment_[0].y) * dy) / len : 0.0;
  // A segment so long that its square overflows gives no position along it: take its start.
  along = along >= 0 ? std::min(along, 1.0) : 0.0;
  const double t = segment_t_[0] + (segment_t_[1] - segment_t_[0]) * along;
  std::uint32_t color = 0;
  for (int k = 0; k < 4; ++k) {
    // From the start by the difference, so that equal end colours give that colour exactly.
    const double v = std::floor(start_color_[k] + (double(end_color_[k]) - start_color_[k]) * t);
    color |= std::uint32_t(std::clamp(v, 0.0, 255.0)) << (8 * k);
  }
  return color;
}

void WCoonsBorderRC::Put(int x, int y, std::uint32_t color, const RRECT& clip) {
  if (x < clip.left || x > clip.right || y < clip.bottom || y > clip.top) return;
  bitmap_->Append(&CRIPBitmap::FlushColorPixels, x, y, color);
}

void WCoonsBorderRC::AddPixelPair(int x0, int y0, std::uint8_t, int x1, int y1, std::uint8_t, int mask) {
  RRECT clip{};
  if (!bitmap_->ClipRect(clip)) return;
  // Pixel indices are device coordinates rounded to the nearest integer, so the pair's midpoint
  // needs no half-pixel shift. The whole row or column across the stroke shares this colour.
  const std::uint32_t color = ColorAt(0.5 * (x0 + x1), 0.5 * (y0 + y1));
  if (mask & kNearInside) Put(x0, y0, color, clip);
  if (mask & kFarInside) Put(x1, y1, color, clip);
  // Widening across the stroke, cut to the clip: a pair just outside it still widens in.
  const bool column = x0 == x1;
  const std::int64_t lo = column ? std::min(y0, y1) : std::min(x0, x1);
  const std::int64_t hi = column ? std::max(y0, y1) : std::max(x0, x1);
  const std::int64_t first = column ? clip.bottom : clip.left, last = column ? clip.top : clip.right;
  const auto put = [&](std::int64_t v) {
    if (column) {
      Put(x0, int(v), color, clip);
    } else {
      Put(int(v), y0, color, clip);
    }
  };
  // With the pair on rows 10 and 11 and an extra width of 3, these loops add rows 7 to 9 and 12 to
  // 14. Starting no lower than the clip edge bounds the work by the clip, however large the width.
  for (std::int64_t v = std::max(lo - extra_width_, first); v < lo && v <= last; ++v) put(v);
  for (std::int64_t v = std::max(hi + 1, first); v <= hi + extra_width_ && v <= last; ++v) put(v);
}

int WCoonsBorderRC::AddStartCap(SEGMENTEND& end) {
  DrawCapSquare(end);
  // The square is already painted, so no record is left pending.
  return 0;
}

// A square of side 2 * width + 2 pixels about the end's pixel, cut to the clip rectangle.
void WCoonsBorderRC::DrawCapSquare(const SEGMENTEND& end) {
  RRECT clip{};
  if (!bitmap_->ClipRect(clip)) return;
  // The end lies in the stroker's shifted space, so 0.5 comes off to return to device coordinates.
  // At a.x = 10.7 and an extra width of 2, x is 10 and the square covers columns 8 to 13, as wide
  // as the band. If it misses the clip, the cut bounds cross and the loops do not run.
  const std::int64_t x = std::int64_t(std::floor(end.a.x - 0.5)), y = std::int64_t(std::floor(end.a.y - 0.5));
  const std::uint32_t color = ColorAt(end.a.x - 0.5, end.a.y - 0.5);
  const std::int64_t x0 = std::max<std::int64_t>(x - extra_width_, clip.left);
  const std::int64_t x1 = std::min<std::int64_t>(x + extra_width_ + 1, clip.right);
  const std::int64_t y0 = std::max<std::int64_t>(y - extra_width_, clip.bottom);
  const std::int64_t y1 = std::min<std::int64_t>(y + extra_width_ + 1, clip.top);
  for (std::int64_t py = y0; py <= y1; ++py) {
    for (std::int64_t px = x0; px <= x1; ++px) Put(int(px), int(py), color, clip);
  }
}

}  // namespace rip
