/*
 * Walks the tiles that a rectangle touches, holding one tile, one tile row or one tile column at a
 * time. A begin call resets the region record, clips the rectangle and works out the tile range; a
 * next call unlocks what is held before it locks more; an end call unlocks the rest. The record
 * carries this state between calls, so it serves one walk at a time. Other functions here copy
 * pixels out of tiles and split rectangles into bands along tile edges.
 */
#include "tiles/tile_region.h"

#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "platform/allocation.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

// group_lock_failed holds this once a walk was ended, so that a second end answers false.
constexpr std::uint32_t kWalkEnded = 2;

bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A mode with neither read nor write becomes kLockNone, and the walk then hands out tiles without
// locking them. The write modes other than kLockReadWrite also get a partial mode of
// kLockReadWrite, for tiles that cross the region's edge.
void SetLockMode(TILEREGION& region, std::uint32_t mode) {
  mode &= kLockColorSpecWrite;
  if (!(mode & kLockReadWrite)) mode = kLockNone;
  region.lock_mode = TILELOCKMODE(mode);
  region.partial_lock_mode =
      mode == kLockWrite || mode == kLockColorSpecWriteOnly || mode == kLockColorSpecWrite ? kLockReadWrite
                                                                                           : kLockNone;
}

TILE& TileAt(const TILEREGION& region, std::int32_t column, std::int32_t row) {
  return region.image->tiles[row][column];
}

// Locks a tile of the walk: a tile only partly inside the region keeps its other pixels.
bool LockWalkTile(const TILEREGION& region, TILE& tile) {
  if (region.lock_mode == kLockNone) return true;
  RRECT inside;
  IntersectRect(tile.rect, region.region, inside);
  // With tiles 32 wide and a region starting at x = 10, the first tile's overlap begins at 10 and
  // not at 0, so a write walk locks that tile for reading as well.
  const std::uint32_t mode = region.partial_lock_mode != kLockNone && !SameRect(inside, tile.rect)
                                 ? region.partial_lock_mode
                                 : region.lock_mode;
  return LockTileWithMode(&tile, mode);
}

bool UnlockWalkTile(const TILEREGION& region, TILE& tile) {
  return region.lock_mode == kLockNone || RIPUnlockTile(&tile);
}

// Clips the rectangle and finds the tile range; false (with the error set when the arguments
// are bad) when there is nothing to walk.
bool SetUpRegion(TILEREGION& region, _rimage* image, const RRECT& rect) {
  region.image = image;
  if (!image || image->tile_width < 1 || image->tile_height < 1 || !image->tiles) {
    region.error = kTileRegionBadArguments;
    return false;
  }
  const RRECT whole{0, image->height - 1, image->width - 1, 0};
  RRECT clip;
  // A rectangle that misses the clip area or the image returns false without setting an error,
  // unlike bad arguments.
  if (!IntersectRect(rect, image->clip_rect, clip) || !IntersectRect(clip, whole, region.region))
    return false;
  // Rows count upward from the bottom edge. With tiles 32 wide, a region from x = 40 to 99 covers
  // columns 1 to 3. The clip to the image has removed negative coordinates, so these divisions
  // round down.
  region.first_column = region.region.left / image->tile_width;
  region.last_column = region.region.right / image->tile_width;
  region.first_row = region.region.bottom / image->tile_height;
  region.last_row = region.region.top / image->tile_height;
  if (region.last_column >= image->tile_columns || region.last_row >= image->tile_rows) {
    region.error = kTileRegionBadArguments;
    return false;
  }
  return true;
}

// The group is filled before the lock, so it is set even when the lock fails. region.tile is set
// after a successful step and tells UnlockHeldTile that a tile is held. The top-to-bottom calls
// pass false for record_error and leave region.error as it was.
TILE* LockCurrentTile(TILEREGION& region, bool record_error) {
  TILE& tile = TileAt(region, region.current_column, region.current_row);
  IntersectRect(tile.rect, region.region, region.group);
  if (!LockWalkTile(region, tile)) {
    if (record_error) region.error = kTileRegionLockFailed;
    region.tile = nullptr;
    return nullptr;
  }
  region.tile = &tile;
  return &tile;
}

bool UnlockHeldTile(TILEREGION& region, bool record_error) {
  if (!region.tile) return true;
  TILE* tile = region.tile;
  // Cleared before the unlock, so that a later call doesn't try a failed unlock again.
  region.tile = nullptr;
  if (UnlockWalkTile(region, *tile)) return true;
  if (record_error) region.error = kTileRegionUnlockFailed;
  return false;
}

// Goes on past a failure so that the remaining tiles are still released. A row is one run of
// records starting at first; a column has one record in each row's array, so it is found through
// first_row and column_index, and first isn't used.
bool UnlockGroup(TILEREGION& region, TILE* first, std::int32_t count, std::int32_t stride_row) {
  bool unlocked = true;
  for (std::int32_t i = 0; i < count; ++i) {
    TILE& tile = stride_row ? region.image->tiles[region.first_row + i][region.column_index] : first[i];
    if (!UnlockWalkTile(region, tile)) unlocked = false;
  }
  if (!unlocked) region.error = kTileRegionUnlockFailed;
  return unlocked;
}

}  // namespace

// Edges are inclusive, so sharing a single pixel counts as an overlap. Without an overlap, out is
// still written and is inverted in at least one direction.
bool IntersectRect(const RRECT& a, const RRECT& b, RRECT& out) {
  out.left = std::max(a.left, b.left);
  out.right = std::min(a.right, b.right);
  out.bottom = std::max(a.bottom, b.bottom);
  out.top = std::min(a.top, b.top);
  return out.left <= out.right && out.bottom <= out.top;
}

void ResetTileRegion(TILEREGION& region) { region = TILEREGION{}; }

// Hands out the bottom left tile first, already locked. Null can mean an empty overlap as well as
// a failure; region.error is set for the failures.
TILE* BeginTileWalk(TILEREGION& region, _rimage* image, const RRECT& rect, std::uint32_t mode) {
  ResetTileRegion(region);
  if (!SetUpRegion(region, image, rect)) return nullptr;
  region.current_column = region.first_column;
  region.current_row = region.first_row;
  SetLockMode(region, mode);
  return LockCurrentTile(region, true);
}

TILE* NextTileInWalk(TILEREGION& region) {
  if (!region.image || region.group_lock_failed == kWalkEnded) return nullptr;
  if (!UnlockHeldTile(region, true)) return nullptr;
  // Goes left to right, then up: with columns 1 to 3, column 3 of row 0 is followed by column 1 of
  // row 1.
  if (++region.current_column > region.last_column) {
    region.current_column = region.first_column;
    ++region.current_row;
  }
  if (region.current_row > region.last_row) return nullptr;
  return LockCurrentTile(region, true);
}

bool EndTileWalk(TILEREGION& region) {
  if (region.group_lock_failed == kWalkEnded) return false;
  region.group_lock_failed = kWalkEnded;
  // No tile held, a recorded error and a current row still in range mean that the walk stopped on
  // a failed lock or unlock, so the end answers false. A walk that ran past last_row isn't caught
  // here.
  if (region.lock_mode != kLockNone && !region.tile && region.image &&
      region.current_row >= region.first_row && region.current_row <= region.last_row &&
      region.error != kTileRegionOk) {
    return false;
  }
  return UnlockHeldTile(region, true);
}

// Null without lock_now isn't a failure: the range and mode are ready, and GetTileRowAtY can pick
// a row.
TILE* BeginTileRowWalk(TILEREGION& region, _rimage* image, const RRECT& rect, bool lock_now,
                       std::uint32_t mode) {
  ResetTileRegion(region);
  region.current_column = -1;
  region.current_row = -1;
  if (!SetUpRegion(region, image, rect)) return nullptr;
  region.group.left = region.region.left;
  region.group.right = region.region.right;
  region.tiles_per_group = region.last_column - region.first_column + 1;
  SetLockMode(region, mode);
  if (!lock_now) return nullptr;
  // NextTileRowInWalk steps up before it locks, so the start is one below the first row.
  region.current_row = region.first_row - 1;
  return NextTileRowInWalk(region);
}

TILE* NextTileRowInWalk(TILEREGION& region) {
  if (!region.image || region.group_lock_failed) return nullptr;
  if (region.row_first_tile) {
    TILE* held = region.row_first_tile;
    region.row_first_tile = nullptr;
    if (!UnlockGroup(region, held, region.tiles_per_group, 0)) return nullptr;
  }
  if (++region.current_row > region.last_row) return nullptr;
  TILE* first = &TileAt(region, region.first_column, region.current_row);
  for (std::int32_t i = 0; i < region.tiles_per_group; ++i) {
    if (!LockWalkTile(region, first[i])) {
      // The i tiles locked so far are released, so that a failed row isn't left half locked. The
      // value 1 stops later steps and makes EndTileRowWalk answer false.
      region.error = kTileRegionLockFailed;
      region.group_lock_failed = 1;
      UnlockGroup(region, first, i, 0);
      return nullptr;
    }
  }
  region.row_first_tile = first;
  region.group.top = first->rect.top;
  region.group.bottom = first->rect.bottom;
  return first;
}

// Jumps to the row that contains y: with tiles 32 high, y = 70 is row 2. A row already held comes
// back without a new lock. Negative y is turned away first, since -5 / 32 would give row 0.
TILE* GetTileRowAtY(TILEREGION& region, std::int32_t y) {
  if (!region.image || y < 0) return nullptr;
  const std::int32_t row = y / region.image->tile_height;
  if (row < region.first_row || row > region.last_row) return nullptr;
  if (region.row_first_tile && region.current_row == row) return region.row_first_tile;
  region.current_row = row - 1;
  return NextTileRowInWalk(region);
}

// A second end, or an end after a failed row lock, answers false; the region has no held row in
// either case.
bool EndTileRowWalk(TILEREGION& region) {
  if (region.group_lock_failed) return false;
  region.group_lock_failed = kWalkEnded;
  if (!region.row_first_tile) return true;
  TILE* held = region.row_first_tile;
  region.row_first_tile = nullptr;
  return UnlockGroup(region, held, region.tiles_per_group, 0);
}

// Returns null even on success, with nothing locked yet; NextTileColumnInWalk or GetTileColumnAtX
// delivers the first column.
TILE* BeginTileColumnWalk(TILEREGION& region, _rimage* image, const RRECT& rect, std::uint32_t mode) {
  ResetTileRegion(region);
  region.current_row = -1;
  region.current_column = -1;
  if (!SetUpRegion(region, image, rect)) return nullptr;
  region.tiles_per_group = region.last_row - region.first_row + 1;
  region.group.top = region.region.top;
  region.group.bottom = region.region.bottom;
  region.current_column = region.first_column - 1;
  SetLockMode(region, mode);
  return nullptr;
}

TILE* NextTileColumnInWalk(TILEREGION& region) {
  if (!region.image || region.group_lock_failed) return nullptr;
  if (region.column_group) {
    region.column_group = nullptr;
    if (!UnlockGroup(region, nullptr, region.tiles_per_group, 1)) return nullptr;
  }
  if (++region.current_column > region.last_column) return nullptr;
  // Set before the locking loop, because UnlockGroup finds the column through it when a lock fails
  // partway.
  region.column_index = region.current_column;
  for (std::int32_t i = 0; i < region.tiles_per_group; ++i) {
    if (!LockWalkTile(region, TileAt(region, region.current_column, region.first_row + i))) {
      region.error = kTileRegionLockFailed;
      region.group_lock_failed = 1;
      UnlockGroup(region, nullptr, i, 1);
      return nullptr;
    }
  }
  // Serves as the mark that a column is held; the tiles themselves are found through column_index.
  region.column_group = &region.image->tiles[region.first_row];
  TILE& bottom = TileAt(region, region.current_column, region.first_row);
  region.group.left = bottom.rect.left;
  region.group.right = bottom.rect.right;
  return &bottom;
}

TILE* GetTileColumnAtX(TILEREGION& region, std::int32_t x) {
  if (!region.image || x < 0) return nullptr;
  const std::int32_t column = x / region.image->tile_width;
  if (column < region.first_column || column > region.last_column) return nullptr;
  if (region.column_group && region.current_column == column)
    return &TileAt(region, column, region.first_row);
  if (region.column_group) {
    region.column_group = nullptr;
    if (!UnlockGroup(region, nullptr, region.tiles_per_group, 1)) return nullptr;
  }
  region.current_column = column - 1;
  return NextTileColumnInWalk(region);
}

bool EndTileColumnWalk(TILEREGION& region) {
  if (region.group_lock_failed) return false;
  region.group_lock_failed = kWalkEnded;
  if (!region.column_group) return true;
  region.column_group = nullptr;
  return UnlockGroup(region, nullptr, region.tiles_per_group, 1);
}

// The unlocking call stands before the && so that it runs even after an earlier failure. With
// nothing held the answer is true.
bool EndAllTileWalks(TILEREGION* region) {
  if (!region) return false;
  bool ended = true;
  if (region->tile) ended = UnlockHeldTile(*region, true) && ended;
  if (region->row_first_tile) ended = EndTileRowWalk(*region) && ended;
  if (region->column_group) ended = EndTileColumnWalk(*region) && ended;
  return ended;
}

namespace {

// Flags without a read or write bit give kLockNone, whatever the colour bit says.
std::uint32_t LockModeFromFlags(std::uint32_t flags) {
  const bool color = flags & kLockColorSpec;
  switch (flags & kLockReadWrite) {
    case kLockRead:
      return color ? kLockColorSpecRead : kLockRead;
    case kLockWrite:
      return color ? kLockColorSpecWriteOnly : kLockWrite;
    case kLockReadWrite:
      return color ? kLockColorSpecWrite : kLockReadWrite;
    default:
      return kLockNone;
  }
}

// Counts the tiles touched by an inclusive span: with size 32, the span 10 to 70 widens to 0 up to
// 96, which is 3 tiles. The 64-bit sums keep the rounding up from overflowing.
std::int32_t BandCount(std::int32_t low, std::int32_t high, std::int32_t size) {
  const std::int64_t end = (std::int64_t{high} + 1 + size - 1) / size * size;
  const std::int64_t start = std::int64_t{low} - low % size;
  return std::int32_t((end - start) / size);
}

// Copies part of one pixel row, which may cross several tiles but not the image's right edge. A
// tile that fails to lock or unlock ends the copy with 0, and what was copied before stays in the
// buffer.
std::uint32_t CopyFromTiles(std::uint8_t* buffer, std::int32_t x, std::int32_t y, std::int32_t count,
                            _rimage* image) {
  if (!image || !buffer || x < 0 || y < 0 || x >= image->width || y >= image->height || count < 0) return 0;
  if (std::int64_t{x} + count > image->width) return 0;
  TILE* tile = GetTileRecordAt(image, x, y);
  if (!tile) return 0;
  const std::int32_t bytes_per_pixel = std::int32_t(image->planes * image->bits_per_plane) / 8;
  if (count == 0 || bytes_per_pixel == 0) return 1;
  const std::int32_t row = y / image->tile_height;
  for (std::int32_t column = x / image->tile_width; count > 0; ++column) {
    TILE& current = image->tiles[row][column];
    if (!LockTileWithMode(&current, kLockRead)) return 0;
    const std::int32_t from = x - current.rect.left;
    // With tiles 32 wide, x = 30 and count = 40, the steps take 2, 32 and 6 pixels.
    const std::int32_t take = std::min(count, current.rect.right - x + 1);
    // The data begins with the tile's bottom row, so the row offset counts up from rect.bottom.
    std::memcpy(buffer,
                current.data + std::size_t(y - current.rect.bottom) * current.bytes_per_row +
                    std::size_t(from) * bytes_per_pixel,
                std::size_t(take) * bytes_per_pixel);
    if (!RIPUnlockTile(&current)) return 0;
    buffer += std::size_t(take) * bytes_per_pixel;
    x += take;
    count -= take;
  }
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API TILEREGION* RIPCreateTileParser(void) {
  return rip::Door<TILEREGION*>(nullptr, []() -> TILEREGION* {
    auto* region = static_cast<TILEREGION*>(rip::Calloc(1, sizeof(TILEREGION)));
    return region;
  });
}

// Frees the record alone. Tiles still held stay locked, so RIPUninitTileRegion has to end the walk
// first.
extern "C" RIP_API void RIPDestroyTileParser(TILEREGION* region) {
  rip::Door([&] { rip::Free(region); });
}

extern "C" RIP_API TILE* RIPInitTileRegion(TILEREGION* region, _rimage* image, const RRECT* rect,
                                           uint32_t flags, TILEWALKORDER order) {
  return rip::Door<TILE*>(nullptr, [&]() -> TILE* {
    if (!region || !rect) return nullptr;
    if (order == kTileWalkRows) {
      // The row walk uses two modes: read for read-only flags, and read and write for anything
      // else, even no flags.
      TILE* first = rip::BeginTileRowWalk(*region, image, *rect, true,
                                          (flags & kLockReadWrite) == kLockRead ? kLockRead : kLockReadWrite);
      // Set after the begin call, which resets the whole record and would wipe it.
      region->order = kTileWalkRows;
      return first;
    }
    TILE* first = rip::BeginTileWalk(*region, image, *rect,
                                     order == kTileWalkTiles ? rip::LockModeFromFlags(flags) : kLockRead);
    region->order = kTileWalkTiles;
    return first;
  });
}

extern "C" RIP_API TILE* RIPGetNextTileGroup(TILEREGION* region) {
  return rip::Door<TILE*>(nullptr, [&]() -> TILE* {
    if (!region) return nullptr;
    return region->order == kTileWalkRows ? rip::NextTileRowInWalk(*region) : rip::NextTileInWalk(*region);
  });
}

// Restarts a single-tile walk at the top left, which is last_row because rows count from the
// bottom. RIPInitTileRegion has to come first; the tile it left locked is released here.
extern "C" RIP_API TILE* RIPInitTopToBottomTraversal(TILEREGION* region) {
  return rip::Door<TILE*>(nullptr, [&]() -> TILE* {
    if (!region || region->order != kTileWalkTiles || !region->image || region->group_lock_failed)
      return nullptr;
    if (!rip::UnlockHeldTile(*region, false)) return nullptr;
    region->current_column = region->first_column;
    region->current_row = region->last_row;
    if (region->last_row < region->first_row || region->last_column < region->first_column) return nullptr;
    return rip::LockCurrentTile(*region, false);
  });
}

extern "C" RIP_API TILE* RIPGetNextTileGroupTopToBottom(TILEREGION* region) {
  return rip::Door<TILE*>(nullptr, [&]() -> TILE* {
    if (!region || !region->image || region->group_lock_failed) return nullptr;
    if (!rip::UnlockHeldTile(*region, false)) return nullptr;
    // Columns still run left to right; the row alone goes down.
    if (++region->current_column > region->last_column) {
      region->current_column = region->first_column;
      --region->current_row;
    }
    if (region->current_row < region->first_row) return nullptr;
    return rip::LockCurrentTile(*region, false);
  });
}

extern "C" RIP_API uint32_t RIPUninitTileRegion(TILEREGION* region) {
  return rip::Door<uint32_t>(0, [&]() -> uint32_t {
    if (!region) return 0;
    return (region->order == kTileWalkRows ? rip::EndTileRowWalk(*region) : rip::EndTileWalk(*region)) ? 1
                                                                                                       : 0;
  });
}

// For a single tile, this is its part inside the region. For a tile row, left and right are
// clipped, but top and bottom are those of the full tiles.
extern "C" RIP_API void RIPGetTileGroupBBox(const TILEREGION* region, RRECT* rect) {
  if (region && rect) *rect = region->group;
}

extern "C" RIP_API int32_t RIPGetNumTilesInRegion(const TILEREGION* region) {
  if (!region) return 0;
  return (region->last_row - region->first_row + 1) * (region->last_column - region->first_column + 1);
}

extern "C" RIP_API void RIPExpandRectToTileBoundaries(RRECT* out, const RRECT* in, const _rimage* image) {
  if (!out || !in || !image) return;
  if (image->memory_type != kMemoryTiled || image->tile_width < 1 || image->tile_height < 1) {
    *out = *in;
    return;
  }
  const std::int32_t w = image->tile_width;
  const std::int32_t h = image->tile_height;
  // Copied first, so that in and out may be the same rectangle.
  const RRECT from = *in;
  // With tiles 32 wide, left 40 moves to 32 and right 70 to 95, while right 63 already ends a tile
  // and stays.
  out->left = from.left / w * w;
  out->right = (from.right + w) / w * w - 1;
  out->top = (from.top + h) / h * h - 1;
  out->bottom = from.bottom / h * h;
}

extern "C" RIP_API uint32_t RIPTILECopyFromTiles(uint8_t* buffer, int32_t x, int32_t y, int32_t count,
                                                 _rimage* image) {
  return rip::Door<uint32_t>(0, [&] { return rip::CopyFromTiles(buffer, x, y, count, image); });
}

// Answers how many tiles the rectangle spans in the chosen direction. X is taken when its count
// divides evenly by n; otherwise Y, if its count divides evenly or is at least as large. With 6
// columns, 8 rows and n = 4, the answer is 8 along Y.
extern "C" RIP_API int32_t RIPGetMaxBands(TILEBANDDIRECTION* direction, int32_t n, const RRECT* rect,
                                          const _rimage* image) {
  if (!direction || n < 1 || !rect || !image || image->tile_width < 1 || image->tile_height < 1) return 0;
  const std::int32_t rows = rip::BandCount(rect->bottom, rect->top, image->tile_height);
  const std::int32_t columns = rip::BandCount(rect->left, rect->right, image->tile_width);
  if (columns % n == 0) {
    *direction = kBandsAlongX;
    return columns;
  }
  if (rows % n == 0 || columns <= rows) {
    *direction = kBandsAlongY;
    return rows;
  }
  *direction = kBandsAlongX;
  return columns;
}

// Band i takes the tiles from i * max / n up to, but not including, (i + 1) * max / n, so
// neighbouring bands share no pixel. With max 6, n 4, tiles 32 wide and a left edge of 10, band 0
// is 10 to 31, band 1 is 32 to 95 and band 2 is 96 to 127. The max and direction have to match the
// rectangle, as RIPGetMaxBands returns them.
extern "C" RIP_API void RIPGetBand(int32_t i, int32_t n, int32_t max, TILEBANDDIRECTION direction, RRECT* out,
                                   const RRECT* rect, const _rimage* image) {
  if (!out || !rect) return;
  *out = *rect;
  if (n < 2 || !image || image->tile_width < 1 || image->tile_height < 1) return;
  const bool along_y = direction == kBandsAlongY;
  const std::int32_t size = along_y ? image->tile_height : image->tile_width;
  const std::int32_t low = along_y ? rect->bottom : rect->left;
  const std::int32_t high = along_y ? rect->top : rect->right;
  const std::int32_t base = low - low % size;
  std::int32_t band_low = std::int32_t(std::int64_t{i} * max / n) * size + base;
  std::int32_t band_high = std::int32_t(std::int64_t{i + 1} * max / n) * size + base - 1;
  // The outer bands end at the rectangle's own edges, which need not lie on tile edges.
  if (i == 0) band_low = low;
  if (i == n - 1) band_high = high;
  // With fewer tiles than bands, a band's first tile may begin before the rectangle: a band
  // never reaches beyond it (an empty band then has its high end below its low end).
  band_low = std::max(band_low, low);
  band_high = std::min(band_high, high);
  (along_y ? out->bottom : out->left) = band_low;
  (along_y ? out->top : out->right) = band_high;
}
