// The nearest gather: a destination row made of source pixels picked by a table of source
// columns, one path per processor. The lanes make sixteen output bytes at a time with one
// byte shuffle of a window of sixteen source bytes; the windows and shuffles are worked out
// once a row mapping (PlanNearestChunks) and serve every source row of it. The plain path
// copies pixel by pixel and is the reference that the lanes match byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu_features.h"

namespace rip {

inline constexpr std::int64_t kNearestChunkBytes = 16;
// The `from` of a chunk whose bytes lie in no window of sixteen readable source bytes (a
// reduction, or a window that would run past the readable bytes); the lanes copy it bytewise.
inline constexpr std::uint32_t kNearestNoWindow = UINT32_MAX;

struct NearestChunk {
  std::uint32_t from;                      // the window's first source byte
  std::uint8_t index[kNearestChunkBytes];  // each output byte's place in the window
};

struct NearestRow {
  const std::int32_t* columns;  // the source column of each output pixel, counted from the row's start
  std::int32_t count;           // output pixels
  std::int32_t bytes;           // bytes a pixel: 1, 2, 3, 4, 6 or 8
  const NearestChunk* chunks;   // NearestChunkCount() entries, or null: the plain path needs none
};

// Whole sixteen-byte chunks of the output row.
inline std::size_t NearestChunkCount(const NearestRow& row) noexcept {
  return std::size_t(std::int64_t(row.count) * row.bytes / kNearestChunkBytes);
}

// Fills NearestChunkCount(row) chunks for source rows of which `readable` bytes from the
// start may be read. The columns must stay inside those bytes.
void PlanNearestChunks(const NearestRow& row, std::int64_t readable, NearestChunk* chunks) noexcept;

// out[i] = source pixel columns[i] of `source`, for the row's count pixels. The vector paths
// need the row's chunks.
using NearestGatherFn = void (*)(std::uint8_t* out, const std::uint8_t* source, const NearestRow& row);

// A destination row that repeats the one before: n bytes from `from` to `to`, which do not
// overlap. The AVX2 form writes past the caches, for destinations far larger than they are,
// and leaves its stores ordered before it returns.
using NearestRepeatFn = void (*)(std::uint8_t* to, const std::uint8_t* from, std::size_t n);
// Destinations of more bytes than this repeat their rows past the caches, where AVX2 runs.
inline constexpr std::int64_t kNearestStreamedBytes = std::int64_t{32} << 20;

// The loops of one processor path, made in blit/simd/; the dispatch records hold them.
struct NearestKernels {
  NearestGatherFn gather;
  NearestRepeatFn repeat_large;  // for destinations of more than kNearestStreamedBytes
};
// The plain loops (the baseline processor has no byte shuffle and takes them too), and those
// of the AVX2 unit, used only where the processor has AVX2.
extern const NearestKernels kPlainNearestKernels;
extern const NearestKernels kAvx2NearestKernels;

NearestRepeatFn NearestRepeatFor(SimdLevel level, std::int64_t destination_bytes) noexcept;

// The gather of one path (kPlain is the reference); the AVX2 one may be asked for only where
// the processor has AVX2.
NearestGatherFn NearestGatherFor(SimdLevel level) noexcept;
// The gather of the dispatch record in force.
NearestGatherFn ActiveNearestGather() noexcept;

}  // namespace rip
