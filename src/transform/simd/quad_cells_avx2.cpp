// The four-corner map's row loops compiled for AVX2, eight lanes a step. Only plain data leaves
// this unit: its table names functions of internal linkage, chosen at run time when the
// processor has AVX2.
#include "transform/simd/quad_cell_lanes.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using CellFloats8 = float __attribute__((vector_size(32)));
using CellInts8 = std::int32_t __attribute__((vector_size(32)));
using CellUints8 = std::uint32_t __attribute__((vector_size(32)));

constinit const QuadRowKernels kAvx2QuadRowKernels = {
    &CrossColumns<CellFloats8, CellInts8>,
    &CrossTruncated<CellFloats8, CellInts8>,
    &CellBoxes<CellInts8>,
    &CellLanes<CellFloats8, CellInts8, CellUints8>::Masks,
    &CellLanes<CellFloats8, CellInts8, CellUints8>::Places,
    &CellLanes<CellFloats8, CellInts8, CellUints8>::MasksPlaces,
    &TruncRun<CellFloats8, CellInts8>,
};

}  // namespace rip
