// Single pixels, colour specifications and whole-image fills.
#include <cstring>

#include "image_fixture.h"

namespace rip_test {
namespace {

using Pixels = ImageLibrary;

// The arguments run blue, green, red, the order in which the three words lie in a pixel. Blue has
// a field of its own in the record; green and red go into words 0 and 1 of the components, which
// the 16-bit grey model uses too.
CLR_COLORSPEC Rgb48(uint16_t blue, uint16_t green, uint16_t red) {
  CLR_COLORSPEC spec = Spec(kColorModelRgb48);
  spec.rgb48_blue = blue;
  spec.components.words[0] = green;
  spec.components.words[1] = red;
  return spec;
}

// Compares all bytes of the record, including those the model does not use. A stale byte left in
// an unused component therefore counts as a difference, so records to be filled start out zeroed.
bool SameSpec(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Pixels, SetThenGetRoundTripsWhereTheTypeHoldsTheColour) {
  CLR_COLORSPEC grey16 = Spec(kColorModelGray16);
  grey16.components.words[0] = 0xBEEF;
  CLR_COLORSPEC white_bw = Spec(kColorModelBlackWhite);
  // A value of 1 is white; the pixel is expected back as RGB 255, 255, 255.
  white_bw.components.value = 1;
  const struct {
    IMAGETYPE type;
    // The model need not be the type's own. RGB bytes run blue, green, red, so 0, 0, 255 is red
    // and is stored in a CMYK image as 0, 255, 255, 0. CMYK without ink becomes RGB white.
    CLR_COLORSPEC set;
    CLR_COLORSPEC get;  // grey, black-and-white and paletted pixels read back as RGB
  } cases[] = {
      {kImageRgb24, Spec(kColorModelRgb, 1, 2, 3), Spec(kColorModelRgb, 1, 2, 3)},
      {kImageCmyk32, Spec(kColorModelCmyk, 9, 8, 7, 6), Spec(kColorModelCmyk, 9, 8, 7, 6)},
      {kImageLab24, Spec(kColorModelLab, 200, 100, 50), Spec(kColorModelLab, 200, 100, 50)},
      {kImageGray8, Spec(kColorModelGray, 77), Spec(kColorModelRgb, 77, 77, 77)},
      {kImageSoftMask8, Spec(kColorModelGray, 12), Spec(kColorModelRgb, 12, 12, 12)},
      {kImageBlackWhite1, white_bw, Spec(kColorModelRgb, 255, 255, 255)},
      {kImageRgb48, Rgb48(0x1234, 0x5678, 0x9ABC), Rgb48(0x1234, 0x5678, 0x9ABC)},
      {kImageGray16, grey16, grey16},
      // Other models are converted on the way in.
      {kImageGray8, Spec(kColorModelRgb, 255, 255, 255), Spec(kColorModelRgb, 255, 255, 255)},
      {kImageRgb24, Spec(kColorModelCmyk, 0, 0, 0, 0), Spec(kColorModelRgb, 255, 255, 255)},
      {kImageCmyk32, Spec(kColorModelRgb, 0, 0, 255), Spec(kColorModelCmyk, 0, 255, 255, 0)},
  };
  _tag_RS* rs = RIPCreateRS();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " model " << c.set.model);
    // Tiled, so that pixels beyond the first tile are reached through their own tile.
    Image image(RIPCreateImageEx(c.type, 700, 600, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(image);
    ASSERT_EQ(RIPSetPixelAt(rs, image.get(), &c.set, 650, 580), 1);
    CLR_COLORSPEC got{};
    ASSERT_EQ(RIPGetPixelAt(&got, nullptr, image.get(), 650, 580), 1);
    EXPECT_TRUE(SameSpec(got, c.get)) << got.model << " " << int(got.components.bytes[0]);
    // The left neighbour still holds what a new image holds. A new case needs an expected colour
    // that differs from an unpainted pixel, or this check fails although nothing spilled over.
    ASSERT_EQ(RIPGetPixelAt(&got, nullptr, image.get(), 649, 580), 1);
    EXPECT_FALSE(SameSpec(got, c.get)) << "a neighbour changed";
  }
  // A paletted image holds the nearest entry.
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  Image paletted(RIPCreatePalettedImageEx(palette, 20, 20, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  // Blue 3, green 2, red 250 is close to the palette's pure red, so the pixel reads back as 0, 0,
  // 255 and not as the colour passed in.
  const CLR_COLORSPEC almost_red = Spec(kColorModelRgb, 3, 2, 250);
  ASSERT_EQ(RIPSetPixelAt(rs, paletted.get(), &almost_red, 3, 4), 1);
  CLR_COLORSPEC got{};
  ASSERT_EQ(RIPGetPixelAt(&got, rs, paletted.get(), 3, 4), 1);
  EXPECT_TRUE(SameSpec(got, Spec(kColorModelRgb, 0, 0, 255)));
  // A 4-bit paletted image has no pixel reader: 0, and the record stays {0, 5, zeros}.
  Image four(RIPCreatePalettedImageEx(palette, 20, 20, 4, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  // Filled with a non-zero pattern first, so the check below passes only if the failing call
  // itself resets the record.
  std::memset(&got, 0x5A, sizeof got);
  EXPECT_EQ(RIPGetPixelAt(&got, nullptr, four.get(), 1, 1), 0);
  EXPECT_TRUE(SameSpec(got, Spec(kColorModelNone)));
  // Both images go before the palette they were made with. Left to their own destructors they
  // would outlive it, as those run at the end of the test; release() keeps them from being
  // destroyed twice.
  RIPDestroyImage(paletted.release());
  RIPDestroyImage(four.release());
  RIPDestroyPalette(palette);
  RIPDestroyRS(rs);
}

TEST_F(Pixels, ClipAndAlphaDecideWhichPixelsChange) {
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC zero = Spec(kColorModelGray, 0);
  const CLR_COLORSPEC half = Spec(kColorModelGray, 128);
  const CLR_COLORSPEC ink = Spec(kColorModelGray, 200);
  Image image(RIPCreateImageEx(kImageGray8, 100, 100, 0, 0, kImageStorageTiled, nullptr, 0));
  // Rectangles hold left, bottom, right, top with inclusive edges: this one covers 10 to 80 both
  // ways.
  const RRECT clip = {10, 80, 80, 10};
  RIPSetClipRect(nullptr, image.get(), &clip);
  _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, 20, 20, 0, 0, kImageStorageTiled, &half, 0);
  RIPSetAlpha(nullptr, nullptr, image.get(), alpha, nullptr);
  // From 0 to 39 inclusive is 40 pixels each way, against 20 in the alpha image. Pixels 20 to 39
  // thus lie inside the rectangle but have no alpha value.
  const RRECT alpha_rect = {0, 39, 39, 0};  // twice the alpha image
  ASSERT_EQ(RIPSetAlphaRect(nullptr, image.get(), &alpha_rect), 1);
  // Written after the alpha was attached. The case at 15, 15 relies on the image reading this same
  // alpha image and not a copy taken earlier.
  ASSERT_EQ(RIPSetPixelAt(rs, alpha, &zero, 15, 15), 1);
  RIPSetOpacity(rs, 128);
  const struct {
    int32_t x, y;
    // The answer does not tell whether the pixel changed: alpha 0 answers 1 and leaves it alone,
    // while a point outside the clip rectangle or the alpha image answers 0.
    int32_t answer;
    uint8_t after;
  } cases[] = {
      {5, 50, 0, 0},     // outside the clip rectangle
      {15, 15, 1, 0},    // alpha 0: left alone
      {12, 12, 1, 200},  // alpha 128 and opacity 128 still paint at full strength
      {30, 30, 0, 0},    // inside the alpha rectangle, outside the alpha image
      {50, 50, 1, 200},  // beyond the alpha rectangle
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RIPSetPixelAt(rs, image.get(), &ink, c.x, c.y), c.answer) << c.x << ", " << c.y;
    CLR_COLORSPEC got{};
    RIPGetPixelAt(&got, nullptr, image.get(), c.x, c.y);
    // Grey reads back as RGB with three equal bytes, so the first one is enough.
    EXPECT_EQ(got.components.bytes[0], c.after) << c.x << ", " << c.y;
  }
  // A palette index means nothing to an RGB image.
  CLR_COLORSPEC index = Spec(kColorModelPaletteIndex, 1);
  CLR_COLORSPEC out{};
  EXPECT_EQ(RIPConvertCLRToImageType(nullptr, &out, image.get(), &index), 0);
  RIPDestroyRS(rs);
}

TEST_F(Pixels, PixelBytesOfEveryModel) {
  uint8_t pixel[8] = {};
  CLR_COLORSPEC white = Spec(kColorModelBlackWhite);
  // 7 instead of 1 shows that the value is taken as a flag: the pixel byte becomes 255, not 7.
  white.components.value = 7;
  ASSERT_EQ(RIPGetPixelFromColorSpec(pixel, &white), 1);
  EXPECT_EQ(pixel[0], 255);
  const CLR_COLORSPEC rgb48 = Rgb48(1, 2, 3);
  ASSERT_EQ(RIPGetPixelFromColorSpec(pixel, &rgb48), 1);
  // Three 16-bit words, blue first, with the low byte first in each.
  const uint8_t words[6] = {1, 0, 2, 0, 3, 0};
  EXPECT_EQ(std::memcmp(pixel, words, 6), 0);
  CLR_COLORSPEC back{};
  ASSERT_EQ(RIPSetColorSpecFromPixelEx(&back, pixel, kImageRgb48), 1);
  EXPECT_TRUE(SameSpec(back, rgb48));
  EXPECT_EQ(RIPSetColorSpecFromPixelEx(&back, pixel, kImageBlackWhite1), 0);
  EXPECT_EQ(RIPGetColorModelForImageType(kImageSoftMask8), kColorModelGray);
  EXPECT_EQ(RIPGetColorModelForImageType(IMAGETYPE(100)), kColorModelNone);
  // Bits outside a copied run stay.
  uint8_t dst[2] = {0xFF, 0xFF};
  const uint8_t src[2] = {0x00, 0x00};
  // Copies 7 bits from source bit 5 to target bit 3, counting from the top bit. Target bits 3 to 9
  // are cleared: the first byte keeps its upper three bits, 1110 0000, and the second loses its
  // upper two, 0011 1111. Both runs cross a byte boundary.
  ASSERT_EQ(RIPCopyBWScanToBWScan(dst, 3, src, 5, 7), 1);
  EXPECT_EQ(dst[0], 0xE0);
  EXPECT_EQ(dst[1], 0x3F);
}

TEST_F(Pixels, ClearingFillsTheWholeImageAndFloatsTheClipRectangle) {
  _tag_RS* rs = RIPCreateRS();
  Image image(RIPCreateImageEx(kImageRgb24, 500, 400, 0, 0, kImageStorageTiled, nullptr, 0));
  const RRECT clip = {100, 300, 450, 20};
  RIPSetClipRect(nullptr, image.get(), &clip);
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 100);
  ASSERT_EQ(RIPClearImage(rs, image.get(), &grey), 1);
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, image.get(), 200, 200);
  EXPECT_TRUE(SameSpec(got, Spec(kColorModelRgb, 100, 100, 100)));
  RIPGetPixelAt(&got, nullptr, image.get(), 99, 390);  // clearing passes the clip rectangle
  EXPECT_TRUE(SameSpec(got, Spec(kColorModelRgb, 100, 100, 100)));
  // Asked after the two reads above, so reading a pixel must not give a tile memory of its own
  // either.
  EXPECT_EQ(RIPGetMemUsed(image.get(), 0), 0u);  // every tile one colour
  // A float image in 2.0 ... 4.0 cleared with 255 holds 4.0 inside the clip rectangle only.
  Image floats(RIPCreateImageEx(kImageFloat32, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0));
  // The range has to be set before clearing, because the grey value is scaled into it: 255 of 255
  // lands on the maximum.
  RIPSetRIMAGEMinFloat(floats.get(), 2.0f);
  RIPSetRIMAGEMaxFloat(floats.get(), 4.0f);
  const RRECT float_clip = {10, 200, 250, 5};
  RIPSetClipRect(nullptr, floats.get(), &float_clip);
  const CLR_COLORSPEC full = Spec(kColorModelGray, 255);
  ASSERT_EQ(RIPClearImage(nullptr, floats.get(), &full), 1);
  float value[2] = {};
  // Two 4-byte floats make the stride of 8. Column 250 and row 200 are the last inside the clip
  // rectangle; column 251 is outside and keeps 0.0, a value below the minimum that clearing did
  // not write.
  ASSERT_EQ(RIPGetImageDataEx(floats.get(), 250, 200, 2, 1, 8, reinterpret_cast<uint8_t*>(value)), 1);
  EXPECT_EQ(value[0], 4.0f);
  EXPECT_EQ(value[1], 0.0f);
  // RIPMemsetData by type.
  const struct {
    IMAGETYPE type;
    int32_t answer;
    uint8_t first_byte;
  } cases[] = {{kImageRgb24, 1, 9}, {kImageCmyk32, 1, 9}, {kImageBlackWhite1, 1, 0xFF}, {kImageGray16, 1, 9},
               {kImageRgb48, 1, 9}, {kImageCmyk64, 0, 0}, {kImageValue32, 0, 0}};
  for (const auto& c : cases) {
    Image target(RIPCreateImageEx(c.type, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0));
    EXPECT_EQ(RIPMemsetData(target.get(), 9), c.answer) << c.type;
    uint8_t bytes[8] = {};
    RIPGetImageData(target.get(), 299, 299, 1, 1, bytes);
    // A black-and-white pixel is just the top bit of the byte, so the other seven are masked off
    // on both sides. The refused types answer 0 and still hold 0.
    EXPECT_EQ(bytes[0] & (c.type == kImageBlackWhite1 ? 0x80 : 0xFF),
              c.first_byte & (c.type == kImageBlackWhite1 ? 0x80 : 0xFF))
        << c.type;
  }
  RIPDestroyRS(rs);
}

}  // namespace
}  // namespace rip_test
