// Affine distortion as a chain of simple passes: a flip when the map mirrors, a filtered
// scaling, a shear along the rows and a rotation by shears, in a working type each pass
// takes, then back to the source's type.
#include <array>
#include <cmath>
#include <utility>

#include "core/door.h"
#include "core/image_types.h"
#include "core/progress_scope.h"
#include "mask/soft_mask.h"
#include "rip/blit.h"
#include "rip/color.h"
#include "rip/convert.h"
#include "rip/mask.h"
#include "rip/resample.h"
#include "transform/shear.h"

namespace rip {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kLongestSide = 30000;

// The types the passes work in as they are; the others they take converted into a working type.
constexpr ImageTypeSet kOwnWorkingTypes{kImageRgb24, kImageCmyk32, kImageGray8,  kImageLab24,
                                        kImageRgb48, kImageCmyk64, kImageGray16, kImagePalettedShared8};
constexpr std::array<std::pair<IMAGETYPE, IMAGETYPE>, 3> kConvertedWorkingTypes = {{
    {kImageBlackWhite1, kImageGray8},
    {kImagePaletted, kImageRgb24},
    {kImageFloat32, kImageGray16},
}};

// The type the passes work in for `type`, and whether it differs; false for a refused type.
bool WorkingType(IMAGETYPE type, bool& convert, IMAGETYPE& working) {
  convert = false, working = type;
  if (kOwnWorkingTypes.Has(type)) return true;
  for (const auto& [from, into] : kConvertedWorkingTypes) {
    if (from == type) {
      convert = true, working = into;
      return true;
    }
  }
  return false;
}

RRECT Whole(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

// The conversion at either end reports each of its cells from 0 to that cell's end, so its
// figures would fall back once a cell. While one of these is in force the render state's
// callback hears only figures that do not fall below the last one passed on.
class RisingProgress {
 public:
  explicit RisingProgress(_tag_RS* rs) noexcept : rs_(rs) {
    if (rs_ == nullptr || rs_->progress == nullptr) return;
    callback_ = rs_->progress, data_ = rs_->progress_data;
    rs_->progress = &Hear, rs_->progress_data = this;
  }
  ~RisingProgress() {
    if (callback_) rs_->progress = callback_, rs_->progress_data = data_;
  }
  RisingProgress(const RisingProgress&) = delete;
  RisingProgress& operator=(const RisingProgress&) = delete;

 private:
  // Tasks of a group report one at a time, under the group's progress lock.
  static std::int32_t Hear(std::uint32_t done, std::uint32_t total, void* data) {
    auto& self = *static_cast<RisingProgress*>(data);
    if (total == 0 || std::uint64_t(done) * self.total_ < std::uint64_t(self.done_) * total) return 1;
    self.done_ = done, self.total_ = total;
    return self.callback_(done, total, self.data_);
  }

  _tag_RS* rs_;
  RIPProgressFn callback_ = nullptr;
  void* data_ = nullptr;
  std::uint32_t done_ = 0, total_ = 1;
};

bool ConvertRect(_tag_RS* rs, _rimage& dst, _rimage& src, std::int32_t x, std::int32_t y, std::int32_t w,
                 std::int32_t h) {
  const RisingProgress rising(rs);
  return RIPConvertImageToImage(rs, &dst, 0, 0, &src, x, y, w, h) != 0;
}

struct Decomposition {
  double sx, sy, k, theta;
  bool flip;
};

std::int32_t RunPasses(_tag_RS* rs, ScopedProgress& scope, _rimage& source, const Decomposition& m,
                       ImageHandle& result, std::int32_t shear_mode, std::int32_t filter, DPOINT* point) {
  const double sx = m.sx, sy = m.sy, k = m.k, theta = m.theta;
  // The part of the source that takes part: its alpha image's cover, within the clip.
  RRECT region = Whole(source);
  _rimage* source_alpha = RIPGetAlpha(&source);
  RRECT alpha_rect{};
  if (source_alpha) {
    RIPGetAlphaRect(&alpha_rect, &source);
    RRECT box{};
    if (RIPGetSoftMaskBBox(&box, source_alpha) == 0) return kAffine2Ok;
    box = RRECT{box.left + alpha_rect.left, box.top + alpha_rect.bottom, box.right + alpha_rect.left,
                box.bottom + alpha_rect.bottom};
    if (RIPIntersectRRect(&region, &region, &box) == 0) return kAffine2Ok;
  }
  RRECT clip{};
  RIPGetClipRect(&clip, &source);
  if (RIPIntersectRRect(&region, &region, &clip) == 0) return kAffine2Ok;
  const std::int32_t w = region.right - region.left + 1, h = region.top - region.bottom + 1;

  bool convert = false;
  IMAGETYPE working_type{};
  if (!WorkingType(source.type, convert, working_type)) return kAffine2BadArgument;
  ImageHandle current;
  if (working_type == kImagePalettedShared8) {
    current.reset(RIPCreateCompatibleImageEx(&source, w, h, kImageStorageTiled, nullptr, 0, nullptr));
  } else {
    current.reset(RIPCreateImageEx2(working_type, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  }
  if (!current) return kAffine2NoMemory;
  if (convert) {
    if (!ConvertRect(rs, *current, source, region.left, region.bottom, w, h)) return kAffine2PassFailed;
  } else if (const std::int32_t code =
                 RIPFastBlit(current.get(), 0, 0, w, h, &source, region.left, region.bottom);
             code != kFastBlitOk) {
    return code;
  }
  if (source_alpha) {
    ImageHandle alpha;
    const bool same = source_alpha->width == w && source_alpha->height == h;
    alpha.reset(
        same ? RIPDuplicateImage(source_alpha)
             : RIPCreateImageEx2(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
    if (!alpha) return kAffine2NoMemory;
    if (!same) {
      const std::int32_t code = RIPFastBlit(alpha.get(), 0, 0, w, h, source_alpha,
                                            region.left - alpha_rect.left, region.bottom - alpha_rect.bottom);
      if (code != kFastBlitOk) return code;
    }
    RIPSetAlpha(nullptr, nullptr, current.get(), alpha.release(), nullptr);
  }
  CarriedPoint carried{0, 0};
  CarriedPoint* moving = point ? &carried : nullptr;
  if (point) carried = CarriedPoint{point->x - region.left, point->y - region.bottom};

  if (m.flip) {
    scope.Advance(1);
    if (RIPFlipImage(rs, current.get(), nullptr) == 0) return kAffine2PassFailed;
    scope.Advance(1);
    if (_rimage* alpha = RIPGetAlpha(current.get())) {
      if (RIPFlipImage(rs, alpha, nullptr) == 0) return kAffine2PassFailed;
      RRECT old{};
      RIPGetAlphaRect(&old, current.get());
      const std::int32_t height = current->height;
      const RRECT mirrored{old.left, height - 1 - old.bottom, old.right, height - 1 - old.top};
      RIPSetAlphaRect(nullptr, current.get(), &mirrored);
    }
    carried.y = current->height - carried.y;
    scope.Advance(1);
  } else {
    scope.Advance(2);
    scope.Advance(1);
  }

  // The scaling, onto whole pixels of at most the longest side.
  const double width = std::floor(current->width * sx + 0.5), height = std::floor(current->height * sy + 0.5);
  if (width < 1 || height < 1) return kAffine2Ok;
  const std::int32_t tw = std::int32_t(std::fmin(width, kLongestSide)),
                     th = std::int32_t(std::fmin(height, kLongestSide));
  if (tw != current->width || th != current->height) {
    ImageHandle scaled(
        RIPCreateCompatibleImageEx(current.get(), tw, th, kImageStorageTiled, nullptr, 0, nullptr));
    if (!scaled) return kAffine2NoMemory;
    _rimage* current_alpha = RIPGetAlpha(current.get());
    RRECT current_alpha_rect{};
    if (current_alpha) {
      RIPGetAlphaRect(&current_alpha_rect, current.get());
      const CLR_COLORSPEC clear = GraySpec(0);
      _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, tw, th, 0, 0, kImageStorageTiled, &clear, 0);
      if (alpha == nullptr) return kAffine2NoMemory;
      RIPSetAlpha(nullptr, nullptr, scaled.get(), alpha, nullptr);
    }
    const RRECT target = Whole(*scaled), from = Whole(*current);
    RRECT scaled_alpha_rect = target;
    const std::int32_t code =
        RIPResample(rs, scaled.get(), &target, &target, RIPGetAlpha(scaled.get()),
                    current_alpha ? &scaled_alpha_rect : nullptr, current.get(), &from, current_alpha,
                    current_alpha ? &current_alpha_rect : nullptr, filter, 0);
    if (code != kAffine2Ok) return code;
    // Corners go onto corners: the scale that the whole pixels give.
    carried.x *= double(tw) / current->width, carried.y *= double(th) / current->height;
    current = std::move(scaled);
  }
  scope.Advance(1);

  if (k != 0) {
    ImageHandle sheared;
    const std::int32_t code = ShearImage(rs, current.get(), k, true, sheared, shear_mode, moving);
    if (code != kAffine2Ok) return code;
    current = std::move(sheared);
  }
  scope.Advance(3);
  if (theta != 0) {
    ImageHandle rotated;
    const std::int32_t code = RotateImageByShears(rs, current.get(), theta, rotated, shear_mode, moving);
    if (code != kAffine2Ok) return code;
    current = std::move(rotated);
  }
  scope.Advance(1);

  if (convert) {
    ImageHandle back(RIPCreateCompatibleImageEx(&source, current->width, current->height, kImageStorageTiled,
                                                nullptr, 0, nullptr));
    if (!back) return kAffine2NoMemory;
    if (!ConvertRect(rs, *back, *current, 0, 0, current->width, current->height)) return kAffine2PassFailed;
    _rimage* alpha = nullptr;
    RRECT rect{};
    RIPSetAlpha(&alpha, &rect, current.get(), nullptr, nullptr);
    if (alpha) {
      RIPSetAlpha(nullptr, nullptr, back.get(), alpha, nullptr);
      RIPSetAlphaRect(nullptr, back.get(), &rect);
    }
    current = std::move(back);
  }
  if (point) point->x = carried.x, point->y = carried.y;
  result = std::move(current);
  return kAffine2Ok;
}

std::int32_t Distort(_tag_RS* rs, _rimage& source, double a, double b, double c, double d,
                     ImageHandle& result, std::int32_t shear_mode, std::int32_t filter, DPOINT* point) {
  const double det = a * d - b * c;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) ||
      !std::isfinite(det) || det == 0)
    return kAffine2BadArgument;
  const double sx = std::sqrt(a * a + c * c), sy = std::fabs(det) / sx;
  const Decomposition m{sx, sy, (a * b + c * d) / det, std::atan2(c, a) / kRadiansPerDegree, det < 0};
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(m.k)) return kAffine2BadArgument;

  ScopedProgress scope(rs, 1, 9);
  const std::int32_t code = RunPasses(rs, scope, source, m, result, shear_mode, filter, point);
  // The last steps report nothing of their own when they have nothing to do (no conversion
  // back, or no image left to transform); a call that ran to its end says so.
  if (code == kAffine2Ok && rs && rs->progress) {
    scope.Finish();
    rs->progress(1, 1, rs->progress_data);
  }
  return code;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPAffineDistort2(_tag_RS* rs, _rimage* source, double a, double b, double c,
                                             double d, _rimage** result, int32_t shear_mode, int32_t filter,
                                             DPOINT* point) {
  return rip::Door<int32_t>(kAffine2NoMemory, [&]() -> int32_t {
    if (result) *result = nullptr;
    if (source == nullptr || result == nullptr) return kAffine2BadArgument;
    rip::ImageHandle out;
    const int32_t code = rip::Distort(rs, *source, a, b, c, d, out, shear_mode, filter, point);
    if (code == kAffine2Ok) *result = out.release();
    return code;
  });
}
