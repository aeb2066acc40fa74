// The row kernels of the affine distortion: each fills one destination row from the source,
// sampled at a position that moves by a constant step a column, by nearest neighbour or
// bilinearly, in 14-bit fixed point.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "tiles/tile_walk.h"

namespace rip {

inline constexpr std::int32_t kAffineUnit = 16384;  // the fixed-point one: 14 fraction bits
inline constexpr int kAffineFractionBits = 14;

// A cursor that holds two tiles: the rows of a band cross the same tile edge one after another,
// and each would otherwise lock again the tile that the row before had just left.
class TileCursorPair {
 public:
  TileCursorPair(_rimage& image, std::uint32_t mode) : cursors_{{image, mode}, {image, mode}} {}

  // The byte holding pixel (x, y), or null outside the image or when its tile cannot be locked.
  // A tile that neither holds takes the place of the one used longer ago.
  std::uint8_t* At(std::int32_t x, std::int32_t y) {
    if (!Holds(cursors_[last_], x, y)) last_ ^= 1;
    return cursors_[last_].At(x, y);
  }
  // The tile of the last pixel found, held locked.
  const TILE* Held() const { return cursors_[last_].Held(); }
  bool Release() { return ReleaseBoth(cursors_[0], cursors_[1]); }

 private:
  static bool Holds(const PixelCursor& cursor, std::int32_t x, std::int32_t y) {
    const TILE* tile = cursor.Held();
    return tile && x >= tile->rect.left && x <= tile->rect.right && y >= tile->rect.bottom &&
           y <= tile->rect.top;
  }

  PixelCursor cursors_[2];
  int last_ = 0;
};

// The tiles the kernels hold locked from one row to the next: a lock of a store's tile takes
// the store's lock, which tasks would otherwise contend for at every row. The driver releases
// them before it reports progress.
struct AffineCursors {
  AffineCursors(_rimage& source, _rimage& destination)
      : source(source, kLockRead),
        neighbour(source, kLockRead),
        destination(destination, kLockReadWrite),
        alpha(source.alpha ? *source.alpha : source, kLockRead) {}
  // Unlocks every held tile; false when an unlock failed.
  bool Release() {
    bool ok = source.Release();
    ok = neighbour.Release() && ok;
    ok = alpha.Release() && ok;
    return destination.Release() && ok;
  }

  TileCursorPair source;  // the tiles under the columns' samples (their lower-left neighbours)
  PixelCursor neighbour;  // the tiles of single neighbours
  PixelCursor destination;
  PixelCursor alpha;  // of the source's alpha image, where it has one (else never used)
};

// What the driver hands a kernel for one row. Positions are source pixels in 14-bit fixed
// point, measured from the source's lower-left corner; for bilinear sampling they are already
// moved back by half a pixel, so that the integer part names the lower-left pixel of the
// 2 x 2 neighbourhood and the fraction is the weight of the right column or the upper row.
// They are 64-bit, so that a long row never wraps.
struct AFFINEROWARGS {
  _rimage* destination;
  std::int32_t row;            // the destination row written
  _rimage* source;             // of the destination's type
  std::int32_t column_offset;  // added to first and last to give destination columns
  std::int32_t first;          // the span, inclusive; empty when first > last
  std::int32_t last;
  std::int64_t x;  // the sample position of the first column
  std::int64_t y;
  std::int64_t dx;  // its change from one column to the next
  std::int64_t dy;
  // The background as pixel bytes of the destination's type (blue, green, red for a paletted
  // image, whose kernel never reads it); read by the bilinear kernels only.
  const std::uint8_t* background;
  AffineCursors* cursors;  // of this source and destination, left holding their tiles
};

// Fills the span of one row. False when a tile of its own walk could not be found, locked or
// unlocked; what was written stays written. A column whose whole neighbourhood lies outside
// the source keeps its old pixel.
using AffineRowKernel = bool (*)(const AFFINEROWARGS& args);

// The kernel for `source`'s type and sampling, or null where there is none (a unit other than
// kAffineUnit, four-bit paletted images, the float and model-less types).
AffineRowKernel SelectAffineRowKernel(const _rimage& source, std::int32_t unit, bool bilinear);

}  // namespace rip
