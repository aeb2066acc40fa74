// Images for the stretch blit's tests, made through the library's creators: filled from a
// seed, given a mask and an alpha image, and read back over a rectangle as packed rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/image_types.h"
#include "image/handles.h"
#include "mask/rle_encode.h"
#include "rip/image.h"
#include "rip/palette.h"
#include "tiles/tile_walk.h"

// Their own namespace keeps these apart from the like-named helpers of other tests.
namespace rip::test::blit_images {

inline std::uint8_t SeededByte(std::uint32_t seed, std::int64_t x, std::int64_t y, int b) {
  std::uint64_t v = (std::uint64_t(seed) * 0x9E3779B97F4A7C15ull) ^
                    (std::uint64_t(x) * 0xBF58476D1CE4E5B9ull) ^ (std::uint64_t(y) * 0x94D049BB133111EBull) ^
                    std::uint64_t(b + 1) * 0x2545F4914F6CDD1Dull;
  v ^= v >> 29;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 32;
  return std::uint8_t(v);
}

inline std::int32_t BitsOf(const _rimage& image) { return std::int32_t(image.planes * image.bits_per_plane); }

// A new image of `type` (paletted images get the display palette).
inline ImageHandle MakeImage(IMAGETYPE type, std::int32_t w, std::int32_t h, IMAGESTORAGE storage) {
  const IMAGETYPE create = type == kImagePaletted ? kImageCreatePaletted8 : type;
  return ImageHandle(RIPCreateImageEx2(create, w, h, 0, 0, storage, nullptr, 0, nullptr));
}

// Every pixel from the seed; paletted indices stay within the palette.
inline void FillSeeded(_rimage& image, std::uint32_t seed) {
  const std::int32_t bits = BitsOf(image);
  const RRECT all{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(image, all, kLockWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      for (std::int32_t x = piece.rect.left; x <= piece.rect.right; ++x) {
        std::uint8_t* p = piece.At(x, y);
        if (bits == 1) {
          const auto m = std::uint8_t(0x80 >> piece.BitOffset(x));
          *p = std::uint8_t(SeededByte(seed, x, y, 0) & 1 ? *p | m : *p & ~m);
        } else {
          for (int b = 0; b < bits / 8; ++b) {
            std::uint8_t v = SeededByte(seed, x, y, b);
            if (image.type == kImagePaletted) v = std::uint8_t(v % image.palette->count);
            p[b] = v;
          }
        }
      }
    }
  }
  ASSERT_TRUE(walk.Succeeded());
}

// The pixels of `r`, rows bottom first, each packed from bit 0.
inline std::vector<std::uint8_t> ReadRect(_rimage& image, const RRECT& r) {
  const std::int32_t bits = BitsOf(image);
  const std::int64_t row = (std::int64_t(r.right - r.left + 1) * bits + 7) / 8;
  std::vector<std::uint8_t> out(std::size_t(row * (r.top - r.bottom + 1)));
  TileWalk walk(image, r, kLockRead);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* to = &out[std::size_t((y - r.bottom) * row)];
      for (std::int32_t x = piece.rect.left; x <= piece.rect.right; ++x) {
        const std::int32_t i = x - r.left;
        if (bits == 1) {
          if ((*piece.At(x, y) >> (7 - piece.BitOffset(x))) & 1) to[i / 8] |= std::uint8_t(0x80 >> (i % 8));
        } else {
          std::memcpy(to + std::int64_t(i) * (bits / 8), piece.At(x, y), std::size_t(bits / 8));
        }
      }
    }
  }
  EXPECT_TRUE(walk.Succeeded());
  return out;
}

inline std::vector<std::uint8_t> ReadAll(_rimage& image) {
  return ReadRect(image, RRECT{0, image.height - 1, image.width - 1, 0});
}

// A mask over the whole image: on except in a band of diagonal stripes.
inline bool AttachStripedMask(_rimage& image, std::uint32_t seed) {
  ImageHandle bits(RIPCreateImageEx2(kImageBlackWhite1, image.width, image.height, 0, 0,
                                     kImageStorageOneBlock, nullptr, 0, nullptr));
  if (!bits) return false;
  FillSeeded(*bits, seed);
  {
    const RRECT all{0, image.height - 1, image.width - 1, 0};
    TileWalk walk(*bits, all, kLockWrite);
    for (const TilePiece& piece : walk)
      for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
        for (std::int32_t x = piece.rect.left; x <= piece.rect.right; ++x) {
          const auto m = std::uint8_t(0x80 >> piece.BitOffset(x));
          std::uint8_t* p = piece.At(x, y);
          *p = std::uint8_t(((x + 2 * y) / 7) % 3 ? *p | m : *p & ~m);
        }
    if (!walk.Succeeded()) return false;
  }
  RMASK* mask = AllocMask(image.width, image.height);
  if (!mask || !EncodeImageIntoMask(mask, bits.get(), nullptr)) return false;
  RIPDestroyMask(RIPSetMask(&image, mask));
  return true;
}

inline bool AttachSeededAlpha(_rimage& image, std::uint32_t seed) {
  _rimage* alpha = RIPCreateImageEx2(kImageSoftMask8, image.width, image.height, 0, 0, kImageStorageTiled,
                                     nullptr, 0, nullptr);
  if (!alpha) return false;
  FillSeeded(*alpha, seed);
  _rimage* old = nullptr;
  RIPSetAlpha(&old, nullptr, &image, alpha, nullptr);
  if (old) RIPDestroyImage(old);
  return true;
}

}  // namespace rip::test::blit_images
