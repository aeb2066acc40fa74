// The row swap of the flips, on single bytes and in the compiler's vector lanes. This header is
// the transform floor's one corner that knows about vector registers; it is included by the
// baseline unit and by the AVX2 unit, and everything here has internal linkage, so that the
// linker can never hand one unit's code to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/reversal_kernels.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

using Lane16 = std::uint8_t __attribute__((vector_size(16)));
#if defined(__AVX2__)
using Lane32 = std::uint8_t __attribute__((vector_size(32)));
#endif

inline void SwapBytes(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t held = a[i];
    a[i] = b[i];
    b[i] = held;
  }
}

template <class Lane>
Lane LoadLane(const std::uint8_t* from) {
  Lane v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class Lane>
void StoreLane(std::uint8_t* to, Lane v) {
  std::memcpy(to, &v, sizeof v);
}

// Two lanes of each run a step, every one held in a register: both sides of a step are loaded
// before either is stored. (A block staged through arrays stays in memory, and the stack's
// stores and reloads cost more than the swap.) With 32-byte lanes a step is a cache line of
// each run.
template <class Lane>
void SwapLanes(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
  constexpr std::size_t kWidth = sizeof(Lane);
  std::size_t at = 0;
  for (; at + 2 * kWidth <= n; at += 2 * kWidth) {
    const Lane a0 = LoadLane<Lane>(a + at), a1 = LoadLane<Lane>(a + at + kWidth);
    const Lane b0 = LoadLane<Lane>(b + at), b1 = LoadLane<Lane>(b + at + kWidth);
    StoreLane(a + at, b0);
    StoreLane(a + at + kWidth, b1);
    StoreLane(b + at, a0);
    StoreLane(b + at + kWidth, a1);
  }
  if (at + kWidth <= n) {
    const Lane a0 = LoadLane<Lane>(a + at), b0 = LoadLane<Lane>(b + at);
    StoreLane(a + at, b0);
    StoreLane(b + at, a0);
    at += kWidth;
  }
  SwapBytes(a + at, b + at, n - at);
}

}  // namespace
}  // namespace rip
