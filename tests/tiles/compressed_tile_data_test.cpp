/*
 * Checks the compressed form in which a tile can be asked for, and what eviction does with it.
 * Both tests start a manager with compression on, lay out one row of grey tiles, and write pixels
 * between a write lock and its unlock before asking for the form. A form of exactly the tile's
 * size is raw pixels; a shorter one starts with two 16-bit words, method and predictor, followed
 * by the payload. Decode reverses this, so the result can be compared with pixels saved while the
 * lock was held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tiles/codec.h"
#include "tiles/tile_fixture.h"
#include "tiles/tile_manager.h"

namespace rip::test {
namespace {

using CompressedTileDataTest = TileStoreTest;

// A tile of 256 by 256 pixels at one byte each.
constexpr std::uint32_t kGrayTileBytes = 65536;

// The tile must be locked for writing, since its data pointer is used directly. Values rise from 0
// to 127 along a row and by one every 16 rows, so the largest is 142 and nothing wraps.
void WriteGradient(TILE& tile) {
  for (std::uint32_t i = 0; i < kGrayTileBytes; ++i) tile.data[i] = std::uint8_t(i % 256 / 2 + i / 4096);
}

// Decodes the compressed form of a tile back into its pixels.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& form, std::uint32_t size) {
  std::vector<std::uint8_t> pixels(kGrayTileBytes);
  // The size alone tells the two forms apart, so a coded form must never be exactly as long as the
  // pixels.
  if (size == kGrayTileBytes) {
    std::memcpy(pixels.data(), form.data(), size);  // raw, without a header
    return pixels;
  }
  std::uint16_t header[2];
  std::memcpy(header, form.data(), 4);
  EXPECT_NE(DecodeBlock(nullptr, pixels.data(), form.data() + 4, std::int32_t(size - 4), kGrayTileBytes,
                        kImageGray8, 256, header[0]),
            -1);
  // The second header word names the predictor that was used; without this step the result would
  // be residuals.
  UnpredictBlock(pixels.data(), 256, kImageGray8, kGrayTileBytes, header[1]);
  return pixels;
}

TEST_F(CompressedTileDataTest, AnswersTheColourTheCodeOrTheRawBytes) {
  ManagerOptions options;
  options.compress = true;
  ASSERT_TRUE(Start(options));
  TestImage image(kImageGray8, 256 * 4, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  // The 64 bytes beyond the raw size are spare room for the call to write in.
  std::vector<std::uint8_t> form(kGrayTileBytes + 64);
  std::uint32_t size = 0;
  EXPECT_EQ(RIPGetCompressedTileData(&image.Tile(0, 0), form.data(), &size), 0u);  // never held pixels

  CLR_COLORSPEC grey{};
  grey.model = kColorModelGray;
  grey.format = kColorSpecFormat;
  grey.components.bytes[0] = 9;
  ASSERT_EQ(RIPSetTileColor(&image.Tile(1, 0), &grey), 1u);
  ASSERT_EQ(RIPGetCompressedTileData(&image.Tile(1, 0), form.data(), &size), 1u);
  // Four bytes of header and twelve of colour.
  EXPECT_EQ(size, 16u);
  std::uint16_t header[2];
  std::memcpy(header, form.data(), 4);
  EXPECT_EQ(header[0], std::uint16_t(CompressionMethod::kSolid));
  // Past the header, the component bytes start 8 bytes into the colour, so the grey value sits at
  // 4 + 8.
  EXPECT_EQ(form[12], 9);

  TILE& noisy = image.Tile(2, 0);
  ASSERT_EQ(RIPTileLock(&noisy, kLockWrite), 1u);
  WritePattern(noisy, 4);
  RIPUnlockTile(&noisy);
  ASSERT_EQ(RIPGetCompressedTileData(&noisy, form.data(), &size), 1u);
  EXPECT_EQ(size, kGrayTileBytes);  // raw, since coding would not make it smaller
  ASSERT_EQ(RIPLockTileForRead(&noisy), 1u);
  EXPECT_EQ(std::memcmp(form.data(), noisy.data, kGrayTileBytes), 0);
  RIPUnlockTile(&noisy);

  TILE& smooth = image.Tile(3, 0);
  ASSERT_EQ(RIPTileLock(&smooth, kLockWrite), 1u);
  WriteGradient(smooth);
  // Copied before the unlock, while the data pointer is still good to read.
  std::vector<std::uint8_t> pixels(smooth.data, smooth.data + kGrayTileBytes);
  RIPUnlockTile(&smooth);
  ASSERT_EQ(RIPGetCompressedTileData(&smooth, form.data(), &size), 1u);
  EXPECT_LT(size, kGrayTileBytes / 2);
  EXPECT_EQ(Decode(form, size), pixels);
  ASSERT_EQ(RIPLockTileForRead(&smooth), 1u);
  EXPECT_EQ(std::memcmp(smooth.data, pixels.data(), kGrayTileBytes), 0);  // the predictor ran on a copy
  RIPUnlockTile(&smooth);
}

// Pixels must survive eviction by either way out: coded on disk, or reduced to a colour with no
// disk block at all.
TEST_F(CompressedTileDataTest, EvictionCompressesAndKeepsOneColourBlocksAsColours) {
  ManagerOptions options;
  options.compress = true;
  ASSERT_TRUE(Start(options));
  TestImage image(kImageGray8, 256 * 20, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  ASSERT_EQ(RIPTileLock(&image.Tile(0, 0), kLockWrite), 1u);
  WriteGradient(image.Tile(0, 0));
  std::vector<std::uint8_t> pixels(image.Tile(0, 0).data, image.Tile(0, 0).data + kGrayTileBytes);
  RIPUnlockTile(&image.Tile(0, 0));
  ASSERT_EQ(RIPTileLock(&image.Tile(1, 0), kLockWrite), 1u);
  std::memset(image.Tile(1, 0).data, 77, kGrayTileBytes);
  RIPUnlockTile(&image.Tile(1, 0));
  for (int c = 2; c < 20; ++c) {  // more than the budget holds: the first two are evicted
    ASSERT_EQ(RIPTileLock(&image.Tile(c, 0), kLockWrite), 1u);
    WritePattern(image.Tile(c, 0), std::uint64_t(c));
    RIPUnlockTile(&image.Tile(c, 0));
  }
  // The tile has lost its place in memory, so what follows reads the copy on disk.
  EXPECT_EQ(image.Tile(0, 0).block->slot, nullptr);
  ASSERT_NE(image.Tile(0, 0).block->disk, nullptr);
  EXPECT_LT(image.Tile(0, 0).block->disk->size, kGrayTileBytes);  // a smaller size class
  ASSERT_NE(RIPGetTileColor(&image.Tile(1, 0)), nullptr);         // one colour: never written
  EXPECT_EQ(image.Tile(1, 0).block->disk, nullptr);
  EXPECT_EQ(RIPGetTileColor(&image.Tile(1, 0))->components.bytes[0], 77);

  std::vector<std::uint8_t> form(kGrayTileBytes + 64);
  std::uint32_t size = 0;
  ASSERT_EQ(RIPGetCompressedTileData(&image.Tile(0, 0), form.data(), &size), 1u);  // the stored form
  EXPECT_EQ(Decode(form, size), pixels);
  // Locking brings the evicted tile back, and its pixels must be the ones written, with coding and
  // prediction undone.
  ASSERT_EQ(RIPLockTileForRead(&image.Tile(0, 0)), 1u);
  EXPECT_EQ(std::memcmp(image.Tile(0, 0).data, pixels.data(), kGrayTileBytes), 0);
  RIPUnlockTile(&image.Tile(0, 0));
  ASSERT_EQ(RIPLockTileForRead(&image.Tile(1, 0)), 1u);
  // This tile has no disk block, so its pixels can only be rebuilt from the colour 77.
  EXPECT_TRUE(HoldsByte(image.Tile(1, 0), 77));
  RIPUnlockTile(&image.Tile(1, 0));
}

}  // namespace
}  // namespace rip::test
