// The splitting of RGB rows for the histogram compiled for AVX2. Only its table leaves this
// unit, chosen at run time when the processor has AVX2.
#include "effects/simd/histogram_lanes.h"

namespace rip {

constinit const HistogramLanes kAvx2HistogramLanes = {&SplitRgb};

}  // namespace rip
