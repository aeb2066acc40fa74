// Questions about an image's tiles: the memory they use, their compressed form, and the
// loading of every tile that the host has not filled yet.
#include <cstdlib>
#include <cstring>

#include "core/door.h"
#include "platform/allocation.h"
#include "tiles/codec.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

bool IsSingleBlock(const _rimage& image) {
  return image.memory_type == kMemoryOwnedBlock || image.memory_type == kMemoryExternalBlock ||
         image.memory_type == kMemorySharedBlock;
}

// A managed tile's block counts as a full manager->block_bytes if it has a memory slot, however
// small the tile; a block without a slot adds nothing. With block_bytes of 65536 and three blocks
// in slots, one of them shared, the answer is 131072, or 196608 with include_shared.
std::uint64_t MemUsed(_rimage* image, bool include_shared) {
  if (!image || !image->tiles) return 0;
  if (IsSingleBlock(*image)) return image->data_size;
  WTileManager* manager = TileManager();
  if (!manager) return 0;
  CriticalSectionLock guard(*manager);
  std::uint64_t used = 0;
  for (std::int32_t r = 0; r < image->tile_rows; ++r) {
    for (std::int32_t c = 0; c < image->tile_columns; ++c) {
      TILE& tile = image->tiles[r][c];
      // The tile's gate is taken before its block's, as in the other functions here. A tile whose
      // gate can't be taken is left out of the sum.
      if (!tile.block || !PassAndTakeGate(tile.gate)) continue;
      HeldGate tile_gate(&tile.gate);
      TILEBLOCK& block = *tile.block;
      if (!PassAndTakeGate(block.gate)) continue;
      if (block.slot && (block.share_count == 0 || include_shared)) used += manager->block_bytes;
      ReleaseGate(block.gate);
    }
  }
  return used;
}

// The compressed form of a managed tile into `buffer`.
std::uint32_t CompressedTileData(TILE& tile, std::uint8_t* buffer, std::uint32_t& size) {
  WTileManager& manager = *static_cast<WTileManager*>(tile.gate.lock_object);
  CriticalSectionLock guard(manager);
  if (!PassAndTakeGate(tile.gate)) return 0;
  HeldGate tile_gate(&tile.gate);
  TILEBLOCK* block = tile.block;
  if (!PassAndTakeGate(block->gate)) return 0;
  HeldGate block_gate(&block->gate);
  if (block->flags & kBlockNotLoaded) {
    // A block still waiting for its content is prepared before its bytes are read. The call may
    // hand back a different block; the tile must then point to the new one, and block_gate must
    // release the new gate on return.
    TILEBLOCK* prepared = PrepareNotLoadedBlock(manager, *block, kLockColorSpecRead, tile.lock_count == 0);
    if (!prepared) return 0;
    if (prepared != block) {
      block_gate.Keep();  // the old block is gone with its gate
      block = prepared;
      block_gate.Hold(&block->gate);
      tile.block = block;
    }
    // The list test keeps a block from being inserted twice.
    if (block->lock_count < 1 && block->slot && !(block->flags & kBlockPermanent) && !block->list) {
      PutBlockOnLru(manager, *block);
    }
  }
  const std::uint32_t bytes = TypeTileBytes(*block);
  // A solid block needs no pixels: the result is a four-byte header, holding the method and a
  // zero, followed by the colour.
  if (block->flags & kBlockSolid) {
    const std::uint16_t header[2] = {std::uint16_t(CompressionMethod::kSolid), 0};
    std::memcpy(buffer, header, 4);
    std::memcpy(buffer + 4, &block->color, sizeof block->color);
    size = 4 + sizeof block->color;
    return 1;
  }
  if (block->slot) {
    const std::uint8_t* pixels = block->slot->memory;
    const bool incompressible = block->flags & kBlockIncompressible;
    bool raw = true;
    bool done = true;
    {
      // The manager's lock is given up while the bytes are copied or compressed, but the tile and
      // block gates stay held. The lock is back before the flags are changed below.
      LeftLock unlocked(manager);
      if (incompressible) {
        std::memcpy(buffer, pixels, bytes);
        size = bytes;
      } else {
        done = GetBlockCompressedData(&manager, buffer, pixels, block->bytes_per_row, block->image_type,
                                      bytes, size, raw);
      }
    }
    // Remembers a raw result, so that the next call copies the pixels without trying to compress
    // them.
    if (raw) block->flags |= kBlockIncompressible;
    return done ? 1 : 0;
  }
  if (HasValidDiskCopy(*block)) {
    // The stored form is read into a buffer of its own: a raw copy spans the whole block
    // bytes, which may be more than the caller's tile bytes.
    MallocPtr<std::uint8_t> stored(static_cast<std::uint8_t*>(Malloc(std::size_t{manager.block_bytes} + 4)));
    if (!stored) return 0;
    std::uint32_t stored_size = 0;
    bool read;
    {
      LeftLock unlocked(manager);
      read = manager.disks->ReadStoredBlock(*block->disk, stored.get(), stored_size);
    }
    if (!read) return 0;
    // For a raw copy of 65536 bytes and a tile of 49152, the caller gets 49152; a compressed form
    // keeps its stored length.
    size = std::min(stored_size,
                    block->disk->method == std::uint16_t(CompressionMethod::kStored) ? bytes : stored_size);
    std::memcpy(buffer, stored.get(), size);
    return 1;
  }
  return 0;  // a blank block never written holds nothing
}

std::uint32_t GetCompressedTileData(TILE* tile, std::uint8_t* buffer, std::uint32_t* size) {
  if (!tile || !buffer || !size) return 0;
  *size = 0;
  if (!tile->block) {
    if (!tile->data) return 0;
    // Edges are inclusive: top 63 and bottom 32 give 32 rows.
    const std::uint32_t rows = std::uint32_t(std::abs(tile->rect.top - tile->rect.bottom)) + 1;
    bool raw = true;
    return GetBlockCompressedData(nullptr, buffer, tile->data, tile->bytes_per_row, tile->image_type,
                                  rows * tile->bytes_per_row, *size, raw)
               ? 1
               : 0;
  }
  return CompressedTileData(*tile, buffer, *size);
}

// Loads a tile by locking it for reading and unlocking it at once. The state is checked under the
// manager's lock and both gates, which are given up before LockTileWithMode is called. The first
// failure ends the loop with 0, and tiles loaded earlier are not undone.
std::uint32_t TouchAllNotLoadedTiles(_rimage* image) {
  if (!image || !image->tiles) return 0;
  if (image->memory_type != kMemoryTiled) return 1;
  WTileManager* manager = TileManager();
  if (!manager) return 0;
  for (std::int32_t r = 0; r < image->tile_rows; ++r) {
    for (std::int32_t c = 0; c < image->tile_columns; ++c) {
      TILE& tile = image->tiles[r][c];
      bool not_loaded = false;
      {
        CriticalSectionLock guard(*manager);
        if (!PassAndTakeGate(tile.gate)) return 0;
        HeldGate tile_gate(&tile.gate);
        if (!PassAndTakeGate(tile.block->gate)) return 0;
        not_loaded = tile.block->flags & kBlockNotLoaded;
        ReleaseGate(tile.block->gate);
      }
      if (not_loaded && (!LockTileWithMode(&tile, kLockColorSpecRead) || !RIPUnlockTile(&tile))) return 0;
    }
  }
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API uint64_t RIPGetMemUsed(_rimage* image, uint32_t include_shared) {
  return rip::Door<uint64_t>(0, [&] { return rip::MemUsed(image, include_shared != 0); });
}

extern "C" RIP_API uint32_t RIPGetCompressedTileData(TILE* tile, uint8_t* buffer, uint32_t* size) {
  return rip::Door<uint32_t>(0, [&] { return rip::GetCompressedTileData(tile, buffer, size); });
}

extern "C" RIP_API uint32_t RIPTouchAllNotLoadedTiles(_rimage* image) {
  return rip::Door<uint32_t>(0, [&] { return rip::TouchAllNotLoadedTiles(image); });
}
