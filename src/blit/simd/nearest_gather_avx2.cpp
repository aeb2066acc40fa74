// The nearest gather and row repeat compiled for AVX2. Only plain data leaves this unit:
// pointers to functions of internal linkage, chosen at run time when the processor has AVX2.
#include "blit/simd/nearest_lanes.h"

namespace rip {

constinit const NearestKernels kAvx2NearestKernels = {&GatherShuffled, &RepeatStreamed};

}  // namespace rip
