// Images and fill modes for the fill tests: a started library with a tile manager, images of
// every type filled with random pixels, pixels read one at a time whatever their width.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/handles.h"
#include "core/image_types.h"
#include "core/rgb_spec.h"
#include "rip/rip.h"
#include "support/paint_fixture.h"

namespace rip::test {

class FillTest : public PaintTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    PaintTest::SetUp();
  }
  void TearDown() override {
    PaintTest::TearDown();
    RIPShutdown();
  }
};

// A colour context of the library's own formulas.
inline WAppColorInfo* TestInfo() {
  static WAppColorInfo info;
  return &info;
}

// The value of pixel (x, y) as a number: its bytes, or its bits for pixels under a byte.
inline std::uint64_t PixelValue(_rimage& image, std::int32_t x, std::int32_t y) {
  PixelCursor cursor(image, kLockRead);
  const std::uint8_t* p = cursor.At(x, y);
  EXPECT_NE(p, nullptr);
  if (!p) return ~0ull;
  const std::int32_t bits = PixelBits(image);
  if (bits < 8) {
    const std::int32_t shift = 8 - bits - std::int32_t(std::int64_t(x) * bits % 8);
    return (p[0] >> shift) & ((1u << bits) - 1);
  }
  std::uint64_t v = 0;
  std::memcpy(&v, p, std::size_t(bits / 8));
  return v;
}

inline std::vector<std::uint64_t> AllValues(_rimage& image) {
  std::vector<std::uint64_t> all;
  for (std::int32_t y = 0; y < image.height; ++y)
    for (std::int32_t x = 0; x < image.width; ++x) all.push_back(PixelValue(image, x, y));
  return all;
}

// A new image of `type` (8 and 9 make paletted images of 8 and 4 bits) with random pixels.
inline ImageHandle RandomImage(IMAGETYPE type, std::int32_t width, std::int32_t height, std::uint32_t seed,
                               IMAGESTORAGE storage = kImageStorageTiled) {
  ImageHandle image(RIPCreateImageEx(type, width, height, 0, 0, storage, nullptr, 0));
  if (!image) return image;
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> all = ReadAll(*image);
  for (std::uint8_t& b : all) b = std::uint8_t(rng());
  if (PixelBits(*image) == 1) {
    for (std::uint8_t& b : all) b &= 1;
  }
  WriteAll(*image, all);
  return image;
}

// A fill mode of `kind` with the colours at the positions, handed to the render state.
inline void SetFill(_tag_RS* rs, FILLKIND kind, std::uint32_t steps, const std::vector<CLR_COLORSPEC>& colors,
                    const std::vector<std::uint32_t>& positions, std::int32_t angle = 0, std::int32_t cx = 0,
                    std::int32_t cy = 0, std::uint32_t pad = 0) {
  FILLMODE* fill = RIPCreateFillMode(kind, steps, std::uint32_t(colors.size()), colors.data(),
                                     positions.empty() ? nullptr : positions.data(), nullptr, nullptr, angle,
                                     cx, cy, pad, nullptr, nullptr, kFillFourConnected);
  ASSERT_NE(fill, nullptr);
  RIPDestroyFillMode(RIPSetFillMode(rs, fill));
}

}  // namespace rip::test
