// The library's own ways to reach pixels: a scoped tile lock, a walk over the tiles under a
// rectangle that reads as a range-for, and a cursor for scattered pixels.
//
//   TileWalk walk(image, area, kLockReadWrite);
//   for (const TilePiece& piece : walk) {
//     for (int y = piece.rect.bottom; y <= piece.rect.top; ++y) Paint(piece.Row(y), piece.Width());
//   }
//   return walk.Succeeded();
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"
#include "tiles/tile_region.h"

namespace rip {

// Holds one lock on a tile for its lifetime.
class ScopedTileLock {
 public:
  ScopedTileLock(TILE* tile, std::uint32_t mode) : tile_(tile), locked_(LockTileWithMode(tile, mode)) {}
  ~ScopedTileLock() { Unlock(); }
  ScopedTileLock(const ScopedTileLock&) = delete;
  ScopedTileLock& operator=(const ScopedTileLock&) = delete;

  bool Locked() const { return locked_; }
  explicit operator bool() const { return locked_; }
  // False when the unlock failed.
  bool Unlock() {
    if (!locked_) return true;
    locked_ = false;
    return RIPUnlockTile(tile_) != 0;
  }

 private:
  TILE* tile_;
  bool locked_;
};

// The part of one locked tile that lies under the walked rectangle.
struct TilePiece {
  TILE* tile;
  RRECT rect;  // image pixels, inclusive, bottom <= top
  std::int32_t bits_per_pixel;

  // The byte that holds pixel (rect.left, y).
  std::uint8_t* Row(std::int32_t y) const { return At(rect.left, y); }
  // The byte that holds pixel (x, y); for pixels of under 8 bits, BitOffset(x) tells where.
  std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row +
           std::int64_t(x - tile->rect.left) * bits_per_pixel / 8;
  }
  std::int32_t BitOffset(std::int32_t x) const {
    return std::int32_t(std::int64_t(x - tile->rect.left) * bits_per_pixel % 8);
  }
  std::int32_t Width() const { return rect.right - rect.left + 1; }
  std::int32_t Height() const { return rect.top - rect.bottom + 1; }
};

// Tile by tile, columns left to right and tile rows upwards, each tile locked in `mode`
// while it is the current piece. The walk ends when it goes out of scope; Succeeded() ends
// it at once and tells whether every lock and unlock worked.
class TileWalk {
 public:
  TileWalk(_rimage& image, const RRECT& area, std::uint32_t mode)
      : bits_per_pixel_(std::int32_t(image.planes * image.bits_per_plane)) {
    BeginTileWalk(region_, &image, area, mode);
  }
  ~TileWalk() { Succeeded(); }
  TileWalk(const TileWalk&) = delete;
  TileWalk& operator=(const TileWalk&) = delete;

  class Iterator {
   public:
    explicit Iterator(TileWalk* walk) : walk_(walk) {}
    const TilePiece& operator*() const { return walk_->piece_; }
    const TilePiece* operator->() const { return &walk_->piece_; }
    Iterator& operator++() {
      walk_->Advance(NextTileInWalk(walk_->region_));
      return *this;
    }
    bool operator==(const Iterator& other) const { return Done() == other.Done(); }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    bool Done() const { return !walk_ || !walk_->region_.tile; }
    TileWalk* walk_;
  };

  Iterator begin() {
    Advance(region_.tile);
    return Iterator(this);
  }
  Iterator end() { return Iterator(nullptr); }

  bool Succeeded() {
    if (!ended_) {
      ended_ = true;
      succeeded_ = region_.error == kTileRegionOk && EndTileWalk(region_);
    }
    return succeeded_;
  }
  const TILEREGION& Region() const { return region_; }

 private:
  void Advance(TILE* tile) {
    piece_.tile = tile;
    piece_.rect = region_.group;
    piece_.bits_per_pixel = bits_per_pixel_;
  }

  TILEREGION region_{};
  TilePiece piece_{};
  std::int32_t bits_per_pixel_;
  bool ended_ = false;
  bool succeeded_ = false;
};

// Walks the destination's tiles under `dst_area` in `dst_mode` and, under each, the source's
// tiles under the same part moved by (shift_x, shift_y), read with solid tiles kept solid:
// body(dst_piece, src_piece) for every pair, the source piece's rectangle in source pixels.
// False when the body answers false or a lock or unlock fails.
template <class Body>
bool WalkTilePairs(_rimage& dst, const RRECT& dst_area, std::uint32_t dst_mode, _rimage& src,
                   std::int32_t shift_x, std::int32_t shift_y, Body&& body) {
  TileWalk dst_walk(dst, dst_area, dst_mode);
  for (const TilePiece& dst_piece : dst_walk) {
    const RRECT src_area{dst_piece.rect.left + shift_x, dst_piece.rect.top + shift_y,
                         dst_piece.rect.right + shift_x, dst_piece.rect.bottom + shift_y};
    TileWalk src_walk(src, src_area, kLockColorSpecRead);
    for (const TilePiece& src_piece : src_walk) {
      if (!body(dst_piece, src_piece)) return false;
    }
    if (!src_walk.Succeeded()) return false;
  }
  return dst_walk.Succeeded();
}

// Reaches pixels scattered over an image, keeping the tile of the last one locked in `mode`
// until the next pixel lies in another tile.
class PixelCursor {
 public:
  PixelCursor(_rimage& image, std::uint32_t mode)
      : image_(image), mode_(mode), bits_per_pixel_(std::int32_t(image.planes * image.bits_per_plane)) {}
  ~PixelCursor() { Release(); }
  PixelCursor(const PixelCursor&) = delete;
  PixelCursor& operator=(const PixelCursor&) = delete;

  // The byte holding pixel (x, y), or null outside the image or when its tile cannot be
  // locked.
  std::uint8_t* At(std::int32_t x, std::int32_t y) {
    if (tile_ && x >= tile_->rect.left && x <= tile_->rect.right && y >= tile_->rect.bottom &&
        y <= tile_->rect.top) {
      return Address(tile_, x, y);
    }
    TILE* tile = GetTileRecordAt(&image_, x, y);
    if (!tile) return nullptr;
    if (tile != tile_) {
      if (!Release()) return nullptr;
      if (!LockTileWithMode(tile, mode_)) return nullptr;
      tile_ = tile;
    }
    return Address(tile, x, y);
  }
  // The tile that the last pixel lies in, held locked; null before the first or after a release.
  const TILE* Held() const { return tile_; }
  // Unlocks the held tile; false when that failed.
  bool Release() {
    if (!tile_) return true;
    TILE* tile = tile_;
    tile_ = nullptr;
    return RIPUnlockTile(tile) != 0;
  }

 private:
  std::uint8_t* Address(const TILE* tile, std::int32_t x, std::int32_t y) const {
    // The pixel lies in the tile, so its bit offset is not negative and the division a shift.
    return tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row +
           (std::uint64_t(x - tile->rect.left) * std::uint32_t(bits_per_pixel_) >> 3);
  }

  _rimage& image_;
  std::uint32_t mode_;
  std::int32_t bits_per_pixel_;
  TILE* tile_ = nullptr;
};

// Releases both cursors, whatever the first answers; false when either unlock failed.
inline bool ReleaseBoth(PixelCursor& a, PixelCursor& b) {
  const bool first = a.Release();
  const bool second = b.Release();
  return first && second;
}

}  // namespace rip
