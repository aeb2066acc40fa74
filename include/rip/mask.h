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

/* ---- Masks ----
 * A mask made here is the caller's, freed with RIPDestroyMask unless an image takes it over
 * (RIPSetMask). Pixel (0, 0) is the bottom-left one. */

/* A new mask of width x height with every pixel on; null for a size below 1, a width beyond
 * 32,767 or exhausted memory. Each row holds a block of its own from the start, some 500
 * bytes: a mask whose rows would take more than half the machine's memory is refused at once. */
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

/* Combines the w x h block of `src` at (sx, sy) into `dst` at (x, y) by the raster
 * operation and flags of the BLITMODE word `mode`, as the stretch blit combines two 1-bit
 * images (AND, OR, XOR and the other bitwise codes are the useful ones); the block is cut to
 * both masks. 1 when done or when nothing of the block lies in both; 0 for a null mask, one
 * without data, a code of kRopNone or above, a bit that BLITMODE does not name, or a failed
 * step (dst is then as it was). */
RIP_API int32_t RIPMergeMask(RMASK* dst, int32_t x, int32_t y, int32_t w, int32_t h, RMASK* src, int32_t sx,
                             int32_t sy, uint32_t mode);
/* A new mask of the image's clip rectangle (its pixel (0, 0) at the clip rectangle's
 * bottom-left): on where the pixel is white once converted to 1 bit as the blits convert. Null
 * for a null image, an empty clip rectangle or a failed step. */
RIP_API RMASK* RIPCreateMaskFromImage(_rimage* image);
/* A new mask of the 1-bit image's size, on where its bits are set; null unless the image is
 * 1-bit (type 6), or on failure. */
RIP_API RMASK* RIPCreateMaskFromBWImage(_rimage* image);
/* A new 1-bit image of the mask's size, its bits set where the mask is on, owned by the
 * caller (RIPDestroyImage); null for a null mask, one without data, or on failure. */
RIP_API _rimage* RIPCreateBWImageFromMask(const RMASK* mask);
/* The smallest rectangle holding every set bit of the 1-bit image within its clip rectangle,
 * into `out`: 1, or 0 when no bit is set (out: an empty rectangle), for a null pointer or an
 * image that is not 1-bit. */
RIP_API int32_t RIPGetBWImageBoundingRect(RRECT* out, _rimage* image);
/* Paints `color` into the w x h block at (x, y) of the image where the same block of the
 * 1-bit stencil at (sx, sy) is set, with the render state's raster operation and its opacity
 * weakened by `percent` (0 to 99) of transparency, under the image's clip rectangle, mask and
 * alpha image. A null render state paints as a fresh one: a copy at full opacity. The render
 * state is left as it was. 1 when painted, and when the block misses the stencil; 0 for a null
 * image or colour, a stencil that is not 1-bit, a percent outside 0 to 99, an opacity that
 * comes to 0 (nothing painted), or a failed paint. */
RIP_API int32_t RIPStencilArea(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                               _rimage* stencil, int32_t sx, int32_t sy, const CLR_COLORSPEC* color,
                               int32_t percent);
/* Re-encodes the part `mask_rect` (null: all) of the mask from the block of its size at
 * (x, y) of the 1-bit image; the rest of the mask stays. 1, or 0 for a mask without data, an
 * image that is not 1-bit, a part that is empty or reaches beyond the mask, a block that
 * reaches beyond the image, or exhausted memory (the mask is then as it was). */
RIP_API int32_t RIPEncodeMask(RMASK* mask, const RRECT* mask_rect, _rimage* image, int32_t x, int32_t y);

/* ---- Colour masks ---- */

/* Per-channel acceptance tables of a colour selection. Table c serves channel c in the order
 * the image stores its channels (the high byte of a 16-bit sample; a paletted pixel's index;
 * a 1-bit pixel's 0 for black and 1 for white, in table 0); a nonzero entry v accepts value v.
 * Each table holds 256 entries and belongs to the caller; tables an image type does not use
 * may be null. */
struct COLORTOLERANCE {
  uint32_t* table[4];
};

/* A new 1-bit image of the image's size, the caller's (RIPDestroyImage): with `inside`
 * nonzero a bit is set where the pixel lies in one of the `count` colour ranges lows[i] to
 * highs[i] (every channel within both ends), with `inside` 0 where it lies in none. The ranges
 * are first converted in place into the image's colour model (RGB for paletted images, whose
 * entries are compared by colour), through the render state's colour context. Serves RGB, CMYK,
 * grey, Lab, soft masks and paletted images of 1, 4 and 8 bits. Null for a null pointer, a count
 * below 1, another image type, a range that cannot be converted (the ranges before it stay
 * converted), or a failed step. */
RIP_API _rimage* RIPCreateColorMask(_tag_RS* rs, _rimage* image, CLR_COLORSPEC* lows, CLR_COLORSPEC* highs,
                                    int32_t count, int32_t inside);
/* Samples the pixels of the image under `sample` (a mask laid at the image's origin) into
 * `tables`: a value is accepted when the sampled pixels below it and those above it each
 * number at least a 64th of all sampled pixels (a paletted image accepts every sampled
 * index; a 1-bit image accepts what it saw), then every accepted value also accepts those
 * within the lower and upper tolerance colours of the render state's fill mode (a paletted
 * image: the entries within that distance of an accepted entry's colour, channel by channel).
 * Serves the types of RIPCreateSimilarColorMask except 64-bit CMYK. 1; 0 for a null pointer, a
 * render state without a fill mode, a mask without data, another image type, a table the type
 * needs left null, a tolerance that cannot be converted or a failed tile lock (the tables are
 * then unchanged). */
RIP_API int32_t RIPGenerateColorTolerance(_rimage* image, RMASK* sample, _tag_RS* rs, COLORTOLERANCE* tables);
/* A new mask of the image's size, the caller's: on at the pixels of the image's clip rectangle
 * whose every channel `tables` accepts. The render state (null: none) gives only the progress
 * callback. Serves RGB, CMYK, grey, 1-bit, paletted (1, 4 and 8 bits), Lab, 48-bit RGB, 64-bit
 * CMYK, 16-bit grey and soft masks. Null for a null image or tables, a table the type needs
 * left null, another type, or a failed step. */
RIP_API RMASK* RIPCreateSimilarColorMask(_tag_RS* rs, _rimage* image, const COLORTOLERANCE* tables);
/* Grows the mask (of the image's size) to the 4-connected regions of similar colour that it
 * touches: the colours under it are sampled as RIPGenerateColorTolerance does, every pixel they
 * accept (and every pixel under the mask) becomes a candidate, except where the image's alpha
 * image (of the image's size) is black once converted to 1 bit, and the mask becomes the
 * candidates connected to a candidate it covers. 1; 0 with the mask as it was for a null
 * pointer, a mask of another size or without data, a render state without a fill mode, an
 * alpha image of another size, or a failed step. */
RIP_API int32_t RIPGrowSimilarColorMask(_tag_RS* rs, _rimage* image, RMASK* mask);

/* ---- Chroma keys ---- */

/* The colour space in which RIPSetChromaSoftMask measures a pixel's distance from its keys,
 * with the model its keys and tolerances are given in and the image types it serves. */
RIP_ENUM(CHROMAMODE, int32_t){
    kChromaAutomatic = 1,        /* by the image type: RGB, CMYK, grey, palette or Lab */
    kChromaHue = 2,              /* HSB keys; hue in degrees, measured around the circle */
    kChromaSaturation = 3,       /* HSB keys */
    kChromaBrightness = 4,       /* HSB keys */
    kChromaHsb = 5,              /* HSB keys; all three together. Modes 2 to 5 serve RGB, CMYK, grey,
                                    soft masks, Lab and paletted images */
    kChromaRgb = 6,              /* RGB (or 48-bit RGB) keys; RGB images */
    kChromaGray = 7,             /* grey (or 16-bit grey) keys; grey images and soft masks */
    kChromaCmyk = 8,             /* CMYK keys; CMYK images */
    kChromaPalette = 9,          /* keys of any model, compared as RGB with the palette's entries */
    kChromaLab = 10,             /* Lab keys; Lab images */
    kChromaColorManagement = 11, /* the colour context's TestRowColors decides; RGB and Lab images */
};

/* Fills the soft mask from the image, pixel (x, y) from pixel (x, y) within both clip
 * rectangles: every pixel starts at the background (255, or 0 with `select` nonzero), and each
 * key whose range holds the pixel on every channel (keys[k] less lower_tolerances[k] to keys[k]
 * plus upper_tolerances[k]; a hue tolerance of 360 is the whole circle) gives it a value by
 * its distance d from the key, the sum of the channels' distances: the key's own value (0, or
 * 255 with `select`) up to E - s, then a straight run to the background, where E is the
 * range's extent on the pixel's side of the key and s = E x softness / 100. The smallest value
 * wins (the largest with `select`). Keys and tolerances of kChromaPalette are converted to RGB
 * in place. kChromaColorManagement ignores the keys and writes only the pixels it reaches:
 * 255 where the context flags the colour (0 with `select`), else 0 (255). 1; 0 for a soft mask
 * that is not one, a mode that is no CHROMAMODE or does not serve the image's type, null key
 * arrays or a count below 1, a key in another model, a colour that cannot be converted, a
 * palette index beyond the palette, or a failed tile lock. */
RIP_API int32_t RIPSetChromaSoftMask(_tag_RS* rs, _rimage* soft_mask, _rimage* image,
                                     CLR_COLORSPEC* lower_tolerances, CLR_COLORSPEC* keys,
                                     CLR_COLORSPEC* upper_tolerances, int32_t count, int32_t softness,
                                     int32_t select, CHROMAMODE mode);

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

/* Paints `value` where the mask (its pixel (0, 0) on the soft mask's) is on, within the
 * w x h rectangle at (x, y) cut to the image and under the soft mask's clip rectangle and
 * alpha image; with `clear` nonzero the rectangle is first made 0 (under the soft mask's own
 * mask too). The soft mask's own mask keeps its place. 1 when painted, and when the rectangle
 * misses the image; 0 for a null mask or one without data, an image that is not a soft mask,
 * or a failed step. */
RIP_API int32_t RIPSetMaskToSoftMask(_rimage* soft_mask, RMASK* mask, int32_t x, int32_t y, int32_t w,
                                     int32_t h, uint8_t value, int32_t clear);
/* A new soft mask (type 99) of the mask's size: `value` where the mask is on, 0 elsewhere;
 * the caller's (RIPDestroyImage). Null for a null mask, one without data, or on failure. */
RIP_API _rimage* RIPCreateSoftMaskFromMask(RMASK* mask, uint8_t value);
/* Within the w x h rectangle at (x, y), cut to the image and its clip rectangle, values of at
 * least `threshold` become 255 and the others 0. Reports progress through the render state
 * (null: none). 1, also when the rectangle holds nothing; 0 for an image that is not a soft
 * mask, a failed tile lock or a progress callback that answers 0 (the rows done stay done). */
RIP_API int32_t RIPSoftMaskThreshold(_tag_RS* rs, _rimage* soft_mask, int32_t x, int32_t y, int32_t w,
                                     int32_t h, uint8_t threshold);
/* Multiplies the w x h block of `dst` at (x, y) by the block of `src` at (sx, sy), d s / 255,
 * or with `inverse` nonzero by its complement, d (255 - s) / 255; the blocks are cut to both
 * images, and dst's clip rectangle, mask and alpha image apply. `rs` is not read. 1 when done;
 * 0 for an image that is not a soft mask (a grey image included), blocks with nothing in both
 * images, or a failed blit. */
RIP_API int32_t RIPMultSoftMaskEx(_tag_RS* rs, _rimage* dst, int32_t x, int32_t y, _rimage* src, int32_t sx,
                                  int32_t sy, int32_t w, int32_t h, int32_t inverse);

/* ---- Soft-mask queries ---- */

/* 1 when pixel (x, y) of the soft mask (or grey image) is above `threshold`; 0 when it is not,
 * outside the image, for another image type or a failed tile lock. */
RIP_API int32_t RIPIsSoftMaskPixelON(_rimage* image, int32_t x, int32_t y, uint8_t threshold);
/* The smallest rectangle holding every nonzero pixel within the clip rectangle, into `out`:
 * 1, or 0 when there is none (out: an empty rectangle), for a null pointer or an image that is
 * not a soft mask. An encoded soft mask answers from its runs: a partial run counts over its
 * whole length, so the box may reach over zeros at the end of one. */
RIP_API int32_t RIPGetSoftMaskBBox(RRECT* out, _rimage* soft_mask);
/* A new mask of the soft mask's clip rectangle cut to `rect` (null: the clip rectangle), its
 * pixel (0, 0) at that area's bottom-left: on where the value is at least `threshold` (all on
 * for 0). Null for an image that is not a soft mask, an empty area, or on failure. */
RIP_API RMASK* RIPCreateMaskFromSoftMask(_rimage* soft_mask, const RRECT* rect, uint8_t threshold);
/* 1 when some plane pixel of `area` (null: anywhere) holds a value above 0 in both soft masks,
 * each laid with its pixel (0, 0) at the bottom-left of its rectangle and seen only inside it
 * (null: at the origin, whole). 0 when none does, for an image that is not a soft mask, or a
 * failed tile lock. */
RIP_API int32_t RIPDoSoftmasksIntersect(_rimage* first, const RRECT* first_rect, _rimage* second,
                                        const RRECT* second_rect, const RRECT* area);

/* ---- Anti-aliased mask edges ---- */

/* Softens the edge of a selection by the colours of `image` (RGB, CMYK, grey, Lab or soft
 * mask) under it, within the w x h rectangle at (x, y) cut to both images. With a mask, the
 * rectangle is first made 255 where the mask is on and 0 elsewhere (RIPSetMaskToSoftMask);
 * without one, the soft mask's own values are the selection. Every pixel below 255 next to one
 * at 255 (of its eight neighbours) is raised to half the colours' likeness, when that is more:
 * likeness runs from 254 for equal colours down to 0 where a channel differs by `tolerance`
 * (one channel) or more than `tolerance` (several), and is worked out on the sum of the channel
 * differences. Pixels at 255 and those outside the rectangle stay. `unused` is not read. 1, also
 * at once for a tolerance below 1; 0 for a null or wrongly typed image, a rectangle that misses
 * an image, a selection with no pixel on (no nonzero value without a mask), or a failed step. */
RIP_API int32_t RIPAntialiasMask(void* unused, _rimage* soft_mask, RMASK* mask, _rimage* image, int32_t x,
                                 int32_t y, int32_t w, int32_t h, int32_t tolerance);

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

/* ---- Freeing, copying and inverting masks ---- */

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
    kFeatherLinear = 0,      /* straight down to nothing */
    kFeatherSCurve = 1,      /* two quadratic halves */
    kFeatherFlat = 2,        /* full strength to the end: a plain grow or shrink */
    kFeatherQuadratic = 3,   /* the square of the distance left */
    kFeatherFourthPower = 4, /* its fourth power */
    kFeatherGaussian = 5,    /* a bell, down to about 2 % at the width */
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
 * the image and its clip rectangle. Width 0 changes nothing and answers 1; a mode beyond kFeatherBlur answers
 * 0. Every soft mask can be feathered: an image holds at most 2^31 - 1 bytes of pixels, so a
 * soft mask holds fewer than 2^31 pixels. */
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

/* The box average of radius `radius` within the clip rectangle: rows, then columns, the pixels
 * beyond the clip rectangle counting as 0, so that values fall off near its edges. */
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
 * inside their images. A and B are of one type: RGB, CMYK, grey, 8-bit paletted (both with
 * palettes), Lab, 48-bit RGB, 16-bit grey or a soft mask; c is a soft mask. The luminance of
 * other than grey pixels needs a colour context: the render state's, else the thread's
 * default. Null on any refusal or failure. */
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
 * rectangle's lower-left pixel at `at` (null: (0, 0)); a placement that starts left of or below
 * the destination is cut there. 1 on success; 0 for null or non-1-bit images, a placed rectangle
 * (the rectangle's size at `at`) that does not end inside the destination (nothing written),
 * nothing left to mark, a failed tile lock or exhausted memory. */
RIP_API int32_t RIPEdgeDetectBWImage(_rimage* source, _rimage* destination, const RRECT* rect,
                                     const POINT* at, uint8_t flags);
/* Widens the edge line of the 1-bit `edge` by one pixel all round (its eight neighbours) and
 * then keeps only the pixels where the 1-bit `shape`, of the same size, is clear: a ring just
 * outside the shape becomes two pixels wide. 1, or 0 for null or non-1-bit images, images of
 * two sizes (nothing written), exhausted memory or a failed tile lock (the rows done by then
 * stay done). */
RIP_API int32_t RIPThickenEdgeImage(_rimage* edge, const _rimage* shape);

RIP_END_DECLS

#endif /* RIP_MASK_H */
