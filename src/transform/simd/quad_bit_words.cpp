// The 1-bit four-corner form's word of cells on the baseline processor, four lanes a step.
#include "platform/simd/simd_kernels.h"
#include "transform/simd/quad_bit_word_lanes.h"

namespace rip {

constinit const BitWordFn kSse2BitWord =
    &BitWordLanes<float __attribute__((vector_size(16))), std::int32_t __attribute__((vector_size(16))),
                  std::uint32_t __attribute__((vector_size(16)))>;

BitWordFn ActiveBitWord() noexcept {
  return ActiveSimd().level == SimdLevel::kAvx2 ? kAvx2BitWord : kSse2BitWord;
}

}  // namespace rip
