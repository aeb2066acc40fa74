// The process-wide lookup tables that spare the pixel kernels divisions and transcendental
// functions. Their contents are part of the library's results: a kernel that blends through
// them must give exactly the table's entry, also where it differs from rounding to nearest.
#pragma once

#include <array>
#include <cstdint>

namespace rip {

// Entries of the division table that are defined: products of two bytes and blend sums.
inline constexpr int kDiv255Entries = 65026;
// Bytes allocated for the division table (the entries above 65 025 are never read).
inline constexpr int kDiv255TableBytes = 65536;
inline constexpr int kFalloffProfile1Entries = 640;
inline constexpr int kFalloffProfile2Entries = 768;

// t[0] = 0 and t[n] = min(255, (n - 1) / 254): exact at multiples of 255 and within one of
// n / 255. Worked with 16-bit wrap-around as the kernels' vector code does it.
constexpr std::uint8_t Div255Entry(std::uint32_t x) {
  std::uint32_t y = x > 32512 ? x - 1 : x;
  y &= 0xFFFF;
  const std::uint32_t a = (((y >> 8) + y + 1) >> 8) & 0xFF;
  const std::uint32_t u = (x + a) & 0xFFFF;
  return static_cast<std::uint8_t>(((u >> 8) + u + 1) >> 8);
}

// The grey of an RGB colour of bytes: floor((3R + 6G + B) / 10), worked as a product and a shift
// that give the same over every sum of bytes (0 to 2550). The vector rows give these bytes too.
constexpr int GrayOfSum(int sum) { return sum * 3277 >> 15; }
constexpr int GrayOf(int red, int green, int blue) { return GrayOfSum((red + 2 * green) * 3 + blue); }

// The index of the highest set bit of a byte; -1 for 0.
inline constexpr std::array<std::int32_t, 256> kHighestBitTable = [] {
  std::array<std::int32_t, 256> table{};
  table[0] = -1;
  for (int v = 1; v < 256; ++v) {
    int bit = 7;
    while ((v >> bit) == 0) --bit;
    table[v] = bit;
  }
  return table;
}();

// Six 64-bit words of constants for the vector kernels' division by 255.
inline constexpr std::array<std::uint64_t, 6> kVectorConstants = {
    0x0001000100010001ull, 0xFF01FF01FF01FF01ull, 0x8000800080008000ull,
    0x00FF00FF00FF00FFull, 0x00000000FFFFFFFFull, 0,
};

// The tables below are null while the library is stopped.
const std::uint8_t* Div255Table() noexcept;
// sq[v] = t[v * v].
const std::uint8_t* Square255Table() noexcept;
// rt[v] = floor(sqrt(255 v)).
const std::uint8_t* Sqrt255Table() noexcept;
// The falloff profile of an anti-aliased pen 1 or 2 pixels wide, indexed by the distance of
// a pixel centre from the centre line in 1/256 pixel: 640 or 768 entries.
const std::uint8_t* FalloffProfile(int pen_width) noexcept;

// The share of a one-pixel disc beyond an edge at distance n (1/256 pixel) from its centre,
// weighted by a Gaussian of the distance; 0 outside 0..255.
double FalloffValue(int n);

// Build what is missing; false when an allocation failed (what was built stays).
bool BuildDivide255Tables() noexcept;
bool BuildFalloffTables() noexcept;
// Free every table and forget it, so that the next start-up builds it again.
void FreeSharedTables() noexcept;

}  // namespace rip
