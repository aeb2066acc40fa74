// A started library with a tile store and a default colour context, for the transforms.
#pragma once

#include <gtest/gtest.h>

#include "rip/color_info.h"
#include "rip/library.h"
#include "support/pixel_images.h"

namespace rip::test {

inline WAppColorInfo* TransformColorInfo() {
  static WAppColorInfo info;
  return &info;
}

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
