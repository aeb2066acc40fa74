// The Lab rows of single precision with their double-precision second look, against the double
// formula itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/color/color_formulas.h"

namespace rip::color {
namespace {

// Every 24-bit colour once, in one long row: any colour whose margin were too narrow would
// show here.
TEST(LabRows, EveryColourGivesTheBytesOfTheDoubleFormula) {
  constexpr std::uint32_t kColours = 1u << 24;
  std::vector<std::uint8_t> bgr(3 * std::size_t{kColours}), lab(bgr.size());
  for (std::uint32_t c = 0; c < kColours; ++c) {
    bgr[3 * std::size_t{c}] = static_cast<std::uint8_t>(c);
    bgr[3 * std::size_t{c} + 1] = static_cast<std::uint8_t>(c >> 8);
    bgr[3 * std::size_t{c} + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  LabRowFromRgb(lab.data(), bgr.data(), static_cast<std::int32_t>(kColours));
  for (std::uint32_t c = 0; c < kColours; ++c) {
    const std::uint8_t* p = &lab[3 * std::size_t{c}];
    const Lab want = LabFromRgb({int(c >> 16), int(c >> 8 & 255), int(c & 255)});
    ASSERT_TRUE(p[0] == want.lightness && p[1] == want.a && p[2] == want.b) << "colour " << c;
  }
}

// Rows that end inside a group of lanes, converted in place and into a buffer that starts
// before the source: each pixel is read before its bytes are written.
TEST(LabRows, ShortRowsInPlaceAndShiftedDown) {
  for (std::int32_t count = 0; count <= 19; ++count) {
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
    LabRowFromRgb(shifted.data(), shifted.data() + 3, count);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 3 * count, shifted.begin())) << "count " << count;

    std::vector<std::uint8_t> in_place(row.begin() + 3, row.end());
    LabRowFromRgb(in_place.data(), in_place.data(), count);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 3 * count, in_place.begin())) << "count " << count;
  }
}

}  // namespace
}  // namespace rip::color
