// The per-byte codes on the baseline processor (lanes in SSE2 registers) and on single values.
#include "rop/simd/byte_ops.h"

namespace rip {

constinit const ByteRunTable kPlainByteRuns = MakeByteRunTable<false>();
constinit const ByteRunTable kSse2ByteRuns = MakeByteRunTable<true>();

}  // namespace rip
