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

RIP_END_DECLS

#endif /* RIP_FILL_H */
