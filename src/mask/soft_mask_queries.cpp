// Questions put to soft masks: one pixel, the bounding box, a mask of the pixels at or above a
// threshold, and whether two soft masks overlap.
#include <algorithm>
#include <climits>
#include <vector>

#include "core/byte_scan.h"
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

// The box of the nonzero pixels found so far; empty while left > right.
struct FoundBox {
  RRECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

  bool Empty() const { return box.left > box.right; }
  bool Holds(const RRECT& r) const {
    return r.left >= box.left && r.right <= box.right && r.bottom >= box.bottom && r.top <= box.top;
  }
  void Add(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top) {
    box = RRECT{std::min(box.left, left), std::max(box.top, top), std::max(box.right, right),
                std::min(box.bottom, bottom)};
  }
};

// Widens `found` by the nonzero pixels of one locked tile's part `piece`, the tiles taken left
// to right and tile rows upwards. A row that lies within the rows found so far is read only
// right of the columns found so far: the rows above it were found in a tile to the left, which
// puts the box's left edge left of this tile.
void AddTilePiece(FoundBox& found, TILE& tile, const RRECT& piece) {
  if (const CLR_COLORSPEC* color = RIPGetTileColor(&tile)) {
    std::uint8_t pixel[8] = {};
    RIPGetPixelFromColorSpec(pixel, color);
    if (pixel[0] != 0) found.Add(piece.left, piece.right, piece.bottom, piece.top);
    return;
  }
  for (std::int32_t y = piece.bottom; y <= piece.top; ++y) {
    const std::uint8_t* row =
        tile.data + std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row + (piece.left - tile.rect.left);
    const std::int32_t width = piece.right - piece.left + 1;
    if (y < found.box.bottom || y > found.box.top) {
      const auto first = std::int32_t(FirstByteNot(row, 0, width));
      if (first < width)
        found.Add(piece.left + first, piece.left + std::int32_t(LastByteNot(row, 0, width)), y, y);
      continue;
    }
    const std::int32_t after = std::max(0, found.box.right + 1 - piece.left);
    if (after < width) {
      const auto last = std::int32_t(LastByteNot(row + after, 0, width - after));
      if (last >= 0) found.Add(piece.left + after + last, piece.left + after + last, y, y);
    }
  }
}

// The box of a soft mask's nonzero pixels within its clip rectangle, a tile at a time: a tile
// that the box found so far already holds is never locked, and a one-colour tile counts whole
// or not at all. The same answers as the image bounding box of the pixels outside 0 ... 0.
std::int32_t GetPixelBBox(RRECT& out, _rimage& soft_mask) {
  RRECT r{};
  if (!IntersectRect(WholeImageRect(soft_mask), soft_mask.clip_rect, r)) return 0;
  FoundBox found;
  for (std::int32_t y = r.bottom; y <= r.top;) {
    std::int32_t next_y = r.top + 1;
    for (std::int32_t x = r.left; x <= r.right;) {
      TILE* tile = GetTileRecordAt(&soft_mask, x, y);
      if (!tile) return 0;
      const RRECT piece{x, std::min(r.top, tile->rect.top), std::min(r.right, tile->rect.right), y};
      next_y = piece.top + 1;
      x = piece.right + 1;
      if (!found.Empty() && found.Holds(piece)) continue;
      ScopedTileLock lock(tile, kLockColorSpecRead);
      if (!lock) return 0;
      AddTilePiece(found, *tile, piece);
      if (!lock.Unlock()) return 0;
    }
    y = next_y;
  }
  if (found.Empty()) {
    out = RRECT{r.left, r.bottom, r.left - 1, r.bottom};
    return 0;
  }
  out = found.box;
  return 1;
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
  return GetPixelBBox(*out, *soft_mask);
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
