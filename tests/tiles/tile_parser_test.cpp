/*
 * Runs the tile parser over images whose bytes can be computed from a seed, and checks what its
 * callbacks are handed. A test fills the tiles, sets up the parser's entries, points a global
 * record at its own results and calls Parse. The callbacks compare the data with the model and
 * count cells and errors in the record, which the test examines once Parse has returned. The order
 * of images in the record has to match the parser's entries, because callbacks use one index for
 * both.
 */
#include "rip/tile_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "rip/library.h"
#include "support/small_pieces.h"
#include "tiles/tile_block.h"
#include "tiles/tile_fixture.h"

namespace rip::test {
namespace {

// The parser's two halves run as tasks, so the library itself is started.
class TileParserTest : public TileStoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  // The tile store is taken down first, while the library it runs on is still up.
  void TearDown() override {
    TileStoreTest::TearDown();
    RIPShutdown();
  }
};

// Fills every tile of a tiled image with its pattern, numbered from `first_seed`.
void FillTiles(TestImage& image, std::uint64_t first_seed) {
  // A fatal assertion in here only leaves this helper, not the calling test. Seeds run row by row:
  // a 600 x 300 grey image has 3 x 2 tiles and uses first_seed to first_seed + 5.
  for (std::int32_t r = 0; r < image.image.tile_rows; ++r) {
    for (std::int32_t c = 0; c < image.image.tile_columns; ++c) {
      TILE& tile = image.Tile(c, r);
      ASSERT_EQ(RIPTileLock(&tile, kLockWrite), 1u);
      WritePattern(tile, first_seed + std::uint64_t(r * image.image.tile_columns + c));
      RIPUnlockTile(&tile);
    }
  }
}

// The byte of pixel (x, y), channel `byte`, of an image filled by FillTiles.
std::uint8_t ModelByte(const _rimage& image, std::uint64_t first_seed, std::int32_t x, std::int32_t y,
                       std::int32_t byte) {
  // Finds the tile, then the byte's place within it. For grey pixel (300, 10) and first seed 10
  // this is column 1, row 0, so seed 11 and byte 10 x 256 + 44 = 2604.
  const std::int32_t c = x / image.tile_width;
  const std::int32_t r = y / image.tile_height;
  // Despite its name, bits_per_plane serves here as the size of a whole pixel, the step from one
  // pixel to the next.
  const std::int32_t bytes_per_pixel = std::int32_t(image.bits_per_plane) / 8;
  const std::uint32_t pitch = TileGeometryOf(image.type).bytes_per_row;
  return PatternByte(first_seed + std::uint64_t(r * image.tile_columns + c),
                     std::uint32_t((y - r * image.tile_height) * std::int32_t(pitch) +
                                   (x - c * image.tile_width) * bytes_per_pixel + byte));
}

// What the callbacks found. They only count, and the test thread does the asserting after the
// walk.
struct Seen {
  std::vector<_rimage*> images;
  std::vector<std::uint64_t> seeds;
  std::int64_t pixels = 0;
  int cells = 0;
  int wrong = 0;
  int workers = 0;
  // Cells in which a tile's lock count was not exactly one, judged only outside the worker thread.
  int locks_seen_twice = 0;
};
// Points to a local record of the running test, so it must be set before each Parse.
Seen* seen = nullptr;

std::mutex seen_mutex;  // the two halves call back from two threads at once

// Compares the cell with the model for each recorded image. Returning 0 lets the walk go on; any
// failure shows up only in the counters.
int32_t CheckCell(IRIPTileParser*, IRIPTileParserCallbackInfo* info) {
  std::lock_guard lock(seen_mutex);
  int32_t width = 0, height = 0;
  uint32_t worker = 0;
  info->GetWidth(&width);
  info->GetHeight(&height);
  info->GetWorkerFlag(&worker);
  seen->workers += int(worker);
  ++seen->cells;
  seen->pixels += std::int64_t{width} * height;
  for (std::uint32_t i = 0; i < seen->images.size(); ++i) {
    std::uint8_t* data = nullptr;
    uint32_t pitch = 0, bits = 0, bytes = 0;
    int32_t x = 0, y = 0;
    TILE* tile = nullptr;
    // The data pointer already stands at the cell's lowest left pixel, whose image coordinates are
    // x and y, so dx and dy count from there.
    info->GetData(i, &data);
    info->GetBytesPerRow(i, &pitch);
    info->GetPixelSize(i, &bits, &bytes);
    info->GetX(i, &x);
    info->GetY(i, &y);
    info->GetTile(i, &tile);
    // Two halves may both hold a tile on their border, and read its count unlocked: look only
    // in a walk on one thread.
    if (!worker && tile && tile->lock_count != 1) ++seen->locks_seen_twice;
    // Samples every seventh row and every fifth pixel, first byte only. The cell's own corner is
    // always among them, which catches a wrong starting pointer.
    for (std::int32_t dy = 0; dy < height; dy += 7) {
      for (std::int32_t dx = 0; dx < width; dx += 5) {
        const std::uint8_t got = data[std::int64_t(dy) * pitch + std::int64_t(dx) * bytes];
        if (got != ModelByte(*seen->images[i], seen->seeds[i], x + dx, y + dy, 0)) ++seen->wrong;
      }
    }
  }
  return 0;
}

TEST_F(TileParserTest, CellsFollowEveryGridAndPointIntoTheTiles) {
  const SmallPieces small_pieces;
  ASSERT_TRUE(Start());
  TestImage grey(kImageGray8, 600, 300);
  TestImage rgb(kImageRgb24, 500, 400);
  ASSERT_TRUE(CreateImageTiles(grey.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(rgb.image, kStorageTiled, nullptr, 0));
  FillTiles(grey, 10);
  FillTiles(rgb, 50);
  for (bool multithread : {false, true}) {
    IRIPTileParser* parser = nullptr;
    ASSERT_EQ(RIPCreateTileParser2(&parser, 2), 0u);
    parser->SetWidth(450);
    parser->SetHeight(260);
    parser->SetCallback(CheckCell);
    parser->SetMultithread(multithread);
    parser->SetImage(0, &grey.image);
    parser->SetReadOnly(0, 1);
    // Entry 1 is not marked read-only, so it is the image the parser treats as written; entry 0 is
    // only read.
    parser->SetImage(1, &rgb.image);
    // Region pixel (0, 0) is pixel (30, 20) of the RGB image, while the grey one stays unmoved.
    // The two grids therefore cross at different places.
    parser->SetOffsetX(1, 30);
    parser->SetOffsetY(1, 20);
    Seen record;
    record.images = {&grey.image, &rgb.image};
    record.seeds = {10, 50};
    seen = &record;
    // A value Parse never leaves on success, so the check below shows that the status was really
    // stored.
    uint32_t status = 99;
    EXPECT_EQ(parser->Parse(nullptr, &status), RIP_S_OK);
    EXPECT_EQ(status, 0u);
    // Cells that overlapped or left gaps would change this sum of 117000 pixels.
    EXPECT_EQ(record.pixels, 450 * 260);
    EXPECT_EQ(record.wrong, 0);
    // Grey tiles split x at 256, RGB ones at 144 and 288 (moved by 30): columns 0-113,
    // 114-255, 256-257, 258-401, 402-449; rows split at 151 - 20 and 256. Tasks are cut on
    // the tile edges of the image written, so they add no cells.
    EXPECT_EQ(record.cells, 5 * 3);
    // The flag must be seen with multithreading on and must stay unset with it off.
    EXPECT_EQ(record.workers > 0, multithread);
    EXPECT_EQ(parser->Release(), 0u);
  }
}

// Any value other than 0 ends the walk; the 7 should come back as the status of Parse.
int32_t StopWithSeven(IRIPTileParser*, IRIPTileParserCallbackInfo*) { return 7; }
int32_t CountCell(IRIPTileParser*, IRIPTileParserCallbackInfo* info) {
  std::lock_guard lock(seen_mutex);
  // Starts at 99 so that a call which stores nothing is counted as wrong.
  uint32_t bytes = 99;
  std::uint8_t* data = nullptr;
  info->GetBytesPerRow(0, &bytes);
  info->GetData(0, &data);
  // A tile of one colour is handed over with a row step of 0, so every row reads the same bytes.
  // The whole condition adds at most one per cell.
  seen->wrong += bytes != 0 || !data || data[0] != 42;
  ++seen->cells;
  return 0;
}

TEST_F(TileParserTest, StopsEmptyRegionsSolidTilesAndBadArguments) {
  ASSERT_TRUE(Start());
  CLR_COLORSPEC grey_42{};
  grey_42.model = kColorModelGray;
  grey_42.format = kColorSpecFormat;
  grey_42.components.bytes[0] = 42;
  TestImage image(kImageGray8, 512, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, &grey_42, 0));

  IRIPTileParser* parser = nullptr;
  EXPECT_EQ(RIPCreateTileParser2(nullptr, 1), std::uint32_t(kParserBadArgument));
  EXPECT_EQ(RIPCreateTileParser2(&parser, 0), std::uint32_t(kParserBadArgument));
  ASSERT_EQ(RIPCreateTileParser2(&parser, 1), 0u);
  uint32_t status = 0;
  // The number of entries is fixed at creation here, and setting it again is refused even with the
  // same number.
  EXPECT_EQ(parser->SetImageCount(1, &status), RIP_E_FAIL);
  EXPECT_EQ(status, std::uint32_t(kParserBadArgument));
  EXPECT_EQ(parser->SetImage(1, &image.image), RIP_E_FAIL);
  void* same = nullptr;
  // A successful query adds a reference and the refused one below does not, so the Release after
  // them leaves exactly one.
  EXPECT_EQ(parser->QueryInterface(kIID_IRIPTileParser, &same), RIP_S_OK);
  EXPECT_EQ(same, parser);
  EXPECT_EQ(parser->QueryInterface(kIID_IRIPTileParserCallbackInfo, &same), RIP_E_NOINTERFACE);
  EXPECT_EQ(parser->Release(), 1u);

  parser->SetImage(0, &image.image);
  parser->SetReadOnly(0, 1);
  // Asks for one-colour tiles as they are. Without this the callback could not expect a row step
  // of 0, and reading might turn the tile into pixels.
  parser->SetColorSpecRead(0, 1);
  parser->SetWidth(512);
  parser->SetHeight(256);
  parser->SetCallback(CountCell);
  Seen record;
  seen = &record;
  EXPECT_EQ(parser->Parse(nullptr, &status), RIP_S_OK);
  EXPECT_EQ(record.cells, 2);
  EXPECT_EQ(record.wrong, 0);
  EXPECT_NE(RIPGetTileColor(&image.Tile(1, 0)), nullptr);  // still one colour

  parser->SetCallback(StopWithSeven);
  EXPECT_EQ(parser->Parse(nullptr, &status), RIP_E_FAIL);
  EXPECT_EQ(status, 7u);

  // The callback is still StopWithSeven, so a single visited cell would make Parse fail. Success
  // shows that none was visited, and the parser's width is cut to 0.
  parser->SetOffsetX(0, 600);  // the region misses the image
  EXPECT_EQ(parser->Parse(nullptr, &status), RIP_S_OK);
  int32_t width = -1;
  parser->GetWidth(&width);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(parser->Release(), 0u);
}

TEST_F(TileParserTest, TwoEntriesOnOneImageLockEachTileOnce) {
  ASSERT_TRUE(Start());
  TestImage image(kImageGray8, 512, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  FillTiles(image, 3);
  TestImage copy(kImageGray8, 512, 256);
  // With the blocks shared, preparing entry 1 for writing must not leave entry 0 looking at
  // different bytes. Both entries are compared with the same pattern.
  ASSERT_TRUE(DuplicateImageTiles(nullptr, copy.image, image.image));  // every block shared
  IRIPTileParser* parser = nullptr;
  ASSERT_EQ(RIPCreateTileParser2(&parser, 2), 0u);
  parser->SetWidth(512);
  parser->SetHeight(256);
  parser->SetImage(0, &image.image);
  parser->SetReadOnly(0, 1);
  parser->SetImage(1, &image.image);
  parser->SetCallback(CheckCell);
  Seen record;
  record.images = {&image.image, &image.image};
  record.seeds = {3, 3};
  seen = &record;
  uint32_t status = 99;
  EXPECT_EQ(parser->Parse(nullptr, &status), RIP_S_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(record.cells, 2);
  EXPECT_EQ(record.wrong, 0);
  // Two entries refer to the tile, yet its count stays at one during the callback.
  EXPECT_EQ(record.locks_seen_twice, 0);
  parser->Release();
}

// The edges are inclusive and bottom is the smaller y, so a cell from 0 to 255 grows to -2 to 257
// both ways.
int32_t GrowByTwo(const RRECT* nominal, uintptr_t, RRECT* area) {
  *area = RRECT{nominal->left - 2, nominal->top + 2, nominal->right + 2, nominal->bottom - 2};
  return 0;
}

// Entry 1 holds a copy of the cell grown by two pixels: the image's pixels where it lies
// inside the image, zeros (or nothing, when clipped) outside.
int32_t CheckGrownCopy(IRIPTileParser*, IRIPTileParserCallbackInfo* info) {
  std::lock_guard lock(seen_mutex);
  RRECT area;
  std::uint8_t* data = nullptr;
  uint32_t pitch = 0;
  // The area is in image coordinates and may start below zero. The copy's first byte belongs to
  // its left bottom pixel, so an area from -2 has pixel (0, 0) at 2 x pitch + 2.
  info->GetArea(1, &area);
  info->GetData(1, &data);
  info->GetBytesPerRow(1, &pitch);
  ++seen->cells;
  const _rimage& image = *seen->images[0];
  for (std::int32_t y = area.bottom; y <= area.top; ++y) {
    for (std::int32_t x = area.left; x <= area.right; ++x) {
      // Must be tested before the model is asked, since ModelByte has no tile for a pixel outside
      // the image.
      const bool inside = x >= 0 && y >= 0 && x < image.width && y < image.height;
      const std::uint8_t expected = inside ? ModelByte(image, seen->seeds[0], x, y, 0) : 0;
      seen->wrong += data[std::int64_t(y - area.bottom) * pitch + (x - area.left)] != expected;
    }
  }
  return 0;
}

TEST_F(TileParserTest, AreaCallbacksGetCopiesOfTheirArea) {
  ASSERT_TRUE(Start());
  TestImage image(kImageGray8, 300, 300);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  FillTiles(image, 20);
  // Unclipped, the upper right cell's area reaches 301, two pixels past the image; clipped, it
  // ends at 299. The same callback serves both, as it follows the area it is given.
  for (uint32_t clip : {0u, 1u}) {
    IRIPTileParser* parser = nullptr;
    ASSERT_EQ(RIPCreateTileParser2(&parser, 2), 0u);
    parser->SetWidth(300);
    parser->SetHeight(300);
    parser->SetMultithread(0);
    parser->SetImage(0, &image.image);
    parser->SetReadOnly(0, 1);
    parser->SetImage(1, &image.image);
    parser->SetAreaCallback(1, GrowByTwo);
    parser->SetClipArea(1, clip);
    parser->SetCallback(CheckGrownCopy);
    Seen record;
    // One image is enough although the parser has two entries: the callback looks only at entry 1
    // and takes its model from the first record.
    record.images = {&image.image};
    record.seeds = {20};
    seen = &record;
    uint32_t status = 99;
    EXPECT_EQ(parser->Parse(nullptr, &status), RIP_S_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(record.cells, 4);  // the grey tiles split the region at 256 both ways
    EXPECT_EQ(record.wrong, 0);
    parser->Release();
  }
}

}  // namespace
}  // namespace rip::test
