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

/* ---- Creating, copying and destroying images ----
 * Every creator answers an image that the caller owns and gives back with RIPDestroyImage,
 * or null: for a width or height below 1, a row or data size beyond 2^31 - 1 bytes, an
 * unknown type, a refused combination of arguments, a colour that cannot be converted, or
 * exhausted memory. Nothing is kept of a refused image. */

/* Where the pixels of a new image may live. */
RIP_ENUM(IMAGESTORAGE, uint32_t){
    kImageStorageTiled = 1,    /* tiles of the tile store when it runs and the image is larger
                                  than a quarter of a tile, else one block */
    kImageStorageOneBlock = 2, /* always one block */
};

/* A record without tile-store storage, of type 1, 3, 5, 6, 11, 12, 13, 14, 15, 17 or 99.
 * With a buffer (bytes per line times height, which the host keeps and frees after the
 * image) the buffer becomes the image's one block; without one the image has no pixels. */
RIP_API _rimage* RIPCreateImageHeader(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres,
                                      uint32_t vres, uint8_t* buffer);
/* The same for a paletted image (type 10) over `palette`, which the image does not own:
 * `bits` is 1, 4 or 8, `planes` 1, and the palette holds 1 to 2^bits entries. */
RIP_API _rimage* RIPCreatePalettedImageHeader(RPALETTE* palette, int32_t width, int32_t height, uint32_t bits,
                                              uint32_t planes, uint32_t hres, uint32_t vres, uint8_t* buffer);
/* A new image with pixels. Without a fill colour and a load value its pixels start at 0.
 * `fill` (any colour model; converted through `color_info`, else the default colour
 * context, which is the library's own when the host gives none: see RIPInitialize) makes
 * every pixel that colour, and costs no pixel memory on a tiled image until it is written;
 * it is ignored for type 13. A nonzero `load_value` asks the tile store's load callback for
 * each tile at its first use, and needs kImageStorageTiled and no fill colour. Codes 8 and 9
 * make a paletted image of 8 or 4 bits with a new display or 16-colour palette that the
 * image owns. Codes 10 and 16 are refused. */
RIP_API _rimage* RIPCreateImageEx2(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres,
                                   uint32_t vres, IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                   uintptr_t load_value, WAppColorInfo* color_info);
RIP_API _rimage* RIPCreateImageEx(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres, uint32_t vres,
                                  IMAGESTORAGE storage, const CLR_COLORSPEC* fill, uintptr_t load_value);
/* A paletted image over `palette` (not owned; rules as for RIPCreatePalettedImageHeader).
 * A fill colour becomes the index of its nearest entry (a palette index is taken as it is,
 * or as 0 beyond the palette). */
RIP_API _rimage* RIPCreatePalettedImageEx2(RPALETTE* palette, int32_t width, int32_t height, uint32_t bits,
                                           uint32_t planes, uint32_t hres, uint32_t vres,
                                           IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                           uintptr_t load_value, WAppColorInfo* color_info);
RIP_API _rimage* RIPCreatePalettedImageEx(RPALETTE* palette, int32_t width, int32_t height, uint32_t bits,
                                          uint32_t planes, uint32_t hres, uint32_t vres, IMAGESTORAGE storage,
                                          const CLR_COLORSPEC* fill, uintptr_t load_value);
/* A new image of the kind of `image` and its resolutions: a paletted image gets another
 * over the same palette (not owned); a grey or shared-palette image that carries a palette
 * keeps it (not owned). Null for a paletted image without a palette. */
RIP_API _rimage* RIPCreateCompatibleImageEx(const _rimage* image, int32_t width, int32_t height,
                                            IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                            uintptr_t load_value, WAppColorInfo* color_info);

/* Frees the image with its owned palette, alpha image, mask and run-length mask, and its
 * storage. A header copy (RIPDuplicateImageHeader) must go before its source. 1, or 0 for
 * null. */
RIP_API int32_t RIPDestroyImage(_rimage* image);

/* A header that shares the pixels of `image` (memory type 4 or 5): the same type, size,
 * layout and tiles, the whole image as clip rectangle, no alpha image and no mask. Destroy
 * it before the source. Null for null, for type 16, or when memory runs out. */
RIP_API _rimage* RIPDuplicateImageHeader(const _rimage* image);
/* An independent copy with its own palette (when the source owns one), alpha image and
 * mask. Tiles are shared copy-on-write: a tile costs memory only once one of the two
 * images writes it. The clip rectangle is the whole image. Null on any failure, type 16
 * included. */
RIP_API _rimage* RIPDuplicateImage(_rimage* image);

/* Sets the clip rectangle to the whole image, or to its intersection with `rect` (which
 * may leave it empty); the previous one goes to `old_out` when given. 1, or 0 for null. */
RIP_API int32_t RIPSetClipRect(RRECT* old_out, _rimage* image, const RRECT* rect);
/* Gives the image `mask` (owned from now on; null for none) and answers the previous mask,
 * which the caller owns again. The mask rectangle becomes the part of the image that the
 * mask covers from the lower-left corner. Null for a null image. */
RIP_API RMASK* RIPSetMask(_rimage* image, RMASK* mask);
/* Places the mask at `rect`, cut to the mask's own width and height from its left and
 * bottom edges (null: the default of RIPSetMask); the previous rectangle goes to
 * `old_out`. 1, or 0 for an image without a mask. */
RIP_API int32_t RIPSetMaskRect(RRECT* old_out, _rimage* image, const RRECT* rect);
/* Gives the image `alpha` (an 8-bit image, owned from now on; null for none) at `rect`, cut
 * to the alpha image's width and height from its left and bottom edges; null `rect` places
 * it at the lower-left corner. The previous alpha image and rectangle go to the
 * out-pointers when given; the caller owns that alpha image again. */
RIP_API void RIPSetAlpha(_rimage** old_alpha_out, RRECT* old_rect_out, _rimage* image, _rimage* alpha,
                         const RRECT* rect);
/* Places the alpha image at `rect` as given (null: at the lower-left corner); the previous
 * rectangle goes to `old_out`. 1, or 0 for an image without an alpha image. */
RIP_API int32_t RIPSetAlphaRect(RRECT* old_out, _rimage* image, const RRECT* rect);

/* ---- Pixels through host buffers ----
 * A host buffer holds rows of the image's own pixel format, the rectangle's bottom row
 * first, `stride` bytes apart (at least one row's bytes). */

/* Copies the width x height rectangle at (x, y), cut to the image, into `buffer`, rows of
 * ((bits x width + 7) / 8 rounded up to a multiple of 4) bytes. 1, or 0 for a null image or
 * buffer, a size below 1, a rectangle outside the image or a failed tile lock. */
RIP_API int32_t RIPGetImageData(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint8_t* buffer);
RIP_API int32_t RIPGetImageDataEx(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  uint32_t stride, uint8_t* buffer);
/* Writes `buffer` into the rectangle at (x, y). `mode` is a BLITMODE word. When its code is
 * kRopCopy and neither the image's mask nor its alpha image takes part (and always for
 * kImageFloat32, kImageValue32 and paletted images of under 8 bits) the pixels are copied within the clip
 * rectangle; otherwise the buffer is drawn as RIPStretchBlitInContext draws an image of the
 * same type and size. 1 on success; 0 as for RIPGetImageDataEx, for a code of kRopNone or
 * above, or when the blit fails. */
RIP_API int32_t RIPSetImageData(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t stride, const uint8_t* buffer, uint32_t mode);
/* Reads channel `channel` (a byte of RGB, CMYK and Lab, a 16-bit sample of RGB 48 and four
 * 16-bit channels) of the rectangle into `buffer`, one sample a pixel, rows `stride` bytes
 * apart, bottom row first. The rectangle is cut to the clip rectangle (to the whole image when
 * the clip rectangle lies outside it); samples cut off keep their places in the buffer and are
 * not written. 1 on success; 0 for a null argument, an empty size, another type, a channel
 * beyond the image's, a rectangle with nothing inside, or a failed split. */
RIP_API int32_t RIPGetImageDataChannel(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint8_t* buffer, uint32_t stride, int32_t channel);
/* Writes `buffer`, laid out as RIPGetImageDataChannel reads it, into one channel of the
 * rectangle, blitted with `mode` (RIPStretchBlitInContext; the call sets the channel fields of
 * the mode word). 1 when the blit succeeded; 0 for a null argument, an empty size, another
 * type, a channel beyond the image's or a failed blit. */
RIP_API int32_t RIPSetImageDataChannel(_rimage* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint32_t stride, const uint8_t* buffer, int32_t channel,
                                       uint32_t mode);

/* Direct access to an image of one block (memory types 2, 3 and 5).
 * The address of pixel (x, y); null for other images. */
RIP_API uint8_t* RIPGetImageDataPtr(_rimage* image, int32_t x, int32_t y);
/* Points the block at `pointer`; 1, or 0 for other images. */
RIP_API int32_t RIPSetDataPtr(_rimage* image, uint8_t* pointer);
/* Replaces the block of a memory-type 2 or 3 image by `buffer` (bytes per line times
 * height): an owned buffer (nonzero `owned`) must come from malloc and is freed with the
 * image; otherwise the host keeps it. Answers the previous buffer when the host owned it
 * (memory type 3), else 0; 0 with nothing changed for other images. */
RIP_API uint8_t* RIPReplaceImageBuffer(_rimage* image, uint8_t* buffer, int32_t owned);
/* Sets the row stride of a memory-type 2 or 3 image and answers the previous one. 0 with
 * nothing changed for other images, a stride shorter than one row, or (for an owned block)
 * rows that would reach beyond the block. */
RIP_API uint32_t RIPSetBytesPerLine(_rimage* image, uint32_t stride);

/* Copies `color` (any model the image converts from, through the render state's colour
 * context) over every pixel of the image, ignoring its clip rectangle, mask and alpha image, and
 * weighed by the render state's opacity (null: opaque); whole tiles become one colour
 * without pixel memory. A float image (type 15) takes the first component byte b as min +
 * (max - min) b / 255, and fills only its clip rectangle. 1, or 0 for a null image or colour, a
 * colour that cannot be converted or a failed tile lock. */
RIP_API int32_t RIPClearImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* color);
/* RIPClearImage with the colour of one byte `value` in every component of the type's model
 * (grey for paletted and float images, white for any nonzero value of a 1-bit image, value x
 * 257 for 16-bit channels). 0 for types 13, 17 and null. */
RIP_API int32_t RIPMemsetData(_rimage* image, uint8_t value);

RIP_END_DECLS

#endif /* RIP_IMAGE_H */
