// The 1-bit four-corner form's word of cells compiled for AVX2, eight lanes a step. Only plain
// data leaves this unit: a function of internal linkage, chosen at run time when the processor
// has AVX2.
#include "transform/simd/quad_bit_word_lanes.h"

namespace rip {

constinit const BitWordFn kAvx2BitWord =
    &BitWordLanes<float __attribute__((vector_size(32))), std::int32_t __attribute__((vector_size(32))),
                  std::uint32_t __attribute__((vector_size(32)))>;

}  // namespace rip
