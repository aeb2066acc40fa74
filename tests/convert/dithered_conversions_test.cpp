// The direct dithered conversions: hand-worked rows, the row kernels on the same rows, tiled
// images against one block, and the jittered ones by their mean and their repeatability.
#include "convert/dithered_conversions.h"

#include <gtest/gtest.h>

#include <vector>

#include "color/dither_row_kernels.h"
#include "convert/convert_image.h"
#include "core/random.h"
#include "platform/allocation.h"
#include "public/image_fixture.h"

namespace rip {
namespace {

using rip_test::Image;

// Runs the direct dithered converters on small images and compares what they write with rows
// worked by hand, with the 1-bit row kernel, with the same conversion on one-block images, or with
// an expected count of white pixels. The tests that convert make their images with Make or
// MakePaletted, load packed pixels with Fill, and read rows back with Row as one int a pixel. Row
// 0 is the bottom one. The jittered converters draw random numbers, so two runs can only be
// compared when SeedRandom comes before each. One test looks converters up by image type and
// converts nothing.
class DitheredConversionTest : public rip_test::ImageLibrary {};

// The returned handle owns the image and destroys it at the end of its scope. Tiled storage is the
// default, so a call that leaves the argument out runs on tiles.
Image Make(IMAGETYPE type, int width, int height, IMAGESTORAGE storage = kImageStorageTiled) {
  return Image(RIPCreateImageEx2(type, width, height, 0, 0, storage, nullptr, 0, nullptr));
}

// Pixels are 8-bit indices however few entries the palette has, so a black and white palette gives
// the values 0 and 1. The palette stays the caller's, who destroys it after the images made on it
// have gone.
Image MakePaletted(RPALETTE* palette, int width, int height, IMAGESTORAGE storage = kImageStorageTiled) {
  return Image(RIPCreatePalettedImageEx2(palette, width, height, 8, 1, 0, 0, storage, nullptr, 0, nullptr));
}

// The rows must be packed without padding, because the stride passed is just width times
// bytes_per_pixel: 6 grey pixels take 6 bytes. ASSERT_EQ needs a function returning void, and its
// failure leaves Fill only; the calling test goes on.
void Fill(_rimage* image, const std::vector<std::uint8_t>& rows, int bytes_per_pixel) {
  ASSERT_EQ(RIPSetImageData(image, 0, 0, image->width, image->height, image->width * bytes_per_pixel,
                            rows.data(), kRopCopy),
            1);
}

// Row y of a 1-bit or 8-bit image, one byte a pixel.
std::vector<int> Row(_rimage* image, int y) {
  const int bits = static_cast<int>(image->bits_per_plane);
  // RIPGetImageData writes padded rows, so the buffer takes the padded length: 8 pixels of 1 bit
  // are one byte of pixels but 4 bytes of row.
  std::vector<std::uint8_t> buffer(rip_test::Stride(bits, image->width));
  EXPECT_EQ(RIPGetImageData(image, 0, y, image->width, 1, buffer.data()), 1);
  std::vector<int> out(image->width);
  // In a 1-bit row the leftmost pixel is the top bit of its byte: x = 10 is read from byte 1 after
  // a shift by 5.
  for (int x = 0; x < image->width; ++x) out[x] = bits == 1 ? (buffer[x / 8] >> (7 - x % 8)) & 1 : buffer[x];
  return out;
}

// The bottom row of grey 100 can be followed by hand with 7/16 of the error carried to the right:
// 100 is black, 100 + 43 = 143 is white and leaves -112, then come 51 black, 122 black, 153 white
// and 55 black, which is 0 1 0 0 1 0. The paletted result is the same there but parts from the
// 1-bit one in the next row, which it walks from right to left: x = 5 gets 98, black, and x = 4
// gets 137, white.
TEST_F(DitheredConversionTest, HandWorkedRowsOfFloydSteinberg) {
  struct Case {
    int grey, width;
    bool paletted;
    std::vector<std::vector<int>> rows;  // from the bottom
  } cases[] = {
      {128, 8, false, {{1, 0, 1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0, 1, 0}}},
      {64, 8, false, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1}}},
      {100, 6, false, {{0, 1, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 1}, {0, 1, 0, 0, 0, 0}}},
      {100, 6, true, {{0, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 0, 1}}},
  };
  RPALETTE* bw = RIPCreatePalette(kPaletteBlackWhite, 0);
  for (const Case& c : cases) {
    const int height = static_cast<int>(c.rows.size());
    Image src = Make(kImageGray8, c.width, height);
    Fill(src.get(), std::vector<std::uint8_t>(c.width * height, static_cast<std::uint8_t>(c.grey)), 1);
    Image dst = c.paletted ? MakePaletted(bw, c.width, height) : Make(kImageBlackWhite1, c.width, height);
    _tag_RS* rs = RIPCreateRS();
    // Both converters share one signature, so the loop body serves either destination. Index 1 of
    // the palette is white, as a set bit is, and Row's values compare directly.
    const DITHERCONVERTER convert =
        c.paletted ? DitherConvertGrayToPalettedFloyd : DitherConvertGrayToBWFloyd;
    ASSERT_EQ(convert(rs, dst.get(), 0, 0, c.width, height, src.get(), 0, 0), 1);
    for (int y = 0; y < height; ++y) EXPECT_EQ(Row(dst.get(), y), c.rows[y]) << c.grey << " row " << y;
    RIPDestroyRS(rs);
  }
  EXPECT_NE(bw->lookup, nullptr);  // gained for the conversion and kept
  RIPDestroyPalette(bw);
}

// Over tile borders (tiles of 64 KB: 256 x 256 grey pixels) and against one block; the 1-bit
// results equal the 1-bit error member of the row kernels run over the same rows.
TEST_F(DitheredConversionTest, TiledEqualsOneBlockAndTheRowKernels) {
  // Both sides are over 256, so errors have to cross a tile border to the right and one upwards.
  const int width = 300, height = 270;
  const auto rgb = rip_test::RandomBytes(3 * width * height, 9);
  RPALETTE* display = RIPCreatePalette(kPaletteDisplay, 0);
  for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    Image src = Make(kImageRgb24, width, height, storage);
    Fill(src.get(), rgb, 3);
    Image bits = Make(kImageBlackWhite1, width, height, storage);
    Image pal = MakePaletted(display, width, height, storage);
    _tag_RS* rs = RIPCreateRS();
    // An intensity under 100 shrinks the errors passed on, so the converter and the kernel must
    // also scale them alike to agree.
    rs->dither_intensity = 80;
    ASSERT_EQ(DitherConvertRgbToBWFloyd(rs, bits.get(), 0, 0, width, height, src.get(), 0, 0), 1);
    ASSERT_EQ(DitherConvertRgbToPalettedFloyd(rs, pal.get(), 0, 0, width, height, src.get(), 0, 0), 1);
    // This call writes over the indices of the one before it, so the rows read from pal below are
    // the Stucki ones.
    ASSERT_EQ(DitherConvertRgbToPalettedStucki(rs, pal.get(), 0, 0, width, height, src.get(), 0, 0), 1);
    // One kernel call covers the whole height, because the errors pass from row to row in this
    // buffer. It is handed back with Free.
    std::int16_t* errors = CreateDitherErrorBuffer(width);
    std::vector<std::uint8_t> expected((width + 7) / 8 * height);
    ASSERT_EQ(DitherRgbRowTo1BitError({rs, nullptr, errors, width, height, expected.data(), (width + 7) / 8,
                                       nullptr, 0, rgb.data(), 3 * width, nullptr, 0, 0}),
              1);
    Free(errors);
    for (int y = 0; y < height; ++y) {
      const auto row = Row(bits.get(), y);
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(row[x], (expected[y * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1) << x << "," << y;
      }
    }
    // Static, so that it outlives the loop pass that fills it. Tiled storage has to stay first in
    // the storage list, or the one-block pass would compare with an empty vector.
    static std::vector<std::vector<int>> first_pal;
    std::vector<std::vector<int>> pal_rows;
    for (int y = 0; y < height; ++y) pal_rows.push_back(Row(pal.get(), y));
    if (storage == kImageStorageTiled)
      first_pal = pal_rows;
    else
      EXPECT_EQ(pal_rows, first_pal);
    RIPDestroyRS(rs);
  }
  RIPDestroyPalette(display);
}

// A uniform grey should turn white in proportion to its level: 128 over 64 x 64 pixels means about
// 2056 white ones. The tolerance of 6 grey levels is about 96 pixels. At 0 and 255 there is no
// tolerance: a single stray pixel fails the test. The converters are called without a render state
// here.
TEST_F(DitheredConversionTest, JitteredWideDiffusionKeepsTheMeanAndRepeatsWithTheSeed) {
  const int width = 64, height = 64;
  for (const DITHERCONVERTER convert : {DitherConvertGrayToBWStucki, DitherConvertGrayToBWJarvis}) {
    for (const int grey : {0, 40, 128, 200, 255}) {
      Image src = Make(kImageGray8, width, height);
      Fill(src.get(), std::vector<std::uint8_t>(width * height, static_cast<std::uint8_t>(grey)), 1);
      std::vector<std::vector<int>> runs[2];
      for (auto& run : runs) {
        Image dst = Make(kImageBlackWhite1, width, height);
        // Seeding once before the loop would not do: the second run would go on from where the
        // first left the sequence and get other jitter.
        SeedRandom(1234);
        ASSERT_EQ(convert(nullptr, dst.get(), 0, 0, width, height, src.get(), 0, 0), 1);
        for (int y = 0; y < height; ++y) run.push_back(Row(dst.get(), y));
      }
      EXPECT_EQ(runs[0], runs[1]);
      double white = 0;
      for (const auto& row : runs[0]) {
        for (const int bit : row) white += bit;
      }
      const double mean = white / (width * height) * 255;
      EXPECT_NEAR(mean, grey, 6.0) << grey;
      if (grey == 0 || grey == 255) {
        EXPECT_EQ(mean, grey);
      }
    }
  }
}

// Progress is reported for a conversion of 119 rows, first to the end and then with a callback
// that asks to stop. The calls between the first and the last report are counted, but their values
// are not checked.
TEST_F(DitheredConversionTest, ProgressStopsBeforeTheReportedRow) {
  struct Log {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    bool stop = false;
  } log;
  _tag_RS* rs = RIPCreateRS();
  // The lambda captures nothing, so that it converts to a plain function pointer; the log reaches
  // it through progress_data and must live as long as rs is used. Returning 0 asks to stop, and
  // the test on done lets the opening call with 0 rows pass, so the stop falls on the report of
  // row 19.
  rs->progress = [](uint32_t done, uint32_t total, void* data) -> int32_t {
    auto* l = static_cast<Log*>(data);
    l->calls.emplace_back(done, total);
    return l->stop && done != 0 ? 0 : 1;
  };
  rs->progress_data = &log;
  Image src = Make(kImageGray8, 8, 119);
  Fill(src.get(), std::vector<std::uint8_t>(8 * 119, 255), 1);
  Image dst = Make(kImageBlackWhite1, 8, 119);
  ASSERT_EQ(DitherConvertGrayToBWFloyd(rs, dst.get(), 0, 0, 8, 119, src.get(), 0, 0), 1);
  ASSERT_EQ(log.calls.size(), 22u);  // (0, 119), then 21 reports
  EXPECT_EQ(log.calls[1], std::make_pair(19u, 119u));
  EXPECT_EQ(log.calls[21], std::make_pair(119u, 119u));
  log.stop = true;
  Image stopped = Make(kImageBlackWhite1, 8, 119);
  const std::vector<std::uint8_t> black(4 * 119, 0);
  // The source is white, so a black start tells the rows that were written from those that were
  // not.
  ASSERT_EQ(RIPSetImageData(stopped.get(), 0, 0, 8, 119, 4, black.data(), kRopCopy), 1);
  EXPECT_EQ(DitherConvertGrayToBWFloyd(rs, stopped.get(), 0, 0, 8, 119, src.get(), 0, 0), 0);
  // The report that says 19 comes before the 19th row is written: rows 0 to 17 are white and row
  // 18 is still black.
  EXPECT_EQ(Row(stopped.get(), 17), std::vector<int>(8, 1));
  EXPECT_EQ(Row(stopped.get(), 18), std::vector<int>(8, 0));
  // A rectangle outside the image fails.
  EXPECT_EQ(DitherConvertGrayToBWFloyd(nullptr, dst.get(), 0, 100, 8, 30, src.get(), 0, 100), 0);
  RIPDestroyRS(rs);
}

TEST_F(DitheredConversionTest, TablesNameTheDirectConversions) {
  // Source classes 0 RGB, 1 CMYK, 2 grey, 4 paletted 8-bit, 5 Lab, 7 48-bit RGB, 8 16-bit grey;
  // destinations 3 (1 bit) and 4 (8-bit paletted).
  struct Kind {
    IMAGETYPE type;
    std::uint32_t bits;
    std::int32_t number;  // its conversion class
  };
  constexpr Kind kKinds[] = {
      {kImageRgb24, 24, 0},           {kImageCmyk32, 32, 1},     {kImageGray8, 8, 2},
      {kImageSoftMask8, 8, 2},        {kImageBlackWhite1, 1, 3}, {kImagePaletted, 8, 4},
      {kImagePalettedShared8, 8, 4},  {kImageLab24, 24, 5},      {kImagePaletted, 4, 6},
      {kImagePaletted, 1, 6},         {kImageRgb48, 48, 7},      {kImageGray16, 16, 8},
      {kImageFloat32, 32, 9},         {kImageCmyk64, 64, 10},    {kImageValue32, 32, -1},
      {kImageCreatePaletted8, 8, -1}, {IMAGETYPE(2), 8, -1},
  };
  // The lookup is given a zeroed record with no pixels and no palette, so type and bits alone must
  // decide the converter.
  const auto image = [](IMAGETYPE type, std::uint32_t bits) {
    _rimage record{};
    record.type = type;
    record.bits_per_plane = bits;
    return record;
  };
  const _rimage rgb = image(kImageRgb24, 24), cmyk = image(kImageCmyk32, 32), grey = image(kImageGray8, 8),
                lab = image(kImageLab24, 24), grey16 = image(kImageGray16, 16),
                bits = image(kImageBlackWhite1, 1), paletted = image(kImagePaletted, 8);
  EXPECT_EQ(FindDitherConverter(kRenderTypeFloydSteinberg, rgb, bits), &DitherConvertRgbToBWFloyd);
  EXPECT_EQ(FindDitherConverter(kRenderTypeFloydSteinberg, cmyk, bits), &DitherConvertCmykToBWFloyd);
  EXPECT_EQ(FindDitherConverter(kRenderTypeFloydSteinberg, grey16, paletted),
            &DitherConvertViaRgbToPalettedFloyd);
  // Under Floyd-Steinberg RGB has a 1-bit converter of its own, but under Stucki it goes through
  // grey, just as grey goes through RGB into a palette.
  EXPECT_EQ(FindDitherConverter(kRenderTypeStucki, rgb, bits), &DitherConvertViaGrayToBWStucki);
  EXPECT_EQ(FindDitherConverter(kRenderTypeStucki, grey, paletted), &DitherConvertViaRgbToPalettedStucki);
  EXPECT_EQ(FindDitherConverter(kRenderTypeJarvisJudiceNinke, rgb, paletted),
            &DitherConvertRgbToPalettedJarvis);
  EXPECT_EQ(FindDitherConverter(kRenderTypeSubdivision, grey, bits), &DitherConvertGrayToBWSubdivide);
  EXPECT_EQ(FindDitherConverter(kRenderTypeSubdivision, lab, bits), &DitherConvertViaGrayToBWSubdivide);
  for (const RENDERTYPE type : {kRenderTypeFloydSteinberg, kRenderTypeStucki, kRenderTypeJarvisJudiceNinke,
                                kRenderTypeSubdivision, kRenderTypeOrdered}) {
    for (const Kind& from : kKinds) {
      for (const Kind& into : kKinds) {
        const int src = from.number, dst = into.number;
        EXPECT_EQ(GetConversionClass(from.type, from.bits), src) << from.type << " " << from.bits;
        const bool source_served =
            src == 0 || src == 1 || src == 2 || src == 4 || src == 5 || src == 7 || src == 8;
        // Subdivision gives bits only, so it has no converter into a palette, and ordered
        // dithering has none at all. Paletted images of 4 or 1 bits are class 6, which is served
        // neither as source nor as destination.
        const bool served = type != kRenderTypeOrdered && source_served &&
                            (dst == 3 || (dst == 4 && type != kRenderTypeSubdivision));
        EXPECT_EQ(
            FindDitherConverter(type, image(from.type, from.bits), image(into.type, into.bits)) != nullptr,
            served)
            << type << " " << src << "->" << dst;
      }
    }
  }
}

// A 16-bit grey source goes through an 8-bit grey image: the same as converting it first.
TEST_F(DitheredConversionTest, ThroughATemporaryImageEqualsConvertingFirst) {
  const int width = 40, height = 12;
  const auto words = rip_test::RandomBytes(2 * width * height, 21);
  Image wide = Make(kImageGray16, width, height);
  Fill(wide.get(), words, 2);
  std::vector<std::uint8_t> high(width * height);
  // The 16-bit samples are stored low byte first, and the 8-bit grey is the high byte alone,
  // without rounding: the bytes 0xFF 0x12 become 0x12.
  for (int k = 0; k < width * height; ++k) high[k] = words[2 * k + 1];
  Image narrow = Make(kImageGray8, width, height);
  Fill(narrow.get(), high, 1);
  _tag_RS* rs = RIPCreateRS();
  rs->render_type = kRenderTypeFloydSteinberg;
  Image a = Make(kImageBlackWhite1, width, height), b = Make(kImageBlackWhite1, width, height);
  ASSERT_EQ(DitherConvertViaGrayToBWFloyd(rs, a.get(), 0, 0, width, height, wide.get(), 0, 0), 1);
  // The detour through the temporary image must leave the caller's render type as it was.
  EXPECT_EQ(rs->render_type, kRenderTypeFloydSteinberg);
  ASSERT_EQ(DitherConvertGrayToBWFloyd(rs, b.get(), 0, 0, width, height, narrow.get(), 0, 0), 1);
  for (int y = 0; y < height; ++y) EXPECT_EQ(Row(a.get(), y), Row(b.get(), y));
  RIPDestroyRS(rs);
}

// The white count is the block's grey sum over 255 plus a bias that grows with the intensity,
// rounded down. At intensity 100 the bias is 0.5: a single pixel of 127 gives 0.998 and stays
// black, one of 128 gives 1.002 and turns white. For 30 x 20 pixels of 100 the sum gives 235.3,
// which is 235 with the bias or without it.
TEST_F(DitheredConversionTest, SubdivisionKeepsTheBlockBrightness) {
  _tag_RS* rs = RIPCreateRS();
  struct Case {
    int grey, width, height;
    std::uint32_t intensity;
    int white;
  } cases[] = {
      {255, 5, 3, 100, 15},    {0, 5, 3, 100, 0},     {255, 4, 4, 0, 16},  {128, 2, 2, 100, 2},
      {128, 4, 4, 100, 8},     {127, 1, 1, 100, 0},   {128, 1, 1, 100, 1}, {64, 1, 1, 100, 0},
      {100, 30, 20, 100, 235}, {100, 30, 20, 0, 235},
  };
  for (const Case& c : cases) {
    rs->dither_intensity = c.intensity;
    Image src = Make(kImageGray8, c.width, c.height);
    Fill(src.get(), std::vector<std::uint8_t>(c.width * c.height, static_cast<std::uint8_t>(c.grey)), 1);
    Image dst = Make(kImageBlackWhite1, c.width, c.height);
    ASSERT_EQ(DitherConvertGrayToBWSubdivide(rs, dst.get(), 0, 0, c.width, c.height, src.get(), 0, 0), 1);
    int white = 0;
    for (int y = 0; y < c.height; ++y) {
      for (const int bit : Row(dst.get(), y)) white += bit;
    }
    EXPECT_EQ(white, c.white) << c.grey << " " << c.width << "x" << c.height;
  }
  // Across tiles (256 x 256 grey tiles) the count holds block by block; a rectangle past the
  // edges is cut to both images.
  const int width = 300, height = 40;
  Image src = Make(kImageGray8, width, height);
  Fill(src.get(), std::vector<std::uint8_t>(width * height, 51), 1);
  Image dst = Make(kImageBlackWhite1, width, height);
  rs->dither_intensity = 100;
  // The same offset of -10 on both sides keeps source and destination aligned once the rectangle
  // is cut to the 300 x 40 pixels that exist.
  ASSERT_EQ(DitherConvertGrayToBWSubdivide(rs, dst.get(), -10, 0, width + 50, height + 5, src.get(), -10, 0),
            1);
  int white = 0;
  for (int y = 0; y < height; ++y) {
    for (const int bit : Row(dst.get(), y)) white += bit;
  }
  // Grey 51 is a fifth of 255, so a fifth of each block turns white: 2048 in the 256 wide block
  // and 352 in the 44 wide rest.
  EXPECT_EQ(white, 256 * 40 / 5 + 44 * 40 / 5);
  // Unlike the other converters called here without a render state, subdivision fails without one.
  EXPECT_EQ(DitherConvertGrayToBWSubdivide(nullptr, dst.get(), 0, 0, 4, 4, src.get(), 0, 0), 0);
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip
