// The flips' row swap compiled for AVX2. Only plain data leaves this unit: its table points at
// a function of internal linkage, chosen at run time when the processor has AVX2.
#include "transform/simd/reversal_lanes.h"

namespace rip {

constinit const ReversalKernels kAvx2ReversalKernels = {&SwapLanes<Lane32>};

}  // namespace rip
