// Sixteen bytes in one of the compiler's vector registers, for the soft-mask filters' line
// kernels: loads and stores at any address, and the bit mask of a comparison's lanes. Every
// function has internal linkage.
#pragma once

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
  std::uint64_t words[2];
  static_assert(sizeof flags == sizeof words);
  std::memcpy(words, &flags, sizeof words);
  // The top bit of byte i moves to bit 56 + i; no two products meet, so nothing carries.
  const auto gather = [](std::uint64_t w) {
    return unsigned(((w & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56);
  };
  return gather(words[0]) | gather(words[1]) << 8;
}

}  // namespace
}  // namespace rip
