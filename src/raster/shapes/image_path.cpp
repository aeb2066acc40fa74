// An image bent along a path of cubic Beziers: the source's width runs along the path's arc
// length, its height across a band centred on the path. Each target pixel near the path is
// taken back to the point of the path nearest it, which gives its place along the path and
// its signed distance across, and so a point of the source, sampled bilinearly.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/rgb_spec.h"
#include "core/saturate.h"
#include "raster/primitives/span_target.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/shapes.h"
#include "rip/tiles.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// An entry point checks the images, turns the points into device space and builds a path of half
// curves with a table of arc lengths, then clears both targets. A thick stroke along that path is
// drawn into a scratch image and marks the pixels worth trying. For each marked pixel Locate gives
// a place along and across the band, the placement turns that into source coordinates, and two
// samplers fetch colour and alpha. Rows are read, changed and written back whole, so pixels that
// find no place keep their cleared values.
constexpr std::int32_t kDone = kImagePathDone, kImageFailed = kImagePathImageFailed,
                       kNoMemory = kImagePathNoMemory, kBadArguments = kImagePathBadArguments;

struct Vec {
  double x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec Mid(Vec a, Vec b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

using Cubic = std::array<Vec, 4>;

// The halves of a cubic at t = 1/2.
std::array<Cubic, 2> Halve(const Cubic& c) {
  // De Casteljau's construction at the middle: both halves hold the same point m, so neighbouring
  // pieces meet exactly.
  const Vec ab = Mid(c[0], c[1]), bc = Mid(c[1], c[2]), cd = Mid(c[2], c[3]);
  const Vec abc = Mid(ab, bc), bcd = Mid(bc, cd), m = Mid(abc, bcd);
  return {Cubic{c[0], ab, abc, m}, Cubic{m, bcd, cd, c[3]}};
}

// B(t) and B'(t).
void Evaluate(const Cubic& c, double t, Vec& point, Vec& derivative) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * u * u, d = 3 * t * t * u, e = t * t * t;
  point = {a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
           a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
  // The derivative is not normalised. Locate needs only its direction and the sign of products
  // with it, so its length does no harm there.
  const double p = 3 * u * u, q = 6 * t * u, r = 3 * t * t;
  derivative = {p * (c[1].x - c[0].x) + q * (c[2].x - c[1].x) + r * (c[3].x - c[2].x),
                p * (c[1].y - c[0].y) + q * (c[2].y - c[1].y) + r * (c[3].y - c[2].y)};
}

// The path: its half curves, the 17 points of each at t = k / 16 (neighbours sharing their
// end point) and the arc length to each.
struct WorkingPath {
  // For n half curves, flat and length each hold 16 n + 1 entries, and half curve k starts at
  // entry 16 k. Locate's indexing rests on this layout.
  std::vector<Cubic> halves;
  std::vector<Vec> flat;
  std::vector<double> length;
};

WorkingPath BuildPath(const std::vector<Vec>& points, std::int32_t curves) {
  WorkingPath path;
  for (std::int32_t i = 0; i < curves; ++i) {
    // Neighbouring curves share an end point, so curve i takes points 3i to 3i + 3: curve 1 uses
    // points 3 to 6.
    const Cubic c{points[std::size_t(3 * i)], points[std::size_t(3 * i + 1)], points[std::size_t(3 * i + 2)],
                  points[std::size_t(3 * i + 3)]};
    for (const Cubic& half : Halve(c)) path.halves.push_back(half);
  }
  path.flat.push_back(path.halves[0][0]);
  for (const Cubic& half : path.halves) {
    std::vector<Cubic> pieces{half};
    // Four rounds of halving turn one half curve into 16 pieces in order of t, so the end of piece
    // k lies at t = (k + 1) / 16. A single input curve gives 2 halves and 33 points.
    for (int round = 0; round < 4; ++round) {
      std::vector<Cubic> next;
      for (const Cubic& piece : pieces) {
        const std::array<Cubic, 2> two = Halve(piece);
        next.push_back(two[0]);
        next.push_back(two[1]);
      }
      pieces.swap(next);
    }
    for (const Cubic& piece : pieces) path.flat.push_back(piece[3]);
  }
  path.length.push_back(0);
  for (std::size_t i = 1; i < path.flat.size(); ++i) {
    const Vec d = path.flat[i] - path.flat[i - 1];
    path.length.push_back(path.length.back() + std::hypot(d.x, d.y));
  }
  return path;
}

// The part of the band that the source covers, as fractions along the path (u) and across it (w).
// The defaults spread it over the full length and height.
struct Placement {
  double u0 = 0, u1 = 1, w0 = 0, w1 = 1;
};

// A zero on either side counts as opposite, so a pixel whose nearest point is exactly the end of a
// half curve is not passed over.
bool Opposite(double a, double b) { return !((a > 0 && b > 0) || (a < 0 && b < 0)); }

// The place of pixel centre p in the source's unit square, searching the half curves from
// `start` backwards; false when no half curve both brackets it and places it.
bool Locate(const WorkingPath& path, Vec p, double h, const Placement& place, double& u, double& w) {
  const std::int64_t last = std::int64_t(path.halves.size()) - 1;
  double f1 = 0;
  for (std::int64_t k = last; k >= 0; --k) {
    const Cubic& c = path.halves[std::size_t(k)];
    // The sign tells whether p lies ahead of the curve's start or behind it, measured along the
    // tangent there.
    const double f0 = Dot(p - c[0], c[1] - c[0]);
    if (k == last) f1 = Dot(p - c[3], c[3] - c[2]);
    const double end = f1;
    // This must come before the test below, since a curve that is skipped still has to hand its
    // start value to the one before it.
    f1 = f0;  // the next earlier curve ends where this one starts
    if (!Opposite(f0, end)) continue;
    // The ends' own values of g(t) = B'(t).(p - B(t)) (the tests above are a third of them),
    // so that the secant meets the root where the bisection leaves an end in the bracket.
    double ts = 0, te = 1, gs = 3 * f0, ge = 3 * Dot(p - c[3], c[3] - c[2]);
    Vec q{}, dq{};
    // Six halvings narrow the bracket to 1/64 of the half curve. The secant then refines it: for a
    // bracket of 0.25 to 0.265625 with gs = 3 and ge = -1, t = 0.25 + 0.015625 * 3/4 = 0.26171875.
    for (int step = 0; step < 6; ++step) {
      const double tm = (ts + te) / 2;
      Evaluate(c, tm, q, dq);
      const double gm = Dot(dq, p - q);
      if ((gm > 0 && gs > 0) || (gm < 0 && gs < 0)) {
        ts = tm, gs = gm;
      } else {
        te = tm, ge = gm;
      }
    }
    // A flat bracket has no secant: its middle stands for the root.
    const double t = ge != gs ? ts - (te - ts) * gs / (ge - gs) : (ts + te) / 2;
    // Where two curves meet at a corner, the end value tested above belongs to the next curve's
    // tangent while ge uses this curve's own. The bracket may then hold no root and the secant can
    // land outside the curve.
    if (t < 0 || t > 1) continue;
    const std::int64_t top = std::int64_t(path.flat.size()) - 1;
    // The cap keeps j + 1 inside the table at the very end of the path. With two halves, k = 1 and
    // t = 1 give 32, cut to 31; the fraction below then becomes 1 and the full length comes out.
    const std::int64_t j = std::min<std::int64_t>(16 * k + std::int64_t(16 * t), top - 1);
    u = (path.length[std::size_t(j)] + (16.0 * double(k) + 16 * t - double(j)) *
                                           (path.length[std::size_t(j + 1)] - path.length[std::size_t(j)])) /
        path.length.back();
    Evaluate(c, t, q, dq);
    const Vec d = p - q;
    const double s = std::hypot(d.x, d.y), cross = dq.x * d.y - dq.y * d.x;
    // The sign of the cross product picks the side of the path. With h = 40 and a distance of 10,
    // w is 0.75 on the positive side and 0.25 on the other; a pixel on the path gets 0.5.
    w = cross > 0 ? (h / 2 + s) / h : cross < 0 ? (h / 2 - s) / h : 0.5;
    // A foot point too far from the pixel fails here and the search goes on to earlier curves.
    // Where parts of the band overlap, the later part of the path therefore wins.
    if (u >= place.u0 && u <= place.u1 && w >= place.w0 && w <= place.w1) return true;
  }
  return false;
}

// Bilinear samples of the four pixels about (sx, sy), pixel centres at whole numbers + 1/2.
class Sampler {
 public:
  Sampler(_rimage& image, std::int32_t bytes) : image_(image), cursor_(image, kLockRead), bytes_(bytes) {}
  // False when none of the four lies in the image's clip rectangle. A missing neighbour counts
  // as 0, or with `fill_from_neighbour` as the nearest one fetched before it (else after it).
  bool Sample(double sx, double sy, bool fill_from_neighbour, std::uint8_t* out) {
    // The shift by half a pixel finds the centres on either side: sx = 2.3 gives x1 = 2 and x0 =
    // 1, whose centres are 1.5 and 2.5, and a weight fx of 0.8 towards the second. Truncation
    // equals rounding down only because the caller keeps sx and sy at -0.5 or more.
    const std::int32_t x1 = TruncToInt(sx + 0.5), y1 = TruncToInt(sy + 0.5), x0 = x1 - 1, y0 = y1 - 1;
    const std::int32_t xs[] = {x0, x1, x0, x1}, ys[] = {y0, y0, y1, y1};
    std::array<std::array<double, 3>, 4> c{};
    std::array<bool, 4> have{};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
      // Both ends of the clip rectangle are inclusive, and bottom is the lower y.
      const RRECT& clip = image_.clip_rect;
      if (xs[i] < clip.left || xs[i] > clip.right || ys[i] < clip.bottom || ys[i] > clip.top) continue;
      const std::uint8_t* px = cursor_.At(xs[i], ys[i]);
      if (!px) continue;
      for (int k = 0; k < bytes_; ++k) c[std::size_t(i)][std::size_t(k)] = px[k];
      have[std::size_t(i)] = any = true;
    }
    // Returning here leaves out untouched, and ensures that the filling below finds at least one
    // fetched pixel.
    if (!any) return false;
    // Colour is filled so that the source's border does not darken towards 0. Alpha is left at 0
    // outside, so an alpha of 200 sampled at sx = 0 comes out as 100 and the edge fades.
    if (fill_from_neighbour) {
      for (int i = 0; i < 4; ++i) {
        if (have[std::size_t(i)]) continue;
        int from = -1;
        for (int j = i - 1; j >= 0 && from < 0; --j)
          if (have[std::size_t(j)]) from = j;
        for (int j = i + 1; j < 4 && from < 0; ++j)
          if (have[std::size_t(j)]) from = j;
        c[std::size_t(i)] = c[std::size_t(from)];
      }
    }
    const double fx = sx - x1 + 0.5, fy = sy - y1 + 0.5;
    // Each row is rounded to a whole value before the two are mixed, which affects the result: 10
    // and 13 at fx = 0.5 give 12, and with 15 below at fy = 0.25 the answer is 13, where unrounded
    // rows would give 12.
    for (int k = 0; k < bytes_; ++k) {
      const double a =
          std::trunc(c[0][std::size_t(k)] + (c[1][std::size_t(k)] - c[0][std::size_t(k)]) * fx + 0.5);
      const double b =
          std::trunc(c[2][std::size_t(k)] + (c[3][std::size_t(k)] - c[2][std::size_t(k)]) * fx + 0.5);
      out[k] = std::uint8_t(std::clamp(std::trunc(a + (b - a) * fy + 0.5), 0.0, 255.0));
    }
    return true;
  }
  bool Release() { return cursor_.Release(); }

 private:
  _rimage& image_;
  PixelCursor cursor_;
  std::int32_t bytes_;
};

bool SameSize(const _rimage& a, const _rimage& b) { return a.width == b.width && a.height == b.height; }

std::int32_t DrawImageToPath(_tag_RS* rs, _rimage* source, _rimage* target, _rimage* source_alpha,
                             _rimage* target_alpha, const POINT* points, std::int32_t count,
                             std::int32_t height, const RRECT* frame, const RRECT* place) {
  // frame and place come together or not at all. rs may be null, in which case points and height
  // are taken as device pixels.
  if (!source || !target || !source_alpha || !target_alpha || !points || count < 2 || (!frame != !place))
    return kBadArguments;
  if (!target->tiles || !source->tiles || target->type != kImageRgb24 ||
      target_alpha->type != kImageSoftMask8 || source_alpha->bits_per_plane * source_alpha->planes != 8 ||
      !SameSize(*source, *source_alpha) || !SameSize(*target, *target_alpha)) {
    return kBadArguments;
  }
  // A source of another type has its own answer, kImageFailed, and is refused before either target
  // is changed.
  if (source->type != kImageRgb24) return kImageFailed;
  Placement placement;
  if (frame) {
    // Rectangles include their last pixel, hence the + 1. A frame of 0 to 99 with a place of 25 to
    // 74 gives u0 = 0.25 and u1 = 0.75.
    const double fw = std::abs(double(frame->right) - frame->left) + 1,
                 fh = std::abs(double(frame->top) - frame->bottom) + 1;
    placement.u0 = (double(place->left) - frame->left) / fw;
    placement.u1 = (double(place->right) - frame->left + 1) / fw;
    placement.w0 = (double(place->bottom) - frame->bottom) / fh;
    placement.w1 = (double(place->top) - frame->bottom + 1) / fh;
    // The differences are divisors when a place is turned into source coordinates.
    if (placement.u1 == placement.u0 || placement.w1 == placement.w0) return kBadArguments;
  }
  std::vector<Vec> device;
  for (std::int32_t i = 0; i < count; ++i) {
    const POINT& p = points[i];
    device.push_back(
        rs ? Vec{(double(p.x) - rs->logical_origin.x) * rs->device_per_logical_x + rs->device_origin.x,
                 (double(p.y) - rs->logical_origin.y) * rs->device_per_logical_y + rs->device_origin.y}
           : Vec{double(p.x), double(p.y)});
  }
  const double h = rs ? height * rs->device_per_logical_y : double(height);
  // Points beyond the last full curve are ignored: 5 points make one curve from the first 4. With
  // 2 or 3 points there is no curve, and the call only clears the targets.
  const std::int32_t curves = (count - 1) / 3;
  WorkingPath path;
  if (curves > 0) {
    path = BuildPath(device, curves);
    // Locate divides by both the length and h. The negated comparisons also refuse NaN.
    if (!(path.length.back() > 0) || !(h > 0) || !std::isfinite(path.length.back())) return kBadArguments;
  }
  // Clearing waits until the arguments and the path have passed, so kBadArguments leaves both
  // targets as they were. A failure after this point can leave them cleared or partly drawn.
  if (!RIPSetValueToSoftMask(target_alpha, 0)) return kImageFailed;
  CLR_COLORSPEC background = RgbSpec(255, 255, 255);
  if (rs) background = rs->background_color;
  if (!RIPClearImage(nullptr, target, &background)) return kImageFailed;
  if (curves == 0) return kDone;

  // The candidates: the pixels within some 0.55 h of the path.
  const CLR_COLORSPEC black = GraySpec(0), white = GraySpec(255);
  ImageHandle near(
      RIPCreateImageEx(kImageGray8, target->width, target->height, 0, 0, kImageStorageTiled, &black, 0));
  RenderStateHandle scratch(RIPCreateRS());
  if (!near || !scratch) return kNoMemory;
  RIPSetOutlineClr(nullptr, scratch.get(), &white);
  std::vector<POINT> stroke;
  for (const Vec& v : path.flat) stroke.push_back(POINT{TruncToInt(v.x), TruncToInt(v.y)});
  // The stroke is wider than the band because its points are cut to whole pixels: h = 40 gives 44.
  // It only selects candidates; Locate decides which pixels belong.
  const std::int32_t band = std::max(1, TruncToInt(1.1 * h));
  if (!RIPThickPolyline(scratch.get(), near.get(), stroke.data(), std::int32_t(stroke.size()), band,
                        kStrokeJoinRound))
    return kImageFailed;

  RRECT rows{};
  if (!VisibleArea(*target, rows)) return kDone;
  const std::int32_t width = rows.right - rows.left + 1;
  std::vector<std::uint8_t> colour(std::size_t(width) * 3 + 4), alpha(std::size_t(width) + 4),
      mark(std::size_t(width) + 4);
  Sampler colours(*source, 3), alphas(*source_alpha, 1);
  const double sw = source->width, sh = source->height;
  std::int32_t status = kDone;
  for (std::int32_t y = rows.bottom; y <= rows.top && status == kDone; ++y) {
    // Pixels skipped below are written back as read, so the buffers must hold the row's current
    // content first.
    if (!RIPGetImageData(target, rows.left, y, width, 1, colour.data()) ||
        !RIPGetImageData(target_alpha, rows.left, y, width, 1, alpha.data()) ||
        !RIPGetImageData(near.get(), rows.left, y, width, 1, mark.data())) {
      status = kImageFailed;
      break;
    }
    for (std::int32_t i = 0; i < width; ++i) {
      if (!mark[std::size_t(i)]) continue;
      double u = 0, w = 0;
      // The pixel's centre is tested, not its corner.
      if (!Locate(path, Vec{rows.left + i + 0.5, y + 0.5}, h, placement, u, w)) continue;
      const double sx = sw * (u - placement.u0) / (placement.u1 - placement.u0);
      const double sy = sh * (w - placement.w0) / (placement.w1 - placement.w0);
      // Locate has already held u and w within the placement, so sx runs from 0 to sw and sy from
      // 0 to sh; the half pixel of slack leaves room for rounding.
      if (sx < -0.5 || sy < -0.5 || sx >= sw + 0.5 || sy >= sh + 0.5) continue;
      std::uint8_t* px = colour.data() + 3 * std::size_t(i);
      if (!colours.Sample(sx, sy, true, px)) std::memcpy(px, background.components.bytes, 3);
      // When no alpha pixel can be fetched the value stays at the 0 set by the clear.
      alphas.Sample(sx, sy, false, alpha.data() + i);
    }
    if (!RIPSetImageData(target, rows.left, y, width, 1, std::uint32_t(colour.size()), colour.data(),
                         kRopCopy) ||
        !RIPSetImageData(target_alpha, rows.left, y, width, 1, std::uint32_t(alpha.size()), alpha.data(),
                         kRopCopy))
      status = kImageFailed;
  }
  // Each release is called on its own or first in its expression, so a failure of one does not
  // skip the other. A failed release turns success into kImageFailed.
  const bool colours_released = colours.Release();
  const bool released = alphas.Release() && colours_released;
  return status == kDone && !released ? kImageFailed : status;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPDrawImageToPath(_tag_RS* rs, _rimage* source, _rimage* target,
                                              _rimage* source_alpha, _rimage* target_alpha,
                                              const POINT* points, int32_t reserved, int32_t count,
                                              int32_t height, const RRECT* frame, const RRECT* place) {
  // The vectors inside can throw, and this is a C boundary, so the whole body runs within Door.
  return rip::Door<int32_t>(rip::kNoMemory, [&] {
    return rip::DrawImageToPath(rs, source, target, source_alpha, target_alpha, points, count, height, frame,
                                place);
  });
}
