// The AVX2 build of the filtered passes' vector kernels, reached only through its table.
#include "resample/simd/resample_lanes.h"

namespace rip {

const ResampleLaneKernels kResampleLanesAvx2 = MakeLaneKernels();

}  // namespace rip
