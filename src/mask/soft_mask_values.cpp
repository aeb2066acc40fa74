// Writing soft-mask values: every pixel, a rectangle, the pixels under a mask, thresholds and
// products.
#include <algorithm>

#include "core/door.h"
#include "core/handles.h"
#include "core/row_progress.h"
#include "core/task_split.h"
#include "image/color_spec.h"
#include "image/pixel_copy.h"
#include "mask/mask_images.h"
#include "mask/rle_encode.h"
#include "mask/soft_mask.h"
#include "rip/blit.h"
#include "rip/draw.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "tiles/tile_region.h"

namespace rip {

namespace {

// Every pixel gets one value, so an existing encoding has its runs reset to it instead of being
// rebuilt from the pixels. If the reset fails, the encoding is freed and the answer is 0, though
// the pixels already hold the new value.
std::int32_t SetValueToSoftMask(_rimage* soft_mask, std::uint8_t value) {
  if (!IsByteMask(soft_mask)) return 0;
  const CLR_COLORSPEC grey = GraySpec(value);
  if (!RIPClearImage(nullptr, soft_mask, &grey)) return 0;
  if (!soft_mask->rle_mask) return 1;
  if (ResetRLEMaskRuns(*soft_mask->rle_mask, value, soft_mask)) return 1;
  FreeImageRLEMask(soft_mask);
  return 0;
}

std::int32_t SetSoftMaskRect(_rimage* soft_mask, std::int32_t x, std::int32_t y, std::int32_t w,
                             std::int32_t h, std::uint8_t value) {
  if (!IsByteMask(soft_mask)) return 0;
  RRECT area = RectOfExtent(x, y, w, h);
  // Nothing to paint counts as success: w = 0, or a rectangle wholly off the image, answers 1 and
  // touches nothing.
  if (IsEmptyRect(area) || !IntersectRect(area, WholeImageRect(*soft_mask), area)) return 1;
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return 0;
  const CLR_COLORSPEC grey = GraySpec(value);
  const bool painted = RIPSolidRectangle(rs.get(), soft_mask, area.left, area.bottom,
                                         area.right - area.left + 1, area.top - area.bottom + 1, &grey) != 0;
  // Done even when the paint failed, because some of the area may have changed by then; a direct
  // && of the two calls would skip it.
  const bool encoded = RefreshSoftMaskEncoding(*soft_mask, &area);
  return painted && encoded ? 1 : 0;
}

// The rectangle chooses which part of the soft mask is painted; it does not move `mask`, which
// lies at the origin. Without `clear`, pixels that the mask holds back keep their bytes.
std::int32_t SetMaskToSoftMask(_rimage* soft_mask, RMASK* mask, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, std::uint8_t value, bool clear) {
  if (!IsByteMask(soft_mask) || !mask || !mask->data) return 0;
  RRECT area = RectOfExtent(x, y, w, h);
  if (IsEmptyRect(area) || !IntersectRect(area, WholeImageRect(*soft_mask), area)) return 1;
  const std::int32_t aw = area.right - area.left + 1, ah = area.top - area.bottom + 1;
  RenderStateHandle rs(RIPCreateRS());
  if (!rs) return 0;
  const CLR_COLORSPEC zero = GraySpec(0), grey = GraySpec(value);
  // The zeros go down before `mask` is attached; afterwards they would reach only the pixels it
  // lets through.
  if (clear && !RIPSolidRectangle(rs.get(), soft_mask, area.left, area.bottom, aw, ah, &zero)) return 0;
  // The mask stands in for the soft mask's own while the value is painted; the own one goes
  // back where it lay (attaching a mask places it at the origin).
  const RRECT own_place = soft_mask->mask_rect;
  RMASK* own = RIPSetMask(soft_mask, mask);
  const bool painted = RIPSolidRectangle(rs.get(), soft_mask, area.left, area.bottom, aw, ah, &grey) != 0;
  // Restored whatever the paint answered, so that the caller's `mask` does not stay attached. The
  // place is written second because this call resets it.
  RIPSetMask(soft_mask, own);
  soft_mask->mask_rect = own_place;
  const bool encoded = RefreshSoftMaskEncoding(*soft_mask, &area);
  return painted && encoded ? 1 : 0;
}

_rimage* CreateSoftMaskFromMask(RMASK* mask, std::uint8_t value) {
  if (!mask || !mask->data) return nullptr;
  const CLR_COLORSPEC zero = GraySpec(0);
  ImageHandle soft(RIPCreateImageEx2(kImageSoftMask8, mask->width, mask->height, 0, 0, kImageStorageTiled,
                                     &zero, 0, nullptr));
  // The image starts out all zero, so no clearing is needed: the pixels the mask lets through get
  // `value` and the others stay 0. On failure the handle frees the image.
  if (!soft || !SetMaskToSoftMask(soft.get(), mask, 0, 0, mask->width, mask->height, value, false))
    return nullptr;
  return soft.release();
}

// The context of one threshold call, shared by the pieces of rows; it is filled before they start
// and only read by them.
struct ThresholdRun {
  _rimage* soft_mask;
  ByteMap map;
};

// Maps the bytes of `rows`, reporting a unit a row of each tile column it crosses.
bool MapThresholdRows(void* context, const RRECT& rows, const _tag_RS* rs) {
  const ThresholdRun& run = *static_cast<const ThresholdRun*>(context);
  const std::int32_t tile_width = run.soft_mask->tile_width;
  // Matches MapSoftMaskBytes, which advances by a piece's height for each tile. With tiles 256
  // wide, columns 200 to 600 touch 600 / 256 - 200 / 256 + 1 = 3 tile columns, so 100 rows make
  // 300 units.
  const std::int64_t tile_columns = rows.right / tile_width - rows.left / tile_width + 1;
  const std::int64_t units = tile_columns * (std::int64_t{rows.top} - rows.bottom + 1);
  RowProgress progress(rs, std::uint32_t(std::min<std::int64_t>(units, UINT32_MAX)));
  return MapSoftMaskBytes(*run.soft_mask, rows, run.map, progress);
}

// Gives MapThresholdRows the form RunRowPieces calls, with the state as a reference; the direct
// call below passes its pointer on as it came.
bool MapRows(void* context, const RRECT& rows, _tag_RS& rs) { return MapThresholdRows(context, rows, &rs); }

std::int32_t SoftMaskThreshold(_tag_RS* rs, _rimage* soft_mask, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, std::uint8_t threshold) {
  if (!IsByteMask(soft_mask)) return 0;
  RRECT area = RectOfExtent(x, y, w, h);
  // The clip rectangle is applied here because the mapping writes bytes straight into the tiles
  // instead of going through a paint call.
  if (IsEmptyRect(area) || !IntersectRect(area, WholeImageRect(*soft_mask), area) ||
      !IntersectRect(area, soft_mask->clip_rect, area))
    return 1;
  // The map starts as all zeros, and the loop raises the entries from the threshold up: with 128,
  // byte 127 becomes 0 and byte 128 becomes 255. A threshold of 0 turns every byte to 255.
  ThresholdRun run{soft_mask, {}};
  for (std::uint32_t b = threshold; b < 256; ++b) run.map[b] = 255;
  // A large area maps its runs of tile rows on several threads; the encoding follows on this one.
  const std::int32_t status = RunRowPieces(*soft_mask, area, kLeastBytePiecePixels, rs, MapRows, &run);
  // Without a pool the whole area is mapped on the calling thread; any other status but kTaskOk is
  // a failure. Tiles mapped before a failure or a stop keep their new bytes, so the encoding is
  // refreshed either way.
  const bool mapped = status == kTaskNoPool ? MapThresholdRows(&run, area, rs) : status == kTaskOk;
  const bool encoded = RefreshSoftMaskEncoding(*soft_mask, &area);
  return mapped && encoded ? 1 : 0;
}

std::int32_t MultSoftMask(_rimage* dst, std::int32_t x, std::int32_t y, _rimage* src, std::int32_t sx,
                          std::int32_t sy, std::int32_t w, std::int32_t h, bool inverse) {
  // A product of coverages: a grey image is no soft mask on either side.
  if (!IsByteMask(dst) || !IsByteMask(src) || dst->type != kImageSoftMask8 || src->type != kImageSoftMask8)
    return 0;
  RRECT to{}, from{};
  // Unlike the rectangle setters, no common pixels answers 0 here.
  if (!ClipSrcDstRects(WholeImageRect(*dst), x, y, w, h, WholeImageRect(*src), sx, sy, from, to)) return 0;
  const std::int32_t cw = to.right - to.left + 1, ch = to.top - to.bottom + 1;
  const std::uint32_t code = inverse ? kRopMultiplyInverted : kRopMultiply;
  // Both sides are given the same cw by ch, so the stretch blit runs at one to one and each
  // destination byte meets a single source byte.
  const bool blitted = RIPStretchBlitInContext(nullptr, dst, to.left, to.bottom, cw, ch, nullptr, src,
                                               from.left, from.bottom, cw, ch, nullptr, code) != 0;
  const bool encoded = blitted && RefreshSoftMaskEncoding(*dst, &to);
  return blitted && encoded ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSetValueToSoftMask(_rimage* soft_mask, uint8_t value) {
  return rip::Door<int32_t>(0, [&] { return rip::SetValueToSoftMask(soft_mask, value); });
}

extern "C" RIP_API int32_t RIPSetSoftMaskRect(_rimage* soft_mask, int32_t x, int32_t y, int32_t w, int32_t h,
                                              uint8_t value) {
  return rip::Door<int32_t>(0, [&] { return rip::SetSoftMaskRect(soft_mask, x, y, w, h, value); });
}

extern "C" RIP_API int32_t RIPSetMaskToSoftMask(_rimage* soft_mask, RMASK* mask, int32_t x, int32_t y,
                                                int32_t w, int32_t h, uint8_t value, int32_t clear) {
  return rip::Door<int32_t>(
      0, [&] { return rip::SetMaskToSoftMask(soft_mask, mask, x, y, w, h, value, clear != 0); });
}

// The caller owns the returned image.
extern "C" RIP_API _rimage* RIPCreateSoftMaskFromMask(RMASK* mask, uint8_t value) {
  return rip::Door<_rimage*>(nullptr, [&] { return rip::CreateSoftMaskFromMask(mask, value); });
}

extern "C" RIP_API int32_t RIPSoftMaskThreshold(_tag_RS* rs, _rimage* soft_mask, int32_t x, int32_t y,
                                                int32_t w, int32_t h, uint8_t threshold) {
  return rip::Door<int32_t>(0, [&] { return rip::SoftMaskThreshold(rs, soft_mask, x, y, w, h, threshold); });
}

extern "C" RIP_API int32_t RIPMultSoftMaskEx(_tag_RS* rs, _rimage* dst, int32_t x, int32_t y, _rimage* src,
                                             int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t inverse) {
  return rip::Door<int32_t>(0, [&] { return rip::MultSoftMask(dst, x, y, src, sx, sy, w, h, inverse != 0); });
}
