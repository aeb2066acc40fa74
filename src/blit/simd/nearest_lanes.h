// The nearest gather's loops, plain and with byte shuffles. This header is the blit floor's
// one corner that knows about vector registers; it is included by the baseline unit and by
// the AVX2 unit, and everything here has internal linkage, so that the linker can never hand
// one unit's code to the other.
#pragma once

#include <cstdint>
#include <cstring>

#include "blit/nearest_gather.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <int kBytes>
void GatherPixels(std::uint8_t* out, const std::uint8_t* source, const std::int32_t* columns,
                  std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    std::memcpy(out + std::int64_t(i) * kBytes, source + std::int64_t(columns[i]) * kBytes, kBytes);
}

inline void GatherPlain(std::uint8_t* out, const std::uint8_t* source, const NearestRow& row) {
  switch (row.bytes) {
    case 1:
      return GatherPixels<1>(out, source, row.columns, row.count);
    case 2:
      return GatherPixels<2>(out, source, row.columns, row.count);
    case 3:
      return GatherPixels<3>(out, source, row.columns, row.count);
    case 4:
      return GatherPixels<4>(out, source, row.columns, row.count);
    case 6:
      return GatherPixels<6>(out, source, row.columns, row.count);
    case 8:
      return GatherPixels<8>(out, source, row.columns, row.count);
    default:
      return;
  }
}

// Output bytes [begin, end) one at a time, walking the pixels they fall in.
inline void GatherBytes(std::uint8_t* out, const std::uint8_t* source, const NearestRow& row,
                        std::int64_t begin, std::int64_t end) {
  const std::int64_t bytes = row.bytes;
  std::int64_t pixel = begin / bytes, at = begin % bytes;
  for (std::int64_t o = begin; o < end; ++o) {
    out[o] = source[std::int64_t(row.columns[pixel]) * bytes + at];
    if (++at == bytes) at = 0, ++pixel;
  }
}

#if defined(__AVX2__)
inline void GatherShuffled(std::uint8_t* out, const std::uint8_t* source, const NearestRow& row) {
  const std::size_t chunks = NearestChunkCount(row);
  for (std::size_t c = 0; c < chunks; ++c) {
    const NearestChunk& chunk = row.chunks[c];
    std::uint8_t* to = out + c * kNearestChunkBytes;
    if (chunk.from == kNearestNoWindow) {
      GatherBytes(out, source, row, std::int64_t(c) * kNearestChunkBytes,
                  std::int64_t(c + 1) * kNearestChunkBytes);
      continue;
    }
    __m128i window, index;
    std::memcpy(&window, source + chunk.from, sizeof window);
    std::memcpy(&index, chunk.index, sizeof index);
    const __m128i picked = _mm_shuffle_epi8(window, index);
    std::memcpy(to, &picked, sizeof picked);
  }
  GatherBytes(out, source, row, std::int64_t(chunks) * kNearestChunkBytes,
              std::int64_t(row.count) * row.bytes);
}

inline void RepeatStreamed(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  constexpr std::size_t kLane = sizeof(__m256i);
  std::size_t i = 0;
  const std::size_t head = (kLane - reinterpret_cast<std::uintptr_t>(to) % kLane) % kLane;
  if (head >= n) return void(std::memcpy(to, from, n));
  std::memcpy(to, from, head);
  for (i = head; i + kLane <= n; i += kLane) {
    __m256i v;
    std::memcpy(&v, from + i, sizeof v);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), v);
  }
  std::memcpy(to + i, from + i, n - i);
  _mm_sfence();
}
#endif

inline void RepeatPlain(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  std::memcpy(to, from, n);
}

}  // namespace
}  // namespace rip
