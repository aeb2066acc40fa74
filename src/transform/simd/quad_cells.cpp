// The four-corner map's row loops on the baseline processor, four lanes a step.
#include "platform/simd/simd_kernels.h"
#include "transform/simd/quad_cell_lanes.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using CellFloats4 = float __attribute__((vector_size(16)));
using CellInts4 = std::int32_t __attribute__((vector_size(16)));
using CellUints4 = std::uint32_t __attribute__((vector_size(16)));

// Instantiates the shared row-loop templates with 16-byte vectors and gathers their addresses in a
// table, which callers reach through a run-time choice between it and the eight-lane one. Entries
// are positional, so their order must follow the members of QuadRowKernels.
constinit const QuadRowKernels kSse2QuadRowKernels = {
    &CrossColumns<CellFloats4, CellInts4>,
    &CrossTruncated<CellFloats4, CellInts4>,
    &CellBoxes<CellInts4>,
    &CellLanes<CellFloats4, CellInts4, CellUints4>::Masks,
    &CellLanes<CellFloats4, CellInts4, CellUints4>::Places,
    &CellLanes<CellFloats4, CellInts4, CellUints4>::MasksPlaces,
    &TruncRun<CellFloats4, CellInts4>,
};

// Returns a reference to a constant-initialised table, so nothing is built or owned per call;
// every level other than kAvx2 falls back to the four-lane loops.
const QuadRowKernels& ActiveQuadRowKernels() noexcept {
  return ActiveSimd().level == SimdLevel::kAvx2 ? kAvx2QuadRowKernels : kSse2QuadRowKernels;
}

}  // namespace rip
