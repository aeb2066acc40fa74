/* 1-bit masks and the run-length encoding shared by masks and soft masks. */
#ifndef RIP_MASK_H
#define RIP_MASK_H

#include "rip/forward.h"
#include "rip/types.h"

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

/* ---- Soft-mask filters ----
 * A soft mask here is an 8-bit image (kImageSoftMask8 or kImageGray8): 0 not covered, 255
 * fully covered. Each filter works in place, one row or column at a time through the tiles,
 * reports progress through `rs` (null: none; a zero answer of its callback stops the filter
 * with 0, leaving the lines done so far) and, when the soft mask carries a run-length
 * encoding, builds it anew from the result (a soft mask whose encoding cannot be rebuilt has
 * none afterwards). They answer 1, or 0 for a null soft mask, an image of another type, a
 * refused argument, exhausted memory or a failed tile lock. Negative widths and radii act as
 * 0; widths beyond the image reach no further than its far edge. */

/* How a feathered edge falls off with distance; any other value is linear. */
RIP_ENUM(FEATHERKIND, int32_t){
    kFeatherLinear = 0,    kFeatherSCurve = 1, /* two quadratic halves */
    kFeatherFlat = 2,                          /* full strength to the end: a plain grow or shrink */
    kFeatherQuadratic = 3, kFeatherFourthPower = 4, kFeatherGaussian = 5,
};

/* Which way a feathered edge moves. */
RIP_ENUM(FEATHERMODE, int32_t){
    kFeatherInwards = 0,  /* fades the covered side; no pixel grows */
    kFeatherBothWays = 1, /* half inwards, half outwards */
    kFeatherOutwards = 2, /* spreads coverage outwards; no pixel shrinks */
    kFeatherBlur = 3,     /* a box average of radius (width + 1) / 2 */
};

/* Softens the edges of the soft mask over `width` pixels, rows first, then columns. With
 * `border` nonzero the image's edges count as edges too (inwards: the outside is uncovered;
 * outwards: covered; both ways: half covered, and the whole image is worked on). `rect`
 * (null: the whole image) limits the work; it is widened by the reach of the filter and cut to
 * the image. Width 0 changes nothing and answers 1; a mode beyond kFeatherBlur answers 0. */
RIP_API int32_t RIPFeatherSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t width, FEATHERMODE mode,
                                   FEATHERKIND kind, int32_t border, const RRECT* rect);
/* Makes the soft mask a soft band along the outline of `mask` (placed at the soft mask's
 * origin; the caller keeps it): 255 on the ring of pixels just outside the mask's on areas
 * (two pixels wide for an even width, which then shrinks by one), 0 elsewhere, feathered
 * outwards over `width` with falloff `kind`. 1 with nothing done for a width below 1; 0 for
 * a null argument or any failure. */
RIP_API int32_t RIPCreateBorderSoftMask(_tag_RS* rs, _rimage* soft_mask, const RMASK* mask, int32_t width,
                                        FEATHERKIND kind);

/* Grows (expand) or shrinks (reduce) every covered area by `distance` pixels, keeping the
 * shape of its soft flanks: along each row, then each column, the rising flank of every hump
 * moves out (in) by the distance and the falling flank likewise, the space between taking the
 * peak value. Shrinking also clears a band of `distance` pixels along the image's edges. */
RIP_API int32_t RIPExpandSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance);
RIP_API int32_t RIPReduceSoftMaskBorder(_tag_RS* rs, _rimage* soft_mask, int32_t distance);

/* The box average of radius `radius` (rows, then columns; pixels beyond the image count as 0,
 * so values fall off near its edges), within the clip rectangle. */
RIP_API int32_t RIPAverageSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius);
/* The median over a disc of radius `radius` (taken within 1 .. 1023), the image's edge
 * pixels repeated outwards: removes specks and rounds corners without blurring edges. */
RIP_API int32_t RIPSmoothSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius);
/* Makes the soft mask hard: 0 on every area of pixels below `threshold` that reaches the
 * image's edge (4-connected), 255 everywhere else, the enclosed low areas (holes) included. */
RIP_API int32_t RIPRemoveSoftMaskHoles(_tag_RS* rs, _rimage* soft_mask, uint8_t threshold);

/* ---- Soft masks from comparing images ---- */

/* A new soft mask (owned by the caller) of the part that the width x height rectangles at
 * (x1, y1) of `first` and (x2, y2) of `second` have in common once each is cut to its image
 * and clip rectangle: 255 where the pixels differ, 0 where they are equal. Its pixel (0, 0)
 * lies at the common part's lower-left corner in `first`. Both images must be of one type:
 * RGB, CMYK, grey, 1-bit, paletted (the indices are compared), Lab, their 16-bit forms or a
 * soft mask. Null for other types, an empty common part, or any failure. */
RIP_API _rimage* RIPConstructDifferenceSoftmask(_rimage* first, int32_t x1, int32_t y1, _rimage* second,
                                                int32_t x2, int32_t y2, int32_t width, int32_t height);

/* A trapezoid of byte values: 0 below rise_start, climbing to 255 at top_start, 255 to
 * top_end, falling to 0 at fall_end. With fall_end below rise_start the top wraps past 255 to
 * 0: 255 from top_start up and up to top_end. */
typedef struct MERGERANGETRAPEZOID MERGERANGETRAPEZOID;
typedef struct MERGERANGE MERGERANGE;
struct MERGERANGETRAPEZOID {
  uint8_t rise_start;
  uint8_t top_start;
  uint8_t fall_end;
  uint8_t top_end;
};
/* The ranges of one channel for RIPCreateRangedMergeSoftmask. */
struct MERGERANGE {
  MERGERANGETRAPEZOID second; /* for the value of image B */
  MERGERANGETRAPEZOID first;  /* for the value of image A */
};

/* A new soft mask (owned by the caller) of the size of `c`: each pixel of c weighted by how
 * well the matching pixels of A and B fall into `ranges`, one record for the luminance and
 * then one for each channel of the type (3 for paletted images, whose entries' bytes are
 * taken), each channel's memberships multiplied in. c lies at (xc, yc) of B and must cover
 * B's width x height rectangle at (xb, yb), which meets A's at (x, y); both rectangles must lie
 * inside their images. A and B are of one type (not 1-bit). The luminance needs a colour
 * context: the render state's, else the thread's default. Null on any refusal or failure. */
RIP_API _rimage* RIPCreateRangedMergeSoftmask(_tag_RS* rs, _rimage* a, int32_t x, int32_t y, int32_t width,
                                              int32_t height, _rimage* b, int32_t xb, int32_t yb, _rimage* c,
                                              int32_t xc, int32_t yc, const MERGERANGE* ranges);

/* ---- Edges of 1-bit images ---- */

/* What RIPEdgeDetectBWImage marks, and how. The first of kEdgeAnyNeighbour, kEdgeOuterRing,
 * kEdgeOuterRingAlt and kEdgeCloseBorders that is set chooses the operator; none of them is
 * the corner operator. Pixels outside the source count as clear (black). */
RIP_ENUM(EDGEDETECTFLAGS, uint8_t){
    kEdgeCorner = 0,        /* a pixel that differs from its right, lower or lower-right neighbour */
    kEdgeAnyNeighbour = 1,  /* a pixel that differs from any of its eight neighbours */
    kEdgeReplace = 2,       /* the marks replace the destination's bits; else they are OR-ed on */
    kEdgeUpsideDown = 4,    /* the rectangle's bottom row goes to the placed top row */
    kEdgeOuterRing = 8,     /* a clear pixel with a set neighbour among its eight */
    kEdgeOuterRingAlt = 16, /* as kEdgeOuterRing */
    kEdgeCloseBorders = 32, /* the corner operator, closing shapes at the left and top edges */
};

/* Marks the edges of the shapes within `rect` (null: the whole source; put in order first,
 * cut to the source) of the 1-bit `source` into the 1-bit `destination`, placed with the
 * rectangle's lower-left pixel at `at` (null: (0, 0)); a placement that reaches beyond the
 * destination is cut. 1 on success; 0 for null or non-1-bit images, nothing left to mark, a
 * failed tile lock or exhausted memory. */
RIP_API int32_t RIPEdgeDetectBWImage(_rimage* source, _rimage* destination, const RRECT* rect,
                                     const POINT* at, uint8_t flags);
/* Widens the edge line of the 1-bit `edge` by one pixel all round (its eight neighbours) and
 * then keeps only the pixels where the 1-bit `shape`, of the same size, is clear: a ring just
 * outside the shape becomes two pixels wide. 1, or 0 for null or non-1-bit images, images of
 * two sizes or any failure (the edge image then stays as it was). */
RIP_API int32_t RIPThickenEdgeImage(_rimage* edge, const _rimage* shape);

RIP_END_DECLS

#endif /* RIP_MASK_H */
