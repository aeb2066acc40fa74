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

/* ---- Masks ----
 * A mask made here is the caller's, freed with RIPDestroyMask unless an image takes it over
 * (RIPSetMask). Pixel (0, 0) is the bottom-left one. */

/* A new mask of width x height with every pixel on; null for a size below 1, a width beyond
 * 32,767 or exhausted memory. */
RIP_API RMASK* RIPCreateMask(int32_t width, int32_t height);
/* Fresh data for the mask: every pixel on. 0 for a null mask or exhausted memory (the mask
 * then has no data). */
RIP_API int32_t RIPClearMask(RMASK* mask);
/* 1 when pixel (x, y) of the mask is on; 0 when it is off, outside the mask, or for a null
 * mask or one without data. */
RIP_API int32_t RIPIsMaskPixelON(const RMASK* mask, int32_t x, int32_t y);
/* The smallest rectangle holding every on pixel into `out`: 1, or 0 with {0, 0, -1, 0} when no
 * pixel is on; 0 (out untouched) for a null pointer or a mask without data. */
RIP_API int32_t RIPGetMaskBBox(RRECT* out, const RMASK* mask);

/* ---- Soft-mask values ----
 * A soft mask is an image of type 99 (a grey image of type 5 serves as well): one byte a
 * pixel, 0 not covered, 255 fully covered. Where it carries an encoding, every operation
 * below that changes pixels brings the encoding up to date; an encoding that cannot be
 * brought up to date is freed (the soft mask then has none) and the operation answers 0. */

/* Every pixel becomes `value`, whatever the clip rectangle; whole tiles become one colour.
 * 1, or 0 for a null image, an image that is not a soft mask, or a failed fill. */
RIP_API int32_t RIPSetValueToSoftMask(_rimage* soft_mask, uint8_t value);
/* The w x h rectangle at (x, y) (its bottom-left pixel), cut to the image, becomes `value`
 * under the soft mask's clip rectangle, mask and alpha image. 1 when painted, and when nothing
 * of the rectangle lies in the image (w or h below 1 included); 0 for a null image, an image
 * that is not a soft mask, or a failed paint. */
RIP_API int32_t RIPSetSoftMaskRect(_rimage* soft_mask, int32_t x, int32_t y, int32_t w, int32_t h,
                                   uint8_t value);

/* ---- Soft-mask encodings ----
 * The run-length encoding a soft mask may carry beside its pixels lets readers skip runs of
 * 0 and 255. The image owns it; its partial runs point into the image's tiles. */

/* Builds the encoding (all of the image when it has none yet) or brings the part of it over
 * `rect` (cut to the image; null: all) up to date. 1, or 0 for a null image, an image that is
 * not a soft mask, a rectangle with nothing in the image, or exhausted memory or a failed tile
 * lock (the soft mask then has no encoding). */
RIP_API int32_t RIPEncodeSoftMask(_rimage* soft_mask, const RRECT* rect);
/* Gives the soft mask `encoding` (null: none) and answers the one it held, which the caller
 * owns from then on. An encoding that does not describe this soft mask (another size or kind,
 * rows that do not cover the width, partial runs that do not name the tile of their pixels) is
 * refused: nothing changes, the caller keeps it, and the answer is null. Null for a null
 * image. */
RIP_API RLEMASK* RIPSetSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding);
/* Frees the soft mask's encoding (detaching it) and `encoding` unless it was that one. 1, or 0
 * when both are null. */
RIP_API int32_t RIPFreeSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding);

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
