// The byte loops compiled for AVX2. Only plain data leaves this unit: its table points at
// functions of internal linkage, chosen at run time when the processor has AVX2.
#include "color/byte_rows.h"
#include "color/simd/byte_row_lanes.h"

namespace rip {
namespace {

constinit const ByteRowTable kAvx2StreamedByteRows = {Rgb24ToGray8Lanes<true>, Gray8ToRgb24Lanes<true>,
                                                      WidenBytesLanes<true>,   HighBytesLanes<true>,
                                                      &kAvx2StreamedByteRows,  OrderStreamedStores};

}  // namespace

constinit const ByteRowTable kAvx2ByteRows = {Rgb24ToGray8Lanes<false>, Gray8ToRgb24Lanes<false>,
                                              WidenBytesLanes<false>,   HighBytesLanes<false>,
                                              &kAvx2StreamedByteRows,   nullptr};

}  // namespace rip
