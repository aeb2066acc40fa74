// Exact integer square roots for the distance fountains.
#pragma once

#include <cmath>
#include <cstdint>

namespace rip {

// The largest q with q * q <= v.
inline std::uint64_t IntegerRoot(unsigned __int128 v) {
  std::uint64_t q = std::uint64_t(std::sqrt(double(v)));
  while (static_cast<unsigned __int128>(q) * q > v) --q;
  while (static_cast<unsigned __int128>(q + 1) * (q + 1) <= v) ++q;
  return q;
}

// The largest n with n * n <= v, for v >= 0 below 2^62.
inline std::int64_t FloorRoot(double v) {
  std::int64_t n = std::int64_t(std::sqrt(v));
  while (n > 0 && double(n) * double(n) > v) --n;
  while (double(n + 1) * double(n + 1) <= v) ++n;
  return n;
}

}  // namespace rip
