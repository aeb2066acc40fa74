/* The image record and the image types. */
#ifndef RIP_IMAGE_H
#define RIP_IMAGE_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* The pixel format of an image. Multi-byte channels are little-endian; rows are stored
 * bottom row first. */
RIP_ENUM(IMAGETYPE, int32_t){
    kImageRgb24 = 1,            /* bytes blue, green, red */
    kImageCmyk32 = 3,           /* bytes C, M, Y, K; 0 is no ink */
    kImageGray8 = 5,            /* one grey byte */
    kImageBlackWhite1 = 6,      /* one bit, most significant first; a set bit is white */
    kImageCreatePaletted8 = 8,  /* creation only: a paletted 8-bit image with a new display palette */
    kImageCreatePaletted4 = 9,  /* creation only: a paletted 4-bit image with a new 16-colour palette */
    kImagePaletted = 10,        /* palette indices of 1, 4 or 8 bits */
    kImageLab24 = 11,           /* bytes L, a, b */
    kImageRgb48 = 12,           /* 16-bit words blue, green, red */
    kImageCmyk64 = 13,          /* 16-bit words C, M, Y, K */
    kImageGray16 = 14,          /* one 16-bit grey */
    kImageFloat32 = 15,         /* one float, between the image's minimum and maximum */
    kImagePalettedShared8 = 16, /* 8-bit indices into a palette the image does not own */
    kImageValue32 = 17,         /* one 32-bit value */
    kImageSoftMask8 = 99,       /* 8-bit soft mask or alpha image; compares as grey */
};

/* How an image's pixels are stored. */
RIP_ENUM(MEMORYTYPE, uint32_t){
    kMemoryTiled = 1,         /* tiles managed by the tile store */
    kMemoryOwnedBlock = 2,    /* one block owned by the image */
    kMemoryExternalBlock = 3, /* one block the image does not own, or no storage */
    kMemorySharedTiles = 4,   /* a header copy sharing a tiled image's tile array */
    kMemorySharedBlock = 5,   /* a header copy sharing a single-block image's tile */
};

/* Bits of the image flags. */
RIP_ENUM(IMAGEFLAGS, uint32_t){
    kImagePaletteNotOwned = 1, /* set: the palette is shared and not freed with the image */
};

/* An image. Made by the image creators and freed by RIPDestroyImage, which also frees the
 * owned palette, alpha image, mask and run-length mask. Rectangles are in the image's
 * device pixels; resolutions in pixels per kilometre. Hosts read and set fields through
 * the accessors; the layout is shared for those who read it directly. */
struct _rimage {
  IMAGETYPE type;
  uint32_t compression_type; /* kept for the host; read by no operation */
  int32_t width;             /* pixels */
  int32_t height;            /* pixels */
  uint32_t planes;           /* 1 */
  uint32_t bits_per_plane;   /* bits of one whole pixel */
  uint32_t bytes_per_line;   /* row stride, a multiple of 4 at creation */
  uint32_t data_size;        /* bytes_per_line x height */
  uint32_t compression_buffer_size;
  uint32_t horizontal_resolution;
  uint32_t vertical_resolution;
  RPALETTE* palette; /* null for images without one */
  int32_t tile_columns;
  int32_t tile_rows;
  int32_t tile_width;    /* pixels */
  int32_t tile_height;   /* pixels */
  TILE** tiles;          /* tile_rows pointers, bottom row first, each to tile_columns
                            tiles left to right; null without storage */
  uint8_t* start_buffer; /* an owned block whose rows begin past its start, or null */
  RRECT clip_rect;       /* the pixels that operations may change */
  _rimage* alpha;        /* owned 8-bit opacity image, or null */
  RRECT alpha_rect;      /* where the alpha image lies over this image */
  RMASK* mask;           /* owned 1-bit mask, or null */
  RRECT mask_rect;       /* where the mask lies over this image */
  uint32_t flags;        /* IMAGEFLAGS */
  RLEMASK* rle_mask;     /* owned run-length encoding of this image (soft masks), or null */
  MEMORYTYPE memory_type;
  float min_value; /* value range of a float image: 0.0 at creation */
  float max_value; /* 1.0 at creation */
};

/* Accessors of the image record. Getters answer the field, or 0 (null, 0.0) for a null
 * image; setters store what they are given and do nothing for a null image. They check no
 * sizes: keeping stride, data size and tile geometry consistent is the caller's task. */
RIP_API IMAGETYPE RIPGetImageType(const _rimage* image);
RIP_API void RIPSetImageType(_rimage* image, IMAGETYPE type);
RIP_API uint32_t RIPGetComprType(const _rimage* image);
RIP_API void RIPSetComprType(_rimage* image, uint32_t compression_type);
RIP_API int32_t RIPGetWidth(const _rimage* image);
RIP_API void RIPSetWidth(_rimage* image, int32_t width);
RIP_API int32_t RIPGetHeight(const _rimage* image);
RIP_API void RIPSetHeight(_rimage* image, int32_t height);
RIP_API uint32_t RIPGetPlanes(const _rimage* image);
RIP_API void RIPSetPlanes(_rimage* image, uint32_t planes);
RIP_API uint32_t RIPGetBitsPerPlane(const _rimage* image);
RIP_API void RIPSetBitsPerPlane(_rimage* image, uint32_t bits);
RIP_API uint32_t RIPGetBytesPerLine(const _rimage* image);
RIP_API uint32_t RIPGetDataSize(const _rimage* image);
RIP_API void RIPSetDataSize(_rimage* image, uint32_t size);
RIP_API uint32_t RIPGetComprBufSize(const _rimage* image);
RIP_API void RIPSetComprBufSize(_rimage* image, uint32_t size);
RIP_API uint32_t RIPGetHRes(const _rimage* image); /* pixels per kilometre */
RIP_API void RIPSetHRes(_rimage* image, uint32_t resolution);
RIP_API uint32_t RIPGetVRes(const _rimage* image);
RIP_API void RIPSetVRes(_rimage* image, uint32_t resolution);
/* The setter neither frees the old palette nor changes who owns the new one. */
RIP_API RPALETTE* RIPGetPalette(const _rimage* image);
RIP_API void RIPSetPalette(_rimage* image, RPALETTE* palette);
RIP_API int32_t RIPGetNumXTiles(const _rimage* image);
RIP_API void RIPSetNumXTiles(_rimage* image, int32_t columns);
RIP_API int32_t RIPGetNumYTiles(const _rimage* image);
RIP_API void RIPSetNumYTiles(_rimage* image, int32_t rows);
RIP_API int32_t RIPGetRIMAGETileWidth(const _rimage* image);
RIP_API void RIPSetRIMAGETileWidth(_rimage* image, int32_t width);
RIP_API int32_t RIPGetRIMAGETileHeight(const _rimage* image);
RIP_API void RIPSetRIMAGETileHeight(_rimage* image, int32_t height);
RIP_API void* RIPGetRIMAGETileArrayAsVoidPtr(const _rimage* image);
RIP_API void RIPSetRIMAGETileArray(_rimage* image, TILE** tiles);
RIP_API uint8_t* RIPGetRIMAGEStartBuf(const _rimage* image);
RIP_API void RIPSetRIMAGEStartBuf(_rimage* image, uint8_t* start);
RIP_API uint32_t RIPGetRIMAGEFlags(const _rimage* image); /* IMAGEFLAGS, the whole word */
RIP_API void RIPSetRIMAGEFlags(_rimage* image, uint32_t flags);
/* The setter does not free the old run-length mask. */
RIP_API RLEMASK* RIPGetRLEMask(const _rimage* image);
RIP_API void RIPSetRLEMask(_rimage* image, RLEMASK* mask);
RIP_API MEMORYTYPE RIPGetMemType(const _rimage* image);
RIP_API void RIPSetMemType(_rimage* image, MEMORYTYPE type);
/* The value range of a float image. */
RIP_API float RIPGetRIMAGEMinFloat(const _rimage* image);
RIP_API void RIPSetRIMAGEMinFloat(_rimage* image, float value);
RIP_API float RIPGetRIMAGEMaxFloat(const _rimage* image);
RIP_API void RIPSetRIMAGEMaxFloat(_rimage* image, float value);
RIP_API _rimage* RIPGetAlpha(const _rimage* image);
RIP_API RMASK* RIPGetMask(const _rimage* image);

/* The addresses of the clip, alpha and mask rectangles inside the record; null for a null
 * image. */
RIP_API RRECT* RIPGetClipRectPtr(_rimage* image);
RIP_API RRECT* RIPGetAlphaRectPtr(_rimage* image);
RIP_API RRECT* RIPGetMaskRectPtr(_rimage* image);
/* Copies of those rectangles into `out`, which is also the answer; for a null image the
 * empty {0, -1, -1, 0}. A null `out` answers null. */
RIP_API RRECT* RIPGetClipRect(RRECT* out, const _rimage* image);
RIP_API RRECT* RIPGetAlphaRect(RRECT* out, const _rimage* image);
RIP_API RRECT* RIPGetMaskRect(RRECT* out, const _rimage* image);

/* 1 when the image has an alpha image; 0 otherwise and for null. */
RIP_API int32_t RIPAlphaPresent(const _rimage* image);
/* 1 when the image has a mask that holds run-length data; 0 otherwise and for null. */
RIP_API int32_t RIPMaskPresent(const _rimage* image);
/* 1 when the pixels lie in one block (memory types 2, 3 and 5); 0 otherwise and for null. */
RIP_API int32_t RIPIsSingleTileImage(const _rimage* image);
/* 1 when the image frees its palette with itself; 0 when it shares it, and for null. */
RIP_API int32_t RIPDoesImageOwnPalette(const _rimage* image);
/* Nonzero `owned`: the image frees its palette; 0: the palette is shared. */
RIP_API void RIPSetPaletteOwnership(_rimage* image, int32_t owned);
/* Store a new resolution and answer the previous one; -1 (nothing stored) for null. */
RIP_API int32_t RIPSetXPelsPerKM(_rimage* image, uint32_t pixels_per_km);
RIP_API int32_t RIPSetYPelsPerKM(_rimage* image, uint32_t pixels_per_km);

/* Bytes of one pixel of a whole-byte type (1 for the others), and the colour channels of a
 * type. Both answer 1 for any other code, as a single-byte, single-channel type would. */
RIP_API int32_t RIPGetNumPlanesFromType(IMAGETYPE type);
RIP_API int32_t RIPGetTrueNumPlanesFromType(IMAGETYPE type);

RIP_END_DECLS

#endif /* RIP_IMAGE_H */
