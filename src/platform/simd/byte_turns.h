// Blocks of bytes turned about their diagonal, so that the columns of a band of byte pixels
// become rows and back: 8 x 8 in 64-bit words, 16 x 16 in the compiler's 16-byte lanes. Each
// unit that includes this keeps its own copy (internal linkage), compiled for its own processor.
#pragma once

#include <cstdint>
#include <cstring>

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

using TurnLane16 = std::uint8_t __attribute__((vector_size(16)));

// Byte c of word r becomes byte r of word c. Blocks of one, two and four bytes trade places in
// turn.
inline void TurnBlock8(std::uint64_t (&a)[8]) {
  for (int r = 0; r < 8; r += 2) {
    const std::uint64_t t = ((a[r] >> 8) ^ a[r + 1]) & 0x00FF00FF00FF00FFULL;
    a[r + 1] ^= t;
    a[r] ^= t << 8;
  }
  for (const int r : {0, 1, 4, 5}) {
    const std::uint64_t t = ((a[r] >> 16) ^ a[r + 2]) & 0x0000FFFF0000FFFFULL;
    a[r + 2] ^= t;
    a[r] ^= t << 16;
  }
  for (int r = 0; r < 4; ++r) {
    const std::uint64_t t = ((a[r] >> 32) ^ a[r + 4]) & 0x00000000FFFFFFFFULL;
    a[r + 4] ^= t;
    a[r] ^= t << 32;
  }
}

// Byte c of lane r becomes byte r of lane c. Each round interleaves the bytes of lanes i and
// i + 8, which turns the eight bits of a byte's place (four of its lane, four within it) one
// bit to the left; four rounds trade the halves.
inline void TurnBlock16(TurnLane16 (&a)[16]) {
  for (int round = 0; round < 4; ++round) {
    TurnLane16 b[16];
    for (int i = 0; i < 8; ++i) {
      b[2 * i] =
          __builtin_shufflevector(a[i], a[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      b[2 * i + 1] = __builtin_shufflevector(a[i], a[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14,
                                             30, 15, 31);
    }
    std::memcpy(a, b, sizeof a);
  }
}

// Sixteen runs of sixteen bytes: byte k of run r (at in[r]) becomes byte r of run k (at out[k]).
inline void TurnBytes16(const std::uint8_t* const in[16], std::uint8_t* const out[16]) {
  TurnLane16 a[16];
  for (int r = 0; r < 16; ++r) std::memcpy(&a[r], in[r], 16);
  TurnBlock16(a);
  for (int k = 0; k < 16; ++k) std::memcpy(out[k], &a[k], 16);
}

}  // namespace
}  // namespace rip
