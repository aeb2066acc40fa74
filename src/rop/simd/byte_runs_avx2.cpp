// The per-byte codes compiled for AVX2. Only plain data leaves this unit: its table points
// at functions of internal linkage, chosen at run time when the processor has AVX2.
#include "rop/simd/byte_ops.h"

namespace rip {

constinit const ByteRunTable kAvx2ByteRuns = MakeByteRunTable<true>();

}  // namespace rip
