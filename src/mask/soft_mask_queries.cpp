// Questions put to soft masks: one pixel, the bounding box, a mask of the pixels at or above a
// threshold, and whether two soft masks overlap.
#include <algorithm>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "mask/rle_encode.h"
#include "mask/soft_mask.h"
#include "rip/mask.h"
#include "rip/pixels.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

std::int32_t IsSoftMaskPixelOn(_rimage* image, std::int32_t x, std::int32_t y, std::uint8_t threshold) {
  if (!IsByteMask(image) || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  TILE* tile = GetTileRecordAt(image, x, y);
  if (!tile) return 0;
  ScopedTileLock lock(tile, kLockColorSpecRead);
  if (!lock) return 0;
  const CLR_COLORSPEC* color = RIPGetTileColor(tile);
  const std::uint8_t value =
      color ? color->components.bytes[0]
            : tile->data[std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row + (x - tile->rect.left)];
  return lock.Unlock() && threshold < value ? 1 : 0;
}

std::int32_t GetSoftMaskBBox(RRECT* out, _rimage* soft_mask) {
  if (!out || !IsByteMask(soft_mask)) return 0;
  // An encoded soft mask answers from its runs alone: a partial run counts over its whole
  // length, even where it ends in zeros.
  if (soft_mask->rle_mask) {
    RRECT box{};
    if (!GetEncodedMaskBBox(box, *soft_mask->rle_mask) || !IntersectRect(box, soft_mask->clip_rect, box)) {
      *out = RRECT{0, 0, -1, 0};
      return 0;
    }
    *out = box;
    return 1;
  }
  const RRECT box = WholeImageRect(*soft_mask);
  const CLR_COLORSPEC zero = GraySpec(0);
  return RIPGetImageBBox(soft_mask, out, box.left, box.bottom, box.right - box.left + 1,
                         box.top - box.bottom + 1, &zero, &zero);
}

RMASK* CreateMaskFromSoftMask(_rimage* soft_mask, const RRECT* rect, std::uint8_t threshold) {
  if (!IsByteMask(soft_mask)) return nullptr;
  RRECT area{};
  if (!IntersectRect(WholeImageRect(*soft_mask), soft_mask->clip_rect, area)) return nullptr;
  if (rect && !IntersectRect(area, *rect, area)) return nullptr;
  MaskHandle mask(RIPCreateMask(area.right - area.left + 1, area.top - area.bottom + 1));
  // Every value is at least 0: a threshold of 0 leaves the new mask all on.
  if (!mask || (threshold > 0 && !EncodeSoftMaskIntoMask(mask.get(), soft_mask, threshold, &area)))
    return nullptr;
  return mask.release();
}

// A soft mask laid over the plane with its pixel (0, 0) at `origin`, seen only inside `rect`.
struct Placed {
  _rimage* image;
  POINT origin;
  RRECT rect;  // plane pixels

  // Places the soft mask by `where` (null: at the origin, whole); false when nothing shows.
  bool Place(const RRECT* where) {
    const RRECT whole = WholeImageRect(*image);
    origin = where ? POINT{where->left, where->bottom} : POINT{0, 0};
    const RRECT reach = RectOfExtent(origin.x, origin.y, image->width, image->height);
    return IntersectRect(where ? *where : whole, reach, rect);
  }
  // Plane pixels x0 .. x0 + n - 1 of plane row y into `out`.
  bool Read(std::int32_t x0, std::int32_t y, std::int32_t n, std::uint8_t* out) const {
    return RIPGetImageData(image, x0 - origin.x, y - origin.y, n, 1, out) != 0;
  }
};

std::int32_t DoSoftMasksIntersect(_rimage* first, const RRECT* first_rect, _rimage* second,
                                  const RRECT* second_rect, const RRECT* area) {
  if (!IsByteMask(first) || !IsByteMask(second)) return 0;
  Placed a{first, {}, {}}, b{second, {}, {}};
  if (!a.Place(first_rect) || !b.Place(second_rect)) return 0;
  RRECT common{};
  if (!IntersectRect(a.rect, b.rect, common) || (area && !IntersectRect(common, *area, common))) return 0;
  const std::size_t width = std::size_t(common.right - common.left + 1);
  const std::size_t stride = (width + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> row_a(stride), row_b(stride);
  // Counted in 64 bits: the common rows may end on the last row of the plane.
  for (std::int64_t y = common.bottom; y <= common.top; ++y) {
    if (!a.Read(common.left, std::int32_t(y), std::int32_t(width), row_a.data()) ||
        !b.Read(common.left, std::int32_t(y), std::int32_t(width), row_b.data()))
      return 0;
    for (std::size_t i = 0; i < width; ++i) {
      if (row_a[i] && row_b[i]) return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPIsSoftMaskPixelON(_rimage* image, int32_t x, int32_t y, uint8_t threshold) {
  return rip::Door<int32_t>(0, [&] { return rip::IsSoftMaskPixelOn(image, x, y, threshold); });
}

extern "C" RIP_API int32_t RIPGetSoftMaskBBox(RRECT* out, _rimage* soft_mask) {
  return rip::Door<int32_t>(0, [&] { return rip::GetSoftMaskBBox(out, soft_mask); });
}

extern "C" RIP_API RMASK* RIPCreateMaskFromSoftMask(_rimage* soft_mask, const RRECT* rect,
                                                    uint8_t threshold) {
  return rip::Door<RMASK*>(nullptr, [&] { return rip::CreateMaskFromSoftMask(soft_mask, rect, threshold); });
}

extern "C" RIP_API int32_t RIPDoSoftmasksIntersect(_rimage* first, const RRECT* first_rect, _rimage* second,
                                                   const RRECT* second_rect, const RRECT* area) {
  return rip::Door<int32_t>(
      0, [&] { return rip::DoSoftMasksIntersect(first, first_rect, second, second_rect, area); });
}
