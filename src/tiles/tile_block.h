// The block of pixels behind one or more tiles, and the facts of tiles per image type.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/image_types.h"
#include "rip/color.h"
#include "rip/tiles.h"

namespace rip {

// A tile belongs to the tile manager when it has a block; that never changes while the tile
// lives, but the block itself may be replaced under the manager's lock (copy-on-write), so
// the look before the lock is an atomic one, and so is every replacement.
inline bool IsManagedTile(const TILE& tile) {
  return std::atomic_ref<TILEBLOCK*>(const_cast<TILEBLOCK*&>(tile.block)).load(std::memory_order_relaxed) !=
         nullptr;
}
inline void SetTileBlock(TILE& tile, TILEBLOCK* block) {
  if (tile.block != block) std::atomic_ref<TILEBLOCK*>(tile.block).store(block, std::memory_order_relaxed);
}
// Two threads that lock one tile both set its data; only a change is written, so that a thread
// reading the pixels of its own lock never meets another thread's store of the same address.
inline void SetTileData(TILE& tile, std::uint8_t* data) {
  if (tile.data != data) tile.data = data;
}
struct MemorySlot;
struct DiskBlock;
struct LruList;
}  // namespace rip

// Bits of TILEBLOCK::flags.
enum TileBlockFlag : std::uint32_t {
  kBlockSolid = 1,            // one colour, `color`; it may hold matching pixels too
  kBlockNotLoaded = 2,        // the host's load callback makes its pixels on first need
  kBlockDirty = 4,            // its pixels differ from its disk copy
  kBlockOnLru = 8,            // unlocked with memory, so it may be evicted
  kBlockPermanent = 16,       // one of the cache's fixed solid blocks; never destroyed
  kBlockIncompressible = 32,  // its last compressed write did not pay; write it raw
};

struct TILEBLOCK {
  TILEGATE gate;
  std::uint32_t flags;
  // Holders beyond the first (for a permanent block: the tiles holding it, the cache not
  // counted), so that every tile of a permanent block copies before it writes.
  std::int32_t share_count;
  std::int32_t lock_count;
  std::uint8_t* data;  // the pixels while locked, else null
  rip::MemorySlot* slot;
  rip::DiskBlock* disk;
  TILEBLOCK* previous;  // on `list`
  TILEBLOCK* next;
  std::uint32_t bytes_per_row;
  IMAGETYPE image_type;
  std::int32_t bits_per_pixel;  // of the image, which tells 1- and 4-bit palettes apart
  CLR_COLORSPEC color;
  RRECT load_rect;
  std::uintptr_t load_value;
  rip::LruList* list;
};

namespace rip {

// The tile size of a type: from the table of image types, else the size that every other
// type takes.
struct TileGeometry {
  std::int32_t width;
  std::int32_t height;
  std::uint32_t bytes_per_row;
  std::uint32_t Bytes() const { return bytes_per_row * std::uint32_t(height); }
};
TileGeometry TileGeometryOf(std::int32_t type);

// Whether a block of this type and depth may stand as one colour without pixels: its one-
// colour fill must give back exactly the pixels it replaces.
bool CanBeSolid(std::int32_t type, std::int32_t bits_per_pixel);

// Whether a write-only colour lock must still give the block pixels: a type whose blocks
// cannot stand as one colour, or a palette of under 8 bits, whose one-colour test on bytes
// could not tell the pixels apart.
bool ColorWriteKeepsPixels(std::int32_t type, std::int32_t bits_per_pixel);

// The colour of the pixel that starts `pixel` (its first bits, for a pixel packed into a byte)
// in the type's model; nothing for a type without a colour model of its own.
std::optional<CLR_COLORSPEC> ColorSpecFromPixel(std::int32_t type, std::int32_t bits_per_pixel,
                                                const std::uint8_t* pixel);
bool IsSameColorSpec(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b);
// The colour a write-only colour lock gives a block; false for a type without one.
bool DefaultColorSpecForType(std::int32_t type, CLR_COLORSPEC& color);

}  // namespace rip
