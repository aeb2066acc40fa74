// The loops that the flips run on their rows, one table per processor path, made in
// transform/simd/. The types live outside the vector corner so that the AVX2 unit can hand its
// table over as plain data; the dispatch records hold the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu_features.h"

namespace rip {

// Exchanges the n bytes at `a` with the n bytes at `b`; the two runs do not overlap.
using SwapRunsFn = void (*)(std::uint8_t* a, std::uint8_t* b, std::size_t n);

struct ReversalKernels {
  SwapRunsFn swap_runs;
};

// The tables of single bytes, the baseline lanes and the AVX2 unit (read only where the
// processor has AVX2).
extern const ReversalKernels kPlainReversalKernels;
extern const ReversalKernels kSse2ReversalKernels;
extern const ReversalKernels kAvx2ReversalKernels;

// The table of the dispatch record in force: a flip fetches it once a call.
inline const ReversalKernels& ActiveReversalKernels() noexcept { return *ActiveSimd().reversal; }
// The table of one path; kPlain is the reference of the others. The AVX2 table may be asked
// for only where the processor has AVX2.
inline const ReversalKernels& ReversalKernelsFor(SimdLevel level) noexcept {
  return *SimdKernelsFor(level).reversal;
}

}  // namespace rip
