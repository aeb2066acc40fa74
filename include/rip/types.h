/* Rectangles, points and affine matrices shared by the whole interface. */
#ifndef RIP_TYPES_H
#define RIP_TYPES_H

#include "rip/forward.h"

RIP_BEGIN_DECLS

/* A rectangle of device pixels, inclusive on all four sides. y grows upwards, so `top` is
 * the larger y: width = right - left + 1, height = top - bottom + 1. It is empty when
 * left > right or bottom > top. Device contexts of the display use the same layout with y
 * growing downwards (the second field is then the upper row). */
struct RRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

/* A point of whole logical units or device pixels. */
struct POINT {
  int32_t x;
  int32_t y;
};

/* A point in continuous device coordinates: pixel (i, j) covers [i, i + 1) x [j, j + 1). */
struct DPOINT {
  double x;
  double y;
};

/* A rectangle in continuous device coordinates, `top` the larger y. The pixel rectangle
 * {l, t, r, b} is the DRECT {l, t + 1, r + 1, b}; it is empty unless left < right and
 * bottom < top. */
struct DRECT {
  double left;
  double top;
  double right;
  double bottom;
};

/* A 2-D affine map: x' = m[0] x + m[1] y + m[2] and y' = m[3] x + m[4] y + m[5]. */
struct MATRIX {
  double m[6];
};

RIP_END_DECLS

#endif /* RIP_TYPES_H */
