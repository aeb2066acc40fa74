/*
 * Gives an image its pixel storage and takes it away: either a grid of tiles whose blocks come
 * from the tile manager, or one block of memory behind a single tile. CreateImageTiles chooses
 * between them, and memory_type records the choice so that FreeImageTiles undoes the right one,
 * half-built grids included. Tiled images are duplicated by raising a block's share_count instead
 * of copying pixels. Share counts are raised under the manager's lock with the block's gate taken,
 * and tile gates are taken before block gates.
 */
#include "tiles/image_storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/work_buffer_pool.h"
#include "platform/allocation.h"
#include "tiles/codec.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

std::int32_t BitsPerPixel(const _rimage& image) { return std::int32_t(image.planes * image.bits_per_plane); }

TILE** AllocateTileRows(std::int32_t rows) {
  return static_cast<TILE**>(Calloc(std::size_t(rows), sizeof(TILE*)));
}

// Rectangles include both ends, bottom is the smaller row number, and edge tiles are cut to the
// image. With width 300 and tile_width 256, column 1 gets left 256 and right min(511, 299) = 299.
void InitTile(TILE& tile, const _rimage& image, std::int32_t column, std::int32_t row,
              WTileManager* manager) {
  tile = TILE{};
  tile.rect.left = column * image.tile_width;
  tile.rect.bottom = row * image.tile_height;
  tile.rect.right = std::min(tile.rect.left + image.tile_width - 1, image.width - 1);
  tile.rect.top = std::min(tile.rect.bottom + image.tile_height - 1, image.height - 1);
  tile.bytes_per_row = TileGeometryOf(image.type).bytes_per_row;
  tile.image_type = image.type;
  tile.gate = MakeGate(manager);
}

// On failure the grid stays partly built and the caller hands the image to FreeImageTiles. That
// cleanup picks its branch by memory_type, so it is set before the first allocation, and it stops
// at the first null row.
bool MakeTileGrid(_rimage& image, WTileManager& manager) {
  const TileGeometry geometry = TileGeometryOf(image.type);
  image.tile_width = geometry.width;
  image.tile_height = geometry.height;
  image.tile_columns = (image.width + geometry.width - 1) / geometry.width;
  image.tile_rows = (image.height + geometry.height - 1) / geometry.height;
  image.memory_type = kMemoryTiled;
  image.tiles = AllocateTileRows(image.tile_rows);
  if (!image.tiles) return false;
  for (std::int32_t r = 0; r < image.tile_rows; ++r) {
    image.tiles[r] = static_cast<TILE*>(Calloc(std::size_t(image.tile_columns), sizeof(TILE)));
    if (!image.tiles[r]) return false;
    for (std::int32_t c = 0; c < image.tile_columns; ++c) InitTile(image.tiles[r][c], image, c, r, &manager);
  }
  return true;
}

// Attaches one shared colour block to all tiles when there is a start colour and no load_value,
// otherwise a new block to each; load_value wins over the colour. After a failure the remaining
// tiles have a null block, which FreeImageTiles passes over.
bool GiveTilesBlocks(_rimage& image, WTileManager& manager, const CLR_COLORSPEC* start_color,
                     std::uintptr_t load_value) {
  const TileGeometry geometry = TileGeometryOf(image.type);
  CriticalSectionLock guard(manager);
  if (start_color && !load_value) {
    TILEBLOCK like{};
    like.bytes_per_row = geometry.bytes_per_row;
    like.image_type = image.type;
    like.bits_per_pixel = BitsPerPixel(image);
    if (!CanBeSolid(image.type, like.bits_per_pixel)) return false;
    TILEBLOCK* solid = GetSharedSolidBlock(manager, like, *start_color, nullptr);
    if (!solid) return false;
    // Adding the tile count less one takes the block as already holding one reference: a 3 by 2
    // grid adds 5. Its gate stays taken until all the tiles point to it.
    solid->share_count += image.tile_columns * image.tile_rows - 1;
    for (std::int32_t r = 0; r < image.tile_rows; ++r) {
      for (std::int32_t c = 0; c < image.tile_columns; ++c) image.tiles[r][c].block = solid;
    }
    ReleaseGate(solid->gate);
    return true;
  }
  for (std::int32_t r = 0; r < image.tile_rows; ++r) {
    for (std::int32_t c = 0; c < image.tile_columns; ++c) {
      TILE& tile = image.tiles[r][c];
      TILEBLOCK* block = NewBlock(manager, geometry.bytes_per_row, image.type, BitsPerPixel(image));
      if (!block) return false;
      if (load_value) {
        block->flags = kBlockNotLoaded;
        block->load_rect = tile.rect;
        block->load_value = load_value;
      }
      tile.block = block;
    }
  }
  return true;
}

// A colour whose pixels are all zero bytes in the image's type.
bool FillsWithZeros(const _rimage& image, const CLR_COLORSPEC& color) {
  std::uint8_t probe[48] = {};  // whole pixels of every size
  // A type that cannot be filled answers false, so CreateOneBlock keeps the colour and its own
  // fill then reports the failure.
  if (FillSolidBlock(image.type, probe, sizeof probe, sizeof probe, color, BitsPerPixel(image)) == -1)
    return false;
  return std::all_of(std::begin(probe), std::end(probe), [](std::uint8_t b) { return b == 0; });
}

// Makes the one tile of an image held in one block, whose grid of one row was just allocated,
// the whole image over `data`.
void SetOneBlockTile(_rimage& image, std::uint8_t* data) {
  TILE& tile = image.tiles[0][0];
  tile.data = data;
  tile.rect = RRECT{0, image.height - 1, image.width - 1, 0};
  tile.bytes_per_row = image.bytes_per_line;
  tile.image_type = image.type;
  image.tile_width = image.width;
  image.tile_height = image.height;
  image.tile_columns = image.tile_rows = 1;
}

bool CreateOneBlock(_rimage& image, const CLR_COLORSPEC* start_color) {
  if (image.data_size > kMaxBlockBytes) return false;
  image.tiles = AllocateTileRows(1);
  if (!image.tiles) return false;
  image.tiles[0] = static_cast<TILE*>(Calloc(1, sizeof(TILE)));
  // Without a colour the block starts as 0, as tiled images do: a new image never shows what
  // the heap held before. A colour of zero bytes takes the same road, which for a large block
  // is fresh pages that nobody writes until the pixels are.
  if (start_color && FillsWithZeros(image, *start_color)) start_color = nullptr;
  auto* data = static_cast<std::uint8_t*>(start_color ? ProcessHeapAlloc(image.data_size)
                                                      : Calloc(1, std::size_t(image.data_size)));
  if (!image.tiles[0] || !data) {
    Free(image.tiles[0]);
    Free(image.tiles);
    image.tiles = nullptr;
    ProcessHeapFree(data);
    return false;
  }
  image.memory_type = kMemoryOwnedBlock;
  SetOneBlockTile(image, data);
  // Counted before the fill, because a failed fill goes through FreeImageTiles, which subtracts
  // the same data_size.
  if (WTileManager* manager = TileManager()) {
    CriticalSectionLock guard(*manager);
    manager->memory->AddUntiledBytes(image.data_size);
  }
  if (start_color && FillSolidBlock(image.type, data, std::int32_t(image.bytes_per_line),
                                    std::int32_t(image.data_size), *start_color, BitsPerPixel(image)) == -1) {
    FreeImageTiles(image);
    return false;
  }
  return true;
}

}  // namespace

bool CreateImageTiles(_rimage& image, std::uint32_t storage_kind, const CLR_COLORSPEC* start_color,
                      std::uintptr_t load_value) {
  WTileManager* manager = TileManager();
  if (image.tiles || image.width < 1 || image.height < 1) return false;
  // Tiling needs a manager, the tiled flag and more than a quarter of a tile's bytes: with
  // tile_bytes 65536, an image of 16384 bytes stays one block and one of 16385 is tiled.
  const bool tiled =
      manager && (storage_kind & kStorageTiled) && image.data_size > (manager->tile_bytes >> 2);
  if (!tiled) {
    if (!manager && load_value) return false;
    return CreateOneBlock(image, start_color);
  }
  if (!MakeTileGrid(image, *manager) || !GiveTilesBlocks(image, *manager, start_color, load_value)) {
    FreeImageTiles(image);
    return false;
  }
  return true;
}

// Gives up the storage according to memory_type and sets tiles to null, so a second call does
// nothing and answers true. Shared images drop only their pointer. An unknown memory_type answers
// false with tiles untouched.
bool FreeImageTiles(_rimage& image) {
  if (!image.tiles) return true;
  switch (image.memory_type) {
    case kMemoryTiled: {
      WTileManager* manager = TileManager();
      if (manager) {
        CriticalSectionLock guard(*manager);
        for (std::int32_t r = 0; r < image.tile_rows && image.tiles[r]; ++r) {
          for (std::int32_t c = 0; c < image.tile_columns; ++c) {
            TILE& tile = image.tiles[r][c];
            // The block's gate is taken first, so that no other thread is working on the block
            // when this tile's reference goes. Waiting for it may leave the manager's lock for a
            // while.
            if (tile.block && PassAndTakeGate(tile.block->gate)) ReleaseBlockReference(*manager, *tile.block);
            tile.block = nullptr;
            if (tile.unlock_event) TileUnlockEventPool().Return(tile.unlock_event);
            tile.unlock_event = nullptr;
          }
          Free(image.tiles[r]);
          image.tiles[r] = nullptr;
        }
        // Depth 1 means that only this function's guard holds the lock; when a caller had entered
        // it too, empty chunks stay.
        if (manager->depth == 1) manager->memory->ReleaseEmptyChunks(UINT64_MAX);
      } else {
        for (std::int32_t r = 0; r < image.tile_rows && image.tiles[r]; ++r) Free(image.tiles[r]);
      }
      break;
    }
    case kMemoryOwnedBlock:
      ProcessHeapFree(image.start_buffer ? image.start_buffer : image.tiles[0][0].data);
      image.start_buffer = nullptr;
      if (WTileManager* manager = TileManager()) {
        CriticalSectionLock guard(*manager);
        manager->memory->SubtractUntiledBytes(image.data_size);
      }
      Free(image.tiles[0]);
      break;
    case kMemoryExternalBlock:
      Free(image.tiles[0]);
      break;
    case kMemorySharedTiles:
    case kMemorySharedBlock:
      image.tiles = nullptr;  // the storage is the source image's
      return true;
    default:
      return false;
  }
  Free(image.tiles);
  image.tiles = nullptr;
  return true;
}

// Makes dst hold the pixels of src, sharing the blocks of a tiled source and copying the rows of
// other storage. The old storage of dst goes first, so a failure after that leaves dst with no
// tiles. dst must already describe an image of the same type and size.
bool DuplicateImageTiles(_tag_RS* render_state, _rimage& dst, _rimage& src) {
  if (!FreeImageTiles(dst)) return false;
  if (!src.tiles) return false;
  if (src.memory_type != kMemoryTiled) {
    if (!CreateImageTiles(dst, kStorageOneBlock, nullptr, 0)) return false;
    const TILE& from = src.tiles[0][0];
    TILE& to = dst.tiles[0][0];
    const std::size_t row_bytes = std::min<std::size_t>(from.bytes_per_row, to.bytes_per_row);
    for (std::int32_t y = 0; y < src.height; ++y) {
      std::memcpy(to.data + std::size_t(y) * to.bytes_per_row,
                  from.data + std::size_t(y) * from.bytes_per_row, row_bytes);
    }
    return true;
  }
  WTileManager* manager = TileManager();
  if (!manager) return false;
  dst.tile_columns = src.tile_columns;
  dst.tile_rows = src.tile_rows;
  dst.tile_width = src.tile_width;
  dst.tile_height = src.tile_height;
  dst.memory_type = kMemoryTiled;
  dst.tiles = AllocateTileRows(src.tile_rows);
  bool made = dst.tiles != nullptr;
  for (std::int32_t r = 0; made && r < src.tile_rows; ++r) {
    dst.tiles[r] = static_cast<TILE*>(Calloc(std::size_t(src.tile_columns), sizeof(TILE)));
    made = dst.tiles[r] != nullptr;
  }
  if (!made) {
    FreeImageTiles(dst);
    return false;
  }
  RIPProgressFn progress = render_state ? render_state->progress : nullptr;
  void* progress_data = render_state ? render_state->progress_data : nullptr;
  const std::uint32_t total = std::uint32_t(src.tile_rows) * std::uint32_t(src.tile_columns);
  if (progress && !progress(0, total, progress_data)) {
    FreeImageTiles(dst);
    return false;
  }
  std::uint32_t done = 0;
  for (std::int32_t r = 0; r < src.tile_rows; ++r) {
    bool shared = true;
    {
      CriticalSectionLock guard(*manager);
      for (std::int32_t c = 0; c < src.tile_columns && shared; ++c) {
        TILE& from = src.tiles[r][c];
        TILE& to = dst.tiles[r][c];
        to.rect = from.rect;
        to.bytes_per_row = from.bytes_per_row;
        to.image_type = from.image_type;
        to.gate = MakeGate(manager);
        shared = PassAndTakeGate(from.gate);
        if (!shared) break;
        TILEBLOCK& block = *from.block;
        // The tile's gate stays taken during this wait, which may leave the lock, so that
        // from.block is not exchanged meanwhile.
        shared = PassAndTakeGate(block.gate);
        if (shared) {
          ++block.share_count;
          to.block = &block;
          ReleaseGate(block.gate);
        }
        ReleaseGate(from.gate);
        ++done;
      }
    }
    // Reported outside the manager's lock, once a tile row.
    if (shared && progress && !progress(done, total, progress_data)) shared = false;
    // Undoes earlier rows as well: tiles that already share a block give their reference back, and
    // the rest have a null block.
    if (!shared) {
      FreeImageTiles(dst);
      return false;
    }
  }
  return true;
}

// Makes dst refer to the block of src and gives up the block it had. On false dst still has its
// old block.
bool ShareTileBlock(TILE& dst, TILE& src) {
  if (!src.block) return false;
  WTileManager& manager = *static_cast<WTileManager*>(src.gate.lock_object);
  if (dst.block && dst.gate.lock_object != src.gate.lock_object) return false;
  CriticalSectionLock guard(manager);
  if (!EnterTwoTilesExclusive(dst, src)) return false;
  // Declared after the lock guard, so both tile gates are released first, while the lock is still
  // held.
  HeldGate dst_gate(&dst.gate);
  HeldGate src_gate(&src.gate);
  TILEBLOCK& block = *src.block;
  if (dst.block == &block) return true;
  if (!dst.block) {
    if (!PassAndTakeGate(block.gate)) return false;
  } else {
    // Both block gates are taken before anything changes. No ReleaseGate follows for the old
    // block: ReleaseBlockReference receives it with its gate taken, here as in FreeImageTiles.
    if (!TakeTwoBlockGates(*dst.block, block)) return false;
    ReleaseBlockReference(manager, *dst.block);
  }
  ++block.share_count;
  dst.block = &block;
  dst.gate.lock_object = src.gate.lock_object;
  ReleaseGate(block.gate);
  return true;
}

// Wraps a buffer laid out as the image's rows, bytes_per_line apart. When owned, FreeImageTiles
// later passes it to ProcessHeapFree, so it must come from that heap. On false the buffer still
// belongs to the caller.
bool AttachImageBuffer(_rimage& image, std::uint8_t* buffer, bool owned) {
  if (image.tiles) return false;
  image.tiles = AllocateTileRows(1);
  if (!image.tiles) return false;
  image.tiles[0] = static_cast<TILE*>(Calloc(1, sizeof(TILE)));
  if (!image.tiles[0]) {
    Free(image.tiles);
    image.tiles = nullptr;
    return false;
  }
  SetOneBlockTile(image, buffer);
  image.memory_type = owned ? kMemoryOwnedBlock : kMemoryExternalBlock;
  if (owned) {
    if (WTileManager* manager = TileManager()) {
      CriticalSectionLock guard(*manager);
      manager->memory->AddUntiledBytes(image.data_size);
    }
  }
  return true;
}

// Finds the tile under an image position, or null outside the image: with 256-pixel tiles, x 300
// falls in column 300 / 256 = 1.
TILE* GetTileRecordAt(const _rimage* image, std::int32_t x, std::int32_t y) {
  if (!image || !image->tiles || x < 0 || y < 0 || x >= image->width || y >= image->height) return nullptr;
  if (image->tile_width < 1 || image->tile_height < 1) return nullptr;
  const std::int32_t column = x / image->tile_width;
  const std::int32_t row = y / image->tile_height;
  if (column >= image->tile_columns || row >= image->tile_rows) return nullptr;
  return &image->tiles[row][column];
}

}  // namespace rip

// Addresses a pixel by its position inside the tile, counted from rect.left and rect.bottom. The
// answer is null while the tile has no data pointer.
extern "C" RIP_API uint8_t* RIPGetTileDataPtr(_rimage* image, TILE* tile, int32_t x, int32_t y) {
  if (!image || !tile || !tile->data || x < 0 || y < 0 || x >= image->tile_width || y >= image->tile_height) {
    return nullptr;
  }
  // An edge tile's nominal width can reach past the image: with left 256 and width 300, x 43 is
  // accepted and x 44 is refused. The sums are 64-bit so they cannot overflow.
  if (std::int64_t{tile->rect.left} + x >= image->width ||
      std::int64_t{tile->rect.bottom} + y >= image->height) {
    return nullptr;
  }
  // Below 8 bits the result is the byte that holds the pixel: at 1 bit, x 13 gives byte 13 / 8 =
  // 1. At 24 bits, x 5 gives byte 15.
  const std::int64_t bits = std::int64_t(image->planes) * image->bits_per_plane;
  return tile->data + std::int64_t(y) * tile->bytes_per_row + bits * x / 8;
}
