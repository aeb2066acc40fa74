// Many more tiles than the memory budget holds, read and written at random from many threads,
// shared with duplicates and recoloured while shared: every tile must read back as the model
// in the test says, also while the swap disk fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "tiles/tile_fixture.h"

namespace rip::test {
namespace {

// What a tile holds: contents number `seed`, or one colour of `level` in every channel.
struct TileState {
  // While this is false only `seed` describes the tile, and while it is true only `level` does.
  // Holds looks at one and ignores the other.
  bool solid = false;
  std::uint64_t seed = 0;
  std::uint8_t level = 0;
};

// Types whose one colour the test recolours with, and the colour of a level.
bool RecolourableType(IMAGETYPE type) {
  // Holds compares a recoloured tile byte by byte with a single level. A type may be listed here
  // only if LevelColor gives it a colour whose bytes all equal that level.
  return type == kImageRgb24 || type == kImageCmyk32 || type == kImageGray8 || type == kImageGray16 ||
         type == kImageSoftMask8;
}

CLR_COLORSPEC LevelColor(IMAGETYPE type, std::uint8_t level) {
  CLR_COLORSPEC color{};
  color.format = kColorSpecFormat;
  switch (type) {
    case kImageRgb24:
      color = Rgb(level, level, level);
      break;
    case kImageCmyk32:
      color.model = kColorModelCmyk;
      std::memset(color.components.bytes, level, 4);
      break;
    case kImageGray16:
      color.model = kColorModelGray16;
      // 257 is 0x0101, so the product repeats the level in both bytes: 127 becomes 0x7F7F. The
      // tile then passes the bytewise check in Holds whichever byte comes first.
      color.components.words[0] = std::uint16_t(level * 257);
      break;
    default:
      color.model = kColorModelGray;
      color.components.bytes[0] = level;
      break;
  }
  return color;
}

// Contents of three kinds, so that a rewrite moves a block between compressed size classes:
// noise, a smooth gradient, and long runs.
std::uint8_t ContentByte(std::uint64_t seed, std::uint32_t i) {
  // A byte depends on nothing but the seed and its index, so the model can remember a whole tile
  // as one number and compute the expected pixels again at any time.
  switch (seed % 3) {
    case 0:
      return PatternByte(seed, i);
    case 1:
      // The value rises by one every 7 bytes and wraps at 256. With seed 4, bytes 0 to 6 are 4 and
      // bytes 14 to 20 are 6.
      return std::uint8_t((i / 7 + seed) & 0xFF);
    default:
      // Runs are 4096 bytes long and 37 apart: with seed 2 the first run holds 2 and the second
      // holds 39.
      return std::uint8_t(((i / 4096) * 37 + seed) & 0xFF);
  }
}

// The tile must be locked for writing, since `data` is used unchecked. Every byte is replaced,
// which a write-only lock needs because the old pixels are not asked for.
void WriteContent(TILE& tile, std::uint64_t seed) {
  const std::uint32_t bytes = TileBytesOf(tile.image_type);
  for (std::uint32_t i = 0; i < bytes; ++i) tile.data[i] = ContentByte(seed, i);
}

bool Holds(const TILE& tile, const TileState& state) {
  // A tile without pixels counts as wrong here. Check calls this only after its lock succeeded, so
  // a null pointer at this point is not an excusable lock failure.
  if (!tile.data) return false;
  const std::uint32_t bytes = TileBytesOf(tile.image_type);
  for (std::uint32_t i = 0; i < bytes; ++i) {
    const std::uint8_t expected = state.solid ? state.level : ContentByte(state.seed, i);
    if (tile.data[i] != expected) return false;
  }
  return true;
}

// The position in this list is also the image's index in Store, so TypeOf and TileOf stay in step
// only while the images are made in this order.
constexpr IMAGETYPE kTypes[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImagePaletted,
                                kImageRgb48, kImageCmyk64, kImageGray16, kImageValue32,     kImageSoftMask8};
constexpr int kColumns = 8;
constexpr int kRows = 5;

// One image of kColumns x kRows tiles per type, a duplicate of each made after the first
// writes, and the model of both.
class Store {
 public:
  // Sizes are whole multiples of the tile size, so no tile is cut off at an edge. Storage waits
  // for Create, which can report failure. A test keeps its Store as a local, so the images free
  // their tiles before TearDown stops the manager.
  Store() {
    for (IMAGETYPE type : kTypes) {
      const ImageTypeFacts& facts = *FindImageType(type);
      images_.push_back(
          std::make_unique<TestImage>(type, facts.tile_width * kColumns, facts.tile_height * kRows));
      duplicates_.push_back(
          std::make_unique<TestImage>(type, facts.tile_width * kColumns, facts.tile_height * kRows));
    }
    model_.assign(images_.size() * kColumns * kRows, TileState{});
  }

  bool Create() {
    for (auto& image : images_) {
      if (!CreateImageTiles(image->image, kStorageTiled, nullptr, 0)) return false;
    }
    for (std::size_t i = 0; i < TileCount(); ++i) {
      // Seeds run from 1 to 400, so each tile starts with contents of its own, and neighbouring
      // tiles differ in content kind and in lock mode.
      if (!Write(i, i + 1)) return false;
    }
    for (std::size_t i = 0; i < images_.size(); ++i) {
      if (!DuplicateImageTiles(nullptr, duplicates_[i]->image, images_[i]->image)) return false;
    }
    // From here on the duplicates must keep these contents. Write and Recolour change only the
    // originals and `model_`, so a change that leaks through a shared block shows up against the
    // snapshot.
    snapshot_ = model_;
    return true;
  }

  std::size_t TileCount() const { return model_.size(); }
  IMAGETYPE TypeOf(std::size_t i) const { return kTypes[i / (kColumns * kRows)]; }
  // Tiles are numbered image by image, then row by row. Tile 93 lies in image 93 / 40 = 2 with
  // index 13, which is column 5 of row 1.
  TILE& TileOf(std::size_t i, bool duplicate = false) {
    const std::size_t image = i / (kColumns * kRows);
    const int index = int(i % (kColumns * kRows));
    return (duplicate ? duplicates_ : images_)[image]->Tile(index % kColumns, index / kColumns);
  }

  // False when the lock failed (the model is then unchanged).
  bool Write(std::size_t i, std::uint64_t seed) {
    TILE& tile = TileOf(i);
    // Odd seeds take the write-only lock and even seeds the read-write one, so both ways of
    // getting a writable block are used.
    if (!RIPTileLock(&tile, seed % 2 ? kLockWrite : kLockReadWrite)) return false;
    WriteContent(tile, seed);
    // The model changes while the tile is still locked and its pixels are complete.
    model_[i] = TileState{false, seed, 0};
    return RIPUnlockTile(&tile) == 1u;
  }

  // The type must pass RecolourableType, which callers check first. No lock is taken here, and a
  // refused colour leaves the model as it was.
  bool Recolour(std::size_t i, std::uint8_t level) {
    const CLR_COLORSPEC color = LevelColor(TypeOf(i), level);
    if (!RIPSetTileColor(&TileOf(i), &color)) return false;
    model_[i] = TileState{true, 0, level};
    return true;
  }

  // A refused lock is kept apart from wrong pixels because the tests tolerate the first under
  // pressure or faults, and the second under no circumstances.
  enum class Read { kLockFailed, kRight, kWrong };
  Read Check(std::size_t i, bool duplicate = false) {
    TILE& tile = TileOf(i, duplicate);
    if (!RIPLockTileForRead(&tile)) return Read::kLockFailed;
    const bool right = Holds(tile, duplicate ? snapshot_[i] : model_[i]);
    RIPUnlockTile(&tile);
    return right ? Read::kRight : Read::kWrong;
  }

  // Every tile of both sides, once faults have stopped.
  int WrongOrUnreadable() {
    int bad = 0;
    for (std::size_t i = 0; i < TileCount(); ++i) {
      bad += Check(i) != Read::kRight;
      bad += Check(i, true) != Read::kRight;
    }
    return bad;
  }

 private:
  std::vector<std::unique_ptr<TestImage>> images_;
  std::vector<std::unique_ptr<TestImage>> duplicates_;
  std::vector<TileState> model_;
  std::vector<TileState> snapshot_;
};

struct StressCase {
  bool compress;
  int directories;
};

class NoPixelLostTest : public TileStoreTest, public ::testing::WithParamInterface<StressCase> {};

TEST_P(NoPixelLostTest, SixteenThreadsKeepEveryChecksum) {
  ManagerOptions options;
  options.compress = GetParam().compress;
  options.directories = GetParam().directories;
  ASSERT_TRUE(Start(options));
  Store store;
  ASSERT_TRUE(store.Create());
  constexpr int kThreads = 16;
  constexpr int kOperations = 60;
  std::atomic<int> wrong{0};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(std::uint32_t(t) * 7919u + 1u);
      std::vector<std::size_t> own;
      // Thread 3 owns tiles 3, 19, 35 and so on, 25 for each thread. No two threads touch the same
      // model entry, so `model_` needs no lock, while the tiles still compete for the same memory.
      for (std::size_t i = std::size_t(t); i < store.TileCount(); i += kThreads) own.push_back(i);
      for (int op = 0; op < kOperations; ++op) {
        const std::size_t i = own[random() % own.size()];
        switch (random() % 4) {
          case 0:
            // Thread 2 at operation 5 writes seed 3005. With fewer than 1000 operations a thread,
            // no two writes of the run share a seed, so stale or swapped contents are noticed.
            done += store.Write(i, 1000 + std::uint64_t(t) * 1000 + std::uint64_t(op));
            break;
          case 1:
            // Only the levels 0, 127 and 254 occur, so many tiles of one type end up with the same
            // colour.
            if (RecolourableType(store.TypeOf(i)))
              done += store.Recolour(i, std::uint8_t(random() % 3 * 127));
            break;
          default: {
            const Store::Read read = store.Check(i, random() % 3 == 0);
            wrong += read == Store::Read::kWrong;
            done += read == Store::Read::kRight;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Locks may fail while sixteen threads compete for some 13 free blocks, and a recolour drawn for
  // an unsuitable type does nothing. Hence only more than half of the 960 operations must succeed.
  EXPECT_GT(done.load(), kThreads * kOperations / 2);
  EXPECT_EQ(store.WrongOrUnreadable(), 0);
}

INSTANTIATE_TEST_SUITE_P(Swap, NoPixelLostTest,
                         ::testing::Values(StressCase{false, 1}, StressCase{false, 2}, StressCase{true, 1},
                                           StressCase{true, 2}));

struct FaultCase {
  const char* name;
  bool reads;
  testing::FileFault fault;
  bool recoverable;  // every tile reads back once the faults stop
};

class SwapFaultTest : public TileStoreTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SwapFaultTest, LocksMayFailButPixelsAreNeverWrong) {
  const FaultCase& c = GetParam();
  ManagerOptions options;
  options.compress = true;
  ASSERT_TRUE(Start(options));
  Store store;
  ASSERT_TRUE(store.Create());
  // Faults begin only after Create, so the first contents and the duplicates are made on a working
  // disk.
  if (c.reads) {
    testing::FailReads(3, 40, c.fault);
  } else {
    testing::FailWrites(3, 40, c.fault);
  }
  std::mt19937 random(17);
  int wrong = 0;
  int failed = 0;
  for (int op = 0; op < 400; ++op) {
    const std::size_t i = random() % store.TileCount();
    if (random() % 3 == 0) {
      // A write whose lock failed leaves the model alone, so later checks still expect the tile's
      // earlier contents.
      failed += !store.Write(i, 5000 + std::uint64_t(op));
    } else {
      const Store::Read read = store.Check(i, random() % 2 == 0);
      wrong += read == Store::Read::kWrong;
      failed += read == Store::Read::kLockFailed;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Short transfers are finished by a retry; the other faults fail some locks.
  EXPECT_EQ(failed > 0, c.fault != testing::FileFault::kShort);
  // This has to come before the last pass, where WrongOrUnreadable counts a refused lock as a
  // loss.
  testing::StopFileFaults();
  if (c.recoverable) {
    EXPECT_EQ(store.WrongOrUnreadable(), 0);
  } else {
    // Contents damaged on their way to the disk cannot be brought back, so a lock may still be
    // refused here, but it must not succeed with other pixels.
    for (std::size_t i = 0; i < store.TileCount(); ++i) EXPECT_NE(store.Check(i), Store::Read::kWrong);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SwapFaultTest,
    ::testing::Values(FaultCase{"WriteIoError", false, testing::FileFault::kEio, true},
                      FaultCase{"WriteNoSpace", false, testing::FileFault::kNoSpace, true},
                      FaultCase{"WriteShort", false, testing::FileFault::kShort, true},
                      FaultCase{"WriteCorrupt", false, testing::FileFault::kCorrupt, false},
                      FaultCase{"ReadIoError", true, testing::FileFault::kEio, true},
                      FaultCase{"ReadShort", true, testing::FileFault::kShort, true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(TileStoreTest, FailedMemoryMappingsAndAllocationsLoseNothing) {
  ASSERT_TRUE(Start());
  Store store;
  ASSERT_TRUE(store.Create());
  std::mt19937 random(3);
  int wrong = 0;
  for (int round = 0; round < 6; ++round) {
    // Each round passes another count, from 0 to 5, so that the failure does not always meet the
    // same step of a lock.
    testing::FailAllocationsAfter(round);
    for (int op = 0; op < 40; ++op) {
      const std::size_t i = random() % store.TileCount();
      if (op % 2) {
        // The result is ignored because a refused lock is allowed here. Round 2 at operation 7
        // writes seed 9207, and 40 operations a round keep the seeds distinct.
        store.Write(i, 9000 + std::uint64_t(round * 100 + op));
      } else {
        wrong += store.Check(i) == Store::Read::kWrong;
      }
    }
    testing::StopFailingAllocations();
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(store.WrongOrUnreadable(), 0);
}

}  // namespace
}  // namespace rip::test
