// Walks over the tiles under a rectangle: tile by tile, by tile rows or by tile columns, each
// tile locked while it is the current one and unlocked when the walk moves on.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/tiles.h"

namespace rip {

void ResetTileRegion(TILEREGION& region);

// Tile by tile: columns left to right, tile rows upwards. Each answers the tile it locked,
// or null at the end or on failure (the region's error tells which).
TILE* BeginTileWalk(TILEREGION& region, _rimage* image, const RRECT& rect, std::uint32_t mode);
TILE* NextTileInWalk(TILEREGION& region);
// False when the walk stopped at a failed lock or unlock, or was ended already.
bool EndTileWalk(TILEREGION& region);

// By tile rows: a group is every tile of one tile row under the region.
TILE* BeginTileRowWalk(TILEREGION& region, _rimage* image, const RRECT& rect, bool lock_now,
                       std::uint32_t mode);
TILE* NextTileRowInWalk(TILEREGION& region);
// The group of tile row y / tile height, locked; null outside the region's rows.
TILE* GetTileRowAtY(TILEREGION& region, std::int32_t y);
bool EndTileRowWalk(TILEREGION& region);

// By tile columns; answers the column's bottom tile.
TILE* BeginTileColumnWalk(TILEREGION& region, _rimage* image, const RRECT& rect, std::uint32_t mode);
TILE* NextTileColumnInWalk(TILEREGION& region);
TILE* GetTileColumnAtX(TILEREGION& region, std::int32_t x);
bool EndTileColumnWalk(TILEREGION& region);

bool EndAllTileWalks(TILEREGION* region);

// The intersection of two rectangles; false when it is empty.
bool IntersectRect(const RRECT& a, const RRECT& b, RRECT& out);

}  // namespace rip
