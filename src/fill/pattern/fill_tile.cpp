#include "fill/pattern/fill_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fill/pattern/pattern_images.h"
#include "rip/blit.h"
#include "rip/color.h"
#include "rip/draw.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"

namespace rip {
namespace {

CLR_COLORSPEC Bit(bool on) {
  CLR_COLORSPEC c{};
  c.model = kColorModelBlackWhite;
  c.format = kColorSpecFormat;
  c.components.value = on ? 1 : 0;
  return c;
}

// The image's mask and alpha image, lent to `other` (which must give them back before it goes).
void ShareMaskAndAlpha(const _rimage& from, _rimage& other) {
  if (&from == &other) return;
  if (from.mask) {
    RIPSetMask(&other, from.mask);
    RIPSetMaskRect(nullptr, &other, &from.mask_rect);
  }
  if (from.alpha) RIPSetAlpha(nullptr, nullptr, &other, from.alpha, &from.alpha_rect);
}

void GiveBackMaskAndAlpha(_rimage& other) {
  RIPSetMask(&other, nullptr);
  RIPSetAlpha(nullptr, nullptr, &other, nullptr, nullptr);
}

// The mirrored and flipped copies of a pattern, each made once a build.
class MirroredPatterns {
 public:
  explicit MirroredPatterns(_rimage& pattern) : pattern_(pattern) {}
  _rimage* Get(bool mirror, bool flip) {
    if (!mirror && !flip) return &pattern_;
    ImageHandle& copy = copies_[(mirror ? 1 : 0) + (flip ? 2 : 0)];
    if (!copy) copy = CreateMirroredCopy(pattern_, mirror, flip);
    return copy.get();
  }

 private:
  _rimage& pattern_;
  std::array<ImageHandle, 4> copies_;
};

// True when every pixel of the 1-bit image is set.
bool AllBitsSet(_rimage& bw) {
  const std::size_t stride = ((std::size_t(bw.width) + 7) / 8 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> row(stride);
  const std::size_t whole = std::size_t(bw.width) / 8;
  const std::uint8_t last = std::uint8_t(0xFF00u >> (bw.width % 8));
  for (std::int32_t y = 0; y < bw.height; ++y) {
    if (!RIPGetImageData(&bw, 0, y, bw.width, 1, row.data())) return false;
    for (std::size_t i = 0; i < whole; ++i)
      if (row[i] != 0xFF) return false;
    if (bw.width % 8 && (row[whole] & last) != last) return false;
  }
  return true;
}

}  // namespace

void FillTile::ReleaseImages() {
  if (converted_) GiveBackMaskAndAlpha(*converted_);
  converted_.reset();
  owned_.reset();
  image_ = nullptr;
}

std::unique_ptr<FillTile> FillTile::OnPattern(_rimage& pattern, WAppColorInfo* color_info) {
  auto tile = std::make_unique<FillTile>();
  tile->image_ = &pattern;
  tile->color_info = color_info;
  tile->x_step = {double(pattern.width), 0};
  tile->y_step = {0, double(pattern.height)};
  tile->stagger_step = {double(pattern.width), 0};
  return tile;
}

_rimage* FillTile::ImageFor(const _rimage& target, std::int32_t threshold) {
  if (converted_) {
    if (IsImageCompatible(target, *converted_)) return converted_.get();
    GiveBackMaskAndAlpha(*converted_);
    converted_.reset();
  }
  if (!image_) return nullptr;
  if (IsImageCompatible(target, *image_)) return image_;
  converted_ = ConvertTileImageLike(target, *image_, true, color_info, threshold);
  if (!converted_) return nullptr;
  ShareMaskAndAlpha(*image_, *converted_);
  return converted_.get();
}

Block BuildCellBlock(_rimage& pattern, const BlockRequest& r, WAppColorInfo* color_info) {
  const std::int32_t w = pattern.width, h = pattern.height;
  const RRECT cell{0, h - 1, w - 1, 0};
  const Point2 origin{double(r.margin_x), double(r.margin_y)};
  OrthogonalWalk cells(cell, 0, 0, r.rows, r.columns, r.stagger, origin, !r.want_stencil, nullptr);
  const OrthogonalWalk::PixelGeometry g = cells.Geometry();

  std::int64_t width, height;
  bool stencil = r.want_stencil;
  if (r.fit) {
    const RRECT bounds = cells.GetIntBounds(true);
    width = std::int64_t(bounds.right) + 1 + r.margin_x;
    height = std::int64_t(bounds.top) + 1 + r.margin_y;
  } else {
    width = std::int64_t(w) * r.columns + 2LL * r.margin_x;
    height = std::int64_t(h) * r.rows + 2LL * r.margin_y;
    // A stencil that would cover the whole image says nothing.
    if (r.grow_x >= r.margin_x && r.grow_y >= r.margin_y) stencil = false;
  }
  if (width > kMaxTileSide || height > kMaxTileSide) return {};

  Block block;
  if (stencil) {
    block.stencil = CreateTileImageOfType(kImageBlackWhite1, width, height, nullptr, true, color_info);
    if (!block.stencil) return {};
    const CLR_COLORSPEC on = Bit(true);
    std::int64_t x, y;
    GridCell c;
    while (cells.Next(x, y, c)) {
      const RRECT rect{std::int32_t(x - r.grow_x), std::int32_t(y + h - 1 + r.grow_y),
                       std::int32_t(x + w - 1 + r.grow_x), std::int32_t(y - r.grow_y)};
      if (!RIPFastSolidRect(nullptr, block.stencil.get(), &rect, &on)) return {};
    }
  }

  ImageHandle image = CreatePatternTileImage(pattern, width, height, true, color_info);
  if (!image) return {};
  // The margins take the neighbouring cells of the grid.
  const RRECT whole{0, std::int32_t(height - 1), std::int32_t(width - 1), 0};
  OrthogonalWalk paint =
      r.margin_x > 0 || r.margin_y > 0
          ? OrthogonalWalk(cell, whole, r.stagger, origin, true, nullptr)
          : OrthogonalWalk(cell, 0, 0, r.rows, r.columns, r.stagger, origin, true, nullptr);
  MirroredPatterns sources(pattern);
  std::int64_t x, y;
  GridCell c;
  while (paint.Next(x, y, c)) {
    if (x + w <= 0 || y + h <= 0 || x >= width || y >= height) continue;
    _rimage* source = sources.Get(c.mirrored_x, c.mirrored_y);
    if (!source || !RIPStretchBlitInContext(nullptr, image.get(), std::int32_t(x), std::int32_t(y), w, h,
                                            nullptr, source, 0, 0, w, h, nullptr, kRopCopy))
      return {};
  }
  if (block.stencil && !r.want_stencil) block.stencil.reset();

  block.tile = std::make_unique<FillTile>();
  FillTile& tile = *block.tile;
  tile.TakeImage(std::move(image));
  tile.color_info = color_info;
  tile.origin = origin;
  tile.x_step = {double(g.x_step), 0};
  tile.y_step = {0, double(g.y_step)};
  tile.stagger_fraction = g.stagger;
  tile.row_major = g.row_major;
  tile.stagger_step = g.row_major ? Point2{g.stagger_length, 0} : Point2{0, g.stagger_length};
  return block;
}

std::unique_ptr<FillTile> BuildTransformedTile(_rimage& pattern, const TransformedRequest& r,
                                               WAppColorInfo* color_info) {
  const std::int32_t w = r.width, h = r.height;
  MATRIX inverse;
  if (!InvertMatrix(inverse, r.matrix)) return nullptr;
  // How far outside a cell, in pattern pixels, the device pixels beside its edges reach.
  Point2 q[4] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  for (Point2& p : q) p = Transform(r.matrix, p);
  if (!InflateQuadrilateral(q, 2.0)) return nullptr;
  for (Point2& p : q) p = Transform(inverse, p);
  const RRECT reach = PointsBoundsRect(q, 4);
  const std::int32_t mx = std::max({-reach.left, reach.right - w, 1});
  const std::int32_t my = std::max({-reach.bottom, reach.top - h, 1});
  const std::int32_t draw_mx = r.smooth ? mx + 2 : mx, draw_my = r.smooth ? my + 2 : my;

  ImageHandle resized;
  _rimage* source = &pattern;
  if (w != pattern.width || h != pattern.height) {
    resized = ResamplePatternImage(pattern, w, h, r.smooth_resampling, r.two_step, color_info);
    if (!resized) return nullptr;
    source = resized.get();
  }
  BlockRequest request;
  request.rows = r.rows;
  request.columns = r.columns;
  request.margin_x = draw_mx;
  request.margin_y = draw_my;
  request.stagger = r.stagger;
  request.want_stencil = true;
  request.grow_x = mx;
  request.grow_y = my;
  request.fit = true;
  Block block = BuildCellBlock(*source, request, color_info);
  if (!block.tile || !block.stencil) return nullptr;
  FillTile& t = *block.tile;

  _rimage& block_image = *t.image();
  Point2 corners[4] = {{0, 0},
                       {double(block_image.width), 0},
                       {double(block_image.width), double(block_image.height)},
                       {0, double(block_image.height)}};
  for (Point2& p : corners) p = Transform(r.matrix, p);
  RRECT box = PointsBoundsRect(corners, 4);
  if (box.right > box.left) --box.right;
  if (box.top > box.bottom) --box.top;
  const std::int64_t wd = std::int64_t(box.right) - box.left + 1, hd = std::int64_t(box.top) - box.bottom + 1;
  const MATRIX m = Translated(r.matrix, -double(box.left), -double(box.bottom));

  auto tile = std::make_unique<FillTile>();
  const Point2 o = t.origin;
  tile->origin = Transform(m, o);
  tile->x_step = Transform(m, o + t.x_step) - tile->origin;
  tile->y_step = Transform(m, o + t.y_step) - tile->origin;
  tile->stagger_step = Transform(m, o + t.stagger_step) - tile->origin;
  tile->stagger_fraction = t.stagger_fraction;
  tile->row_major = t.row_major;

  RenderStateHandle rs = ScratchRenderState(color_info);
  if (!rs) return nullptr;
  // The outline's background is its own black, which needs no colour context.
  const CLR_COLORSPEC host_background = rs->background_color;
  rs->background_color = Bit(false);
  ImageHandle outline = CreateTileImageOfType(kImageBlackWhite1, wd, hd, nullptr, true, color_info);
  if (!outline || !RIPAffineDistort(rs.get(), block.stencil.get(), outline.get(), nullptr, m)) return nullptr;
  rs->background_color = host_background;
  // An outline that covers the whole image (a block moved by whole pixels) is no mask at all,
  // and the blocks are then plain copies.
  MaskHandle mask;
  if (!AllBitsSet(*outline)) {
    mask.reset(RIPCreateMaskFromBWImage(outline.get()));
    if (!mask) return nullptr;
  }
  outline.reset();
  block.stencil.reset();

  ImageHandle smooth_source;
  _rimage* from = &block_image;
  if (r.smooth) {
    rs->stretch_mode = kStretchBilinear;
    const bool bits = from->type == kImageBlackWhite1;
    const bool paletted = from->type == kImagePaletted || from->type == kImagePalettedShared8;
    if (bits || paletted) {
      smooth_source =
          ConvertTileImage(bits ? kImageGray8 : kImageRgb24, nullptr, true, *from, color_info, -1);
      if (!smooth_source) return nullptr;
      from = smooth_source.get();
    }
  }
  ImageHandle image = CreatePatternTileImage(*from, wd, hd, true, color_info);
  if (!image || !RIPAffineDistort(rs.get(), from, image.get(), nullptr, m)) return nullptr;
  if (mask) RIPSetMask(image.get(), mask.release());
  tile->color_info = color_info;
  tile->TakeImage(std::move(image));
  return tile;
}

}  // namespace rip
