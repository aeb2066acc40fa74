#include "display/display_bands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/color_info_registry.h"
#include "core/handles.h"
#include "display/band_plan.h"
#include "display/checkerboard.h"
#include "display/display_call.h"
#include "display/display_correction.h"
#include "display/tile_roads.h"
#include "effects/tint.h"
#include "platform/device.h"
#include "rip/blit.h"
#include "rip/effects.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"

namespace rip::display {
namespace {

constexpr std::uint32_t kStretchColorOnColor = 3;

// Gives the image its own alpha image back; the call's goes back to the caller.
void Reattach(_rimage* image, _rimage* old_alpha, RRECT old_rect) {
  _rimage* lent = nullptr;
  RRECT lent_rect{};
  RIPSetAlpha(&lent, &lent_rect, image, old_alpha, &old_rect);
}

// Stretches `from` of `source` onto `to` (band coordinates) of the w x h `target`, over the
// record's checkerboard when the call lends an alpha image, which then lies with its lower-left
// corner at (alpha_x, alpha_y) of `source`.
bool Compose(const Call& call, _rimage* target, std::int32_t w, std::int32_t h, const RRECT& to,
             _rimage* source, const RRECT& from, std::int32_t alpha_x, std::int32_t alpha_y, bool as_bits) {
  std::uint32_t mode = std::uint32_t{kRopCopy} | std::uint32_t{kBlitIgnoreDestinationCoverage};
  _rimage* old_alpha = nullptr;
  RRECT old_rect{};
  if (call.alpha) {
    RRECT whole{alpha_x, alpha_y + RIPGetHeight(call.alpha) - 1, alpha_x + RIPGetWidth(call.alpha) - 1,
                alpha_y};
    RIPSetAlpha(&old_alpha, &old_rect, source, call.alpha, &whole);
    if (!FillCheckerboard(target, 0, 0, w, h, -to.left, -to.bottom, call.record.checkerboard_square,
                          call.record.checkerboard_first, call.record.checkerboard_second, call.info)) {
      Reattach(source, old_alpha, old_rect);
      return false;
    }
    mode |= kBlitUseSourceAlpha;
  }
  // One-bit paletted pixels are copied as bits; their palette colours them on the way out.
  if (as_bits) RIPSetImageType(source, kImageBlackWhite1);
  const std::int32_t blitted =
      RIPStretchBlitInContext(call.blit_rs, target, 0, 0, w, h, &to, source, 0, 0, 0, 0, &from, mode);
  if (as_bits) RIPSetImageType(source, kImagePaletted);
  if (call.alpha) Reattach(source, old_alpha, old_rect);
  return blitted != 0;
}

// The four-bit indices of `share` (image pixels) of `image` as one byte each in the lower-left
// corner of the one-block 8-bit `target`; false when the image cannot be read.
bool WidenIndices(_rimage* image, const RRECT& share, _rimage& target) {
  const std::int32_t w = share.right - share.left + 1, h = share.top - share.bottom + 1;
  const auto packed_stride = static_cast<std::size_t>(RowBytes(4, w));
  std::vector<std::uint8_t> packed(packed_stride * static_cast<std::size_t>(h));
  if (!RIPGetImageData(image, share.left, share.bottom, w, h, packed.data())) return false;
  std::uint8_t* rows = RIPGetImageDataPtr(&target, 0, 0);
  const std::size_t stride = RIPGetBytesPerLine(&target);
  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint8_t* from = &packed[std::size_t(r) * packed_stride];
    std::uint8_t* to = rows + std::size_t(r) * stride;
    for (std::int32_t x = 0; x < w; ++x)
      to[x] = static_cast<std::uint8_t>(x % 2 ? from[x / 2] & 15 : from[x / 2] >> 4);
  }
  return true;
}

// Tints the band image to the record's channels and corrects it for the device; the image that
// holds the corrected rows, or null on failure.
_rimage* TintAndCorrect(const Call& call, const BandPlan& plan, Band& band) {
  _rimage* target = band.band.get();
  const std::int32_t w = RIPGetWidth(target), h = RIPGetHeight(target);
  if (!RIPTintInPlace(target, call.record.channel_mask)) return nullptr;
  if (plan.working) {
    if (!CorrectBand(call.info, band.working.get(), target, w, h, call.record.depth <= 8)) return nullptr;
    return band.working.get();
  }
  if (RIPGetImageType(target) == kImageRgb24 &&
      !CorrectBand(call.info, nullptr, target, w, h, call.record.depth <= 8))
    return nullptr;
  return target;
}

// One band at device (x, y), w x h. A band that has a share (enlarged, or of four-bit indices)
// works on `share` of the source (image pixels); an enlarged one is stretched last.
std::int32_t DrawBand(const Call& call, const BandPlan& plan, Band& band, std::int32_t x, std::int32_t y,
                      std::int32_t w, std::int32_t h, const RRECT& share) {
  const RRECT& d = call.destination;
  const RRECT in_band{d.left - x, y + h - 1 - d.top, d.right - x, y + h - 1 - d.bottom};
  _rimage* rows = nullptr;
  // The source the band reads and where it lies on the image: a widened share is moved by its
  // lower-left corner.
  _rimage* source = call.image;
  RRECT from = call.source;
  std::int32_t alpha_x = call.alpha_x, alpha_y = call.alpha_y;
  const auto move_to_share = [&] {
    from = {from.left - share.left, from.top - share.bottom, from.right - share.left,
            from.bottom - share.bottom};
    alpha_x -= share.left, alpha_y -= share.bottom;
  };
  if (!band.share.Enlarged()) {
    if (plan.widen) {
      if (!WidenIndices(call.image, share, *band.widened)) return 0;
      source = band.widened.get();
      move_to_share();
    }
    const bool as_bits = RIPGetImageType(call.image) == kImagePaletted && plan.band_type == kImageBlackWhite1;
    if (!Compose(call, band.band.get(), w, h, in_band, source, from, alpha_x, alpha_y, as_bits)) return 0;
    rows = TintAndCorrect(call, plan, band);
    if (!rows) return 0;
  } else {
    // The share copied at its own size into the band image's lower-left corner (widened there
    // when it holds four-bit indices), tinted and corrected there, then stretched onto the band
    // with the mapping of the whole source.
    const std::int32_t sw = share.right - share.left + 1, sh = share.top - share.bottom + 1;
    const RRECT corner{0, sh - 1, sw - 1, 0};
    const bool copied =
        plan.widen ? WidenIndices(call.image, share, *band.band)
                   : RIPStretchBlitInContext(
                         call.blit_rs, band.band.get(), 0, 0, sw, sh, &corner, call.image, 0, 0, 0, 0, &share,
                         std::uint32_t{kRopCopy} | std::uint32_t{kBlitIgnoreDestinationCoverage}) != 0;
    if (!copied) return 0;
    _rimage* corrected = TintAndCorrect(call, plan, band);
    if (!corrected) return 0;
    move_to_share();
    if (!Compose(call, band.output.get(), w, h, in_band, corrected, from, alpha_x, alpha_y, false)) return 0;
    rows = band.output.get();
  }
  _rimage* out = rows;
  if (plan.kernel) {
    if (plan.diffuses) std::fill(band.errors.begin(), band.errors.end(), std::int16_t{0});
    out = plan.kernel_in_place ? rows : band.output.get();
    auto* dst = RIPGetImageDataPtr(out, 0, 0);
    auto* src = RIPGetImageDataPtr(rows, 0, 0);
    // A kernel that fails fails the band: its rows would go out half reduced.
    if (!plan.kernel({nullptr, call.record.dither_render_mode, band.errors.data(), w, h, dst,
                      static_cast<std::int32_t>(RIPGetBytesPerLine(out)), call.record.palette, 0, src,
                      static_cast<std::int32_t>(RIPGetBytesPerLine(rows)), RIPGetPalette(rows), x - d.left,
                      y + h - 1 - d.bottom})) {
      return 0;
    }
  }
  if (RIPGetBytesPerLine(out) != static_cast<std::uint32_t>(RowBytes(plan.output_bits, w))) return 0;
  const auto* header = reinterpret_cast<const BitmapInfoHeader*>(band.info.data());
  const void* bits = RIPGetImageDataPtr(out, 0, 0);
  const std::uint32_t rop = DeviceRop(call.rs);
  if (rop == kSrcCopy) return SetDIBitsToDevice(call.device, x, y, w, h, 0, 0, 0, h, bits, header);
  return StretchDIBits(call.device, x, y, w, h, 0, 0, w, h, bits, header, rop);
}

// The image pixels under the device rectangle (x, y) w x h, one more on each side, cut to the
// source rectangle.
RRECT ShareOf(const Call& call, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  const RRECT device_rect{x, y, x + w - 1, y + h - 1};
  RRECT r{};
  if (!RIPLogRectToLargestDevRect(&r, call.map, &device_rect)) return {0, -1, -1, 0};
  // The mapped rectangle may reach the ends of the range, so the pixel more on each side is
  // added in 64 bits before the cut.
  const std::int64_t left = std::int64_t{std::min(r.left, r.right)} - 1,
                     right = std::int64_t{std::max(r.left, r.right)} + 1,
                     bottom = std::int64_t{std::min(r.top, r.bottom)} - 1,
                     top = std::int64_t{std::max(r.top, r.bottom)} + 1;
  const RRECT& s = call.source;
  return {std::int32_t(std::max<std::int64_t>({left, s.left, 0})),
          std::int32_t(std::min<std::int64_t>({top, s.top, RIPGetHeight(call.image) - 1})),
          std::int32_t(std::min<std::int64_t>({right, s.right, RIPGetWidth(call.image) - 1})),
          std::int32_t(std::max<std::int64_t>({bottom, s.bottom, 0}))};
}

// The room of the share a band of w x h works on when it enlarges or widens indices (its
// largest size wherever the band lies), or none when it works on the whole source.
BandShare ShareSize(const Call& call, const BandPlan& plan, std::int32_t w, std::int32_t h) {
  const RRECT& s = call.source;
  const bool inside =
      s.left >= 0 && s.bottom >= 0 && s.right < RIPGetWidth(call.image) && s.top < RIPGetHeight(call.image);
  if (!plan.widen && (!plan.may_enlarge || !inside)) return {};
  const RRECT device_rect{0, 0, w - 1, h - 1};
  RRECT r{};
  if (!RIPLogRectToLargestDevRect(&r, call.map, &device_rect)) return {};
  // Two more each way: one for the band's alignment on the source's pixels, one for the margin.
  const auto span = [](std::int32_t a, std::int32_t b) {
    return std::int32_t(std::min<std::int64_t>(std::llabs(std::int64_t{a} - b) + 1 + 4, INT32_MAX));
  };
  BandShare share{span(r.right, r.left), span(r.top, r.bottom)};
  share.enlarged = plan.may_enlarge && inside && w > share.width;
  return share.enlarged || plan.widen ? share : BandShare{};
}

std::int32_t DrawBands(const Call& call, const RRECT& visible, std::int64_t budget) {
  const BandPlan plan = PlanBands(call.record, call.image);
  if (DitheredFromTiles(call, plan, visible, budget)) return DitherTiles(call, plan, visible, budget);
  const std::int32_t vw = visible.right - visible.left + 1, vh = visible.bottom - visible.top + 1;
  Band band;
  std::int32_t bw = 0, bh = 0;
  for (;;) {
    const auto need = [&](std::int32_t w, std::int32_t h) {
      return BandNeed(plan, call.image, w, h, ShareSize(call, plan, w, h));
    };
    if (!FitBandSize(vw, vh, budget, need, bw, bh)) return 0;
    band = Band{};
    if (MakeBand(call.record, plan, call.info, bw, bh, ShareSize(call, plan, bw, bh), band)) break;
    if (budget <= kLeastBandBudget) return 0;
    budget = std::max(budget / 2, kLeastBandBudget);
  }
  std::int32_t answer = 0;
  for (std::int32_t y = visible.top; y <= visible.bottom; y += bh) {
    const std::int32_t h = std::min(bh, visible.bottom - y + 1);
    for (std::int32_t x = visible.left; x <= visible.right; x += bw) {
      const std::int32_t w = std::min(bw, visible.right - x + 1);
      // The last band of a row or column is cut: its output is made at its own size; an
      // enlarged one keeps the share's room.
      Band cut;
      Band* use = &band;
      if (w != bw || h != bh) {
        if (!MakeBand(call.record, plan, call.info, w, h, band.share, cut)) return 0;
        use = &cut;
      }
      RRECT share{};
      if (use->share.Used()) {
        share = ShareOf(call, x, y, w, h);
        // A band over no pixel of the image shows nothing of it; a share beyond the room made
        // for it would be a fault of the sizing: stop there.
        if (share.right < share.left || share.top < share.bottom) {
          answer = h;
          continue;
        }
        if (share.right - share.left + 1 > use->share.width ||
            share.top - share.bottom + 1 > use->share.height) {
          return 0;
        }
      }
      answer = DrawBand(call, plan, *use, x, y, w, h, share);
      if (!answer) return 0;
    }
  }
  return answer;
}

std::int32_t DrawImageBands(const Call& call, const RRECT& visible, std::int64_t budget) {
  DEVICEPALETTE* previous = nullptr;
  if (call.record.device_palette) {
    previous = SelectPalette(call.device, call.record.device_palette, true);
    RealizePalette(call.device);
  }
  const std::int32_t old_stretch = SetStretchBltMode(call.device, kStretchColorOnColor);
  const std::int32_t answer =
      StraightFromTiles(call) ? DrawTiles(call, visible) : DrawBands(call, visible, budget);
  if (call.record.device_palette) {
    SelectPalette(call.device, previous, true);
    RealizePalette(call.device);
  }
  SetStretchBltMode(call.device, old_stretch);
  return answer;
}

bool FillBackground(const _RDISPLAY& record, RDEVICE& device, const RRECT& clip, const RRECT& dst,
                    bool strips) {
  DeviceBrush* brush = CreateSolidBrush(record.background[2] | (std::uint32_t{record.background[1]} << 8) |
                                        (std::uint32_t{record.background[0]} << 16));
  SetBrushOrigin(device, 0, 0);
  DeviceBrush* old = SelectBrush(device, brush);
  const std::int32_t cw = clip.right - clip.left + 1;
  bool ok = true;
  if (!strips) {
    ok = PatBlt(device, clip.left, clip.top, cw, clip.bottom - clip.top + 1, kPatCopy);
  } else {
    // The strips beside the destination run over the rows it shares with the clip; only then
    // does the destination, which may lie anywhere in the range, meet the clip.
    const std::int32_t rows_top = std::max(dst.top, clip.top),
                       dh = std::min(dst.bottom, clip.bottom) - rows_top + 1;
    if (clip.top < dst.top) ok &= PatBlt(device, clip.left, clip.top, cw, dst.top - clip.top, kPatCopy);
    if (clip.left < dst.left) ok &= PatBlt(device, clip.left, rows_top, dst.left - clip.left, dh, kPatCopy);
    if (clip.right > dst.right)
      ok &= PatBlt(device, dst.right + 1, rows_top, clip.right - dst.right, dh, kPatCopy);
    if (clip.bottom > dst.bottom) {
      ok &= PatBlt(device, clip.left, dst.bottom + 1, cw, clip.bottom - dst.bottom, kPatCopy);
    }
  }
  SelectBrush(device, old);
  DeleteBrush(brush);
  return ok;
}

}  // namespace

std::int32_t Display(_tag_RS* rs, _RDISPLAY& record, RDEVICE& device, _rimage* image, _rimage* alpha,
                     const RRECT* clip_in, const RRECT& destination, const RRECT* source_in,
                     std::int64_t budget) {
  const RRECT asked = clip_in ? *clip_in : destination;
  if (DeviceRectEmpty(asked) || DeviceRectEmpty(destination)) return 0;
  if (!record.dither_render_mode) return 0;
  if (alpha && RIPGetImageType(alpha) != kImageSoftMask8) return 0;
  const RRECT whole{0, RIPGetHeight(image) - 1, RIPGetWidth(image) - 1, 0};
  const RRECT source = source_in ? *source_in : whole;
  // The mapping measures both rectangles in 32 bits.
  const auto measurable = [](std::int64_t low, std::int64_t high) { return high - low < INT32_MAX; };
  if (!measurable(destination.left, destination.right) || !measurable(destination.top, destination.bottom) ||
      !measurable(source.left, source.right) || !measurable(source.bottom, source.top))
    return 0;
  // Only the device's own pixels can show, so nothing beyond them costs any work.
  const RRECT surface{0, 0, device.width - 1, device.height - 1};
  const RRECT clip{std::max(asked.left, surface.left), std::max(asked.top, surface.top),
                   std::min(asked.right, surface.right), std::min(asked.bottom, surface.bottom)};
  if (DeviceRectEmpty(clip)) return 1;
  if (source.right < source.left || source.top < source.bottom) {
    return FillBackground(record, device, clip, destination, false) ? 1 : 0;
  }
  const RRECT visible{std::max(clip.left, destination.left), std::max(clip.top, destination.top),
                      std::min(clip.right, destination.right), std::min(clip.bottom, destination.bottom)};
  const bool differs = std::memcmp(&visible, &clip, sizeof visible) != 0;
  if (DeviceRectEmpty(visible)) return FillBackground(record, device, clip, destination, false) ? 1 : 0;
  if (differs && !FillBackground(record, device, clip, destination, true)) return 0;
  WAppColorInfo* info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  RenderStateHandle blit_rs(RIPCreateRS());
  if (!blit_rs) return 0;
  if (rs) blit_rs->stretch_mode = rs->stretch_mode;
  blit_rs->color_info = info;
  RenderStateHandle map_rs(RIPCreateRS());
  if (!map_rs) return 0;
  Call call{rs, blit_rs.get(), info, record, device, image, alpha, destination, source, 0, 0, map_rs.get()};
  RIPSetContextMap(map_rs.get(), &call.source, &destination, 1);
  return DrawImageBands(call, visible, budget);
}

}  // namespace rip::display
