// Images for pixel tests: made through the tile store (tiled when a tile manager runs and the
// image is large enough, else one block), filled from a function of the pixel and read back
// as packed rows, bottom row first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tiles/tile_fixture.h"
#include "tiles/tile_walk.h"

namespace rip::test {

struct PixelImage : TestImage {
  PixelImage(IMAGETYPE type, std::int32_t width, std::int32_t height, std::uint32_t storage = kStorageTiled)
      : TestImage(type, width, height) {
    created = CreateImageTiles(image, storage, nullptr, 0);
  }
  std::int32_t PixelBytes() const { return std::int32_t(image.bits_per_plane / 8); }
  std::int64_t PackedRow() const { return (std::int64_t(image.bits_per_plane) * image.width + 7) / 8; }

  // Byte b of pixel (x, y) becomes value(x, y, b); 1-bit images take bit 0 of value(x, y, 0).
  void Fill(const std::function<std::uint8_t(int, int, int)>& value) {
    const RRECT all{0, image.height - 1, image.width - 1, 0};
    TileWalk walk(image, all, kLockWrite);
    for (const TilePiece& piece : walk) {
      for (int y = piece.rect.bottom; y <= piece.rect.top; ++y) {
        for (int x = piece.rect.left; x <= piece.rect.right; ++x) {
          std::uint8_t* p = piece.At(x, y);
          if (image.bits_per_plane == 1) {
            const int bit = piece.BitOffset(x);
            const auto m = std::uint8_t(0x80 >> bit);
            *p = std::uint8_t(value(x, y, 0) & 1 ? *p | m : *p & ~m);
          } else {
            for (int b = 0; b < PixelBytes(); ++b) p[b] = value(x, y, b);
          }
        }
      }
    }
    ASSERT_TRUE(walk.Succeeded());
  }

  // The pixels, rows bottom first, each PackedRow() bytes.
  std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> out(std::size_t(PackedRow() * image.height));
    const RRECT all{0, image.height - 1, image.width - 1, 0};
    TileWalk walk(image, all, kLockRead);
    for (const TilePiece& piece : walk) {
      for (int y = piece.rect.bottom; y <= piece.rect.top; ++y) {
        for (int x = piece.rect.left; x <= piece.rect.right; ++x) {
          std::uint8_t* to = &out[std::size_t(y * PackedRow())];
          if (image.bits_per_plane == 1) {
            const bool set = (*piece.At(x, y) >> (7 - piece.BitOffset(x))) & 1;
            if (set) to[x / 8] = std::uint8_t(to[x / 8] | (0x80 >> (x % 8)));
          } else {
            std::memcpy(to + std::int64_t(x) * PixelBytes(), piece.At(x, y), std::size_t(PixelBytes()));
          }
        }
      }
    }
    EXPECT_TRUE(walk.Succeeded());
    return out;
  }

  bool created = false;
};

}  // namespace rip::test
