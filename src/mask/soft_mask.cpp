#include "mask/soft_mask.h"

#include <cstring>
#include <optional>

#include "color/byte_rows.h"
#include "mask/rle_encode.h"
#include "rip/tiles.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {

bool IsByteMask(const _rimage* image) {
  return image && (image->type == kImageSoftMask8 || image->type == kImageGray8) && image->planes == 1 &&
         image->bits_per_plane == 8 && image->tiles;
}

bool RefreshSoftMaskEncoding(_rimage& soft_mask, const RRECT* rect) {
  if (!soft_mask.rle_mask) return true;
  RRECT area = WholeImageRect(soft_mask);
  if (rect && !IntersectRect(*rect, area, area)) return true;
  if (EncodeImageRLEMaskRect(&soft_mask, &area)) return true;
  FreeImageRLEMask(&soft_mask);
  return false;
}

namespace {

// The t for which the map sends every byte of at least t to 255 and the others to 0, if it is
// one; 256 when it sends everything to 0.
std::optional<std::uint32_t> ThresholdOf(const ByteMap& map) {
  std::uint32_t t = 0;
  while (t < 256 && map[t] == 0) ++t;
  for (std::uint32_t b = t; b < 256; ++b) {
    if (map[b] != 255) return std::nullopt;
  }
  return t;
}

}  // namespace

bool MapSoftMaskBytes(_rimage& soft_mask, const RRECT& area, const ByteMap& map, RowProgress& progress) {
  // A threshold runs as a comparison of many bytes at a time, through the processor's widest
  // road of the byte rows.
  const std::optional<std::uint32_t> threshold = ThresholdOf(map);
  const ThresholdRowFn threshold_row = ActiveByteRows().threshold_bytes;
  const auto map_row = [&](std::uint8_t* row, std::int32_t n) {
    if (threshold == 256u) {
      std::memset(row, 0, std::size_t(n));
    } else if (threshold) {
      threshold_row(std::uint32_t(n), row, std::uint8_t(*threshold));
    } else {
      for (std::int32_t x = 0; x < n; ++x) row[x] = map[row[x]];
    }
  };
  TileWalk walk(soft_mask, area, kLockNone);
  for (const TilePiece& piece : walk) {
    TILE* tile = piece.tile;
    std::optional<ScopedTileLock> lock;
    lock.emplace(tile, kLockColorSpecWrite);
    if (!*lock) return false;
    if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
      const std::uint8_t was = color->components.bytes[0], now = map[was];
      const bool whole = piece.rect.left == tile->rect.left && piece.rect.right == tile->rect.right &&
                         piece.rect.bottom == tile->rect.bottom && piece.rect.top == tile->rect.top;
      if (now == was || whole) {
        const CLR_COLORSPEC grey = GraySpec(now);
        if (now != was && !RIPSetTileColor(tile, &grey)) return false;
        if (!lock->Unlock() || !progress.Advance(std::uint32_t(piece.Height()))) return false;
        continue;
      }
      // Part of a one-colour tile changes: it needs its pixels.
      if (!lock->Unlock()) return false;
      lock.emplace(tile, kLockReadWrite);
      if (!*lock) return false;
    }
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) map_row(piece.Row(y), piece.Width());
    if (!lock->Unlock() || !progress.Advance(std::uint32_t(piece.Height()))) return false;
  }
  return walk.Succeeded();
}

}  // namespace rip
