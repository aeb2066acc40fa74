// Sixteen bytes in one of the compiler's vector registers, for the soft-mask filters' line
// kernels: loads and stores at any address, the bit mask of a comparison's lanes, and lanes made
// from such a mask. Every function has internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 LoadBytes(const std::uint8_t* at) {
  Bytes16 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline void StoreBytes(std::uint8_t* at, Bytes16 v) { std::memcpy(at, &v, sizeof v); }

// One bit a lane of a comparison's answer (lanes all ones or all zeros), lane 0 the lowest.
template <class Flags>
unsigned LaneBits(Flags flags) {
  static_assert(sizeof flags == sizeof(__m128i));
  return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
}

// The other way: lane i all ones where bit i of `bits` is set, else zero.
inline Bytes16 LanesOfBits(unsigned bits) {
  // Each byte of a product holds the eight bits of its half; byte i keeps only bit i % 8.
  const auto spread = [](unsigned eight) {
    return (eight & 0xFFu) * 0x0101010101010101ULL & 0x8040201008040201ULL;
  };
  // Made in registers: two words stored and read back as one would stall the load.
  using Words2 = std::uint64_t __attribute__((vector_size(16)));
  const Words2 words = {spread(bits), spread(bits >> 8)};
  return Bytes16(reinterpret_cast<Bytes16>(words) != 0);
}

}  // namespace
}  // namespace rip
