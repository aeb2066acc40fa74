// Tiled test images for the mask and paint tests: pixels written and read one at a time
// through the tile store's cursor, and masks made from bit pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/tables.h"
#include "mask/rle_encode.h"
#include "tiles/tile_fixture.h"
#include "tiles/tile_walk.h"

namespace rip::test {

inline std::int32_t PixelBits(const _rimage& image) {
  return std::int32_t(image.planes * image.bits_per_plane);
}

// Pixel bytes of (x, y): `bytes` of them, or for 1-bit images the bit in byte 0.
inline void ReadPixel(_rimage& image, std::int32_t x, std::int32_t y, std::uint8_t* out) {
  PixelCursor cursor(image, kLockRead);
  const std::uint8_t* p = cursor.At(x, y);
  ASSERT_NE(p, nullptr);
  if (PixelBits(image) == 1) {
    out[0] = (p[0] >> (7 - (x & 7))) & 1;
  } else {
    std::memcpy(out, p, std::size_t(PixelBits(image) / 8));
  }
}

// Every pixel of the image, row after row from the bottom, as the bytes of ReadPixel.
inline std::vector<std::uint8_t> ReadAll(_rimage& image) {
  const std::int32_t bytes = std::max(PixelBits(image) / 8, 1);
  std::vector<std::uint8_t> all(std::size_t(image.width) * std::size_t(image.height) * std::size_t(bytes));
  PixelCursor cursor(image, kLockRead);
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = cursor.At(x, y);
      std::uint8_t* out =
          &all[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * std::size_t(bytes)];
      if (PixelBits(image) == 1) {
        out[0] = (p[0] >> (7 - (x & 7))) & 1;
      } else {
        std::memcpy(out, p, std::size_t(bytes));
      }
    }
  }
  return all;
}

// Writes the pixels ReadAll gives back.
inline void WriteAll(_rimage& image, const std::vector<std::uint8_t>& all) {
  const std::int32_t bytes = std::max(PixelBits(image) / 8, 1);
  PixelCursor cursor(image, kLockReadWrite);
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      std::uint8_t* p = cursor.At(x, y);
      const std::uint8_t* in =
          &all[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * std::size_t(bytes)];
      if (PixelBits(image) == 1) {
        const std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
        p[0] = in[0] ? std::uint8_t(p[0] | bit) : std::uint8_t(p[0] & ~bit);
      } else {
        std::memcpy(p, in, std::size_t(bytes));
      }
    }
  }
}

// Values in stretches of random length (1 to `longest`), so that runs of every length arise.
template <class Draw>
std::vector<std::uint8_t> Stretches(std::mt19937& rng, std::size_t n, int longest, Draw&& draw) {
  std::vector<std::uint8_t> v;
  while (v.size() < n) {
    const std::uint8_t value = draw();
    const std::size_t length = std::size_t(rng() % unsigned(longest)) + 1;
    for (std::size_t i = 0; i < length && v.size() < n; ++i) v.push_back(value);
  }
  return v;
}

// The mask made from the 1-bit image's pixels, owned by the caller.
inline RMASK* MaskFrom(_rimage& bits) {
  RMASK* mask = AllocMask(bits.width, bits.height);
  if (mask && !EncodeImageIntoMask(mask, &bits, nullptr)) {
    FreeMaskData(*mask);
    Free(mask);
    return nullptr;
  }
  return mask;
}

// The division by 255 as its table is defined: rounded, exact at multiples of 255.
inline std::uint32_t ModelDiv255(std::uint32_t x) {
  std::uint32_t y = x > 32512 ? x - 1 : x;
  y &= 0xFFFF;
  const std::uint32_t a = (((y >> 8) + y + 1) >> 8) & 0xFF;
  const std::uint32_t u = (x + a) & 0xFFFF;
  return ((u >> 8) + u + 1) >> 8;
}

// Three bytes multiplied and divided by 255 * 255 in one step.
inline std::uint32_t ModelDiv65025(std::uint32_t x) {
  const std::uint32_t y = x > 8290687 ? x - 1 : x;
  return (x + y / 255) / 65025;
}

class PaintTest : public TileStoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildDivide255Tables());
    ASSERT_TRUE(Start(ManagerOptions{10}));
  }
};

}  // namespace rip::test
