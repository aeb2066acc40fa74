// The per-byte codes on the baseline processor (lanes in SSE2 registers) and on single
// values, and the choice between the paths.
#include "core/cpu_features.h"
#include "rop/byte_ops.h"

namespace rip {
namespace {

constexpr ByteRunTable kPlainByteRuns = MakeByteRunTable<false>();
constexpr ByteRunTable kSse2ByteRuns = MakeByteRunTable<true>();

}  // namespace

const ByteRunTable& ByteRunsFor(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::kAvx2:
      return kAvx2ByteRuns;
    case SimdLevel::kSse2:
      return kSse2ByteRuns;
    case SimdLevel::kPlain:
      break;
  }
  return kPlainByteRuns;
}

const ByteRunTable& ActiveByteRuns() noexcept { return ByteRunsFor(ActiveSimdLevel()); }

}  // namespace rip
