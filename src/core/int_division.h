// Integer division that rounds towards minus infinity, for coordinates that may be negative.
#pragma once

#include <cstdint>

namespace rip {

// floor(n / d) for d != 0.
constexpr std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return n % d != 0 && (n < 0) != (d < 0) ? q - 1 : q;
}

// ceil(n / d) for d != 0.
constexpr std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return n % d != 0 && (n < 0) == (d < 0) ? q + 1 : q;
}

static_assert(FloorDiv(-7, 2) == -4 && FloorDiv(7, 2) == 3 && FloorDiv(-6, 3) == -2 && FloorDiv(7, -2) == -4);
static_assert(CeilDiv(-7, 2) == -3 && CeilDiv(7, 2) == 4 && CeilDiv(6, 3) == 2);

}  // namespace rip
