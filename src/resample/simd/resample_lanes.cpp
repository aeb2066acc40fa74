// The baseline build of the filtered passes' vector kernels.
#include "resample/simd/resample_lanes.h"

namespace rip {

const ResampleLaneKernels kResampleLanesSse2 = MakeLaneKernels();

}  // namespace rip
