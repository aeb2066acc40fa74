// The work mask of defringing and the search for a clean pixel near a marked one. The work
// mask is a soft mask whose bytes are flags: 1 inside the object, 16 and 32 the left and right
// bands of a row, 64 and 128 the bottom and top bands of a column. A pixel is clean when its
// value is exactly 1: inside, and in no band or given a colour already.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rip/image.h"
#include "tiles/tile_walk.h"

namespace rip {

enum DefringeFlag : std::uint8_t {
  kInside = 1,
  kLeftBand = 16,
  kRightBand = 32,
  kBottomBand = 64,
  kTopBand = 128,
  kAnyBand = 0xF0,
};

// The work mask's bytes, reached pixel by pixel through one held tile.
class WorkMask {
 public:
  explicit WorkMask(_rimage& image) : image_(image), cursor_(image, kLockReadWrite) {}
  std::int32_t Width() const { return image_.width; }
  std::int32_t Height() const { return image_.height; }
  // Null when the tile cannot be locked.
  std::uint8_t* At(std::int32_t x, std::int32_t y) { return cursor_.At(x, y); }
  bool Clean(std::int32_t x, std::int32_t y, bool& failed) {
    const std::uint8_t* v = At(x, y);
    if (v == nullptr) failed = true;
    return v != nullptr && *v == kInside;
  }

 private:
  _rimage& image_;
  PixelCursor cursor_;
};

// The lowest clean y of every column and the leftmost clean x of every row, -1 where none;
// kept true as pixels turn clean.
struct CleanIndex {
  std::vector<std::int32_t> lowest_in_column;
  std::vector<std::int32_t> leftmost_in_row;
  void Cleaned(std::int32_t x, std::int32_t y);
};

// Nothing when a tile could not be locked.
std::optional<CleanIndex> BuildCleanIndex(WorkMask& mask);

struct NearestClean {
  enum class Found { kPixel, kNone, kFailed } found;
  std::int32_t x = 0, y = 0;
};

// A clean pixel near (x, y): the nearer of the best along the nearest columns on either side
// that hold a clean pixel and the best along the nearest such rows, each taking the nearer
// clean pixel of its line. kNone when the work mask has no clean pixel at all.
NearestClean FindNearestClean(WorkMask& mask, const CleanIndex& index, std::int32_t x, std::int32_t y);

}  // namespace rip
