// A tile manager over real swap directories, and tiled images made through the tile store's
// own storage functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/image_types.h"
#include "platform/allocation.h"
#include "platform/files.h"
#include "rip/tiles.h"
#include "support/color_specs.h"
#include "support/library_start.h"
#include "tiles/image_storage.h"

namespace rip::test {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-tiles-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // Entries in the directory now.
  int Entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) ++count;
    return count;
  }

 private:
  std::string path_;
};

struct ManagerOptions {
  std::uint32_t memory_percent = 0;  // the smallest budget: 1 MiB, some 13 free blocks
  bool compress = false;
  int directories = 1;
  RIPTileLoadFn load = nullptr;
};

// An image record of `type`, `width` x `height`, with storage as asked.
struct TestImage {
  _rimage image{};
  TestImage(IMAGETYPE type, std::int32_t width, std::int32_t height, std::int32_t bits = 0) {
    const ImageTypeFacts* facts = FindImageType(type);
    image.type = type;
    image.width = width;
    image.height = height;
    image.planes = 1;
    image.bits_per_plane = std::uint32_t(bits ? bits : facts->bits);
    image.bytes_per_line = std::uint32_t(BytesPerLine(image.bits_per_plane, width));
    image.data_size = image.bytes_per_line * std::uint32_t(height);
    image.clip_rect = RRECT{0, height - 1, width - 1, 0};
  }
  ~TestImage() { FreeImageTiles(image); }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;
  TILE& Tile(std::int32_t column, std::int32_t row) { return image.tiles[row][column]; }
};

class TileStoreTest : public ::testing::Test {
 protected:
  // Made before the tile manager starts and gone only after it stops.
  StartedLibrary started_;
  void TearDown() override {
    testing::StopFileFaults();
    testing::StopFailingAllocations();
    while (RIPIsTileManagerActive()) RIPShutdownTileManager();
  }
  bool Start(const ManagerOptions& options = {}) {
    return RIPInitializeTileManager(
               options.memory_percent, 0, 65536, 1, options.compress, first_.path().c_str(),
               options.directories > 1 ? second_.path().c_str() : nullptr, options.load) != 0;
  }
  TempDirectory first_;
  TempDirectory second_;
};

}  // namespace rip::test

namespace rip::test {

// Bytes of one tile of `type`.
inline std::uint32_t TileBytesOf(IMAGETYPE type) {
  const ImageTypeFacts& facts = *FindImageType(type);
  return facts.tile_row_bytes * std::uint32_t(facts.tile_height);
}

// The byte `i` of a tile's contents number `seed`.
inline std::uint8_t PatternByte(std::uint64_t seed, std::uint32_t i) {
  std::uint64_t x = (seed + 1) * 0x9E3779B97F4A7C15ull + i;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  return std::uint8_t(x >> 56);
}

// Writes contents `seed` into a tile locked for writing.
inline void WritePattern(TILE& tile, std::uint64_t seed) {
  const std::uint32_t bytes = TileBytesOf(tile.image_type);
  for (std::uint32_t i = 0; i < bytes; ++i) tile.data[i] = PatternByte(seed, i);
}

// Whether a tile locked for reading holds contents `seed`.
inline bool HoldsPattern(const TILE& tile, std::uint64_t seed) {
  if (!tile.data) return false;
  const std::uint32_t bytes = TileBytesOf(tile.image_type);
  for (std::uint32_t i = 0; i < bytes; ++i) {
    if (tile.data[i] != PatternByte(seed, i)) return false;
  }
  return true;
}

inline bool HoldsByte(const TILE& tile, std::uint8_t value) {
  if (!tile.data) return false;
  const std::uint32_t bytes = TileBytesOf(tile.image_type);
  for (std::uint32_t i = 0; i < bytes; ++i) {
    if (tile.data[i] != value) return false;
  }
  return true;
}

inline CLR_COLORSPEC Rgb(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return Spec(kColorModelRgb, blue, green, red);
}

}  // namespace rip::test
