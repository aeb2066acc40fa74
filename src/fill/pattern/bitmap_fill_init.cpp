// Preparing a bitmap fill: the stagger and mirroring taken from the flags, the drawing mode
// chosen by how much of the pattern grid the fill covers, and what that mode draws with made
// once: the cell tile, the distorted block of the tiles mode, or the one colour of a pattern
// shrunk below a pixel a cell.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/saturate.h"
#include "fill/pattern/bitmap_fill.h"
#include "fill/pattern/pattern_images.h"
#include "rip/pixels.h"
#include "rip/render_state.h"

namespace rip {
namespace {

// The largest side, and area, of the device block of the tiles mode.
constexpr double kMaxBlockSide = 15000;
constexpr double kMaxBlockArea = 4194304;
// The tile image's area in device pixels, smooth and not.
constexpr double kSmoothTileArea = 16384.0, kTileArea = 65536.0;
// The side of the fill rectangle beyond which the cells mode's block stops growing.
constexpr std::int64_t kMaxCellBlockSide = 128;

enum class SetUp { kFailed, kDone };

void TakeStagger(BITMAPFILLCONTEXT& c, const double* percent) {
  if (!percent || *percent == 0.0 || !std::isfinite(*percent)) return;
  if (c.flags & kBitmapFillStaggerRows) {
    c.row_stagger = true;
    c.stagger = c.mirror_x ? *percent / 2 : *percent;
  }
  if (c.flags & kBitmapFillStaggerColumns) {
    c.column_stagger = true;
    c.stagger = c.mirror_y ? *percent / 2 : *percent;
  }
  if (!c.row_stagger && !c.column_stagger) return;
  // A share of a cell in [0, 1): whole cells change nothing, and a negative share counts back.
  const double v = c.stagger * 0.01;
  if (std::abs(v) >= 1) {
    double whole;
    const double f = std::modf(std::abs(v), &whole);
    c.stagger = v >= 0 ? f : 1 - f;
  } else {
    c.stagger = v < 0 ? v + 1 : v;
  }
}

bool ComputeSolidColor(BITMAPFILLCONTEXT& c) {
  _rimage* source = c.pattern;
  ImageHandle reduced;
  if (c.pattern->width >= 2 || c.pattern->height >= 2) {
    reduced = ResamplePatternImage(*c.pattern, 1, 1, true, !c.smooth_resampling || c.two_step, c.color_info);
    if (!reduced) return false;
    source = reduced.get();
  }
  RenderStateHandle rs = ScratchRenderState(c.color_info);
  return rs && RIPGetPixelAt(&c.solid_color, rs.get(), source, 0, 0);
}

// Reduces the pattern to about its size on the device when it shrinks there, so that fewer
// pattern pixels are drawn; the working matrix then maps the reduced pattern onto the same
// device cells. A pattern shrunk to a pixel a cell makes the fill one colour.
bool FitPatternScale(BITMAPFILLCONTEXT& c) {
  MatrixParts parts;
  if (!DecomposeMatrix(parts, c.working)) return false;
  const std::int32_t w = c.pattern->width, h = c.pattern->height;
  c.pattern_width = w;
  c.pattern_height = h;
  const bool shrink_x = std::abs(parts.sx) < 0.95, shrink_y = std::abs(parts.sy) < 0.95;
  std::int32_t w2 = shrink_x ? TruncToInt(w * std::abs(parts.sx)) : w;
  std::int32_t h2 = shrink_y ? TruncToInt(h * std::abs(parts.sy)) : h;
  if (w2 <= 1 && h2 <= 1) {
    c.mode = kBitmapFillSolid;
    return ComputeSolidColor(c);
  }
  if (!shrink_x && !shrink_y) return true;
  if (!c.smooth_resampling && c.mode != kBitmapFillTiles) return true;
  w2 = std::max(w2, 1);
  h2 = std::max(h2, 1);
  const bool small = std::abs(parts.sx) <= 1 && std::abs(parts.sy) <= 1;
  bool changed = false;
  if (shrink_x && w2 < w) {
    c.pattern_width = w2;
    parts.sx = parts.sx * w / w2;
    changed = true;
  }
  if (shrink_y && h2 < h) {
    c.pattern_height = h2;
    parts.sy = parts.sy * h / h2;
    changed = true;
  }
  if (small) c.smooth = c.smooth_resampling;
  if (changed && (!ComposeMatrix(c.working, parts) || !InvertMatrix(c.inverse, c.working))) return false;
  return true;
}

// The test of FitPatternScale, from the cell's two device axes alone: the x axis's length
// and the height across it stand for the two scales.
bool ShrinksToAPixel(const BITMAPFILLCONTEXT& c) {
  const std::int32_t w = c.pattern->width, h = c.pattern->height;
  const double ax = c.matrix.m[0], ay = c.matrix.m[3], bx = c.matrix.m[1], by = c.matrix.m[4];
  const double sx = std::hypot(ax, ay);
  const double sy = sx > 0 ? std::abs(ax * by - ay * bx) / sx : std::hypot(bx, by);
  const double w2 = sx < 0.95 ? std::trunc(w * sx) : w, h2 = sy < 0.95 ? std::trunc(h * sy) : h;
  return w2 <= 1 && h2 <= 1;
}

void ResetToPattern(BITMAPFILLCONTEXT& c) {
  c.working = c.matrix;
  InvertMatrix(c.inverse, c.working);
  c.pattern_width = c.pattern->width;
  c.pattern_height = c.pattern->height;
}

CellRange PatternCells(const BITMAPFILLCONTEXT& c) {
  Point2 corners[4] = {{double(c.fill_rect.left), double(c.fill_rect.bottom)},
                       {double(c.fill_rect.right) + 1, double(c.fill_rect.bottom)},
                       {double(c.fill_rect.right) + 1, double(c.fill_rect.top) + 1},
                       {double(c.fill_rect.left), double(c.fill_rect.top) + 1}};
  for (Point2& p : corners) p = Transform(c.inverse, p);
  RRECT box = PointsBoundsRect(corners, 4);
  if (box.right > box.left) --box.right;
  if (box.top > box.bottom) --box.top;
  return GetCellRange({0, c.pattern_height - 1, c.pattern_width - 1, 0}, box);
}

double FillAreaInPatternPixels(const BITMAPFILLCONTEXT& c) {
  Point2 corners[4] = {{double(c.fill_rect.left), double(c.fill_rect.bottom)},
                       {double(c.fill_rect.right) + 1, double(c.fill_rect.bottom)},
                       {double(c.fill_rect.right) + 1, double(c.fill_rect.top) + 1},
                       {double(c.fill_rect.left), double(c.fill_rect.top) + 1}};
  for (Point2& p : corners) p = Transform(c.inverse, p);
  return MeasureParallelogram(corners).area;
}

// How many times more the matrix stretches one direction than another: the ratio of its
// largest and smallest singular values.
double Elongation(const MATRIX& m) {
  const double ax = m.m[0], ay = m.m[3], bx = m.m[1], by = m.m[4];
  const double squares = ax * ax + ay * ay + bx * bx + by * by, det = std::abs(ax * by - ay * bx);
  const double largest = 0.5 * (squares + std::sqrt(std::max(0.0, squares * squares - 4 * det * det)));
  return largest / det;
}

// Past this elongation a cell's device parallelogram is a sliver: a device block of such cells
// is mostly the margin its edges need, and its copies along the lattice would lie over each
// device pixel thousands of times, so the fill goes cell by cell, at the cost of its pixels.
constexpr double kMostElongation = 64;

BITMAPFILLMODE ChooseMode(const BITMAPFILLCONTEXT& c) {
  const CellRange cells = PatternCells(c);
  if (c.smooth) return cells.rows > 1 || cells.columns > 1 ? kBitmapFillTiles : kBitmapFillCells;
  const double n = double(c.mirror_x ? 2 * c.pattern_width : c.pattern_width) *
                   double(c.mirror_y ? 2 * c.pattern_height : c.pattern_height);
  return 2 * n < FillAreaInPatternPixels(c) ? kBitmapFillTiles : kBitmapFillCells;
}

bool BuildCellModeTile(BITMAPFILLCONTEXT& c) {
  const CellRange cells = PatternCells(c);
  std::int64_t block_rows = 1, block_columns = 1;
  if ((c.stagger != 0 && (c.mirror_x || c.mirror_y)) || cells.rows > 1 || cells.columns > 1) {
    const std::int64_t fw =
        std::min<std::int64_t>(std::int64_t(c.fill_rect.right) - c.fill_rect.left + 1, kMaxCellBlockSide);
    const std::int64_t fh =
        std::min<std::int64_t>(std::int64_t(c.fill_rect.top) - c.fill_rect.bottom + 1, kMaxCellBlockSide);
    const std::int64_t ph = std::int64_t(c.pattern_height) * c.y_period;
    const std::int64_t pw = std::int64_t(c.pattern_width) * c.x_period;
    block_rows = (fh + ph - 1) / ph * c.y_period;
    block_columns = (fw + pw - 1) / pw * c.x_period;
  }
  const GridStagger g = c.Stagger();
  BlockRequest request;
  request.stagger = GridStaggerMatters(g) ? &g : nullptr;
  request.margin_y = cells.rows > 1 ? 2 : 0;
  request.margin_x = cells.columns > 1 ? 2 : 0;
  c.resampled = false;
  if (block_rows <= 1 && block_columns <= 1) {
    ResetToPattern(c);
    // A staggered cell needs a tile that knows its stagger; a plain one draws the pattern itself.
    if (cells.rows <= 1 && cells.columns <= 1 && !request.stagger) {
      c.cell_tile = FillTile::OnPattern(*c.pattern, c.color_info);
      c.block_rows = c.block_columns = 1;
      return true;
    }
    c.smooth = false;
    Block block = BuildCellBlock(*c.pattern, request, c.color_info);
    if (!block.tile) return false;
    c.cell_tile = std::move(block.tile);
    c.block_rows = block.rows;
    c.block_columns = block.columns;
    return true;
  }
  c.smooth = false;
  ImageHandle resized;
  _rimage* source = c.pattern;
  if (c.pattern_width != c.pattern->width || c.pattern_height != c.pattern->height) {
    resized = ResamplePatternImage(*c.pattern, c.pattern_width, c.pattern_height, c.smooth_resampling,
                                   c.two_step, c.color_info);
    if (!resized) return false;
    source = resized.get();
  }
  request.rows = block_rows;
  request.columns = block_columns;
  request.budget = std::max(CellBudget(std::uint64_t(block_rows) * std::uint64_t(block_columns)), 1);
  Block block = BuildCellBlock(*source, request, c.color_info);
  if (!block.tile) return false;
  c.cell_tile = std::move(block.tile);
  c.block_rows = block.rows;
  c.block_columns = block.columns;
  c.resampled = true;
  return true;
}

bool SetUpCellMode(BITMAPFILLCONTEXT& c) {
  c.mode = kBitmapFillCells;
  ResetToPattern(c);
  if (!FitPatternScale(c)) return false;
  if (c.mode == kBitmapFillSolid) return true;
  return BuildCellModeTile(c);
}

struct BlockMeasure {
  double width, height;
};

BlockMeasure MeasureBlock(Point2 o, Point2 a, Point2 b) {
  const Point2 q[4] = {o, o + a, o + a + b, o + b};
  const Bounds bounds = PointsBounds(q, 4);
  return {std::ceil(bounds.max_x - bounds.min_x), std::ceil(bounds.max_y - bounds.min_y)};
}

// How many cells the distorted block of the tiles mode holds: as many as the tile area
// allows, in the block's proportions. Leaves the mode at cells when one cell is too large for
// a block, or (unsmoothed) larger than the fill.
bool ChooseFillTileCounts(BITMAPFILLCONTEXT& c) {
  c.mode = kBitmapFillCells;
  const double w = c.pattern_width, h = c.pattern_height;
  Point2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (Point2& p : corners) p = Transform(c.working, p);
  const ParallelogramMeasure cell = MeasureParallelogram(corners);
  if (!(cell.area > 0)) {
    c.mode = kBitmapFillSolid;
    return ComputeSolidColor(c);
  }
  Point2 a = corners[1] - corners[0], b = corners[3] - corners[0];
  const CellRange cells = PatternCells(c);
  std::int64_t rows = cells.rows, columns = cells.columns;
  double area = cell.area, wa = cell.width_across, ha = cell.height_across;
  c.cell_budget = std::max(CellBudget(std::uint64_t(rows) * std::uint64_t(columns)), 1);
  const std::uint64_t budget = std::uint64_t(c.cell_budget);
  std::uint64_t n = std::uint64_t(rows) * std::uint64_t(columns) / budget;
  std::uint64_t d = 1;
  if (c.mirror_x) {
    area *= 2, columns = (columns + 1) / 2, a = 2.0 * a, wa *= 2, d = 2;
  }
  if (c.mirror_y) {
    area *= 2, rows = (rows + 1) / 2, b = 2.0 * b, ha *= 2, d *= 2;
  }
  if (c.mirror_x || c.mirror_y) n = (n + d - 1) / d;

  const double pixels =
      (double(c.fill_rect.right) - c.fill_rect.left + 1) * (double(c.fill_rect.top) - c.fill_rect.bottom + 1);
  const double area_limit = std::min(pixels * 0.1, c.tile_area_limit);

  Point2 grown[4] = {corners[0], corners[0] + a, corners[0] + a + b, corners[0] + b};
  const BlockMeasure plain = MeasureBlock(corners[0], a, b);
  if (!InflateQuadrilateral(grown, 2.0)) return false;
  const Bounds gb = PointsBounds(grown, 4);
  const double w1 = std::ceil(gb.max_x - gb.min_x) + 2, h1 = std::ceil(gb.max_y - gb.min_y) + 2;
  if (w1 > kMaxBlockSide || h1 > kMaxBlockSide || w1 * h1 > kMaxBlockArea) return true;
  // A block of one cell with more pixels than the whole fill costs more than the fill's cells
  // drawn one by one. A smoothed fill keeps its block, as the cells mode would not smooth it.
  if (!c.smooth && w1 * h1 > pixels) return true;
  const double pad_x = w1 - (plain.width + 2), pad_y = h1 - (plain.height + 2);

  std::int64_t kr = 1, kc = 1;
  if (n > 1) {
    const double root = std::sqrt(double(n));
    if (wa < ha) {
      kc = std::max<std::int64_t>(1, std::min({std::int64_t(root * ha / wa), std::int64_t(n), columns}));
      kr = std::max<std::int64_t>(1, std::min(std::int64_t(n) / kc, rows));
    } else {
      kr = std::max<std::int64_t>(1, std::min({std::int64_t(root * wa / ha), std::int64_t(n), rows}));
      kc = std::max<std::int64_t>(1, std::min(std::int64_t(n) / kr, columns));
    }
  }
  const double f = StaggerFraction(c.stagger, 1);
  for (;;) {
    bool fits = false;
    if (double(kr) * double(kc) * area <= area_limit) {
      Point2 big_a = double(kc) * a, big_b = double(kr) * b;
      if (c.row_stagger) {
        big_a = big_a + (kr > 1 ? a : (c.mirror_y ? f * a : Point2{0, 0}));
      } else if (c.column_stagger) {
        big_b = big_b + (kc > 1 ? b : (c.mirror_x ? f * b : Point2{0, 0}));
      }
      const BlockMeasure m = MeasureBlock(corners[0], big_a, big_b);
      fits = m.width + pad_x + 2 <= kMaxBlockSide && m.height + pad_y + 2 <= kMaxBlockSide &&
             (m.width + pad_x + 2) * (m.height + pad_y + 2) <= kMaxBlockArea;
    }
    if (fits) break;
    if (double(kc) * wa <= double(kr) * ha && kr > 1) {
      --kr;
    } else if (kc > 1) {
      --kc;
    } else if (kr > 1) {
      --kr;
    } else {
      break;
    }
  }
  if (c.mirror_x) kc *= 2;
  if (c.mirror_y) kr *= 2;
  c.tile_rows = kr;
  c.tile_columns = kc;
  c.mode = kBitmapFillTiles;
  return true;
}

// A fill moved by whole pixels, neither staggered nor smoothed, lays the pattern itself on
// the device: its copies' rows can go straight to a target, and the device tile is made
// only for a chunk that cannot take them.
bool MovedByWholePixels(const BITMAPFILLCONTEXT& c) {
  const double* m = c.working.m;
  const auto whole = [](double v) { return v == std::floor(v) && std::abs(v) <= double(INT32_MAX); };
  return m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1 && whole(m[2]) && whole(m[5]) && !c.smooth &&
         !c.row_stagger && !c.column_stagger;
}

bool SetUpTileMode(BITMAPFILLCONTEXT& c) {
  ResetToPattern(c);
  if (!ChooseFillTileCounts(c)) return false;
  if (c.mode == kBitmapFillSolid) return true;
  if (c.mode == kBitmapFillTiles && MovedByWholePixels(c)) return true;
  if (BuildDeviceTile(c)) return true;
  if (c.mode != kBitmapFillCells) return false;
  // A cell too large for one device block: each cell is drawn by itself, unsmoothed.
  c.smooth = false;
  return SetUpCellMode(c);
}

BITMAPFILLCONTEXT* Init(_tag_RS* rs, _rimage* pattern, const RRECT* fill_rect, const MATRIX* matrix,
                        const double* stagger_percent, std::uint32_t flags) {
  if (!pattern || !pattern->tiles || pattern->width < 1 || pattern->height < 1 || !fill_rect || !matrix)
    return nullptr;
  if (fill_rect->right < fill_rect->left || fill_rect->top < fill_rect->bottom) return nullptr;
  for (double v : matrix->m) {
    if (!std::isfinite(v)) return nullptr;
  }
  auto c = std::make_unique<BITMAPFILLCONTEXT>();
  c->rs = rs;
  c->color_info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  c->fill_rect = *fill_rect;
  c->pattern = pattern;
  c->matrix = c->working = *matrix;
  c->flags = flags;
  c->pattern_width = pattern->width;
  c->pattern_height = pattern->height;
  if (flags & kBitmapFillMirrorX) c->mirror_x = true, c->x_period = 2;
  if (flags & kBitmapFillMirrorY) c->mirror_y = true, c->y_period = 2;
  TakeStagger(*c, stagger_percent);
  c->smooth = (rs && rs->stretch_mode == kStretchBilinear) || (flags & kBitmapFillSmooth);
  c->tile_area_limit = c->smooth ? kSmoothTileArea : kTileArea;
  c->smooth_resampling = c->smooth || (flags & kBitmapFillSmoothResample);
  c->two_step = c->smooth_resampling && (flags & kBitmapFillTwoStep);
  if (flags & kBitmapFillThresholdBW) {
    if (pattern->type == kImageBlackWhite1) {
      c->smooth_resampling = true;
    } else {
      c->flags &= ~std::uint32_t(kBitmapFillThresholdBW);
    }
  }
  // A pattern that shrinks to a pixel a cell is one colour, whether or not the matrix can be
  // inverted; any other needs an inverse.
  if (ShrinksToAPixel(*c)) {
    c->mode = kBitmapFillSolid;
    return ComputeSolidColor(*c) ? c.release() : nullptr;
  }
  if (!InvertMatrix(c->inverse, *matrix)) return nullptr;
  // A sliver of a cell is drawn by itself, unsmoothed, as a cell too large for a device block is.
  const bool sliver = !(Elongation(*matrix) <= kMostElongation);
  if (sliver) c->smooth = false;
  const bool ok = !sliver && ChooseMode(*c) == kBitmapFillTiles ? SetUpTileMode(*c) : SetUpCellMode(*c);
  return ok ? c.release() : nullptr;
}

// The parts of the device image that a fill of its rectangle reads: the rectangle seen from
// each place whose copy reaches it. None, for the whole image, when they would cover much of
// it or come from many places.
constexpr std::size_t kMostTileParts = 64;
constexpr std::int64_t kMostPlacesWalked = 4096;

std::vector<RRECT> FilledParts(const BITMAPFILLCONTEXT& c, const FillTile& tile, std::int64_t rows,
                               std::int64_t columns, std::int64_t w, std::int64_t h) {
  std::vector<RRECT> parts;
  const RRECT& f = c.fill_rect;
  VectorWalk places = DeviceTilePlaces(c, tile, rows, columns, w, h, f);
  std::int64_t area = 0, walked = 0, x, y;
  while (places.Next(x, y)) {
    if (++walked > kMostPlacesWalked) return {};
    RRECT part;
    if (!TilePartUnder(f, x, y, w, h, part)) continue;
    area += (std::int64_t(part.right) - part.left + 1) * (std::int64_t(part.top) - part.bottom + 1);
    if (parts.size() == kMostTileParts || 2 * area > w * h) return {};
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

bool BuildDeviceTile(BITMAPFILLCONTEXT& c) {
  if (c.mode != kBitmapFillTiles) return false;
  if (!FitPatternScale(c)) return false;
  if (c.mode == kBitmapFillSolid) return true;
  const GridStagger g = c.Stagger();
  TransformedRequest request;
  request.rows = c.tile_rows;
  request.columns = c.tile_columns;
  request.stagger = &g;
  request.budget = c.cell_budget;
  request.width = c.pattern_width;
  request.height = c.pattern_height;
  request.matrix = c.working;
  request.smooth = c.smooth;
  request.smooth_resampling = c.smooth_resampling;
  request.two_step = c.two_step;
  request.parts = [&c](const FillTile& tile, std::int64_t rows, std::int64_t columns, std::int64_t w,
                       std::int64_t h) { return FilledParts(c, tile, rows, columns, w, h); };
  Block block = BuildTransformedTile(*c.pattern, request, c.color_info);
  if (!block.tile) return false;
  c.device_tile = std::move(block.tile);
  c.tile_rows = block.rows;
  c.tile_columns = block.columns;
  return true;
}

BITMAPFILLCONTEXT* BitmapFillInit(_tag_RS* rs, _rimage* pattern, const RRECT* fill_rect, const MATRIX* matrix,
                                  const double* stagger_percent, std::uint32_t flags) {
  constexpr std::uint32_t kKnownFlags =
      kBitmapFillStaggerRows | kBitmapFillStaggerColumns | kBitmapFillMirrorX | kBitmapFillMirrorY |
      kBitmapFillSmooth | kBitmapFillSmoothResample | kBitmapFillTwoStep | kBitmapFillThresholdBW;
  if (flags & ~kKnownFlags) return nullptr;
  return Init(rs, pattern, fill_rect, matrix, stagger_percent, flags);
}

}  // namespace rip

extern "C" {

RIP_API BITMAPFILLCONTEXT* RIPBitmapFillInit(_tag_RS* rs, _rimage* pattern, const RRECT* fill_rect,
                                             const MATRIX* matrix, const double* stagger_percent,
                                             uint32_t flags) {
  return rip::Door<BITMAPFILLCONTEXT*>(
      nullptr, [&] { return rip::BitmapFillInit(rs, pattern, fill_rect, matrix, stagger_percent, flags); });
}

RIP_API void RIPBitmapFillCleanup(BITMAPFILLCONTEXT* context) {
  rip::Door([&] { delete context; });
}

RIP_API int32_t RIPDrawBitmapFill(_tag_RS* rs, _rimage* target, const RRECT* fill_rect, _rimage* pattern,
                                  const MATRIX* matrix, const double* stagger_percent, uint32_t flags) {
  return rip::Door<int32_t>(0, [&] {
    std::unique_ptr<BITMAPFILLCONTEXT> context(
        rip::BitmapFillInit(rs, pattern, fill_rect, matrix, stagger_percent, flags));
    if (!context) return 0;
    return rip::DrawBitmapFillChunk(rs, target, fill_rect, nullptr, context.get());
  });
}

}  // extern "C"
