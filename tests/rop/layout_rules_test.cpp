// Rules of single layouts that the models do not reach: channel mode's steps and channel
// counts, the paletted coverage copy, the row fills and the HSB conversions.
#include <cstdlib>
#include <cstring>

#include "rop/hsb_convert.h"
#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::RandomBytes;

class LayoutRules : public KernelTest {};

TEST_F(LayoutRules, ChannelModeWalksTheStepsAndIgnoresUnknownChannelCounts) {
  const RopRowKernelPair* table = ChannelRopRowKernels();
  std::mt19937 rng(1);
  // The magenta bytes of a CMYK run into consecutive bytes.
  const std::vector<std::uint8_t> cmyk = RandomBytes(rng, 40);
  std::vector<std::uint8_t> out(10, 0);
  ROPROWARGS args{};
  args.source_step = 4, args.destination_step = 1, args.channel_count = 1;
  table[kRopCopy].plain(args, 10, out.data(), cmyk.data() + 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], cmyk[4 * i + 1]);
  // Two channels is no layout: nothing changes, for any code.
  args.source_step = args.destination_step = 2, args.channel_count = 2;
  const std::vector<std::uint8_t> before = RandomBytes(rng, 40), cov(20, 200);
  for (int code = 0; code < kRopCodeCount; ++code) {
    std::vector<std::uint8_t> d = before;
    if (table[code].plain) table[code].plain(args, 20, d.data(), cmyk.data());
    if (table[code].coverage) table[code].coverage(args, 20, d.data(), cmyk.data(), cov.data());
    EXPECT_EQ(d, before) << code;
  }
}

// A palette of `count` entries in one block, as the library lays it out.
struct Palette {
  std::vector<std::uint8_t> block;
  RPALETTE* get() { return reinterpret_cast<RPALETTE*>(block.data()); }
  Palette(PALETTETYPE type, int count) : block(sizeof(RPALETTE) + count * sizeof(RPALETTEENTRY)) {
    get()->type = type;
    get()->count = static_cast<std::int16_t>(count);
  }
};

TEST_F(LayoutRules, PalettedCoverageCopyBlendsColoursAndMapsThemBack) {
  Palette display(kPaletteDisplay, 236);
  for (int i = 0; i < 236; ++i) {
    RPALETTEENTRY& e = display.get()->entries[i];
    e.red = static_cast<std::uint8_t>(i < 216 ? i / 36 * 51 : (i - 216) * 12);
    e.green = static_cast<std::uint8_t>(i < 216 ? i / 6 % 6 * 51 : (i - 216) * 12);
    e.blue = static_cast<std::uint8_t>(i < 216 ? i % 6 * 51 : (i - 216) * 12);
  }
  const RopSpanKernelPair pair = FindRopSpanKernels(kImagePaletted, 8)[kRopCopy];
  ROPSPANARGS args{};
  args.palette = display.get();
  args.color.components.bytes[0] = 215;  // white
  std::uint8_t dst[3] = {0, 0, 0};
  const std::uint8_t cov[3] = {255, 0, 128};
  pair.coverage(args, 3, dst, cov);
  EXPECT_EQ(dst[0], 215);
  EXPECT_EQ(dst[1], 0);
  // Half way from black to white is (128, 128, 128), nearest to the ramp's grey 132, entry 227
  // (the cube's nearest greys are 102 and 153).
  EXPECT_EQ(dst[2], 216 + 11);
  // A colour palette without an inverse lookup cannot map back: the run stays.
  Palette plain(kPaletteColor, 16);
  args.palette = plain.get();
  std::uint8_t keep[3] = {1, 2, 3};
  pair.coverage(args, 3, keep, cov);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(keep[2], 3);
}

TEST_F(LayoutRules, RowFillsWriteExactlyTheirPixels) {
  for (std::int32_t count : {-5, 0, 1, 2, 3, 15, 16, 17, 100}) {
    for (int offset = 0; offset < 4; ++offset) {
      std::vector<std::uint8_t> row24(3 * 110, 0xEE), row32(4 * 110, 0xEE);
      FillRow24(row24.data() + offset, count, 3, 2, 1);
      FillRow32(row32.data() + offset, count, 1, 2, 3, 4);
      for (int i = 0; i < 3 * 105; ++i) {
        const bool inside = i >= offset && i < offset + 3 * std::max(count, 0);
        ASSERT_EQ(row24[i], inside ? (i - offset) % 3 + 1 : 0xEE) << count << " " << i;
      }
      for (int i = 0; i < 4 * 105; ++i) {
        const bool inside = i >= offset && i < offset + 4 * std::max(count, 0);
        ASSERT_EQ(row32[i], inside ? (i - offset) % 4 + 1 : 0xEE) << count << " " << i;
      }
    }
  }
}

TEST(HsbConversion, PrimariesGreysAndRoundTrips) {
  struct Case {
    std::uint8_t b, g, r;
    int hue, saturation, brightness;
  };
  const Case cases[] = {{0, 0, 255, 0, 255, 255},    {0, 255, 0, 120, 255, 255}, {255, 0, 0, 240, 255, 255},
                        {0, 255, 255, 60, 255, 255}, {128, 128, 128, 0, 0, 128}, {0, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    CLR_COLORSPEC rgb{}, hsb{}, back{};
    rgb.model = kColorModelRgb;
    rgb.components.bytes[0] = c.b, rgb.components.bytes[1] = c.g, rgb.components.bytes[2] = c.r;
    ConvertRgbToHsb(hsb, rgb);
    EXPECT_EQ(hsb.model, kColorModelHsb);
    EXPECT_EQ(hsb.components.hsb.hue, c.hue);
    EXPECT_EQ(hsb.components.hsb.saturation, c.saturation);
    EXPECT_EQ(hsb.components.hsb.brightness, c.brightness);
    ConvertHsbToRgb(back, hsb);
    EXPECT_EQ(back.model, kColorModelRgb);
    EXPECT_EQ(std::memcmp(back.components.bytes, rgb.components.bytes, 3), 0);
  }
  // Any colour comes back within a few steps of each byte.
  std::mt19937 rng(2);
  for (int i = 0; i < 2000; ++i) {
    CLR_COLORSPEC rgb{}, hsb{}, back{};
    rgb.components.value = rng() & 0xFFFFFF;
    ConvertRgbToHsb(hsb, rgb);
    ASSERT_LT(hsb.components.hsb.hue, 360);
    ConvertHsbToRgb(back, hsb);
    for (int k = 0; k < 3; ++k)
      ASSERT_LE(std::abs(back.components.bytes[k] - rgb.components.bytes[k]), 3) << i;
  }
}

}  // namespace
}  // namespace rip
