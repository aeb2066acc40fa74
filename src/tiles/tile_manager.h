// The one tile manager of the process: block memory cut from large mapped chunks under a
// budget, the swap store, the cache of shared solid blocks, the eviction lists and the host's
// load callback. Its counted lock guards every tile and block; slow work (callbacks, fills,
// copies, swap transfers) runs with the lock left and the records' gates held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/avl_tree.h"
#include "core/critical_section.h"
#include "core/image_types.h"
#include "rip/tiles.h"
#include "tiles/gate.h"
#include "tiles/swap/swap_disk_set.h"
#include "tiles/tile_block.h"

namespace rip {

struct Chunk;

enum MemorySlotFlag : std::uint32_t {
  kSlotInUse = 1,  // held by a locked block
  kSlotFree = 2,
};

// One block's worth of chunk memory.
struct MemorySlot {
  WBTreeNode node;  // first: the free tree links the record itself
  std::uint32_t flags;
  TILEBLOCK* owner;
  Chunk* chunk;
  std::uint8_t* memory;
};

struct Chunk {
  std::uint32_t id;  // in creation order: free slots are taken from the oldest chunks first
  void* base;
  std::size_t bytes;
  Chunk* previous;
  Chunk* next;
  MemorySlot* slots;
  std::uint32_t slot_count;
  std::uint32_t free_count;
};

// The bounds of a tile block. The largest tile of any type holds 65,536 bytes; a larger block
// only leaves room unused in every block while each work buffer, swap write and chunk grows
// with it, so 256 of those tiles is a generous ceiling. Blocks are also kept at most a quarter
// of the budget, so that the two blocks of the solid cache and two more for pixels fit in it.
inline constexpr std::uint32_t kMinimumTileBytes = 65536;
inline constexpr std::uint32_t kMaximumTileBytes = 256 * 65536;
inline constexpr std::uint32_t kBudgetTiles = 4;

// The budget of block memory: `memory_percent` of the physical memory beyond 10,000,000 bytes,
// below 2^32 bytes and at least 1 MiB.
std::uint64_t MemoryBudgetBytes(double memory_percent);
// Whether blocks of `tile_bytes` are allowed under a budget of `budget_bytes`.
bool TileBytesAllowed(std::uint32_t tile_bytes, std::uint64_t budget_bytes);

// Block memory in chunks of several slots, within the budget: no chunk is larger than the
// budget, and the slots per chunk are cut down to what the budget holds. The chunks lie side
// by side in one reserve as large as the budget, mapped at the start and backed by large pages
// where the system has them; where the reserve cannot be mapped, each chunk is mapped alone. A
// released chunk leaves the count at once and its pages go back to the system, but up to
// kMostSpareBytes of them are kept as spares: the next chunk takes a spare first, so images
// made and destroyed in turn write pages already faulted in. A spare in the reserve keeps its
// pages (handing back part of a large page would break it up); a chunk mapped alone hands
// them back lazily, for the system to take when it has another use for them.
class WVMFreeBlockTree : public WBTreeNA {
 public:
  WVMFreeBlockTree(std::uint64_t budget_bytes, std::uint32_t slot_bytes, std::uint32_t slots_per_chunk);
  ~WVMFreeBlockTree() override;

  int Compare(const WBTreeNode& a, const WBTreeNode& b) const override;

  MemorySlot* TakeSlot();  // null when the budget allows no further chunk
  void FreeSlot(MemorySlot& slot);
  std::uint64_t ReleaseEmptyChunks(std::uint64_t limit);
  void AddUntiledBytes(std::uint64_t bytes);
  void SubtractUntiledBytes(std::uint64_t bytes);

  std::uint32_t ChunkCount() const { return chunk_count_; }
  std::uint32_t MaxChunks() const { return max_chunks_; }
  std::uint32_t SlotsPerChunk() const { return slots_per_chunk_; }
  std::uint64_t UntiledBytes() const { return untiled_bytes_; }
  std::uint64_t BudgetBytes() const { return budget_bytes_; }
  std::uint32_t SpareCount() const { return spare_count_; }
  bool InReserve() const { return reserve_ != nullptr; }  // false where each chunk is mapped alone

  static constexpr std::uint32_t kMostSpares = 256;
  static constexpr std::uint64_t kMostSpareBytes = std::uint64_t{128} << 20;

 private:
  bool AddChunk();
  void ReleaseChunk(Chunk& chunk);
  void UpdateMaxChunks();

  std::uint32_t slot_bytes_;
  std::uint32_t slots_per_chunk_;
  std::size_t header_offset_;
  std::size_t chunk_bytes_;
  std::uint32_t chunk_count_ = 0;
  std::uint32_t max_chunks_ = 0;
  std::uint32_t next_chunk_id_ = 0;
  std::uint64_t budget_bytes_ = 0;
  std::uint32_t budget_chunks_ = 0;
  std::uint64_t untiled_bytes_ = 0;
  Chunk* oldest_ = nullptr;
  Chunk* newest_ = nullptr;
  void* spares_[kMostSpares] = {};  // mapped chunks of chunk_bytes_, last in first out
  std::uint32_t spare_count_ = 0;
  // The reserve: budget_chunks_ places of stride_ bytes, the first fresh_ of them used at some
  // time. The places of released chunks wait in vacant_, the spares (their pages kept) on top.
  std::uint8_t* reserve_ = nullptr;
  std::size_t stride_ = 0;
  std::uint32_t* vacant_ = nullptr;
  std::uint32_t vacant_count_ = 0;
  std::uint32_t fresh_ = 0;
};

// The eviction lists, each oldest first.
enum LruClass : int {
  kLruRecent = 0,       // every block lands here at its last unlock
  kLruCleanNoDisk = 1,  // may simply be dropped
  kLruSolid = 2,        // its colour is its content
  kLruCleanOnDisk = 3,  // its disk copy is current
  kLruDirty = 4,        // must be written before its memory is taken
  kLruClasses = 5,
};

struct LruList {
  TILEBLOCK* head = nullptr;
  TILEBLOCK* tail = nullptr;
  int count = 0;
};

// The classes of the shared solid blocks are the types' positions in the type table; -1 for a
// type that never shares solid blocks.
inline constexpr int kSolidClasses = int(kImageTypeFacts.size());
int SolidClassOf(std::int32_t type);

struct SharedBlockCache {
  TILEBLOCK* fixed[kSolidClasses][2] = {};   // white and black, or their like, per class
  TILEBLOCK* recent[kSolidClasses][2] = {};  // two recent colours per class, round robin
  int last_written[kSolidClasses] = {};
  MemorySlot* zero_slot = nullptr;  // block bytes of 0, shared by the fixed blocks
  MemorySlot* ones_slot = nullptr;  // block bytes of 0xFF
};

struct TileManagerSettings {
  double memory_percent = 0;  // of the physical memory beyond 10,000,000 bytes
  std::uint32_t tile_bytes = 65536;
  std::uint32_t slots_per_chunk = 1;
  bool compress = false;
  const char* directories[2] = {};
  RIPTileLoadFn load_callback = nullptr;
};

class WTileManager : public TILELOCKOBJECT {
 public:
  WTileManager() = default;
  ~WTileManager();

  bool SetUp(const TileManagerSettings& settings);

  std::uint32_t tile_bytes = 65536;
  std::uint32_t block_bytes = 65536;
  std::uint32_t max_compressed_write = 49152;
  std::uint32_t flags = 0;  // SwapFlag
  std::unique_ptr<WVMFreeBlockTree> memory;
  std::unique_ptr<WSwapDiskSet> disks;
  SharedBlockCache cache;
  LruList lists[kLruClasses];
  int lru_total = 0;
  RIPTileLoadFn load_callback = nullptr;
  WCriticalSection callback_lock;  // around every call of the load callback

 private:
  bool SetUpCache();
  void TearDownCache();
  bool work_buffers_ = false;
};

// The manager, or null when none runs.
WTileManager* TileManager();

// Leaves a lock for the lifetime of the guard and enters it again.
class LeftLock {
 public:
  explicit LeftLock(TILELOCKOBJECT& lock) : lock_(lock) { lock_.Leave(); }
  ~LeftLock() { lock_.Enter(); }
  LeftLock(const LeftLock&) = delete;
  LeftLock& operator=(const LeftLock&) = delete;

 private:
  TILELOCKOBJECT& lock_;
};

// What follows runs with the manager lock held (once, where it may leave it).

// A new blank block, its gate not taken; null when out of memory.
TILEBLOCK* NewBlock(WTileManager& manager, std::uint32_t bytes_per_row, IMAGETYPE type,
                    std::int32_t bits_per_pixel);
TILEBLOCK* NewSolidBlock(WTileManager& manager, const TILEBLOCK& like, const CLR_COLORSPEC& color);
void DestroyBlock(WTileManager& manager, TILEBLOCK* block);
// Bytes of the type's tile, which the memory of a block holds at its start.
std::uint32_t TypeTileBytes(const TILEBLOCK& block);

// Eviction.
void PutBlockOnLru(WTileManager& manager, TILEBLOCK& block);
void RemoveFromLru(WTileManager& manager, TILEBLOCK& block);
// Gives the block memory (evicting when the budget is spent); with `read_swap` its disk copy
// is read in, and without one a block that holds nothing gets zeroed memory. With `read_swap`
// the manager's lock is left for the read or the zeros, the block's gate held.
bool AcquireBlockMemory(WTileManager& manager, TILEBLOCK& block, bool read_swap);
void FreeBlockMemory(WTileManager& manager, TILEBLOCK& block);
void FreeDiskCopy(WTileManager& manager, TILEBLOCK& block);
bool HasValidDiskCopy(const TILEBLOCK& block);

// Locks and the solid-block cache.
bool IsSharedBlock(const TILEBLOCK& block);
TILEBLOCK* GetSharedSolidBlock(WTileManager& manager, const TILEBLOCK& like, const CLR_COLORSPEC& color,
                               const TILEBLOCK* except);
// Drops one holder of a block whose gate the caller took; the gate is released and the block
// may be destroyed.
void ReleaseBlockReference(WTileManager& manager, TILEBLOCK& block);
// A cached solid block of `like`'s colour other than `like`, or null; its gate not taken.
TILEBLOCK* FindCachedSolidBlock(WTileManager& manager, const TILEBLOCK& like);
// Lets the cache hold a loaded solid block; false when it cannot.
bool CacheLoadedSolidBlock(WTileManager& manager, TILEBLOCK& block);
bool GetBlockCompressedData(WTileManager* manager, std::uint8_t* buffer, const std::uint8_t* pixels,
                            std::uint32_t bytes_per_row, std::int32_t type, std::uint32_t bytes,
                            std::uint32_t& size, bool& raw);
// Readies a not-loaded block for a lock in `mode`; may answer another block (the cache's),
// whose gate is then taken instead. Null on failure.
TILEBLOCK* PrepareNotLoadedBlock(WTileManager& manager, TILEBLOCK& block, std::uint32_t mode,
                                 bool first_lock);

// Fills the block's memory with its colour with the lock left; false when the type has no
// exact fill.
bool FillBlockWithColor(WTileManager& manager, TILEBLOCK& block, const CLR_COLORSPEC& color);

// Gates of tiles.
bool EnterTileForWrite(TILE& tile);
bool EnterTileExclusive(TILE& tile);
bool EnterTwoTilesExclusive(TILE& dst, TILE& src);
bool TakeTwoBlockGates(TILEBLOCK& a, TILEBLOCK& b);

// Lock modes of the library's own that a host does not ask for.
bool LockTileWithMode(TILE* tile, std::uint32_t mode);

}  // namespace rip
