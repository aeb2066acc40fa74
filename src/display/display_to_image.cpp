// Display-format images: a stretch blit whose pixels pass through the display's colour
// correction, so that the destination holds what the device would show.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/blit_mode.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "display/display_correction.h"
#include "mask/stretch_mask.h"
#include "rip/blit.h"
#include "rip/display.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/rop.h"

namespace rip::display {
namespace {

constexpr std::int64_t kBandBytes = 65536;

bool Empty(const RRECT& r) { return r.right < r.left || r.top < r.bottom; }

RRECT Intersect(const RRECT& a, const RRECT& b) {
  return {std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

RRECT Moved(const RRECT& r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The source's alpha image and mask as the caller's mode asks for them, stretched onto one band
// as the source's pixels are, so that the corrected band is laid on the destination under them.
struct BandCoverage {
  _rimage* alpha = nullptr;  // the source's, or null
  RMASK* mask = nullptr;     // the source's, or null
  ImageHandle band_alpha;
  MaskHandle band_mask;

  bool Prepare(_rimage& src, std::uint32_t mode, std::int32_t width, std::int32_t rows) {
    if (mode & kBlitUseSourceAlpha) alpha = src.alpha;
    if (mode & kBlitUseSourceMask) mask = src.mask;
    if (alpha) {
      band_alpha.reset(RIPCreateImageEx(alpha->type, width, rows, 72, 72, kImageStorageOneBlock, nullptr, 0));
      if (!band_alpha) return false;
    }
    return true;
  }
  // Stretches the coverage onto a band of width x h pixels, `moved` being the caller's
  // destination rectangle in the band's pixels.
  bool Stretch(_tag_RS* plain, const _rimage& src, const RRECT& moved, const RRECT& src_rect,
               std::int32_t width, std::int32_t h) {
    if (alpha) {
      // Band pixels that no alpha pixel reaches stay clear, as outside the alpha image.
      const RRECT from = Moved(src_rect, -src.alpha_rect.left, -src.alpha_rect.bottom);
      if (!RIPMemsetData(band_alpha.get(), 0) ||
          !RIPStretchBlitInContext(plain, band_alpha.get(), 0, 0, width, h, &moved, alpha, 0, 0, 0, 0, &from,
                                   kBlitIgnoreDestinationCoverage))
        return false;
    }
    if (mask) {
      band_mask.reset(RIPCreateMask(width, h));
      const RRECT part{0, src.mask_rect.top - src.mask_rect.bottom, src.mask_rect.right - src.mask_rect.left,
                       0};
      const RRECT from = Moved(src_rect, -src.mask_rect.left, -src.mask_rect.bottom);
      if (!band_mask || !StretchMask(*band_mask, RRECT{0, h - 1, width - 1, 0}, moved, *mask, part, from))
        return false;
    }
    return true;
  }
};

// Lends a band's coverage to the corrected band for the time of one blit.
struct LentCoverage {
  _rimage& image;
  LentCoverage(_rimage& rgb, BandCoverage& coverage, std::int32_t width, std::int32_t h) : image(rgb) {
    const RRECT band{0, h - 1, width - 1, 0};
    image.alpha = coverage.band_alpha.get(), image.alpha_rect = band;
    image.mask = coverage.band_mask.get(), image.mask_rect = band;
  }
  ~LentCoverage() { image.alpha = nullptr, image.mask = nullptr; }
  LentCoverage(const LentCoverage&) = delete;
  LentCoverage& operator=(const LentCoverage&) = delete;
};

// The banded road: each band of destination rows is blitted in the source's type, corrected
// into RGB and blitted into the destination with the caller's mode, the source's alpha image
// and mask stretched alongside when the mode takes them.
std::int32_t CorrectedBlit(_tag_RS* rs, WAppColorInfo* info, _rimage* dst, const RRECT& bounds,
                           const RRECT& dst_rect, _rimage* src, const RRECT& src_rect, std::uint32_t mode) {
  RRECT part = Intersect(bounds, RRECT{0, RIPGetHeight(dst) - 1, RIPGetWidth(dst) - 1, 0});
  RRECT clip{};
  RIPGetClipRect(&clip, dst);
  part = Intersect(part, clip);
  if (Empty(part)) return 1;
  const std::int32_t width = part.right - part.left + 1;
  const std::int64_t stride = (std::int64_t{width} * 3 + 3) & ~std::int64_t{3};
  const std::int32_t rows = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, std::min<std::int64_t>(kBandBytes / stride, part.top - part.bottom + 1)));
  const IMAGETYPE type = RIPGetImageType(src);
  ImageHandle working(RIPCreateImageEx(type, width, rows, 72, 72, kImageStorageOneBlock, nullptr, 0));
  ImageHandle rgb(RIPCreateImageEx(kImageRgb24, width, rows, 72, 72, kImageStorageOneBlock, nullptr, 0));
  RenderStateHandle plain(RIPCreateRS());
  BandCoverage coverage;
  if (!working || !rgb || !plain || !coverage.Prepare(*src, mode, width, rows)) return 0;
  plain->stretch_mode = rs->stretch_mode;
  plain->color_info = info;
  for (std::int32_t bottom = part.bottom; bottom <= part.top; bottom += rows) {
    const std::int32_t h = std::min(rows, part.top - bottom + 1);
    const RRECT moved = Moved(dst_rect, -part.left, -bottom);
    const std::uint32_t ignore = kBlitIgnoreDestinationCoverage;
    if (!RIPStretchBlitInContext(plain.get(), working.get(), 0, 0, width, h, &moved, src, 0, 0, 0, 0,
                                 &src_rect, ignore) ||
        !coverage.Stretch(plain.get(), *src, moved, src_rect, width, h)) {
      return 0;
    }
    std::uint8_t* corrected = RIPGetImageDataPtr(rgb.get(), 0, 0);
    const std::uint8_t* blitted = RIPGetImageDataPtr(working.get(), 0, 0);
    if (!corrected || !blitted ||
        !FindCorrection(type)->rows(info, width, h, corrected,
                                    static_cast<std::int32_t>(RIPGetBytesPerLine(rgb.get())), blitted,
                                    static_cast<std::int32_t>(RIPGetBytesPerLine(working.get())), false)) {
      return 0;
    }
    const LentCoverage lent(*rgb, coverage, width, h);
    if (!RIPStretchBlitInContext(rs, dst, part.left, bottom, width, h, nullptr, rgb.get(), 0, 0, width, h,
                                 nullptr, mode)) {
      return 0;
    }
  }
  return 1;
}

std::int32_t DisplayToImage(_tag_RS* rs, const _RDISPLAY* record, _rimage* dst, std::int32_t dx,
                            std::int32_t dy, std::int32_t dw, std::int32_t dh, const RRECT& dst_rect,
                            _rimage* src, const RRECT& src_rect, std::uint32_t mode) {
  if (Empty(dst_rect) || Empty(src_rect)) return 0;
  RenderStateHandle made;
  if (!rs) {
    made.reset(RIPCreateRS());
    if (!made) return 0;
    rs = made.get();
  }
  WAppColorInfo* const given = rs->color_info;
  WAppColorInfo* info = given ? given : GetDefaultAppColorInfo();
  if (!info) return 0;
  rs->color_info = info;
  struct Restore {
    _tag_RS* rs;
    WAppColorInfo* info;
    ~Restore() { rs->color_info = info; }
  } restore{rs, given};
  RPALETTE* own = RIPGetPalette(src);
  if (own && RIPGetImageType(src) == kImagePaletted) {
    PaletteHandle copy(RIPDuplicatePalette(own));
    if (!copy) return 0;
    const std::int32_t count = copy->count;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * 3);
    std::memcpy(row.data(), copy->entries, row.size());
    const auto stride = static_cast<std::int32_t>(row.size());
    if (!CorrectRgbRows(info, count, 1, row.data(), stride, row.data(), stride)) return 0;
    std::memcpy(copy->entries, row.data(), row.size());
    RIPSetPalette(src, copy.get());
    const std::int32_t done =
        RIPStretchBlitInContext(rs, dst, dx, dy, dw, dh, &dst_rect, src, 0, 0, 0, 0, &src_rect, mode);
    RIPSetPalette(src, own);
    return done;
  }
  const TypeCorrection* correction = FindCorrection(RIPGetImageType(src));
  const bool corrected_type = correction && correction->in_images;
  if (record && info->IsDisplayTransformActive() && corrected_type && RIPGetImageType(dst) == kImageRgb24) {
    const RRECT bounds{dx, dy + dh - 1, dx + dw - 1, dy};
    return CorrectedBlit(rs, info, dst, bounds, dst_rect, src, src_rect, mode);
  }
  return RIPStretchBlitInContext(rs, dst, dx, dy, dw, dh, &dst_rect, src, 0, 0, 0, 0, &src_rect, mode);
}

}  // namespace
}  // namespace rip::display

extern "C" RIP_API int32_t RIPDisplayToImage(_tag_RS* rs, const _RDISPLAY* display, _rimage* dst, int32_t dx,
                                             int32_t dy, int32_t dw, int32_t dh, const RRECT* dst_rect,
                                             _rimage* src, const RRECT* src_rect, uint32_t mode) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!dst || !src || !dst_rect || !src_rect || !rip::BlitModeKnown(mode)) return 0;
    return rip::display::DisplayToImage(rs, display, dst, dx, dy, dw, dh, *dst_rect, src, *src_rect, mode);
  });
}
