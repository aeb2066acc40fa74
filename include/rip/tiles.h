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

/* What the tile manager asks of the host's load callback. */
RIP_ENUM(TILELOADOPERATION, uint32_t){
    kTileLoad = 0,    /* fill the tile's pixels */
    kTileRelease = 1, /* the tile's pixels will never be asked for: it is overwritten or destroyed */
};

/* The host's load callback for images whose pixels it makes on demand. For kTileLoad,
 * `buffer` holds the tile's rows (the tile's bytes per row times the tile height of the
 * type, bottom row first) and *solid is nonzero: the host fills the rows and sets *solid to
 * 0, or writes one CLR_COLORSPEC (in the image's colour model) into the first 12 bytes and
 * leaves *solid set. For kTileRelease, `buffer` and `solid` are null. `tile_left` and
 * `tile_bottom` are the tile's lower-left pixel and `value` the image's load value. Calls
 * never overlap. Answer nonzero on success; a failed load leaves the tile zeroed. */
typedef uint32_t (*RIPTileLoadFn)(void* buffer, int32_t tile_left, int32_t tile_bottom, uint32_t* solid,
                                  TILELOADOPERATION operation, uintptr_t value);

/* Starts the process-wide tile manager, or counts one more user of the running one (whose
 * settings then stay). The budget of block memory is `memory_percent` percent of the physical
 * memory (capped by the process's memory limit) beyond 10,000,000 bytes, below 4 GiB and at
 * least 1 MiB. `tile_bytes` is the size of one block: at least 65 536 (the largest tile of any
 * type), at most 16 MiB (256 such tiles: more only wastes room in every block) and at most a
 * quarter of the budget, so that the blocks the start takes leave room for pixels.
 * `slots_per_chunk` (at least 1) blocks are mapped at a time, fewer when a chunk of that many
 * would pass the budget: no more than the budget is ever mapped for blocks. With `compress`, evicted blocks
 * are compressed. Evicted blocks go to files in one or two swap directories (null for none; at least one must
 * work). `unused` is ignored. Answers 1, or 0 with nothing started. */
RIP_API uint32_t RIPInitializeTileManager(uint32_t memory_percent, uint32_t unused, uint32_t tile_bytes,
                                          uint32_t slots_per_chunk, uint32_t compress,
                                          const char* swap_directory1, const char* swap_directory2,
                                          RIPTileLoadFn load_callback);
/* Ends one use of the tile manager; the last one frees it with every swap file. The host
 * destroys its tiled images first. Always 1. */
RIP_API uint32_t RIPShutdownTileManager(void);
/* 1 while the tile manager runs. */
RIP_API uint32_t RIPIsTileManagerActive(void);

/* Bytes of block memory mapped for tiles plus the bytes of single-block images; 0 without a
 * manager. */
RIP_API uint64_t RIPGetMemAllocated(void);
/* Bytes of the image's tiles now in memory (shared blocks only with `include_shared`), or
 * the data size of a single-block image. */
RIP_API uint64_t RIPGetMemUsed(_rimage* image, uint32_t include_shared);
/* Free bytes of the swap disks plus the physical memory available; 0.0 without a manager. */
RIP_API double RIPGetFreeVMBytes(void);
/* Free bytes of the swap disks; 0.0 without a manager. */
RIP_API double RIPGetFreeVMDiskBytes(void);
/* Gives back what the swap files can give back (they never shrink): 1. */
RIP_API uint32_t RIPCompactMemory(void);

/* Tile locks. While locked, tile->data holds the tile's pixels (bottom row first, rows of
 * tile->bytes_per_row bytes), except for a one-colour tile under a colour lock, whose colour
 * RIPGetTileColor tells instead. Every lock is undone by one RIPUnlockTile. A thread that
 * holds a read lock on a tile must not ask for a writing lock on it. A lock answers 0 when
 * memory, the swap disk or the host's load callback fails; the tile is then unchanged. */
RIP_API uint32_t RIPLockTile(TILE* tile);                  /* read and write */
RIP_API uint32_t RIPLockTileForRead(TILE* tile);           /* read */
RIP_API uint32_t RIPLockTileForColorSpecRead(TILE* tile);  /* read; a solid tile stays solid */
RIP_API uint32_t RIPLockTileForColorSpecWrite(TILE* tile); /* read and write; a solid tile stays solid */
/* Locks with a TILELOCKMODE; 0 for a null tile, a mode that neither reads nor writes, or bits
 * beyond kLockColorSpecWrite. */
RIP_API uint32_t RIPTileLock(TILE* tile, TILELOCKMODE mode);
/* Undoes one lock; 0 for a null tile or one that is not locked. */
RIP_API uint32_t RIPUnlockTile(TILE* tile);
/* 1 when the tile is locked or belongs to a single-block image. */
RIP_API uint32_t RIPIsTileLocked(TILE* tile);
/* The tile's one colour, or null when it is not one colour. The record belongs to the tile
 * and stays valid while the tile is locked. */
RIP_API const CLR_COLORSPEC* RIPGetTileColor(TILE* tile);
/* Makes the tile one colour, given in the image type's colour model. A caller that holds a
 * lock on the tile must hold a writing one. 1, or 0 on failure. */
RIP_API uint32_t RIPSetTileColor(TILE* tile, const CLR_COLORSPEC* color);
/* Has the host load every tile of the image that it has not loaded yet; 1, or 0 when a load
 * failed. */
RIP_API uint32_t RIPTouchAllNotLoadedTiles(_rimage* image);
/* The address of pixel (x, y) of a locked tile, counted from the tile's lower-left corner;
 * null outside the tile or the image. */
RIP_API uint8_t* RIPGetTileDataPtr(_rimage* image, TILE* tile, int32_t x, int32_t y);
/* The tile's pixels in the compressed form: a 16-bit method and a 16-bit predictor, then the
 * payload; or the raw bytes alone when coding would not make them smaller. `buffer` holds at
 * least the tile's bytes; *size receives the bytes written. 0 for a tile that never held
 * pixels, or on failure. */
RIP_API uint32_t RIPGetCompressedTileData(TILE* tile, uint8_t* buffer, uint32_t* size);

/* Tile walks for the host. A TILEREGION walks one image at a time and belongs to one thread.
 * `flags` of RIPInitTileRegion: kLockRead, kLockWrite or kLockReadWrite, with kLockColorSpec
 * to let solid tiles stay solid (0: no locks). Tiles at the region's edges that a write-only
 * walk covers only in part are locked for reading and writing, so that their other pixels
 * stay. A walk by tile rows locks every tile of a row (for reading with kLockRead, else for
 * reading and writing). Each step unlocks what the step before locked. */
RIP_API TILEREGION* RIPCreateTileParser(void); /* a new region, or null */
RIP_API void RIPDestroyTileParser(TILEREGION* region);
/* The first tile (or first tile of the first row group) under `rect`, locked; null when the
 * rectangle misses the image's clip rectangle (error 0) or on failure (error set). */
RIP_API TILE* RIPInitTileRegion(TILEREGION* region, _rimage* image, const RRECT* rect, uint32_t flags,
                                TILEWALKORDER order);
/* The next tile or row group; null at the end or on failure. */
RIP_API TILE* RIPGetNextTileGroup(TILEREGION* region);
/* Restarts a tile-by-tile walk at the top-left tile and walks rows downwards. */
RIP_API TILE* RIPInitTopToBottomTraversal(TILEREGION* region);
RIP_API TILE* RIPGetNextTileGroupTopToBottom(TILEREGION* region);
/* Ends the walk, unlocking what it holds: 1, or 0 when an unlock failed, the walk stopped at
 * a failed lock, or it was ended already. */
RIP_API uint32_t RIPUninitTileRegion(TILEREGION* region);
/* The rectangle of the current tile or group, within the region. */
RIP_API void RIPGetTileGroupBBox(const TILEREGION* region, RRECT* rect);
RIP_API int32_t RIPGetNumTilesInRegion(const TILEREGION* region);
/* `in` grown outwards to tile borders (it may then reach beyond the image); an image that is
 * not tiled gives `in`. */
RIP_API void RIPExpandRectToTileBoundaries(RRECT* out, const RRECT* in, const _rimage* image);
/* Copies `count` pixels of row y from column x on into `buffer`; 0 when they do not lie in the
 * image or a lock fails. Images of under 8 bits per pixel copy nothing. */
RIP_API uint32_t RIPTILECopyFromTiles(uint8_t* buffer, int32_t x, int32_t y, int32_t count, _rimage* image);

/* How RIPGetMaxBands cuts a rectangle. */
RIP_ENUM(TILEBANDDIRECTION, uint32_t){
    kBandsAlongX = 1, /* bands of tile columns */
    kBandsAlongY = 2, /* bands of tile rows */
};
/* The number of tile-aligned bands that `rect` can be cut into for `n` workers, and in
 * *direction how; 0 for n < 1. */
RIP_API int32_t RIPGetMaxBands(TILEBANDDIRECTION* direction, int32_t n, const RRECT* rect,
                               const _rimage* image);
/* Band i of n of `rect`, where `max` is the answer of RIPGetMaxBands: whole tiles, the first
 * band starting and the last ending with `rect`. */
RIP_API void RIPGetBand(int32_t i, int32_t n, int32_t max, TILEBANDDIRECTION direction, RRECT* out,
                        const RRECT* rect, const _rimage* image);

/* ---- Compression of tile blocks ----
 * A block is `size` bytes of pixels in rows of `row_bytes` bytes. A predictor first turns
 * the pixels into differences in place, then a method codes the result. The caller keeps
 * the method and predictor codes beside the payload. */

/* How a block's bytes are coded. */
RIP_ENUM(COMPRESSIONMETHOD, uint16_t){
    kCompressionNone = 0,            /* no method: the block is kept raw */
    kCompressionStored = 1,          /* the bytes unchanged; no coded size */
    kCompressionLzw = 2,             /* LZW codes of 9 to 12 bits */
    kCompressionSolid = 4,           /* the block's one colour, a 12-byte CLR_COLORSPEC; decoding only */
    kCompressionPackedResiduals = 5, /* small differences packed in groups of one bit width */
};

/* How the pixels are turned into differences before coding. */
RIP_ENUM(COMPRESSIONPREDICTOR, uint16_t){
    kPredictorNone = 0, kPredictorHorizontal = 1, /* each sample minus the one before it in its channel */
    kPredictorVertical = 2,                       /* each row minus the row before it */
    kPredictorCombined = 3,                       /* the first row horizontal, every other row vertical */
};

/* The buffers of one compressor. One thread uses a context at a time. */
typedef struct COMPRESSIONCONTEXT COMPRESSIONCONTEXT;

/* Makes a compression context, owned by the caller; null when memory runs out. */
RIP_API COMPRESSIONCONTEXT* RIPCompressionInit(void);

/* Frees a context and its buffers; a null context is ignored. */
RIP_API void RIPCompressionTerm(COMPRESSIONCONTEXT* context);

/* Compresses `size` bytes of `src`, pixels of `bits_per_pixel` bits (1, 8, 16, 24, 32, 48 or
 * 64), into `dst`, which must hold size * 3 / 2 + size / 1024 + 16 bytes. Answers the payload
 * bytes, or -1: a null context, another depth, a size or row length under 1, and the stored
 * method (which copies the block to `dst`) or any method that cannot code the block. `src`
 * is left predicted: decompress the payload to get the pixels back. The combined predictor
 * zeroes the bytes after the last whole row. */
RIP_API int32_t RIPCompress(COMPRESSIONCONTEXT* context, uint8_t* dst, uint8_t* src, int32_t row_bytes,
                            int32_t bits_per_pixel, int32_t size, COMPRESSIONPREDICTOR predictor,
                            COMPRESSIONMETHOD method);

/* Decompresses a payload of `src_size` bytes into exactly `dst_size` bytes of `dst` and
 * undoes the predictor (a solid colour gives its pixels whatever the predictor). Answers 1, or -1 for a null
 * context, an unknown depth or method, or a payload that does not give exactly `dst_size` bytes; `dst` may
 * then hold anything. No byte outside either buffer is touched, whatever the payload holds. */
RIP_API int32_t RIPDecompress(COMPRESSIONCONTEXT* context, uint8_t* dst, const uint8_t* src,
                              int32_t row_bytes, int32_t bits_per_pixel, int32_t src_size, int32_t dst_size,
                              COMPRESSIONPREDICTOR predictor, COMPRESSIONMETHOD method);

RIP_END_DECLS

#endif /* RIP_TILES_H */
