/* 1-bit masks and the run-length encoding shared by masks and soft masks. */
#ifndef RIP_MASK_H
#define RIP_MASK_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* Where the runs of an encoding come from. */
RIP_ENUM(RLEMASKKIND, uint32_t){
    kRleMaskBits = 0,  /* a mask's own data, runs off and on */
    kRleMaskBytes = 1, /* 8-bit pixels: a soft mask's encoding */
};

/* The class of a run. Under a soft-mask encoding (bytes, threshold 0) off means every
 * pixel is 0 and on every pixel is 255; partial runs read their pixels from the tile. Under
 * a threshold t > 0, off is below t and on at least t. */
RIP_ENUM(RLERUNVALUE, uint16_t){
    kRleRunOff = 0,
    kRleRunOn = 1, /* painting through a mask may change the pixel */
    kRleRunPartial = 2,
};

/* A 1-bit mask: where painting may change pixels. It owns its encoding. */
struct RMASK {
  int32_t width;  /* pixels */
  int32_t height; /* pixels */
  RLEMASK* data;  /* owned; null while the mask has no pixels */
};

/* One run of equal class. Runs of a row lie left to right from x = 0 and their lengths
 * add up to the width. */
struct RLERUN {
  RLERUNVALUE value;
  int16_t length;  /* pixels, at least 1 */
  TILE* source;    /* the tile holding a byte run's pixels; null when not needed */
  uint32_t offset; /* byte offset of the run's first pixel in that tile's data */
};

/* One row of an encoding. */
struct RLEROW {
  RLERUN* runs;     /* separately allocated; null while the row has none */
  uint16_t covered; /* the width the runs cover */
  int16_t count;    /* runs in use */
  int16_t capacity; /* runs the array holds */
};

/* A run-length encoding: this header, then in the same allocation one RLEROW a row,
 * bottom row first. Widths are at most 32,767. A mask owns its encoding, and so does an
 * image; the byte runs point into the tiles of the image they were made from and are only
 * valid together with it. */
struct RLEMASK {
  RLEMASKKIND kind;
  int32_t rows;      /* rows of the image or mask */
  int32_t width;     /* pixels a row */
  uint8_t threshold; /* 0 for a soft-mask encoding */
  RLEROW* row_data;  /* the first row, right after this header */
};

/* Frees the mask with its encoding. A null mask is accepted. Always 1. */
RIP_API int32_t RIPDestroyMask(RMASK* mask);
/* A new mask of the same size holding a copy of the runs, owned by the caller (free it with
 * RIPDestroyMask); null for a null mask or when memory runs out. */
RIP_API RMASK* RIPDuplicateMask(const RMASK* mask);
/* Turns every off run on and every on run off. 0 (nothing changed) for a null mask, one
 * without data or rows, or a soft-mask encoding; else 1. */
RIP_API int32_t RIPInvertMask(RMASK* mask);

RIP_END_DECLS

#endif /* RIP_MASK_H */
