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

/* An extent of whole logical units or device pixels. */
struct SIZE {
  int32_t cx;
  int32_t cy;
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

/* Rectangle arithmetic. Every function accepts null pointers: it then does nothing and
 * answers 0 (RIPIsRRectEmpty answers 1). */

/* Fill r with the four edges. The two names are one operation. */
RIP_API void RIPSetDevRect(RRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
RIP_API void RIPSetLogRect(RRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
/* The whole image: {0, height - 1, width - 1, 0}. */
RIP_API void RIPSetDevRectFromImage(RRECT* r, const _rimage* image);
/* 1 when r is null or empty. */
RIP_API int32_t RIPIsRRectEmpty(const RRECT* r);
/* 1 when both exist and all four edges are equal. */
RIP_API int32_t RIPIsRRectEqual(const RRECT* a, const RRECT* b);
/* Move r by (dx, dy); 1, or 0 for null or when an edge would leave the 32-bit range
 * (nothing changed). */
RIP_API int32_t RIPOffsetRRect(RRECT* r, int32_t dx, int32_t dy);
/* Grow r by dx on the left and right and dy at the top and bottom (negative values shrink
 * it); 1, or 0 for null or when an edge would leave the 32-bit range (nothing changed). */
RIP_API int32_t RIPInflateRRect(RRECT* r, int32_t dx, int32_t dy);
/* The common part of a and b into out (out may be null, to ask only whether they meet);
 * 1 when it is not empty. */
RIP_API int32_t RIPIntersectRRect(RRECT* out, const RRECT* a, const RRECT* b);
/* The smallest rectangle holding a and b into out; an empty one is ignored. 0 (out
 * untouched) when both are empty, else 1. */
RIP_API int32_t RIPUnionRRect(RRECT* out, const RRECT* a, const RRECT* b);
/* a with b taken away, where one rectangle can say it: a when b misses a or leaves more
 * than one rectangle, the empty {0, 0, -1, 0} when b covers a; a band of b across the
 * whole width or height of a trims that side, down to b's edge, which the answer shares
 * with b. 1 when the answer is not empty. out may be a or b. */
RIP_API int32_t RIPSubtractRRect(RRECT* out, const RRECT* a, const RRECT* b);
/* in with its edges ordered: left <= right, bottom <= top. */
RIP_API void RIPMakeGoodRRect(RRECT* out, const RRECT* in);
/* 1 when the point lies in r, edges included. */
RIP_API int32_t RIPRPtInRRect(const RRECT* r, const POINT* point);
/* 1 when neither is empty and inner lies within outer, edges included. */
RIP_API int32_t RIPRRectContainsRRect(const RRECT* outer, const RRECT* inner);
/* The smallest rectangle holding `count` points; 0 for count < 1. */
RIP_API int32_t RIPGetBoundingRRect(RRECT* out, const POINT* points, int32_t count);

/* Clips the segment p0-p1 to rect (inclusive, top >= bottom). Answers 1 when part of it
 * lies inside, with p0_out where the segment, going from p0 to p1, enters the rectangle
 * (p0 itself when inside) and p1_out where it leaves (p1 itself when inside); crossings
 * lie on the edge and are measured from p0, rounded toward p0. Answers 0 when the segment
 * misses the rectangle, or for a null pointer; the outputs are then meaningless. */
RIP_API int32_t RIPClipLineToRRect(POINT* p0_out, POINT* p1_out, const POINT* p0, const POINT* p1,
                                   const RRECT* rect);

RIP_END_DECLS

#endif /* RIP_TYPES_H */
