// Flips and mirrors against a model on packed rows, for every layout they take, on tiled and
// single-block images, with rectangles cut by the image and its clip rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "rip/library.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "support/pixel_images.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using FlipMirrorTest = StartedLibraryTest<5>;

// The sum wraps modulo 256, so x = 10, y = 20, b = 1 gives 70 + 60 + 40 + (200 >> 5 = 6) = 176.
// The product term keeps the values from being a plain slope in x and y.
std::uint8_t Pattern(int x, int y, int b) { return std::uint8_t(x * 7 + y * 3 + b * 40 + (x * y >> 5)); }

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 of the row, shifted right by
// 5.
bool GetBit(const std::vector<std::uint8_t>& p, std::int64_t row, int x, int y) {
  return (p[std::size_t(y * row + x / 8)] >> (7 - x % 8)) & 1;
}

// The pixels with the rectangle's rows (flip) or columns (mirror) reversed.
std::vector<std::uint8_t> Model(const std::vector<std::uint8_t>& p, std::int64_t row, int bits,
                                const RRECT& r, bool flip) {
  // Starting from a copy leaves the pixels outside the rectangle as they were. Reads come from p
  // and writes go to out, so a pixel already moved is never read back.
  std::vector<std::uint8_t> out = p;
  // Both ends are inclusive and bottom is the lower row number. A rectangle with bottom above top,
  // or left beyond right, runs no turn and returns the copy.
  for (int y = r.bottom; y <= r.top; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      // Positions reflect about the rectangle's own middle: with left 13 and right 300, column 13
      // takes column 300 and column 14 takes 299.
      const int fx = flip ? x : r.left + r.right - x, fy = flip ? r.bottom + r.top - y : y;
      if (bits == 1) {
        const auto m = std::uint8_t(0x80 >> (x % 8));
        std::uint8_t& byte = out[std::size_t(y * row + x / 8)];
        // The bit is cleared as well as set, because out still holds the old pixel there.
        byte = std::uint8_t(GetBit(p, row, fx, fy) ? byte | m : byte & ~m);
      } else {
        const int b = bits / 8;
        std::memcpy(&out[std::size_t(y * row + x * b)], &p[std::size_t(fy * row + fx * b)], std::size_t(b));
      }
    }
  }
  return out;
}

TEST_F(FlipMirrorTest, EveryLayoutMatchesTheModelAndTwiceRestores) {
  // The order is left, top, right, bottom. After the whole image come an inner part, one reaching
  // past the left and upper edges, a single pixel, and a single row that a flip leaves alone.
  const RRECT rects[] = {
      {0, 299, 399, 0}, {13, 250, 300, 7}, {-50, 400, 150, 100}, {3, 100, 3, 100}, {9, 40, 30, 40}};
  for (const IMAGETYPE type :
       {kImageRgb24, kImageCmyk32, kImageGray8, kImageBlackWhite1, kImageRgb48, kImageGray16}) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      PixelImage image(type, 400, 300, storage);
      ASSERT_TRUE(image.created);
      image.Fill(Pattern);
      // Narrower than the image, so even the full rectangle must leave columns 391 to 399 and rows
      // 281 to 299 untouched.
      image.image.clip_rect = RRECT{0, 280, 390, 0};
      for (const RRECT& given : rects) {
        for (const bool flip : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "type " << type << " storage " << storage << " rect "
                                            << given.left << " flip " << flip);
          const auto before = image.Pixels();
          // The reflection is about the cut rectangle, not the given one: {-50, 400, 150, 100}
          // becomes {0, 280, 150, 100}, so a mirror swaps column 0 with column 150.
          RRECT cut{std::max(given.left, 0), std::min(given.top, 280), std::min(given.right, 390),
                    std::max(given.bottom, 0)};
          const auto want = Model(before, image.PackedRow(), int(image.image.bits_per_plane), cut, flip);
          const auto run = flip ? RIPFlipImage : RIPMirrorImage;
          ASSERT_EQ(run(nullptr, &image.image, &given), 1);
          ASSERT_EQ(image.Pixels(), want);
          // Reversing twice is the identity, which also hands the next case the same starting
          // pixels.
          ASSERT_EQ(run(nullptr, &image.image, &given), 1);
          ASSERT_EQ(image.Pixels(), before);
        }
      }
    }
  }
}

// Large flips and mirrors are cut into tasks: by tile columns or row pairs for a flip, by tile
// rows or rows for a mirror. Whatever the pool lends, the model's pixels, and the progress rises
// to its total.
TEST_F(FlipMirrorTest, EveryThreadLimitMatchesTheModel) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  // Odd and even heights, so that a middle row stays put or not.
  const RRECT rects[] = {{5, 518, 694, 3}, {0, 519, 699, 0}};
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageBlackWhite1, kImageRgb48}) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      PixelImage image(type, 700, 520, storage);
      ASSERT_TRUE(image.created);
      image.Fill(Pattern);
      for (const RRECT& r : rects) {
        for (const bool flip : {true, false}) {
          for (const std::int32_t limit : {1, 2, 3, -1}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " storage " << storage << " rect "
                                              << r.bottom << " flip " << flip << " limit " << limit);
            ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
            // Taken afresh each turn, since the image keeps the previous turn's result; an even
            // number of limits brings it back.
            const auto before = image.Pixels();
            const auto want = Model(before, image.PackedRow(), int(image.image.bits_per_plane), r, flip);
            // Assigning over the same object clears the last run's record while progress_data
            // stays valid.
            watch = ProgressWatch{};
            ASSERT_EQ((flip ? RIPFlipImage : RIPMirrorImage)(rs, &image.image, &r), 1);
            ASSERT_EQ(image.Pixels(), want);
            watch.ExpectRisingToTheTotal();
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
  RIPDestroyRS(rs);
}

TEST_F(FlipMirrorTest, RefusedTypesAndEmptyRectangles) {
  for (const IMAGETYPE type : {kImageCmyk64, kImageFloat32, kImageValue32}) {
    PixelImage image(type, 20, 20, kStorageOneBlock);
    EXPECT_EQ(RIPFlipImage(nullptr, &image.image, nullptr), 0);
    EXPECT_EQ(RIPMirrorImage(nullptr, &image.image, nullptr), 0);
  }
  PixelImage four(kImagePaletted, 20, 20, kStorageOneBlock);
  four.image.bits_per_plane = 4;
  EXPECT_EQ(RIPFlipImage(nullptr, &four.image, nullptr), 0);
  EXPECT_EQ(RIPFlipImage(nullptr, nullptr, nullptr), 0);
  PixelImage image(kImageGray8, 20, 20, kStorageOneBlock);
  image.Fill(Pattern);
  const auto before = image.Pixels();
  // Columns 30 to 35 lie beyond the last column, 19, so nothing is left after cutting. That counts
  // as success, unlike the refusals above.
  const RRECT outside{30, 40, 35, 30};
  EXPECT_EQ(RIPFlipImage(nullptr, &image.image, &outside), 1);
  EXPECT_EQ(RIPMirrorImage(nullptr, &image.image, &outside), 1);
  EXPECT_EQ(image.Pixels(), before);
}

TEST_F(FlipMirrorTest, AnAbortFromProgressFailsAndLeavesNoTileLocked) {
  PixelImage image(kImageRgb24, 600, 500);
  ASSERT_TRUE(image.created);
  image.Fill(Pattern);
  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  // The answer is 1 while done is 0 and changes to 0 once a report shows some work done.
  rs->progress = [](std::uint32_t done, std::uint32_t, void*) -> std::int32_t { return done == 0 ? 1 : 0; };
  EXPECT_EQ(RIPFlipImage(rs, &image.image, nullptr), 0);
  EXPECT_EQ(RIPMirrorImage(rs, &image.image, nullptr), 0);
  // Checked after both calls, over the whole tile grid, so a lock left by either one shows.
  for (int r = 0; r < image.image.tile_rows; ++r)
    for (int c = 0; c < image.image.tile_columns; ++c) EXPECT_EQ(image.Tile(c, r).lock_count, 0);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip::test
