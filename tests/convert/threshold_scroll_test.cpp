// The grey threshold into 1-bit images, scrolling in place, and the search for empty inks,
// against models of their pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convert/convert_fixture.h"
#include "rip/convert.h"
#include "rip/tasks.h"
#include "support/small_pieces.h"

namespace rip::test {
namespace {

// Flattens an image row by row into bytes the models can index. A 1-bit image gives one byte, 0 or
// 1, per pixel, so a pixel sits at y * width + x. Deeper images give all their bytes per pixel, so
// that index is multiplied by the byte count, 3 for RGB.
std::vector<std::uint8_t> Snapshot(_rimage& image) {
  PixelAccess pixels(image, kLockRead);
  std::vector<std::uint8_t> out;
  // A 1-bit image gives 1 / 8 = 0 here, and that zero selects the index path, because a single
  // pixel has no byte address of its own.
  const std::int32_t bytes = std::int32_t(image.bits_per_plane / 8);
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      if (bytes == 0) {
        out.push_back(std::uint8_t(pixels.Index(x, y)));
      } else {
        const std::uint8_t* p = pixels.At(x, y);
        out.insert(out.end(), p, p + bytes);
      }
    }
  }
  return out;
}

// Draws one random number per pixel for 1-bit images and one per byte otherwise. The generator is
// taken by reference, so a second call continues the sequence and two images filled in turn do not
// get the same data.
void Randomise(_rimage& image, std::mt19937& random) {
  PixelAccess pixels(image, kLockWrite);
  const std::int32_t bytes = std::int32_t(image.bits_per_plane / 8);
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      if (bytes == 0) {
        pixels.SetIndex(x, y, random() & 1);
      } else {
        std::uint8_t* p = pixels.At(x, y);
        for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(random());
      }
    }
  }
}

TEST_F(ConvertTest, GrayThresholdMatchesItsModelAcrossTilesAndSolidTiles) {
  struct Case {
    std::int32_t dx, dy, sx, sy, width, height;
    std::uint8_t threshold;
  };
  const Case cases[] = {{13, 5, 0, 0, 400, 300, 128},   // starts at bit 0x04 of byte 1
                        {-9, 20, 30, 2, 500, 290, 0},   // a negative x cuts the source's left
                        {770, 690, 0, 0, 40, 40, 255},  // crosses the 1-bit tile corner
                        {0, 0, 600, 0, 10, 10, 1}};     // wholly outside the source
  for (const Case& c : cases) {
    // The added 1000 keeps the seed positive for the case with dx = -9, which gives 991. A failing
    // case can be repeated from its dx alone.
    std::mt19937 random(c.dx + 1000);
    TestImage grey(kImageGray8, 560, 520);
    TestImage bits(kImageBlackWhite1, 900, 800);
    ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
    ASSERT_TRUE(CreateImageTiles(bits.image, kStorageTiled, nullptr, 0));
    Randomise(grey.image, random);
    Randomise(bits.image, random);
    CLR_COLORSPEC solid{};
    solid.model = kColorModelGray;
    solid.format = kColorSpecFormat;
    solid.components.bytes[0] = 128;
    // The solid tile is set after the random fill and before the snapshot, so the model sees its
    // flat 128 too. That value equals the first case's threshold, which puts it right on the edge
    // of the comparison.
    ASSERT_EQ(RIPSetTileColor(&grey.Tile(1, 0), &solid), 1u);
    const std::vector<std::uint8_t> src = Snapshot(grey.image);
    // The expected image starts from the destination's own random bits, so any pixel written
    // outside the clipped rectangle shows up as a difference.
    std::vector<std::uint8_t> want = Snapshot(bits.image);
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        const std::int32_t dx = c.dx + x, dy = c.dy + y, sx = c.sx + x, sy = c.sy + y;
        // Both images clip the rectangle, and a pixel counts only if it lies inside each. For dx =
        // -9 and sx = 30 the first column kept is x = 9, which reads source column 39 into column
        // 0. In the last case sx starts at 600, past the width of 560, so nothing is written and
        // the call must still answer 1.
        if (dx < 0 || dy < 0 || dx >= 900 || dy >= 800 || sx < 0 || sy < 0 || sx >= 560 || sy >= 520)
          continue;
        // The comparison includes the threshold itself: grey 128 at threshold 128 gives 1.
        // Threshold 0 therefore sets every pixel in the rectangle, and 255 sets only pixels of
        // exactly 255.
        want[std::size_t(dy * 900 + dx)] = src[std::size_t(sy * 560 + sx)] >= c.threshold;
      }
    }
    EXPECT_EQ(RIPSetBWImgFromGrayImg(&bits.image, c.dx, c.dy, &grey.image, c.sx, c.sy, c.width, c.height,
                                     c.threshold),
              1);
    EXPECT_EQ(Snapshot(bits.image), want) << c.dx;
  }
}

// A large threshold runs as runs of tile rows, one task each: the model's bits at every limit.
TEST_F(ConvertTest, GrayThresholdOnEveryThreadLimitMatchesItsModel) {
  const SmallPieces small_pieces;
  // Skipping here leaves before any thread limit has been set, so there is nothing to put back.
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  std::mt19937 random(3);
  TestImage grey(kImageGray8, 900, 800);
  TestImage bits(kImageBlackWhite1, 900, 800);
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(bits.image, kStorageTiled, nullptr, 0));
  Randomise(grey.image, random);
  // The source is drawn and read once, since the threshold only reads it; every limit works from
  // the same grey pixels.
  const std::vector<std::uint8_t> src = Snapshot(grey.image);
  // 880 x 780 pixels from (7, 3) onto (11, 9), cut by the images' far edges.
  for (const std::int32_t limit : {1, 2, 3, -1}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    // Fresh random bits for each limit keep the result of the previous pass from satisfying the
    // comparison if a task wrote nothing.
    Randomise(bits.image, random);
    std::vector<std::uint8_t> want = Snapshot(bits.image);
    for (std::int32_t y = 0; y < 780; ++y) {
      for (std::int32_t x = 0; x < 880; ++x) {
        // Destination column 11 is the fourth pixel of its group of eight, so rows begin inside a
        // byte, while the source begins at column 7.
        const std::int32_t dx = 11 + x, dy = 9 + y, sx = 7 + x, sy = 3 + y;
        if (dx >= 900 || dy >= 800 || sx >= 900 || sy >= 800) continue;
        want[std::size_t(dy * 900 + dx)] = src[std::size_t(sy * 900 + sx)] >= 100;
      }
    }
    ASSERT_EQ(RIPSetBWImgFromGrayImg(&bits.image, 11, 9, &grey.image, 7, 3, 880, 780, 100), 1);
    EXPECT_EQ(Snapshot(bits.image), want);
  }
  // No object of the test holds the limit, so it has to be put back by hand for whatever runs
  // next.
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(ConvertTest, GrayThresholdRefusesOtherTypes) {
  TestImage grey(kImageGray8, 20, 20);
  TestImage rgb(kImageRgb24, 20, 20);
  TestImage bits(kImageBlackWhite1, 20, 20);
  // All three images get their tiles, so that the pixel types are the only reason for the first
  // two refusals: an RGB source, then a grey destination.
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(rgb.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(bits.image, kStorageTiled, nullptr, 0));
  EXPECT_EQ(RIPSetBWImgFromGrayImg(&bits.image, 0, 0, &rgb.image, 0, 0, 20, 20, 128), 0);
  EXPECT_EQ(RIPSetBWImgFromGrayImg(&grey.image, 0, 0, &grey.image, 0, 0, 20, 20, 128), 0);
  EXPECT_EQ(RIPSetBWImgFromGrayImg(nullptr, 0, 0, &grey.image, 0, 0, 20, 20, 128), 0);
}

TEST_F(ConvertTest, ScrollMovesEveryPixelThatStaysInside) {
  // The moves cover one axis, both axes, each sign and no move at all. {400, 0} exceeds the width
  // of 333, so no pixel stays inside and the image must remain as it was. {3, 300} leaves only the
  // rows 0 to 9, which land on 300 to 309.
  const std::int32_t moves[][2] = {{10, 0}, {-7, 5}, {150, -120}, {-151, -152}, {0, 0}, {400, 0}, {3, 300}};
  for (const StorageKind storage : {kStorageTiled, kStorageOneBlock}) {
    for (const auto& move : moves) {
      // The sum can be negative, for example -7 * 31 + 5 = -212; the cast to unsigned wraps it to
      // a well-defined seed.
      std::mt19937 random(std::uint32_t(move[0] * 31 + move[1]));
      TestImage image(kImageRgb24, 333, 310);
      ASSERT_TRUE(CreateImageTiles(image.image, storage, nullptr, 0));
      Randomise(image.image, random);
      const std::vector<std::uint8_t> before = Snapshot(image.image);
      // Starting from a copy states the rule for uncovered pixels: they keep their old values and
      // are not cleared. After a move by (10, 0) columns 0 to 9 are unchanged.
      std::vector<std::uint8_t> want = before;
      for (std::int32_t y = 0; y < 310; ++y) {
        for (std::int32_t x = 0; x < 333; ++x) {
          const std::int32_t tx = x + move[0], ty = y + move[1];
          if (tx < 0 || ty < 0 || tx >= 333 || ty >= 310) continue;
          // The model reads from the untouched snapshot, so overlap cannot affect it. The scroll
          // works in place and must not read a pixel it has already overwritten.
          std::copy_n(before.begin() + (y * 333 + x) * 3, 3, want.begin() + (ty * 333 + tx) * 3);
        }
      }
      EXPECT_EQ(RIPScroll(&image.image, move[0], move[1]), 1);
      EXPECT_EQ(Snapshot(image.image), want) << move[0] << ", " << move[1];
    }
  }
  TestImage bits(kImageBlackWhite1, 20, 20);
  // Refusals answer 0, unlike the moves above, which answer 1 even when nothing moves.
  EXPECT_EQ(RIPScroll(&bits.image, 1, 1), 0);
  EXPECT_EQ(RIPScroll(nullptr, 1, 1), 0);
}

TEST_F(ConvertTest, EmptyInkChannelsAcrossPixelAndSolidTiles) {
  TestImage image(kImageCmyk32, 300, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  {
    // The inner block ends the write access before the tile is replaced and the search runs.
    PixelAccess pixels(image.image, kLockWrite);
    for (std::int32_t y = 0; y < 200; ++y) {
      for (std::int32_t x = 0; x < 300; ++x) {
        std::uint8_t* p = pixels.At(x, y);
        // The value 1 is the smallest that is not empty, so a single faint pixel must be enough to
        // mark the ink as used.
        p[0] = std::uint8_t(x == 250 && y == 150);  // one cyan pixel, in the third tile column
        p[1] = 7;
        p[2] = p[3] = 0;
      }
    }
  }
  CLR_COLORSPEC white{};
  white.model = kColorModelCmyk;
  white.format = kColorSpecFormat;
  // This replaces the magenta of 7 in the first tile with no ink at all, so only a search confined
  // to that tile can find all four inks empty.
  ASSERT_EQ(RIPSetTileColor(&image.Tile(0, 0), &white), 1u);
  std::uint8_t empty = 0;
  // The rectangle's fields run left, greater y, right, smaller y, as the later ones with 199 and
  // 500 in second place show.
  const RRECT left{0, 127, 127, 0};  // the solid tile alone
  EXPECT_EQ(RIPFindEmptyCMYKChannels(&image.image, &left, &empty), 1);
  EXPECT_EQ(empty, 15);
  EXPECT_EQ(RIPFindEmptyCMYKChannels(&image.image, nullptr, &empty), 1);
  // A null rectangle searches the whole image. Each set bit names an empty ink, in the order cyan
  // 1, magenta 2, yellow 4, black 8; here cyan and magenta are in use.
  EXPECT_EQ(empty, 4 | 8);
  // Ends at column 249, one short of the cyan pixel, so cyan joins the empty inks and the answer
  // is 13.
  const RRECT before_cyan{0, 199, 249, 0};
  EXPECT_EQ(RIPFindEmptyCMYKChannels(&image.image, &before_cyan, &empty), 1);
  EXPECT_EQ(empty, 1 | 4 | 8);
  // Shares no pixel with the 300 x 200 image: the call succeeds and reports every ink as empty.
  const RRECT outside{400, 500, 450, 400};
  EXPECT_EQ(RIPFindEmptyCMYKChannels(&image.image, &outside, &empty), 1);
  EXPECT_EQ(empty, 15);
  TestImage rgb(kImageRgb24, 10, 10);
  // The marker 99 shows that a refused call leaves the output alone.
  empty = 99;
  EXPECT_EQ(RIPFindEmptyCMYKChannels(&rgb.image, nullptr, &empty), 0);
  EXPECT_EQ(empty, 99);
}

}  // namespace
}  // namespace rip::test
