// Drawing a prepared bitmap fill into a target, any part at a time: cells distorted into
// place one by one, a distorted block repeated on its device grid, or one colour. What the
// direct roads cannot honour (a raster operation that must see each pixel once, partial
// opacity, and for cells the target's mask or alpha image) is drawn into scratch bands first
// and blitted onto the target with the render state.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/saturate.h"
#include "fill/pattern/bitmap_fill.h"
#include "fill/pattern/block_rows.h"
#include "fill/pattern/pattern_images.h"
#include "rip/blit.h"
#include "rip/draw.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "transform/affine_frame.h"

namespace rip {
namespace {

// A scratch band holds at most this many bits of the target's pixels.
constexpr std::int64_t kBandBits = 0x200000;
// The threshold that takes a smoothly resampled 1-bit pattern back to 1 bit.
constexpr std::int32_t kBWThreshold = 248;

struct Box {
  std::int64_t left, bottom, right, top;
  bool Empty() const { return right < left || top < bottom; }
  Box Cut(const Box& o) const {
    return {std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right),
            std::min(top, o.top)};
  }
  Box Moved(std::int64_t dx, std::int64_t dy) const { return {left + dx, bottom + dy, right + dx, top + dy}; }
  RRECT Rect() const {
    return {SaturateCast<std::int32_t>(left), SaturateCast<std::int32_t>(top),
            SaturateCast<std::int32_t>(right), SaturateCast<std::int32_t>(bottom)};
  }
};

Box BoxOf(const RRECT& r) { return {r.left, r.bottom, r.right, r.top}; }

// The raster operations that give the same pixel when a pixel is painted twice with the same
// source, so that blocks whose margins overlap may be blitted straight onto the target.
bool TileBlitNeedsScratch(std::uint32_t rop) {
  switch (rop) {
    case kRopCopy:
    case kRopInvertSource:
    case kRopHueSaturation:
    case kRopSaturation:
    case kRopBrightness:
    case kRopChannel0:
    case kRopChannel1:
    case kRopChannel2:
    case kRopChannel3:
    case kRopNothing22:
    case kRopNothing23:
      return false;
    default:
      return true;
  }
}

bool NeedsScratchDrawing(BITMAPFILLMODE mode, const _tag_RS* rs, const _rimage& target) {
  const std::uint32_t rop = rs ? rs->rop & kBlitRopMask : 0;
  const bool translucent = rs && (rs->opacity & 0xFF) < 255;
  switch (mode) {
    case kBitmapFillCells:
      // The distortion writes whole bytes a pixel: packed indices take the cells from an
      // 8-bit band over their palette.
      return rop != kRopCopy || translucent || target.mask || target.alpha ||
             (target.type == kImagePaletted && target.planes * target.bits_per_plane < 8);
    case kBitmapFillTiles:
      return TileBlitNeedsScratch(rop) || translucent || target.alpha;
    default:
      return false;
  }
}

std::int32_t Threshold(const BITMAPFILLCONTEXT& c) {
  return (c.flags & kBitmapFillThresholdBW) ? kBWThreshold : -1;
}

// The corners of a rectangle of fill pixels in pattern space, boxed.
RRECT PatternBox(const BITMAPFILLCONTEXT& c, const RRECT& r) {
  Point2 q[4] = {{double(r.left), double(r.bottom)},
                 {double(r.right) + 1, double(r.bottom)},
                 {double(r.right) + 1, double(r.top) + 1},
                 {double(r.left), double(r.top) + 1}};
  for (Point2& p : q) p = Transform(c.inverse, p);
  RRECT box = PointsBoundsRect(q, 4);
  if (box.right > box.left) --box.right;
  if (box.top > box.bottom) --box.top;
  return box;
}

bool DrawCells(BITMAPFILLCONTEXT& c) {
  FillTile* tile = c.cell_tile.get();
  if (!tile || !tile->image()) return false;
  RenderStateHandle rs = ScratchRenderState(c.color_info);
  if (!rs) return false;
  if (c.smooth) rs->stretch_mode = kStretchBilinear;
  GridStagger g{c.row_stagger, c.column_stagger, tile->stagger_fraction, c.mirror_x, c.mirror_y};
  if (c.resampled) g.mirror_x = g.mirror_y = false;
  _rimage* source = tile->ImageFor(*c.target, Threshold(c));
  if (!source) return false;
  // Cells are placed in fill coordinates, and each is sampled from positions stepped from the
  // fill's origin, so a cell cut by a chunk's edge keeps the bytes it has when drawn whole.
  const Point2 offset = Point2{0, 0} - TransformVector(c.working, tile->origin);
  const std::int64_t shift_x = std::int64_t(c.offset.x), shift_y = std::int64_t(c.offset.y);
  const std::int64_t cw = c.block_columns * c.pattern_width, ch = c.block_rows * c.pattern_height;
  const RRECT cell{0, std::int32_t(ch - 1), std::int32_t(cw - 1), 0};
  const double step = tile->row_major ? tile->stagger_step.x : tile->stagger_step.y;
  TransformedWalk walk(c.working, cell, PatternBox(c, c.draw_rect), &g, offset, true,
                       c.resampled ? &step : nullptr);
  // The linear part of each cell's map, plain or mirrored within the cell.
  const MATRIX& m = c.working;
  const Point2 across = TransformVector(m, {double(cw), 0}), up = TransformVector(m, {0, double(ch)});
  const MATRIX plain{{m.m[0], m.m[1], 0, m.m[3], m.m[4], 0}};
  const MATRIX mirrored_x{{-m.m[0], m.m[1], across.x, -m.m[3], m.m[4], across.y}};
  const MATRIX mirrored_y{{m.m[0], -m.m[1], up.x, m.m[3], -m.m[4], up.y}};
  const MATRIX mirrored_xy{{-m.m[0], -m.m[1], across.x + up.x, -m.m[3], -m.m[4], across.y + up.y}};
  Point2 p;
  GridCell cellp;
  while (walk.NextOrigin(p, cellp)) {
    const MATRIX& base = cellp.mirrored_x ? (cellp.mirrored_y ? mirrored_xy : mirrored_x)
                                          : (cellp.mirrored_y ? mirrored_y : plain);
    if (!AffineDistortInFrame(rs.get(), *source, *c.target, c.target_draw_rect,
                              AffineFrame{Translated(base, p.x, p.y), shift_x, shift_y}))
      return false;
  }
  return true;
}

// The steps of an unstaggered tile along the axes in whole pixels.
bool WholeSteps(const FillTile& tile, BlockLattice& lattice) {
  const Point2 xs = tile.x_step, ys = tile.y_step;
  if (tile.stagger_fraction != 0 || xs.y != 0 || ys.x != 0 || xs.x != std::floor(xs.x) ||
      ys.y != std::floor(ys.y) || xs.x < 1 || ys.y < 1 || xs.x > INT32_MAX || ys.y > INT32_MAX)
    return false;
  lattice.step_x = std::int32_t(xs.x);
  lattice.step_y = std::int32_t(ys.y);
  return true;
}

// Whether the walk's blocks, moved by (dx, dy), lie on one lattice of whole steps as wide and
// high as the block holds, every place of its range visited, so that together they cover
// `clip`: the block's pixel under any covered target pixel is then the same whichever copy
// lies on top.
bool OnWholeLattice(VectorWalk& walk, std::int64_t dx, std::int64_t dy, const _rimage& block, const Box& clip,
                    BlockLattice& lattice) {
  std::int64_t x, y, count = 0;
  std::int64_t left = INT64_MAX, right = INT64_MIN, bottom = INT64_MAX, top = INT64_MIN;
  while (walk.Next(x, y)) {
    x += dx, y += dy;
    if (count == 0) lattice.x0 = x, lattice.y0 = y;
    if ((x - lattice.x0) % lattice.step_x != 0 || (y - lattice.y0) % lattice.step_y != 0) return false;
    ++count;
    left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y),
    top = std::max(top, y);
  }
  return count > 0 && lattice.step_x > 0 && lattice.step_y > 0 && left <= clip.left &&
         right + block.width - 1 >= clip.right && bottom <= clip.bottom &&
         top + block.height - 1 >= clip.top && (right - left) % lattice.step_x == 0 &&
         (top - bottom) % lattice.step_y == 0 &&
         count == ((right - left) / lattice.step_x + 1) * ((top - bottom) / lattice.step_y + 1);
}

// A fill moved by whole pixels and copied repeats the pattern itself (and its mirrored
// copies) from where the working matrix puts the pattern's pixel (0, 0).
bool PatternRowsFit(const BITMAPFILLCONTEXT& c, BlockPeriod& period, BlockLattice& lattice) {
  if (c.rop != kRopCopy || !IsImageCompatible(*c.target, *c.pattern)) return false;
  if (c.pattern->width > INT32_MAX / 2 || c.pattern->height > INT32_MAX / 2) return false;
  period = {c.pattern, c.mirror_x, c.mirror_y};
  lattice.x0 = std::int64_t(c.working.m[2]) + std::int64_t(c.offset.x);
  lattice.y0 = std::int64_t(c.working.m[5]) + std::int64_t(c.offset.y);
  lattice.step_x = c.pattern->width * (c.mirror_x ? 2 : 1);
  lattice.step_y = c.pattern->height * (c.mirror_y ? 2 : 1);
  return BlockRowsFit(*c.target, period, lattice);
}

// Block positions are rounded in fill coordinates and then moved by the chunk's whole-pixel
// offset, so that a block lands on the same fill pixels whichever chunk draws it. A block's
// image reaches beyond its cells, and where two images overlap the later one wins: every block
// whose image can reach the drawing is walked, so that each pixel is painted by the same
// blocks in the same order however the fill is cut into chunks.
bool DrawTiles(BITMAPFILLCONTEXT& c) {
  if (!c.device_tile) {
    BlockPeriod period;
    if (BlockLattice lattice; PatternRowsFit(c, period, lattice)) {
      const Box clip = BoxOf(c.target->clip_rect).Cut(BoxOf(c.target_draw_rect));
      return clip.Empty() || WriteBlockRows(*c.target, period, lattice, clip.Rect());
    }
    if (!BuildDeviceTile(c)) return false;
  }
  FillTile* tile = c.device_tile.get();
  if (!tile || (!tile->image() && tile->pieces.empty())) return false;
  // What each copy of the tile is drawn from: its image, or its pieces, each where it lies in
  // the whole tile. Pieces hold the pixels of the whole where they overlap, and the direct road
  // takes only operations that leave a pixel painted twice as once.
  struct Layer {
    _rimage* image;
    std::int64_t x, y;
  };
  std::vector<Layer> layers;
  if (tile->pieces.empty()) {
    _rimage* image = tile->ImageFor(*c.target, Threshold(c));
    if (!image) return false;
    layers.push_back({image, tile->image_x, tile->image_y});
  }
  for (const std::unique_ptr<FillTile>& piece : tile->pieces) {
    _rimage* image = piece->ImageFor(*c.target, Threshold(c));
    if (!image) return false;
    layers.push_back({image, piece->image_x, piece->image_y});
  }
  VectorWalk walk = DeviceTilePlaces(c, *tile, c.tile_rows, c.tile_columns, tile->whole_width,
                                     tile->whole_height, c.draw_rect);
  const std::int64_t dx = std::int64_t(c.offset.x), dy = std::int64_t(c.offset.y);
  RRECT saved{};
  const Box clip = BoxOf(c.target->clip_rect).Cut(BoxOf(c.target_draw_rect));
  if (clip.Empty()) return true;
  const RRECT clip_rect = clip.Rect();
  if (BlockLattice lattice; c.rop == kRopCopy && layers.size() == 1 && WholeSteps(*tile, lattice)) {
    _rimage* source = layers.front().image;
    VectorWalk places = DeviceTilePlaces(c, *tile, c.tile_rows, c.tile_columns, tile->whole_width,
                                         tile->whole_height, c.draw_rect);
    if (OnWholeLattice(places, dx + layers.front().x, dy + layers.front().y, *source, clip, lattice) &&
        BlockRowsFit(*c.target, {source}, lattice))
      return WriteBlockRows(*c.target, {source}, lattice, clip_rect);
  }
  RIPSetClipRect(&saved, c.target, &clip_rect);
  struct Restore {
    _rimage* target;
    RRECT rect;
    ~Restore() { RIPSetClipRect(nullptr, target, &rect); }
  } restore{c.target, saved};
  const std::uint32_t mode = (c.rop & kBlitRopMask) | kBlitUseSourceCoverage;
  std::int64_t px, py;
  while (walk.Next(px, py)) {
    // A tile in pieces draws, at each place, the one piece that holds its part under the fill.
    const Layer* layer = &layers.front();
    if (!tile->pieces.empty()) {
      RRECT part;
      if (!TilePartUnder(c.fill_rect, px, py, tile->whole_width, tile->whole_height, part)) continue;
      layer = nullptr;
      for (const Layer& l : layers) {
        if (l.x == part.left && l.y == part.bottom && l.image->width == part.right - part.left + 1 &&
            l.image->height == part.top - part.bottom + 1)
          layer = &l;
      }
      if (!layer) return false;
    }
    {
      _rimage* source = layer->image;
      const std::int64_t x = px + dx + layer->x, y = py + dy + layer->y;
      const Box placed{x, y, x + source->width - 1, y + source->height - 1};
      if (placed.Cut(clip).Empty()) continue;
      if (!RIPStretchBlitInContext(nullptr, c.target, std::int32_t(x), std::int32_t(y), source->width,
                                   source->height, nullptr, source, 0, 0, source->width, source->height,
                                   nullptr, mode))
        return false;
    }
  }
  return true;
}

bool DrawSolid(BITMAPFILLCONTEXT& c) {
  // The rectangle is in target pixels whatever the host's mapping: a render state of the
  // identity mapping carries the host's operation and opacity.
  RenderStateHandle rs = ScratchRenderState(c.color_info);
  if (!rs) return false;
  if (c.rs) {
    rs->rop = c.rs->rop;
    rs->opacity = c.rs->opacity;
  }
  const RRECT& r = c.target_draw_rect;
  return RIPSolidRectangle(rs.get(), c.target, r.left, r.bottom, r.right - r.left + 1, r.top - r.bottom + 1,
                           &c.solid_color);
}

// The part of the fill to draw, in fill coordinates; empty when nothing is to be drawn.
Box DrawingBox(const BITMAPFILLCONTEXT& c, const _rimage& target, const RRECT* rect, std::int64_t ox,
               std::int64_t oy) {
  const Box whole = Box{0, 0, std::int64_t(target.width) - 1, std::int64_t(target.height) - 1}
                        .Cut(BoxOf(target.clip_rect))
                        .Moved(ox, oy);
  if (whole.Empty()) return whole;
  const Box d = (rect ? BoxOf(*rect) : whole).Cut(BoxOf(c.fill_rect));
  return d.Empty() ? d : d.Cut(whole);
}

bool DrawDirect(BITMAPFILLCONTEXT& c, _tag_RS* rs, _rimage& target, const Box& d, std::int64_t ox,
                std::int64_t oy) {
  c.draw_rect = d.Rect();
  c.target_draw_rect = d.Moved(-ox, -oy).Rect();
  c.offset = {-double(ox), -double(oy)};
  c.rop = rs ? rs->rop & kBlitRopMask : 0;
  c.opacity = rs ? rs->opacity & 0xFF : 255;
  c.rs = rs;
  c.target = &target;
  switch (c.mode) {
    case kBitmapFillCells:
      return DrawCells(c);
    case kBitmapFillTiles:
      return DrawTiles(c);
    case kBitmapFillSolid:
      return DrawSolid(c);
    default:
      return false;
  }
}

// The fill drawn band by band into a scratch of the target's type, each band blitted onto the
// target under the render state. Bands are as wide as the drawing (at most a tile image's
// side) and as high as the bit budget allows, at least one row.
bool DrawViaScratch(BITMAPFILLCONTEXT& c, _tag_RS* rs, _rimage& target, const Box& d, std::int64_t ox,
                    std::int64_t oy) {
  const std::int64_t w = d.right - d.left + 1, h = d.top - d.bottom + 1;
  const std::int64_t band_w = std::min<std::int64_t>(w, kMaxTileSide);
  const std::int64_t budget = kBandBits / std::max<std::int64_t>(target.bits_per_plane, 1);
  std::int64_t band_h = std::max<std::int64_t>(1, budget / band_w);
  if (band_h < h && band_h > h / 2) band_h = (h + 1) / 2;
  band_h = std::min({band_h, h, std::int64_t(kMaxTileSide)});
  ImageHandle scratch = CreatePatternTileImage(target, band_w, band_h, true, c.color_info);
  if (!scratch) return false;
  const std::uint32_t rop = rs ? rs->rop & kBlitRopMask : 0;
  for (std::int64_t bottom = d.bottom; bottom <= d.top; bottom += band_h) {
    for (std::int64_t left = d.left; left <= d.right; left += band_w) {
      const Box band{left, bottom, std::min(d.right, left + band_w - 1),
                     std::min(d.top, bottom + band_h - 1)};
      if (!DrawDirect(c, nullptr, *scratch, band, band.left, band.bottom)) return false;
      const std::int32_t bw = std::int32_t(band.right - band.left + 1),
                         bh = std::int32_t(band.top - band.bottom + 1);
      if (!RIPStretchBlitInContext(rs, &target, std::int32_t(band.left - ox), std::int32_t(band.bottom - oy),
                                   bw, bh, nullptr, scratch.get(), 0, 0, bw, bh, nullptr, rop))
        return false;
    }
  }
  return true;
}

}  // namespace

bool TilePartUnder(const RRECT& area, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                   RRECT& part) {
  const std::int64_t left = std::max<std::int64_t>(area.left - x, 0),
                     right = std::min<std::int64_t>(area.right - x, width - 1);
  const std::int64_t bottom = std::max<std::int64_t>(area.bottom - y, 0),
                     top = std::min<std::int64_t>(area.top - y, height - 1);
  if (left > right || bottom > top) return false;
  part = {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
  return true;
}

VectorWalk DeviceTilePlaces(const BITMAPFILLCONTEXT& c, const FillTile& tile, std::int64_t rows,
                            std::int64_t columns, std::int64_t width, std::int64_t height,
                            const RRECT& area) {
  const GridStagger g{c.row_stagger, c.column_stagger, tile.stagger_fraction, false, false};
  const RRECT block{0, std::int32_t(rows * c.pattern_height - 1), std::int32_t(columns * c.pattern_width - 1),
                    0};
  const Box reach{std::int64_t(area.left) - width, std::int64_t(area.bottom) - height,
                  std::int64_t(area.right) + width, std::int64_t(area.top) + height};
  return VectorWalk(Transform(c.working, {0, 0}), tile.x_step, tile.y_step, block,
                    PatternBox(c, reach.Rect()), &g, Point2{0, 0} - tile.origin, true, &tile.stagger_step);
}

std::int32_t DrawBitmapFillChunk(_tag_RS* rs, _rimage* target, const RRECT* rect, const POINT* offset,
                                 BITMAPFILLCONTEXT* context) {
  if (!context || !target || !target->tiles) return 0;
  const std::int64_t ox = offset ? offset->x : 0, oy = offset ? offset->y : 0;
  const Box d = DrawingBox(*context, *target, rect, ox, oy);
  if (d.Empty()) return 1;
  if (NeedsScratchDrawing(context->mode, rs, *target))
    return DrawViaScratch(*context, rs, *target, d, ox, oy);
  return DrawDirect(*context, rs, *target, d, ox, oy);
}

}  // namespace rip

extern "C" RIP_API int32_t RIPDrawBitmapFillChunk(_tag_RS* rs, _rimage* target, const RRECT* rect,
                                                  const POINT* offset, BITMAPFILLCONTEXT* context) {
  return rip::Door<int32_t>(0, [&] { return rip::DrawBitmapFillChunk(rs, target, rect, offset, context); });
}
