// Images of a few tiles read and written as plain byte arrays, for the mask and soft-mask tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "image_fixture.h"

namespace rip_test {

using Mask = rip::test::MaskHandle;

// The pixels of an image of whole bytes, rows bottom first, packed without padding.
inline std::vector<uint8_t> ReadPixels(_rimage* image) {
  const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
  const uint32_t bytes = RIPGetBitsPerPlane(image) / 8;
  const uint32_t stride = Stride(bytes * 8, w);
  std::vector<uint8_t> buffer(std::size_t(stride) * std::size_t(h));
  EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, buffer.data()), 1);
  std::vector<uint8_t> out(std::size_t(w) * bytes * std::size_t(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(out.data() + std::size_t(y) * w * bytes, buffer.data() + std::size_t(y) * stride,
                std::size_t(w) * bytes);
  return out;
}

inline void WritePixels(_rimage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                        const std::vector<uint8_t>& px) {
  const uint32_t bytes = RIPGetBitsPerPlane(image) / 8;
  ASSERT_EQ(RIPSetImageData(image, x, y, w, h, w * bytes, px.data(), kRopCopy), 1);
}

// The bits of a 1-bit image as one byte (0 or 1) a pixel, rows bottom first.
inline std::vector<uint8_t> ReadBits(_rimage* image) {
  const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
  const uint32_t stride = Stride(1, w);
  std::vector<uint8_t> buffer(std::size_t(stride) * std::size_t(h));
  EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, buffer.data()), 1);
  std::vector<uint8_t> out(std::size_t(w) * std::size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      out[std::size_t(y) * w + x] = (buffer[std::size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
  return out;
}

// Writes the w x h block at the origin (the whole image by default) from `bits`, one byte a
// pixel of the whole image, rows bottom first.
inline void WriteBits(_rimage* image, const std::vector<uint8_t>& bits, int32_t w = 0, int32_t h = 0) {
  const int32_t width = RIPGetWidth(image);
  if (w == 0) w = width, h = RIPGetHeight(image);
  const uint32_t stride = Stride(1, w);
  std::vector<uint8_t> buffer(std::size_t(stride) * std::size_t(h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (bits[std::size_t(y) * width + x])
        buffer[std::size_t(y) * stride + x / 8] |= uint8_t(0x80u >> (x % 8));
  ASSERT_EQ(RIPSetImageData(image, 0, 0, w, h, stride, buffer.data(), kRopCopy), 1);
}

inline Image NewImage(IMAGETYPE type, int32_t w, int32_t h, const CLR_COLORSPEC* fill = nullptr) {
  return Image(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, fill, 0));
}

inline Image NewSoftMask(int32_t w, int32_t h, uint8_t fill) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, fill);
  return NewImage(kImageSoftMask8, w, h, &grey);
}

// Whether tile (column, row) of the image holds one colour without pixel memory.
inline bool TileIsSolid(_rimage* image, int32_t column, int32_t row) {
  auto** tiles = static_cast<TILE**>(RIPGetRIMAGETileArrayAsVoidPtr(image));
  TILE* tile = &tiles[row][column];
  if (!RIPLockTileForColorSpecRead(tile)) return false;
  const bool solid = RIPGetTileColor(tile) != nullptr;
  RIPUnlockTile(tile);
  return solid;
}

}  // namespace rip_test

namespace rip_test {

// Holds a soft mask's encoding to its pixels: rows cover the width, a run of 0 or 255 holds
// only that value, and a partial run names the tile and offset of its own first pixel.
inline void ExpectEncodingMatches(_rimage* soft_mask, const std::vector<uint8_t>& pixels) {
  const RLEMASK* encoding = RIPGetRLEMask(soft_mask);
  ASSERT_NE(encoding, nullptr);
  const int32_t w = RIPGetWidth(soft_mask), h = RIPGetHeight(soft_mask);
  const int32_t tw = RIPGetRIMAGETileWidth(soft_mask), th = RIPGetRIMAGETileHeight(soft_mask);
  auto** tiles = static_cast<TILE**>(RIPGetRIMAGETileArrayAsVoidPtr(soft_mask));
  ASSERT_EQ(encoding->rows, h);
  ASSERT_EQ(encoding->width, w);
  for (int32_t y = 0; y < h; ++y) {
    const RLEROW& row = encoding->row_data[y];
    int32_t x = 0;
    for (int32_t i = 0; i < row.count; ++i) {
      const RLERUN& run = row.runs[i];
      ASSERT_GE(run.length, 1);
      ASSERT_LE(x + run.length, w);
      if (run.value == kRleRunPartial) {
        TILE* tile = &tiles[y / th][x / tw];
        ASSERT_EQ(run.source, tile) << x << ", " << y;
        ASSERT_EQ(run.offset,
                  uint32_t(y - tile->rect.bottom) * tile->bytes_per_row + uint32_t(x - tile->rect.left));
        ASSERT_LE(x + run.length - 1, tile->rect.right);
      } else {
        const uint8_t value = run.value == kRleRunOn ? 255 : 0;
        for (int32_t k = x; k < x + run.length; ++k)
          ASSERT_EQ(pixels[std::size_t(y) * w + k], value) << "run " << i << " at " << k << ", " << y;
      }
      x += run.length;
    }
    ASSERT_EQ(x, w) << "row " << y;
  }
}

}  // namespace rip_test
