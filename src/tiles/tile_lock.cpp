// Tile locks: the pixels of a tile in memory in the wanted mode, with copy-on-write of shared
// blocks, one-colour blocks that get pixels only when somebody needs them, and blocks that the
// host's load callback fills on first need.
#include <cstdlib>
#include <cstring>

#include "core/door.h"
#include "tiles/codec.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

bool Reads(std::uint32_t mode) { return mode & kLockRead; }
bool Writes(std::uint32_t mode) { return mode & kLockWrite; }
bool KeepsColor(std::uint32_t mode) { return mode & kLockColorSpec; }

void SignalUnlocked(TILE& tile) {
  if (tile.unlock_event) tile.unlock_event->event.Set();
}

// The end of a lock or a colour change, whatever it came to (also when an allocation threw on
// the way): the tile keeps the block whose gate is held, which `block` names, waiters for the
// tile hear of it once it is no longer shared, and its gate is released.
class HeldTileBlock {
 public:
  HeldTileBlock(TILE& tile, TILEBLOCK*& block) : tile_(tile), block_(block) {}
  ~HeldTileBlock() {
    SetTileBlock(tile_, block_);
    if (block_->share_count < 1) SignalUnlocked(tile_);
    ReleaseGate(block_->gate);
  }
  HeldTileBlock(const HeldTileBlock&) = delete;
  HeldTileBlock& operator=(const HeldTileBlock&) = delete;

 private:
  TILE& tile_;
  TILEBLOCK*& block_;
};

// Leaves the tile's unlock waiters' event behind once the last of them is gone.
bool WaitTileUnlocked(TILE& tile) {
  WTileManager& manager = *static_cast<WTileManager*>(tile.gate.lock_object);
  if (manager.depth != 1) {
    ReleaseGate(tile.gate);
    return false;
  }
  if (!tile.unlock_event) {
    tile.unlock_event = TileUnlockEventPool().Take();
    if (!tile.unlock_event) {
      ReleaseGate(tile.gate);
      return false;
    }
  } else {
    tile.unlock_event->event.Reset();  // the condition is unmet, so a later unlock sets it
  }
  ++tile.unlock_waiters;
  ReleaseGate(tile.gate);
  TILEEVENT* event = tile.unlock_event;
  {
    LeftLock unlocked(manager);
    event->event.Wait();
  }
  const bool passed = PassAndTakeGate(tile.gate);
  if (--tile.unlock_waiters == 0) {
    TileUnlockEventPool().Return(tile.unlock_event);
    tile.unlock_event = nullptr;
  }
  return passed;
}

bool LoadBlock(WTileManager& manager, TILEBLOCK& block) {
  if (!AcquireBlockMemory(manager, block, false)) return false;
  std::uint8_t* memory = block.slot->memory;
  std::uint32_t solid = 1;
  std::uint32_t loaded = 0;
  {
    LeftLock unlocked(manager);
    CriticalSectionLock callback(manager.callback_lock);
    std::memset(memory, 0, manager.tile_bytes);
    loaded = manager.load_callback
                 ? manager.load_callback(memory, block.load_rect.left, block.load_rect.bottom, &solid,
                                         kTileLoad, block.load_value)
                 : 0;
    // A failed load leaves zeros, never what the host half wrote.
    if (!loaded) std::memset(memory, 0, manager.tile_bytes);
  }
  block.flags &= ~(kBlockNotLoaded | kBlockIncompressible);
  block.load_value = 0;
  if (!loaded) {
    // The block is blank now: its next reading lock gets zeros without asking the host again.
    FreeBlockMemory(manager, block);
    return false;
  }
  block.flags |= kBlockDirty;
  if (solid) {
    std::memcpy(&block.color, memory, sizeof block.color);
    if (!CanBeSolid(block.image_type, block.bits_per_pixel)) {
      // No fill gives this type's pixels back from one colour: the load counts as failed.
      std::memset(memory, 0, manager.tile_bytes);
      return false;
    }
    block.flags |= kBlockSolid;
    FreeBlockMemory(manager, block);
  }
  return true;
}

// A block made for a writer, with its gate taken: destroyed with its memory when it goes out
// of scope, also when an allocation throws on the way, unless Keep() was called.
class NewBlockOwner {
 public:
  NewBlockOwner(WTileManager& manager, TILEBLOCK* block) : manager_(manager), block_(block) {
    if (block_) TakeGate(block_->gate);
  }
  ~NewBlockOwner() {
    if (!block_) return;
    FreeBlockMemory(manager_, *block_);
    ReleaseGate(block_->gate);
    DestroyBlock(manager_, block_);
  }
  NewBlockOwner(const NewBlockOwner&) = delete;
  NewBlockOwner& operator=(const NewBlockOwner&) = delete;
  TILEBLOCK* get() const { return block_; }
  TILEBLOCK* Keep() {
    TILEBLOCK* block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  WTileManager& manager_;
  TILEBLOCK* block_;
};

// A private copy of a shared block for a writer; its gate taken, or null.
TILEBLOCK* CopyBlockForWrite(WTileManager& manager, TILEBLOCK& block) {
  if (block.flags & kBlockNotLoaded) {
    if (!LoadBlock(manager, block)) return nullptr;
    if (block.slot && !(block.flags & kBlockPermanent) && block.lock_count < 1) PutBlockOnLru(manager, block);
  }
  if (block.flags & kBlockSolid) {
    NewBlockOwner copy(manager, NewSolidBlock(manager, block, block.color));
    if (!copy.get()) return nullptr;
    --block.share_count;
    return copy.Keep();
  }
  NewBlockOwner copy(manager, NewBlock(manager, block.bytes_per_row, block.image_type, block.bits_per_pixel));
  if (!copy.get()) return nullptr;
  TILEBLOCK& own = *copy.get();
  bool copied = true;
  if (block.slot) {
    // The source's gate is held, so no eviction takes its memory meanwhile.
    copied = AcquireBlockMemory(manager, own, false);
    if (copied) {
      const std::uint8_t* from = block.slot->memory;
      std::uint8_t* to = own.slot->memory;
      LeftLock unlocked(manager);
      std::memcpy(to, from, manager.tile_bytes);
    }
  } else if (HasValidDiskCopy(block)) {
    copied = AcquireBlockMemory(manager, own, false);
    if (copied) {
      std::uint8_t* to = own.slot->memory;
      LeftLock unlocked(manager);
      copied = manager.disks->ReadBlock(*block.disk, to, block.bytes_per_row, block.image_type,
                                        manager.tile_bytes);
    }
  }
  if (!copied) return nullptr;
  own.flags = (own.flags | kBlockDirty) & ~kBlockIncompressible;
  --block.share_count;
  return copy.Keep();
}

// Gives an unlocked solid block pixels of its colour.
bool ExpandSolidBlock(WTileManager& manager, TILEBLOCK& block) {
  if (block.slot) {
    block.data = block.slot->memory;
    RemoveFromLru(manager, block);
    return true;
  }
  if (!AcquireBlockMemory(manager, block, false)) return false;
  if (!FillBlockWithColor(manager, block, block.color)) {
    FreeBlockMemory(manager, block);
    return false;
  }
  block.flags |= kBlockDirty;
  return true;
}

// The manager's side of a lock. `block` becomes the block that the tile holds from now on (a
// private copy, or the cache's block), whose gate is taken in place of the old one's, also
// when the lock fails.
bool GetBlockForLock(WTileManager& manager, TILEBLOCK*& block, std::uint32_t mode, bool first_lock) {
  // A type whose one colour no fill can give back keeps its pixels.
  if (mode == kLockColorSpecWriteOnly && ColorWriteKeepsPixels(block->image_type, block->bits_per_pixel)) {
    mode = kLockWrite;
  }
  if (IsSharedBlock(*block) && Writes(mode)) {
    if (!first_lock) return false;
    TILEBLOCK* own = nullptr;
    if (Reads(mode)) {
      own = CopyBlockForWrite(manager, *block);
    } else {
      NewBlockOwner fresh(manager,
                          NewBlock(manager, block->bytes_per_row, block->image_type, block->bits_per_pixel));
      if (fresh.get() && (KeepsColor(mode) || AcquireBlockMemory(manager, *fresh.get(), false))) {
        own = fresh.Keep();
        --block->share_count;
      }
    }
    if (!own) return false;
    ReleaseGate(block->gate);
    block = own;
  }
  if (block->lock_count < 1) {
    if (block->flags & kBlockNotLoaded) {
      TILEBLOCK* prepared = PrepareNotLoadedBlock(manager, *block, mode, first_lock);
      if (!prepared) return false;
      block = prepared;
    }
  }
  if (block->lock_count < 1) {
    if (block->flags & kBlockSolid) {
      if (!KeepsColor(mode)) {
        if (Reads(mode) ? !ExpandSolidBlock(manager, *block) : !AcquireBlockMemory(manager, *block, false)) {
          return false;
        }
        if (Writes(mode)) block->flags &= ~kBlockSolid;
      } else if (Writes(mode)) {
        FreeBlockMemory(manager, *block);
      }
    } else if (mode == kLockColorSpecWriteOnly) {
      CLR_COLORSPEC color;
      if (DefaultColorSpecForType(block->image_type, color)) block->color = color;
      block->flags |= kBlockSolid;
      FreeBlockMemory(manager, *block);
      FreeDiskCopy(manager, *block);
    } else {
      if (!AcquireBlockMemory(manager, *block, Reads(mode))) return false;
      if (Writes(mode)) FreeDiskCopy(manager, *block);
    }
    RemoveFromLru(manager, *block);
  } else {
    if ((block->flags & kBlockSolid) && !KeepsColor(mode)) {
      if (!block->slot && !ExpandSolidBlock(manager, *block)) return false;
      if (Writes(mode)) block->flags &= ~kBlockSolid;
    }
    if (Writes(mode)) FreeDiskCopy(manager, *block);
  }
  if (block->slot) {
    block->slot->flags |= kSlotInUse;
    block->data = block->slot->memory;
  }
  if (Writes(mode)) block->flags = (block->flags | kBlockDirty) & ~kBlockIncompressible;
  ++block->lock_count;
  return true;
}

void ReleaseBlockLock(WTileManager& manager, TILEBLOCK& block) {
  if (--block.lock_count > 0) return;
  block.data = nullptr;
  if (block.slot && !(block.flags & kBlockPermanent)) {
    block.slot->flags &= ~kSlotInUse;
    PutBlockOnLru(manager, block);
  }
}

TILEBLOCK* SetBlockColor(WTileManager& manager, TILEBLOCK* block, const CLR_COLORSPEC& color,
                         bool first_lock) {
  if ((block->flags & kBlockSolid) && IsSameColorSpec(block->color, color)) return block;
  // A type that no one-colour fill gives back exactly never stands as one colour.
  if (!CanBeSolid(block->image_type, block->bits_per_pixel)) return nullptr;
  // The host learns that the pixels it would have made will never be asked for.
  if ((block->flags & kBlockNotLoaded) && !IsSharedBlock(*block) &&
      !PrepareNotLoadedBlock(manager, *block, kLockWrite, first_lock)) {
    return nullptr;
  }
  if (IsSharedBlock(*block)) {
    if (!first_lock) return nullptr;
    TILEBLOCK* shared = GetSharedSolidBlock(manager, *block, color, block);
    if (!shared) return nullptr;
    ReleaseBlockReference(manager, *block);
    return shared;
  }
  if (block->flags & kBlockSolid) {
    if (block->slot && block->lock_count > 0) {
      if (!FillBlockWithColor(manager, *block, color)) return nullptr;
      block->flags |= kBlockDirty;
    } else if (block->slot) {
      FreeBlockMemory(manager, *block);
    }
    block->color = color;
    return block;
  }
  if (block->lock_count > 0) {
    if (!block->slot || !FillBlockWithColor(manager, *block, color)) return nullptr;
    block->flags |= kBlockDirty;
  } else {
    block->color = color;
    block->flags = (block->flags | kBlockSolid) & ~(kBlockDirty | kBlockNotLoaded);
    FreeBlockMemory(manager, *block);
  }
  FreeDiskCopy(manager, *block);
  return block;
}

}  // namespace

TILEBLOCK* PrepareNotLoadedBlock(WTileManager& manager, TILEBLOCK& block, std::uint32_t mode,
                                 bool first_lock) {
  if (!Reads(mode)) {
    std::uint32_t released = 1;
    if (manager.load_callback) {
      LeftLock unlocked(manager);
      CriticalSectionLock callback(manager.callback_lock);
      released = manager.load_callback(nullptr, block.load_rect.left, block.load_rect.bottom, nullptr,
                                       kTileRelease, block.load_value);
    }
    if (!released) return nullptr;
    block.flags &= ~kBlockNotLoaded;
    block.load_value = 0;
    return &block;
  }
  if (!LoadBlock(manager, block)) return nullptr;
  if ((block.flags & kBlockSolid) && first_lock && !Writes(mode) && block.share_count == 0) {
    TILEBLOCK* cached = FindCachedSolidBlock(manager, block);
    if (cached && cached->gate.busy == 0) {
      TakeGate(cached->gate);
      ++cached->share_count;
      ReleaseBlockReference(manager, block);
      return cached;
    }
    if (!cached) CacheLoadedSolidBlock(manager, block);
  }
  return &block;
}

bool EnterTileExclusive(TILE& tile) {
  if (!PassAndTakeGate(tile.gate)) return false;
  while (tile.lock_count > 0) {
    if (!WaitTileUnlocked(tile)) return false;
  }
  return true;
}

bool EnterTileForWrite(TILE& tile) {
  if (!PassAndTakeGate(tile.gate)) return false;
  while (tile.lock_count > 0 && tile.block && IsSharedBlock(*tile.block)) {
    if (!WaitTileUnlocked(tile)) return false;
  }
  return true;
}

bool EnterTwoTilesExclusive(TILE& dst, TILE& src) {
  for (;;) {
    if (!EnterTileExclusive(dst)) return false;
    if (&dst == &src || src.gate.busy == 0) {
      TakeGate(src.gate);
      return true;
    }
    ReleaseGate(dst.gate);
    if (!PassAndTakeGate(src.gate)) return false;
    ReleaseGate(src.gate);
  }
}

bool TakeTwoBlockGates(TILEBLOCK& a, TILEBLOCK& b) {
  if (a.gate.lock_object != b.gate.lock_object) return false;
  if (&a == &b) {
    if (!PassAndTakeGate(a.gate)) return false;
    TakeGate(a.gate);
    return true;
  }
  while (a.gate.busy > 0 || b.gate.busy > 0) {
    if (!WaitTileGate(a.gate.busy > 0 ? a.gate : b.gate)) return false;
  }
  TakeGate(a.gate);
  TakeGate(b.gate);
  return true;
}

bool LockTileWithMode(TILE* tile, std::uint32_t mode) {
  mode &= kLockColorSpecWrite;
  if (!tile || !(mode & kLockReadWrite)) return false;
  if (!IsManagedTile(*tile)) return true;
  WTileManager& manager = *static_cast<WTileManager*>(tile->gate.lock_object);
  CriticalSectionLock guard(manager);
  if (Writes(mode) ? !EnterTileForWrite(*tile) : !PassAndTakeGate(tile->gate)) return false;
  HeldGate tile_gate(&tile->gate);
  TILEBLOCK* block = tile->block;
  if (!PassAndTakeGate(block->gate)) return false;
  HeldTileBlock held(*tile, block);
  const bool locked = GetBlockForLock(manager, block, mode, tile->lock_count == 0);
  if (locked) {
    SetTileBlock(*tile, block);
    SetTileData(*tile, block->data);
    ++tile->lock_count;
  }
  return locked;
}

namespace {

std::uint32_t UnlockTile(TILE* tile) {
  if (!tile) return 0;
  if (!IsManagedTile(*tile)) return 1;
  WTileManager& manager = *static_cast<WTileManager*>(tile->gate.lock_object);
  CriticalSectionLock guard(manager);
  if (!PassAndTakeGate(tile->gate)) return 0;
  HeldGate tile_gate(&tile->gate);
  if (tile->lock_count <= 0) return 0;
  TILEBLOCK& block = *tile->block;
  if (!PassAndTakeGate(block.gate)) return 0;
  HeldGate block_gate(&block.gate);
  --tile->lock_count;
  ReleaseBlockLock(manager, block);
  if (tile->lock_count == 0) SignalUnlocked(*tile);
  return 1;
}

std::uint32_t SetTileColor(TILE* tile, const CLR_COLORSPEC* color) {
  if (!tile || !color) return 0;
  if (!IsManagedTile(*tile)) {
    // The one tile of a single-block image: its rows get the colour.
    const std::int32_t rows = std::abs(tile->rect.top - tile->rect.bottom) + 1;
    return FillSolidBlock(tile->image_type, tile->data, std::int32_t(tile->bytes_per_row),
                          std::int32_t(tile->bytes_per_row) * rows, *color) != -1;
  }
  WTileManager& manager = *static_cast<WTileManager*>(tile->gate.lock_object);
  CriticalSectionLock guard(manager);
  if (!EnterTileForWrite(*tile)) return 0;
  HeldGate tile_gate(&tile->gate);
  TILEBLOCK* block = tile->block;
  if (!PassAndTakeGate(block->gate)) return 0;
  HeldTileBlock held(*tile, block);
  TILEBLOCK* result = SetBlockColor(manager, block, *color, tile->lock_count == 0);
  if (!result) return 0;
  block = result;
  SetTileBlock(*tile, block);
  SetTileData(*tile, block->slot && block->lock_count > 0 ? block->slot->memory : nullptr);
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API uint32_t RIPTileLock(TILE* tile, TILELOCKMODE mode) {
  // Bits beyond the lock modes name nothing.
  if (mode & ~std::uint32_t{kLockColorSpecWrite}) return 0;
  return rip::Door<uint32_t>(0, [&] { return rip::LockTileWithMode(tile, mode) ? 1u : 0u; });
}
extern "C" RIP_API uint32_t RIPLockTile(TILE* tile) { return RIPTileLock(tile, kLockReadWrite); }
extern "C" RIP_API uint32_t RIPLockTileForRead(TILE* tile) { return RIPTileLock(tile, kLockRead); }
extern "C" RIP_API uint32_t RIPLockTileForColorSpecRead(TILE* tile) {
  return RIPTileLock(tile, kLockColorSpecRead);
}
extern "C" RIP_API uint32_t RIPLockTileForColorSpecWrite(TILE* tile) {
  return RIPTileLock(tile, kLockColorSpecWrite);
}

extern "C" RIP_API uint32_t RIPUnlockTile(TILE* tile) {
  return rip::Door<uint32_t>(0, [&] { return rip::UnlockTile(tile); });
}

extern "C" RIP_API uint32_t RIPIsTileLocked(TILE* tile) {
  return tile && (!tile->block || tile->lock_count > 0) ? 1 : 0;
}

extern "C" RIP_API const CLR_COLORSPEC* RIPGetTileColor(TILE* tile) {
  if (!rip::LibraryRunning() || !tile || !rip::IsManagedTile(*tile)) return nullptr;
  // Another thread may hold the same tile and change its block's flags under the manager's
  // lock (two halves of one walk share the tiles on their border), so the look takes it too.
  rip::WTileManager& manager = *static_cast<rip::WTileManager*>(tile->gate.lock_object);
  rip::CriticalSectionLock guard(manager);
  return tile->block->flags & kBlockSolid ? &tile->block->color : nullptr;
}

extern "C" RIP_API uint32_t RIPSetTileColor(TILE* tile, const CLR_COLORSPEC* color) {
  return rip::Door<uint32_t>(0, [&] { return rip::SetTileColor(tile, color); });
}
