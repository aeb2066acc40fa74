// A started library with a tile manager over a fresh swap directory, and a colour context
// for the conversions of fill colours.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rip/rip.h"
#include "support/color_specs.h"
#include "support/handles.h"

namespace rip_test {

inline WAppColorInfo* TestColorInfo() {
  static WAppColorInfo info;
  return &info;
}

class ImageLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitializeEx(&TestColorInfo), 1u);
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-images-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    swap_ = pattern;
    ASSERT_EQ(RIPInitializeTileManager(5, 0, 65536, 4, 0, swap_.c_str(), nullptr, nullptr), 1u);
  }
  void TearDown() override {
    RIPShutdownTileManager();
    RIPShutdown();
    std::error_code ignored;
    std::filesystem::remove_all(swap_, ignored);
  }
  std::string swap_;
};

using Image = rip::test::ImageHandle;

// A memory device and a display record made for it.
using Device = rip::test::DeviceHandle;
using Display = rip::test::DisplayHandle;

using rip::test::Spec;

inline std::vector<uint8_t> RandomBytes(std::size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(generator());
  return bytes;
}

// Bytes of one row of `width` pixels of `bits`, rounded to 4.
inline uint32_t Stride(uint32_t bits, int32_t width) { return ((bits * uint32_t(width) + 7) / 8 + 3) & ~3u; }

}  // namespace rip_test
