/*
 * Exercises tile locks on a running manager: sharing of blocks, copying before a write, waiting,
 * memory limits and loading on demand. Tests create an image's storage, lock a tile, look at its
 * pixels or colour and unlock it again. Blocks are shared through a start colour, a duplicate or
 * ShareTileBlock, and a write through one tile must not show in another. Pixels may be touched
 * only between a lock and its unlock. The load test also needs LoadTile and its two counters,
 * which outlive a single test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tiles/tile_fixture.h"
#include "tiles/tile_manager.h"

namespace rip::test {
namespace {

using TileLockTest = TileStoreTest;

// An RGB tile is 144 pixels wide and 151 rows high, with 144 * 3 = 432 bytes a row and no padding.
// The tile must be locked for its pixels, otherwise the answer is false.
bool HoldsRgb(const TILE& tile, const CLR_COLORSPEC& color) {
  if (!tile.data) return false;
  for (std::uint32_t row = 0; row < 151; ++row) {
    for (std::uint32_t x = 0; x < 144; ++x) {
      if (std::memcmp(tile.data + row * 432 + x * 3, color.components.bytes, 3) != 0) return false;
    }
  }
  return true;
}

TEST_F(TileLockTest, StartColourSharesOneSolidBlockUntilATileIsWritten) {
  ASSERT_TRUE(Start());
  const CLR_COLORSPEC color = Rgb(10, 20, 30);
  // 300 x 200 pixels need three columns and two rows of 144 x 151 tiles, the six tiles the loops
  // below visit.
  TestImage image(kImageRgb24, 300, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, &color, 0));
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.Tile(c, r).block, image.Tile(0, 0).block);
  }
  TILE& first = image.Tile(0, 0);
  ASSERT_EQ(RIPLockTileForColorSpecRead(&first), 1u);
  EXPECT_EQ(first.data, nullptr);  // a colour, no pixels
  ASSERT_NE(RIPGetTileColor(&first), nullptr);
  EXPECT_TRUE(IsSameColorSpec(*RIPGetTileColor(&first), color));
  EXPECT_EQ(RIPUnlockTile(&first), 1u);
  // The block that just gave only a colour must now supply real pixels of that colour.
  ASSERT_EQ(RIPLockTileForRead(&first), 1u);
  EXPECT_TRUE(HoldsRgb(first, color));
  EXPECT_EQ(RIPUnlockTile(&first), 1u);

  TILE& written = image.Tile(1, 0);
  ASSERT_EQ(RIPLockTile(&written), 1u);
  // The other five tiles still use the old block, so the writer must have received one of its own.
  EXPECT_NE(written.block, first.block);
  EXPECT_TRUE(HoldsRgb(written, color));  // the copy starts with the colour
  WritePattern(written, 7);
  EXPECT_EQ(RIPUnlockTile(&written), 1u);
  // Once pixels are written the tile no longer has a single colour, while a tile still on the
  // shared block keeps its own.
  EXPECT_EQ(RIPGetTileColor(&written), nullptr);
  EXPECT_NE(RIPGetTileColor(&image.Tile(2, 1)), nullptr);
  ASSERT_EQ(RIPLockTileForRead(&written), 1u);
  EXPECT_TRUE(HoldsPattern(written, 7));
  EXPECT_EQ(RIPUnlockTile(&written), 1u);
}

TEST_F(TileLockTest, WhiteReadsTheSharedMemoryAndWritesCopyIt) {
  ASSERT_TRUE(Start());
  const CLR_COLORSPEC white = Rgb(255, 255, 255);
  TestImage image(kImageRgb24, 200, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, &white, 0));
  TILE& tile = image.Tile(0, 0);
  EXPECT_TRUE(tile.block->flags & kBlockPermanent);
  ASSERT_EQ(RIPLockTileForRead(&tile), 1u);
  // The tile points straight into memory that the cache owns, without a copy. A write through this
  // pointer would change every other tile reading it, which is why writers must get another block.
  EXPECT_EQ(tile.data, TileManager()->cache.ones_slot->memory);
  EXPECT_EQ(RIPUnlockTile(&tile), 1u);
  // Even the last tile holding a fixed block copies it before it writes.
  TestImage one(kImageRgb24, 100, 151);
  // 100 x 151 pixels fit into one tile, so no second tile of this image shares the block and
  // forces a copy.
  ASSERT_TRUE(CreateImageTiles(one.image, kStorageTiled, &white, 0));
  ASSERT_EQ(RIPLockTile(&one.Tile(0, 0)), 1u);
  // One row of zeros is enough: had it gone into the shared memory, the check of `tile` below
  // would find it.
  std::memset(one.Tile(0, 0).data, 0, 432);
  EXPECT_EQ(RIPUnlockTile(&one.Tile(0, 0)), 1u);
  EXPECT_TRUE(HoldsByte(
      *[&] {
        // The lock is taken inside the argument so that `data` is set before HoldsByte reads it.
        // The unlock after the check belongs to this lock.
        RIPLockTileForRead(&tile);
        return &tile;
      }(),
      0xFF));
  RIPUnlockTile(&tile);
}

TEST_F(TileLockTest, DuplicateSharesBlocksAndWritesStayOnTheirSide) {
  ASSERT_TRUE(Start());
  TestImage source(kImageGray8, 600, 300);
  ASSERT_TRUE(CreateImageTiles(source.image, kStorageTiled, nullptr, 0));
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(RIPTileLock(&source.Tile(c, 0), kLockWrite), 1u);
    WritePattern(source.Tile(c, 0), c);
    ASSERT_EQ(RIPUnlockTile(&source.Tile(c, 0)), 1u);
  }
  TestImage copy(kImageGray8, 600, 300);
  ASSERT_TRUE(DuplicateImageTiles(nullptr, copy.image, source.image));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(copy.Tile(c, 0).block, source.Tile(c, 0).block);
  ASSERT_EQ(RIPLockTile(&copy.Tile(1, 0)), 1u);
  // The private copy must start with the shared contents, because this lock also promises the old
  // pixels to the writer.
  EXPECT_TRUE(HoldsPattern(copy.Tile(1, 0), 1));
  WritePattern(copy.Tile(1, 0), 100);
  ASSERT_EQ(RIPUnlockTile(&copy.Tile(1, 0)), 1u);
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(RIPLockTileForRead(&source.Tile(c, 0)), 1u);
    // Tile 1 matters most here: its duplicate now holds pattern 100, and the source must still
    // hold pattern 1.
    EXPECT_TRUE(HoldsPattern(source.Tile(c, 0), c));
    ASSERT_EQ(RIPUnlockTile(&source.Tile(c, 0)), 1u);
  }
  // A progress callback that stops the copy leaves the destination without storage.
  _tag_RS state{};
  state.progress = [](uint32_t, uint32_t, void*) -> int32_t { return 0; };
  TestImage stopped(kImageGray8, 600, 300);
  EXPECT_FALSE(DuplicateImageTiles(&state, stopped.image, source.image));
  EXPECT_EQ(stopped.image.tiles, nullptr);
}

TEST_F(TileLockTest, SetTileColourUsesTheCacheAndKeepsUnfillableTypes) {
  ASSERT_TRUE(Start());
  const CLR_COLORSPEC color = Rgb(1, 2, 3);
  TestImage a(kImageRgb24, 300, 151);
  TestImage b(kImageRgb24, 300, 151);
  ASSERT_TRUE(CreateImageTiles(a.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(b.image, kStorageTiled, nullptr, 0));
  ASSERT_EQ(RIPSetTileColor(&a.Tile(0, 0), &color), 1u);
  TILEBLOCK* solid = a.Tile(0, 0).block;
  ASSERT_EQ(RIPSetTileColor(&a.Tile(0, 0), &color), 1u);  // the same colour changes nothing
  EXPECT_EQ(a.Tile(0, 0).block, solid);
  // Both tiles now hold one block. Filling it in place would recolour `a` as well, which the last
  // check of this group rules out.
  ASSERT_TRUE(ShareTileBlock(b.Tile(0, 0), a.Tile(1, 0)));
  ASSERT_EQ(RIPSetTileColor(&b.Tile(0, 0), &color), 1u);  // shared: the tile takes a cached block
  ASSERT_NE(RIPGetTileColor(&b.Tile(0, 0)), nullptr);
  EXPECT_EQ(RIPGetTileColor(&a.Tile(1, 0)), nullptr);

  // No one-colour fill gives 64-bit CMYK back: its tiles keep pixels.
  TestImage cmyk(kImageCmyk64, 90, 91);
  cmyk.image.data_size = 90 * 8 * 91;
  ASSERT_TRUE(CreateImageTiles(cmyk.image, kStorageTiled, nullptr, 0));
  TILE& tile = cmyk.Tile(0, 0);
  ASSERT_EQ(RIPTileLock(&tile, kLockColorSpecWriteOnly), 1u);
  // Even a lock that asks only to write a colour must hand out pixels for this type, as the tile
  // cannot be kept as a colour.
  ASSERT_NE(tile.data, nullptr);
  WritePattern(tile, 3);
  ASSERT_EQ(RIPUnlockTile(&tile), 1u);
  ASSERT_EQ(RIPLockTileForRead(&tile), 1u);
  EXPECT_TRUE(HoldsPattern(tile, 3));
  ASSERT_EQ(RIPUnlockTile(&tile), 1u);
  CLR_COLORSPEC any{};
  // Setting a colour and locking for one are both refused with 0, and the pixels written above are
  // the tile's only form.
  EXPECT_EQ(RIPSetTileColor(&tile, &any), 0u);
  EXPECT_EQ(RIPTileLock(&tile, kLockColorSpec), 0u);
  EXPECT_EQ(RIPTileLock(nullptr, kLockRead), 0u);
}

TEST_F(TileLockTest, WriterWaitsForTheReaderOfASharedTile) {
  ASSERT_TRUE(Start());
  TestImage a(kImageGray8, 256, 256);
  ASSERT_TRUE(CreateImageTiles(a.image, kStorageTiled, nullptr, 0));
  ASSERT_EQ(RIPTileLock(&a.Tile(0, 0), kLockWrite), 1u);
  WritePattern(a.Tile(0, 0), 5);
  ASSERT_EQ(RIPUnlockTile(&a.Tile(0, 0)), 1u);
  TestImage b(kImageGray8, 256, 256);
  ASSERT_TRUE(CreateImageTiles(b.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(ShareTileBlock(b.Tile(0, 0), a.Tile(0, 0)));
  TILE& tile = a.Tile(0, 0);
  // This read lock stays held while the writer thread starts, so the writer has to wait for the
  // unlock further down.
  ASSERT_EQ(RIPLockTileForRead(&tile), 1u);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    ASSERT_EQ(RIPLockTile(&tile), 1u);
    WritePattern(tile, 6);
    // Set before the unlock, so the flag means that the pixels are complete, not that the tile is
    // free again.
    written = true;
    RIPUnlockTile(&tile);
  });
  // Gives the writer time to reach its lock. On a slow machine it may not get there, and then the
  // check passes without proving the wait, but it does not fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  EXPECT_TRUE(HoldsPattern(tile, 5));
  ASSERT_EQ(RIPUnlockTile(&tile), 1u);
  writer.join();
  EXPECT_TRUE(written.load());
  ASSERT_EQ(RIPLockTileForRead(&b.Tile(0, 0)), 1u);
  // `b` shares the block but was not written, so the writer must have worked on a copy.
  EXPECT_TRUE(HoldsPattern(b.Tile(0, 0), 5));
  RIPUnlockTile(&b.Tile(0, 0));
  // The event used for waiting must be gone from the tile once nobody waits, and the pool may keep
  // only a bounded number of idle ones.
  EXPECT_EQ(tile.unlock_event, nullptr);
  EXPECT_LE(TileUnlockEventPool().IdleCount(), 2 * ProcessorCount());
}

TEST_F(TileLockTest, LockNeedingMemoryFailsWhenEveryBlockIsLocked) {
  ASSERT_TRUE(Start());
  TestImage image(kImageGray8, 256 * 16, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  // The locks are kept, so none of these blocks can be given to another tile. The loop ends at the
  // first refusal, which must come back as a result and not as an endless wait.
  int locked = 0;
  while (locked < 16 && RIPLockTile(&image.Tile(locked, 0)) == 1u) ++locked;
  EXPECT_EQ(locked, 13);  // 15 blocks in the budget, 2 of them the cache's
  for (int c = 0; c < locked; ++c) RIPUnlockTile(&image.Tile(c, 0));
  // The refusal must not last: as soon as the others are unlocked, a tile that had no lock before
  // gets its memory.
  EXPECT_EQ(RIPLockTile(&image.Tile(15, 0)), 1u);
  RIPUnlockTile(&image.Tile(15, 0));
}

// Threads that first write the tiles of a new image, of one colour or of zeros: each gives its
// tile's block the colour or the zeros with the store's lock left, and nobody may see it half
// done. Every thread writes the lower half of the tiles given to it and reads a neighbour's tile
// meanwhile, whose upper half must hold the start whatever its writer has done. The image ends
// as the model says, with one thread or many.
TEST_F(TileLockTest, ThreadsTakingFreshTilesAtOnceGiveTheBytesOfOne) {
  ManagerOptions options;
  // Eight threads hold two tiles each, up to 16 blocks, while the smallest budget has 13 to give.
  // With that budget some locks would be refused and counted as faults.
  options.memory_percent = 1;
  ASSERT_TRUE(Start(options));
  constexpr int kColumns = 8, kRows = 6, kTiles = kColumns * kRows;
  constexpr std::uint32_t kHalf = 256 * 128;
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 77);
  for (const CLR_COLORSPEC* start : {&grey, static_cast<const CLR_COLORSPEC*>(nullptr)}) {
    const std::uint8_t upper = start ? 77 : 0;
    std::vector<std::uint8_t> one;
    // The single thread runs first because its bytes become the reference for the run with eight.
    for (const int threads : {1, 8}) {
      TestImage image(kImageGray8, 256 * kColumns, 256 * kRows);
      ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, start, 0));
      const auto tile = [&](int i) -> TILE& { return image.Tile(i % kColumns, i / kColumns); };
      std::atomic<int> faults{0};
      std::vector<std::thread> running;
      for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
          // With eight threads, thread 2 takes tiles 2, 10, 18 and so on, and the neighbour it
          // reads belongs to thread 3. Each waits for the next tile while holding its own, but a
          // closed ring of waits would need all 48 tiles held at once.
          for (int i = t; i < kTiles; i += threads) {
            TILE& mine = tile(i);
            TILE& other = tile((i + 1) % kTiles);
            if (RIPLockTile(&mine) != 1 || RIPLockTileForRead(&other) != 1) {
              ++faults;
              continue;
            }
            // Only the upper half is compared. The neighbour's lower half may hold the start or
            // the pattern, depending on which thread came first.
            for (std::uint32_t k = kHalf; k < 2 * kHalf; ++k) {
              if (mine.data[k] != upper || other.data[k] != upper) {
                ++faults;
                break;
              }
            }
            for (std::uint32_t k = 0; k < kHalf; ++k) mine.data[k] = PatternByte(std::uint64_t(i), k);
            RIPUnlockTile(&other);
            RIPUnlockTile(&mine);
          }
        });
      }
      for (std::thread& thread : running) thread.join();
      EXPECT_EQ(faults.load(), 0) << threads;
      std::vector<std::uint8_t> bytes;
      std::uint32_t wrong = 0;
      for (int i = 0; i < kTiles; ++i) {
        ASSERT_EQ(RIPLockTileForRead(&tile(i)), 1u);
        const std::uint8_t* data = tile(i).data;
        for (std::uint32_t k = 0; k < 2 * kHalf; ++k)
          wrong += data[k] != (k < kHalf ? PatternByte(std::uint64_t(i), k) : upper);
        bytes.insert(bytes.end(), data, data + 2 * kHalf);
        RIPUnlockTile(&tile(i));
      }
      EXPECT_EQ(wrong, 0u) << threads;
      if (threads == 1) {
        one = std::move(bytes);
      } else {
        // Both runs must agree byte for byte, so the number of threads leaves no trace in the
        // image.
        EXPECT_TRUE(bytes == one);
      }
    }
  }
}

// The host's side of images whose tiles it makes on demand: tile columns at even x are
// patterned, odd ones one colour, and x >= 512 fails.
std::atomic<int> load_calls{0};
// The callback has no state of its own, so its calls are counted in globals. They are atomic
// because a callback may be entered from more than one thread.
std::atomic<int> release_calls{0};
// Returns 1 for success and 0 for failure. `solid` is cleared only for patterned tiles. For a
// one-colour tile it stays as it came in, and the buffer then holds a colour spec instead of
// pixels.
uint32_t LoadTile(void* buffer, int32_t left, int32_t bottom, uint32_t* solid, TILELOADOPERATION operation,
                  uintptr_t value) {
  if (operation == kTileRelease) {
    ++release_calls;
    return 1;
  }
  ++load_calls;
  if (left >= 512) {
    std::memset(buffer, 0x77, 100);  // half-written before failing
    return 0;
  }
  // WritePattern needs only the data pointer and the type, so a stand-alone record lets it fill
  // the plain buffer.
  TILE fake{};
  fake.data = static_cast<std::uint8_t*>(buffer);
  fake.image_type = kImageGray8;
  if ((left / 256) % 2 == 0) {
    // The seed mixes the value given at creation with the position: value 9 at left 0 and bottom 0
    // gives pattern 9, which the test below expects.
    WritePattern(fake, value + std::uint64_t(left) + std::uint64_t(bottom));
    *solid = 0;
  } else {
    CLR_COLORSPEC grey{};
    grey.model = kColorModelGray;
    grey.format = kColorSpecFormat;
    grey.components.bytes[0] = 42;
    std::memcpy(buffer, &grey, sizeof grey);
  }
  return 1;
}

TEST_F(TileLockTest, LoadCallbackFillsTilesOnFirstNeed) {
  // The counters are shared by the whole process, so a repeated run of this test would otherwise
  // start from old counts.
  load_calls = release_calls = 0;
  ManagerOptions options;
  options.load = LoadTile;
  ASSERT_TRUE(Start(options));
  // The five tiles start at x 0, 256, 512, 768 and 1024. They stand in turn for a pattern, a
  // colour, a failed load, a write-only lock and a colour set from outside.
  TestImage image(kImageGray8, 256 * 5, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 9));
  // Creating the storage must not call the host, since tiles are loaded when they are first
  // needed.
  EXPECT_EQ(load_calls.load(), 0);
  ASSERT_EQ(RIPLockTileForRead(&image.Tile(0, 0)), 1u);
  EXPECT_TRUE(HoldsPattern(image.Tile(0, 0), 9));
  RIPUnlockTile(&image.Tile(0, 0));
  ASSERT_EQ(RIPLockTileForColorSpecRead(&image.Tile(1, 0)), 1u);
  ASSERT_NE(RIPGetTileColor(&image.Tile(1, 0)), nullptr);
  EXPECT_EQ(RIPGetTileColor(&image.Tile(1, 0))->components.bytes[0], 42);
  RIPUnlockTile(&image.Tile(1, 0));
  EXPECT_EQ(RIPLockTileForRead(&image.Tile(2, 0)), 0u);  // the host failed
  const int calls = load_calls;
  ASSERT_EQ(RIPLockTileForRead(&image.Tile(2, 0)), 1u);  // blank now, without asking again
  EXPECT_EQ(load_calls.load(), calls);
  // The 0x77 bytes the host left behind before it failed must not appear in the blank tile.
  EXPECT_TRUE(HoldsByte(image.Tile(2, 0), 0));
  RIPUnlockTile(&image.Tile(2, 0));
  // A write-only lock tells the host that the tile's pixels are not wanted.
  ASSERT_EQ(RIPTileLock(&image.Tile(3, 0), kLockWrite), 1u);
  EXPECT_EQ(release_calls.load(), 1);
  RIPUnlockTile(&image.Tile(3, 0));
  // So does a colour given to a tile that was never loaded.
  CLR_COLORSPEC grey{};
  grey.model = kColorModelGray;
  grey.format = kColorSpecFormat;
  ASSERT_EQ(RIPSetTileColor(&image.Tile(4, 0), &grey), 1u);
  EXPECT_EQ(release_calls.load(), 2);
  // By now each tile has been loaded, has failed or was released, so nothing is left to load and
  // the call must still report success.
  EXPECT_EQ(RIPTouchAllNotLoadedTiles(&image.image), 1u);
}

}  // namespace
}  // namespace rip::test
