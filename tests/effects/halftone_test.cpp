// The halftone cells against matrices worked out by hand, and the screen against a plain
// threshold of every pixel.
#include <gtest/gtest.h>

#include <vector>

#include "effects/halftone_cell.h"
#include "public/image_fixture.h"

namespace rip {
namespace {

using rip_test::Image;

// Reads one n x n copy out of the cell, row by row from row 0. The copy numbers count whole
// copies, so copy_column 1 with n = 3 starts at column 3; the defaults give the copy at the
// origin, which the tables below list.
std::vector<std::uint8_t> BaseCell(const HalftoneCell& cell, int n, int copy_row = 0, int copy_column = 0) {
  std::vector<std::uint8_t> out;
  for (int r = 0; r < n; ++r) {
    for (int k = 0; k < n; ++k) out.push_back(cell.At(copy_row * n + r, copy_column * n + k));
  }
  return out;
}

TEST(HalftoneCellTest, CellsOfEveryScreenMatchTheirMatrices) {
  struct Case {
    HALFTONESCREEN screen;
    int size;
    int side;
    std::vector<std::uint8_t> base;  // rows 0 up
  };
  // Sixteen places with sixteen different thresholds, 14 to 239 in steps of 15. The square and the
  // circular dot expect the same matrix at this size, so two cases share it.
  const std::vector<std::uint8_t> square4 = {44, 164, 134, 14,  104, 224, 194, 74,
                                             89, 209, 239, 119, 29,  149, 179, 59};
  const Case cases[] = {
      {kHalftoneSquareDot, 4, 32, square4},
      {kHalftoneCircularDot, 4, 32, square4},
      {kHalftoneLine, 4, 32, {59, 29, 44, 14, 179, 149, 164, 134, 239, 209, 224, 194, 119, 89, 104, 74}},
      {kHalftoneEdgeDot, 4, 32, {104, 224, 194, 74, 164, 44, 14, 134, 149, 29, 59, 179, 89, 209, 239, 119}},
      {kHalftoneSquareDot, 3, 24, {75, 175, 25, 125, 226, 150, 50, 200, 100}},
      {kHalftoneCircularDot, 5, 20, {29,  107, 146, 87,  9,   68,  185, 224, 165, 48,  126, 204, 244,
                                     214, 136, 58,  175, 234, 195, 78,  19,  97,  156, 117, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " size " << c.size);
    const HalftoneCell cell = BuildHalftoneCell(c.screen, c.size);
    // Fatal, so that no threshold is read from a cell of the wrong size.
    ASSERT_EQ(cell.side, c.side);
    EXPECT_EQ(BaseCell(cell, c.size), c.base);
  }
  // The copy beside the first is raised by its dither offset: (32 x 28 + 32) / 64 = 14.
  const HalftoneCell three = BuildHalftoneCell(kHalftoneSquareDot, 3);
  // The first row of the base, 75, 175, 25, comes back in columns 3 to 5 with 14 added to each.
  EXPECT_EQ(three.At(0, 3), 89);
  EXPECT_EQ(three.At(0, 4), 189);
  EXPECT_EQ(three.At(0, 5), 39);
}

// The expected sides fit a size doubled until the square holds more than 256 places: 3 grows to 24
// since 12 x 12 is only 144, 16 grows to 32 since 256 is not enough, and 17 stays as it is with
// 289.
TEST(HalftoneCellTest, SupercellsGrowUntilTheyHoldEnoughLevelsAndSizesAreBounded) {
  EXPECT_EQ(BuildHalftoneCell(kHalftoneSquareDot, 16).side, 32);
  EXPECT_EQ(BuildHalftoneCell(kHalftoneSquareDot, 17).side, 17);
  EXPECT_EQ(BuildHalftoneCell(kHalftoneLine, RIP_HALFTONE_MAX_CELL).side, RIP_HALFTONE_MAX_CELL);
  // A refused size shows as side 0. The last two are there for 32-bit arithmetic: 46341 squared is
  // just past the largest signed value, and 65536 squared wraps to 0, so a bound tested on the
  // product alone could let them through.
  for (int size : {0, 1, RIP_HALFTONE_MAX_CELL + 1, 46341, 65536})
    EXPECT_EQ(BuildHalftoneCell(1, size).side, 0);
  for (int screen : {0, 5, -1}) EXPECT_EQ(BuildHalftoneCell(screen, 8).side, 0);
  // The outer rings of the circles reach past the cell's edges; nothing lands outside it.
  for (int size = 2; size <= 70; ++size) {
    const HalftoneCell cell = BuildHalftoneCell(kHalftoneCircularDot, size);
    EXPECT_EQ(cell.side % size, 0) << size;
  }
}

class HalftoneScreenTest : public rip_test::ImageLibrary {};

// The whole image as packed rows, not just the screened area, so the comparisons also cover the
// pixels around it.
std::vector<std::uint8_t> Bits(_rimage* image) {
  const std::uint32_t stride = rip_test::Stride(1, RIPGetWidth(image));
  std::vector<std::uint8_t> out(std::size_t(stride) * std::size_t(RIPGetHeight(image)));
  EXPECT_EQ(RIPGetImageDataEx(image, 0, 0, RIPGetWidth(image), RIPGetHeight(image), stride, out.data()), 1);
  return out;
}

TEST_F(HalftoneScreenTest, UnturnedScreensThresholdEachPixelByTheCellUnderItAndTiledMatchesOneBlock) {
  constexpr int kWidth = 1700, kHeight = 800;  // across the tiles of both types
  const CLR_COLORSPEC mid = rip_test::Spec(kColorModelGray, 130);
  for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    Image grey(RIPCreateImageEx2(kImageGray8, kWidth, kHeight, 0, 0, storage, &mid, 0, nullptr));
    // A ramp over the lower 300 rows; the tiles above stay one solid grey.
    const std::uint32_t stride = rip_test::Stride(8, kWidth);
    std::vector<std::uint8_t> ramp(std::size_t(stride) * 300);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < kWidth; ++x)
        ramp[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t((x + 3 * y) % 256);
    }
    ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, kWidth, 300, stride, ramp.data(), kRopCopy), 1);
    Image bw(
        RIPCreateImageEx2(kImageBlackWhite1, kWidth + 10, kHeight + 10, 0, 0, storage, nullptr, 0, nullptr));
    // The screen lands 10 columns in and 5 rows up, which leaves a margin on the left, below and
    // above that must stay 0.
    ASSERT_EQ(RIPSetBWFromGrayWithHalftone(bw.get(), 10, 5, grey.get(), 0, 0, kWidth, kHeight,
                                           kHalftoneCircularDot, 0, 6),
              1);
    const HalftoneCell cell = BuildHalftoneCell(kHalftoneCircularDot, 6);
    const std::vector<std::uint8_t> bits = Bits(bw.get());
    const std::uint32_t bw_stride = rip_test::Stride(1, kWidth + 10);
    int faults = 0;
    for (int y = 0; y < kHeight + 10 && faults < 5; ++y) {
      for (int x = 0; x < kWidth + 10 && faults < 5; ++x) {
        const bool inside = x >= 10 && y >= 5 && y < kHeight + 5;
        // Back from the target's place to the source's: target (20, 8) is source (10, 3), on the
        // ramp with 10 + 3 x 3 = 19. Source rows from 300 up hold the solid 130.
        const int g = !inside ? -1 : y - 5 < 300 ? (x - 10 + 3 * (y - 5)) % 256 : 130;
        // The cell is looked up by the target's coordinates, not the source's, so the pattern is
        // fixed to the target's origin. The comparison is strict: a grey equal to its threshold
        // gives 0.
        const bool want = inside && g > cell.At(y % cell.side, x % cell.side);
        // The leftmost pixel is the highest bit: x = 20 is in byte 2, shifted down by 3.
        const bool have = (bits[std::size_t(y) * bw_stride + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
        if (have != want) {
          ADD_FAILURE() << "pixel " << x << ", " << y;
          ++faults;
        }
      }
    }
  }
}

TEST_F(HalftoneScreenTest, TurnedScreensRunOnWithoutSeamsAcrossTiles) {
  constexpr int kWidth = 1600, kHeight = 700;
  std::vector<std::vector<std::uint8_t>> results;
  for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    Image grey(RIPCreateImageEx2(kImageGray8, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    const std::uint32_t stride = rip_test::Stride(8, kWidth);
    // The same seed on both passes, so the two storage kinds screen the same noise.
    const std::vector<std::uint8_t> bytes = rip_test::RandomBytes(std::size_t(stride) * kHeight, 3);
    ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, kWidth, kHeight, stride, bytes.data(), kRopCopy), 1);
    Image bw(RIPCreateImageEx2(kImageBlackWhite1, kWidth, kHeight, 0, 0, storage, nullptr, 0, nullptr));
    ASSERT_EQ(RIPSetBWFromGrayWithHalftone(bw.get(), 0, 0, grey.get(), 0, 0, kWidth, kHeight,
                                           kHalftoneSquareDot, 37, 9),
              1);
    results.push_back(Bits(bw.get()));
  }
  // No thresholds are worked out for the turned screen. The single block has no tile borders, so a
  // pattern that started afresh at a tile would show as a difference from it.
  EXPECT_EQ(results[0], results[1]);
}

// A large screen runs as runs of tile rows, one task each; whatever the pool lends, the bits of
// the screen on the calling thread alone.
TEST_F(HalftoneScreenTest, EveryThreadLimitGivesTheBitsOfOneThread) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  constexpr int kWidth = 1300, kHeight = 900;
  Image grey(RIPCreateImageEx2(kImageGray8, kWidth, kHeight, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const std::uint32_t stride = rip_test::Stride(8, kWidth);
  const std::vector<std::uint8_t> bytes = rip_test::RandomBytes(std::size_t(stride) * kHeight, 4);
  ASSERT_EQ(RIPSetImageData(grey.get(), 0, 0, kWidth, kHeight, stride, bytes.data(), kRopCopy), 1);
  // The limit is set before the screen runs and stays set afterwards. The checks are EXPECTs
  // because the lambda returns a value, and so a failure still reaches the reset at the end of the
  // test.
  const auto screen = [&](std::int32_t limit) {
    EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    Image bw(
        RIPCreateImageEx2(kImageBlackWhite1, kWidth, kHeight, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
    // Target and source are 11 columns and 6 rows out of step, and column 13 starts inside a byte.
    // The area ends at column 1293 and row 897, within the 1300 x 900 of both images.
    EXPECT_EQ(RIPSetBWFromGrayWithHalftone(bw.get(), 13, 6, grey.get(), 2, 0, kWidth - 20, kHeight - 9,
                                           kHalftoneCircularDot, 22, 7),
              1);
    return Bits(bw.get());
  };
  const std::vector<std::uint8_t> want = screen(0);
  for (const std::int32_t limit : {1, 2, 3, -1}) EXPECT_EQ(screen(limit), want) << "limit " << limit;
  // Leaves the limit at -1 whatever the list above ends with, so later tests in the process do not
  // inherit a smaller one.
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip
