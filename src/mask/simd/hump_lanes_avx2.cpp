// The hump scan and the line filters of growing and shrinking compiled for AVX2, thirty-two
// bytes a step. Only its table leaves this unit, chosen at run time when the processor has AVX2.
#include "mask/simd/hump_lanes.h"

namespace rip {

constinit const HumpLineKernels kAvx2HumpLineKernels = {&ScanHumpLanes<32>, &GrowLineLanes<32>,
                                                        &ShrinkLineLanes<32>};

}  // namespace rip
