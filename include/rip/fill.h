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
 * converted, or a progress callback that stops the fill. The flood kind answers 0: it has no
 * shape of its own here. */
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
 * colour count of 0 or less (or above 256), a non-finite geometry, or no memory: the host
 * then draws the fill with RIPDrawFill. `rs` and `color_info` may be null; `fill` is
 * only read (its step count is put back). */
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

RIP_END_DECLS

#endif /* RIP_FILL_H */
