// Where a run of the four-corner map's column lines cross one row line, four columns at a time
// in the compiler's vector lanes. Each lane does the plain single-precision steps of a crossing
// in their plain order, so it gives the plain road's bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rip {
namespace {  // NOLINT: internal linkage, so no other unit's copy is ever chosen

using CornerFloats = float __attribute__((vector_size(16)));
using CornerInts = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kCornerLanes = 4;

inline CornerFloats LoadCornerFloats(const float* from) {
  CornerFloats v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Where the line (ca, cb, cc) crosses the line (ra, rb, rc), by Cramer's rule; `d` is 0 where
// they run parallel. One formula for a single value and for a register of lanes.
template <class T>
inline void Cross(T ca, T cb, T cc, T ra, T rb, T rc, T& x, T& y, T& d) {
  d = ca * rb - ra * cb;
  x = (rc * cb - cc * rb) / d;
  y = (cc * ra - rc * ca) / d;
}

// The crossings of the lines (a[i], b[i], c[i]), i < count, with the line (ra, rb, rc): x, y, and
// `met` nonzero where the two are not parallel.
inline void CrossColumnLanes(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                             std::size_t count, float* x, float* y, std::int32_t* met) {
  const CornerFloats row_a = CornerFloats{} + ra, row_b = CornerFloats{} + rb, row_c = CornerFloats{} + rc;
  std::size_t i = 0;
  for (; i + kCornerLanes <= count; i += kCornerLanes) {
    CornerFloats cx, cy, d;
    Cross(LoadCornerFloats(a + i), LoadCornerFloats(b + i), LoadCornerFloats(c + i), row_a, row_b, row_c, cx,
          cy, d);
    const CornerInts m = d != 0;
    std::memcpy(x + i, &cx, sizeof cx);
    std::memcpy(y + i, &cy, sizeof cy);
    std::memcpy(met + i, &m, sizeof m);
  }
  for (; i < count; ++i) {
    float d;
    Cross(a[i], b[i], c[i], ra, rb, rc, x[i], y[i], d);
    met[i] = d != 0 ? -1 : 0;
  }
}

}  // namespace
}  // namespace rip
