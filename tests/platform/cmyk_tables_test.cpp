// The default context's CMYK rows, read from tables of quotients, against the formulas of the
// colour layer over every input they can tell apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/color/color_formulas.h"
#include "rip/color_info.h"

namespace rip::color {
namespace {

TEST(CmykTables, EveryRgbColourGivesTheFormulasInks) {
  constexpr std::uint32_t kColours = 1u << 24;
  std::vector<std::uint8_t> bgr(3 * std::size_t{kColours}), cmyk(4 * std::size_t{kColours});
  for (std::uint32_t c = 0; c < kColours; ++c) {
    bgr[3 * std::size_t{c}] = static_cast<std::uint8_t>(c);
    bgr[3 * std::size_t{c} + 1] = static_cast<std::uint8_t>(c >> 8);
    bgr[3 * std::size_t{c} + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  WAppColorInfo info;
  // One row of 4096 pixels for each of the 4096 reds and greens that lead its colours.
  ASSERT_EQ(info.TransformRowsToCMYK(1, 0, cmyk.data(), 4 * 4096, bgr.data(), 3 * 4096, 4096, 4096, 1), 1);
  for (std::uint32_t c = 0; c < kColours; ++c) {
    const Cmyk want = CmykFromRgb({int(c >> 16), int(c >> 8 & 255), int(c & 255)});
    const std::uint8_t* p = &cmyk[4 * std::size_t{c}];
    ASSERT_TRUE(p[0] == want.cyan && p[1] == want.magenta && p[2] == want.yellow && p[3] == want.black)
        << "colour " << c;
  }
}

// Each channel's light depends on its ink and the black alone: every pair once, in each channel.
TEST(CmykTables, EveryInkAndBlackGiveTheFormulasLight) {
  constexpr int kPairs = 256 * 256;
  std::vector<std::uint8_t> cmyk(4 * kPairs), bgr(3 * kPairs);
  for (int i = 0; i < kPairs; ++i) {
    const int ink = i & 255, black = i >> 8;
    cmyk[4 * i] = static_cast<std::uint8_t>(ink);
    cmyk[4 * i + 1] = static_cast<std::uint8_t>(255 - ink);
    cmyk[4 * i + 2] = static_cast<std::uint8_t>(ink * 7);
    cmyk[4 * i + 3] = static_cast<std::uint8_t>(black);
  }
  WAppColorInfo info;
  ASSERT_EQ(info.TransformRowsFromCMYK(0, 1, bgr.data(), 3 * 256, cmyk.data(), 4 * 256, 256, 256, 1), 1);
  for (int i = 0; i < kPairs; ++i) {
    const std::uint8_t* c = &cmyk[4 * i];
    const Rgb want = RgbFromCmyk({c[0], c[1], c[2], c[3]});
    const std::uint8_t* p = &bgr[3 * i];
    ASSERT_TRUE(p[0] == want.blue && p[1] == want.green && p[2] == want.red) << "pair " << i;
  }
}

}  // namespace
}  // namespace rip::color
