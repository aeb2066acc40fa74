// The byte loops compiled for AVX2. Only plain data leaves this unit: its table points at
// functions of internal linkage, chosen at run time when the processor has AVX2.
#include "color/byte_rows.h"
#include "color/simd/byte_row_lanes.h"

namespace rip {

constinit const ByteRowTable kAvx2ByteRows = {Rgb24ToGray8Lanes, Gray8ToRgb24Lanes, WidenBytesLanes,
                                              HighBytesLanes};

}  // namespace rip
