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
