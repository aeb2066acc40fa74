// The whole bytes of the 1-bit ordered rows on the baseline processor, a byte a pass.
#include "color/simd/ordered_bit_chunks.h"

namespace rip {

constinit const OrderedBitChunks kPlainOrderedBitChunks = MakeOrderedBitChunks<false>();

}  // namespace rip
