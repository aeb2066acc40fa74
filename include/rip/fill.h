/* Fill modes: how an area is filled. */
#ifndef RIP_FILL_H
#define RIP_FILL_H

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* What a fill paints. Closed shapes draw their outline under kFillKindNone and their
 * interior under every other kind. */
RIP_ENUM(FILLKIND, uint32_t){
    kFillKindNone = 1,          kFillKindSolid = 2, /* the first colour */
    kFillKindLinear = 3,                            /* fountain along the angle */
    kFillKindRadial = 4,                            /* fountain around the centre */
    kFillKindRectEdges = 5,                         /* rectangular fountain scaled to each edge */
    kFillKindRectCentred = 6,                       /* rectangular fountain symmetric about the centre */
    kFillKindConical = 7,                           /* fountain by the angle around the centre */
    kFillKindImage = 8,         /* the pattern image, repeated from the lower-left corner */
    kFillKindCallbackImage = 9, /* a pattern that the host's callback makes */
    kFillKindFlood = 10,        /* the first colour over the region a flood from a seed reaches */
};

/* The connectivity word of a fill mode: the neighbourhood of a flood fill, and the rule by
 * which polygons are filled. */
RIP_ENUM(FILLCONNECTIVITY, uint32_t){
    kFillFourConnected = 0,  /* also the even-odd rule (so is any value other than 1 and 2) */
    kFillNonZeroWinding = 1, /* a flood fill takes it as four-connected */
    kFillEightConnected = 2, /* polygons take it as even-odd */
};

/* The most colours a fill mode holds. */
#define RIP_FILL_MAX_COLORS 256

/* Makes the pattern of a kFillKindCallbackImage fill of `width` x `height` pixels for
 * `target`. Answers a new image, which the library repeats over the area and then destroys;
 * or `target` itself, when the callback has painted the area; or null for failure. */
typedef _rimage* (*RIPFillImageFn)(void* user_data, _tag_RS* rs, _rimage* target, int32_t width,
                                   int32_t height);

/* A fill mode, made by RIPCreateFillMode and freed by RIPDestroyFillMode. A render state
 * owns the one attached to it. Angles are whole degrees, counter-clockwise with y up. */
struct FILLMODE {
  FILLKIND kind;
  uint32_t steps;                /* fountain steps */
  uint32_t kind_value;           /* a parameter of kinds 3 to 6 */
  int32_t center_x_offset;       /* percent, -100 to 100 */
  int32_t center_y_offset;       /* percent, -100 to 100 */
  int32_t angle;                 /* degrees */
  uint32_t midpoint;             /* percent, 0 to 100 */
  CLR_COLORSPEC lower_tolerance; /* flood fill: how far below the seed a pixel may lie */
  CLR_COLORSPEC upper_tolerance; /* flood fill: how far above the seed a pixel may lie */
  _rimage* image;                /* the pattern of kinds 8 and 9; not owned */
  FILLCONNECTIVITY connectivity;
  uint32_t color_count; /* the colours in use, 0 to 256 */
  CLR_COLORSPEC colors[RIP_FILL_MAX_COLORS];
  uint32_t positions[RIP_FILL_MAX_COLORS]; /* where each colour lies along the fountain */
  void* user_data;                         /* handed to `callback` */
  RIPFillImageFn callback;                 /* makes the pattern of kind 9 */
};

/* Makes a fill mode of `kind`. The first `count` entries of `colors` (zeroed when colors is
 * null) become its colours, at `positions` (0, 1, 2, ... when null); lower and upper
 * tolerances are copied when given, else black. angle applies to kinds 3 and 7, the centre
 * offsets (clamped to -100 ... 100) to kinds 4 to 7, kind_value to kinds 3 to 6, image (not
 * owned) to kinds 8 and 9. Answers null for count above RIP_FILL_MAX_COLORS, a kind that is
 * no FILLKIND, or no memory. Free it with RIPDestroyFillMode. */
RIP_API FILLMODE* RIPCreateFillMode(FILLKIND kind, uint32_t steps, uint32_t count,
                                    const CLR_COLORSPEC* colors, const uint32_t* positions,
                                    const CLR_COLORSPEC* lower_tolerance,
                                    const CLR_COLORSPEC* upper_tolerance, int32_t angle,
                                    int32_t center_x_offset, int32_t center_y_offset, uint32_t kind_value,
                                    _rimage* image, RIPFillImageFn callback, FILLCONNECTIVITY connectivity);
/* Changes a fill mode in place with the arguments of RIPCreateFillMode. Settings that the
 * new kind does not read keep their values, and so do tolerances not given. 1, or 0
 * (nothing changed) for a null record, count above RIP_FILL_MAX_COLORS or an unknown kind. */
RIP_API int32_t RIPChangeFillMode(FILLMODE* fill_mode, FILLKIND kind, uint32_t steps, uint32_t count,
                                  const CLR_COLORSPEC* colors, const uint32_t* positions,
                                  const CLR_COLORSPEC* lower_tolerance, const CLR_COLORSPEC* upper_tolerance,
                                  int32_t angle, int32_t center_x_offset, int32_t center_y_offset,
                                  uint32_t kind_value, _rimage* image, RIPFillImageFn callback,
                                  FILLCONNECTIVITY connectivity);
/* A copy of every field, user data and midpoint included; null for null or no memory. */
RIP_API FILLMODE* RIPDuplicateFillMode(const FILLMODE* fill_mode);
/* Frees a fill mode (not its image); 1, also for null. */
RIP_API int32_t RIPDestroyFillMode(FILLMODE* fill_mode);

/* Stores `color` as colour `index` and copies the previous one to old_out (when given).
 * For a null record or colour, or an index not below the count, only old_out is written:
 * model 0, format kColorSpecFormat, bytes 4 to 7 zero, its components left alone. */
RIP_API void RIPSetFillColor(CLR_COLORSPEC* old_out, FILLMODE* fill_mode, const CLR_COLORSPEC* color,
                             int32_t index);
/* Copies colour `index` to out; nothing for a null pointer or an index not below the count. */
RIP_API void RIPGetFillColor(CLR_COLORSPEC* out, const FILLMODE* fill_mode, int32_t index);
/* The position of colour `index`; -1 for a null record or an index not below the count. */
RIP_API int32_t RIPGetFillColorPos(const FILLMODE* fill_mode, int32_t index);
/* Stores a new position for colour `index` and answers the previous one; -1 (nothing
 * stored) for a null record or an index not below the count. */
RIP_API int32_t RIPSetFillColorPos(FILLMODE* fill_mode, uint32_t position, int32_t index);
/* Stores the midpoint, clamped to 0 ... 100, and answers the previous one; 50 for null. */
RIP_API int32_t RIPSetFillMidpoint(FILLMODE* fill_mode, int32_t percent);

/* The optional geometry of a fountain drawn by RIPDrawFill: given, the linear, radial,
 * rectangle-to-the-edges and conical kinds lay their ramp about the centre point with these
 * sizes; absent, about the fill rectangle. */
typedef struct FILLSHAPE {
  double extent1; /* linear: ramp length; radial: semi-axis along the angle; rectangle to the
                   * edges: half-width (pixels, below 1 taken as 1) */
  double extent2; /* radial: semi-axis across the angle; rectangle to the edges: half-height */
  double angle;   /* degrees, counter-clockwise with y up; must be finite */
} FILLSHAPE;

/* Fills `draw_rect` (null: `fill_rect`) of `image` with the fill mode of `rs`, under its ROP
 * and opacity and the image's clip rectangle, mask and alpha image. Solid, image and
 * callback kinds paint the drawing rectangle as it is; fountains lay their geometry over
 * `fill_rect` (null: the whole image) and paint only its part inside it. `centre` (device
 * pixels, null: from the fill mode's percent offsets), `extent1`, `extent2` and `angle` (null:
 * the fill mode's angle) are read by the fountains: any of the three doubles given selects
 * the FILLSHAPE form. Answers 1, also when nothing lies in the image; 0 for a null image,
 * render state or fill mode, a fountain without steps or colours, more than 65,536 steps, an
 * unknown kind, a non-finite angle or extent, an extent above 2^30, a pattern that cannot be
 * converted, or a progress callback that stops the fill. The flood kind floods from `centre`
 * (device pixels; it has no default) by the fill mode's tolerances and connectivity, the
 * flood kept inside the drawing rectangle and the clip rectangle, and paints the region in
 * the first colour; a seed outside them reaches nothing (1). A fountain gives the same pixels
 * on a tiled image and on one block, and for any split of the drawing rectangle: the linear
 * fountain adds its step along a row up from the fill rectangle's left, whatever the tiles. */
RIP_API int32_t RIPDrawFill(_tag_RS* rs, _rimage* image, const RRECT* fill_rect, const RRECT* draw_rect,
                            const POINT* centre, const double* extent1, const double* extent2,
                            const double* angle);
/* Fills the whole of `image` as RIPDrawFill does with no rectangles, centre or shape. */
RIP_API int32_t RIPImageFill(_tag_RS* rs, _rimage* image);

/* The kinds of a QDV_FOUNTAINFILL. */
RIP_ENUM(FOUNTAINKIND, uint16_t){
    kFountainLinear = 1,
    kFountainRadial = 2,
    kFountainConical = 3,
    kFountainSquare = 4,
};

/* How the colours of a QDV_FOUNTAINFILL run from the first to the last. */
RIP_ENUM(FOUNTAINBLEND, int16_t){
    kFountainBlendTwoColors = 0, kFountainBlendHueDown = 1, /* round the hue wheel, hue decreasing */
    kFountainBlendHueUp = 2,                                /* round the hue wheel, hue increasing */
    kFountainBlendCustom = 3,                               /* the colours at their positions */
};

/* One colour of a fountain and where it lies, in percent of the fountain (custom blends). */
typedef struct FOUNTAINCOLOR {
  CLR_COLORSPEC color;
  uint16_t position;
  uint16_t reserved;
} FOUNTAINCOLOR;

/* The most colours a QDV_FOUNTAINFILL holds. */
#define RIP_FOUNTAIN_MAX_COLORS 256

/* A fountain of RIPFastFountainFill. Offsets of the fields are part of the interface. */
typedef struct QDV_FOUNTAINFILL {
  FOUNTAINKIND kind; /* offset 0 */
  uint8_t reserved0[18];
  int16_t edge_pad; /* 20: percent at each end; 0 or less: none */
  uint16_t reserved1;
  int32_t angle;           /* 24: millionths of a degree, counter-clockwise with y up */
  int32_t center_x_offset; /* 28: percent of the object's width */
  int32_t center_y_offset; /* 32: percent of its height, positive upwards */
  int16_t steps;           /* 36: 0 or less: 256; changed during a fill, then put back */
  FOUNTAINBLEND blend;     /* 38 */
  int16_t midpoint_switch; /* 40: 1 uses `midpoint` */
  int16_t midpoint;        /* 42: percent */
  int16_t color_count;     /* 44 */
  uint16_t reserved2;
  FOUNTAINCOLOR colors[RIP_FOUNTAIN_MAX_COLORS]; /* 48 */
} QDV_FOUNTAINFILL;

/* Flags of RIPFastFountainFill. */
RIP_ENUM(FOUNTAINFLAGS, uint32_t){
    kFountainSmooth = 1,           /* smooth the steps (also set by an anti-aliasing render state) */
    kFountainOwnBuilder = 2,       /* the library makes the intermediate colours (it always does) */
    kFountainConvertDirect = 0x20, /* convert colours by the formulas, not the colour context */
};

/* Fills `clip_rect` of `image` with the fountain `fill` laid over `object_rect`, writing
 * finished pixels straight into the tiles. Types served: RGB, CMYK, grey, soft mask, Lab,
 * 48-bit RGB and 16-bit grey. Answers 0, painting nothing, for a null fill or rectangle, an
 * image with a mask or alpha image, a render state whose ROP is not copy or whose opacity is
 * below 255, a clip rectangle outside the image, another image type or fountain kind, a
 * colour count of 0 or less (or above 256), a non-finite geometry, a flag bit that is no
 * FOUNTAINFLAGS, or no memory: the host then draws the fill with RIPDrawFill. `rs` and
 * `color_info` may be null; `fill` is only read (its step count is put back). */
RIP_API int32_t RIPFastFountainFill(_tag_RS* rs, QDV_FOUNTAINFILL* fill, _rimage* image,
                                    const RRECT* object_rect, const RRECT* clip_rect, uint32_t flags,
                                    WAppColorInfo* color_info);

/* Lays the fill of `rs` onto `image` where the 1-bit `stencil` is set: the part of the
 * stencil of the size of `stencil_rect` (its position is not read), from the stencil's
 * pixel (0, 0), lands with that pixel at `corner`. The ROP, opacity and progress callback of
 * `rs` apply. The stencil stays the caller's. 0 for a null pointer, a stencil that is not
 * 1-bit, nothing left after clipping, no memory, or a failed fill or blit. */
RIP_API int32_t RIPFillWithBWImage(_tag_RS* rs, _rimage* image, _rimage* stencil, const POINT* corner,
                                   const RRECT* stencil_rect);
/* The same through a mask record and/or a soft mask (type 99) of coverage values, both
 * placed with their pixel (0, 0) at `corner`; both stay the caller's. 0 when both are null,
 * and as RIPFillWithBWImage otherwise. */
RIP_API int32_t RIPFillWithMask(_tag_RS* rs, _rimage* image, RMASK* mask, _rimage* soft_mask,
                                const POINT* corner, const RRECT* mask_rect);

/* Patterns and flood fills. */

/* The matrix that maps a pattern of `width` x `height` pixels onto the parallelogram with
 * corner `origin` whose x axis runs to `x_end` and whose y axis runs to `y_end` (logical
 * points; device points when `rs` is null): pattern point (u, v) lands on origin + u/width
 * (x_end - origin) + v/height (y_end - origin). With `centred`, `origin` is the pattern's
 * centre and the two ends are the middles of its right and top edges. With a render state,
 * `integer_mapping` rounds the points to device pixels as RIPLogPtToDevPt does; without it
 * they are mapped exactly. Answers 1 with `*out` written, or 0 with nothing written for a null
 * pointer, a width or height below 1, a logical extent of 0, a zero axis, axes 89.1 degrees or
 * more from perpendicular, or a matrix that is not finite. */
RIP_API int32_t RIPCalculateTransform(MATRIX* out, const _tag_RS* rs, const POINT* origin, const POINT* x_end,
                                      const POINT* y_end, int32_t width, int32_t height, int32_t centred,
                                      int32_t integer_mapping);

/* A new 1-bit image of `image`'s size (the caller's, freed with RIPDestroyImage) with a bit set
 * for every pixel of the region that a flood from device pixel (x, y) reaches: the pixels
 * joined to the seed, four- or eight-connected by the fill mode's connectivity, whose every
 * channel lies within the fill mode's lower tolerance below and upper tolerance above the
 * seed's (a 16-bit channel by its high byte, a paletted pixel by its entry's colour). When
 * both tolerances are of the HSB model, RGB and paletted images compare hue (with its wrap at
 * 360 degrees), saturation and brightness instead. Pixels outside the image's mask or under
 * alpha 0 are never reached. A seed outside the image gives an image with no bit set. The
 * render state (may be null) supplies progress; `aborted` (may be null) is set to 1 when its
 * callback stops the flood and to 0 otherwise. Null for a null image or fill mode, an image
 * type without channels to compare, exhausted memory or a stopped flood. */
RIP_API _rimage* RIPCreateBWFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* fill_mode, int32_t x,
                                      int32_t y, int32_t* aborted);

/* As RIPCreateBWFloodMask, a soft mask (kImageSoftMask8) of `image`'s size: 255 over the
 * region, and in every pixel beside it (within the fill mode's neighbourhood, the image's mask
 * and its alpha image) a coverage that falls from 254 toward 0 as the pixel's colour lies
 * further from the seed's (channel differences: the largest plus a quarter of the others; a
 * paletted pixel by its entry's colour). The upper tolerance's first byte of its model (grey,
 * Lab; red for RGB; black for CMYK; the sum for HSB scaled to 255) widens the fall; at 255 the
 * edge is left at 0. One-bit images give 0 and 255 only. Failure answers as
 * RIPCreateBWFloodMask; a seed outside the image answers null too. */
RIP_API _rimage* RIPCreateAntialiasFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* fill_mode,
                                             int32_t x, int32_t y, int32_t* aborted);

/* Floods `image` from `logical_point` with the render state's fill mode: the region that
 * RIPCreateBWFloodMask finds from the seed becomes the image's mask for the time of the fill,
 * and the region's bounding rectangle is filled as RIPDrawFill fills it. The image's own mask
 * and mask rectangle are put back afterwards. Answers 1, also when nothing is reached and at
 * once for kFillKindNone; 0 for a null render state, image or fill mode, or when the region or
 * the fill fails. */
RIP_API int32_t RIPFloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point);

/* ---- Bitmap pattern fills ----
 * A pattern image repeated on a grid of cells that a MATRIX maps from pattern pixels (pixel
 * (i, j) covers [i, i + 1) x [j, j + 1)) onto fill coordinates: x' = m0 u + m1 v + m2,
 * y' = m3 u + m4 v + m5. Cell (c, r) is the copy whose lower-left corner lies at (c w, r h). */

/* The flags of a bitmap fill. */
RIP_ENUM(BITMAPFILL, uint32_t){
    kBitmapFillStaggerRows = 1,     /* each row of cells moved along itself by the stagger */
    kBitmapFillStaggerColumns = 2,  /* each column of cells moved along itself */
    kBitmapFillMirrorX = 4,         /* every other column of cells mirrored left to right */
    kBitmapFillMirrorY = 8,         /* every other row of cells upside down */
    kBitmapFillSmooth = 16,         /* sampled bilinearly (so is a render state's kStretchBilinear) */
    kBitmapFillSmoothResample = 32, /* a pattern reduced before drawing is reduced smoothly */
    kBitmapFillTwoStep = 64,        /* a smooth reduction by more than 8 first goes by the nearest pixel */
    kBitmapFillThresholdBW = 0x200, /* a 1-bit pattern is reduced smoothly, and thresholded at 248
                                     * again for 1-bit targets; other patterns ignore it */
};

/* How a prepared bitmap fill draws. */
RIP_ENUM(BITMAPFILLMODE, int32_t){
    kBitmapFillCells = 0, /* each cell (or block of cells) distorted into place by itself */
    kBitmapFillTiles = 1, /* a block of cells distorted once into device space, then repeated */
    kBitmapFillSolid = 2, /* cells of at most a pixel: the pattern reduced to one colour */
};

typedef struct BITMAPFILLCONTEXT BITMAPFILLCONTEXT;

/* Prepares the fill of `fill_rect` (fill coordinates) with `pattern` through `matrix`.
 * `stagger_percent` (null or 0: none) is the share of a cell by which each row (with
 * kBitmapFillStaggerRows) or column of cells moves against the one before; any value is
 * brought into one cell. The render state (may be null) gives the stretch mode and colour
 * context. The pattern stays the caller's and must live, unchanged, until
 * RIPBitmapFillCleanup. Null for a null or empty pattern, rectangle or matrix, a matrix that
 * is not finite or singular (|det| below 1e-12), axes 89.1 degrees or more from
 * perpendicular, a flag bit that is no BITMAPFILL, or no memory. */
RIP_API BITMAPFILLCONTEXT* RIPBitmapFillInit(_tag_RS* rs, _rimage* pattern, const RRECT* fill_rect,
                                             const MATRIX* matrix, const double* stagger_percent,
                                             uint32_t flags);
/* Draws the part of a prepared fill that lies in `rect` (fill coordinates; null: all of the
 * target) into `target`, whose pixel (0, 0) lies at fill coordinates `offset` (null: 0, 0),
 * under the render state's raster operation and opacity (null: a copy at full opacity) and
 * the target's clip rectangle, mask and alpha image. A context may draw any number of chunks
 * into any targets, one call at a time; the same pixels come of one call and of any split
 * into chunks. 1, also when nothing lies inside; 0 for a null context or target, or a failed
 * step (what was drawn by then stays). */
RIP_API int32_t RIPDrawBitmapFillChunk(_tag_RS* rs, _rimage* target, const RRECT* rect, const POINT* offset,
                                       BITMAPFILLCONTEXT* context);
/* Frees a prepared fill; null is allowed. */
RIP_API void RIPBitmapFillCleanup(BITMAPFILLCONTEXT* context);
/* RIPBitmapFillInit, the whole fill rectangle drawn into `target` at offset (0, 0), and
 * RIPBitmapFillCleanup. 0 when the preparation or the drawing fails. */
RIP_API int32_t RIPDrawBitmapFill(_tag_RS* rs, _rimage* target, const RRECT* fill_rect, _rimage* pattern,
                                  const MATRIX* matrix, const double* stagger_percent, uint32_t flags);

RIP_END_DECLS

#endif /* RIP_FILL_H */
