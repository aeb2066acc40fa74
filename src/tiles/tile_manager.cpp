/*
 * Keeps the process's one tile manager and the store of equal memory slots that its blocks draw
 * on. The store maps memory in chunks, holds the free slots in an ordered tree, and gives wholly
 * free chunks back while keeping a few as spares for quick reuse. Memory counted outside the tiles
 * lowers the number of chunks it may add. The exported functions start, share, query and end the
 * manager; starts are counted, and the last matching shutdown destroys it.
 */
#include "tiles/tile_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/door.h"
#include "core/task_split.h"
#include "core/work_buffer_pool.h"
#include "platform/allocation.h"
#include "platform/threads.h"
#include "platform/virtual_memory.h"

namespace rip {
namespace {

constexpr std::uint64_t kReservedPhysicalBytes = 10'000'000;
constexpr std::uint64_t kSmallMachineBase = 2'097'152;
constexpr std::uint64_t kMinimumBudgetBytes = 1'048'576;
constexpr std::size_t kHeaderAlignment = 64;

WTileManager* manager = nullptr;
// Successful starts not yet matched by a shutdown; meaningful while `manager` is set.
int manager_users = 0;

// Works for any nonzero alignment, not just powers of two: 100 aligned to 64 gives 163 / 64 * 64 =
// 128.
std::size_t AlignUp(std::size_t n, std::size_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

}  // namespace

WTileManager* TileManager() { return manager; }

// ---- Block memory ----

std::uint64_t MemoryBudgetBytes(double memory_percent) {
  const std::uint64_t physical = PhysicalMemoryBytes();
  // The test also keeps the unsigned subtraction from wrapping on a machine with less memory than
  // the reserved part.
  const std::uint64_t base =
      physical <= kReservedPhysicalBytes ? kSmallMachineBase : physical - kReservedPhysicalBytes;
  // With 4,010,000,000 physical bytes and 50 percent, the base is 4,000,000,000 and the budget
  // 2,000,000,000.
  const double wanted = memory_percent * 0.01 * double(base);
  const double capped = std::min(wanted, 4294967295.0);
  // A zero or negative wish skips the conversion to unsigned and gets the minimum; a huge one has
  // been capped at 2^32 - 1 before it.
  return std::max<std::uint64_t>(wanted > 0 ? std::uint64_t(capped) : 0, kMinimumBudgetBytes);
}

bool TileBytesAllowed(std::uint32_t tile_bytes, std::uint64_t budget_bytes) {
  return tile_bytes >= kMinimumTileBytes && tile_bytes <= kMaximumTileBytes &&
         tile_bytes <= budget_bytes / kBudgetTiles;
}

WVMFreeBlockTree::WVMFreeBlockTree(std::uint64_t budget_bytes, std::uint32_t slot_bytes,
                                   std::uint32_t slots_per_chunk)
    : slot_bytes_(slot_bytes), budget_bytes_(budget_bytes) {
  // A chunk never holds more than the budget: the slots asked for are cut to what it holds.
  const std::uint64_t per_slot = std::uint64_t{slot_bytes} + sizeof(MemorySlot);
  const std::uint64_t overhead = sizeof(Chunk) + kHeaderAlignment;
  const std::uint64_t fitting = budget_bytes > overhead + per_slot ? (budget_bytes - overhead) / per_slot : 1;
  // At least one slot remains, even when none was asked for or the budget is too small for one.
  slots_per_chunk_ = std::uint32_t(std::clamp<std::uint64_t>(fitting, 1, std::max(slots_per_chunk, 1u)));
  header_offset_ = AlignUp(std::size_t{slot_bytes} * slots_per_chunk_, kHeaderAlignment);
  chunk_bytes_ = header_offset_ + sizeof(Chunk) + std::size_t{slots_per_chunk_} * sizeof(MemorySlot);
  budget_chunks_ = std::max<std::uint32_t>(std::uint32_t(budget_bytes_ / chunk_bytes_), 1);
  max_chunks_ = budget_chunks_;
  // Each chunk alone would take whole pages too, so the reserve holds no more than they would.
  stride_ = AlignUp(chunk_bytes_, PageBytes());
  // A stack of free places in the reserve with room for every chunk. Its top `spare_count_`
  // entries are the spares, and `vacant_count_` counts those too. If either this array or the
  // reserve cannot be had, `reserve_` stays null and chunks are mapped one by one.
  vacant_ = static_cast<std::uint32_t*>(Malloc(std::size_t{budget_chunks_} * sizeof(std::uint32_t)));
  if (vacant_) reserve_ = static_cast<std::uint8_t*>(ReserveMemory(std::size_t{budget_chunks_} * stride_));
}

WVMFreeBlockTree::~WVMFreeBlockTree() {
  Clear();
  if (reserve_) {
    // Chunks in use and spares are all places in the reserve, so one call covers them.
    UnmapMemory(reserve_, std::size_t{budget_chunks_} * stride_);
  } else {
    while (oldest_) {
      // The link is read first because the chunk's record goes away with its mapping.
      Chunk* next = oldest_->next;
      UnmapMemory(oldest_->base, oldest_->bytes);
      oldest_ = next;
    }
    while (spare_count_ > 0) UnmapMemory(spares_[--spare_count_], chunk_bytes_);
  }
  Free(vacant_);
}

// Orders free slots by chunk id, then by address, so TakeSlot fills the oldest chunks first and
// the newest, where ReleaseEmptyChunks starts, have the best chance to fall empty. The casts need
// `node` to be at the very start of MemorySlot.
int WVMFreeBlockTree::Compare(const WBTreeNode& a, const WBTreeNode& b) const {
  const auto& slot_a = reinterpret_cast<const MemorySlot&>(a);
  const auto& slot_b = reinterpret_cast<const MemorySlot&>(b);
  if (slot_a.chunk->id != slot_b.chunk->id) return slot_a.chunk->id > slot_b.chunk->id ? 1 : -1;
  if (slot_a.memory == slot_b.memory) return 0;
  return slot_a.memory > slot_b.memory ? 1 : -1;
}

bool WVMFreeBlockTree::AddChunk() {
  if (chunk_count_ >= max_chunks_) return false;
  // A spare or a place in the reserve is taken only where a fresh mapping would be allowed, so
  // the allocation seam sees every chunk the store adds.
  std::uint8_t* base = nullptr;
  if (reserve_) {
    if (!AllocationAllowed()) return false;
    // A spare first, then a place never used, whose large pages are whole, and only then a
    // place whose pages went back (on small pages now). The count below the budget leaves a
    // fresh place or a vacant one.
    std::uint32_t place = 0;
    if (spare_count_ > 0) {
      place = vacant_[--vacant_count_];
      --spare_count_;
    } else if (fresh_ < budget_chunks_) {
      place = fresh_++;
    } else {
      place = vacant_[--vacant_count_];
    }
    base = reserve_ + std::size_t{place} * stride_;
  } else {
    base = static_cast<std::uint8_t*>(spare_count_ > 0 && AllocationAllowed() ? spares_[--spare_count_]
                                                                              : MapMemory(chunk_bytes_));
  }
  if (!base) return false;
  // The chunk's record and its slot records lie behind the pixels, so the first slot starts
  // exactly at the mapping's base.
  auto* chunk = new (base + header_offset_) Chunk{};
  // The id follows the order of adding, not the place: a chunk in a reused place still sorts as
  // the newest.
  chunk->id = next_chunk_id_++;
  chunk->base = base;
  chunk->bytes = chunk_bytes_;
  chunk->slots = reinterpret_cast<MemorySlot*>(chunk + 1);
  chunk->slot_count = slots_per_chunk_;
  chunk->free_count = slots_per_chunk_;
  chunk->previous = newest_;
  (newest_ ? newest_->next : oldest_) = chunk;
  newest_ = chunk;
  ++chunk_count_;
  for (std::uint32_t i = 0; i < slots_per_chunk_; ++i) {
    auto* slot = new (&chunk->slots[i]) MemorySlot{};
    slot->flags = kSlotFree;
    slot->chunk = chunk;
    slot->memory = base + std::size_t{i} * slot_bytes_;
    // Compare reads the slot's chunk and memory, so both must be set before the slot enters the
    // tree.
    Insert(&slot->node);
  }
  return true;
}

// Maps a new chunk only when no slot is free; null means the chunk limit is reached or the memory
// was refused. The slot's old bytes are not cleared.
MemorySlot* WVMFreeBlockTree::TakeSlot() {
  if (Empty() && !AddChunk()) return nullptr;
  auto* slot = reinterpret_cast<MemorySlot*>(RemoveMin());
  slot->flags &= ~kSlotFree;
  --slot->chunk->free_count;
  return slot;
}

// Overwriting the flags drops the in-use bit as well. The slot must not be in the tree already,
// and its chunk stays mapped even when this was its last used slot.
void WVMFreeBlockTree::FreeSlot(MemorySlot& slot) {
  slot.flags = kSlotFree;
  slot.owner = nullptr;
  ++slot.chunk->free_count;
  Insert(&slot.node);
}

// Every slot of the chunk must be free, because each one is taken out of the tree here; a slot in
// use is not in it.
void WVMFreeBlockTree::ReleaseChunk(Chunk& chunk) {
  for (std::uint32_t i = 0; i < chunk.slot_count; ++i) Remove(chunk.slots[i].node);
  (chunk.previous ? chunk.previous->next : oldest_) = chunk.next;
  (chunk.next ? chunk.next->previous : newest_) = chunk.previous;
  --chunk_count_;
  void* const base = chunk.base;  // the record lies inside the memory it describes
  // A chunk is kept as a spare while both the number of spares and their total bytes stay within
  // their limits.
  const bool spare = chunk.bytes == chunk_bytes_ && spare_count_ < kMostSpares &&
                     std::uint64_t{spare_count_ + 1} * chunk_bytes_ <= kMostSpareBytes;
  if (reserve_) {
    const auto place = std::uint32_t(std::size_t(static_cast<std::uint8_t*>(base) - reserve_) / stride_);
    if (!spare) {
      // Its pages go now, and its place goes below the spares, which are taken first.
      ReleasePagesNow(base, stride_);
      // Opens a gap under the spares by moving the lowest spare to the top. With places 4, 7, 9,
      // of which 7 and 9 are spares, adding 2 gives 4, 2, 9, 7: the top two are still the spares.
      // Without spares the place simply lands on top.
      vacant_[vacant_count_] = vacant_[vacant_count_ - spare_count_];
      vacant_[vacant_count_ - spare_count_] = place;
    } else {
      vacant_[vacant_count_] = place;
      ++spare_count_;
    }
    ++vacant_count_;
  } else if (spare) {
    ReleasePagesLazily(base, chunk_bytes_);
    spares_[spare_count_++] = base;
  } else {
    UnmapMemory(base, chunk.bytes);
  }
}

// The limit is a goal that whole chunks may overshoot: with chunks of 4 MB and a limit of 5 MB,
// two empty chunks go and 8 MB is returned. Chunks kept as spares count as released too. The walk
// ends early once the tree is empty, since then no chunk can be wholly free.
std::uint64_t WVMFreeBlockTree::ReleaseEmptyChunks(std::uint64_t limit) {
  std::uint64_t released = 0;
  for (Chunk* chunk = newest_; chunk && !Empty() && released < limit;) {
    // Read before the release, which may unmap the record.
    Chunk* older = chunk->previous;
    if (chunk->free_count == chunk->slot_count) {
      released += chunk->bytes;
      ReleaseChunk(*chunk);
    }
    chunk = older;
  }
  return released;
}

void WVMFreeBlockTree::UpdateMaxChunks() {
  const std::uint64_t used = untiled_bytes_ / chunk_bytes_;
  // Whole chunks' worth of other memory comes off the budget: with 10 chunks and 3.5 used
  // elsewhere, 7 remain. The first case keeps one chunk allowed and the subtraction from wrapping.
  // Chunks above a lowered limit stay; AddChunk just adds no more.
  max_chunks_ = used + 1 >= budget_chunks_ ? 1 : budget_chunks_ - std::uint32_t(used);
}

void WVMFreeBlockTree::AddUntiledBytes(std::uint64_t bytes) {
  untiled_bytes_ += bytes;
  UpdateMaxChunks();
}

void WVMFreeBlockTree::SubtractUntiledBytes(std::uint64_t bytes) {
  // Taking off more than was added stops at 0 instead of wrapping to a huge count that would hold
  // the limit at one chunk.
  untiled_bytes_ -= std::min(bytes, untiled_bytes_);
  UpdateMaxChunks();
}

// ---- The manager ----

bool WTileManager::SetUp(const TileManagerSettings& settings) {
  // The order matters: the disk set must know its directories before it is asked whether it is
  // ready, and its block size then sets the size of the memory slots. A false return leaves the
  // finished steps in place for the destructor to undo.
  tile_bytes = settings.tile_bytes;
  flags = settings.compress ? (kSwapCompress | kSwapIoOptions) : 0;
  // One and a half tiles each: 65,536 tile bytes make buffers of 98,304.
  const std::size_t buffer_bytes = std::size_t{tile_bytes} * 3 / 2;
  if (!WorkBufferPool().Acquire(2 * ProcessorCount(), buffer_bytes)) return false;
  // Set only after the buffers were acquired, so the destructor never releases a share that was
  // not taken.
  work_buffers_ = true;
  disks = TryMakeUnique<WSwapDiskSet>(tile_bytes, flags);
  if (!disks) return false;
  for (const char* directory : settings.directories) {
    if (directory && *directory) disks->AddDirectory(directory);
  }
  if (!disks->Ready()) return false;
  block_bytes = disks->BlockBytes();
  max_compressed_write = disks->MaxCompressedWrite();
  memory = TryMakeUnique<WVMFreeBlockTree>(MemoryBudgetBytes(settings.memory_percent), block_bytes,
                                           settings.slots_per_chunk);
  if (!memory) return false;
  load_callback = settings.load_callback;
  return SetUpCache();
}

WTileManager::~WTileManager() {
  {
    // The inner scope leaves the lock before the manager's own members are destroyed. The cache
    // goes while the memory and the disks still exist.
    CriticalSectionLock guard(*this);
    TearDownCache();
    memory.reset();
    disks.reset();
  }
  if (work_buffers_) WorkBufferPool().Release();
}

// ---- Exports ----

namespace {

bool StartTileManager(const TileManagerSettings& settings) {
  // A later start only adds a user; its settings are ignored, even if they differ. Two starts need
  // two shutdowns.
  if (manager) {
    ++manager_users;
    return true;
  }
  if (!TileBytesAllowed(settings.tile_bytes, MemoryBudgetBytes(settings.memory_percent)) ||
      settings.slots_per_chunk < 1)
    return false;
  std::unique_ptr<WTileManager> made = TryMakeUnique<WTileManager>();
  if (!made) return false;
  bool ready = false;
  {
    CriticalSectionLock guard(*made);
    ready = made->SetUp(settings);
  }
  if (!ready) return false;  // the manager's destructor undoes every step taken
  // The number of blocks that fit in the budget, divided by what one task holds: a budget of 1,000
  // blocks at 10 a task gives room for 100. It is set once nothing can fail any more, and the last
  // shutdown clears it.
  SetStoreTaskRoom(made->memory->BudgetBytes() / made->block_bytes / kBlocksATaskHolds);
  manager = made.release();
  manager_users = 1;
  return true;
}

}  // namespace

}  // namespace rip

extern "C" RIP_API uint32_t RIPInitializeTileManager(uint32_t memory_percent, uint32_t, uint32_t tile_bytes,
                                                     uint32_t slots_per_chunk, uint32_t compress,
                                                     const char* swap_directory1, const char* swap_directory2,
                                                     RIPTileLoadFn load_callback) {
  // The second parameter is unnamed and has no effect.
  return rip::Door<uint32_t>(0, [&]() -> uint32_t {
    rip::TileManagerSettings settings;
    settings.memory_percent = memory_percent;
    settings.tile_bytes = tile_bytes;
    settings.slots_per_chunk = slots_per_chunk;
    settings.compress = compress != 0;
    settings.directories[0] = swap_directory1;
    settings.directories[1] = swap_directory2;
    settings.load_callback = load_callback;
    return rip::StartTileManager(settings) ? 1 : 0;
  });
}

extern "C" RIP_API uint32_t RIPShutdownTileManager(void) {
  return rip::Door<uint32_t>(1, []() -> uint32_t {
    // A shutdown without a manager never drives the count below 0.
    if (!rip::manager || --rip::manager_users > 0) return 1;
    delete rip::manager;
    rip::manager = nullptr;
    rip::ClearStoreTaskRoom();
    return 1;
  });
}

extern "C" RIP_API uint32_t RIPIsTileManagerActive(void) { return rip::manager ? 1 : 0; }

extern "C" RIP_API uint64_t RIPGetMemAllocated(void) {
  return rip::Door<uint64_t>(0, []() -> uint64_t {
    rip::WTileManager* tm = rip::manager;
    if (!tm) return 0;
    rip::CriticalSectionLock guard(*tm);
    // Counts all slots of the mapped chunks, free ones included, but not their records or spare
    // chunks: 3 chunks of 16 slots of 65,536 bytes give 3,145,728, plus the untiled bytes. The
    // first factor is widened so that the whole product is worked out in 64 bits.
    return std::uint64_t{tm->memory->ChunkCount()} * tm->memory->SlotsPerChunk() * tm->block_bytes +
           tm->memory->UntiledBytes();
  });
}

extern "C" RIP_API double RIPGetFreeVMDiskBytes(void) {
  return rip::Door<double>(0.0,
                           []() -> double { return rip::manager ? rip::manager->disks->FreeBytes() : 0.0; });
}

extern "C" RIP_API double RIPGetFreeVMBytes(void) {
  return rip::Door<double>(0.0, []() -> double {
    // Without a manager the answer is 0, however much memory the machine has free.
    if (!rip::manager) return 0.0;
    return rip::manager->disks->FreeBytes() + double(rip::AvailableMemoryBytes());
  });
}

extern "C" RIP_API uint32_t RIPCompactMemory(void) {
  return rip::Door<uint32_t>(0, []() -> uint32_t {
    // With no manager there is nothing to compact, which counts as success. Otherwise the disk set
    // alone is compacted; empty memory chunks are not released here.
    if (!rip::manager) return 1;
    rip::CriticalSectionLock guard(*rip::manager);
    return rip::manager->disks->Compact();
  });
}
