// The storage of an image's pixels: a grid of tiles whose blocks the tile manager keeps, or
// one plain block. The image functions call these; pixel code reaches pixels through locks.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/tiles.h"

namespace rip {

// What CreateImageTiles is asked for.
enum StorageKind : std::uint32_t {
  kStorageTiled = 1,
  kStorageOneBlock = 2,
};

// The most bytes one block of pixels holds: its sizes and row offsets are signed 32-bit.
// Larger images (up to the record's UINT32_MAX bytes) are tiled or not made.
inline constexpr std::int64_t kMaxBlockBytes = INT32_MAX;

// Gives an image that holds its type, size, bytes per line and data size its storage: tiles
// when the manager runs, tiles are asked for and the image is larger than a quarter of a
// tile block; else one block. `start_color` (in the type's model) makes every pixel that
// colour; a nonzero `load_value` makes the host's load callback fill each tile on first need
// (and is refused for one block without a manager). One block beyond kMaxBlockBytes is
// refused. False with nothing allocated.
bool CreateImageTiles(_rimage& image, std::uint32_t storage_kind, const CLR_COLORSPEC* start_color,
                      std::uintptr_t load_value);
// Releases the storage by its memory type. False for an unknown memory type.
bool FreeImageTiles(_rimage& image);
// Replaces dst's storage by src's pixels (dst has src's type and size). Tiled sources share
// every block, copying no pixels. A progress callback of `render_state` that answers 0
// leaves dst without storage, and the call answers false.
bool DuplicateImageTiles(_tag_RS* render_state, _rimage& dst, _rimage& src);
// Makes dst hold src's block, copy-on-write.
bool ShareTileBlock(TILE& dst, TILE& src);
// Wraps `buffer` (bytes per line times height) as the image's one tile. An owned buffer comes
// from ProcessHeapAlloc and is freed with the image. False when the image has storage.
bool AttachImageBuffer(_rimage& image, std::uint8_t* buffer, bool owned);
// The tile holding pixel (x, y), or null outside the image or its grid.
TILE* GetTileRecordAt(const _rimage* image, std::int32_t x, std::int32_t y);

}  // namespace rip
