/*
 * Checks the ways of walking over the tiles of a rectangle against results worked out
 * independently. The older region calls and the TileWalk range are run over the same rectangles
 * and must deliver the same pieces in the same order, with tiles locked while visited and released
 * afterwards. Further tests cover walks by row and by column, writing to part of a tile, copying
 * and reading single pixels, and splitting a rectangle into bands for workers. Rectangles are
 * inclusive, with bottom as the smaller y, and random ones come from fixed seeds so that a failure
 * repeats.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tiles/tile_fixture.h"
#include "tiles/tile_walk.h"

namespace rip::test {
namespace {

using TileRegionTest = TileStoreTest;

constexpr IMAGETYPE kRecordTypes[] = {kImageRgb24,    kImageCmyk32,  kImageGray8,           kImageBlackWhite1,
                                      kImagePaletted, kImageLab24,   kImageRgb48,           kImageCmyk64,
                                      kImageGray16,   kImageFloat32, kImagePalettedShared8, kImageValue32,
                                      kImageSoftMask8};

bool Same(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The pieces a walk must visit, worked out tile by tile from the grid.
std::vector<RRECT> ExpectedPieces(const _rimage& image, const RRECT& rect) {
  // Pieces are listed from the bottom row up and from left to right, the order in which the walks
  // are expected to deliver them.
  std::vector<RRECT> pieces;
  for (std::int32_t r = 0; r < image.tile_rows; ++r) {
    for (std::int32_t c = 0; c < image.tile_columns; ++c) {
      // Fields go left, top, right, bottom. The far edges stop at the image: with 144-pixel tiles
      // and a width of 300, column 2 runs from 288 to min(432, 300) - 1 = 299.
      RRECT tile{c * image.tile_width, std::min((r + 1) * image.tile_height, image.height) - 1,
                 std::min((c + 1) * image.tile_width, image.width) - 1, r * image.tile_height};
      RRECT piece{std::max(tile.left, std::max(rect.left, 0)), std::min(tile.top, rect.top),
                  std::min(tile.right, rect.right), std::max(tile.bottom, std::max(rect.bottom, 0))};
      // As edges are inclusive, a piece with equal edges is one pixel wide and still counts; only
      // crossed edges mean that the tile is missed.
      if (piece.left <= piece.right && piece.bottom <= piece.top) pieces.push_back(piece);
    }
  }
  return pieces;
}

TEST_F(TileRegionTest, WalksMatchTheGridForEveryTypeAndRandomRectangles) {
  ASSERT_TRUE(Start());
  std::mt19937 random(11);
  for (IMAGETYPE type : kRecordTypes) {
    SCOPED_TRACE(type);
    const TileGeometry geometry = TileGeometryOf(type);
    // A few pixels short of 3 x 2 whole tiles, so the last column and the top row are only partly
    // filled for each type.
    TestImage image(type, geometry.width * 3 - 5, geometry.height * 2 - 3);
    ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
    // One region object serves all twelve trials, which also tests that an ended walk leaves it
    // ready for the next.
    TILEREGION* region = RIPCreateTileParser();
    for (int trial = 0; trial < 12; ++trial) {
      const std::int32_t w = image.image.width;
      const std::int32_t h = image.image.height;
      // Gives -20 to w + 19, so rectangles can hang over either side. The cast comes before the
      // subtraction because the random value is unsigned and would wrap.
      std::int32_t x0 = std::int32_t(random() % (w + 40)) - 20;
      std::int32_t x1 = std::int32_t(random() % (w + 40)) - 20;
      std::int32_t y0 = std::int32_t(random() % (h + 40)) - 20;
      std::int32_t y1 = std::int32_t(random() % (h + 40)) - 20;
      const RRECT rect{std::min(x0, x1), std::max(y0, y1), std::max(x0, x1), std::min(y0, y1)};
      const std::vector<RRECT> expected = ExpectedPieces(image.image, rect);

      std::vector<RRECT> seen;
      // The first call locks and returns the first tile, and later calls move on until null. A
      // rectangle that misses the image gives null at once, and the walk still has to be ended.
      for (TILE* tile = RIPInitTileRegion(region, &image.image, &rect, kLockRead, kTileWalkTiles); tile;
           tile = RIPGetNextTileGroup(region)) {
        EXPECT_EQ(RIPIsTileLocked(tile), 1u);
        RRECT group;
        RIPGetTileGroupBBox(region, &group);
        seen.push_back(group);
      }
      EXPECT_EQ(RIPUninitTileRegion(region), 1u);
      // Must be fatal, because the loop below uses the same index for both lists.
      ASSERT_EQ(seen.size(), expected.size());
      for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(Same(seen[i], expected[i]));

      std::size_t pieces = 0;
      TileWalk walk(image.image, rect, kLockRead);
      for (const TilePiece& piece : walk) {
        ASSERT_LT(pieces, expected.size());
        EXPECT_TRUE(Same(piece.rect, expected[pieces]));
        // Row takes a y of the image, while the older call wants coordinates inside the tile, so
        // the tile's own corner is subtracted.
        EXPECT_EQ(piece.Row(piece.rect.bottom),
                  RIPGetTileDataPtr(&image.image, piece.tile, piece.rect.left - piece.tile->rect.left,
                                    piece.rect.bottom - piece.tile->rect.bottom));
        ++pieces;
      }
      // The loop ends in the same way after the last tile and after a failed lock; this tells the
      // two apart.
      EXPECT_TRUE(walk.Succeeded());
      EXPECT_EQ(pieces, expected.size());
    }
    // After both kinds of walk no tile may still be locked, or it would be held in memory for
    // good.
    for (std::int32_t r = 0; r < image.image.tile_rows; ++r) {
      for (std::int32_t c = 0; c < image.image.tile_columns; ++c) EXPECT_EQ(image.Tile(c, r).lock_count, 0);
    }
    RIPDestroyTileParser(region);
  }
}

TEST_F(TileRegionTest, OrdersErrorsAndCounts) {
  ASSERT_TRUE(Start());
  TestImage image(kImageRgb24, 300, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  TILEREGION* region = RIPCreateTileParser();
  const RRECT all{0, 199, 299, 0};
  std::vector<TILE*> bottom_up;
  for (TILE* t = RIPInitTileRegion(region, &image.image, &all, kLockRead, kTileWalkTiles); t;
       t = RIPGetNextTileGroup(region)) {
    bottom_up.push_back(t);
  }
  EXPECT_EQ(bottom_up, (std::vector<TILE*>{&image.Tile(0, 0), &image.Tile(1, 0), &image.Tile(2, 0),
                                           &image.Tile(0, 1), &image.Tile(1, 1), &image.Tile(2, 1)}));
  EXPECT_EQ(RIPGetNumTilesInRegion(region), 6);
  std::vector<TILE*> top_down;
  // Starts again from the top on the same region without ending the first walk, so one end call
  // covers both. Rows are reversed, while columns still go from left to right.
  for (TILE* t = RIPInitTopToBottomTraversal(region); t; t = RIPGetNextTileGroupTopToBottom(region)) {
    top_down.push_back(t);
  }
  EXPECT_EQ(top_down, (std::vector<TILE*>{&image.Tile(0, 1), &image.Tile(1, 1), &image.Tile(2, 1),
                                          &image.Tile(0, 0), &image.Tile(1, 0), &image.Tile(2, 0)}));
  EXPECT_EQ(RIPUninitTileRegion(region), 1u);
  EXPECT_EQ(RIPUninitTileRegion(region), 0u);  // ended twice

  const RRECT outside{400, 50, 500, 10};
  EXPECT_EQ(RIPInitTileRegion(region, &image.image, &outside, kLockRead, kTileWalkTiles), nullptr);
  // Null alone does not mean failure: the error field tells an empty walk from a broken one. An
  // empty walk also has to be ended.
  EXPECT_EQ(region->error, kTileRegionOk);
  EXPECT_EQ(RIPGetNumTilesInRegion(region), 1);
  EXPECT_EQ(RIPUninitTileRegion(region), 1u);

  // By tile rows: every tile of a row is locked at once.
  TILE* row = RIPInitTileRegion(region, &image.image, &all, kLockRead, kTileWalkRows);
  ASSERT_EQ(row, &image.Tile(0, 0));
  EXPECT_EQ(image.Tile(2, 0).lock_count, 1);
  // Moving on releases the whole row before and locks the next one. The returned tile is the
  // leftmost, standing for its row.
  ASSERT_EQ(RIPGetNextTileGroup(region), &image.Tile(0, 1));
  EXPECT_EQ(image.Tile(2, 0).lock_count, 0);
  EXPECT_EQ(image.Tile(2, 1).lock_count, 1);
  EXPECT_EQ(RIPGetNextTileGroup(region), nullptr);
  EXPECT_EQ(RIPUninitTileRegion(region), 1u);
  EXPECT_EQ(RIPUninitTileRegion(region), 0u);

  // By tile columns.
  TILEREGION columns{};
  BeginTileColumnWalk(columns, &image.image, all, kLockRead);
  // 150 / 144 gives column 1. The tiles of both rows are locked, and the bottom one is returned.
  ASSERT_EQ(GetTileColumnAtX(columns, 150), &image.Tile(1, 0));
  EXPECT_EQ(image.Tile(1, 1).lock_count, 1);
  EXPECT_EQ(GetTileColumnAtX(columns, 450), nullptr);  // past the last column
  // The failed lookup at 450 did not move the walk: the next column is still counted from column
  // 1.
  ASSERT_EQ(NextTileColumnInWalk(columns), &image.Tile(2, 0));
  EXPECT_EQ(image.Tile(1, 1).lock_count, 0);
  EXPECT_TRUE(EndTileColumnWalk(columns));
  EXPECT_EQ(image.Tile(2, 1).lock_count, 0);
  RIPDestroyTileParser(region);
}

TEST_F(TileRegionTest, WriteOnlyWalkKeepsThePixelsOfPartlyCoveredTiles) {
  ASSERT_TRUE(Start());
  TestImage image(kImageGray8, 768, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(RIPLockTile(&image.Tile(c, 0)), 1u);
    WritePattern(image.Tile(c, 0), c);
    RIPUnlockTile(&image.Tile(c, 0));
  }
  const RRECT middle{100, 255, 600, 0};  // parts of tiles 0 and 2, all of tile 1
  // The walk is a temporary that lives until the loop ends. Its lock asks for writing only, so
  // tiles covered in part need their old pixels kept, whereas tile 1 is overwritten entirely.
  for (TilePiece piece : TileWalk(image.image, middle, kLockWrite)) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      std::memset(piece.Row(y), 1, piece.Width());
  }
  // Tile 1 has no untouched pixels to compare.
  for (int c : {0, 2}) {
    TILE& tile = image.Tile(c, 0);
    ASSERT_EQ(RIPLockTileForRead(&tile), 1u);
    // The written part ends at 600, and tile 2 starts at 512, so its last written column is 88 and
    // the old pattern must resume at 89.
    const std::int32_t keep_from = c == 0 ? 0 : 89;  // the untouched columns of the tile
    const std::int32_t keep_to = c == 0 ? 99 : 255;
    for (std::int32_t y = 0; y < 256; ++y) {
      for (std::int32_t x = keep_from; x <= keep_to; ++x) {
        ASSERT_EQ(tile.data[y * 256 + x], PatternByte(std::uint64_t(c), std::uint32_t(y * 256 + x)));
      }
    }
    RIPUnlockTile(&tile);
  }
}

TEST_F(TileRegionTest, CopyFromTilesAndCursorMatchThePixels) {
  ASSERT_TRUE(Start());
  TestImage image(kImageRgb24, 400, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  for (std::int32_t r = 0; r < 2; ++r) {
    for (std::int32_t c = 0; c < 3; ++c) {
      ASSERT_EQ(RIPTileLock(&image.Tile(c, r), kLockWrite), 1u);
      WritePattern(image.Tile(c, r), std::uint64_t(r * 3 + c));
      RIPUnlockTile(&image.Tile(c, r));
    }
  }
  // The expected byte, worked out from the grid alone: tiles of 144 x 151 pixels, rows of 432
  // bytes and three columns of tiles. Pixel (150, 160) is in tile (1, 1), seed 4, at 9 x 432 + 6 x
  // 3 = 3906.
  auto model = [](std::int32_t x, std::int32_t y, int channel) {
    const std::int32_t c = x / 144;
    const std::int32_t r = y / 151;
    return PatternByte(std::uint64_t(r * 3 + c),
                       std::uint32_t((y - r * 151) * 432 + (x - c * 144) * 3 + channel));
  };
  std::vector<std::uint8_t> row(400 * 3);
  // Starts at x 10 and takes 390 pixels, ending exactly at the row's last pixel. At y 160 the row
  // passes through all three tiles of the upper row.
  ASSERT_EQ(RIPTILECopyFromTiles(row.data(), 10, 160, 390, &image.image), 1u);
  for (std::int32_t x = 10; x < 400; ++x) {
    for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(row[(x - 10) * 3 + ch], model(x, 160, ch));
  }
  // One pixel more would reach 401 of 400. The call refuses the whole request instead of cutting
  // it short.
  EXPECT_EQ(RIPTILECopyFromTiles(row.data(), 10, 160, 391, &image.image), 0u);  // beyond the row
  EXPECT_EQ(RIPTILECopyFromTiles(row.data(), 0, 200, 1, &image.image), 0u);

  PixelCursor cursor(image.image, kLockRead);
  std::mt19937 random(5);
  for (int i = 0; i < 500; ++i) {
    const std::int32_t x = std::int32_t(random() % 400);
    const std::int32_t y = std::int32_t(random() % 200);
    // Random jumps make the cursor change tiles often and in both directions. The pointer is used
    // before the next call to At.
    const std::uint8_t* pixel = cursor.At(x, y);
    ASSERT_NE(pixel, nullptr);
    ASSERT_EQ(pixel[2], model(x, y, 2));
  }
  // A position outside gives null but is no lasting error, as the release still succeeds.
  EXPECT_EQ(cursor.At(400, 0), nullptr);
  EXPECT_TRUE(cursor.Release());
}

TEST(TileBandsTest, BandsCoverTheRectangleInWholeTiles) {
  // Only the tile size is filled in, since the band functions work from the grid and need no
  // pixels.
  _rimage image{};
  image.tile_width = 128;
  image.tile_height = 64;
  TILEBANDDIRECTION direction{};
  const RRECT five_by_four{0, 4 * 64 - 1, 5 * 128 - 1, 0};
  // Two workers can share the 4 tile rows. Five cannot each have one, so the split turns to the 5
  // columns; no workers at all gives 0.
  EXPECT_EQ(RIPGetMaxBands(&direction, 2, &five_by_four, &image), 4);
  EXPECT_EQ(direction, kBandsAlongY);
  EXPECT_EQ(RIPGetMaxBands(&direction, 5, &five_by_four, &image), 5);
  EXPECT_EQ(direction, kBandsAlongX);
  EXPECT_EQ(RIPGetMaxBands(&direction, 0, &five_by_four, &image), 0);

  std::mt19937 random(23);
  for (int trial = 0; trial < 300; ++trial) {
    const std::int32_t left = std::int32_t(random() % 1000);
    const std::int32_t bottom = std::int32_t(random() % 1000);
    // The height and width come from 0 to 899 steps past the corner, so there is at least one
    // pixel. Braces fix the order of the random calls, which keeps the sequence repeatable.
    const RRECT rect{left, bottom + std::int32_t(random() % 900), left + std::int32_t(random() % 900),
                     bottom};
    const std::int32_t n = 1 + std::int32_t(random() % 6);
    const std::int32_t max = RIPGetMaxBands(&direction, n, &rect, &image);
    const bool along_y = direction == kBandsAlongY;
    const std::int32_t size = along_y ? 64 : 128;
    // The first position not yet covered. Each band that is not empty has to begin exactly here,
    // which rules out gaps and overlaps.
    std::int32_t next = along_y ? rect.bottom : rect.left;
    for (std::int32_t i = 0; i < n; ++i) {
      RRECT band;
      RIPGetBand(i, n, max, direction, &band, &rect, &image);
      const std::int32_t low = along_y ? band.bottom : band.left;
      const std::int32_t high = along_y ? band.top : band.right;
      if (high < low) continue;  // an empty band when there are fewer tiles than workers
      EXPECT_EQ(low, next);
      // Inner borders lie on tile edges, so two workers never share a tile. With a size of 64 and
      // a start at 100, the first band may end at 127 and the next begins at 128.
      if (low != (along_y ? rect.bottom : rect.left)) {
        EXPECT_EQ(low % size, 0);
      }
      // Only the last band may stop inside a tile, at the rectangle's own edge.
      if (i < n - 1) {
        EXPECT_EQ((high + 1) % size, 0);
      }
      // Across the split direction a band keeps the full extent of the rectangle.
      EXPECT_EQ(along_y ? band.left : band.bottom, along_y ? rect.left : rect.bottom);
      EXPECT_EQ(along_y ? band.right : band.top, along_y ? rect.right : rect.top);
      next = high + 1;
    }
    EXPECT_EQ(next, (along_y ? rect.top : rect.right) + 1);
  }

  image.memory_type = kMemoryTiled;
  const RRECT in{10, 20, 30, 5};
  RRECT out;
  // Tiles are now 128 pixels both ways. The image's width and height are still 0, so the result is
  // rounded to whole tiles without being cut to the image.
  image.tile_height = 128;
  RIPExpandRectToTileBoundaries(&out, &in, &image);
  EXPECT_TRUE(Same(out, RRECT{0, 127, 127, 0}));
}

}  // namespace
}  // namespace rip::test
