// The Lab rows of single precision with their double-precision second look, against the double
// formula itself.
#include "platform/color/lab_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/color/color_formulas.h"

namespace rip::color {
namespace {

// Every 24-bit colour once, in one long row, through the loop of each processor path: any
// colour whose margin were too narrow would show here.
TEST(LabRows, EveryColourGivesTheBytesOfTheDoubleFormula) {
  constexpr std::uint32_t kColours = 1u << 24;
  std::vector<std::uint8_t> bgr(3 * std::size_t{kColours}), want(bgr.size()), lab(bgr.size());
  for (std::uint32_t c = 0; c < kColours; ++c) {
    std::uint8_t* p = &bgr[3 * std::size_t{c}];
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
    const Lab exact = LabFromRgb({p[2], p[1], p[0]});
    std::uint8_t* w = &want[3 * std::size_t{c}];
    w[0] = static_cast<std::uint8_t>(exact.lightness);
    w[1] = static_cast<std::uint8_t>(exact.a);
    w[2] = static_cast<std::uint8_t>(exact.b);
  }
  std::vector<bool> paths{false};
  if (__builtin_cpu_supports("avx2")) paths.push_back(true);
  for (bool avx2 : paths) {
    LabRowOfPath(avx2)(lab.data(), bgr.data(), static_cast<std::int32_t>(kColours));
    for (std::uint32_t c = 0; c < kColours; ++c)
      ASSERT_TRUE(std::equal(lab.begin() + 3 * c, lab.begin() + 3 * c + 3, want.begin() + 3 * c))
          << "colour " << c << (avx2 ? " (AVX2)" : " (baseline)");
  }
}

// Rows that end inside a group of lanes, converted in place and into a buffer that starts
// before the source: each pixel is read before its bytes are written.
TEST(LabRows, ShortRowsInPlaceAndShiftedDown) {
  std::vector<bool> paths{false};
  if (__builtin_cpu_supports("avx2")) paths.push_back(true);
  for (bool avx2 : paths) {
    const LabRowFn row_of = LabRowOfPath(avx2);
    for (std::int32_t count = 0; count <= 70; ++count) {
      std::vector<std::uint8_t> row(3 * std::size_t(count) + 3);
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + count * 11);
      std::vector<std::uint8_t> want = row;
      for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* p = &want[3 * std::size_t(i)];
        const Lab lab = LabFromRgb({p[5], p[4], p[3]});
        p[0] = static_cast<std::uint8_t>(lab.lightness);
        p[1] = static_cast<std::uint8_t>(lab.a);
        p[2] = static_cast<std::uint8_t>(lab.b);
      }
      std::vector<std::uint8_t> shifted = row;
      row_of(shifted.data(), shifted.data() + 3, count);
      EXPECT_EQ(shifted, want) << "count " << count << " avx2 " << avx2;  // the last source pixel stays

      std::vector<std::uint8_t> in_place(row.begin() + 3, row.end());
      row_of(in_place.data(), in_place.data(), count);
      EXPECT_TRUE(std::equal(in_place.begin(), in_place.end(), want.begin())) << "count " << count;
    }
  }
}

}  // namespace
}  // namespace rip::color
