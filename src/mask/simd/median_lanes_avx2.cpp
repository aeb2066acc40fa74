// The median of radius 1 compiled for AVX2, thirty-two lanes a step. Only its table leaves this
// unit, chosen at run time when the processor has AVX2.
#include "mask/simd/median_lanes.h"

namespace rip {

constinit const MedianRowKernels kAvx2MedianRowKernels = {&Median3x3Row, &Median3x3TwoRows};

}  // namespace rip
