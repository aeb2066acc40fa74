// Rotation of a whole image by three shears, with exact turns for the multiples of a
// quarter turn.
#include <cmath>

#include "core/progress_scope.h"
#include "mask/soft_mask.h"
#include "rip/blit.h"
#include "rip/color.h"
#include "rip/mask.h"
#include "transform/shear.h"
#include "transform/turns.h"

namespace rip {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Gives `image` an alpha image of its own size, all `value`.
bool AttachFlatAlpha(_rimage& image, std::uint8_t value) {
  // The alpha image is created already holding `value` everywhere, so no pass over its pixels
  // follows.
  const CLR_COLORSPEC spec = GraySpec(value);
  _rimage* alpha =
      RIPCreateImageEx(kImageSoftMask8, image.width, image.height, 0, 0, kImageStorageTiled, &spec, 0);
  if (alpha == nullptr) return false;
  RIPSetAlpha(nullptr, nullptr, &image, alpha, nullptr);
  return true;
}

// An exact turn of `source` (and of its alpha image): quarter turns counter-clockwise
// (`quarters` 1) or clockwise (3), or a half turn (2).
std::int32_t TurnExactly(_rimage& source, std::int32_t quarters, ImageHandle& out, CarriedPoint* point) {
  // The image and its alpha image go through the same lambda, so the two can't be turned in
  // different directions.
  const auto turn = [quarters](_rimage& image) {
    return quarters == 2 ? RotateImage180(nullptr, image) : RotateImage90(nullptr, image, quarters == 3);
  };
  ImageHandle turned = turn(source);
  if (!turned) return kAffine2NoMemory;
  const double w = source.width, h = source.height;
  if (_rimage* alpha = RIPGetAlpha(&source)) {
    RRECT a{};
    RIPGetAlphaRect(&a, &source);
    ImageHandle turned_alpha = turn(*alpha);
    // `turned` and `out` are separate until the end, so a failure here leaves `out` as it was.
    if (!turned_alpha) return kAffine2NoMemory;
    // Where the turned alpha image's lower-left corner lands.
    const std::int32_t left = quarters == 1   ? source.height - 1 - a.top
                              : quarters == 3 ? a.bottom
                                              : source.width - 1 - a.right;
    // A counter-clockwise quarter turn sends pixel (x, y) to (height - 1 - y, x), so the old top
    // edge becomes the left one: with height 10 and a.top 7, left is 2. The alpha image may cover
    // only part of the source, hence its rectangle is turned too.
    const std::int32_t bottom = quarters == 1   ? a.left
                                : quarters == 3 ? source.width - 1 - a.right
                                                : source.height - 1 - a.top;
    // The turned size must be read before release() below empties the handle.
    const RRECT placed{left, bottom + turned_alpha->height - 1, left + turned_alpha->width - 1, bottom};
    RIPSetAlpha(nullptr, nullptr, turned.get(), turned_alpha.release(), nullptr);
    RIPSetAlphaRect(nullptr, turned.get(), &placed);
  } else if (!AttachFlatAlpha(*turned, 255)) {
    return kAffine2NoMemory;
  }
  // A point is a position between pixel edges, not a pixel index, so it mirrors about the full
  // size without the - 1 used above: in height 10, y 0.5 goes to 9.5, the middle of the last
  // pixel.
  if (point) {
    const double x = point->x, y = point->y;
    if (quarters == 1)
      point->x = h - y, point->y = x;
    else if (quarters == 3)
      point->x = y, point->y = w - x;
    else
      point->x = w - x, point->y = h - y;
  }
  out = std::move(turned);
  return kAffine2Ok;
}

// The three shears of a turn by `radians` (strictly between -90 and 90 degrees), cropped to
// what the coverage marks.
std::int32_t ThreeShears(_tag_RS* rs, _rimage& source, double radians, ImageHandle& out, std::int32_t mode,
                         CarriedPoint* point) {
  // A rotation factors into shears by tan(a/2), -sin(a) and tan(a/2), the middle one along the
  // other axis. Within 90 degrees either way both factors stay below 1 in size; 30 degrees gives
  // about 0.268 and 0.5.
  const double t = std::tan(radians / 2), s = std::sin(radians);
  ScopedProgress scope(rs, 1, 3);
  ImageHandle first, second, third;
  std::int32_t code = ShearImage(rs, &source, t, false, first, mode, point);
  if (code != kAffine2Ok) return code;
  scope.Advance();
  code = ShearImage(rs, first.get(), -s, true, second, mode, point);
  if (code != kAffine2Ok) return code;
  scope.Advance();
  // Each intermediate image is dropped once the next shear has read it, which limits how many are
  // held at a time.
  first.reset();
  code = ShearImage(rs, second.get(), t, false, third, mode, point);
  if (code != kAffine2Ok) return code;
  second.reset();
  _rimage* coverage = RIPGetAlpha(third.get());
  RRECT box{};
  if (RIPGetSoftMaskBBox(&box, coverage) == 0) return kAffine2PassFailed;
  RRECT a{};
  RIPGetAlphaRect(&a, third.get());
  // The box edges are inclusive, hence the + 1.
  const std::int32_t w = box.right - box.left + 1, h = box.top - box.bottom + 1;
  ImageHandle result(RIPCreateCompatibleImageEx(third.get(), w, h, kImageStorageTiled, nullptr, 0, nullptr));
  if (!result) return kAffine2NoMemory;
  // `box` is measured in the coverage image, which itself sits at `a` in the sheared image, so
  // pixels are read at the sum of both: a.left 2 and box.left 5 start at column 7. The coverage
  // below is read at `box` alone.
  code = RIPFastBlit(result.get(), 0, 0, w, h, third.get(), a.left + box.left, a.bottom + box.bottom);
  if (code != kFastBlitOk) return code;
  _rimage* alpha = RIPCreateImageEx2(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr);
  if (alpha == nullptr) return kAffine2NoMemory;
  RIPSetAlpha(nullptr, nullptr, result.get(), alpha, nullptr);
  code = RIPFastBlit(alpha, 0, 0, w, h, coverage, box.left, box.bottom);
  if (code != kFastBlitOk) return code;
  // The point follows the crop by the same offset, so x 40 becomes 33 in that example.
  if (point) point->x -= a.left + box.left, point->y -= a.bottom + box.bottom;
  out = std::move(result);
  return kAffine2Ok;
}

}  // namespace

// Brings a finite angle into [0, 360): -90 gives 270 and 450 gives 90. fmod keeps the sign, hence
// the added turn; a tiny negative angle then rounds up to 360 itself, which the last line maps to
// 0. NaN and infinities come back unchanged.
double NormalizeDegrees(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees >= 360.0 ? 0.0 : degrees;
}

// Picks an exact turn where there is one and shears only the remainder. `out` is emptied first and
// filled only on success, so `source` must not be the image it holds. `mode` matters to the shears
// alone.
std::int32_t RotateImageByShears(_tag_RS* rs, _rimage* source, double degrees, ImageHandle& out,
                                 std::int32_t mode, CarriedPoint* point) {
  out.reset();
  if (source == nullptr || !std::isfinite(degrees)) return kAffine2BadArgument;
  const double theta = NormalizeDegrees(degrees);
  if (theta == 0) {
    ImageHandle copy(RIPDuplicateImage(source));
    if (!copy) return kAffine2NoMemory;
    // Even an unturned result carries an alpha image, as those of the other branches do.
    if (RIPGetAlpha(copy.get()) == nullptr && !AttachFlatAlpha(*copy, 255)) return kAffine2NoMemory;
    out = std::move(copy);
    return kAffine2Ok;
  }
  if (theta == 90) return TurnExactly(*source, 1, out, point);
  if (theta == 270) return TurnExactly(*source, 3, out, point);
  if (theta > 90 && theta < 270) {
    ImageHandle half;
    const std::int32_t code = TurnExactly(*source, 2, half, point);
    if (code != kAffine2Ok || theta == 180) {
      out = std::move(half);
      return code;
    }
    // The remainder lies strictly within 90 degrees of zero, so this recurses once at most: 100
    // becomes a half turn and -80, which normalizes to 280 and is sheared as -80. `point` has
    // already been through the half turn.
    return RotateImageByShears(rs, half.get(), theta - 180, out, mode, point);
  }
  return ThreeShears(rs, *source, (theta > 180 ? theta - 360 : theta) * kRadiansPerDegree, out, mode, point);
}

}  // namespace rip
