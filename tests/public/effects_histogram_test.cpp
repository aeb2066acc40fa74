// Histograms against counts made from the pixels read back, over images whose tiles are partly
// solid, and the cases of each kind of image.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "image_fixture.h"

namespace {

using rip_test::Image;
using rip_test::Spec;

class HistogramTest : public rip_test::ImageLibrary {};

// With inclusive edges this is 0 columns by 0 rows, the empty rectangle passed along with a null
// coverage image.
constexpr RRECT kNone{0, -1, -1, 0};

uint32_t BlockSum(const HISTOGRAM& h, int block) {
  // Each block is 256 counters in a row. The 0u start makes the sum run in unsigned 32-bit
  // arithmetic, like the counters.
  return std::accumulate(h.counts + 256 * block, h.counts + 256 * (block + 1), 0u);
}

// An image of `type` filled with `fill`, whose lower-left 200 x 150 pixels are random: the tiles
// beyond stay solid.
Image PartlySolid(IMAGETYPE type, uint32_t bits, const CLR_COLORSPEC& fill, IMAGESTORAGE storage) {
  Image image(RIPCreateImageEx2(type, 420, 330, 0, 0, storage, &fill, 0, nullptr));
  // EXPECT and not ASSERT, because the fatal form returns without a value and so does not compile
  // in a function that returns an Image.
  EXPECT_NE(image, nullptr);
  const uint32_t stride = rip_test::Stride(bits, 200);
  const std::vector<uint8_t> bytes = rip_test::RandomBytes(size_t(stride) * 150, 7);
  EXPECT_EQ(RIPSetImageData(image.get(), 0, 0, 200, 150, stride, bytes.data(), kRopCopy), 1);
  return image;
}

// The histogram counted from the pixels of `rect`, read back.
HISTOGRAM Counted(_rimage* image, const RRECT& rect) {
  HISTOGRAM h{};
  // Both edges belong to the rectangle, hence the + 1.
  const int32_t w = rect.right - rect.left + 1, hgt = rect.top - rect.bottom + 1;
  const uint32_t bits = RIPGetBitsPerPlane(image), stride = rip_test::Stride(bits, w);
  std::vector<uint8_t> pixels(size_t(stride) * size_t(hgt));
  EXPECT_EQ(RIPGetImageDataEx(image, rect.left, rect.bottom, w, hgt, stride, pixels.data()), 1);
  for (int y = 0; y < hgt; ++y) {
    for (int x = 0; x < w; ++x) {
      // Valid for pixels of whole bytes, which holds for the 8, 16, 24 and 32-bit types passed in.
      // The 1 and 4-bit images are checked by fixed counts instead.
      const uint8_t* p = &pixels[size_t(y) * stride + size_t(x) * bits / 8];
      switch (RIPGetImageType(image)) {
        case kImageRgb24:
          // The weights add up to 256, so the shift keeps white at 255. Pixel (10, 20, 30), blue
          // first, gives 5600 >> 8 = 21. The blocks after the grey one are red, green and blue,
          // the reverse of the byte order.
          ++h.counts[(77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8];
          ++h.counts[256 + p[2]];
          ++h.counts[512 + p[1]];
          ++h.counts[768 + p[0]];
          break;
        case kImageCmyk32: {
          // Black is added to the ink and capped at 255, so heavy black cannot push the value
          // below zero. The bytes are promoted to int, so the sum does not wrap.
          const auto ink = [&](int c) { return 255 - std::min(255, p[c] + p[3]); };
          // Multiplying by 3277 and shifting by 15 divides by 10, the sum of the weights. The fill
          // (5, 6, 7, 200) gives 50, 49 and 48, a weighted sum of 492 and so level 49; white gives
          // 2550 and exactly 255.
          ++h.counts[((3 * ink(0) + 6 * ink(1) + ink(2)) * 3277) >> 15];
          for (int c = 0; c < 4; ++c) ++h.counts[256 * (c + 1) + p[c]];
          break;
        }
        case kImageGray16:
          // The high byte of a sample stored low byte first: 0x1234 counts at 0x12.
          ++h.counts[p[1]];
          break;
        default:
          ++h.counts[p[0]];
          break;
      }
    }
  }
  return h;
}

TEST_F(HistogramTest, CountsEqualThoseOfThePixelsOverSolidAndLoadedTilesAndOneBlock) {
  struct Case {
    IMAGETYPE type;
    uint32_t bits;
    CLR_COLORSPEC fill;
  };
  CLR_COLORSPEC grey16 = Spec(kColorModelGray16);
  grey16.components.words[0] = 0x1234;
  const Case cases[] = {{kImageRgb24, 24, Spec(kColorModelRgb, 10, 20, 30)},
                        {kImageCmyk32, 32, Spec(kColorModelCmyk, 5, 6, 7, 200)},
                        {kImageGray8, 8, Spec(kColorModelGray, 99)},
                        {kImageSoftMask8, 8, Spec(kColorModelGray, 3)},
                        {kImageGray16, 16, grey16}};
  // Crosses the edge of the random 200 x 150 corner, so loaded and solid areas are both counted:
  // 365 x 290 = 105850 pixels.
  const RRECT rect{37, 300, 401, 11};
  const uint32_t pixels = (401 - 37 + 1) * (300 - 11 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      Image image = PartlySolid(c.type, c.bits, c.fill, storage);
      // Left uninitialised on purpose of the comparison below: the model starts from zeros, so the
      // whole-struct memcmp passes only if the call also clears the blocks this type does not use.
      HISTOGRAM h;
      uint32_t count = 0;
      ASSERT_EQ(RIPHistogram(image.get(), rect, nullptr, kNone, nullptr, kNone, &h, &count), 1);
      EXPECT_EQ(count, pixels);
      EXPECT_EQ(BlockSum(h, 0), pixels);
      const HISTOGRAM want = Counted(image.get(), rect);
      EXPECT_EQ(std::memcmp(&h, &want, sizeof h), 0);
    }
  }
}

TEST_F(HistogramTest, ASolidImageGivesItsOnePixelByTheArea) {
  Image rgb(RIPCreateImageEx2(kImageRgb24, 500, 400, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const CLR_COLORSPEC color = Spec(kColorModelRgb, 10, 20, 30);
  ASSERT_EQ(RIPClearImage(nullptr, rgb.get(), &color), 1);
  HISTOGRAM h;
  uint32_t count = 0;
  // Columns 100 to 199 and rows 200 to 249 make 100 x 50 = 5000 pixels. They share one colour, so
  // each block has its full count in a single slot, with grey at 21.
  ASSERT_EQ(RIPHistogram(rgb.get(), RRECT{100, 249, 199, 200}, nullptr, kNone, nullptr, kNone, &h, &count),
            1);
  EXPECT_EQ(count, 5000u);
  EXPECT_EQ(h.counts[21], 5000u);
  EXPECT_EQ(h.counts[256 + 30], 5000u);
  EXPECT_EQ(h.counts[512 + 20], 5000u);
  EXPECT_EQ(h.counts[768 + 10], 5000u);

  Image cmyk(RIPCreateImageEx2(kImageCmyk32, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const uint8_t black[4] = {0, 0, 0, 255};
  ASSERT_EQ(RIPSetImageData(cmyk.get(), 0, 0, 1, 1, 4, black, kRopCopy), 1);
  // Two pixels, the black one just set and its unpainted neighbour. Block 4 holds the black ink,
  // so the first counts at 1024 + 255.
  ASSERT_EQ(RIPHistogram(cmyk.get(), RRECT{0, 0, 1, 0}, nullptr, kNone, nullptr, kNone, &h, &count), 1);
  EXPECT_EQ(h.counts[0], 1u);
  EXPECT_EQ(h.counts[1024 + 255], 1u);
  EXPECT_EQ(h.counts[255], 1u) << "the unpainted pixel (0, 0, 0, 0) is white";
}

TEST_F(HistogramTest, PalettedImagesOfEveryDepthCountTheirColoursAndIndices) {
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 2);
  ASSERT_NE(palette, nullptr);
  // Entries are blue, green, red, so this one is pure red.
  palette->entries[0] = {0, 0, 255};
  palette->entries[1] = {10, 20, 30};
  for (uint32_t bits : {1u, 4u, 8u}) {
    SCOPED_TRACE(bits);
    Image image(RIPCreatePalettedImageEx2(palette, 1000, 700, bits, 1, 0, 0, kImageStorageTiled, nullptr, 0,
                                          nullptr));
    ASSERT_NE(image, nullptr);
    // Index 1 in a 3 x 2 block that starts within a byte; index 0 everywhere else.
    const uint32_t stride = rip_test::Stride(bits, 3);
    // Packs three pixels of index 1 from the high end of the byte: 0xE0 is the bits 1110 0000, and
    // 0x11 holds two 4-bit pixels.
    std::vector<uint8_t> ones(size_t(stride) * 2, bits == 1 ? 0xE0 : bits == 4 ? 0x11 : 1);
    if (bits == 4) {
      // The third 4-bit pixel sits in the high half of the second byte; the low half is beyond the
      // block.
      for (int row = 0; row < 2; ++row) ones[size_t(row) * stride + 1] = 0x10;
    }
    if (bits == 8) {
      for (int row = 0; row < 2; ++row) std::fill_n(&ones[size_t(row) * stride], 3, uint8_t{1});
    }
    ASSERT_EQ(RIPSetImageData(image.get(), 5, 1, 3, 2, stride, ones.data(), kRopCopy), 1);
    HISTOGRAM h;
    uint32_t count = 0;
    // Holds the whole 3 x 2 block at (5, 1), so 6 of the 70 pixels have index 1 and 64 have index
    // 0.
    const RRECT rect{3, 9, 9, 0};  // 7 x 10
    ASSERT_EQ(RIPHistogram(image.get(), rect, nullptr, kNone, nullptr, kNone, &h, &count), 1);
    EXPECT_EQ(count, 70u);
    // Red alone gives 30 * 255 / 100 = 76. Palette colours are weighted 30, 59 and 11 out of 100,
    // and the other entry gives 2190 / 100 = 21.
    EXPECT_EQ(h.counts[76], 64u);
    EXPECT_EQ(h.counts[256 + 255], 64u);
    // Block 4 counts the raw indices, next to the colour blocks before it.
    EXPECT_EQ(h.counts[1024 + 0], 64u);
    EXPECT_EQ(h.counts[1024 + 1], 6u);
    EXPECT_EQ(h.counts[(11 * 10 + 59 * 20 + 30 * 30) / 100], 6u);
    ASSERT_EQ(RIPHistogramHSB(image.get(), rect, nullptr, kNone, nullptr, kNone, &h, &count, nullptr), 1);
    EXPECT_EQ(BlockSum(h, 0), 70u);
    // Blocks 1 and 2 split the pixels between them, so just their sum equals the count.
    EXPECT_EQ(BlockSum(h, 1) + BlockSum(h, 2), 70u);
    EXPECT_EQ(BlockSum(h, 3), 70u);
    EXPECT_EQ(BlockSum(h, 4), 70u);
    EXPECT_EQ(h.counts[1024 + 255], 64u) << "pure red is at full brightness";
  }
  RIPDestroyPalette(palette);
}

TEST_F(HistogramTest, HsbAndLabBlocksSumToTheCountOfEveryKindOfImage) {
  const RRECT rect{0, 329, 419, 0};
  for (const auto& [type, bits, fill] : {std::tuple{kImageRgb24, 24u, Spec(kColorModelRgb, 1, 2, 3)},
                                         std::tuple{kImageCmyk32, 32u, Spec(kColorModelCmyk, 9)},
                                         std::tuple{kImageGray8, 8u, Spec(kColorModelGray, 40)}}) {
    SCOPED_TRACE(type);
    Image image = PartlySolid(type, bits, fill, kImageStorageTiled);
    HISTOGRAM h;
    uint32_t count = 0;
    ASSERT_EQ(RIPHistogramHSB(image.get(), rect, nullptr, kNone, nullptr, kNone, &h, &count, nullptr), 1);
    EXPECT_EQ(count, 420u * 330u);
    for (int block : {0, 3, 4}) EXPECT_EQ(BlockSum(h, block), count);
    EXPECT_EQ(BlockSum(h, 1) + BlockSum(h, 2), count);
    ASSERT_EQ(RIPHistogramLAB(image.get(), rect, nullptr, kNone, nullptr, kNone, &h, &count), 1);
    // Lab fills three blocks, and each of them counts every pixel once.
    for (int block : {0, 1, 2}) EXPECT_EQ(BlockSum(h, block), count);
  }
  // The Lab histogram counts only what lies in the clip rectangle, as the others do.
  Image grey(RIPCreateImageEx2(kImageGray8, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  const RRECT clip{0, 9, 9, 0};
  ASSERT_EQ(RIPSetClipRect(nullptr, grey.get(), &clip), 1);
  HISTOGRAM h;
  uint32_t count = 0;
  // The request covers the whole 300 x 300 image, and the clip cuts it to 10 x 10 = 100 pixels.
  ASSERT_EQ(RIPHistogramLAB(grey.get(), RRECT{0, 299, 299, 0}, nullptr, kNone, nullptr, kNone, &h, &count),
            1);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(BlockSum(h, 0), 100u);
}

TEST_F(HistogramTest, CoverageRectanglesNarrowTheAreaAndTheCoarseCountsSumTheFine) {
  Image image = PartlySolid(kImageRgb24, 24, Spec(kColorModelRgb, 1, 2, 3), kImageStorageTiled);
  Image zeros(RIPCreateImageEx2(kImageSoftMask8, 50, 40, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  HISTOGRAM h;
  uint32_t count = 0;
  // All zeros, still counted: only its place matters.
  ASSERT_EQ(RIPHistogram(image.get(), RRECT{0, 329, 419, 0}, zeros.get(), RRECT{180, 179, 229, 140}, nullptr,
                         kNone, &h, &count),
            1);
  EXPECT_EQ(count, 2000u);
  const HISTOGRAM under_coverage = Counted(image.get(), RRECT{180, 179, 229, 140});
  EXPECT_EQ(std::memcmp(&h, &under_coverage, sizeof h), 0);
  // A place larger than the coverage image has pixels for.
  EXPECT_EQ(RIPHistogram(image.get(), RRECT{0, 329, 419, 0}, zeros.get(), RRECT{180, 199, 229, 140}, nullptr,
                         kNone, &h, &count),
            0);

  HISTOGRAM fine, coarse;
  const RRECT all{0, 329, 419, 0};
  ASSERT_EQ(RIPHistogram(image.get(), all, nullptr, kNone, nullptr, kNone, &fine, &count), 1);
  // With 64 levels, each coarse slot gathers 256 / 64 = 4 neighbouring fine ones: slot 1 is the
  // sum of fine slots 4 to 7.
  ASSERT_EQ(RIPHistogramEx(image.get(), all, nullptr, kNone, nullptr, kNone, &coarse, &count, 64), 1);
  for (int block = 0; block < 4; ++block) {
    for (int i = 0; i < 64; ++i) {
      const uint32_t* f = fine.counts + 256 * block + 4 * i;
      EXPECT_EQ(coarse.counts[256 * block + i], f[0] + f[1] + f[2] + f[3]);
    }
    // Slots past the 64 coarse ones still hold the fine counts, so a reader of a coarse histogram
    // must stop at the number of levels.
    for (int i = 64; i < 256; ++i) EXPECT_EQ(coarse.counts[256 * block + i], fine.counts[256 * block + i]);
  }
  // 200 levels leave the counts at full resolution.
  ASSERT_EQ(RIPHistogramEx(image.get(), all, nullptr, kNone, nullptr, kNone, &coarse, &count, 200), 1);
  EXPECT_EQ(std::memcmp(&coarse, &fine, sizeof fine), 0);
}

TEST_F(HistogramTest, TypesWithoutAHistogramAnswerZero) {
  Image bits(RIPCreateImageEx2(kImageBlackWhite1, 100, 100, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  Image wide(RIPCreateImageEx2(kImageRgb48, 100, 100, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  HISTOGRAM h;
  // A non-zero pattern tells the two refusals apart: RIPHistogram clears the result before it
  // answers 0, while RIPHistogramHSB answers 0 and leaves the pattern in place.
  std::memset(&h, 0xAB, sizeof h);
  uint32_t count = 7;
  EXPECT_EQ(RIPHistogram(bits.get(), RRECT{0, 9, 9, 0}, nullptr, kNone, nullptr, kNone, &h, &count), 0);
  EXPECT_EQ(BlockSum(h, 0), 0u) << "zeroed";
  std::memset(&h, 0xAB, sizeof h);
  EXPECT_EQ(
      RIPHistogramHSB(wide.get(), RRECT{0, 9, 9, 0}, nullptr, kNone, nullptr, kNone, &h, &count, nullptr), 0);
  EXPECT_EQ(h.counts[0], 0xABABABABu) << "untouched";
}

}  // namespace
