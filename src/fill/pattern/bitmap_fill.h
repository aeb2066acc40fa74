// A prepared bitmap fill: what its set-up chose (the drawing mode, the tiles, the working
// matrix and pattern size, the solid colour) and the fields of the chunk being drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "fill/pattern/fill_tile.h"
#include "fill/pattern/grid_iterator.h"
#include "rip/fill.h"

struct BITMAPFILLCONTEXT {
  _tag_RS* rs = nullptr;
  WAppColorInfo* color_info = nullptr;
  RRECT fill_rect{};
  _rimage* pattern = nullptr;
  MATRIX matrix{};
  std::uint32_t flags = 0;
  bool row_stagger = false, column_stagger = false;
  double stagger = 0;  // the share of a cell, in [0, 1)
  bool mirror_x = false, mirror_y = false;
  bool smooth = false, smooth_resampling = false, two_step = false;
  MATRIX working{};  // the matrix for the pattern size below
  MATRIX inverse{};  // of the working matrix
  BITMAPFILLMODE mode = kBitmapFillCells;
  std::int32_t pattern_width = 0, pattern_height = 0;
  std::int32_t x_period = 1, y_period = 1;
  double tile_area_limit = 0;

  // The cells mode: the tile and how many cells its block holds; `resampled` when the block
  // was built from cells of the working size, mirrored cells already in place.
  std::unique_ptr<rip::FillTile> cell_tile;
  std::int64_t block_rows = 1, block_columns = 1;
  bool resampled = false;
  // The tiles mode: the distorted tile and its cells, and how many cells a level of its
  // build copies one by one. A fill moved by whole pixels makes its tile only when a chunk
  // needs it; until then the tile is null.
  std::unique_ptr<rip::FillTile> device_tile;
  std::int64_t tile_rows = 1, tile_columns = 1;
  std::int32_t cell_budget = 16;
  CLR_COLORSPEC solid_color{};

  // The chunk being drawn.
  std::uint32_t rop = 0;
  std::uint32_t opacity = 255;
  _rimage* target = nullptr;
  RRECT draw_rect{};         // fill coordinates
  RRECT target_draw_rect{};  // target pixels
  rip::Point2 offset{};      // fill point (x, y) lands on target pixel (x, y) + offset

  rip::GridStagger Stagger() const { return {row_stagger, column_stagger, stagger, mirror_x, mirror_y}; }
};

namespace rip {

BITMAPFILLCONTEXT* BitmapFillInit(_tag_RS* rs, _rimage* pattern, const RRECT* fill_rect, const MATRIX* matrix,
                                  const double* stagger_percent, std::uint32_t flags);
// Makes the tiles mode's device tile; false when it cannot be had.
bool BuildDeviceTile(BITMAPFILLCONTEXT& c);
// The places of the copies of a device tile (its block `rows` x `columns` cells, its image
// width x height) whose image can reach `area` (fill pixels): each is where the image's pixel
// (0, 0) lies, in fill pixels.
// The part of a device tile of width x height pixels placed at (x, y) (fill pixels) that lies
// under `area`; false when none does.
bool TilePartUnder(const RRECT& area, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                   RRECT& part);
VectorWalk DeviceTilePlaces(const BITMAPFILLCONTEXT& c, const FillTile& tile, std::int64_t rows,
                            std::int64_t columns, std::int64_t width, std::int64_t height, const RRECT& area);
std::int32_t DrawBitmapFillChunk(_tag_RS* rs, _rimage* target, const RRECT* rect, const POINT* offset,
                                 BITMAPFILLCONTEXT* context);

}  // namespace rip
