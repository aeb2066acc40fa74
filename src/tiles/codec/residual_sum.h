// The measure of the automatic choice: each sample becomes its difference from a reference,
// and the magnitudes of the differences are summed. A byte difference counts as its size
// read as a signed byte (0x80 counts 128), a 16-bit one as its size read as a signed 16-bit
// number. The lanes path and the plain path give the same sum, so the choice of a method
// never depends on the processor.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace rip {

// t[v] = v for v < 128, else 256 - v.
inline constexpr std::array<std::uint8_t, 256> kResidualMagnitude = [] {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v < 128 ? v : 256 - v);
  return table;
}();

namespace residual_lanes {

typedef std::uint8_t Bytes __attribute__((vector_size(16)));
typedef std::uint16_t Words __attribute__((vector_size(32)));

// Sixteen differences at once; the magnitude of d is the smaller of d and -d as unsigned
// bytes, which is the table's entry.
inline void AddDifferenceMagnitudes(std::uint8_t* row, const std::uint8_t* below, Words& sums) {
  Bytes a, b;
  std::memcpy(&a, row, sizeof a);
  std::memcpy(&b, below, sizeof b);
  const Bytes d = a - b;
  std::memcpy(row, &d, sizeof d);
  const Bytes n = Bytes{} - d;
  const Bytes m = d < n ? d : n;
  sums += __builtin_convertvector(m, Words);
}

inline std::uint64_t LaneTotal(const Words& sums) {
  std::uint64_t total = 0;
  for (int i = 0; i < 16; ++i) total += sums[i];
  return total;
}

}  // namespace residual_lanes

// row[i] -= below[i] for i < count; the sum of the magnitudes. Plain: the reference.
inline std::uint64_t PlainDifferenceAndSum(std::uint8_t* row, const std::uint8_t* below, std::int64_t count) {
  std::uint64_t sum = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] - below[i]);
    sum += kResidualMagnitude[row[i]];
  }
  return sum;
}

inline std::uint64_t DifferenceAndSum(std::uint8_t* row, const std::uint8_t* below, std::int64_t count) {
  using residual_lanes::Words;
  constexpr std::int64_t kLanes = 16;
  // A 16-bit lane holds 511 magnitudes of at most 128; flush well before that.
  constexpr std::int64_t kFlushEvery = 256;
  std::uint64_t sum = 0;
  std::int64_t i = 0;
  while (count - i >= kLanes) {
    Words lanes{};
    for (std::int64_t k = 0; k < kFlushEvery && count - i >= kLanes; ++k, i += kLanes) {
      residual_lanes::AddDifferenceMagnitudes(row + i, below + i, lanes);
    }
    sum += residual_lanes::LaneTotal(lanes);
  }
  return sum + PlainDifferenceAndSum(row + i, below + i, count - i);
}

inline std::uint64_t DifferenceAndSum(std::uint16_t* row, const std::uint16_t* below, std::int64_t count) {
  std::uint64_t sum = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint16_t a, b;
    std::memcpy(&a, row + i, 2);
    std::memcpy(&b, below + i, 2);
    const auto d = static_cast<std::uint16_t>(a - b);
    std::memcpy(row + i, &d, 2);
    const std::int32_t signed_d = static_cast<std::int16_t>(d);
    sum += static_cast<std::uint64_t>(signed_d < 0 ? -signed_d : signed_d);
  }
  return sum;
}

// The first row's differences along its channels, from the end backwards: run[i] -=
// run[i - stride] for i >= stride.
template <class T>
std::uint64_t DifferenceRunAndSum(T* run, std::int64_t count, int stride) {
  std::uint64_t sum = 0;
  if (stride < 1) return 0;
  for (std::int64_t i = count - 1; i >= stride; --i) sum += DifferenceAndSum(run + i, run + i - stride, 1);
  return sum;
}

}  // namespace rip
