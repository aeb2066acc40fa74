// Rules of single layouts that the models do not reach: channel mode's steps and channel
// counts, the paletted coverage copy, and the row fills.
#include <cstdlib>
#include <cstring>

#include "core/palette.h"
#include "rip/library.h"
#include "rip/palette.h"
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

// A palette of the library's, freed at the end of the test.
struct Palette {
  RPALETTE* palette;
  Palette(PALETTETYPE type, int count) : palette(RIPCreatePalette(type, static_cast<std::int16_t>(count))) {}
  ~Palette() { RIPDestroyPalette(palette); }
};

// The copy under coverage on paletted pixels; its palettes are gone before the library stops,
// which refuses a destruction after its shutdown.
void PalettedCoverageCopy() {
  const RopSpanKernelPair pair = FindRopSpanKernels(kImagePaletted, 8)[kRopCopy];
  const std::uint8_t cov[4] = {255, 0, 128, 255};
  // The display palette maps back through its fixed mapping: full coverage gives the index
  // that mapping finds for the colour's own entry, half coverage that of the blended colour.
  Palette display(kPaletteDisplay, 236);
  ASSERT_NE(display.palette, nullptr);
  ROPSPANARGS args{};
  args.palette = display.palette;
  args.color.components.bytes[0] = 215;
  const RPALETTEENTRY white = display.palette->entries[215], black = display.palette->entries[0];
  std::uint8_t dst[4] = {0, 0, 0, 250};  // the last index lies beyond the palette: entry 0
  pair.coverage(args, 4, dst, cov);
  EXPECT_EQ(dst[0], MapRGBToSystemPaletteIndex(white.red, white.green, white.blue));
  EXPECT_EQ(dst[1], 0);
  const int half = [](int d, int s) { return Div255Table()[d * 255 + (s - d) * 128]; }(black.red, white.red);
  EXPECT_EQ(dst[2], MapRGBToSystemPaletteIndex(half, half, half));
  EXPECT_EQ(dst[3], dst[0]);
  // A colour palette maps back only through an inverse lookup; without one the run stays.
  Palette colours(kPaletteColor, 16);
  ASSERT_NE(colours.palette, nullptr);
  for (int i = 0; i < 16; ++i)
    RIPSetPaletteEntry(colours.palette, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 17), 0,
                       0);
  args.palette = colours.palette;
  args.color.components.bytes[0] = 15;
  std::uint8_t keep[4] = {0, 1, 2, 3};
  pair.coverage(args, 4, keep, cov);
  EXPECT_EQ(std::vector<std::uint8_t>(keep, keep + 4), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  ASSERT_NE(RIPCreatePalLookup(colours.palette, kPaletteLookupInverse), 0);
  pair.coverage(args, 4, keep, cov);
  // Index 2 (red 34) half way to red 255 is red 145, nearest to the step of 17 at 153.
  const int red = Div255Table()[34 * 255 + (255 - 34) * 128];
  EXPECT_EQ(keep[0], 15);
  EXPECT_EQ(keep[1], 1);
  EXPECT_EQ(keep[2], (red + 8) / 17);
  EXPECT_EQ(keep[3], 15);
}

TEST_F(LayoutRules, PalettedCoverageCopyBlendsColoursAndMapsThemBack) {
  ASSERT_EQ(RIPInitialize(), 1u);
  PalettedCoverageCopy();
  RIPShutdown();
}

// The fills store overlapping words, so every length up to a few of their blocks, and long
// runs ending at each phase of the block, are held to a byte loop; bytes either side stay.
TEST_F(LayoutRules, RowFillsWriteExactlyTheirPixels) {
  std::vector<std::int32_t> counts{-5, 1000, 1001, 1002, 4099};
  for (std::int32_t count = 0; count <= 64; ++count) counts.push_back(count);
  for (std::int32_t count : counts) {
    for (int offset = 0; offset < 8; ++offset) {
      const std::size_t bytes24 = 3 * std::size_t(std::max(count, 0)),
                        bytes32 = 4 * std::size_t(std::max(count, 0));
      std::vector<std::uint8_t> row24(bytes24 + 24, 0xEE), row32(bytes32 + 24, 0xEE);
      FillRow24(row24.data() + offset, count, 3, 2, 1);
      FillRow32(row32.data() + offset, count, 1, 2, 3, 4);
      for (std::size_t i = 0; i < row24.size(); ++i) {
        const bool inside = i >= std::size_t(offset) && i < offset + bytes24;
        ASSERT_EQ(row24[i], inside ? (i - offset) % 3 + 1 : 0xEE) << count << " " << offset << " " << i;
      }
      for (std::size_t i = 0; i < row32.size(); ++i) {
        const bool inside = i >= std::size_t(offset) && i < offset + bytes32;
        ASSERT_EQ(row32[i], inside ? (i - offset) % 4 + 1 : 0xEE) << count << " " << offset << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace rip
