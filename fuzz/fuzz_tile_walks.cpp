// The tile walks, bands and row copies take any rectangles, flags and counts a host passes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/image_types.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"

namespace {

// Drives the tile walks, the band split, the boundary expansion and the row copy with arguments
// cut from the fuzzer's bytes; no answer is compared, so a fault shows only as a crash or a
// sanitizer report. The tile manager and three tiled images are made on first use, kept in statics
// and shared by all inputs. Each input picks one image and uses one rectangle for its walks, bands
// and expansion. Arguments are read in a fixed order, and missing bytes read as 0, so a short
// input still reaches the end.
struct Input {
  const uint8_t* data;
  size_t size;
  int32_t Next() {
    int32_t value = 0;
    const size_t take = size < 4 ? size : 4;
    std::memcpy(&value, data, take);
    data += take;
    size -= take;
    return value;
  }
};

// One tiled image per type that the input may pick, made once.
_rimage* ImageOfType(IMAGETYPE type) {
  // The outcome is kept, so a manager that fails to start is not tried again: later calls answer
  // null and their inputs are skipped.
  static const bool started = [] {
    const std::string dir = std::filesystem::temp_directory_path().string();
    return RIPInitializeTileManager(0, 0, 65536, 1, 0, dir.c_str(), nullptr, nullptr) == 1;
  }();
  // Freed at exit, before the leak check looks.
  struct Images {
    std::vector<_rimage> images = std::vector<_rimage>(3);
    // Tiles are freed while the manager still runs; it shuts down last.
    ~Images() {
      for (_rimage& image : images) rip::FreeImageTiles(image);
      RIPShutdownTileManager();
    }
  };
  static Images held;
  std::vector<_rimage>& images = held.images;
  static const IMAGETYPE types[3] = {kImageRgb24, kImageBlackWhite1, kImageGray16};
  static bool made = false;
  if (!started) return nullptr;
  if (!made) {
    made = true;
    for (int i = 0; i < 3; ++i) {
      _rimage& image = images[i];
      const rip::ImageTypeFacts& facts = *rip::FindImageType(types[i]);
      image.type = types[i];
      // Two whole tiles and a remainder each way, so that walks meet partial tiles: a tile 100
      // wide would give 207 pixels, the third column only 7 wide.
      image.width = facts.tile_width * 2 + 7;
      image.height = facts.tile_height * 2 + 3;
      image.planes = 1;
      image.bits_per_plane = std::uint32_t(facts.bits);
      image.bytes_per_line = std::uint32_t(rip::BytesPerLine(facts.bits, image.width));
      image.data_size = image.bytes_per_line * std::uint32_t(image.height);
      image.clip_rect = RRECT{3, image.height - 2, image.width - 5, 1};
      rip::CreateImageTiles(image, rip::kStorageTiled, nullptr, 0);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (types[i] == type) return &images[i];
  }
  return &images[0];
}

}  // namespace

// The manager and the images are made before the first input, so that they never count as
// memory that an input leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ImageOfType(kImageRgb24);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const IMAGETYPE types[3] = {kImageRgb24, kImageBlackWhite1, kImageGray16};
  // The cast comes before the remainder because -1 % 3 is -1, an index before the table; as
  // unsigned, -1 becomes 4294967295 and gives 0.
  _rimage* image = ImageOfType(types[std::uint32_t(in.Next()) % 3]);
  if (!image) return 0;
  // Signed remainders run from -1999 to 1999, so corners may be negative or inverted. Braces fix
  // the order of the four reads.
  const RRECT rect{in.Next() % 2000, in.Next() % 2000, in.Next() % 2000, in.Next() % 2000};
  const uint32_t flags = std::uint32_t(in.Next());
  const TILEWALKORDER order = TILEWALKORDER(std::uint32_t(in.Next()) % 3);
  TILEREGION* region = RIPCreateTileParser();
  int steps = 0;
  for (TILE* tile = RIPInitTileRegion(region, image, &rect, flags, order); tile && steps < 64;
       tile = RIPGetNextTileGroup(region)) {
    ++steps;
  }
  // The second walk reuses the region, even one whose first walk stopped at the cap, and counts on
  // in the same steps: after 10 steps it may take 118 more.
  if (in.Next() & 1) {
    for (TILE* tile = RIPInitTopToBottomTraversal(region); tile && steps < 128;
         tile = RIPGetNextTileGroupTopToBottom(region)) {
      ++steps;
    }
  }
  // The repeated call meets a region already released; the parser itself goes last.
  RIPUninitTileRegion(region);
  RIPUninitTileRegion(region);
  RIPDestroyTileParser(region);

  TILEBANDDIRECTION direction = kBandsAlongX;
  const int32_t n = in.Next() % 64;
  const int32_t max = RIPGetMaxBands(&direction, n, &rect, image);
  RRECT band;
  // A negative or zero n asks for no band, though RIPGetMaxBands has still seen it.
  for (int32_t i = 0; i < n && i < 64; ++i) RIPGetBand(i, n, max, direction, &band, &rect, image);
  RRECT out;
  RIPExpandRectToTileBoundaries(&out, &rect, image);

  std::vector<uint8_t> row(std::size_t(image->bytes_per_line) + 16);
  const int32_t x = in.Next() % 2000;
  const int32_t count = in.Next() % 2000;
  RIPTILECopyFromTiles(row.data(), x, in.Next() % 2000, count, image);
  return 0;
}
