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

RIP_END_DECLS

#endif /* RIP_IMAGE_H */
