/* Image effects: histograms, Porter-Duff compositing and the object matte, defringing, halftone
 * screens, colour extraction and tinting. */
#ifndef RIP_EFFECTS_H
#define RIP_EFFECTS_H

#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* What the effects that answer a status answer. */
RIP_ENUM(EFFECTSTATUS, int32_t){
    kEffectOk = 0,
    kEffectStopped = 1,          /* the progress callback asked to stop */
    kEffectNoMemory = 5,         /* a working image, a mask or the tile parser could not be made */
    kEffectBadArgument = 6,      /* a null or mismatched image, an unknown code, a colour of no pixel form */
    kEffectConversionFailed = 9, /* a conversion to or from a working image failed */
                                 /* any other value is the tile parser's status (TILEPARSERSTATUS) */
};

/* ---- Histograms ----
 * 1280 counters in five blocks of 256, indexed by a channel's byte. What the blocks count:
 *   RGB (and 48-bit RGB by its high bytes): 0 luminance (77 R + 150 G + 29 B) >> 8, 1 R, 2 G, 3 B;
 *   CMYK: 0 luminance ((3 r + 6 g + b) 3277) >> 15 of r = 255 - min(255, C + K) (and g, b), 1 C,
 *         2 M, 3 Y, 4 K;
 *   Lab: 0 L, 1 a, 2 b;  grey and soft masks: 0 the value;  16-bit grey: 0 the high byte;
 *   paletted: 0 luminance (11 B + 59 G + 30 R) / 100 of the entry, 1 R, 2 G, 3 B, 4 the index;
 *   HSB: 0 luminance, 256 + hue (0..359, reaching into block 2), 3 saturation, 4 brightness. */
RIP_ENUM(HISTOGRAMSIZE, int32_t){
    kHistogramBlocks = 5,
    kHistogramBlockSize = 256,
    kHistogramCounters = 1280,
};

typedef struct HISTOGRAM {
  uint32_t counts[1280]; /* block b starts at counts[256 b] */
} HISTOGRAM;

/* Counts the pixels of `rect` (cut to the image's clip rectangle) into `histogram`, which is
 * zeroed first, and their number into *count. Each coverage image (or null) narrows the counted
 * area to `coverage_rect`, the place it occupies in the image's pixel grid; its pixel values do
 * not matter, but the rectangle must lie within it. Paletted images of 1, 4 and 8 bits are
 * counted by index. 1 on success; 0 with nothing written for a null image, histogram or count;
 * 0 with the counters zeroed for a 1-bit image, a float, value or four-16-bit-channel image,
 * an empty area, a coverage rectangle beyond its image or a failed tile lock. */
RIP_API int32_t RIPHistogram(_rimage* image, RRECT rect, _rimage* coverage1, RRECT coverage1_rect,
                             _rimage* coverage2, RRECT coverage2_rect, HISTOGRAM* histogram, uint32_t* count);
/* RIPHistogram, then, for an RGB image (type 1) and 1 <= levels <= 128, counters 0 .. levels - 1 of
 * blocks 0 to 3 become the sums of 256 / levels fine counters each; the counters above keep their
 * fine counts and block 4 is untouched. */
RIP_API int32_t RIPHistogramEx(_rimage* image, RRECT rect, _rimage* coverage1, RRECT coverage1_rect,
                               _rimage* coverage2, RRECT coverage2_rect, HISTOGRAM* histogram,
                               uint32_t* count, int32_t levels);
/* The HSB blocks: any 3-byte pixel is read as B, G, R; a CMYK pixel is turned into RGB by the
 * colour context (`color_info`, else the default one); 8-bit and paletted pixels (1, 4 and 8
 * bits) are read as their grey or palette colour. 0 with nothing written for the null arguments,
 * the 16-bit types (12, 13, 14), 1-bit, float and value images; otherwise as RIPHistogram. */
RIP_API int32_t RIPHistogramHSB(_rimage* image, RRECT rect, _rimage* coverage1, RRECT coverage1_rect,
                                _rimage* coverage2, RRECT coverage2_rect, HISTOGRAM* histogram,
                                uint32_t* count, WAppColorInfo* color_info);
/* The blocks of the image converted to Lab (type 11): 0 L, 1 a, 2 b. 0 also when the
 * conversion fails. */
RIP_API int32_t RIPHistogramLAB(_rimage* image, RRECT rect, _rimage* coverage1, RRECT coverage1_rect,
                                _rimage* coverage2, RRECT coverage2_rect, HISTOGRAM* histogram,
                                uint32_t* count);

/* ---- Porter-Duff compositing ---- */

RIP_ENUM(PORTERDUFFOP, int32_t){
    kPorterDuffClear = 0,         kPorterDuffSource = 1,           kPorterDuffDestination = 2,
    kPorterDuffSourceOver = 3,    kPorterDuffDestinationOver = 4,  kPorterDuffSourceIn = 5,
    kPorterDuffDestinationIn = 6, kPorterDuffSourceOut = 7,        kPorterDuffDestinationOut = 8,
    kPorterDuffSourceAtop = 9,    kPorterDuffDestinationAtop = 10, kPorterDuffXor = 11,
    kPorterDuffPlus = 12,         kPorterDuffOperators = 13, /* the number of operators; not an operator */
};

/* Composites the width x height block of `source` at (sx, sy), whose opacity is the 8-bit image
 * `source_alpha`, onto `destination` at (dx, dy), whose opacity `destination_alpha`
 * is rewritten with the new alpha. (dax, day) is where the destination alpha image's bottom-left
 * pixel lies in the destination's grid, (sax, say) the same for the source alpha. Colours are
 * not premultiplied: where the new alpha is 0 the destination's colour stays as it was, elsewhere
 * each channel becomes the operator's weighted mean (or the source's, the destination's) value.
 * The block is cut to all four images and their clip rectangles. Destination and source are of
 * one type, one of RGB, CMYK, grey, 1-bit, paletted, Lab, 48-bit RGB, four 16-bit channels,
 * 16-bit grey, shared-palette 8-bit (its raw indices) or soft mask; the alpha images are grey or
 * soft masks. A 1-bit or paletted destination is composited through a grey or RGB copy of the
 * part that changes, converted back under its clip rectangle. The render state (or null) gives
 * progress and threads. kEffectOk when done or nothing lies inside; kEffectBadArgument (nothing
 * written) for a null image (either alpha image included), mismatched or unsupported types, an
 * alpha image of another type or an unknown operator; kEffectNoMemory, kEffectConversionFailed,
 * kEffectStopped or the tile parser's status otherwise (rows done by then stay done). */
RIP_API int32_t RIPCompositeImages(_tag_RS* rs, _rimage* destination, int32_t dx, int32_t dy,
                                   _rimage* destination_alpha, int32_t dax, int32_t day, _rimage* source,
                                   int32_t sx, int32_t sy, _rimage* source_alpha, int32_t sax, int32_t say,
                                   int32_t width, int32_t height, PORTERDUFFOP op);

/* Multiplies every channel of the image's clip rectangle by the soft mask (type 99) laid on the
 * image's pixel grid (d s / 255; 16-bit channels by the mask widened), when `multiply` is nonzero,
 * or divides by it (255 d / s, at most 255) when it is 0; for CMYK images the two are swapped, as
 * ink is the inverse of light. 1 when done, also for a null mask or an empty clip rectangle; 0 for
 * a null image, one without storage, a mask of another type, an image type other than RGB, CMYK,
 * grey, Lab, 48-bit RGB, four 16-bit channels, 16-bit grey and soft mask, or a failed blit (the
 * channels done by then stay). */
RIP_API int32_t RIPObjectMatte(_rimage* image, _rimage* soft_mask, int32_t multiply);

/* ---- Defringing ----
 * Replaces the colours of the pixels within `band_width` pixels of the edge of `mask` (laid on
 * the image's pixel grid; the part beyond the image is ignored) along rows and columns by the
 * colours of clean pixels of the object's inside: first pulled outward along rows and columns,
 * then from the nearest clean pixel found along the nearest columns and rows holding one. Runs of
 * 1 or 2 inside pixels keep their colours; pixels outside the mask are never written. 1 on
 * success; 0 for a null image or mask, a band width of 0, a paletted image of under 8 bits, a
 * float or value image, or a failure to allocate or lock (pixels replaced by then stay). */
RIP_API int32_t RIPDefringe(_rimage* image, RMASK* mask, uint8_t band_width);

/* ---- Halftone screening ---- */

RIP_ENUM(HALFTONESCREEN, int32_t){
    kHalftoneSquareDot = 1,   /* a dot grown from the cell's centre in square rings */
    kHalftoneCircularDot = 2, /* a dot grown from the centre in circular rings */
    kHalftoneLine = 3,        /* lines grown from the middle row */
    kHalftoneEdgeDot = 4,     /* a dot grown from the cell's edges toward the centre */
};
/* The largest cell side of a screen. */
#define RIP_HALFTONE_MAX_CELL 2048

/* Screens the width x height block of an 8-bit grey image at (sx, sy) into the 1-bit image
 * `destination` at (dx, dy): a pixel becomes white (set) where its grey value is strictly above
 * the threshold under it, black elsewhere. The cell of `cell_size` thresholds a side (2 to
 * RIP_HALFTONE_MAX_CELL) is enlarged to a supercell of at least 257 thresholds whose copies are
 * offset by an 8 x 8 ordered dither, turned by `angle_degrees` and anchored to the destination's
 * pixel grid, so that it runs on without seams across calls. The block is cut to both images.
 * 1 on success, also when nothing lies inside; 0 for a null image, a destination that is not
 * 1-bit, a source that is not grey (a soft mask included), an unknown screen, a cell size out
 * of range or a failure to allocate or lock (pixels written by then stay). */
RIP_API int32_t RIPSetBWFromGrayWithHalftone(_rimage* destination, int32_t dx, int32_t dy, _rimage* source,
                                             int32_t sx, int32_t sy, int32_t width, int32_t height,
                                             HALFTONESCREEN screen, int32_t angle_degrees, int32_t cell_size);

/* ---- Colour extraction ----
 * Takes `target` out of `rect` (null: the whole image) of a grey, soft-mask, RGB, Lab or CMYK
 * image, cut to the image and its clip rectangle: for every pixel the amount a of the target it
 * holds, taken as the target laid with opacity a over the most extreme colour that explains the
 * pixel, goes into a new soft mask, stretched so that amounts from 255 - t to 255 cover the whole
 * range (t = 255 x `tolerance_percent` / 100, cut to 0 to 100 first), and the pixel becomes the
 * colour left once the target is taken away. *mask_out receives the mask (the caller owns it; its
 * pixel (0, 0) belongs to image pixel (rect_out->left, rect_out->bottom)) and *rect_out the
 * rectangle worked. kEffectOk on success, with *mask_out null when nothing lies inside;
 * kEffectBadArgument for a null argument, another image type or a target that has no pixel form
 * in the image's type; kEffectNoMemory; or the tile parser's status. On failure *mask_out is null
 * (when `mask_out` is not); pixels rewritten by then stay. */
RIP_API int32_t RIPExtractColour(_tag_RS* rs, _rimage* image, const RRECT* rect, _rimage** mask_out,
                                 RRECT* rect_out, const CLR_COLORSPEC* target, int32_t tolerance_percent);

/* ---- Tinting ---- */

/* Pulls the width x height block of `destination` at (x, y) toward `color`, pixel (x + i, y + j)
 * weighted by grey pixel (gx + i, gy + j) of the 8-bit grey image or soft mask `grey`; the block
 * is first cut to the grey image. With `direct` 0 the colour is painted with the grey value as its
 * coverage (255 paints it fully) and `strength` as opacity, through the destination's clip
 * rectangle and mask. With `direct` nonzero each channel c of an RGB, CMYK, grey, Lab, 48-bit RGB
 * or 16-bit grey destination becomes (c (255 - t) + color t) / 255 through the library's division
 * table, t = ((255 - g) strength) / 255: dark greys tint, white leaves the pixel; other types are
 * left as they are. 1 when done or when nothing is to be done; 0 for a null destination or
 * colour, a grey image that is not 8-bit grey, a colour that cannot be converted, no render state
 * for a strength below 255, or a failed paint. The render state (or null) gives the colour
 * context. */
RIP_API int32_t RIPTintImageWithGRAYImage(_tag_RS* rs, _rimage* destination, int32_t x, int32_t y,
                                          _rimage* grey, int32_t gx, int32_t gy, int32_t width,
                                          int32_t height, const CLR_COLORSPEC* color, uint8_t strength,
                                          int32_t direct);

/* Keeps the channels chosen by `channel_mask` (bit n: byte n of RGB, Lab and CMYK, 16-bit word n
 * of 48-bit RGB) of the pixels inside the clip rectangle, and sets the others to 0. Other types,
 * and a mask that chooses every channel, change nothing. 1, or 0 for a null image or a tile that
 * cannot be locked (tiles done by then stay done). */
RIP_API int32_t RIPTintInPlace(_rimage* image, uint32_t channel_mask);

RIP_END_DECLS

#endif /* RIP_EFFECTS_H */
