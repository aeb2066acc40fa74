/* The render state: the settings that an operation needs besides its images and geometry. */
#ifndef RIP_RENDER_STATE_H
#define RIP_RENDER_STATE_H

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/progress.h"
#include "rip/types.h"

RIP_BEGIN_DECLS

/* How colours are reduced when a destination holds fewer of them than its source. */
RIP_ENUM(RENDERTYPE, uint32_t){
    kRenderTypeThreshold = 1,         /* grey or luminance of 128 and more is white; nearest entry */
    kRenderTypeFloydSteinberg = 2,    /* error diffusion */
    kRenderTypeOrdered = 3,           /* ordered dither, 8 x 8 matrix; the default */
    kRenderTypeClusteredDot8 = 4,     /* clustered-dot ordered dither, 8 x 8 */
    kRenderTypeClusteredDot16 = 5,    /* clustered-dot ordered dither, 16 x 16 */
    kRenderTypeOrdered16Colors = 6,   /* ordered dither into the 16 standard colours */
    kRenderTypeStucki = 7,            /* error diffusion */
    kRenderTypeJarvisJudiceNinke = 8, /* error diffusion */
    kRenderTypeSubdivision = 9,       /* subdivision dither, 1-bit destinations */
};

/* How the stretch blit resamples. */
RIP_ENUM(STRETCHMODE, uint32_t){
    kStretchNearest = 1, /* nearest neighbour; the default */
    kStretchBilinear = 2,
    kStretchTriangle = 3,
    kStretchCubic = 4,
};

/* Anti-aliasing of the drawing primitives. */
RIP_ENUM(ANTIALIASMODE, uint32_t){
    kAntialiasNone = 0, kAntialiasPixel = 1, /* anti-aliased, points on whole pixels */
    kAntialiasSubpixel = 2,                  /* anti-aliased, device points in 1/256 pixel */
};

/* How one axis maps logical units to device pixels, derived from the two extents. */
RIP_ENUM(AXISMODE, uint32_t){
    kAxisModeNone = 0,                  /* an extent is 0 */
    kAxisModeEqual = 1,                 /* logical = device */
    kAxisModeNegated = 2,               /* logical = -device */
    kAxisModeScaled = 3,                /* both positive, unequal */
    kAxisModeScaledDeviceNegative = 4,  /* logical positive, device negative */
    kAxisModeScaledLogicalNegative = 5, /* logical negative, device positive */
    kAxisModeScaledBothNegative = 6,    /* both negative, unequal */
};

/* How CMYK pixels become RGB in conversions and blits. */
RIP_ENUM(CMYKTORGBMODE, uint32_t){
    kCmykToRgbFormula = 0,        /* a fixed formula (also for unknown values) */
    kCmykToRgbTransform = 1,      /* the colour context's CMYK-to-RGB transform; the default */
    kCmykToRgbTransformTwice = 2, /* that transform, then the context's second one */
    kCmykToRgbThirdTransform = 3, /* the context's third transform */
};

/* A render state. Made by RIPCreateRS (from a pool of 10) and given back by RIPDestroyRS;
 * it owns its brushes and its fill mode. Setters hand the previous brush or fill mode to
 * the caller, who then owns it. Hosts may write fields directly; order and widths belong to
 * the interface. */
struct _tag_RS {
  SOFTBRUSH* soft_brush;     /* owned, or null */
  EFFECTBRUSH* effect_brush; /* owned, or null */
  CLR_COLORSPEC background_color;
  CLR_COLORSPEC outline_color; /* lines and outlines */
  RENDERTYPE render_type;
  STRETCHMODE stretch_mode;
  uint32_t rop;                 /* ROPCODE in the low 16 bits */
  ANTIALIASMODE antialias_mode; /* no accessor */
  uint32_t opacity;             /* 255 opaque, 0 transparent; only the low byte counts */
  FILLMODE* fill_mode;          /* owned */
  POINT current_position;       /* device pixels */
  int32_t logical_extent_x;
  int32_t logical_extent_y;
  int32_t device_extent_x;
  int32_t device_extent_y;
  AXISMODE axis_mode_x;
  AXISMODE axis_mode_y;
  double logical_per_device_x; /* |logical extent / device extent| */
  double logical_per_device_y;
  double device_per_logical_x; /* |device extent / logical extent| */
  double device_per_logical_y;
  POINT logical_origin;
  POINT device_origin;
  RIPProgressFn progress;         /* null for none */
  void* progress_data;            /* handed to `progress` */
  uint32_t run_scan;              /* no accessor; nonzero: alpha sources are cut into runs by value */
  uint32_t dither_intensity;      /* percent, 100 by default */
  CMYKTORGBMODE cmyk_to_rgb_mode; /* no accessor */
  WAppColorInfo* color_info;      /* referred to, never owned; null for the default */
};

RIP_END_DECLS

#endif /* RIP_RENDER_STATE_H */
