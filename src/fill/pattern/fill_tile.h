// The images a bitmap fill draws with. A fill tile holds the pattern itself, or a block of
// pattern cells copied into one image (mirrored cells mirrored, the stagger laid in and a
// margin of the neighbouring cells around it), or such a block already distorted into device
// space with its outline as a mask; and it says how its blocks repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/handles.h"
#include "fill/pattern/grid_iterator.h"
#include "rip/image.h"

namespace rip {

class FillTile {
 public:
  FillTile() = default;
  ~FillTile() { ReleaseImages(); }
  FillTile(const FillTile&) = delete;
  FillTile& operator=(const FillTile&) = delete;

  // A tile on an image it does not own (the host's pattern).
  static std::unique_ptr<FillTile> OnPattern(_rimage& pattern, WAppColorInfo* color_info);

  _rimage* image() const { return image_; }
  // The tile image in the type and palette of `target`, converted once and kept for targets
  // of the same kind; null on failure.
  _rimage* ImageFor(const _rimage& target, std::int32_t threshold);

  // Where the block's first cell begins in the image, the steps from one block to the next
  // and the step the block's stagger fraction applies to (device vectors for a distorted
  // tile, pixel vectors along the axes otherwise).
  Point2 origin{};
  Point2 x_step{}, y_step{}, stagger_step{};
  double stagger_fraction = 0;
  bool row_major = true;
  WAppColorInfo* color_info = nullptr;
  // A distorted tile's whole size, and where its image lies in it: a tile sampled only in parts
  // keeps just the box around them, whose pixel (0, 0) is pixel (image_x, image_y) of the whole,
  // or, when the parts lie apart, no image but one piece for each part.
  std::int64_t whole_width = 0, whole_height = 0;
  std::int64_t image_x = 0, image_y = 0;
  std::vector<std::unique_ptr<FillTile>> pieces;

  // The tile owns its image from here on.
  void TakeImage(ImageHandle image) {
    owned_ = std::move(image);
    image_ = owned_.get();
  }

 private:
  void ReleaseImages();

  _rimage* image_ = nullptr;
  ImageHandle owned_;
  ImageHandle converted_;
};

// A block of rows x columns cells of `pattern` with margins of the neighbouring cells, its
// outline kept as a 1-bit image `stencil` when asked (the cells grown by `grow`). With `fit`
// the image is just large enough for the staggered cells. A block of more cells than
// `budget` is built from copies of a smaller block, itself built the same way, so that the
// copies grow with the levels of that hierarchy rather than with the cells; its rows and
// columns are then lowered to whole smaller blocks. Null on failure.
struct BlockRequest {
  std::int64_t rows = 1, columns = 1;
  std::int32_t margin_x = 0, margin_y = 0;
  const GridStagger* stagger = nullptr;
  std::int32_t budget = 16;
  bool want_stencil = false;
  std::int32_t grow_x = 0, grow_y = 0;
  bool fit = false;
  // The image's sides are made whole multiples of these.
  std::int32_t multiple_x = 1, multiple_y = 1;
};
struct Block {
  std::unique_ptr<FillTile> tile;
  ImageHandle stencil;
  std::int64_t rows = 0, columns = 0;  // the cells the block holds
};
Block BuildCellBlock(_rimage& pattern, const BlockRequest& request, WAppColorInfo* color_info);

// The rows and columns of the smaller block that a block of rows x columns cells of w x h
// pixels is built from: whole mirror periods, about as tall as wide in pixels, and few enough
// that the copies of it stay within the budget. `split` is false when the block is built
// cell by cell.
struct SubBlock {
  std::int64_t rows, columns;
  bool split;
};
// With `whole` the sub-block keeps every row (or column) of the block.
enum class WholeLines { kNone, kRows, kColumns };
SubBlock SplitTileCounts(std::int64_t rows, std::int64_t columns, std::int32_t budget, std::int32_t w,
                         std::int32_t h, bool mirror_x, bool mirror_y, WholeLines whole = WholeLines::kNone);

// How many times larger a staggered block is built before it is scaled back, so that the
// stagger rounded to whole pixels inside the block meets the next block's stagger within
// half a pixel: 1 to 4 along the stagger, 1 across it.
struct StaggerRepeats {
  std::int32_t x = 1, y = 1;
};
StaggerRepeats GetStaggerRepeats(std::int64_t rows, std::int64_t columns, std::int32_t w, std::int32_t h,
                                 const GridStagger* g);

// A block of rows x columns cells of a pattern of w x h pixels (the pattern resampled to that
// size first when it differs), distorted by `matrix` into a device image whose mask is the
// block's outline; the block's counts may be lowered as above. No tile on failure.
// `parts`, when given, answers which rectangles of the device image the fill will read, from
// the tile's steps, the cells its block holds and the image's whole size; the device image of a
// turned or sheared block is then sampled only there, each pixel from the position the whole
// image gives it, and kept as the box around them or as one piece each. No rectangles: the
// whole image.
using TileParts = std::function<std::vector<RRECT>(
    const FillTile& tile, std::int64_t rows, std::int64_t columns, std::int64_t width, std::int64_t height)>;
struct TransformedRequest {
  std::int64_t rows = 1, columns = 1;
  const GridStagger* stagger = nullptr;
  std::int32_t budget = 16;
  std::int32_t width = 0, height = 0;
  MATRIX matrix{};
  bool smooth = false, smooth_resampling = false, two_step = false;
  TileParts parts;
};
Block BuildTransformedTile(_rimage& pattern, const TransformedRequest& request, WAppColorInfo* color_info);

}  // namespace rip
