// The display's dithered rows compiled for AVX2. Only plain data leaves this unit: its table
// names functions of internal linkage, chosen at run time when the processor has AVX2.
#include "display/simd/dither_lanes.h"

namespace rip::display {

constinit const DitherLanes kAvx2DitherLanes = {&CubeRow, &BitRow};

}  // namespace rip::display
