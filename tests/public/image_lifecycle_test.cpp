// Creating, copying and destroying images, and their pixels through host buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image_fixture.h"

namespace rip_test {
namespace {

// Takes images through creation, writing, copying and destruction, and compares the pixels read
// back through host buffers with models computed in the tests. A table of types and depths, a
// maker for either storage and a reader of single pixels at any depth let the first test run one
// check over all the types in the table. Later tests cover clipping, refused layouts, tiles shared
// by copies, attached alpha images, raster operations and direct access to a single block. A
// palette made by a test is destroyed after the images that use it.
struct TypeCase {
  IMAGETYPE type;
  uint32_t bits;
};

// Every type a record holds; paletted ones at each depth.
const TypeCase kTypes[] = {{kImageRgb24, 24},      {kImageCmyk32, 32},   {kImageGray8, 8},
                           {kImageBlackWhite1, 1}, {kImageLab24, 24},    {kImageRgb48, 48},
                           {kImageCmyk64, 64},     {kImageGray16, 16},   {kImageFloat32, 32},
                           {kImageValue32, 32},    {kImageSoftMask8, 8}, {kImagePaletted, 8},
                           {kImagePaletted, 4},    {kImagePaletted, 1}};

using Lifecycle = ImageLibrary;

// A paletted case gets the palette of its depth: 256 greys, 16 colours or black and white.
Image Make(const TypeCase& c, int32_t width, int32_t height, IMAGESTORAGE storage,
           RPALETTE* const palettes[3]) {
  // The array has to be ordered as 8-bit, 4-bit and 1-bit palette. Unpaletted types also pick an
  // entry here, but it goes unused.
  RPALETTE* palette = palettes[c.bits == 8 ? 0 : c.bits == 4 ? 1 : 2];
  // Paletted images need their own creator, since RIPCreateImageEx refuses kImagePaletted.
  if (c.type == kImagePaletted)
    return Image(RIPCreatePalettedImageEx(palette, width, height, c.bits, 1, 0, 0, storage, nullptr, 0));
  return Image(RIPCreateImageEx(c.type, width, height, 0, 0, storage, nullptr, 0));
}

// Pixel (x, y) of a buffer as an integer of its bits (the low 64 bits of wider pixels).
uint64_t PixelAt(const uint8_t* buffer, uint32_t stride, uint32_t bits, int64_t x, int64_t y) {
  const uint8_t* row = buffer + y * stride;
  if (bits < 8) {
    // Small pixels are packed from the high bits down. Pixel 3 at 4 bits starts at bit 12, which
    // is byte 1 with a shift of 8 - 4 - 4 = 0, the low half. Pixel 10 at 1 bit is in byte 1 with a
    // shift of 5.
    const int64_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  // Starting from zero keeps the unused high bytes clear for narrow pixels. The copy also works at
  // odd addresses, which the strides in these tests produce.
  uint64_t value = 0;
  std::memcpy(&value, row + x * bits / 8, std::min<uint32_t>(bits / 8, 8));
  return value;
}

TEST_F(Lifecycle, TiledAndSingleBlockImagesHoldTheSameBytes) {
  RPALETTE* const palette[3] = {RIPCreatePalette(kPaletteGrayRamp, 0),
                                RIPCreatePalette(kPaletteStandard16, 0),
                                RIPCreatePalette(kPaletteBlackWhite, 0)};
  const int32_t width = 1601, height = 700;  // more than two tiles across and one up for every type
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " bits " << c.bits);
    Image tiled = Make(c, width, height, kImageStorageTiled, palette);
    Image block = Make(c, width, height, kImageStorageOneBlock, palette);
    ASSERT_TRUE(tiled && block);
    EXPECT_EQ(RIPGetMemType(tiled.get()), kMemoryTiled);
    EXPECT_EQ(RIPGetMemType(block.get()), kMemoryOwnedBlock);
    const uint32_t stride = Stride(c.bits, width) + 5;  // an odd stride: rows at any address
    const std::vector<uint8_t> source = RandomBytes(std::size_t(stride) * height, c.bits * 7 + c.type);
    // Both storages get the same source and are later compared with it rather than with each
    // other, so an error common to both would still show.
    for (_rimage* image : {tiled.get(), block.get()})
      ASSERT_EQ(RIPSetImageData(image, 0, 0, width, height, stride, source.data(), kRopCopy), 1);
    // A rectangle that starts and ends inside tiles, at odd bit offsets.
    const int32_t x = 141, y = 147, w = 1203, h = 500;
    // RIPGetImageData takes no stride and writes rows rounded up to 4 bytes, so the buffer is
    // sized without the 5 extra bytes used for the source.
    const uint32_t out_stride = Stride(c.bits, w);
    std::vector<uint8_t> from_tiles(std::size_t(out_stride) * h), from_block(from_tiles.size());
    ASSERT_EQ(RIPGetImageData(tiled.get(), x, y, w, h, from_tiles.data()), 1);
    ASSERT_EQ(RIPGetImageData(block.get(), x, y, w, h, from_block.data()), 1);
    int wrong = 0;
    // Both loops stop after three wrong pixels, which keeps a broken type from printing hundreds
    // of thousands of failures.
    for (int32_t j = 0; j < h && wrong < 3; ++j) {
      for (int32_t i = 0; i < w && wrong < 3; ++i) {
        const uint64_t want = PixelAt(source.data(), stride, c.bits, x + i, y + j);
        if (PixelAt(from_tiles.data(), out_stride, c.bits, i, j) != want ||
            PixelAt(from_block.data(), out_stride, c.bits, i, j) != want) {
          ADD_FAILURE() << "pixel " << i << ", " << j;
          ++wrong;
        }
      }
    }
  }
  // The images of each turn are gone by the end of the loop body, so no image still uses these
  // palettes.
  for (RPALETTE* p : palette) RIPDestroyPalette(p);
}

TEST_F(Lifecycle, WritesStayInsideTheClipRectangleAndTheirOwnBits) {
  // A 1-bit image: a write into the middle of a byte changes only its own bits.
  Image image(RIPCreateImageEx(kImageBlackWhite1, 40, 4, 0, 0, kImageStorageOneBlock, nullptr, 0));
  const CLR_COLORSPEC white = Spec(kColorModelBlackWhite, 255, 255, 255, 255);
  // The image starts with all bits set, so any pixel that the zeros reach can be told from one
  // they miss.
  Image white_image(RIPCreateImageEx(kImageBlackWhite1, 40, 4, 0, 0, kImageStorageOneBlock, &white, 0));
  ASSERT_TRUE(image && white_image);
  const RRECT clip = {5, 2, 30, 1};
  ASSERT_EQ(RIPSetClipRect(nullptr, white_image.get(), &clip), 1);
  const uint8_t zeros[16] = {};
  // The write covers columns 3 to 32 and rows 0 to 3. The clip leaves columns 5 to 30 and rows 1
  // to 2, so both ends of the written run fall inside a byte.
  ASSERT_EQ(RIPSetImageData(white_image.get(), 3, 0, 30, 4, 4, zeros, kRopCopy), 1);
  uint8_t out[32];
  ASSERT_EQ(RIPGetImageData(white_image.get(), 0, 0, 40, 4, out), 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x <= 30 && y >= 1 && y <= 2;
      // A row of 40 one-bit pixels is 5 bytes, rounded up to 8, which is the stride used here.
      EXPECT_EQ(PixelAt(out, 8, 1, x, y), inside ? 0u : 1u) << x << ", " << y;
    }
  }
}

TEST_F(Lifecycle, CreatorsComputeLayoutsAndRefuseWhatTheyCannotHold) {
  // One entry more than a 4-bit index can reach; the palette of 16 just fits.
  RPALETTE* palette17 = RIPCreatePalette(kPaletteColor, 17);
  RPALETTE* palette16 = RIPCreatePalette(kPaletteColor, 16);
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 77);
  // The images are all created while this table is initialised. The size limits in numbers: a row
  // of 2^28 CMYK pixels of 8 bytes is 2^31 bytes, and 65536 * 3 * 32768 is about 6.4 billion
  // bytes, beyond the 2^32 allowed.
  const struct {
    const char* what;
    _rimage* image;
    bool made;
  } cases[] = {
      {"width 0", RIPCreateImageEx(kImageGray8, 0, 5, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"height -1", RIPCreateImageEx(kImageGray8, 5, -1, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"rows past 2^31", RIPCreateImageEx(kImageCmyk64, 1 << 28, 1, 0, 0, kImageStorageTiled, nullptr, 0),
       false},
      {"data past 2^32", RIPCreateImageEx(kImageRgb24, 65536, 32768, 0, 0, kImageStorageTiled, nullptr, 0),
       false},
      {"type 10", RIPCreateImageEx(kImagePaletted, 5, 5, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"type 16", RIPCreateImageEx(kImagePalettedShared8, 5, 5, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"type 2", RIPCreateImageEx(IMAGETYPE(2), 5, 5, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"storage 3", RIPCreateImageEx(kImageGray8, 5, 5, 0, 0, IMAGESTORAGE(3), nullptr, 0), false},
      {"fill and load", RIPCreateImageEx(kImageGray8, 5, 5, 0, 0, kImageStorageTiled, &grey, 1), false},
      {"load in one block", RIPCreateImageEx(kImageGray8, 5, 5, 0, 0, kImageStorageOneBlock, nullptr, 1),
       false},
      {"type 13 ignores fill", RIPCreateImageEx(kImageCmyk64, 5, 5, 0, 0, kImageStorageTiled, &grey, 1),
       true},
      {"17 entries at 4 bits",
       RIPCreatePalettedImageEx(palette17, 5, 5, 4, 1, 0, 0, kImageStorageTiled, nullptr, 0), false},
      {"16 entries at 4 bits",
       RIPCreatePalettedImageEx(palette16, 5, 5, 4, 1, 0, 0, kImageStorageTiled, nullptr, 0), true},
      {"2 planes", RIPCreatePalettedImageEx(palette16, 5, 5, 8, 2, 0, 0, kImageStorageTiled, nullptr, 0),
       false},
      {"3 bits", RIPCreatePalettedImageEx(palette16, 5, 5, 3, 1, 0, 0, kImageStorageTiled, nullptr, 0),
       false},
      {"no palette", RIPCreatePalettedImageEx(nullptr, 5, 5, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0),
       false},
      {"header of type 16", RIPCreateImageHeader(kImagePalettedShared8, 5, 5, 0, 0, nullptr), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.image != nullptr, c.made) << c.what;
    // The refused cases hold null, so this call has to accept it.
    RIPDestroyImage(c.image);
  }
  // Row strides: 3 RGB pixels take 12 bytes, 33 black-and-white pixels 8.
  Image rgb(RIPCreateImageEx(kImageRgb24, 3, 2, 0, 0, kImageStorageTiled, nullptr, 0));
  Image bw(RIPCreateImageEx(kImageBlackWhite1, 33, 2, 0, 0, kImageStorageTiled, nullptr, 0));
  EXPECT_EQ(RIPGetBytesPerLine(rgb.get()), 12u);
  EXPECT_EQ(RIPGetDataSize(rgb.get()), 24u);
  EXPECT_EQ(RIPGetBytesPerLine(bw.get()), 8u);
  // Code 8 makes an 8-bit paletted image owning a new display palette.
  Image display(RIPCreateImageEx(kImageCreatePaletted8, 9, 9, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(display);
  EXPECT_EQ(RIPGetImageType(display.get()), kImagePaletted);
  EXPECT_EQ(RIPGetBitsPerPlane(display.get()), 8u);
  EXPECT_EQ(RIPGetPaletteSize(RIPGetPalette(display.get())), 236);
  EXPECT_EQ(RIPDoesImageOwnPalette(display.get()), 1);
  // A fill colour in another model becomes the nearest entry's index.
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 255);
  Image filled(RIPCreatePalettedImageEx(palette16, 5, 5, 4, 1, 0, 0, kImageStorageOneBlock, &red, 0));
  ASSERT_TRUE(filled);
  uint8_t row[4] = {};
  ASSERT_EQ(RIPGetImageData(filled.get(), 0, 0, 2, 1, row), 1);
  // The colour record lists blue, green, red, while this function takes red first, so both name
  // the same pure red.
  const uint8_t index = RIPGetNearestPalIndex(palette16, 255, 0, 0);
  // The two pixels share a byte, so the index appears in both halves: an index of 9 would give
  // 0x99.
  EXPECT_EQ(row[0], uint8_t(index << 4 | index));
  RIPDestroyImage(filled.release());
  RIPDestroyPalette(palette16);
  RIPDestroyPalette(palette17);
}

TEST_F(Lifecycle, DuplicatesShareTilesUntilWritten) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 90);
  const int32_t width = 2000, height = 1000;
  Image original(RIPCreateImageEx(kImageGray8, width, height, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(original);
  const std::vector<uint8_t> pixels = RandomBytes(std::size_t(width) * height, 3);
  ASSERT_EQ(RIPSetImageData(original.get(), 0, 0, width, height, width, pixels.data(), kRopCopy), 1);
  RRECT clip = {1, 5, 5, 1};
  // The clip is set on the original before copying, to show that the duplicate does not inherit
  // it: its clip runs to the last column, 1999.
  RIPSetClipRect(nullptr, original.get(), &clip);
  // The duplicate must get an alpha image of its own, which the comparison of the two pointers
  // below checks.
  RIPSetAlpha(nullptr, nullptr, original.get(),
              RIPCreateImageEx(kImageSoftMask8, 30, 30, 0, 0, kImageStorageTiled, &grey, 0), nullptr);
  // Measured before copying, while the original still has its blocks to itself. As the checks on
  // the copy show, a second argument of 0 leaves shared blocks out and 1 counts them.
  const uint64_t before = RIPGetMemUsed(original.get(), 0);
  Image copy(RIPDuplicateImage(original.get()));
  ASSERT_TRUE(copy);
  RRECT copy_clip;
  RIPGetClipRect(&copy_clip, copy.get());
  EXPECT_EQ(copy_clip.right, width - 1);
  ASSERT_NE(RIPGetAlpha(copy.get()), nullptr);
  EXPECT_NE(RIPGetAlpha(copy.get()), RIPGetAlpha(original.get()));
  // Every block is shared: neither image holds a block of its own.
  EXPECT_EQ(RIPGetMemUsed(copy.get(), 0), 0u);
  EXPECT_EQ(RIPGetMemUsed(copy.get(), 1), before);
  const std::vector<uint8_t> patch(100 * 100, 7);
  ASSERT_EQ(RIPSetImageData(copy.get(), 10, 10, 100, 100, 100, patch.data(), kBlitIgnoreDestinationCoverage),
            1);
  // Only the written tile left the share.
  EXPECT_GT(RIPGetMemUsed(copy.get(), 0), 0u);
  // The bound is loose so that it does not depend on the tile size, yet copying all the tiles on
  // the first write would break it.
  EXPECT_LT(RIPGetMemUsed(copy.get(), 0), before / 4);
  std::vector<uint8_t> back(pixels.size());
  RIPSetClipRect(nullptr, original.get(), nullptr);
  ASSERT_EQ(RIPGetImageDataEx(original.get(), 0, 0, width, height, width, back.data()), 1);
  // The original has to keep its pixels although the copy was written through tiles that both had
  // shared.
  EXPECT_EQ(back, pixels);
  ASSERT_EQ(RIPGetImageDataEx(copy.get(), 10, 10, 100, 100, 100, back.data()), 1);
  // The buffer still has the size of the whole image, and the last read filled just its first
  // 10000 bytes, so the comparison runs over the length of the patch.
  EXPECT_TRUE(std::equal(patch.begin(), patch.end(), back.begin()));
}

TEST_F(Lifecycle, AFilledGiantImageTakesNoPixelMemory) {
  const CLR_COLORSPEC colour = Spec(kColorModelRgb, 10, 20, 30);
  const uint64_t before = RIPGetMemAllocated();
  // Stored pixels would take 16384 * 16384 * 3 bytes, or 768 MiB. The check below allows less than
  // 1 MiB for the whole image.
  Image image(RIPCreateImageEx(kImageRgb24, 16384, 16384, 0, 0, kImageStorageTiled, &colour, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(RIPGetMemUsed(image.get(), 0), 0u);
  EXPECT_LT(RIPGetMemAllocated() - before, 1u << 20);
  uint8_t pixel[4] = {};
  // A tile without a block must still read as the fill colour, here near the far corner.
  ASSERT_EQ(RIPGetImageData(image.get(), 16000, 16000, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 10);
  EXPECT_EQ(pixel[2], 30);
}

TEST_F(Lifecycle, HeaderCopiesShareThePixels) {
  Image image(RIPCreateImageEx(kImageGray8, 300, 300, 0, 0, kImageStorageTiled, nullptr, 0));
  Image header(RIPDuplicateImageHeader(image.get()));
  ASSERT_TRUE(header);
  EXPECT_EQ(RIPGetMemType(header.get()), kMemorySharedTiles);
  const uint8_t value = 42;
  // A write through the header copy reaches the original, unlike a write to a duplicate, which
  // first gets its own tile.
  ASSERT_EQ(RIPSetImageData(header.get(), 7, 8, 1, 1, 1, &value, kRopCopy), 1);
  uint8_t back[4] = {};
  ASSERT_EQ(RIPGetImageData(image.get(), 7, 8, 1, 1, back), 1);
  EXPECT_EQ(back[0], 42);
  // The header uses the tiles of the image and therefore goes first.
  header.reset();
}

TEST_F(Lifecycle, AttachmentRectanglesAreCutToTheAttachment) {
  Image image(RIPCreateImageEx(kImageGray8, 200, 100, 0, 0, kImageStorageTiled, nullptr, 0));
  // Narrower but taller than the image, so each of the two limits one direction when no rectangle
  // is given.
  _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, 40, 300, 0, 0, kImageStorageTiled, nullptr, 0);
  const RRECT wide = {10, 50, 109, 20};
  RIPSetAlpha(nullptr, nullptr, image.get(), alpha, &wide);
  RRECT got;
  RIPGetAlphaRect(&got, image.get());
  // The left edge stays at 10, and 40 columns from there end at 10 + 40 - 1 = 49. The 31 rows fit
  // into the alpha image, so the top stays at 50.
  EXPECT_EQ(got.right, 49);  // 100 wide cut to the 40 of the alpha image
  EXPECT_EQ(got.top, 50);
  RIPSetAlpha(nullptr, nullptr, image.get(), alpha, nullptr);
  RIPGetAlphaRect(&got, image.get());
  // Without a rectangle the attachment starts at the origin and takes the smaller size each way:
  // 100 rows from the image and 40 columns from the alpha image.
  EXPECT_EQ(got.top, 99);
  EXPECT_EQ(got.right, 39);
  EXPECT_EQ(RIPSetMaskRect(nullptr, image.get(), &wide), 0);  // no mask
  RIPSetAlpha(nullptr, nullptr, image.get(), nullptr, nullptr);
  RIPGetAlphaRect(&got, image.get());
  // With no alpha image attached, the rectangle reads as the whole image, and setting one is
  // refused.
  EXPECT_EQ(got.right, 199);
  EXPECT_EQ(RIPSetAlphaRect(nullptr, image.get(), &wide), 0);
  // Detaching left the alpha image alive, so it is destroyed here.
  RIPDestroyImage(alpha);
}

TEST_F(Lifecycle, BlendedWritesGoThroughTheRasterOperationAndTheAlphaImage) {
  // An alpha image of whole 0 and 255 blocks keeps the model exact: a pixel under 255 takes
  // the operation's result, one under 0 stays. The rectangle runs past the image's right edge.
  const int32_t width = 301, height = 263, x0 = 120, y0 = 30, w = 250, h = 200;
  for (const TypeCase& t : {TypeCase{kImageRgb24, 24}, TypeCase{kImageGray8, 8}}) {
    SCOPED_TRACE(testing::Message() << "type " << t.type);
    const uint32_t bytes = t.bits / 8, image_stride = Stride(t.bits, width), stride = w * bytes + 5;
    const std::vector<uint8_t> start = RandomBytes(std::size_t(image_stride) * height, 21);
    const std::vector<uint8_t> buffer = RandomBytes(std::size_t(stride) * h, 22);
    // Cells of 13 by 7 pixels, one in three of them 0. The cell at the origin is 0 and its right
    // neighbour, from column 13, is 255.
    std::vector<uint8_t> cover(std::size_t(Stride(8, width)) * height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        cover[std::size_t(y) * Stride(8, width) + x] = ((x / 13 + y / 7) % 3) ? 255 : 0;
    struct Case {
      const char* what;
      uint32_t mode;
      bool alpha;  // whether the alpha image weighs the write
      bool add;    // saturating add, else copy
    } cases[] = {
        {"copy through the alpha image", kRopCopy, true, false},
        {"add through the alpha image", kRopAdd, true, true},
        {"add, the alpha image ignored", uint32_t{kRopAdd} | kBlitIgnoreDestinationAlpha, false, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Image image(RIPCreateImageEx(t.type, width, height, 0, 0, kImageStorageTiled, nullptr, 0));
      _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, width, height, 0, 0, kImageStorageTiled, nullptr, 0);
      ASSERT_TRUE(image && alpha);
      ASSERT_EQ(RIPSetImageData(alpha, 0, 0, width, height, Stride(8, width), cover.data(), kRopCopy), 1);
      ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, width, height, image_stride, start.data(), kRopCopy), 1);
      // The alpha image is attached after the starting pixels are in place. Attached earlier, it
      // would weigh that first write too, and the pixels under 0 would not take their starting
      // values.
      RIPSetAlpha(nullptr, nullptr, image.get(), alpha, nullptr);
      std::vector<uint8_t> want = start;
      for (int32_t y = y0; y < y0 + h; ++y) {
        // Columns 120 to 369 are asked for and the image ends at 300, so the model covers 181
        // columns. The buffer index below still steps by the full stride, since cutting the
        // rectangle does not repack the rows.
        for (int32_t x = x0; x < std::min(x0 + w, width); ++x) {
          if (c.alpha && cover[std::size_t(y) * Stride(8, width) + x] == 0) continue;
          for (uint32_t b = 0; b < bytes; ++b) {
            uint8_t& d = want[std::size_t(y) * image_stride + std::size_t(x) * bytes + b];
            const uint8_t s = buffer[std::size_t(y - y0) * stride + std::size_t(x - x0) * bytes + b];
            // The sum is formed as an int and limited before it is narrowed: 200 + 100 gives 255
            // and does not wrap to 44.
            d = c.add ? uint8_t(std::min(d + s, 255)) : s;
          }
        }
      }
      ASSERT_EQ(RIPSetImageData(image.get(), x0, y0, w, h, stride, buffer.data(), c.mode), 1);
      std::vector<uint8_t> got(want.size());
      ASSERT_EQ(RIPGetImageData(image.get(), 0, 0, width, height, got.data()), 1);
      for (int32_t y = 0; y < height; ++y) {
        const std::size_t row = std::size_t(y) * image_stride;
        // The padding at the end of a row holds random bytes in the model, so the comparison stops
        // after the pixels: 903 of 904 bytes for RGB, 301 of 304 for grey.
        ASSERT_EQ(std::memcmp(got.data() + row, want.data() + row, width * bytes), 0) << "row " << y;
      }
    }
  }
}

TEST_F(Lifecycle, DirectAccessOnlyForSingleBlocks) {
  Image tiled(RIPCreateImageEx(kImageRgb24, 900, 900, 0, 0, kImageStorageTiled, nullptr, 0));
  EXPECT_EQ(RIPReplaceImageBuffer(tiled.get(), nullptr, 0), nullptr);
  EXPECT_EQ(RIPGetMemType(tiled.get()), kMemoryTiled);
  EXPECT_EQ(RIPGetImageDataPtr(tiled.get(), 0, 0), nullptr);
  // A row needs 2700 bytes, so 4000 would be long enough; the call is refused because the image is
  // tiled.
  EXPECT_EQ(RIPSetBytesPerLine(tiled.get(), 4000), 0u);
  uint8_t host[4 * 12] = {};
  Image header(RIPCreateImageHeader(kImageRgb24, 3, 4, 0, 0, host));
  ASSERT_TRUE(header);
  // Row 1 starts after 12 bytes, and pixel 2 is 6 bytes further on.
  EXPECT_EQ(RIPGetImageDataPtr(header.get(), 2, 1), host + 12 + 6);
  EXPECT_EQ(RIPSetBytesPerLine(header.get(), 8), 0u);  // shorter than a row
  // Success returns the previous stride. Four rows of 16 would need 64 bytes and `host` has 48, so
  // the test just computes a pointer here and touches no pixels until the stride is 12 again.
  EXPECT_EQ(RIPSetBytesPerLine(header.get(), 16), 12u);
  EXPECT_EQ(RIPGetImageDataPtr(header.get(), 0, 1), host + 16);
  EXPECT_EQ(RIPSetBytesPerLine(header.get(), 12), 16u);
  auto* owned = static_cast<uint8_t*>(malloc(48));
  // The last argument of 1 hands the malloc block over to the image. The old buffer comes back to
  // the caller, who still owns it.
  EXPECT_EQ(RIPReplaceImageBuffer(header.get(), owned, 1), host);
  EXPECT_EQ(RIPGetMemType(header.get()), kMemoryOwnedBlock);
  EXPECT_EQ(RIPSetBytesPerLine(header.get(), 16), 0u);               // beyond the owned block
  // A freed block cannot be handed back, hence the null result, and `owned` must not be used after
  // this. The image ends up on `host`, which was declared before it and so outlives it.
  EXPECT_EQ(RIPReplaceImageBuffer(header.get(), host, 0), nullptr);  // the owned block is freed
}

}  // namespace
}  // namespace rip_test
