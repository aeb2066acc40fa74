/*
 * Exercises the tile store from its public calls down to the parts beneath: start and stop of the
 * shared manager, swap files, memory chunks, and the tile grid of an image. The manager is one per
 * process and counts its users, so starts must be matched by shutdowns before other settings can
 * take effect. Pixel checks write a seeded pattern under a lock, unlock, and compare later under a
 * new lock. Faults such as a full disk are armed through hooks and cleared before the next step.
 * Swap and block-memory classes are also built directly, without a manager.
 */
#include "tiles/tile_manager.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/allocation.h"
#include "platform/virtual_memory.h"
#include "tiles/swap/swap_disk_set.h"
#include "tiles/tile_fixture.h"

namespace rip::test {
namespace {

using TileManagerTest = TileStoreTest;

TEST_F(TileManagerTest, RefusesBadSettingsAndLeavesNothingStarted) {
  const std::string dir = first_.path();
  struct Case {
    std::uint32_t tile_bytes, slots;
    const char* directory;
  };
  const std::string too_long(5000, 'a');
  // Each case spoils one setting of an otherwise workable start, so a refusal can be laid to that
  // setting alone: a block one byte short of 65536, no slots, no directory, a directory that does
  // not exist, and a path longer than the 4096 bytes Linux accepts.
  for (const Case& c : {Case{65535, 1, dir.c_str()}, Case{65536, 0, dir.c_str()}, Case{65536, 1, nullptr},
                        Case{65536, 1, "/nonexistent/rip"}, Case{65536, 1, too_long.c_str()}}) {
    EXPECT_EQ(RIPInitializeTileManager(50, 0, c.tile_bytes, c.slots, 0, c.directory, nullptr, nullptr), 0u);
    // A refused start must not leave a half-built manager behind, or the next case would merely
    // join it and report success.
    EXPECT_EQ(RIPIsTileManagerActive(), 0u);
  }
  testing::ReportFreeDiskBytes(1'000'000);  // too little room for a swap file
  EXPECT_EQ(RIPInitializeTileManager(50, 0, 65536, 1, 0, dir.c_str(), nullptr, nullptr), 0u);
  // The disk-space fault is cleared before the next one is armed, so the second refusal can only
  // come from the failed file creation.
  testing::StopFileFaults();
  testing::FailSwapFileCreation(true);
  EXPECT_EQ(RIPInitializeTileManager(50, 0, 65536, 1, 0, dir.c_str(), nullptr, nullptr), 0u);
  testing::StopFileFaults();
  EXPECT_EQ(RIPIsTileManagerActive(), 0u);
  EXPECT_EQ(RIPShutdownTileManager(), 1u);  // without a manager: harmless
  // Without a manager the queries answer zero, and compaction reports success because there is
  // nothing to compact.
  EXPECT_EQ(RIPGetMemAllocated(), 0u);
  EXPECT_EQ(RIPGetFreeVMBytes(), 0.0);
  EXPECT_EQ(RIPCompactMemory(), 1u);
}

// Blocks beyond the ceiling or beyond a quarter of the budget are refused, and what a start
// maps for the cache never passes the budget, however many slots a chunk is asked to hold.
TEST_F(TileManagerTest, BoundsTheTileBytesAndMapsWithinTheBudget) {
  const std::string dir = first_.path();
  // Zero percent does not mean no memory: it gives the smallest budget, 1 MiB, which the cases
  // below use to get exact limits.
  const std::uint64_t one_percent = MemoryBudgetBytes(1), least = MemoryBudgetBytes(0);
  EXPECT_EQ(least, 1u << 20);
  struct Case {
    std::uint32_t percent, tile_bytes, slots;
  };
  // The last case is the tight one: a quarter of the 1 MiB budget is 262144 bytes, and 262145 is
  // refused. The next loop starts with exactly 262144 and must succeed.
  for (const Case& c : {Case{1, 0xFFFFFFFF, 4}, Case{1, 1u << 30, 4}, Case{100, kMaximumTileBytes + 1, 1},
                        Case{0, (1u << 18) + 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.percent << "% " << c.tile_bytes);
    EXPECT_EQ(RIPInitializeTileManager(c.percent, 0, c.tile_bytes, c.slots, 0, dir.c_str(), nullptr, nullptr),
              0u);
    EXPECT_EQ(RIPIsTileManagerActive(), 0u);
  }
  // The slot counts are far more than the budget can hold: 0xFFFFFFFF slots of 65536 bytes come to
  // nearly 2^48 bytes. The start must cut the count down instead of failing or wrapping in 32
  // bits.
  for (const Case& c : {Case{0, 1u << 18, 1000}, Case{0, 65536, 0xFFFFFFFF}, Case{1, 65536, 0xFFFFFFFF}}) {
    SCOPED_TRACE(::testing::Message() << c.percent << "% " << c.tile_bytes << " x " << c.slots);
    ASSERT_EQ(RIPInitializeTileManager(c.percent, 0, c.tile_bytes, c.slots, 0, dir.c_str(), nullptr, nullptr),
              1u);
    const std::uint64_t budget = c.percent ? one_percent : least;
    EXPECT_GT(RIPGetMemAllocated(), 0u);
    EXPECT_LE(RIPGetMemAllocated(), budget);
    // Widened to 64 bits before the multiplication, so an oversized chunk cannot wrap round to a
    // small product and pass.
    EXPECT_LE(std::uint64_t{TileManager()->memory->SlotsPerChunk()} * c.tile_bytes, budget);
    RIPShutdownTileManager();
  }
}

TEST_F(TileManagerTest, CountsUsersAndKeepsTheFirstSettings) {
  ASSERT_TRUE(Start());
  // A start while a manager is running only adds a user. Its other settings are not even examined,
  // which is why the missing directory does no harm here and the block size stays 65536.
  EXPECT_EQ(RIPInitializeTileManager(90, 0, 1 << 20, 4, 1, "/nonexistent", nullptr, nullptr), 1u);
  EXPECT_EQ(TileManager()->tile_bytes, 65536u);
  // Two users were counted, so the first shutdown leaves the manager running and the second ends
  // it.
  RIPShutdownTileManager();
  EXPECT_EQ(RIPIsTileManagerActive(), 1u);
  RIPShutdownTileManager();
  EXPECT_EQ(RIPIsTileManagerActive(), 0u);
  EXPECT_EQ(first_.Entries(), 0);  // no swap file remains
}

TEST_F(TileManagerTest, NamedSwapFilesVanishAtOnce) {
  testing::AvoidUnnamedSwapFiles(true);
  ASSERT_TRUE(Start());
  // Twenty grey tiles of 256 x 256 take 20 x 65536 bytes, or 1.25 MiB, against a budget of 1 MiB.
  TestImage image(kImageGray8, 256 * 20, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  for (int c = 0; c < 20; ++c) {  // more than the budget: some go to the swap file
    ASSERT_EQ(RIPTileLock(&image.Tile(c, 0), kLockWrite), 1u);
    WritePattern(image.Tile(c, 0), std::uint64_t(c));
    RIPUnlockTile(&image.Tile(c, 0));
  }
  // The directory is already empty while the swap file is in use: on POSIX systems a file whose
  // name has been removed lives on until its last descriptor is closed.
  EXPECT_EQ(first_.Entries(), 0);
  // Tile 0 was written first and has gone unused the longest, so reading it back tests that a
  // block survives the pressure of the later ones.
  ASSERT_EQ(RIPLockTileForRead(&image.Tile(0, 0)), 1u);
  EXPECT_TRUE(HoldsPattern(image.Tile(0, 0), 0));
  RIPUnlockTile(&image.Tile(0, 0));
}

TEST_F(TileManagerTest, StartUpSweepsOnlyOurOwnStaleFiles) {
  const std::filesystem::path dir = first_.path();
  std::FILE* stale = std::fopen((dir / "~VMstale").c_str(), "w");
  std::FILE* other = std::fopen((dir / "keep.txt").c_str(), "w");
  std::fclose(stale);
  std::fclose(other);
  // A directory and a symbolic link carry the same name prefix as the stale file. Only the regular
  // file may go, so the prefix alone must not decide.
  std::filesystem::create_directory(dir / "~VMdir");
  std::filesystem::create_symlink(dir / "keep.txt", dir / "~VMlink");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(std::filesystem::exists(dir / "~VMstale"));
  EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "~VMdir"));
  // symlink_status looks at the link itself, so the check does not depend on whether the link's
  // target still exists.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "~VMlink")));
}

TEST(SwapSlotSizesTest, CompressedClassesShrinkInSectors) {
  const SwapSlotSizeTable table = SwapSlotSizes(65536, 4096, true);
  const std::vector<std::uint32_t> sizes(table.sizes.begin(), table.sizes.begin() + table.count);
  // Each class is a whole number of 4096-byte sectors: 16, 12, 9, 8, 5, 4, 2 and 1. Without
  // compression a block has just one possible size, so a single class remains.
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{65536, 49152, 36864, 32768, 20480, 16384, 8192, 4096}));
  EXPECT_EQ(SwapSlotSizes(65536, 4096, false).count, 1u);
}

TEST_F(TileManagerTest, SwapDirectoriesMakeOneFilePerClass) {
  WSwapDiskSet set(65536, kSwapCompress | kSwapIoOptions);
  EXPECT_EQ(set.AddDirectory(first_.path().c_str()), kSwapDirectoryAdded);
  // Adding the same directory again is reported as a duplicate and leaves the count at one.
  EXPECT_EQ(set.AddDirectory(first_.path().c_str()), kSwapDirectoryDuplicate);
  EXPECT_EQ(set.DirectoryCount(), 1u);
  // The largest class below a full block is 49152. A block that compresses to more than this would
  // occupy a full 65536-byte slot anyway.
  EXPECT_EQ(set.MaxCompressedWrite(), 49152u);
  // The smallest class that holds the data is chosen: 10000 bytes do not fit in 8192, so they go
  // to the 16384-byte file.
  EXPECT_EQ(set.Directory(0).FileFor(10000)->BlockSize(), 16384u);
  EXPECT_EQ(set.Directory(0).FileFor(65536)->BlockSize(), 65536u);
  WSwapDiskSet raw(65536, 0);
  ASSERT_EQ(raw.AddDirectory(second_.path().c_str()), kSwapDirectoryAdded);
  EXPECT_EQ(raw.MaxCompressedWrite(), 65536u);
}

TEST_F(TileManagerTest, SwapFilesReuseTheLowestFreedOffset) {
  WSwapDiskSet set(65536, 0);
  ASSERT_EQ(set.AddDirectory(first_.path().c_str()), kSwapDirectoryAdded);
  WVMFile& file = *set.Directory(0).FileFor(65536);
  DiskBlock* a = file.AllocateBlock();
  DiskBlock* b = file.AllocateBlock();
  DiskBlock* c = file.AllocateBlock();
  EXPECT_EQ(a->offset, 0u);
  EXPECT_EQ(b->offset, 65536u);
  EXPECT_EQ(c->offset, 131072u);
  // Offsets 131072 and 65536 are now free. The next two blocks take them in ascending order, and
  // only then does the file grow, to 3 x 65536 = 196608.
  ASSERT_TRUE(file.FreeBlock(c));
  ASSERT_TRUE(file.FreeBlock(b));
  EXPECT_EQ(file.AllocateBlock()->offset, 65536u);
  EXPECT_EQ(file.AllocateBlock()->offset, 131072u);
  EXPECT_EQ(file.AllocateBlock()->offset, 196608u);
}

TEST_F(TileManagerTest, BudgetOfOneMebibyteHoldsFifteenBlocks) {
  ASSERT_TRUE(Start());
  WTileManager& manager = *TileManager();
  EXPECT_EQ(manager.memory->MaxChunks(), 15u);
  // Two blocks hold the cache's shared zeros and ones.
  EXPECT_EQ(RIPGetMemAllocated(), 2u * 65536);
  {
    // The untiled byte count changes the limit on chunks, so it is altered with the manager's lock
    // held.
    CriticalSectionLock guard(manager);
    // Memory used outside the tiles is charged to the same budget: with 524288 of 1048576 bytes
    // gone, 524288 / 65536 = 8 chunks are left.
    manager.memory->AddUntiledBytes(manager.memory->BudgetBytes() / 2);
    EXPECT_EQ(manager.memory->MaxChunks(), 8u);
    // Takes away twice what was added. The count must stop at zero, since an unsigned wrap would
    // look like a huge use and leave no room for chunks.
    manager.memory->SubtractUntiledBytes(manager.memory->BudgetBytes());
    EXPECT_EQ(manager.memory->MaxChunks(), 15u);
  }
}

TEST_F(TileManagerTest, ReleasedChunksLeaveTheCountAndTheirSparesReadAsTheNewTilesBytes) {
  ASSERT_TRUE(Start());  // 1 MiB, one block a chunk
  WVMFreeBlockTree& memory = *TileManager()->memory;
  // The baseline is not zero, because the cache's blocks of zeros and ones already occupy chunks.
  const std::uint32_t base = memory.ChunkCount();
  const std::uint64_t allocated = RIPGetMemAllocated();
  std::set<const std::uint8_t*> old_memory;
  {
    TestImage old(kImageGray8, 4 * 256, 256);
    ASSERT_TRUE(CreateImageTiles(old.image, kStorageTiled, nullptr, 0));
    for (int c = 0; c < 4; ++c) {
      ASSERT_EQ(RIPTileLock(&old.Tile(c, 0), kLockWrite), 1u);
      WritePattern(old.Tile(c, 0), std::uint64_t(c) + 1);
      // The address is noted while the tile is locked. Later it is only compared with other
      // addresses and never read through.
      old_memory.insert(old.Tile(c, 0).data);
      RIPUnlockTile(&old.Tile(c, 0));
    }
    EXPECT_EQ(memory.ChunkCount(), base + 4);
  }
  // The freed chunks leave the count and the memory the store reports at once.
  EXPECT_EQ(memory.ChunkCount(), base);
  EXPECT_EQ(RIPGetMemAllocated(), allocated);
  EXPECT_EQ(memory.SpareCount(), 4u);

  // New tiles on the spares read as their own start, never as the old pixels.
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 77);
  // Eight new tiles and the two cache blocks make ten, below the limit of 15 chunks, so no tile
  // has to be swapped out to make room.
  TestImage zeros(kImageGray8, 4 * 256, 256), coloured(kImageGray8, 4 * 256, 256);
  ASSERT_TRUE(CreateImageTiles(zeros.image, kStorageTiled, nullptr, 0));
  ASSERT_TRUE(CreateImageTiles(coloured.image, kStorageTiled, &grey, 0));
  std::uint32_t reused = 0;
  for (int c = 0; c < 4; ++c) {
    // The images take turns, so spares can pass to zero tiles and to coloured ones, and both kinds
    // of start must overwrite the old pattern.
    for (auto [image, value] : {std::pair{&zeros, 0}, std::pair{&coloured, 77}}) {
      TILE& tile = image->Tile(c, 0);
      ASSERT_EQ(RIPLockTile(&tile), 1u);
      EXPECT_TRUE(HoldsByte(tile, std::uint8_t(value))) << c;
      reused += std::uint32_t(old_memory.count(tile.data));
      RIPUnlockTile(&tile);
    }
  }
  // Four of the eight tiles sit at old addresses: the spares were used up before or alongside
  // fresh memory, and none was left over.
  EXPECT_EQ(reused, 4u);
  EXPECT_EQ(memory.SpareCount(), 0u);
}

// Bytes of the block's pages the system holds now; pages no longer mapped count as none.
std::size_t ResidentBytes(const std::uint8_t* block, std::size_t size) {
  // The size must be a whole number of pages, because mincore fills one flag per page; a
  // 65536-byte block has 16 pages of 4096 bytes.
  const std::size_t page = PageBytes();
  std::vector<unsigned char> flags(size / page);
  // The call fails when part of the range is unmapped, and the block then counts as holding
  // nothing. It reads no block memory, so asking about a released address is harmless.
  if (mincore(const_cast<std::uint8_t*>(block), size, flags.data()) != 0) return 0;
  // Only the lowest bit of a flag says whether the page is resident; the other bits are reserved
  // and have to be masked off.
  return page * std::size_t(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return f & 1; }));
}

// Block memory on both roads, in one reserve and mapped chunk by chunk (the reserve's record
// refused): every block the budget allows is taken once, the chunks released beyond the spares
// hand their pages back, and the blocks taken again are the same places (in the reserve) and
// read as zeros where their pages went. The budget is large enough for dropped chunks.
TEST(BlockMemoryTest, HonoursTheBudgetAndHandsBackReleasedChunks) {
  constexpr std::uint64_t kBudget = std::uint64_t{160} << 20;
  constexpr std::uint32_t kSlotBytes = 65536, kSlots = 16;
  for (const bool reserve : {true, false}) {
    SCOPED_TRACE(reserve ? "reserve" : "alone");
    // Armed after the trace, which may allocate itself, and disarmed right after the constructor,
    // so the refused allocation is one made by the constructor.
    if (!reserve) testing::FailOneAllocationAfter(0);
    WVMFreeBlockTree memory(kBudget, kSlotBytes, kSlots);
    testing::StopFailingAllocations();
    ASSERT_EQ(memory.InReserve(), reserve);
    const std::uint32_t chunks = memory.MaxChunks();
    EXPECT_LE(std::uint64_t{chunks} * kSlots * kSlotBytes, kBudget);

    std::vector<MemorySlot*> slots;
    while (MemorySlot* slot = memory.TakeSlot()) {
      // The fill runs from 1 to 251 and is never zero, so a slot that later reads as zeros must
      // have lost its old pages. Writing also makes every page resident.
      std::memset(slot->memory, int(slots.size() % 251) + 1, kSlotBytes);
      slots.push_back(slot);
    }
    ASSERT_EQ(slots.size(), std::size_t{chunks} * kSlots);
    EXPECT_EQ(memory.ChunkCount(), chunks);
    // Addresses are copied out and sorted before the slots are freed, both to look for overlaps
    // and to compare with the second round.
    std::vector<const std::uint8_t*> first;
    for (MemorySlot* slot : slots) first.push_back(slot->memory);
    std::sort(first.begin(), first.end());
    for (std::size_t i = 1; i < first.size(); ++i)
      ASSERT_GE(std::size_t(first[i] - first[i - 1]), kSlotBytes);

    for (MemorySlot* slot : slots) memory.FreeSlot(*slot);
    // With the largest possible argument no empty chunk is kept in the count; those not dropped
    // stay behind as spares.
    memory.ReleaseEmptyChunks(UINT64_MAX);
    EXPECT_EQ(memory.ChunkCount(), 0u);
    const std::uint32_t spares = memory.SpareCount();
    const std::uint32_t dropped = chunks - spares;
    // With nothing dropped, the checks on pages handed back would prove nothing.
    ASSERT_GT(dropped, 0u);
    std::size_t resident = 0;
    for (const std::uint8_t* block : first) resident += ResidentBytes(block, kSlotBytes);
    EXPECT_LE(resident, std::uint64_t{spares} * kSlots * kSlotBytes);

    slots.clear();
    std::size_t zero_slots = 0;
    while (MemorySlot* slot = memory.TakeSlot()) {
      zero_slots +=
          std::all_of(slot->memory, slot->memory + kSlotBytes, [](std::uint8_t b) { return b == 0; });
      slots.push_back(slot);
    }
    ASSERT_EQ(slots.size(), first.size());
    EXPECT_EQ(memory.SpareCount(), 0u);
    if (reserve) {
      // A spare in the reserve keeps its pages and so its old bytes.
      EXPECT_EQ(zero_slots, std::size_t{dropped} * kSlots);
      std::vector<const std::uint8_t*> again;
      for (MemorySlot* slot : slots) again.push_back(slot->memory);
      std::sort(again.begin(), again.end());
      EXPECT_EQ(again, first);
    } else {
      // Outside the reserve a spare's old bytes are not promised, so the dropped chunks set only a
      // lower limit.
      EXPECT_GE(zero_slots, std::size_t{dropped} * kSlots);
    }
    // The slots go back before the memory object is destroyed at the end of the pass.
    for (MemorySlot* slot : slots) memory.FreeSlot(*slot);
  }
}

TEST_F(TileManagerTest, AllocatedMemoryCountsEverySlotOfAChunk) {
  ASSERT_EQ(RIPInitializeTileManager(0, 0, 65536, 4, 0, first_.path().c_str(), nullptr, nullptr), 1u);
  EXPECT_EQ(RIPGetMemAllocated(), 4u * 65536);  // one chunk of four holds the cache's two
  EXPECT_GT(RIPGetFreeVMDiskBytes(), 0.0);
  EXPECT_GT(RIPGetFreeVMBytes(), RIPGetFreeVMDiskBytes());
  TestImage image(kImageGray8, 512, 256);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  // Only tile 0 is locked, so only it gets a block; tile 1 adds nothing to the 65536 bytes counted
  // below.
  ASSERT_EQ(RIPLockTile(&image.Tile(0, 0)), 1u);
  RIPUnlockTile(&image.Tile(0, 0));
  TestImage copy(kImageGray8, 512, 256);
  ASSERT_TRUE(DuplicateImageTiles(nullptr, copy.image, image.image));
  // The second argument decides whether blocks shared with another image count. After the
  // duplication tile 0 is shared, so it counts with 1 and not with 0.
  EXPECT_EQ(RIPGetMemUsed(&image.image, 1), 65536u);
  EXPECT_EQ(RIPGetMemUsed(&image.image, 0), 0u);  // its one block in memory is shared
}

TEST_F(TileManagerTest, TileGridFollowsTheTypeTable) {
  ASSERT_TRUE(Start());
  TestImage image(kImageRgb24, 300, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  EXPECT_EQ(image.image.memory_type, kMemoryTiled);
  // An RGB tile is 144 pixels wide and 151 high, so 300 x 200 pixels need 3 columns and 2 rows.
  EXPECT_EQ(image.image.tile_columns, 3);
  EXPECT_EQ(image.image.tile_rows, 2);
  // Rectangles include their edges and row 0 lies at the bottom. Tile (2, 1) starts at 2 x 144 =
  // 288 and at 151, and is cut off at the image's last pixel, 299 and 199.
  const RRECT top_right = image.Tile(2, 1).rect;
  EXPECT_EQ(top_right.left, 288);
  EXPECT_EQ(top_right.right, 299);
  EXPECT_EQ(top_right.bottom, 151);
  EXPECT_EQ(top_right.top, 199);
  EXPECT_EQ(GetTileRecordAt(&image.image, 0, 0), &image.Tile(0, 0));
  EXPECT_EQ(GetTileRecordAt(&image.image, 300, 0), nullptr);
  EXPECT_EQ(GetTileRecordAt(&image.image, -1, 0), nullptr);

  // At most a quarter of a block: one plain block, even when tiles are asked for.
  TestImage small(kImageGray8, 128, 128);
  ASSERT_TRUE(CreateImageTiles(small.image, kStorageTiled, nullptr, 0));
  EXPECT_EQ(small.image.memory_type, kMemoryOwnedBlock);
  // A plain block has no swapping to guard against, so its tile reads as locked without any lock
  // call.
  EXPECT_EQ(RIPIsTileLocked(&small.Tile(0, 0)), 1u);
  EXPECT_EQ(RIPGetMemUsed(&small.image, 0), small.image.data_size);
}

TEST_F(TileManagerTest, TileDataPointerStaysInsideTileAndImage) {
  ASSERT_TRUE(Start());
  TestImage image(kImageRgb24, 300, 200);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  TILE& corner = image.Tile(2, 1);
  ASSERT_EQ(RIPLockTile(&corner), 1u);
  // Coordinates are relative to the tile: 299 - 288 = 11 and 199 - 151 = 48 name the image's last
  // pixel. A row takes 144 x 3 = 432 bytes, and 11 pixels take 33.
  EXPECT_EQ(RIPGetTileDataPtr(&image.image, &corner, 11, 48), corner.data + 48 * 432 + 33);
  EXPECT_EQ(RIPGetTileDataPtr(&image.image, &corner, 12, 0), nullptr);  // beyond the image
  EXPECT_EQ(RIPGetTileDataPtr(&image.image, &corner, 0, 49), nullptr);
  EXPECT_EQ(RIPGetTileDataPtr(&image.image, &corner, -1, 0), nullptr);
  EXPECT_EQ(RIPUnlockTile(&corner), 1u);
  EXPECT_EQ(RIPUnlockTile(&corner), 0u);  // not locked any more
}

}  // namespace
}  // namespace rip::test
