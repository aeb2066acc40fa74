// The sinks of one-block images against pixels worked out in the test: the blend towards the
// colour, coverage runs, the diamond lattice, the dotted pattern, alpha weights, soft-mask
// coverage that never falls, and records that land outside what may be written.
#include "raster/sinks/untiled_sinks.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using UntiledSinkTest = test::StartedLibraryTest<5>;

constexpr std::uint32_t kRed = 0x0000FF;  // 0x00BBGGRR

// Byte b (blue, green, red) of pixel (x, y) of a 24-bit image.
std::uint8_t At(PixelImage& img, int x, int y, int b) {
  return img.Pixels()[std::size_t(y * img.PackedRow() + x * 3 + b)];
}

TEST_F(UntiledSinkTest, CoveragePixelsAndRunsBlendTowardsTheColour) {
  PixelImage img(kImageRgb24, 20, 10, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int b) { return std::uint8_t(b == 2 ? 255 : 0); });  // red everywhere
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(0xFF0000);  // blue
  sink->AppendCoverage(1, 1, 255);
  sink->AppendCoverage(2, 1, 0x100 + 64);  // only the low byte counts: 64
  sink->FlushCoveragePixels();
  EXPECT_EQ(sink->Count(), 0);
  // Blue 0 -> 255 stops one short at full weight; red 255 -> 0 reaches it.
  EXPECT_EQ(At(img, 1, 1, 0), 254);
  EXPECT_EQ(At(img, 1, 1, 2), 0);
  EXPECT_EQ(At(img, 2, 1, 0), 255 * 64 >> 8);
  EXPECT_EQ(At(img, 2, 1, 2), 255 - 64);  // the shift floors: -63.75 becomes -64
  // A coverage run of 128 weighs 129 in the one-block sink.
  sink->AppendCoverageRun(3, 4, 128, 5);
  sink->AppendCoverageRun(0, 5, 300, 2);
  sink->FlushCoverageRuns();
  for (int x = 3; x < 8; ++x) EXPECT_EQ(At(img, x, 4, 0), 255 * 129 >> 8) << x;
  EXPECT_EQ(At(img, 8, 4, 0), 0);
  EXPECT_EQ(At(img, 1, 5, 0), 255);
  EXPECT_EQ(At(img, 1, 5, 2), 0);
}

TEST_F(UntiledSinkTest, BufferFlushesWhenFullAndPopsTheNewest) {
  PixelImage img(kImageRgb24, 64, 4, kStorageOneBlock);
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(kRed);
  for (int i = 0; i < kSinkRecordCapacity; ++i) sink->AppendCoverage(i, 0, 255);
  EXPECT_EQ(sink->Count(), kSinkRecordCapacity);
  EXPECT_EQ(At(img, 0, 0, 2), 0);  // nothing painted before the buffer fills
  sink->AppendCoverage(50, 0, 255);
  EXPECT_EQ(sink->Count(), 1);
  EXPECT_EQ(At(img, 41, 0, 2), 254);
  sink->AppendCoveragePair(51, 0, 1, 52, 0, 2);
  SINKRECORD out[5]{};
  EXPECT_EQ(sink->PopRecords(out, 2), 2);
  EXPECT_EQ(out[0].x, 51);
  EXPECT_EQ(out[1].x, 52);
  EXPECT_EQ(sink->PopRecords(nullptr, 5), 1);
  EXPECT_EQ(sink->PopRecords(out, 5), 0);
}

TEST_F(UntiledSinkTest, PatternAndDottedRunsFollowAbsolutePositions) {
  PixelImage img(kImageRgb24, 40, 16, kStorageOneBlock);
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(kRed);
  // The diamond lattice from the origin (0, 16): the two columns of each row of a cell.
  const int columns[8][2] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {3, 4}, {2, 5}, {1, 6}, {0, 7}};
  for (int y = 0; y < 8; ++y) sink->Append(&CRIPBitmap::FlushPatternRuns, 3, y, 30);
  sink->FlushPatternRuns();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int u = x % 8, v = (y - 16 + 64) % 8;
      const bool on = x >= 3 && x < 33 && (u == columns[v][0] || u == columns[v][1]);
      EXPECT_EQ(At(img, x, y, 2), on ? 255 : 0) << x << "," << y;
    }
  }
  // Dotted: two on, two off from the reference x = 1, whatever the line's own start.
  sink->SetDottedReference({1, 0});
  EXPECT_EQ(sink->DottedLine({30, 12}, {4, 12}), 1);
  for (int x = 0; x < 40; ++x) {
    const bool on = x >= 4 && x <= 30 && (x - 1) % 4 < 2;
    EXPECT_EQ(At(img, x, 12, 2), on ? 255 : 0) << x;
  }
  // Vertical, clipped to the image's top.
  EXPECT_EQ(sink->DottedLine({38, 10}, {38, 99}), 1);
  for (int y = 8; y < 16; ++y) EXPECT_EQ(At(img, 38, y, 2), y >= 10 && y % 4 < 2 ? 255 : 0) << y;
}

TEST_F(UntiledSinkTest, AlphaWeighsEveryPaintButOwnColours) {
  PixelImage img(kImageRgb24, 12, 6, kStorageOneBlock);
  PixelImage alpha(kImageSoftMask8, 8, 6, kStorageOneBlock);
  alpha.Fill([](int x, int, int) { return std::uint8_t(x < 2 ? 0 : x < 4 ? 128 : 255); });
  img.image.alpha = &alpha.image;
  img.image.alpha_rect = RRECT{2, 5, 9, 0};  // image columns 2 .. 9
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(kRed);
  RRECT clip{};
  ASSERT_TRUE(sink->ClipRect(clip));
  EXPECT_EQ(clip.left, 2);
  EXPECT_EQ(clip.right, 9);
  sink->AppendCoverage(4, 0, 200);  // alpha 128
  sink->AppendCoverage(7, 0, 200);  // alpha 255
  sink->AppendCoverage(0, 0, 255);  // outside the alpha rectangle: dropped
  sink->FlushCoveragePixels();
  EXPECT_EQ(At(img, 4, 0, 2), 255 * ((200 * 128) >> 8) >> 8);
  EXPECT_EQ(At(img, 7, 0, 2), 255 * ((200 * 255) >> 8) >> 8);
  EXPECT_EQ(At(img, 0, 0, 2), 0);
  // The rectangle fill honours the alpha image: left at 0, blended by 128, set at 255.
  EXPECT_EQ(sink->RectFill(RRECT{0, 2, 11, 4}), 1);  // top below bottom is ordered
  const int expect[12] = {0, 0, 0, 0, 255 * 128 >> 8, 255 * 128 >> 8, 255, 255, 255, 255, 0, 0};
  for (int y = 2; y <= 4; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(At(img, x, y, 2), expect[x]) << x << "," << y;
  }
  img.image.alpha = nullptr;
}

TEST_F(UntiledSinkTest, SoftMaskCoverageOnlyRises) {
  PixelImage mask(kImageSoftMask8, 300, 3, kStorageOneBlock);
  mask.Fill([](int x, int, int) { return std::uint8_t(x == 0 ? 100 : 200); });
  auto sink = MakePixelSink(mask.image);
  ASSERT_NE(sink, nullptr);
  sink->AppendCoverage(0, 0, 128);
  sink->FlushCoveragePixels();
  EXPECT_EQ(mask.Pixels()[0], 177);
  sink->AppendCoverage(0, 0, 128);
  sink->FlushCoveragePixels();
  EXPECT_EQ(mask.Pixels()[0], 216);
  sink->AppendCoverageRun(1, 0, 60, 3);   // lower than the 200 there: kept
  sink->AppendCoverageRun(5, 0, 230, 2);  // higher: raised
  sink->FlushCoverageRuns();
  const auto px = mask.Pixels();
  EXPECT_EQ(px[1], 200);
  EXPECT_EQ(px[5], 230);
  EXPECT_EQ(px[7], 200);
  EXPECT_EQ(sink->DottedLine({0, 1}, {9, 1}), 0);
  EXPECT_EQ(sink->RectFill(RRECT{250, 2, 400, 1}), 1);
  const auto filled = mask.Pixels();
  EXPECT_EQ(filled[300 + 249], 200);
  EXPECT_EQ(filled[300 + 299], 255);
  EXPECT_EQ(filled[600 + 299], 255);
  EXPECT_EQ(filled[299], 200);
}

// Records outside the image or with lengths below 1 are dropped; types without a sink get none.
TEST_F(UntiledSinkTest, StrayRecordsAndOtherTypes) {
  PixelImage img(kImageRgb24, 10, 10, kStorageOneBlock);
  img.Fill([](int, int, int) { return std::uint8_t(0); });  // new pixels are not cleared
  auto sink = MakePixelSink(img.image);
  ASSERT_NE(sink, nullptr);
  sink->SetColor(kRed);
  const SINKRECORD runs[] = {{-5, 0, 3}, {8, 9, 100}, {0, 10, 4}, {0, -1, 4}, {2, 2, 0}, {3, 3, 0xFFFFFFFFu}};
  for (const SINKRECORD& r : runs) sink->Append(&CRIPBitmap::FlushSolidRuns, r.x, r.y, r.value);
  sink->FlushSolidRuns();
  for (const SINKRECORD& r : runs) sink->Append(&CRIPBitmap::FlushVerticalRuns, r.x, r.y, r.value);
  sink->FlushVerticalRuns();
  const auto px = img.Pixels();
  int painted = 0;
  for (std::size_t i = 2; i < px.size(); i += 3) painted += px[i] == 255;
  // Rows: (8..9, 9) and (3..9, 3); columns: (0, 0..2) and (3, 4..9) beside (3, 3).
  EXPECT_EQ(painted, 2 + 7 + 3 + 6);
  for (IMAGETYPE type : {kImageGray8, kImageRgb48, kImageLab24}) {
    PixelImage other(type, 4, 4, kStorageOneBlock);
    EXPECT_EQ(MakePixelSink(other.image), nullptr) << type;
  }
  PixelImage cmyk(kImageCmyk32, 4, 4, kStorageOneBlock);
  auto ink = MakePixelSink(cmyk.image);
  ASSERT_NE(ink, nullptr);
  ink->Append(&CRIPBitmap::FlushColorPixels, 1, 2, 0x04030201u);
  ink->Append(&CRIPBitmap::FlushColorPixels, 4, 2, 0x04030201u);
  ink->FlushColorPixels();
  const auto c = cmyk.Pixels();
  EXPECT_EQ(c[2 * 16 + 4], 1);
  EXPECT_EQ(c[2 * 16 + 7], 4);
  EXPECT_EQ(ink->RectFill(RRECT{0, 3, 3, 0}), 0);
}

}  // namespace
}  // namespace rip
