// The Lab and CMYK row loops compiled for AVX2. Only plain data leaves this unit: pointers to
// functions of internal linkage, called only where the processor has AVX2.
#include "platform/simd/cmyk_row_lanes.h"
#include "platform/simd/lab_row_lanes.h"
#include "platform/simd/simd_kernels.h"

namespace rip {
namespace {

using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));

}  // namespace

constinit const ColorRowLoops kAvx2ColorRowLoops = {color::LabLanes<Floats, Ints>::Row,
                                                    color::CmykLanes<Floats, Ints>::Row};

}  // namespace rip
