// Arithmetic of inclusive rectangles with y growing upwards.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "rip/image.h"
#include "rip/types.h"

namespace rip {
namespace {

// Left 0 beyond right -1 makes this empty by the test in Empty.
constexpr RRECT kSubtractedAway = {0, 0, -1, 0};

// Edges are inclusive, so left == right is one pixel wide, not empty. As y grows upwards, top is
// the larger value.
bool Empty(const RRECT& r) { return r.left > r.right || r.bottom > r.top; }

bool Fits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

// Moves the edges by the given amounts, or answers false and leaves r when one would leave
// the 32-bit range.
bool MoveEdges(RRECT& r, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  // The deltas are 64-bit, so the sums cannot wrap before Fits tests them. All four are checked
  // before r is written, so a refused move never leaves it half changed.
  const std::int64_t l = r.left + left, t = r.top + top, rt = r.right + right, b = r.bottom + bottom;
  if (!Fits(l) || !Fits(t) || !Fits(rt) || !Fits(b)) return false;
  r = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(rt),
       static_cast<std::int32_t>(b)};
  return true;
}

// a less b, where that is one rectangle. A band of b that crosses a from side to side cuts
// a back to b's edge: the answer keeps that edge's row or column, which callers that
// repaint the cut rely on.
RRECT Subtract(const RRECT& a, const RRECT& b) {
  // An empty `a` comes back with its own edges, not as kSubtractedAway.
  if (Empty(a)) return a;
  const bool meets =
      !Empty(b) && b.left <= a.right && b.right >= a.left && b.bottom <= a.top && b.top >= a.bottom;
  if (!meets) return a;
  // What is left of `a` can be one rectangle only if `b` covers its full width or height; an
  // overlap at a corner or inside returns `a` whole.
  const bool spans_width = b.left <= a.left && b.right >= a.right;
  const bool spans_height = b.bottom <= a.bottom && b.top >= a.top;
  if (spans_width && spans_height) return kSubtractedAway;
  RRECT out = a;
  if (spans_width) {
    // Rows 0 to 9 less a band over rows 5 to 20 give top = 5, so row 5 stays. A band strictly
    // between top and bottom matches neither case, since two pieces would remain, and `a` stays
    // whole.
    if (b.top >= a.top) {
      out.top = b.bottom;
    } else if (b.bottom <= a.bottom) {
      out.bottom = b.top;
    }
  } else if (spans_height) {
    if (b.right >= a.right) {
      out.right = b.left;
    } else if (b.left <= a.left) {
      out.left = b.right;
    }
  }
  return out;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API void RIPSetDevRect(RRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (r) *r = {left, top, right, bottom};
}

extern "C" RIP_API void RIPSetLogRect(RRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RIPSetDevRect(r, left, top, right, bottom);
}

// An image of 640 x 480 gives {0, 479, 639, 0}: the last column and row are inside.
extern "C" RIP_API void RIPSetDevRectFromImage(RRECT* r, const _rimage* image) {
  if (!r || !image) return;
  // In 64 bits, so that a zero-sized image gives the empty {0, -1, -1, 0}.
  *r = {0, static_cast<int32_t>(std::int64_t{image->height} - 1),
        static_cast<int32_t>(std::int64_t{image->width} - 1), 0};
}

extern "C" RIP_API int32_t RIPIsRRectEmpty(const RRECT* r) { return !r || rip::Empty(*r) ? 1 : 0; }

// Compares edges only, so two empty rectangles with different edges are unequal, and a null on
// either side answers 0.
extern "C" RIP_API int32_t RIPIsRRectEqual(const RRECT* a, const RRECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
             ? 1
             : 0;
}

extern "C" RIP_API int32_t RIPOffsetRRect(RRECT* r, int32_t dx, int32_t dy) {
  return r && rip::MoveEdges(*r, dx, dy, dx, dy) ? 1 : 0;
}

extern "C" RIP_API int32_t RIPInflateRRect(RRECT* r, int32_t dx, int32_t dy) {
  // A positive dy raises top and lowers bottom. The negation is done in 64 bits because the lowest
  // 32-bit value has no 32-bit negative. Shrinking by more than the rectangle holds still answers
  // 1 and leaves it empty.
  return r && rip::MoveEdges(*r, -std::int64_t{dx}, dy, dx, -std::int64_t{dy}) ? 1 : 0;
}

extern "C" RIP_API int32_t RIPIntersectRRect(RRECT* out, const RRECT* a, const RRECT* b) {
  if (!a || !b) return 0;
  // Built in a local, so `out` may be the same rectangle as `a` or `b`. It is written even when
  // nothing is common; only the answer 0 tells that.
  const RRECT common = {std::max(a->left, b->left), std::min(a->top, b->top), std::min(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
  if (out) *out = common;
  return rip::Empty(common) ? 0 : 1;
}

extern "C" RIP_API int32_t RIPUnionRRect(RRECT* out, const RRECT* a, const RRECT* b) {
  if (!out || !a || !b) return 0;
  const bool a_empty = rip::Empty(*a), b_empty = rip::Empty(*b);
  if (a_empty && b_empty) return 0;
  // An empty rectangle still has edges, such as the 0 and -1 of kSubtractedAway, which would
  // stretch the union; so the other one is taken alone. When both are empty, `out` is left as it
  // was.
  if (a_empty || b_empty) {
    *out = a_empty ? *b : *a;
    return 1;
  }
  *out = {std::min(a->left, b->left), std::max(a->top, b->top), std::max(a->right, b->right),
          std::min(a->bottom, b->bottom)};
  return 1;
}

extern "C" RIP_API int32_t RIPSubtractRRect(RRECT* out, const RRECT* a, const RRECT* b) {
  if (!out || !a || !b) return 0;
  *out = rip::Subtract(*a, *b);
  return rip::Empty(*out) ? 0 : 1;
}

// Sorts each pair of edges: {9, 0, 0, 5} becomes {0, 5, 9, 0}. The result is therefore never
// empty.
extern "C" RIP_API void RIPMakeGoodRRect(RRECT* out, const RRECT* in) {
  if (!out || !in) return;
  *out = {std::min(in->left, in->right), std::max(in->top, in->bottom), std::max(in->left, in->right),
          std::min(in->top, in->bottom)};
}

extern "C" RIP_API int32_t RIPRPtInRRect(const RRECT* r, const POINT* point) {
  if (!r || !point) return 0;
  // All four edges belong to the rectangle; an empty one holds no point, as no coordinate can meet
  // both of its crossed bounds.
  return point->x >= r->left && point->x <= r->right && point->y >= r->bottom && point->y <= r->top ? 1 : 0;
}

extern "C" RIP_API int32_t RIPRRectContainsRRect(const RRECT* outer, const RRECT* inner) {
  if (!outer || !inner || rip::Empty(*outer) || rip::Empty(*inner)) return 0;
  return inner->left >= outer->left && inner->right <= outer->right && inner->bottom >= outer->bottom &&
                 inner->top <= outer->top
             ? 1
             : 0;
}

extern "C" RIP_API int32_t RIPGetBoundingRRect(RRECT* out, const POINT* points, int32_t count) {
  if (!out || !points || count < 1) return 0;
  // Starting from the first point rather than from zeros keeps the origin out of the box. A single
  // point gives a box of one pixel.
  RRECT box = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::min(box.bottom, points[i].y);
    box.top = std::max(box.top, points[i].y);
  }
  *out = box;
  return 1;
}
