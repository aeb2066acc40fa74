// The whole bytes of the 1-bit ordered rows compiled for AVX2. Only plain data leaves this
// unit: its table points at functions of internal linkage, chosen when the processor has AVX2.
#include "color/simd/ordered_bit_chunks.h"

namespace rip {

constinit const OrderedBitChunks kAvx2OrderedBitChunks = MakeOrderedBitChunks<true>();

}  // namespace rip
