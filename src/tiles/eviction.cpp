// Eviction: the lists of unlocked blocks, the choice of a victim, and the writing of blocks
// to the swap store. It runs in the thread that needs memory, inside its tile lock.
#include <algorithm>
#include <cstring>

#include "core/work_buffer_pool.h"
#include "platform/allocation.h"
#include "tiles/codec.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

constexpr int kMinimumRecentThreshold = 10;

// Types whose one-colour block an eviction may keep as a colour alone: the one-colour fill
// gives every byte back.
bool KeepsOneColorOnEviction(std::int32_t type) { return SolidFillRestoresType(type); }

// The one colour of a block of such a type, whose pixels are whole bytes at the type's depth.
CLR_COLORSPEC OneColorOf(std::int32_t type, const std::uint8_t* pixels) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (!facts) return CLR_COLORSPEC{};
  return ColorSpecFromPixel(type, facts->bits, pixels).value_or(CLR_COLORSPEC{});
}

LruClass ClassOf(const TILEBLOCK& block) {
  if (block.flags & kBlockSolid) return kLruSolid;
  if (block.flags & kBlockDirty) return kLruDirty;
  return HasValidDiskCopy(block) ? kLruCleanOnDisk : kLruCleanNoDisk;
}

void Append(WTileManager& manager, LruList& list, TILEBLOCK& block) {
  block.previous = list.tail;
  block.next = nullptr;
  (list.tail ? list.tail->next : list.head) = &block;
  list.tail = &block;
  block.list = &list;
  ++list.count;
  ++manager.lru_total;
  block.flags |= kBlockOnLru;
}

// A block of the lists whose gate is free, its gate taken; the blocks that cost least to
// evict first.
TILEBLOCK* TakeLruVictim(WTileManager& manager) {
  for (int list : {kLruCleanNoDisk, kLruSolid, kLruCleanOnDisk, kLruDirty, kLruRecent}) {
    for (TILEBLOCK* block = manager.lists[list].head; block; block = block->next) {
      if (block->gate.busy == 0) {
        TakeGate(block->gate);
        return block;
      }
    }
  }
  return nullptr;
}

// Writes a victim to the swap store; with the manager lock left and the victim's gate held.
// Answers false when nothing could be written, with its pixels unchanged.
bool SwapOutBlock(WTileManager& manager, TILEBLOCK& block, std::uint8_t* pixels) {
  const std::uint32_t bytes = manager.tile_bytes;
  const std::int32_t row_bytes = std::int32_t(block.bytes_per_row);
  const std::int32_t type = block.image_type;
  if ((manager.flags & kSwapCompress) && !(block.flags & kBlockIncompressible)) {
    void* buffer = WorkBufferPool().TakeBuffer();
    if (buffer && WorkBufferPool().BufferSize() < std::size_t{bytes} * 3 / 2) {
      WorkBufferPool().ReturnBuffer(buffer);
      buffer = nullptr;
    }
    if (buffer) {
      auto* work = static_cast<std::uint8_t*>(buffer);
      std::uint16_t predictor = std::uint16_t(Predictor::kCombined);
      const std::int32_t method =
          PredictAndChooseMethod(pixels, row_bytes, type, std::int32_t(bytes), nullptr, &predictor);
      const bool predicted = method > 0 && predictor != std::uint16_t(Predictor::kNone);
      if (method == std::int32_t(CompressionMethod::kSolid) && KeepsOneColorOnEviction(type)) {
        if (predicted) UnpredictBlock(pixels, row_bytes, type, std::int32_t(bytes), predictor);
        block.color = OneColorOf(type, pixels);
        WorkBufferPool().ReturnBuffer(buffer);
        block.flags |= kBlockSolid;
        manager.disks->FreeDiskBlock(block);
        return true;
      }
      std::int32_t encoded = -1;
      if (method > std::int32_t(CompressionMethod::kStored) &&
          method != std::int32_t(CompressionMethod::kSolid)) {
        encoded = EncodeBlock(ThreadCompressionContext(), work, manager.max_compressed_write, pixels,
                              std::int32_t(bytes), std::uint16_t(method), type);
      }
      bool written = false;
      if (encoded > 0 && std::uint32_t(encoded) <= manager.max_compressed_write) {
        written = manager.disks->WriteBlock(block, work, std::uint32_t(encoded), std::uint16_t(method),
                                            predicted ? predictor : std::uint16_t(Predictor::kNone));
        if (!written && predicted) UnpredictBlock(pixels, row_bytes, type, std::int32_t(bytes), predictor);
        WorkBufferPool().ReturnBuffer(buffer);
        return written;
      }
      if (predicted) UnpredictBlock(pixels, row_bytes, type, std::int32_t(bytes), predictor);
      WorkBufferPool().ReturnBuffer(buffer);
      block.flags |= kBlockIncompressible;  // written raw until it is written to again
    }
  }
  return manager.disks->WriteBlock(block, pixels, bytes, std::uint16_t(CompressionMethod::kStored),
                                   std::uint16_t(Predictor::kNone));
}

}  // namespace

bool HasValidDiskCopy(const TILEBLOCK& block) { return block.disk && (block.disk->flags & kDiskValid); }

void RemoveFromLru(WTileManager& manager, TILEBLOCK& block) {
  LruList* list = block.list;
  if (!list) return;
  (block.previous ? block.previous->next : list->head) = block.next;
  (block.next ? block.next->previous : list->tail) = block.previous;
  block.previous = block.next = nullptr;
  block.list = nullptr;
  --list->count;
  --manager.lru_total;
  block.flags &= ~kBlockOnLru;
}

void PutBlockOnLru(WTileManager& manager, TILEBLOCK& block) {
  LruList& recent = manager.lists[kLruRecent];
  const int threshold = std::max(manager.lru_total / 2, kMinimumRecentThreshold);
  while (recent.count >= threshold) {
    TILEBLOCK* oldest = recent.head;
    if (!oldest || oldest->gate.busy > 0) break;
    RemoveFromLru(manager, *oldest);
    Append(manager, manager.lists[ClassOf(*oldest)], *oldest);
  }
  Append(manager, recent, block);
}

void FreeBlockMemory(WTileManager& manager, TILEBLOCK& block) {
  block.data = nullptr;
  if (!block.slot || (block.flags & kBlockPermanent)) return;
  RemoveFromLru(manager, block);
  manager.memory->FreeSlot(*block.slot);
  block.slot = nullptr;
}

void FreeDiskCopy(WTileManager& manager, TILEBLOCK& block) { manager.disks->FreeDiskBlock(block); }

bool AcquireBlockMemory(WTileManager& manager, TILEBLOCK& block, bool read_swap) {
  if (block.slot) {
    block.data = block.slot->memory;
    return true;
  }
  MemorySlot* slot = manager.memory->TakeSlot();
  while (!slot) {
    TILEBLOCK* victim = TakeLruVictim(manager);
    if (!victim) return false;
    HeldGate victim_gate(&victim->gate);
    if ((victim->flags & kBlockDirty) && !(victim->flags & kBlockSolid)) {
      bool written;
      {
        LeftLock unlocked(manager);
        written = SwapOutBlock(manager, *victim, victim->slot->memory);
      }
      // A block that cannot be written stays in memory with its pixels, and the lock that
      // wanted its memory fails.
      if (!written) return false;
      victim->flags &= ~kBlockDirty;
    }
    RemoveFromLru(manager, *victim);
    slot = victim->slot;
    victim->slot = nullptr;
    victim->data = nullptr;
  }
  slot->owner = &block;
  block.slot = slot;
  block.data = slot->memory;
  if (read_swap && HasValidDiskCopy(block)) {
    bool read;
    {
      LeftLock unlocked(manager);
      read = manager.disks->ReadBlock(*block.disk, slot->memory, block.bytes_per_row, block.image_type,
                                      manager.tile_bytes);
    }
    if (!read) {
      FreeBlockMemory(manager, block);
      return false;
    }
  } else if (read_swap && !(block.flags & kBlockSolid)) {
    // A block that never held pixels reads as zeros, never as another block's old memory. Its
    // gate is held and it is on no list, so nobody reaches the memory while the lock is left.
    LeftLock unlocked(manager);
    std::memset(slot->memory, 0, manager.tile_bytes);
  }
  return true;
}

// For the compressed tile data: the block's pixels coded into `buffer` after a 4-byte header,
// or raw when that would not be smaller. The pixels themselves are never changed: the
// predictor runs on a copy.
bool GetBlockCompressedData(WTileManager* manager, std::uint8_t* buffer, const std::uint8_t* pixels,
                            std::uint32_t bytes_per_row, std::int32_t type, std::uint32_t bytes,
                            std::uint32_t& size, bool& raw) {
  size = 0;
  raw = true;
  const std::size_t coded_bytes = EncodedBytesBound(std::int32_t(bytes));
  MallocPtr<std::uint8_t> work(static_cast<std::uint8_t*>(Malloc(std::size_t{bytes} + coded_bytes)));
  CompressionContext* context = ThreadCompressionContext();
  if (work && context) {
    std::uint8_t* copy = work.get();
    std::uint8_t* coded = copy + bytes;
    std::uint16_t predictor = std::uint16_t(Predictor::kCombined);
    const std::int32_t method = PredictCopyAndChooseMethod(copy, pixels, std::int32_t(bytes_per_row), type,
                                                           std::int32_t(bytes), &predictor);
    if (method == std::int32_t(CompressionMethod::kSolid) && KeepsOneColorOnEviction(type)) {
      const std::uint16_t header[2] = {std::uint16_t(CompressionMethod::kSolid), 0};
      const CLR_COLORSPEC color = OneColorOf(type, pixels);
      std::memcpy(buffer, header, 4);
      std::memcpy(buffer + 4, &color, sizeof color);
      size = 4 + sizeof color;
      raw = false;
    } else if (method > std::int32_t(CompressionMethod::kStored) &&
               method != std::int32_t(CompressionMethod::kSolid)) {
      const std::int32_t encoded =
          EncodeBlock(context, coded, coded_bytes, copy, std::int32_t(bytes), std::uint16_t(method), type);
      if (encoded > 0 && std::uint32_t(encoded) + 4 < bytes) {
        const std::uint16_t header[2] = {std::uint16_t(method), predictor};
        std::memcpy(buffer, header, 4);
        std::memcpy(buffer + 4, coded, std::size_t(encoded));
        size = std::uint32_t(encoded) + 4;
        raw = false;
      }
    }
  }
  (void)manager;
  if (raw) {
    std::memcpy(buffer, pixels, bytes);
    size = bytes;
  }
  return true;
}

}  // namespace rip
