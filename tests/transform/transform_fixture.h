// A started library with a tile store and a default colour context, for the transforms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rip/color_info.h"
#include "rip/image.h"
#include "rip/library.h"
#include "support/pixel_images.h"

namespace rip::test {

inline WAppColorInfo* TransformColorInfo() {
  static WAppColorInfo info;
  return &info;
}

// All pixels of `image` (whole bytes a pixel), rows bottom first, packed.
inline std::vector<std::uint8_t> Read(_rimage& image) {
  const std::int32_t b = std::int32_t(image.planes * image.bits_per_plane / 8);
  std::vector<std::uint8_t> out(std::size_t(image.width) * image.height * b);
  EXPECT_EQ(
      RIPGetImageDataEx(&image, 0, 0, image.width, image.height, std::uint32_t(image.width * b), out.data()),
      1);
  return out;
}

// A quadrilateral of the four-corner distortion, named: top-left, top-right, bottom-right and
// bottom-left corner pixels (x, y each).
struct Quad {
  const char* name;
  std::int32_t points[8];
};

class TransformTest : public TileStoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitializeEx(&TransformColorInfo), 1u);
    ManagerOptions options;
    options.memory_percent = 5;
    ASSERT_TRUE(Start(options));
  }
  void TearDown() override {
    TileStoreTest::TearDown();
    RIPShutdown();
  }
};

}  // namespace rip::test
