// The lanes of the device's widest copy: 24-bit rows widened onto a 32-bit surface with stores
// that go around the caches, for bitmaps too large to stay in them anyway. Spreading three
// bytes into four takes byte shifts that the compiler's vector types do not give, so the lanes
// are written out here; this header is the platform floor's one corner that names vector
// registers. SSE2 is the baseline of x86-64, so no unit of its own is needed; everything here
// has internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace rip {
namespace {  // NOLINT: the unit that includes this keeps its own copy

// Blue, green, red of `count` pixels as (blue, green, red, 0), the stores of whole 16-byte
// groups streamed past the caches. StreamFence must follow the last row.
inline void StreamWidenBgrRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t count) {
  auto one = [&](std::int32_t i) {
    out[4 * i] = in[3 * i], out[4 * i + 1] = in[3 * i + 1], out[4 * i + 2] = in[3 * i + 2],
            out[4 * i + 3] = 0;
  };
  std::int32_t i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(out + 4 * i) & 15) != 0; ++i) one(i);
  const __m128i pixel = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
  // Pixel k of four lies at byte 3k of the load and goes to byte 4k: shifted up by k bytes.
  for (; i + 6 <= count; i += 4) {  // the load reads 16 of the 18 bytes that six pixels hold
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    const __m128i p01 =
        _mm_or_si128(_mm_and_si128(v, pixel), _mm_and_si128(_mm_slli_si128(v, 1), _mm_slli_si128(pixel, 4)));
    const __m128i p23 = _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), _mm_slli_si128(pixel, 8)),
                                     _mm_and_si128(_mm_slli_si128(v, 3), _mm_slli_si128(pixel, 12)));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_or_si128(p01, p23));
  }
  for (; i < count; ++i) one(i);
}

// Orders the streamed stores before whatever the thread writes next.
inline void StreamFence() { _mm_sfence(); }

}  // namespace
}  // namespace rip
