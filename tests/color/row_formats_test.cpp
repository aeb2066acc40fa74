// Row format converters against per-pixel models: every bit offset and count near a byte's
// edges, with the bytes around a run checked untouched.
#include "color/row_formats.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "rip/library.h"
#include "rip/palette.h"
#include "support/handles.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool Bit(const Bytes& row, int i) { return (row[i / 8] >> (7 - i % 8)) & 1; }
void PutBit(Bytes& row, int i, bool v) {
  const auto m = static_cast<std::uint8_t>(0x80 >> (i % 8));
  row[i / 8] = static_cast<std::uint8_t>(v ? row[i / 8] | m : row[i / 8] & ~m);
}

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

using Palette = PaletteHandle;

class RowFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(RIPInitialize(), 1u); }
  static void TearDownTestSuite() { RIPShutdown(); }
  std::mt19937 rng{7};
};

// A bit writer: every offset and count from 0 to 40 against a model that sets single bits.
template <class Write, class Rule>
void CheckBitWriter(std::mt19937& rng, const Bytes& src, int src_step, Write&& write, Rule&& rule) {
  for (int offset = 0; offset < 8; ++offset) {
    for (int count = 0; count <= 40; ++count) {
      const Bytes before = Random(rng, 8);
      Bytes got = before, want = before;
      write(got.data(), offset, src.data(), static_cast<std::uint32_t>(count));
      for (int i = 0; i < count; ++i) PutBit(want, offset + i, rule(&src[std::size_t(i) * src_step]));
      ASSERT_EQ(got, want) << "offset " << offset << " count " << count;
    }
  }
}

TEST_F(RowFormatsTest, BitCopiesMatchASingleBitModelAtEveryOffset) {
  const Bytes src = Random(rng, 12);
  for (int so = 0; so < 8; ++so) {
    for (int d_o = 0; d_o < 8; ++d_o) {
      for (int count = 0; count <= 70; ++count) {
        const Bytes before = Random(rng, 12);
        Bytes copied = before, inverted = before, want = before, want_inv = before;
        CopyBitRow(copied.data(), d_o, src.data(), so, count);
        CopyBitRowInverted(inverted.data(), d_o, src.data(), so, count);
        for (int i = 0; i < count; ++i) {
          PutBit(want, d_o + i, Bit(src, so + i));
          PutBit(want_inv, d_o + i, !Bit(src, so + i));
        }
        ASSERT_EQ(copied, want) << so << " " << d_o << " " << count;
        ASSERT_EQ(inverted, want_inv) << so << " " << d_o << " " << count;
      }
    }
  }
}

// Pixel i of a packed row of `bits` bits whose first pixel lies `offset` bits in, read and
// written bit by bit from the most significant.
unsigned PixelAt(const Bytes& row, int bits, int offset, int i) {
  unsigned v = 0;
  for (int b = 0; b < bits; ++b) v = v << 1 | unsigned(Bit(row, offset + i * bits + b));
  return v;
}
void PutPixel(Bytes& row, int bits, int offset, int i, unsigned v) {
  for (int b = 0; b < bits; ++b) PutBit(row, offset + i * bits + b, (v >> (bits - 1 - b)) & 1);
}

// Every pair of depths at every offset its depth allows, against the model above: an index
// through the table, a 1-bit destination set for a non-zero entry, a 4-bit one keeping its low
// nibble, the pixels around the run untouched.
TEST_F(RowFormatsTest, IndexRowsThroughATableMatchAPixelModelAtEveryDepthAndOffset) {
  const Bytes src = Random(rng, 24);
  Bytes table = Random(rng, 256);
  for (int i = 0; i < 256; i += 5) table[std::size_t(i)] = 0;
  const auto offsets = [](int bits) {
    return bits == 1   ? std::vector<int>{0, 1, 3, 7}
           : bits == 4 ? std::vector<int>{0, 4}
                       : std::vector<int>{0};
  };
  const auto run = [&](auto from, auto into) {
    for (int so : offsets(from)) {
      for (int d_o : offsets(into)) {
        for (int count = 0; count <= 19; ++count) {
          const Bytes before = Random(rng, 24);
          Bytes got = before, want = before;
          MapIndexRow<from, into>(got.data(), d_o, src.data(), so, std::uint32_t(count), table.data());
          for (int i = 0; i < count; ++i) {
            const unsigned entry = table[PixelAt(src, from, so, i)];
            PutPixel(want, into, d_o, i, into == 1 ? unsigned(entry != 0) : entry & ((1u << into) - 1));
          }
          ASSERT_EQ(got, want) << from << " to " << into << " offsets " << so << ", " << d_o << " count "
                               << count;
        }
      }
    }
  };
  for (int from : {1, 4, 8}) {
    for (int into : {1, 4, 8}) {
      WithPackedDepth(from, [&](auto f) {
        return WithPackedDepth(into, [&](auto t) {
          run(f, t);
          return true;
        });
      });
    }
  }
  // Two bits for a whole 1-bit run: clear, copy, invert, set.
  for (const auto& [bit0, bit1] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
    for (int count = 0; count <= 19; ++count) {
      const Bytes before = Random(rng, 24);
      Bytes got = before, want = before;
      MapBitRowToBits(got.data(), 3, src.data(), 5, std::uint32_t(count), std::uint8_t(bit0),
                      std::uint8_t(bit1));
      for (int i = 0; i < count; ++i) PutBit(want, 3 + i, Bit(src, 5 + i) ? bit1 : bit0);
      ASSERT_EQ(got, want) << bit0 << bit1 << " count " << count;
    }
  }
}

TEST_F(RowFormatsTest, ShiftBitRunFillsWholeBytesAndReadsNothingPastTheRun) {
  for (int offset = 0; offset < 8; ++offset) {
    for (int count = 1; count <= 30; ++count) {
      const int in_bytes = (offset + count + 7) / 8;
      // The run sits at the very end of its block, so a read past it leaves the block.
      const Bytes block = Random(rng, in_bytes);
      Bytes src(block);
      Bytes got((count + 7) / 8 + 1, 0xAA);
      ShiftBitRun(got.data(), src.data(), offset, count);
      for (int i = 0; i < (count + 7) / 8 * 8; ++i) {
        const int at = offset + i;
        const bool want = at < in_bytes * 8 ? Bit(src, at) : false;
        ASSERT_EQ(Bit(got, i), want) << offset << " " << count << " bit " << i;
      }
      ASSERT_EQ(got.back(), 0xAA);
    }
  }
}

TEST_F(RowFormatsTest, ThresholdsSetExactlyTheBitsOfTheirRule) {
  const Bytes gray = Random(rng, 48), rgb = Random(rng, 3 * 48);
  CheckBitWriter(rng, gray, 1, ThresholdGray8RowToBits, [](const std::uint8_t* p) { return *p > 127; });
  CheckBitWriter(rng, rgb, 3, ThresholdRgbRowToBits,
                 [](const std::uint8_t* p) { return 3 * p[2] + 6 * p[1] + p[0] > 1274; });
  // The edge of the RGB rule: 1271 and 1274 stay clear, 1300 and 1275 set (the reductions into
  // 1-bit images keep their own rule, white from 1280).
  const std::uint8_t edge[] = {128, 127, 127, 130, 130, 130, 131, 127, 127, 132, 127, 127};
  std::uint8_t bits = 0;
  ThresholdRgbRowToBits(&bits, 0, edge, 4);
  EXPECT_EQ(bits, 0x50);
}

TEST_F(RowFormatsTest, PaletteReadsClampAnIndexBeyondThePaletteToEntryZero) {
  Palette palette(RIPCreatePalette(kPaletteColor, 3));
  ASSERT_TRUE(palette);
  RIPSetPaletteEntry(palette.get(), 0, 200, 210, 220);
  RIPSetPaletteEntry(palette.get(), 1, 1, 2, 3);
  RIPSetPaletteEntry(palette.get(), 2, 0, 255, 0);
  const std::uint8_t indices[] = {2, 1, 7, 255, 0};
  const auto entry = [&](int i) { return ClampedEntry(*palette, indices[i]); };

  std::uint8_t rgb[15], gray[5], bits = 0xFF;
  std::uint8_t rgb48[30];
  ExpandPal8RowToRgb24(rgb, indices, *palette, 5);
  ExpandPal8RowToRgb48(rgb48, indices, *palette, 5);
  MapPal8RowToGray8(gray, indices, *palette, 5);
  MapPal8RowToBits(&bits, 1, indices, *palette, 5);
  std::uint8_t want_bits = 0x80 | 0x04 | 0x02;  // bit 0 outside, the last two kept
  for (int i = 0; i < 5; ++i) {
    const RPALETTEENTRY& e = entry(i);
    EXPECT_EQ(rgb[3 * i], e.blue);
    EXPECT_EQ(rgb[3 * i + 2], e.red);
    EXPECT_EQ(rgb48[6 * i + 4], e.red);
    EXPECT_EQ(rgb48[6 * i + 5], e.red);
    const int lum = (3 * e.red + 6 * e.green + e.blue) * 3277 / 32768;
    EXPECT_EQ(gray[i], lum);
    if (lum >= 128) want_bits |= static_cast<std::uint8_t>(0x80 >> (1 + i));
  }
  EXPECT_EQ(entry(2).red, 200);
  EXPECT_EQ(bits, want_bits | 0x01);

  // Four-bit rows and their maps read entry 0 beyond the palette too.
  const std::uint8_t nibbles[] = {0x2F, 0x10};
  std::uint8_t rgb4[9];
  ExpandPal4RowToRgb24(rgb4, nibbles, 1, *palette, 3);  // 15, 1, 0
  EXPECT_EQ(rgb4[2], 200);
  EXPECT_EQ(rgb4[5], 1);
  EXPECT_EQ(rgb4[8], 200);
  Palette gray_ramp(RIPCreatePalette(kPaletteGrayRamp, 256));
  std::uint8_t map[16], high[16];
  BuildPal4IndexMaps(map, high, *palette, *gray_ramp);
  for (int i = 3; i < 16; ++i) EXPECT_EQ(map[i], map[0]);
}

TEST_F(RowFormatsTest, FourBitRemapKeepsTheOtherNibble) {
  std::uint8_t map[16], high[16];
  for (int i = 0; i < 16; ++i)
    map[i] = static_cast<std::uint8_t>(15 - i), high[i] = static_cast<std::uint8_t>((15 - i) << 4);
  const std::uint8_t src[] = {0x12, 0x34};
  for (int d_o = 0; d_o < 2; ++d_o) {
    std::uint8_t dst[3] = {0xAB, 0xCD, 0xEF};
    RemapPal4Row(dst, d_o, src, 1, 3, map, high);  // pixels 2, 3, 4 become d, c, b
    const std::uint8_t want0[] = {0xDC, 0xBD, 0xEF}, want1[] = {0xAD, 0xCB, 0xEF};
    const std::uint8_t* want = d_o ? want1 : want0;
    EXPECT_EQ(dst[0], want[0]);
    EXPECT_EQ(dst[1], want[1]);
    EXPECT_EQ(dst[2], want[2]);
  }
}

TEST_F(RowFormatsTest, GrayMapsToTheDisplayPaletteCubeAndGrays) {
  Palette display(RIPCreatePalette(kPaletteDisplay, 236));
  ASSERT_TRUE(display);
  const std::uint8_t gray[] = {0, 249, 255, 128};
  std::uint8_t out[4];
  MapGray8RowToPal8(out, *display, gray, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 215);
  EXPECT_EQ(out[2], 215);
  EXPECT_EQ(out[3], 226);

  Palette bw(RIPCreatePalette(kPaletteBlackWhite, 2));
  const std::uint8_t bits = 0xA0;
  std::uint8_t idx[3];
  EXPECT_EQ(ExpandBitRowToPal8(idx, *bw, &bits, 0, 3), 1);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);
  EXPECT_EQ(idx[2], 1);
}

}  // namespace
}  // namespace rip
