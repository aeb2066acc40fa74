/* Tiles, their lock modes, and walks over the tiles under a rectangle. */
#ifndef RIP_TILES_H
#define RIP_TILES_H

#include "rip/forward.h"
#include "rip/image.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* What a tile lock asks for. With kLockColorSpec a one-colour tile may stay one colour
 * without pixels: the caller reads or sets its colour instead. */
RIP_ENUM(TILELOCKMODE, uint32_t){
    kLockNone = 0,           kLockRead = 1, /* the old pixels are wanted */
    kLockWrite = 2,                         /* the pixels will change; alone, every pixel is rewritten */
    kLockReadWrite = 3,      kLockColorSpec = 4, kLockColorSpecRead = 5, kLockColorSpecWriteOnly = 6,
    kLockColorSpecWrite = 7,
};

/* The order of a tile walk. */
RIP_ENUM(TILEWALKORDER, uint32_t){
    kTileWalkTiles = 0, /* tile by tile */
    kTileWalkRows = 1,  /* a tile row at a time */
};

/* Why a tile walk stopped. */
RIP_ENUM(TILEREGIONERROR, uint32_t){
    kTileRegionOk = 0, kTileRegionLockFailed = 3, kTileRegionUnlockFailed = 4,
    kTileRegionBadArguments = 6, /* no tiles, or a region beyond the tile grid */
};

/* A busy count through which threads take turns on a tile or block; waiters sleep on a
 * pooled event. Used by the library only. */
struct TILEGATE {
  int32_t busy;
  TILELOCKOBJECT* lock_object; /* left while a thread waits */
  TILEEVENT* event;            /* null while nobody waits */
  int32_t waiters;
};

/* One tile of an image's tile array. Reach its pixels only through the tile locks: `data`
 * is valid while the tile is locked. The image owns its tiles. */
struct TILE {
  TILEBLOCK* block; /* null for the one tile of a single-block image */
  uint8_t* data;    /* the pixels, bottom row first */
  RRECT rect;       /* the image pixels the tile covers, clipped to the image */
  int32_t lock_count;
  uint32_t bytes_per_row;
  IMAGETYPE image_type;
  TILEEVENT* unlock_event; /* a writer waits here for the locks to end; null if none */
  int32_t unlock_waiters;
  TILEGATE gate;
};

/* The state of a walk over the tiles under a rectangle, each tile locked while it is the
 * current one. Made by RIPCreateTileParser and freed by RIPDestroyTileParser. */
struct TILEREGION {
  _rimage* image;
  RRECT region;         /* the caller's rectangle within the clip rectangle */
  int32_t first_column; /* the tile grid under the region */
  int32_t last_row;
  int32_t last_column;
  int32_t first_row;
  int32_t current_column;
  int32_t current_row;
  RRECT group;          /* the current tile or group of tiles */
  TILE* tile;           /* the current tile */
  TILE* row_first_tile; /* the first tile of the current row group */
  int32_t tiles_per_group;
  TILE** column_group; /* into the image's tile rows, at the first row */
  int32_t column_index;
  TILELOCKMODE lock_mode;
  TILELOCKMODE partial_lock_mode; /* for tiles only partly inside the region */
  uint32_t group_lock_failed;
  TILEWALKORDER order;
  TILEREGIONERROR error;
};

RIP_END_DECLS

#endif /* RIP_TILES_H */
