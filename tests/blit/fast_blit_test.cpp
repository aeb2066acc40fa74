// The block copy against a per-pixel model: tiled and single-block images, blocks cut by
// both images, shared whole tiles, solid tiles, and conversions between types.
#include <gtest/gtest.h>

#include <vector>

#include "color/row_converters.h"
#include "rip/blit.h"
#include "rip/library.h"
#include "rip/tasks.h"
#include "support/pixel_images.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using FastBlitTest = StartedLibraryTest<5>;

// A byte that varies with column, row and channel, kept modulo 256: (10, 20) in channel 1 gives 50
// + 220 + 70 + 12 = 352, stored as 96. Without the product term, moving 11 columns right and 5
// rows down would give the same byte, and a copy misplaced by that much would pass.
std::uint8_t Pattern(int x, int y, int b) { return std::uint8_t(x * 5 + y * 11 + b * 70 + (x * y >> 4)); }

// What the destination holds after copying the block: a model over packed rows.
std::vector<std::uint8_t> ModelCopy(std::vector<std::uint8_t> dst, std::int64_t dst_row, int dw, int dh,
                                    const std::vector<std::uint8_t>& src, std::int64_t src_row, int sw,
                                    int sh, int bytes, int dx, int dy, int w, int h, int sx, int sy) {
  // Takes the destination by value and returns the changed copy, so the caller's bytes stay as
  // they were. Row strides are in bytes and a pixel is a whole number of bytes, so 1-bit images
  // cannot go through here.
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int tx = dx + i, ty = dy + j, fx = sx + i, fy = sy + j;
      // Clipping is decided pixel by pixel against both images, so a cut on one side never shifts
      // the other. With the block at (-20, -30) read from (3, 4), the first pixel kept is i = 20,
      // j = 30, which takes source (23, 34) to (0, 0).
      if (tx < 0 || ty < 0 || tx >= dw || ty >= dh || fx < 0 || fy < 0 || fx >= sw || fy >= sh) continue;
      std::memcpy(&dst[std::size_t(ty * dst_row + tx * bytes)], &src[std::size_t(fy * src_row + fx * bytes)],
                  std::size_t(bytes));
    }
  }
  return dst;
}

TEST_F(FastBlitTest, BlocksMatchAModelAcrossTilesAndStorage) {
  // The source is 400 x 300 and the destination 380 x 290. The second block runs past the source's
  // last row (150 + 200 > 300), the fifth keeps only 30 x 40 pixels of the destination, and the
  // last ends exactly on source pixel (399, 299).
  const struct {
    int dx, dy, w, h, sx, sy;
  } blocks[] = {{0, 0, 400, 300, 0, 0},     {37, 12, 250, 200, 101, 150}, {-20, -30, 500, 500, 3, 4},
                {144, 151, 288, 151, 0, 0}, {350, 250, 100, 100, 0, 0},   {10, 10, 5, 5, 395, 295}};
  for (const IMAGETYPE type : {kImageRgb24, kImageGray8, kImageCmyk64, kImageRgb48}) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      for (const auto& k : blocks) {
        PixelImage src(type, 400, 300, storage), dst(type, 380, 290, kStorageTiled);
        ASSERT_TRUE(src.created && dst.created);
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " storage " << storage << " block at " << k.dx);
        src.Fill(Pattern);
        // A fill unlike the source's, so that pixels wrongly left alone or wrongly written show up
        // in the comparison.
        dst.Fill([](int x, int y, int b) { return std::uint8_t(x + y + b); });
        // The model needs the destination's bytes from before the blit, so this has to come ahead
        // of the call.
        const auto want = ModelCopy(dst.Pixels(), dst.PackedRow(), 380, 290, src.Pixels(), src.PackedRow(),
                                    400, 300, src.PixelBytes(), k.dx, k.dy, k.w, k.h, k.sx, k.sy);
        ASSERT_EQ(RIPFastBlit(&dst.image, k.dx, k.dy, k.w, k.h, &src.image, k.sx, k.sy), kFastBlitOk);
        ASSERT_EQ(dst.Pixels(), want) << "type " << type << " storage " << storage << " block at " << k.dx;
      }
    }
  }
}

TEST_F(FastBlitTest, AlignedWholeTilesAreSharedAndSolidTilesExpandFromTheirColour) {
  PixelImage src(kImageGray8, 768, 768), dst(kImageGray8, 768, 768);
  ASSERT_TRUE(src.created && dst.created);
  src.Fill(Pattern);
  const std::int32_t tw = src.image.tile_width, th = src.image.tile_height;
  // Shifting by exactly one tile each way lines the tile grids up: destination tile (c, r) covers
  // the same pixels as source tile (c - 1, r - 1).
  ASSERT_EQ(RIPFastBlit(&dst.image, tw, th, 768 - tw, 768 - th, &src.image, 0, 0), kFastBlitOk);
  // Every destination tile wholly inside the block holds its source tile's block.
  int shared = 0;
  // Row 0 and column 0 lie outside the block, so the search starts at 1.
  for (int r = 1; r < dst.image.tile_rows; ++r)
    for (int c = 1; c < dst.image.tile_columns; ++c) {
      EXPECT_EQ(dst.Tile(c, r).block, src.Tile(c - 1, r - 1).block);
      ++shared;
    }
  // Guards against a tile size that leaves a single row or column, where the loop would check
  // nothing.
  EXPECT_GT(shared, 0);
  // The destination was never filled, so the model starts from zeros and the new image is expected
  // to read as zero outside the block.
  auto want = ModelCopy(std::vector<std::uint8_t>(768 * 768, 0), 768, 768, 768, src.Pixels(), 768, 768, 768,
                        1, tw, th, 768 - tw, 768 - th, 0, 0);
  EXPECT_EQ(dst.Pixels(), want);

  // A solid white source fills its part with 255 and stays solid.
  PixelImage white(kImageGray8, 300, 300);
  // The image's first tiles are dropped so that the new ones can be made from a colour instead of
  // written pixels.
  FreeImageTiles(white.image);
  CLR_COLORSPEC spec{};
  spec.model = kColorModelGray;
  spec.format = kColorSpecFormat;
  spec.components.bytes[0] = 255;
  ASSERT_TRUE(CreateImageTiles(white.image, kStorageTiled, &spec, 0));
  ASSERT_EQ(RIPFastBlit(&dst.image, 5, 7, 300, 300, &white.image, 0, 0), kFastBlitOk);
  // Asked after the blit, so a copy that expanded the source tile in order to read it would fail
  // here.
  EXPECT_NE(RIPGetTileColor(&white.Tile(0, 0)), nullptr);
  // Builds on the previous expectation, so the comparison also covers what the first copy left
  // outside this 300 x 300 block.
  want = ModelCopy(want, 768, 768, 768, std::vector<std::uint8_t>(300 * 300, 255), 300, 300, 300, 1, 5, 7,
                   300, 300, 0, 0);
  EXPECT_EQ(dst.Pixels(), want);
}

TEST_F(FastBlitTest, OtherTypesConvertRowByRow) {
  PixelImage rgb(kImageRgb24, 300, 170), gray(kImageGray8, 310, 180), bits(kImageBlackWhite1, 290, 160);
  ASSERT_TRUE(rgb.created && gray.created && bits.created);
  rgb.Fill(Pattern);
  ASSERT_EQ(RIPFastBlit(&gray.image, 3, 2, 300, 170, &rgb.image, 0, 0), kFastBlitOk);
  const auto from = rgb.Pixels(), got = gray.Pixels();
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < 300; ++x) {
      // Converting a single pixel at a time gives the expected value, so the blit's result may not
      // depend on how it splits a row.
      std::uint8_t g;
      ConvertRowRgb24ToGray8(nullptr, 1, &g, &from[std::size_t(y * rgb.PackedRow() + 3 * x)]);
      ASSERT_EQ(got[std::size_t((y + 2) * gray.PackedRow() + x + 3)], g) << x << "," << y;
    }
  // Grey to 1-bit at an odd bit offset: set where the byte is above 127.
  ASSERT_EQ(RIPFastBlit(&bits.image, 5, 0, 200, 100, &gray.image, 17, 9), kFastBlitOk);
  // The block read, columns 17 to 216 and rows 9 to 108, lies inside the area converted above, so
  // no unfilled grey pixel takes part.
  const auto b = bits.Pixels(), gsrc = gray.Pixels();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      // The leftmost pixel is the high bit. For x = 0 the column is 5, so byte 0 is shifted by 2;
      // for x = 3 it is column 8, the top bit of byte 1.
      const bool set = (b[std::size_t(y * bits.PackedRow() + (x + 5) / 8)] >> (7 - (x + 5) % 8)) & 1;
      ASSERT_EQ(set, gsrc[std::size_t((y + 9) * gray.PackedRow() + x + 17)] > 127) << x << "," << y;
    }
}

// However many threads the pool lends, a large conversion gives the bytes of one task: blocks
// across tiles at odd offsets, into bytes and into bits, tiled and in one block.
TEST_F(FastBlitTest, LargeConversionsOnManyTasksMatchOneTask) {
  const SmallPieces small_pieces;
  const struct {
    IMAGETYPE from, to;
  } pairs[] = {{kImageRgb24, kImageGray8},
               {kImageGray8, kImageRgb24},
               {kImageCmyk32, kImageRgb24},
               {kImageRgb24, kImageRgb48},
               {kImageGray8, kImageBlackWhite1}};
  for (const auto& pair : pairs) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message() << pair.from << " to " << pair.to << " storage " << storage);
      PixelImage src(pair.from, 760, 540, storage);
      ASSERT_TRUE(src.created);
      src.Fill(Pattern);
      std::vector<std::uint8_t> one_task;
      // Limit 0 has to come first: its result is the reference for the other limits, and each pair
      // and storage starts with an empty one.
      for (const std::int32_t limit : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(::testing::Message() << "thread limit " << limit);
        ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
        PixelImage dst(pair.to, 770, 530, storage);
        ASSERT_TRUE(dst.created);
        // Each limit gets a new destination with the same fill, so the comparison also catches
        // writes outside the block.
        dst.Fill([](int x, int y, int b) { return std::uint8_t(x ^ y ^ b); });
        ASSERT_EQ(RIPFastBlit(&dst.image, 5, 3, 740, 520, &src.image, 9, 13), kFastBlitOk);
        if (limit == 0) {
          one_task = dst.Pixels();
        } else {
          ASSERT_EQ(dst.Pixels(), one_task);
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(FastBlitTest, RefusalsAndEmptyBlocks) {
  PixelImage a(kImageRgb24, 50, 50), b(kImageRgb24, 50, 50);
  EXPECT_EQ(RIPFastBlit(nullptr, 0, 0, 5, 5, &a.image, 0, 0), kFastBlitBadArgument);
  EXPECT_EQ(RIPFastBlit(&a.image, 0, 0, 5, 5, nullptr, 0, 0), kFastBlitBadArgument);
  // An image may not be its own source, even when the block would land on itself.
  EXPECT_EQ(RIPFastBlit(&a.image, 0, 0, 5, 5, &a.image, 0, 0), kFastBlitBadArgument);
  b.Fill(Pattern);
  a.Fill([](int, int, int) { return std::uint8_t(1); });
  const auto before = a.Pixels();
  EXPECT_EQ(RIPFastBlit(&a.image, 60, 0, 5, 5, &b.image, 0, 0), kFastBlitOk);
  // Source columns -10 to -6 are all outside the image, which counts as an empty copy and not as
  // an error.
  EXPECT_EQ(RIPFastBlit(&a.image, 0, 0, 5, 5, &b.image, -10, 0), kFastBlitOk);
  // Here dx + w is 2147483650, beyond 32 bits, as is the distance between the two offsets;
  // clipping has to survive both and find nothing to copy.
  EXPECT_EQ(RIPFastBlit(&a.image, INT32_MAX - 2, 0, 5, 5, &b.image, INT32_MIN, 0), kFastBlitOk);
  EXPECT_EQ(RIPFastBlit(&a.image, 0, 0, 0, 5, &b.image, 0, 0), kFastBlitOk);
  // One comparison covers the four empty copies, since a stray write by any of them would remain
  // in the image.
  EXPECT_EQ(a.Pixels(), before);
}

}  // namespace
}  // namespace rip::test
