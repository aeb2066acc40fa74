// The flips' row swap on single bytes and on the baseline processor (lanes in SSE2 registers).
#include "transform/simd/reversal_lanes.h"

namespace rip {

constinit const ReversalKernels kPlainReversalKernels = {&SwapBytes};
constinit const ReversalKernels kSse2ReversalKernels = {&SwapLanes<Lane16>};

}  // namespace rip
