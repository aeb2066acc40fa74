// Plug-in planes and interleaved elements.
#include <cstring>

#include "image_fixture.h"

namespace rip_test {
namespace {

using HostLayouts = ImageLibrary;

// Checks the two buffer layouts used to exchange pixels with a host: plug-in planes, and
// interleaved elements that hold a pixel followed by its alpha. Filled makes a tiled image that
// repeats one pixel, packed without row padding, so the plane tests can name each expected byte.
// The interleaved test uses random pixels instead, writes them to a buffer, reads that buffer into
// a second image and compares the two. Images count rows from the bottom, whereas a plane buffer
// begins with the top row of the rectangle, and an interleaved one runs either way by its last
// argument.
Image Filled(IMAGETYPE type, int32_t w, int32_t h, const std::vector<uint8_t>& pixel) {
  Image image(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  const uint32_t bytes = uint32_t(pixel.size());
  std::vector<uint8_t> rows(std::size_t(w) * h * bytes);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = pixel[i % bytes];
  RIPSetImageData(image.get(), 0, 0, w, h, uint32_t(w) * bytes, rows.data(), kRopCopy);
  return image;
}

TEST_F(HostLayouts, PluginPlanesByType) {
  const CLR_COLORSPEC half = Spec(kColorModelGray, 0x80);
  Image rgb = Filled(kImageRgb24, 4, 4, {1, 2, 3});  // blue 1, green 2, red 3
  _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, 2, 4, 0, 0, kImageStorageTiled, &half, 0);
  RIPSetAlpha(nullptr, nullptr, rgb.get(), alpha, nullptr);
  const RRECT rect = {0, 3, 3, 0};
  uint8_t planes[4 * 4 * 4] = {};
  // 32 bits a pixel, 128 a row, planes 8 bits apart.
  ASSERT_NE(RIPGetPluginData(planes, 128, 32, 8, rgb.get(), &rect, alpha, 0, 0, 0, 3), 0);
  // The image stores blue first and the planes come red first, so the last byte of the pixel leads
  // here.
  EXPECT_EQ(planes[0], 3);
  EXPECT_EQ(planes[1], 2);
  EXPECT_EQ(planes[2], 1);
  EXPECT_EQ(planes[3], 0x80);     // the alpha image covers columns 0 and 1
  // A pixel takes 32 bits, or 4 bytes, so column 2 starts at byte 8 and its fourth plane is byte
  // 11.
  EXPECT_EQ(planes[8 + 3], 255);  // column 2 lies beyond it: opaque
  Image cmyk = Filled(kImageCmyk32, 2, 2, {10, 20, 30, 40});
  const RRECT small = {0, 1, 1, 0};
  ASSERT_NE(RIPGetPluginData(planes, 64, 32, 8, cmyk.get(), &small, nullptr, 0, 0, 0, 3), 0);
  // CMYK planes come out inverted: the stored 10 reads as 255 - 10 = 245, and the stored 40 as
  // 215.
  EXPECT_EQ(planes[0], 245);
  EXPECT_EQ(planes[3], 215);
  // 16-bit grey with an alpha plane: the alpha read as two equal bytes, written from the high one.
  Image grey16 = Filled(kImageGray16, 2, 2, {0x34, 0x12});
  _rimage* alpha16 = RIPCreateImageEx(kImageSoftMask8, 2, 2, 0, 0, kImageStorageTiled, &half, 0);
  RIPSetAlpha(nullptr, nullptr, grey16.get(), alpha16, nullptr);
  uint16_t words[8] = {};
  ASSERT_NE(RIPGetPluginData(reinterpret_cast<uint8_t*>(words), 64, 32, 16, grey16.get(), &small, alpha16, 0,
                             0, 0, 1),
            0);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0x8080);
  // The two bytes now differ, which shows which of them reaches the 8-bit alpha image: 0x12 is
  // kept and 0x34 is dropped.
  words[1] = 0x1234;
  ASSERT_NE(RIPSetPluginData(reinterpret_cast<uint8_t*>(words), 64, 32, 16, grey16.get(), &small, alpha16, 0,
                             0, 0, 1),
            0);
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, alpha16, 0, 1);  // the buffer's first row is the rectangle's top
  EXPECT_EQ(got.components.bytes[0], 0x12);
}

TEST_F(HostLayouts, PluginWritesOfSmallPixelsKeepTheirNeighbours) {
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  Image bw(RIPCreateImageEx(kImageBlackWhite1, 16, 1, 0, 0, kImageStorageTiled, &white, 0));
  const RRECT one = {5, 0, 5, 0};
  const uint8_t black = 0;
  ASSERT_NE(RIPSetPluginData(&black, 8, 1, 1, bw.get(), &one, nullptr, 0, 0, 0, 0), 0);
  uint8_t bits[4] = {};
  RIPGetImageData(bw.get(), 0, 0, 16, 1, bits);
  // Pixels fill a byte from its high bit, so pixel 5 is the bit 0x80 >> 5 = 0x04, and clearing it
  // turns 0xFF into 0xFB.
  EXPECT_EQ(bits[0], 0xFB);
  EXPECT_EQ(bits[1], 0xFF);
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  Image four(RIPCreatePalettedImageEx(palette, 4, 1, 4, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  const uint8_t start[4] = {0x12, 0x34, 0, 0};
  RIPSetImageData(four.get(), 0, 0, 4, 1, 4, start, kRopCopy);
  const RRECT second = {1, 0, 1, 0};
  const uint8_t byte = 0xEE;  // the pixel takes its own four bits of the byte
  ASSERT_NE(RIPSetPluginData(&byte, 8, 8, 8, four.get(), &second, nullptr, 0, 0, 0, 0), 0);
  uint8_t back[4] = {};
  RIPGetImageData(four.get(), 0, 0, 4, 1, back);
  // Pixel 1 is the low half of the first byte. It takes the low half of 0xEE, and the 1 of pixel 0
  // stays.
  EXPECT_EQ(back[0], 0x1E);
  EXPECT_EQ(back[1], 0x34);
  // The handle would destroy the image at the end of the scope, after the palette is gone.
  // Releasing it and destroying it here keeps the palette alive as long as the image that uses it.
  RIPDestroyImage(four.release());
  RIPDestroyPalette(palette);
}

TEST_F(HostLayouts, InterleavedElementsRoundTripAcrossTiles) {
  const int32_t w = 500, h = 400;
  const struct {
    IMAGETYPE type;
    uint32_t bytes;
    // Size of a pixel plus its alpha: one more byte for 8-bit channels, two for 16-bit ones. RGB
    // goes from 3 to 4 bytes, 48-bit RGB from 6 to 8.
    uint32_t element;
  } types[] = {{kImageRgb24, 3, 4},  {kImageCmyk32, 4, 5}, {kImageGray8, 1, 2},  {kImageRgb48, 6, 8},
               {kImageGray16, 2, 4}, {kImageLab24, 3, 4},  {kImageCmyk64, 8, 10}};
  for (const auto& t : types) {
    for (int top_down = 0; top_down < 2; ++top_down) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " top-down " << top_down);
      Image image(RIPCreateImageEx(t.type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
      Image copy(RIPCreateImageEx(t.type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
      _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0);
      _rimage* alpha_copy = RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0);
      const std::vector<uint8_t> pixels = RandomBytes(std::size_t(w) * h * t.bytes, t.type);
      const std::vector<uint8_t> alphas = RandomBytes(std::size_t(w) * h, 99);
      RIPSetImageData(image.get(), 0, 0, w, h, w * t.bytes, pixels.data(), kRopCopy);
      RIPSetImageData(alpha, 0, 0, w, h, w, alphas.data(), kRopCopy);
      // The buffer holds 300 x 250 elements from (100, 90): the rectangle is cut to it.
      const int32_t row_bytes = 300 * int32_t(t.element) + 3, rows = 250;
      // The three spare bytes in a row make its length something other than a whole number of
      // elements, so rows have to be stepped by `row_bytes`.
      std::vector<uint8_t> buffer(std::size_t(row_bytes) * rows, 0xAB);
      // The rectangle is the whole image; it is the buffer that limits the transfer to columns 100
      // to 399 and rows 90 to 339.
      const RRECT rect = {0, h - 1, w - 1, 0};
      ASSERT_EQ(RIPWriteInterleavedBuffer(buffer.data(), row_bytes, rows, 100, 90, image.get(), alpha, 0, 0,
                                          &rect, top_down),
                1);
      // Pixel (120, 95) is element (20, 5), or row rows - 1 - 5 top-down.
      const uint8_t* e = buffer.data() + std::size_t(top_down ? rows - 6 : 5) * row_bytes + 20 * t.element;
      const uint8_t* p = pixels.data() + (std::size_t(95) * w + 120) * t.bytes;
      // For two types, top-down order also changes the colours: RGB comes red first and CMYK comes
      // inverted. The remaining types, and bottom-up buffers of every type in the table, keep the
      // stored bytes.
      if (t.type == kImageRgb24 && top_down) {
        EXPECT_TRUE(e[0] == p[2] && e[1] == p[1] && e[2] == p[0]);
      } else if (t.type == kImageCmyk32 && top_down) {
        EXPECT_EQ(e[0], 255 - p[0]);
      } else {
        EXPECT_EQ(std::memcmp(e, p, t.bytes), 0);
      }
      EXPECT_EQ(e[t.bytes], alphas[std::size_t(95) * w + 120]);
      // Reading with the same origin, stride and direction has to undo the reordering and
      // inversion of the write, so the copy is compared with the untouched source.
      ASSERT_EQ(RIPReadInterleavedBuffer(copy.get(), &rect, alpha_copy, buffer.data(), row_bytes, rows, 100,
                                         90, 0, 0, top_down),
                1);
      std::vector<uint8_t> back(pixels.size()), back_alpha(alphas.size());
      RIPGetImageData(copy.get(), 0, 0, w, h, back.data());
      RIPGetImageData(alpha_copy, 0, 0, w, h, back_alpha.data());
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; x += 37) {
          const bool inside = x >= 100 && x < 400 && y >= 90 && y < 340;
          const std::size_t i = std::size_t(y) * w + x;
          // Pixels beyond the buffer must still hold the zeros that a new image without a fill
          // colour reads as.
          const std::vector<uint8_t> zero(t.bytes, 0);
          ASSERT_EQ(std::memcmp(back.data() + i * t.bytes, inside ? pixels.data() + i * t.bytes : zero.data(),
                                t.bytes),
                    0)
              << x << ", " << y;
          ASSERT_EQ(back_alpha[i], inside ? alphas[i] : 0) << x << ", " << y;
        }
      }
      // These alpha images were passed as arguments and not attached to an image, so the test
      // destroys them itself.
      RIPDestroyImage(alpha);
      RIPDestroyImage(alpha_copy);
    }
  }
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  Image paletted(RIPCreatePalettedImageEx(palette, 4, 4, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  uint8_t buffer[64];
  const RRECT rect = {0, 3, 3, 0};
  // A paletted image has no interleaved form, and the call reports 0.
  EXPECT_EQ(RIPWriteInterleavedBuffer(buffer, 16, 4, 0, 0, paletted.get(), nullptr, 0, 0, &rect, 0), 0);
  RIPDestroyImage(paletted.release());
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip_test
