// The rules the converters share, on plain buffers: row progress and its stops, the two-stage
// frame, the CMYK formula, the float rules and the packed-pixel kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/row_formats.h"
#include "convert/float_converters.h"
#include "convert/pieces.h"
#include "convert/reductions.h"
#include "convert/two_stage.h"
#include "rip/library.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/tiles.h"

namespace rip {
namespace {

struct Reports {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  std::size_t stop_at = ~std::size_t{0};  // the report that answers 0
};

std::int32_t Record(std::uint32_t done, std::uint32_t total, void* data) {
  auto& reports = *static_cast<Reports*>(data);
  reports.seen.emplace_back(done, total);
  return reports.seen.size() == reports.stop_at + 1 ? 0 : 1;
}

_tag_RS WithProgress(Reports& reports) {
  _tag_RS rs{};
  rs.progress = Record;
  rs.progress_data = &reports;
  rs.cmyk_to_rgb_mode = kCmykToRgbTransform;
  return rs;
}

TEST(ConverterRules, RowProgressReportsInBatchesAndStops) {
  Reports reports;
  _tag_RS rs = WithProgress(reports);
  std::vector<std::uint8_t> src(45 * 3, 200), dst(45, 0);
  ASSERT_TRUE(ConvertRgbToGray(BufferPiece(&rs, dst.data(), 1, src.data(), 3, 1, 45)));
  ASSERT_EQ(reports.seen.size(), 22u);
  EXPECT_EQ(reports.seen[0], std::make_pair(0u, 45u));
  EXPECT_EQ(reports.seen[1], std::make_pair(5u, 45u));
  EXPECT_EQ(reports.seen[2], std::make_pair(7u, 45u));
  EXPECT_EQ(reports.seen.back(), std::make_pair(45u, 45u));

  // A stop at the first report after the start leaves the first batch written.
  Reports stop;
  stop.stop_at = 1;
  _tag_RS stopping = WithProgress(stop);
  std::fill(dst.begin(), dst.end(), 0);
  EXPECT_FALSE(ConvertRgbToGray(BufferPiece(&stopping, dst.data(), 1, src.data(), 3, 1, 45)));
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 200), 5);
}

TEST(ConverterRules, ContiguousCopyIsOneUnit) {
  Reports reports;
  _tag_RS rs = WithProgress(reports);
  std::vector<std::uint8_t> src(30, 9), dst(30, 0);
  ASSERT_TRUE(CopySameTypeRect(BufferPiece(&rs, dst.data(), 15, src.data(), 15, 5, 2), 3));
  EXPECT_EQ(reports.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 1}}));
  EXPECT_EQ(dst, src);
}

TEST(ConverterRules, TwoStageGivesTheCallerItsProgressBackAfterAStop) {
  Reports reports;
  reports.stop_at = 1;
  _tag_RS rs = WithProgress(reports);
  std::vector<std::uint8_t> src(40 * 8, 0x80), dst(40 * 1, 0);
  EXPECT_FALSE(ConvertCmyk64ToGray(BufferPiece(&rs, dst.data(), 1, src.data(), 8, 1, 40)));
  EXPECT_EQ(rs.progress, &Record);
  EXPECT_EQ(rs.progress_data, &reports);
}

TEST(ConverterRules, CmykFormulaAndModes) {
  const std::uint8_t cases[][7] = {// C, M, Y, K, then R, G, B
                                   {0, 0, 0, 0, 255, 255, 255},
                                   {255, 0, 0, 0, 0, 255, 255},
                                   {0, 0, 0, 255, 0, 0, 0},
                                   {200, 0, 0, 100, 0, 155, 155},
                                   {100, 50, 0, 20, 135, 185, 235}};
  for (std::uint32_t mode : {0u, 4u, 0xFFFFFFFFu}) {
    for (const auto& c : cases) {
      std::uint8_t rgb[3];
      ASSERT_TRUE(ConvertCmykRowsToRgb(nullptr, rgb, 3, c, 4, 1, 1, mode));
      EXPECT_EQ(rgb[2], c[4]);
      EXPECT_EQ(rgb[1], c[5]);
      EXPECT_EQ(rgb[0], c[6]);
    }
  }
  // Without any host context the library's own converts: inks 0 give white.
  const std::uint8_t none[4] = {0, 0, 0, 0};
  std::uint8_t rgb[3] = {};
  for (std::uint32_t mode : {1u, 2u, 3u}) {
    ASSERT_TRUE(ConvertCmykRowsToRgb(nullptr, rgb, 3, none, 4, 1, 1, mode));
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255);
  }
}

TEST(ConverterRules, GrayAndDepthRules) {
  // 3R + 6G + B over the whole range: the multiply-shift and the division by 10 agree.
  for (int sum = 0; sum <= 2550; ++sum) ASSERT_EQ((sum * 3277) >> 15, sum / 10) << sum;
  const std::uint8_t colours[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {128, 128, 128}, {255, 255, 255}};
  const int grey[] = {76, 153, 25, 128, 255};
  for (int i = 0; i < 5; ++i) {
    std::uint8_t g = 0, g16[2] = {};
    ASSERT_TRUE(ConvertRgbToGray(BufferPiece(nullptr, &g, 1, colours[i], 3, 1, 1)));
    ASSERT_TRUE(ConvertRgbToGray16(BufferPiece(nullptr, g16, 2, colours[i], 3, 1, 1)));
    EXPECT_EQ(g, grey[i]);
    const int b = colours[i][0], gr = colours[i][1], r = colours[i][2];
    EXPECT_EQ(g16[0] | g16[1] << 8, (3 * r + 6 * gr + b) * 257 / 10);
  }
  const std::uint8_t word[2] = {0xFF, 0x12};
  std::uint8_t narrow = 0;
  ASSERT_TRUE(ConvertGray16ToGray8(BufferPiece(nullptr, &narrow, 1, word, 2, 1, 1)));
  EXPECT_EQ(narrow, 0x12);
}

TILE FloatTile(std::vector<std::uint8_t>& bytes, std::uint32_t bytes_per_row) {
  TILE tile{};
  tile.data = bytes.data();
  tile.bytes_per_row = bytes_per_row;
  return tile;
}

TEST(ConverterRules, FloatRulesHoldInEveryColumn) {
  // Not a number becomes 0, and 0.5 rounds to even wherever it lies in the row.
  std::vector<float> values(13, 0.5f);
  values[3] = NAN;
  values[11] = 1.5f;
  values[12] = -0.2f;
  std::vector<std::uint8_t> src(values.size() * 4), dst(values.size(), 7);
  std::memcpy(src.data(), values.data(), src.size());
  TILE in = FloatTile(src, std::uint32_t(src.size())), out = FloatTile(dst, std::uint32_t(dst.size()));
  _rimage unit = FloatRange(0.0f, 1.0f), degenerate = FloatRange(1.0f, 1.0f),
          bytes = FloatRange(0.0f, 255.0f);
  ASSERT_TRUE(ConvertFloatToGray(TilesPiece(nullptr, 13, 1, nullptr, &out, &unit, &in)));
  for (int x = 0; x < 13; ++x) {
    const int want = x == 3 || x == 12 ? 0 : x == 11 ? 255 : 128;
    EXPECT_EQ(dst[std::size_t(x)], want) << x;
  }
  // A degenerate range gives 0; float to float maps and clamps.
  ASSERT_TRUE(ConvertFloatToGray(TilesPiece(nullptr, 13, 1, nullptr, &out, &degenerate, &in)));
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0), 13);
  std::vector<std::uint8_t> floats(13 * 4);
  TILE wide = FloatTile(floats, 13 * 4);
  ASSERT_TRUE(ConvertFloatToFloat(TilesPiece(nullptr, 13, 1, &bytes, &wide, &unit, &in)));
  float f[13];
  std::memcpy(f, floats.data(), sizeof f);
  EXPECT_EQ(f[0], 127.5f);
  EXPECT_EQ(f[3], 0.0f);
  EXPECT_EQ(f[11], 255.0f);
  // Pure blue into the range (0, 1) by the weights 77, 154, 26.
  const std::uint8_t blue[3] = {255, 0, 0};
  float v = 0;
  ASSERT_TRUE(ConvertRgbToFloat(PlaceDestination(
      BufferPiece(nullptr, reinterpret_cast<std::uint8_t*>(&v), 4, blue, 3, 1, 1), &unit, 0, 0, 0)));
  EXPECT_EQ(v, float(26 * 255) * (1.0f / 65535.0f));
}

TEST(ConverterRules, PackedKernelsKeepTheBitsOutsideTheirRun) {
  // Two pixels from bit offset 5 change only the bits 0x04 and 0x02.
  ASSERT_EQ(RIPInitialize(), 1u);  // palettes
  RPALETTE* palette = RIPCreatePalette(kPaletteGray, 2);
  palette->entries[0] = {0, 0, 0};
  palette->entries[1] = {255, 255, 255};
  _rimage black_white{};
  black_white.bits_per_plane = 1;
  black_white.palette = palette;
  const std::uint8_t white[6] = {255, 255, 255, 255, 255, 255};
  std::uint8_t bits = 0x00;
  ASSERT_TRUE(ConvertRgbToPaletted(
      PlaceDestination(BufferPiece(nullptr, &bits, 1, white, 6, 2, 1), &black_white, 5, 0, 5)));
  EXPECT_EQ(bits, 0x06);
  RIPDestroyPalette(palette);
  RIPShutdown();
  // A 4-bit run from the low nibble keeps the high nibble; an odd run keeps the last low one.
  const std::uint8_t table[256] = {0, 0xA, 0xB, 0xC};
  const std::uint8_t indices[3] = {1, 2, 3};
  std::uint8_t nibbles[2] = {0x77, 0x77};
  MapIndexRow<8, 4>(nibbles, 4, indices, 0, 3, table);
  EXPECT_EQ(nibbles[0], 0x7A);
  EXPECT_EQ(nibbles[1], 0xBC);
  std::uint8_t odd[2] = {0x77, 0x77};
  MapIndexRow<8, 4>(odd, 0, indices, 0, 3, table);
  EXPECT_EQ(odd[0], 0xAB);
  EXPECT_EQ(odd[1], 0xC7);
  // Inverting and setting whole runs.
  const std::uint8_t src = 0xF0;
  std::uint8_t run = 0x81;
  MapBitRowToBits(&run, 1, &src, 0, 6, 1, 0);
  EXPECT_EQ(run, 0x87);  // bits 1 to 6 become 0, 0, 0, 0, 1, 1
  std::uint8_t set = 0x00;
  MapBitRowToBits(&set, 2, &src, 0, 3, 1, 1);
  EXPECT_EQ(set, 0x38);
}

TEST(ConverterRules, GrayIntoOneBitPalettesBySize) {
  ASSERT_EQ(RIPInitialize(), 1u);  // nearest entries take the palette-lookup lock
  const std::uint8_t greys[4] = {0, 100, 200, 255};
  for (int count : {0, 1, 2, 3}) {
    RPALETTE* palette = RIPCreatePalette(kPaletteGray, std::int16_t(count > 0 ? count : 1));
    if (count >= 2) {
      palette->entries[0] = {0, 0, 0};
      palette->entries[1] = {255, 255, 255};
    }
    palette->count = std::int16_t(count);
    std::uint8_t bits = 0xFF;
    const bool ok = MapGrayToPaletted(nullptr, PackedRows{&bits, 0, 1, 1}, palette, greys, 4, 4, 1);
    EXPECT_EQ(ok, count <= 2) << count;
    const std::uint8_t want[] = {0xFF, 0x0F, 0x3F, 0xFF};  // untouched, cleared, nearest, refused
    EXPECT_EQ(bits, want[count]) << count;
    palette->count = std::int16_t(count > 0 ? count : 1);
    RIPDestroyPalette(palette);
  }
  RIPShutdown();
}

}  // namespace
}  // namespace rip
