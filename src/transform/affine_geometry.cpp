/*
 * Builds 2 x 3 matrices, combines them, and works out which whole pixels a mapped rectangle
 * covers. BuildRotationTransform ties these together: it moves the image's centre to the origin,
 * turns it, measures the turned rectangle with GetTransformedRRectBounds unless the size is kept,
 * and then moves the origin to the centre of the result. Quarter turns get exact entries, which
 * the bounds code recognises by comparing them with 0 and 1. Nothing is shared between calls;
 * results go out through reference parameters.
 */
#include "transform/affine_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"

namespace rip {
namespace {

constexpr std::int32_t kQuarterTurn = 90000000;  // millionths of a degree
constexpr std::int32_t kFullTurn = 360000000;
constexpr double kRadiansPerMicrodegree = 1e-6 * 0.017453292519943295;

}  // namespace

// Row by row: x' = m0 x + m1 y + m2 and y' = m3 x + m4 y + m5.
void SetMatrix(MATRIX& out, double m0, double m1, double m2, double m3, double m4, double m5) {
  out = MATRIX{{m0, m1, m2, m3, m4, m5}};
}

void SetTranslationMatrix(MATRIX& out, double tx, double ty) { SetMatrix(out, 1, 0, tx, 0, 1, ty); }

void SetRotationMatrix(MATRIX& out, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  SetMatrix(out, c, -s, 0, s, c, 0);
}

void MultiplyMatrix(MATRIX& out, const MATRIX& first, const MATRIX& second) {
  const double* f = first.m;
  const double* s = second.m;
  // The product is finished in a local before it is stored, since `out` may be the same object as
  // `first` or `second`.
  const MATRIX r{{s[0] * f[0] + s[1] * f[3], s[0] * f[1] + s[1] * f[4], s[0] * f[2] + s[1] * f[5] + s[2],
                  s[3] * f[0] + s[4] * f[3], s[3] * f[1] + s[4] * f[4], s[3] * f[2] + s[4] * f[5] + s[5]}};
  out = r;
}

bool SetQuarterTurnMatrix(MATRIX& out, std::int32_t angle) {
  switch (angle) {
    case 0:
    case kFullTurn:
      SetMatrix(out, 1, 0, 0, 0, 1, 0);
      return true;
    case kQuarterTurn:
      SetMatrix(out, 0, -1, 0, 1, 0, 0);
      return true;
    case 2 * kQuarterTurn:
      SetMatrix(out, -1, 0, 0, 0, -1, 0);
      return true;
    case 3 * kQuarterTurn:
      SetMatrix(out, 0, 1, 0, -1, 0, 0);
      return true;
    default:
      SetMatrix(out, 1, 0, 0, 0, 1, 0);
      return false;
  }
}

void MapRectCorners(DPOINT (&out)[4], const RRECT& rect, const MATRIX& matrix, double offset) {
  // RRECT edges are inclusive pixel numbers, so the far edges lie one further on: columns 0 to 3
  // span 0 to 4.
  const double left = rect.left - offset, bottom = rect.bottom - offset;
  const double right = rect.right + 1.0 + offset, top = rect.top + 1.0 + offset;
  const DPOINT in[4] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
  const double* m = matrix.m;
  for (int k = 0; k < 4; ++k) {
    out[k] = DPOINT{m[0] * in[k].x + m[1] * in[k].y + m[2], m[3] * in[k].x + m[4] * in[k].y + m[5]};
  }
}

bool GetTransformedRRectBounds(RRECT& out, const RRECT& in, const MATRIX& matrix) {
  if (in.right < in.left || in.top < in.bottom) return false;
  const double* m = matrix.m;
  // Both are one less than the pixel count, ready to be added to an inclusive left or bottom.
  const std::int64_t width = std::int64_t(in.right) - in.left, height = std::int64_t(in.top) - in.bottom;
  auto place = [&](double left, double bottom, std::int64_t across, std::int64_t up) {
    // Written as a negated test so that NaN fails too, before the casts to integer.
    if (!(std::fabs(left) < 1e9 && std::fabs(bottom) < 1e9)) return false;
    const std::int64_t l = std::int64_t(std::floor(left)), b = std::int64_t(std::floor(bottom));
    if (l + across > INT32_MAX || b + up > INT32_MAX) return false;
    out = RRECT{std::int32_t(l), std::int32_t(b + up), std::int32_t(l + across), std::int32_t(b)};
    return true;
  };
  // Whole-pixel placements of the exact turns and mirrors: the translation alone says where.
  if (m[3] == 0 && m[1] == 0 && std::fabs(m[0]) == 1 && std::fabs(m[4]) == 1)
    return place(m[2] * m[0] + 0.5, m[5] * m[4] + 0.5, width, height);
  // A 4 x 2 image centred on the origin and turned by 90 degrees has m[1] = -1, m[2] = 1, m[3] =
  // 1, m[5] = -2. That places left at floor(-0.5) = -1 and bottom at -2, and the swapped sides
  // give columns -1 to 0 and rows -2 to 1.
  if (m[0] == 0 && m[4] == 0 && std::fabs(m[3]) == 1 && std::fabs(m[1]) == 1)
    return place((m[2] - 0.25) * m[1] + 0.25, (m[5] - 0.25) * m[3] + 0.25, height, width);
  DPOINT corners[4];
  MapRectCorners(corners, in, matrix, 0.0);
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const DPOINT& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (!(x1 <= 2147483647.0 && y1 <= 2147483647.0 && x0 >= -2147483648.0 && y0 >= -2147483648.0)) return false;
  out.left = FloorToInt(x0);
  out.bottom = FloorToInt(y0);
  // The mapped edge is exclusive: 4.0 ends at column 3, 4.2 at column 4. The maximum keeps one
  // pixel when the shape collapses onto a pixel edge.
  out.right = std::max(out.left, CeilToInt(x1) - 1);
  out.top = std::max(out.bottom, CeilToInt(y1) - 1);
  return true;
}

void BuildRotationTransform(std::int32_t& out_width, std::int32_t& out_height, MATRIX& out,
                            std::int32_t width, std::int32_t height, std::int32_t angle, bool keep_size) {
  std::int32_t a = angle % kFullTurn;
  // The remainder keeps the sign of the angle, so -90000000 becomes 270000000 here.
  if (a < 0) a += kFullTurn;
  MATRIX m;
  if (a % kQuarterTurn == 0) {
    // Cosines and sines of quarter turns can leave tiny residues, which would miss the exact cases
    // in GetTransformedRRectBounds.
    SetQuarterTurnMatrix(m, a);
  } else {
    SetRotationMatrix(m, a * kRadiansPerMicrodegree);
  }
  MATRIX centre;
  SetTranslationMatrix(centre, -0.5 * width, -0.5 * height);
  MultiplyMatrix(m, centre, m);
  if (keep_size) {
    out_width = width;
    out_height = height;
  } else {
    // Bounds beyond the 32-bit range hold no image: the size is then 0 x 0.
    RRECT bounds{0, 0, 0, 0};
    // A width or height of 0 makes an empty rectangle, which is refused, so the size becomes 0 x
    // 0.
    const bool held = GetTransformedRRectBounds(bounds, RRECT{0, height - 1, width - 1, 0}, m);
    const std::int64_t w = std::int64_t(bounds.right) - bounds.left + 1,
                       h = std::int64_t(bounds.top) - bounds.bottom + 1;
    const bool fits = held && w <= INT32_MAX && h <= INT32_MAX;
    out_width = fits ? std::int32_t(w) : 0;
    out_height = fits ? std::int32_t(h) : 0;
  }
  // The turned centre goes to the centre of the result, for both sizes: a whole-pixel shift
  // would put the centre of an odd side on a pixel edge and resample what should move whole.
  MATRIX place;
  // For a 3 x 2 image turned by 90 degrees the result is 2 x 3, and the shift (1, 1.5) gives x' =
  // 2 - y, y' = x.
  SetTranslationMatrix(place, out_width * 0.5, out_height * 0.5);
  MultiplyMatrix(out, m, place);
}

}  // namespace rip
