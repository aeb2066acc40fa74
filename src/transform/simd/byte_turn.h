// Sixteen runs of sixteen bytes turned about their diagonal, in SSE2 registers (always there on
// x86-64): the columns of a band of byte pixels become rows and back.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace rip {

// Byte k of run r (at in[r]) becomes byte r of run k (at out[k]). Each round interleaves the
// bytes of register i with those of register i + 8, which moves a byte's register and place,
// eight bits in all, one bit around; four rounds swap the two halves, the run and the byte.
inline void TurnBytes16(const std::uint8_t* const in[16], std::uint8_t* const out[16]) {
  __m128i x[16], y[16];
  for (int r = 0; r < 16; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[r]));
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 8; ++i) {
      y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
      y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
    }
    for (int r = 0; r < 16; ++r) x[r] = y[r];
  }
  for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k]), x[k]);
}

}  // namespace rip
