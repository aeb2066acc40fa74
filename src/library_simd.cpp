// The dispatch record of each processor level: the tables of every floor's vector corner. This
// is the one place that sees all of them; the record's type lies on the lowest floor, where
// every floor can read its own part.
#include "blit/nearest_gather.h"
#include "color/byte_rows.h"
#include "color/simd/ordered_bit_chunks.h"
#include "platform/simd/simd_kernels.h"
#include "resample/resample_lane_table.h"
#include "rop/byte_run_table.h"
#include "transform/reversal_kernels.h"

namespace rip {
namespace {

// The baseline processor: SSE2 lanes where the compiler's vector types serve; the loops that
// need a byte shuffle stay plain.
constinit const SimdKernels kSse2SimdKernels = {
    .level = SimdLevel::kSse2,
    .color_rows = &kBaseColorRowLoops,
    .byte_rows = &kPlainByteRows,
    .ordered_bits = &kPlainOrderedBitChunks,
    .byte_runs = &kSse2ByteRuns,
    .resample_lanes = &kResampleLanesSse2,
    .nearest = &kPlainNearestKernels,
    .reversal = &kSse2ReversalKernels,
};

constinit const SimdKernels kAvx2SimdKernels = {
    .level = SimdLevel::kAvx2,
    .color_rows = &kAvx2ColorRowLoops,
    .byte_rows = &kAvx2ByteRows,
    .ordered_bits = &kAvx2OrderedBitChunks,
    .byte_runs = &kAvx2ByteRuns,
    .resample_lanes = &kResampleLanesAvx2,
    .nearest = &kAvx2NearestKernels,
    .reversal = &kAvx2ReversalKernels,
};

}  // namespace

// The single values, the reference of every other path. The Lab and CMYK rows have no loop of
// single values apart from their lanes: the baseline lanes give the formula's bytes.
constinit const SimdKernels kPlainSimdKernels = {
    .level = SimdLevel::kPlain,
    .color_rows = &kBaseColorRowLoops,
    .byte_rows = &kPlainByteRows,
    .ordered_bits = &kPlainOrderedBitChunks,
    .byte_runs = &kPlainByteRuns,
    .resample_lanes = nullptr,
    .nearest = &kPlainNearestKernels,
    .reversal = &kPlainReversalKernels,
};

const SimdKernels& SimdKernelsFor(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::kAvx2:
      return kAvx2SimdKernels;
    case SimdLevel::kSse2:
      return kSse2SimdKernels;
    case SimdLevel::kPlain:
      break;
  }
  return kPlainSimdKernels;
}

}  // namespace rip
