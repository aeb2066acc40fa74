// Stores past the caches: a fill larger than the caches would otherwise read every line of its
// target before writing it. SSE2 is always there on x86-64.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rip {

// Copies n bytes from `from` to `to`: the bytes before `to`'s first 16-byte boundary and after
// its last one through the caches, the rest streamed. StreamFence() orders the streamed stores
// before anything another thread may read.
inline void StreamCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  const std::size_t head = std::min<std::size_t>(n, (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16);
  std::memcpy(to, from, head);
  std::size_t i = head;
  for (; i + 16 <= n; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  std::memcpy(to + i, from + i, n - i);
}

// Stores the 16 bytes at `from` at `to`, an address aligned to 16.
inline void StreamStore16(std::uint8_t* to, const std::uint8_t* from) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

inline void StreamFence() { _mm_sfence(); }

}  // namespace rip
