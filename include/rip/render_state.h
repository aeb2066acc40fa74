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

/* Makes a render state with the default settings: copy with full opacity, nearest-neighbour
 * stretching, ordered dither at 100 percent, a one-to-one mapping with origins at 0, and a
 * fill mode that fills nothing. Answers null when memory runs out. Give it back with
 * RIPDestroyRS. */
RIP_API _tag_RS* RIPCreateRS(void);
/* RIPCreateRS, then refers to `color_info` (which the caller keeps alive and owns). */
RIP_API _tag_RS* RIPCreateRSEx(WAppColorInfo* color_info);
/* Gives a render state back, with its brushes and fill mode; always 1 (also for null). Up
 * to ten released render states are kept for reuse, with their fill-mode records. */
RIP_API int32_t RIPDestroyRS(_tag_RS* rs);

/* The host's colour-management context (not owned); null means the default one. */
RIP_API void RIPSetAppColorInfo(_tag_RS* rs, WAppColorInfo* color_info);
RIP_API WAppColorInfo* RIPGetAppColorInfo(const _tag_RS* rs);
/* The soft brush. The setter answers the previous brush, which the caller then owns; both
 * answer null for a null render state. */
RIP_API SOFTBRUSH* RIPSetSoftBrush(_tag_RS* rs, SOFTBRUSH* brush);
RIP_API SOFTBRUSH* RIPGetSoftBrush(const _tag_RS* rs);
/* The fill mode, owned by the render state. The setter answers the previous record, which
 * the caller then owns; both answer null for a null render state. */
RIP_API FILLMODE* RIPSetFillMode(_tag_RS* rs, FILLMODE* fill_mode);
RIP_API FILLMODE* RIPGetFillMode(const _tag_RS* rs);

/* Background and outline colours. A setter copies the current colour to old_out (when
 * given), then stores `color` (when given); with a null render state it copies `color` to
 * old_out. A getter copies the colour to out; nothing when a pointer is null. */
RIP_API void RIPSetBackgroundClr(CLR_COLORSPEC* old_out, _tag_RS* rs, const CLR_COLORSPEC* color);
RIP_API void RIPSetOutlineClr(CLR_COLORSPEC* old_out, _tag_RS* rs, const CLR_COLORSPEC* color);
RIP_API void RIPGetBackgroundClr(CLR_COLORSPEC* out, const _tag_RS* rs);
RIP_API void RIPGetOutlineClr(CLR_COLORSPEC* out, const _tag_RS* rs);

/* Opacity, 255 opaque; the setter answers the previous value; 255 for a null render state. */
RIP_API uint8_t RIPSetOpacity(_tag_RS* rs, uint8_t opacity);
RIP_API uint8_t RIPGetOpacity(const _tag_RS* rs);
/* Transparency, 255 - opacity; the setter answers the previous one; 0 for null. */
RIP_API uint8_t RIPSetTransparency(_tag_RS* rs, uint8_t transparency);
RIP_API uint8_t RIPGetTransparency(const _tag_RS* rs);
/* The raster operation (ROPCODE). The setter keeps the low 16 bits of `code` and answers the
 * previous code; a code that is no ROPCODE is refused (nothing stored). Both answer kRopNone
 * for a null render state, and the setter also for a refused code. */
RIP_API uint32_t RIPSetROP(_tag_RS* rs, uint32_t code);
RIP_API uint32_t RIPGetROP(const _tag_RS* rs);
/* The stretch blit's resampling. The setter answers the previous mode; 0 for a null render
 * state or a value that is no STRETCHMODE (nothing stored). */
RIP_API STRETCHMODE RIPSetStretchMode(_tag_RS* rs, STRETCHMODE mode);
RIP_API STRETCHMODE RIPGetStretchMode(const _tag_RS* rs);
/* How colours are reduced; answers the previous type, or -1 for a null render state or a
 * value that is no RENDERTYPE (nothing stored). */
RIP_API int32_t RIPSetRenderType(_tag_RS* rs, RENDERTYPE type);
/* Dither strength in percent; answers the previous value, or 100 for a null render state. */
RIP_API uint32_t RIPSetDitherIntensity(_tag_RS* rs, uint32_t percent);

/* The current position. The setter maps the logical point to the device and answers 1, or
 * 0 for a null pointer; the getter answers the position in logical units. */
RIP_API int32_t RIPSetCurrentPosition(_tag_RS* rs, const POINT* logical_point);
RIP_API void RIPGetCurrentPosition(POINT* logical_out, const _tag_RS* rs);

/* The mapping between logical units and device pixels, one linear map an axis:
 * logical extent / device extent units to a pixel, an extent of the opposite sign flipping
 * the axis, and origins that map to each other. Conversions do nothing, or answer 0, for a
 * null pointer; a mapping with a zero extent maps nothing.
 *
 * Stores the extents and derives each axis's mode and scales; 1 when neither axis has a
 * zero extent, else 0 (the extents are stored all the same). Null: 0, nothing stored. */
RIP_API int32_t RIPSetMapMode(_tag_RS* rs, int32_t log_x, int32_t log_y, int32_t dev_x, int32_t dev_y);
RIP_API void RIPGetMapMode(const _tag_RS* rs, int32_t* log_x, int32_t* log_y, int32_t* dev_x, int32_t* dev_y);
/* Maps log_rect onto dev_rect: extents are their signed inclusive sizes and origins their
 * left-bottom corners. A logical rectangle one row high maps upwards when one_row_up is
 * nonzero. Nothing happens for a null pointer or sizes beyond 32 bits. */
RIP_API void RIPSetContextMap(_tag_RS* rs, const RRECT* dev_rect, const RRECT* log_rect, int32_t one_row_up);
/* Copies extents and origins from src; 1, or 0 for a null render state. */
RIP_API int32_t RIPCopyMappingMode(_tag_RS* dst, const _tag_RS* src);
/* Origins. A setter stores `point` (both rs and point needed) and copies the previous origin
 * to old_out when given; a getter copies the origin to out. */
RIP_API void RIPSetLogOriginPoint(POINT* old_out, _tag_RS* rs, const POINT* point);
RIP_API void RIPGetLogOriginPoint(POINT* out, const _tag_RS* rs);
RIP_API void RIPSetDevOriginPoint(POINT* old_out, _tag_RS* rs, const POINT* point);
RIP_API void RIPGetDevOriginPoint(POINT* out, const _tag_RS* rs);

/* Points through the centre of their cell. */
RIP_API void RIPLogPtToDevPt(POINT* out, const _tag_RS* rs, const POINT* point);
RIP_API void RIPDevPtToLogPt(POINT* out, const _tag_RS* rs, const POINT* point);
/* `count` points; out may be points. 1, or 0 for count < 1. */
RIP_API int32_t RIPLogToDevPoints(POINT* out, const _tag_RS* rs, const POINT* points, int32_t count);
RIP_API int32_t RIPDevToLogPoints(POINT* out, const _tag_RS* rs, const POINT* points, int32_t count);
/* Lengths along x (H) and y (V), rounded down, without origin or sign; 0 for null. */
RIP_API int32_t RIPLogHIntToDevInt(const _tag_RS* rs, int32_t length);
RIP_API int32_t RIPLogVIntToDevInt(const _tag_RS* rs, int32_t length);
RIP_API int32_t RIPDevHIntToLogInt(const _tag_RS* rs, int32_t length);
RIP_API int32_t RIPDevVIntToLogInt(const _tag_RS* rs, int32_t length);
/* Rectangles corner by corner: (left, bottom) and (right, top) are mapped and the edges
 * are not reordered. */
RIP_API void RIPLogRectToDevRect(RRECT* out, const _tag_RS* rs, const RRECT* rect);
RIP_API void RIPDevRectToLogRect(RRECT* out, const _tag_RS* rs, const RRECT* rect);
/* The device rectangle of a logical position and size, edges ordered. */
RIP_API void RIPLogPosSizeToDevRect(RRECT* out, const _tag_RS* rs, int32_t x, int32_t y, int32_t width,
                                    int32_t height);
/* The logical position and size of a device rectangle (all pointers needed). */
RIP_API void RIPDevRectToLogPosSize(const _tag_RS* rs, int32_t* x, int32_t* y, int32_t* width,
                                    int32_t* height, const RRECT* dev_rect);
/* Every device pixel that a logical cell of rect touches, and every logical cell that a
 * device pixel of rect touches; exact. 1, or 0 for a zero extent, an edge pair in the
 * wrong order for the axis's sign, or an answer beyond 32 bits (out partly written). */
RIP_API int32_t RIPLogRectToLargestDevRect(RRECT* out, const _tag_RS* rs, const RRECT* rect);
RIP_API int32_t RIPDevRectToLargestLogRect(RRECT* out, const _tag_RS* rs, const RRECT* rect);

RIP_END_DECLS

#endif /* RIP_RENDER_STATE_H */
