// DIBs: the layouts the header describes, the pixels both ways, and an outside reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "image_fixture.h"

namespace rip_test {
namespace {

using Dib = ImageLibrary;

// Builds DIBs byte by byte and checks how the library reads, refuses and writes them. MakeDib lays
// out header, colour table and rows, and the small helpers patch single fields, in the machine's
// own byte order, which has to be little-endian for the layouts to hold. The tests set
// RIPCreateImagePtrToDIB, which gives paletted images for the indexed DIBs here, against
// RIPCreateImageFromDIB_New, which picks black and white or grey when the table describes it and
// also takes 16 and 32 bits. The last test sends a written picture through PIL as an independent
// judge.
void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Copying the bytes allows offsets that are not aligned for the type, such as the 32-bit field at
// offset 2 of the BMP file header. Nothing checks `at` against the size of the vector, so the
// caller has to leave room.
void Put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A 40-byte header with `colors` table entries and room for the pixels.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, uint16_t bits, uint32_t colors_used,
                             uint32_t table_entries, uint32_t image_size = 0, uint32_t compression = 0,
                             std::size_t pixel_bytes = 0) {
  // The row is rounded up to whole bytes and then to a multiple of 4: 3 pixels of 24 bits are 9
  // bytes and take 12.
  const uint32_t stride = ((bits * uint32_t(width) + 7) / 8 + 3) & ~3u;
  // A negative height marks rows stored from the top down. The header keeps the sign, while the
  // row count needs the absolute value.
  const std::size_t rows = std::size_t(std::abs(height));
  // Zero stands for "work it out from the stride". A caller passes its own count when the rows are
  // to be packed differently from the computed stride; `image_size` goes into the header and does
  // not change the allocation.
  if (!pixel_bytes) pixel_bytes = stride * rows;
  // The vector starts zeroed, so unset table entries are black and unset pixels have index 0. The
  // number of entries given room is separate from `colors_used`, which lets a test store 256
  // entries under a header that says 0.
  std::vector<uint8_t> dib(40 + 4 * table_entries + pixel_bytes);
  Put32(dib, 0, 40);
  Put32(dib, 4, uint32_t(width));
  Put32(dib, 8, uint32_t(height));
  Put16(dib, 12, 1);
  Put16(dib, 14, bits);
  Put32(dib, 16, compression);
  Put32(dib, 20, image_size);
  Put32(dib, 24, 2835);
  Put32(dib, 28, 2835);
  Put32(dib, 32, colors_used);
  return dib;
}

// Table entries lie blue, green, red, with a fourth byte left at 0. Entry 5 therefore starts at
// byte 60.
void SetEntry(std::vector<uint8_t>& dib, int i, uint8_t r, uint8_t g, uint8_t b) {
  dib[40 + 4 * i] = b;
  dib[41 + 4 * i] = g;
  dib[42 + 4 * i] = r;
}

TEST_F(Dib, StridesAndPaletteTablesFollowTheHeader) {
  // 24 bits, 3 wide: 12 bytes a row, or 10 when the image size says so.
  std::vector<uint8_t> rgb = MakeDib(3, 2, 24, 0, 0, 20, 0, 20);
  // The image size of 20 spread over 2 rows gives the stride of 10. Rows of 12 would need 24
  // bytes, and the DIB has 20 for its pixels.
  Image image(RIPCreateImagePtrToDIB(rgb.data(), rgb.size()));
  ASSERT_TRUE(image);
  EXPECT_EQ(RIPGetBytesPerLine(image.get()), 10u);
  EXPECT_EQ(RIPGetHRes(image.get()), 2835000u);
  // The byte changes after the image was made and the read below still finds it: the image works
  // on the DIB's own memory, so the vector has to outlive the image.
  rgb[40 + 10 + 3] = 0x11;  // row 1, pixel 1, blue
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, image.get(), 1, 1);
  EXPECT_EQ(got.components.bytes[0], 0x11);
  // 8 bits with 16 colours used: a 16-entry palette, pixels 64 bytes after the header.
  std::vector<uint8_t> indexed = MakeDib(4, 1, 8, 16, 16);
  SetEntry(indexed, 5, 10, 20, 30);
  indexed[40 + 64 + 2] = 5;
  Image paletted(RIPCreateImagePtrToDIB(indexed.data(), indexed.size()));
  ASSERT_TRUE(paletted);
  EXPECT_EQ(RIPGetPaletteSize(RIPGetPalette(paletted.get())), 16);
  RIPGetPixelAt(&got, nullptr, paletted.get(), 2, 0);
  EXPECT_TRUE(got.components.bytes[2] == 10 && got.components.bytes[1] == 20 &&
              got.components.bytes[0] == 30);
}

TEST_F(Dib, StrictCreationChoosesTheTypeTheTableDescribes) {
  // 1 bit, white then black: black and white, white pixels set.
  std::vector<uint8_t> bw = MakeDib(10, 2, 1, 0, 2);
  SetEntry(bw, 0, 255, 255, 255);
  bw[48] = 0x80;  // row 0: pixel 0 has index 1 (black), the others index 0 (white)
  Image strict(RIPCreateImageFromDIB_New(bw.data(), bw.size()));
  ASSERT_TRUE(strict);
  EXPECT_EQ(RIPGetImageType(strict.get()), kImageBlackWhite1);
  uint8_t bits[4] = {};
  ASSERT_EQ(RIPGetImageData(strict.get(), 0, 0, 10, 1, bits), 1);
  // Index 1 is black and becomes a cleared bit, so the stored 0x80 comes back inverted as 0x7F. Of
  // the second byte just the top two bits belong to pixels 8 and 9, hence the mask on the next
  // check.
  EXPECT_EQ(bits[0], 0x7F);
  EXPECT_EQ(bits[1] & 0xC0, 0xC0);
  Image lenient(RIPCreateImagePtrToDIB(bw.data(), bw.size()));
  ASSERT_TRUE(lenient);
  EXPECT_EQ(RIPGetImageType(lenient.get()), kImagePaletted);
  EXPECT_EQ(RIPGetPaletteType(RIPGetPalette(lenient.get())), kPaletteGray);
  // 256 greys: grey strictly, a grey-ramp palette leniently.
  std::vector<uint8_t> grey = MakeDib(4, 1, 8, 0, 256);
  for (int i = 0; i < 256; ++i) SetEntry(grey, i, uint8_t(i), uint8_t(i), uint8_t(i));
  // The pixels begin after 256 entries of 4 bytes, at 40 + 1024, and this is pixel 3.
  grey[40 + 1024 + 3] = 99;
  Image strict_grey(RIPCreateImageFromDIB_New(grey.data(), grey.size()));
  ASSERT_TRUE(strict_grey);
  EXPECT_EQ(RIPGetImageType(strict_grey.get()), kImageGray8);
  uint8_t row[4] = {};
  ASSERT_EQ(RIPGetImageData(strict_grey.get(), 0, 0, 4, 1, row), 1);
  EXPECT_EQ(row[3], 99);
  Image lenient_grey(RIPCreateImagePtrToDIB(grey.data(), grey.size()));
  EXPECT_EQ(RIPGetPaletteType(RIPGetPalette(lenient_grey.get())), kPaletteGrayRamp);
}

TEST_F(Dib, SixteenAndThirtyTwoBitDibsAreReadThroughTheirMasks) {
  std::vector<uint8_t> sixteen = MakeDib(2, 1, 16, 0, 0);
  // Five bits a channel, with red from bit 10, green from bit 5 and blue from bit 0.
  Put16(sixteen, 40, uint16_t(31 << 10 | 16 << 5 | 1));
  Image rgb(RIPCreateImageFromDIB_New(sixteen.data(), sixteen.size()));
  ASSERT_TRUE(rgb);
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, rgb.get(), 0, 0);
  EXPECT_EQ(got.components.bytes[2], 255);  // red 31
  // The 5-bit value is scaled by 255 / 31 and the fraction dropped: 16 * 255 / 31 is 131.6 and
  // gives 131. Repeating the high bits in the low ones would give 132.
  EXPECT_EQ(got.components.bytes[1], 131);  // green 16
  EXPECT_EQ(got.components.bytes[0], 8);    // blue 1
  // 32 bits top-down: the row stored last is row 0.
  std::vector<uint8_t> top_down = MakeDib(1, -2, 32, 0, 0);
  Put32(top_down, 40, 0x00AA0000);
  Put32(top_down, 44, 0x000000BB);
  Image rows(RIPCreateImageFromDIB_New(top_down.data(), top_down.size()));
  ASSERT_TRUE(rows);
  // The height comes back positive although the header holds -2. Row 0 is still the bottom row,
  // which a top-down DIB stores last.
  EXPECT_EQ(RIPGetHeight(rows.get()), 2);
  RIPGetPixelAt(&got, nullptr, rows.get(), 0, 0);
  EXPECT_EQ(got.components.bytes[0], 0xBB);
  RIPGetPixelAt(&got, nullptr, rows.get(), 0, 1);
  EXPECT_EQ(got.components.bytes[2], 0xAA);
  // Channel masks given after the header.
  std::vector<uint8_t> fields = MakeDib(1, 1, 16, 0, 3, 0, 3);
  // The three masks fill the 12 bytes that MakeDib reserved as three table entries, so the pixel
  // follows at byte 52. Its value 0x07E0 sets the whole green mask, which reads as full green and
  // no red.
  Put32(fields, 40, 0xF800), Put32(fields, 44, 0x7E0), Put32(fields, 48, 0x1F);
  Put16(fields, 52, 0x07E0);
  Image masked(RIPCreateImageFromDIB_New(fields.data(), fields.size()));
  ASSERT_TRUE(masked);
  RIPGetPixelAt(&got, nullptr, masked.get(), 0, 0);
  EXPECT_EQ(got.components.bytes[1], 255);
  EXPECT_EQ(got.components.bytes[2], 0);
  // Only the reader takes them.
  EXPECT_EQ(RIPCreateImagePtrToDIB(sixteen.data(), sixteen.size()), nullptr);
  EXPECT_EQ(RIPCopyImagetoDIB(nullptr, sixteen.data(), sixteen.size(), rgb.get()), 0);
}

TEST_F(Dib, LengthsBeyondTheBytesGivenAreRefused) {
  std::vector<uint8_t> dib = MakeDib(5, 5, 8, 0, 256);
  const struct {
    const char* what;
    std::size_t size;
    uint32_t colors_used;
    uint32_t header;
  } cases[] = {
      {"one byte short", dib.size() - 1, 0, 40},
      {"no room for the table", 40 + 100, 0, 40},
      {"more colours than 8 bits index", dib.size(), 257, 40},
      {"header longer than the DIB", dib.size(), 0, 1u << 30},
      {"header of 20 bytes", dib.size(), 0, 20},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = dib;
    // The size cases write back the values the DIB already has, so the length passed is their sole
    // difference. The vector itself keeps its full length in each case.
    Put32(bad, 32, c.colors_used);
    Put32(bad, 0, c.header);
    EXPECT_EQ(RIPCreateImagePtrToDIB(bad.data(), c.size), nullptr) << c.what;
    EXPECT_EQ(RIPCreateImageFromDIB_New(bad.data(), c.size), nullptr) << c.what;
  }
  // Rows and a stride that each fit 32 bits but whose product passes 64 bits.
  std::vector<uint8_t> huge = MakeDib(1, 1, 32, 0, 0, 1);
  // The dimensions are patched into a finished 1 by 1 DIB, because MakeDib would try to allocate
  // the rows if it were given them.
  Put32(huge, 4, uint32_t(INT32_MAX));
  Put32(huge, 8, uint32_t(INT32_MAX));
  EXPECT_EQ(RIPCreateImagePtrToDIB(huge.data(), huge.size()), nullptr);
  EXPECT_EQ(RIPCreateImageFromDIB_New(huge.data(), huge.size()), nullptr);
  // An owning image frees the DIB with itself.
  auto* owned = static_cast<uint8_t*>(malloc(dib.size()));
  std::memcpy(owned, dib.data(), dib.size());
  // The image takes over the block, which is why it comes from malloc and is not freed here.
  Image image(RIPCreateImageFromDIB(owned, dib.size()));
  ASSERT_TRUE(image);
  EXPECT_EQ(RIPGetMemType(image.get()), kMemoryOwnedBlock);
}

// A picture written through RIPCopyImagetoDIB reads back the same, here and in PIL.
TEST_F(Dib, WrittenDibsRoundTripAndOpenInAnOutsideReader) {
  const int32_t width = 333, height = 170;
  Image image(RIPCreateImageEx(kImageRgb24, width, height, 0, 0, kImageStorageTiled, nullptr, 0));
  const uint32_t stride = Stride(24, width);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(stride) * height, 11);
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, width, height, stride, pixels.data(), kRopCopy), 1);
  std::vector<uint8_t> dib = MakeDib(width, height, 24, 0, 0);
  ASSERT_EQ(RIPCopyImagetoDIB(nullptr, dib.data(), dib.size(), image.get()), 1);
  Image back(RIPCreateImageFromDIB_New(dib.data(), dib.size()));
  std::vector<uint8_t> again(pixels.size());
  ASSERT_EQ(RIPGetImageData(back.get(), 0, 0, width, height, again.data()), 1);
  // A row holds 333 * 3 = 999 bytes of pixels in a stride of 1000. The last byte is padding that
  // was filled with random data, so the comparison leaves it out.
  for (int32_t y = 0; y < height; ++y)
    ASSERT_EQ(std::memcmp(again.data() + y * stride, pixels.data() + y * stride, width * 3u), 0) << y;

  // The system's interpreter comes first: one earlier on the PATH may lack PIL.
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // A missing interpreter and one without PIL both end in a nonzero status, so either sends the
    // loop on to the next candidate.
    if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  // The round trip above has been checked by now; skipping gives up just the comparison with the
  // outside reader.
  if (python.empty()) GTEST_SKIP() << "no PIL here";
  const std::string bmp = swap_ + "/picture.bmp", dump = swap_ + "/picture.rgb";
  std::vector<uint8_t> file(14);
  file[0] = 'B', file[1] = 'M';
  // A BMP file is a 14-byte file header followed by the DIB. Offset 2 holds the size of the whole
  // file and offset 10 the distance to the pixels, here 54 because there is no colour table.
  Put32(file, 2, uint32_t(14 + dib.size()));
  Put32(file, 10, 14 + 40);
  // The stream is a temporary and closes at the end of this statement, so the file is complete on
  // disk before the interpreter opens it.
  std::ofstream(bmp, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), 14)
      .write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
  const std::string command = python + " -c \"from PIL import Image; open('" + dump +
                              "', 'wb').write(Image.open('" + bmp + "').convert('RGB').tobytes())\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dump, std::ios::binary);
  std::vector<uint8_t> seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(seen.size(), std::size_t(width) * height * 3);
  // PIL gives the top row first, red, green, blue.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* ours = pixels.data() + std::size_t(y) * stride + 3 * x;
      // Our row 0 is matched with PIL's row 169. PIL's rows are packed at 999 bytes, while ours
      // advance by the stride of 1000.
      const uint8_t* theirs = seen.data() + (std::size_t(height - 1 - y) * width + x) * 3;
      ASSERT_TRUE(theirs[0] == ours[2] && theirs[1] == ours[1] && theirs[2] == ours[0]) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace rip_test
