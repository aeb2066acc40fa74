/* Fill modes: how an area is filled. */
#ifndef RIP_FILL_H
#define RIP_FILL_H

#include "rip/color.h"
#include "rip/forward.h"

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

RIP_END_DECLS

#endif /* RIP_FILL_H */
