// The 1-bit four-corner form's words of cells on the baseline processor, four lanes a step.
#include "platform/simd/simd_kernels.h"
#include "transform/simd/quad_bit_word_lanes.h"

namespace rip {

using WordFloats4 = float __attribute__((vector_size(16)));
using WordInts4 = std::int32_t __attribute__((vector_size(16)));

constinit const BitWordKernels kSse2BitWordKernels = {&BitWordLanes<WordFloats4, WordInts4>::Word,
                                                      &BitWordLanes<WordFloats4, WordInts4>::Cross,
                                                      &BitWordLanes<WordFloats4, WordInts4>::Reach};

const BitWordKernels& ActiveBitWordKernels() noexcept {
  return ActiveSimd().level == SimdLevel::kAvx2 ? kAvx2BitWordKernels : kSse2BitWordKernels;
}

}  // namespace rip
