// The nearest row scalers against the closed form of their stepping rule, from a buffer and
// from an image's tiles.
#include "blit/row_scalers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/pixel_images.h"

namespace rip::test {
namespace {

// Destination column j of a row of S source pixels stretched over D takes this source column.
std::int64_t NearestColumn(std::int64_t j, std::int64_t s, std::int64_t d) {
  // Adding d - 1 before dividing rounds the quotient up, so this is the last source column
  // starting before the right edge of destination pixel j. With s 2 and d 3, columns 0, 1 and 2
  // give 4/3 - 1 = 0, 6/3 - 1 = 1 and 8/3 - 1 = 1.
  return ((j + 1) * s + d - 1) / d - 1;
}

// Arguments for a run starting at destination column j. A non-null `in` must already point at
// source column floor(j * s / d); `error` carries the rest of that division as d minus the
// remainder, so it lies in 1..d. With s 2, d 3 and j 1 the remainder is 2 and error is 1. The
// image and bit offset fields stay zero until a test sets them.
RowScaleArgs Args(std::uint8_t* out, const std::uint8_t* in, int d, int s, int j, int count) {
  RowScaleArgs a{};
  a.out = out;
  a.in = in;
  a.destination_width = d;
  a.source_width = s;
  a.count = count;
  a.error = d - int(std::int64_t(j) * s % d);
  return a;
}

TEST(RowScalersTest, EveryPixelSizeFollowsTheNearestRuleFromAnyStart) {
  std::mt19937 rng(5);
  for (const int bits : {8, 16, 24, 32, 48, 64}) {
    const int bytes = bits / 8;
    const RowScaler scale = RowScalerForBits(bits);
    ASSERT_NE(scale, nullptr);
    for (int trial = 0; trial < 300; ++trial) {
      const int s = 1 + int(rng() % 40), d = 1 + int(rng() % 40);
      // d - j is at least 1, so the modulus is never zero and j + count never passes d.
      const int j = int(rng() % d), count = 1 + int(rng() % (d - j));
      std::vector<std::uint8_t> src(std::size_t(s) * bytes);
      for (auto& b : src) b = std::uint8_t(rng());
      // One spare pixel of 0xCC follows the run to show a write past its end.
      std::vector<std::uint8_t> out(std::size_t(count + 1) * bytes, 0xCC);
      // The starting column is the floor of j * s / d, which may lie before the column the first
      // pixel takes: 4 over 2 starts at column 0 but takes column 1.
      const std::int64_t sx = std::int64_t(j) * s / d;
      ASSERT_TRUE(scale(Args(out.data(), src.data() + sx * bytes, d, s, j, count)));
      for (int k = 0; k < count; ++k) {
        const std::int64_t col = NearestColumn(j + k, s, d);
        ASSERT_EQ(
            0, std::memcmp(&out[std::size_t(k) * bytes], &src[std::size_t(col) * bytes], std::size_t(bytes)))
            << "S " << s << " D " << d << " j " << j << " k " << k;
      }
      ASSERT_EQ(out[std::size_t(count) * bytes], 0xCC);
    }
  }
  // The examples: 2 over 3 gives 0 1 1; 4 over 2 gives 1 3; 3 over 2 gives 1 2.
  const std::uint8_t src[] = {0, 1, 2, 3};
  std::uint8_t out[3];
  for (const auto& [s, d, want] :
       {std::tuple{2, 3, std::vector<int>{0, 1, 1}}, std::tuple{4, 2, std::vector<int>{1, 3}},
        std::tuple{3, 2, std::vector<int>{1, 2}}}) {
    ASSERT_TRUE(ScaleRowNearest8(Args(out, src, d, s, 0, d)));
    for (int k = 0; k < d; ++k) EXPECT_EQ(out[k], want[std::size_t(k)]);
  }
}

TEST(RowScalersTest, OneBitRowsAtEveryOffset) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 600; ++trial) {
    // Short rows, and rows of many whole output bytes.
    const int most = trial % 2 ? 40 : 300;
    // Both rows hold 320 bits. The longest run ends at bit 7 + 300 = 307, so there are bits after
    // each run to check.
    const int s = 1 + int(rng() % most), d = 1 + int(rng() % most), in_off = int(rng() % 8),
              out_off = int(rng() % 8);
    std::vector<std::uint8_t> src(40), out(40);
    for (auto& b : src) b = std::uint8_t(rng());
    for (auto& b : out) b = std::uint8_t(rng());
    const std::vector<std::uint8_t> before = out;
    RowScaleArgs a = Args(out.data(), src.data(), d, s, 0, d);
    a.in_bit_offset = in_off, a.out_bit_offset = out_off;
    ASSERT_TRUE(ScaleRowNearest1(a));
    // Bit 0 is the high bit of the first byte.
    const auto bit = [](const std::vector<std::uint8_t>& row, std::int64_t i) {
      return (row[i / 8] >> (7 - i % 8)) & 1;
    };
    for (int i = 0; i < 320; ++i) {
      const bool inside = i >= out_off && i < out_off + d;
      // The source bit is looked up only inside the run; elsewhere NearestColumn could lead
      // outside the row.
      const int want = inside ? bit(src, in_off + NearestColumn(i - out_off, s, d)) : bit(before, i);
      ASSERT_EQ(bit(out, i), want) << trial << " bit " << i;
    }
  }
}

class TiledScalersTest : public TileStoreTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }
};

TEST_F(TiledScalersTest, ReadingTilesGivesTheBufferResultAndFailsPastTheRow) {
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageCmyk64, kImageBlackWhite1}) {
    PixelImage image(type, 1000, 40);
    ASSERT_TRUE(image.created);
    // x * 3 alone repeats every 256 columns in a byte; x >> 5 adds 8 over that distance, so
    // reading 256 columns off changes the value.
    image.Fill([](int x, int y, int b) { return std::uint8_t(x * 3 + y + b * 17 + (x >> 5)); });
    const std::vector<std::uint8_t> pixels = image.Pixels();
    const std::uint32_t bits = image.image.bits_per_plane;
    const RowScaler scale = RowScalerForBits(bits);
    const int y = 33, sx = 100, s = 850, d = 1200;  // from column 100 across several tiles
    // Eight bytes a pixel fit the widest type here. Narrower ones leave a zeroed tail in both
    // buffers, so the comparison also covers the bytes after the run.
    std::vector<std::uint8_t> from_tiles(d * 8 + 8), from_row(d * 8 + 8);
    RowScaleArgs a = Args(from_tiles.data(), nullptr, d, s, 0, d);
    a.image = &image.image, a.sx = sx, a.sy = y;
    ASSERT_TRUE(scale(a)) << type;
    RowScaleArgs b =
        Args(from_row.data(), &pixels[std::size_t(y * image.PackedRow() + sx * bits / 8)], d, s, 0, d);
    // For the 1-bit image column 100 is byte 12, bit 4; for the other types the offset is 0.
    b.in_bit_offset = int(sx * bits % 8);
    ASSERT_TRUE(scale(b));
    EXPECT_EQ(from_tiles, from_row) << type;
    // A row that needs pixels beyond the right edge fails.
    a.sx = 1000 - 850;
    // Columns 150 to 999 just fit; one further right would need column 1000.
    EXPECT_TRUE(scale(a));
    a.sx = 1000 - 849;
    EXPECT_FALSE(scale(a));
    a.sx = 1000;
    EXPECT_FALSE(scale(a));
  }
}

TEST_F(TiledScalersTest, SolidTilesGiveTheirColour) {
  PixelImage image(kImageRgb24, 500, 300, kStorageTiled);
  FreeImageTiles(image.image);
  const CLR_COLORSPEC colour = Rgb(10, 20, 30);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, &colour, 0));
  std::vector<std::uint8_t> out(3 * 700);
  RowScaleArgs a = Args(out.data(), nullptr, 700, 480, 0, 700);
  a.image = &image.image, a.sx = 5, a.sy = 200;
  ASSERT_TRUE(ScaleRowNearest24(a));
  for (int k = 0; k < 700; ++k) {
    ASSERT_EQ(out[3 * k], 10);
    ASSERT_EQ(out[3 * k + 2], 30);
  }
}

// A 1-bit row across solid tiles of both values and tiles of pixels gives the bits of each, and
// leaves the bits around the run as they were.
TEST_F(TiledScalersTest, OneBitRowsAcrossSolidAndPixelTiles) {
  constexpr std::int32_t kWidth = 40000;
  PixelImage image(kImageBlackWhite1, kWidth, 40, kStorageTiled);
  ASSERT_TRUE(image.created);
  image.Fill([](int x, int y, int) { return std::uint8_t(x * 7 ^ y * 3); });
  // Taken before tiles are made solid, so under those tiles these bits are out of date and `solid`
  // decides instead.
  const std::vector<std::uint8_t> pixels = image.Pixels();
  const auto bit = [](const std::uint8_t* row, std::int64_t i) { return (row[i / 8] >> (7 - i % 8)) & 1; };
  // Every other tile of the row from the second on is made solid, set and clear by turns.
  const std::int32_t y = 20, tile_width = image.image.tile_width;
  // Solid tiles start at one and three tile widths, so this leaves room for a whole one of each
  // value.
  ASSERT_LT(4 * tile_width, kWidth);
  // -1 marks a column whose tile still holds pixels.
  std::vector<int> solid(kWidth, -1);
  for (std::int32_t x = tile_width, value = 1; x < kWidth; x += 2 * tile_width, value ^= 1) {
    TILE* tile = GetTileRecordAt(&image.image, x, y);
    ASSERT_NE(tile, nullptr);
    CLR_COLORSPEC spec{};
    const std::uint32_t v = value;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&spec) + 8, &v, 4);
    ASSERT_EQ(RIPLockTileForColorSpecWrite(tile), 1u);
    ASSERT_EQ(RIPSetTileColor(tile, &spec), 1u);
    ASSERT_EQ(RIPUnlockTile(tile), 1u);
    for (std::int32_t k = x; k < std::min(x + tile_width, kWidth); ++k) solid[std::size_t(k)] = value;
  }
  const int sx = 3, s = kWidth - 10, d = 52001, out_off = 5;
  // The run ends at bit 52006 of 52064, leaving bits to check on both sides.
  std::vector<std::uint8_t> out(d / 8 + 8, 0xA5);
  const std::vector<std::uint8_t> before = out;
  RowScaleArgs a = Args(out.data(), nullptr, d, s, 0, d);
  a.image = &image.image, a.sx = sx, a.sy = y, a.out_bit_offset = out_off;
  ASSERT_TRUE(ScaleRowNearest1(a));
  const std::uint8_t* row = &pixels[std::size_t(y * image.PackedRow())];
  for (std::int64_t i = 0; i < std::int64_t(8 * out.size()); ++i) {
    const bool inside = i >= out_off && i < out_off + d;
    const std::int64_t column = sx + NearestColumn(i - out_off, s, d);
    // `inside` has to be tested first: past the run's end `column` can exceed the image width, and
    // indexing `solid` with it would read out of bounds.
    const int want = !inside                           ? bit(before.data(), i)
                     : solid[std::size_t(column)] >= 0 ? solid[std::size_t(column)]
                                                       : bit(row, column);
    ASSERT_EQ(bit(out.data(), i), want) << "bit " << i;
  }
}

}  // namespace
}  // namespace rip::test
