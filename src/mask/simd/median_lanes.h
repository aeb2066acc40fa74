// The median of radius 1, whose disc is the 3 x 3 square, over whole rows: plain loops of
// least and largest that the compiler runs in the lanes of the unit that includes this header,
// sixteen bytes a step on the baseline processor and thirty-two in the AVX2 unit. The loops
// have internal linkage, so that the linker never hands one unit's code to the other; only the
// table of each unit leaves it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rip {

// The median of the row between `below` and `above` (see Median3x3Row below).
using Median3x3RowFn = void (*)(const std::uint8_t* below, const std::uint8_t* at, const std::uint8_t* above,
                                std::int32_t w, std::uint8_t* low, std::uint8_t* middle, std::uint8_t* high,
                                std::uint8_t* out);
// The median of the two rows between `below` and `above` (see Median3x3TwoRows below).
using Median3x3TwoRowsFn = void (*)(const std::uint8_t* below, const std::uint8_t* low_row,
                                    const std::uint8_t* high_row, const std::uint8_t* above, std::int32_t w,
                                    std::uint8_t* columns, std::uint8_t* out_low, std::uint8_t* out_high);

struct MedianRowKernels {
  Median3x3RowFn row;
  Median3x3TwoRowsFn two_rows;
};

// The loops of the baseline unit, and of the AVX2 unit (read only where the processor has AVX2).
extern const MedianRowKernels kSse2MedianRowKernels;
extern const MedianRowKernels kAvx2MedianRowKernels;

// The two-row loop works in stretches of this many columns, whose sorted columns stay in the
// nearest cache; its `columns` hold 6 * (kMedianStretch + 2) bytes.
inline constexpr std::int32_t kMedianStretch = 512;

namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

// The least and largest of two bytes as plain selects, which the compiler makes one min or max
// lane each; through std::min and std::max a pair of them shared one comparison, which it
// turned into a compare and two blends.
constexpr std::uint8_t Least(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
constexpr std::uint8_t Most(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }

constexpr std::uint8_t Median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return Most(Least(a, b), Least(Most(a, b), c));
}

// The median of a row of `w` pixels from the rows below, at and above it, each padded by one
// pixel either side. Each column of three is sorted once; the median of the nine is then the
// median of the largest of the three columns' least values, the median of their middle values
// and the least of their largest values.
void Median3x3Row(const std::uint8_t* below, const std::uint8_t* at, const std::uint8_t* above,
                  std::int32_t w, std::uint8_t* low, std::uint8_t* middle, std::uint8_t* high,
                  std::uint8_t* out) {
  for (std::int32_t j = 0; j < w + 2; ++j) {
    const std::uint8_t a = below[j], b = at[j], c = above[j];
    const std::uint8_t ab_low = Least(a, b), ab_high = Most(a, b);
    low[j] = Least(ab_low, c);
    high[j] = Most(ab_high, c);
    middle[j] = Most(ab_low, Least(ab_high, c));
  }
  for (std::int32_t x = 0; x < w; ++x) {
    const std::uint8_t most_low = Most(Most(low[x], low[x + 1]), low[x + 2]);
    const std::uint8_t least_high = Least(Least(high[x], high[x + 1]), high[x + 2]);
    out[x] = Median3(most_low, Median3(middle[x], middle[x + 1], middle[x + 2]), least_high);
  }
}

// The same median for the two rows between `below` and `above`: the rows `low_row` and
// `high_row`, which both take in the two rows between them, sort that pair once.
void Median3x3TwoRows(const std::uint8_t* below, const std::uint8_t* low_row, const std::uint8_t* high_row,
                      const std::uint8_t* above, std::int32_t w, std::uint8_t* columns, std::uint8_t* out_low,
                      std::uint8_t* out_high) {
  constexpr std::size_t kRoom = kMedianStretch + 2;
  std::uint8_t *low0 = columns, *middle0 = low0 + kRoom, *high0 = middle0 + kRoom;
  std::uint8_t *low1 = high0 + kRoom, *middle1 = low1 + kRoom, *high1 = middle1 + kRoom;
  for (std::int32_t x0 = 0; x0 < w; x0 += kMedianStretch) {
    const std::int32_t n = std::min(kMedianStretch, w - x0);
    // With the shared pair sorted, the third sample's place among them gives each column's
    // least, middle and largest value.
    for (std::int32_t j = 0; j < n + 2; ++j) {
      const std::uint8_t b = low_row[x0 + j], c = high_row[x0 + j];
      const std::uint8_t pair_low = Least(b, c), pair_high = Most(b, c);
      const std::uint8_t a = below[x0 + j], d = above[x0 + j];
      low0[j] = Least(pair_low, a), high0[j] = Most(pair_high, a);
      middle0[j] = Most(pair_low, Least(pair_high, a));
      low1[j] = Least(pair_low, d), high1[j] = Most(pair_high, d);
      middle1[j] = Most(pair_low, Least(pair_high, d));
    }
    for (std::int32_t x = 0; x < n; ++x) {
      const std::uint8_t most_low = Most(Most(low0[x], low0[x + 1]), low0[x + 2]);
      const std::uint8_t least_high = Least(Least(high0[x], high0[x + 1]), high0[x + 2]);
      out_low[x0 + x] = Median3(most_low, Median3(middle0[x], middle0[x + 1], middle0[x + 2]), least_high);
    }
    for (std::int32_t x = 0; x < n; ++x) {
      const std::uint8_t most_low = Most(Most(low1[x], low1[x + 1]), low1[x + 2]);
      const std::uint8_t least_high = Least(Least(high1[x], high1[x + 1]), high1[x + 2]);
      out_high[x0 + x] = Median3(most_low, Median3(middle1[x], middle1[x + 1], middle1[x + 2]), least_high);
    }
  }
}

}  // namespace
}  // namespace rip
