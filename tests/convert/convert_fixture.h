// Images for the conversion tests: tiled or one block, with every tile locked while a test reads
// or writes its pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

#include "tiles/tile_fixture.h"

namespace rip::test {

// Locks every tile an access touches, and unlocks them all at the end.
class PixelAccess {
 public:
  PixelAccess(_rimage& image, TILELOCKMODE mode) : image_(image), mode_(mode) {}
  ~PixelAccess() {
    for (TILE* tile : locked_) RIPUnlockTile(tile);
  }
  PixelAccess(const PixelAccess&) = delete;
  PixelAccess& operator=(const PixelAccess&) = delete;

  // The byte that holds pixel (x, y), and the pixel's bit position in it from the top bit.
  std::uint8_t* At(std::int32_t x, std::int32_t y, int* bit = nullptr) {
    TILE* tile = GetTileRecordAt(&image_, x, y);
    if (locked_.insert(tile).second) {
      EXPECT_EQ(RIPTileLock(tile, mode_), 1u);
    }
    const std::int64_t bits = image_.bits_per_plane;
    const std::int64_t at = (x - tile->rect.left) * bits;
    if (bit) *bit = static_cast<int>(at % 8);
    return tile->data + std::int64_t{y - tile->rect.bottom} * tile->bytes_per_row + at / 8;
  }
  // A packed pixel (1, 4 or 8 bits) as a number.
  unsigned Index(std::int32_t x, std::int32_t y) {
    int bit = 0;
    const std::uint8_t* p = At(x, y, &bit);
    const unsigned bits = image_.bits_per_plane;
    return (*p >> (8 - bits - unsigned(bit))) & ((1u << bits) - 1);
  }
  void SetIndex(std::int32_t x, std::int32_t y, unsigned value) {
    int bit = 0;
    std::uint8_t* p = At(x, y, &bit);
    const unsigned bits = image_.bits_per_plane;
    const unsigned shift = 8 - bits - unsigned(bit);
    const unsigned mask = ((1u << bits) - 1) << shift;
    *p = std::uint8_t((*p & ~mask) | ((value << shift) & mask));
  }

 private:
  _rimage& image_;
  TILELOCKMODE mode_;
  std::set<TILE*> locked_;
};

class ConvertTest : public TileStoreTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start({.memory_percent = 2})); }
};

}  // namespace rip::test
