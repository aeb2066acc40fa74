// The 1-bit four-corner form's words of cells compiled for AVX2, eight lanes a step. Only plain
// data leaves this unit: its table names functions of internal linkage, chosen at run time when
// the processor has AVX2.
#include "transform/simd/quad_bit_word_lanes.h"

namespace rip {

using WordFloats8 = float __attribute__((vector_size(32)));
using WordInts8 = std::int32_t __attribute__((vector_size(32)));

constinit const BitWordKernels kAvx2BitWordKernels = {&BitWordLanes<WordFloats8, WordInts8>::Word,
                                                      &BitWordLanes<WordFloats8, WordInts8>::Cross,
                                                      &BitWordLanes<WordFloats8, WordInts8>::Reach};

}  // namespace rip
