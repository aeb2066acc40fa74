// The CMYK row loop compiled for AVX2. Only a plain pointer leaves this unit: it points at a
// function of internal linkage, called only where the processor has AVX2.
#include "platform/color/cmyk_row_lanes.h"
#include "platform/color/cmyk_rows.h"

namespace rip::color {
namespace {

using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));

}  // namespace

constinit const CmykRowFn kAvx2CmykRow = CmykLanes<Floats, Ints>::Row;

}  // namespace rip::color
