// The plan of the nearest gather's windows, its plain loops as a table, and the views of the
// dispatch records.
#include "blit/nearest_gather.h"

#include <algorithm>

#include "blit/simd/nearest_lanes.h"

namespace rip {

void PlanNearestChunks(const NearestRow& row, std::int64_t readable, NearestChunk* chunks) noexcept {
  const std::size_t count = NearestChunkCount(row);
  const std::int64_t b = row.bytes;
  for (std::size_t c = 0; c < count; ++c) {
    std::int64_t at[kNearestChunkBytes];
    std::int64_t low = INT64_MAX, high = -1;
    for (std::int64_t k = 0; k < kNearestChunkBytes; ++k) {
      const std::int64_t o = std::int64_t(c) * kNearestChunkBytes + k;
      at[k] = std::int64_t(row.columns[o / b]) * b + o % b;
      low = std::min(low, at[k]);
      high = std::max(high, at[k]);
    }
    // The window starts at the lowest byte wanted, or earlier where it would end past the
    // readable bytes.
    const std::int64_t from = std::min(low, readable - kNearestChunkBytes);
    NearestChunk& chunk = chunks[c];
    if (from < 0 || high - from >= kNearestChunkBytes || from > std::int64_t(kNearestNoWindow - 1)) {
      chunk.from = kNearestNoWindow;
      continue;
    }
    chunk.from = std::uint32_t(from);
    for (std::int64_t k = 0; k < kNearestChunkBytes; ++k) chunk.index[k] = std::uint8_t(at[k] - from);
  }
}

constinit const NearestKernels kPlainNearestKernels = {&GatherPlain, &RepeatPlain};

NearestGatherFn NearestGatherFor(SimdLevel level) noexcept { return SimdKernelsFor(level).nearest->gather; }

NearestRepeatFn NearestRepeatFor(SimdLevel level, std::int64_t destination_bytes) noexcept {
  return destination_bytes > kNearestStreamedBytes ? SimdKernelsFor(level).nearest->repeat_large
                                                   : &RepeatPlain;
}

NearestGatherFn ActiveNearestGather() noexcept { return ActiveSimd().nearest->gather; }

}  // namespace rip
