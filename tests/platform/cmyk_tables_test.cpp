// The default context's CMYK rows, in vector lanes and through tables of quotients, against the formulas of
// the colour layer over every input they can tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/color/cmyk_rows.h"
#include "platform/color/color_formulas.h"
#include "rip/color_info.h"

namespace rip::color {
namespace {

// Every 24-bit colour once, through the context's rows and through the loop of each processor
// path.
TEST(CmykTables, EveryRgbColourGivesTheFormulasInks) {
  constexpr std::uint32_t kColours = 1u << 24;
  std::vector<std::uint8_t> bgr(3 * std::size_t{kColours}), want(4 * std::size_t{kColours}),
      cmyk(want.size());
  for (std::uint32_t c = 0; c < kColours; ++c) {
    std::uint8_t* p = &bgr[3 * std::size_t{c}];
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
    const Cmyk ink = CmykFromRgb({p[2], p[1], p[0]});
    std::uint8_t* w = &want[4 * std::size_t{c}];
    w[0] = static_cast<std::uint8_t>(ink.cyan);
    w[1] = static_cast<std::uint8_t>(ink.magenta);
    w[2] = static_cast<std::uint8_t>(ink.yellow);
    w[3] = static_cast<std::uint8_t>(ink.black);
  }
  WAppColorInfo info;
  // One row of 4096 pixels for each of the 4096 reds and greens that lead its colours.
  ASSERT_EQ(info.TransformRowsToCMYK(1, 0, cmyk.data(), 4 * 4096, bgr.data(), 3 * 4096, 4096, 4096, 1), 1);
  EXPECT_TRUE(cmyk == want) << "the context's rows";
  std::vector<bool> paths{false};
  if (__builtin_cpu_supports("avx2")) paths.push_back(true);
  for (bool avx2 : paths) {
    // An odd length, so that the last pixels go past the lanes.
    std::fill(cmyk.begin(), cmyk.end(), 0);
    CmykRowOfPath(avx2)(cmyk.data(), bgr.data(), static_cast<std::int32_t>(kColours - 3));
    CmykRowOfPath(avx2)(&cmyk[4 * std::size_t{kColours - 3}], &bgr[3 * std::size_t{kColours - 3}], 3);
    for (std::uint32_t c = 0; c < kColours; ++c)
      ASSERT_TRUE(std::equal(cmyk.begin() + 4 * c, cmyk.begin() + 4 * c + 4, want.begin() + 4 * c))
          << "colour " << c << (avx2 ? " (AVX2)" : " (baseline)");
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
