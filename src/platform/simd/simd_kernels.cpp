/*
 * Switches the kernel record in force through one atomic pointer.
 */
#include "platform/simd/simd_kernels.h"

#include <atomic>

namespace rip {
namespace {

// Initialized at compile time, so even static initializers can call ActiveSimd().
constinit std::atomic<const SimdKernels*> active_simd{&kPlainSimdKernels};

}  // namespace

const SimdKernels& ActiveSimd() noexcept { return *active_simd.load(std::memory_order_relaxed); }

void UseSimdLevel(SimdLevel level) noexcept {
  active_simd.store(&SimdKernelsFor(level), std::memory_order_relaxed);
}

}  // namespace rip
