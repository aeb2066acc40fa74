#include "fill/pattern/fill_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "fill/pattern/pattern_images.h"
#include "rip/blit.h"
#include "rip/color.h"
#include "rip/draw.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "transform/affine_frame.h"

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

namespace {

// A copy limited by the source's mask, which is the outline of a sub-block.
constexpr std::uint32_t kThroughOutline = std::uint32_t(kBlitUseSourceMask) | std::uint32_t(kRopCopy);

std::int64_t RoundUp(std::int64_t v, std::int32_t multiple) {
  return (v + multiple - 1) / multiple * multiple;
}

RRECT RectAt(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return {std::int32_t(x), std::int32_t(y + h - 1), std::int32_t(x + w - 1), std::int32_t(y)};
}

bool Meets(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t width,
           std::int64_t height) {
  return x + w > 0 && y + h > 0 && x < width && y < height;
}

// The finished block: its image and outline, and how it repeats. An outline not kept as a
// stencil goes onto the image as its mask.
Block FinishBlock(ImageHandle image, ImageHandle stencil, bool keep_stencil, Point2 origin,
                  const OrthogonalWalk::PixelGeometry& g, std::int64_t rows, std::int64_t columns,
                  WAppColorInfo* color_info) {
  Block block;
  if (stencil && !keep_stencil) {
    MaskHandle mask(RIPCreateMaskFromBWImage(stencil.get()));
    if (!mask) return {};
    RIPSetMask(image.get(), mask.release());
    stencil.reset();
  }
  block.stencil = std::move(stencil);
  block.rows = rows;
  block.columns = columns;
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

// Every cell copied into the image by itself.
Block BuildFlat(_rimage& pattern, const BlockRequest& r, bool keep_stencil, WAppColorInfo* color_info) {
  const std::int32_t w = pattern.width, h = pattern.height;
  const RRECT cell{0, h - 1, w - 1, 0};
  const Point2 origin{double(r.margin_x), double(r.margin_y)};
  OrthogonalWalk cells(cell, 0, 0, r.rows, r.columns, r.stagger, origin, !r.want_stencil, nullptr);

  std::int64_t width, height;
  bool want_stencil = r.want_stencil;
  if (r.fit) {
    const RRECT bounds = cells.GetIntBounds(true);
    width = std::int64_t(bounds.right) + 1 + r.margin_x;
    height = std::int64_t(bounds.top) + 1 + r.margin_y;
  } else {
    width = std::int64_t(w) * r.columns + 2LL * r.margin_x;
    height = std::int64_t(h) * r.rows + 2LL * r.margin_y;
    // A stencil that would cover the whole image says nothing.
    if (r.grow_x >= r.margin_x && r.grow_y >= r.margin_y) want_stencil = false;
  }
  width = RoundUp(width, r.multiple_x);
  height = RoundUp(height, r.multiple_y);
  if (width > kMaxTileSide || height > kMaxTileSide) return {};

  ImageHandle stencil;
  if (want_stencil) {
    stencil = CreateTileImageOfType(kImageBlackWhite1, width, height, nullptr, true, color_info);
    if (!stencil) return {};
    const CLR_COLORSPEC on = Bit(true);
    std::int64_t x, y;
    GridCell c;
    while (cells.Next(x, y, c)) {
      const RRECT rect = RectAt(x - r.grow_x, y - r.grow_y, w + 2LL * r.grow_x, h + 2LL * r.grow_y);
      if (!RIPFastSolidRect(nullptr, stencil.get(), &rect, &on)) return {};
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
    if (!Meets(x, y, w, h, width, height)) continue;
    _rimage* source = sources.Get(c.mirrored_x, c.mirrored_y);
    if (!source || !RIPStretchBlitInContext(nullptr, image.get(), std::int32_t(x), std::int32_t(y), w, h,
                                            nullptr, source, 0, 0, w, h, nullptr, kRopCopy))
      return {};
  }
  return FinishBlock(std::move(image), std::move(stencil), keep_stencil, origin, cells.Geometry(), r.rows,
                     r.columns, color_info);
}

Block BuildBlock(_rimage& pattern, const BlockRequest& r, bool keep_stencil, WAppColorInfo* color_info);

// The block as copies of a sub-block of a x b cells laid on the grid that continues the
// sub-block: a stagger of the sub-block's own, no mirroring (the sub-block holds whole mirror
// periods). The copies go through the sub-block's outline, so that the margins of one do not
// cover the cells of its neighbours.
Block BuildNested(_rimage& pattern, const BlockRequest& r, std::int64_t a, std::int64_t b, bool keep_stencil,
                  WAppColorInfo* color_info) {
  a = std::min(a, r.rows);
  b = std::min(b, r.columns);
  if (a >= r.rows && b >= r.columns) return BuildFlat(pattern, r, keep_stencil, color_info);
  BlockRequest inner = r;
  inner.rows = a;
  inner.columns = b;
  inner.fit = r.want_stencil;
  inner.multiple_x = inner.multiple_y = 1;
  Block sub = BuildBlock(pattern, inner, false, color_info);
  if (!sub.tile) return {};
  a = sub.rows;
  b = sub.columns;
  const std::int64_t rows = r.rows / a * a, columns = r.columns / b * b;
  const FillTile& t = *sub.tile;
  _rimage& part = *t.image();
  if (rows == a && columns == b) {
    if (keep_stencil && part.mask) {
      sub.stencil.reset(RIPCreateBWImageFromMask(part.mask));
      if (!sub.stencil) return {};
      MaskHandle(RIPSetMask(&part, nullptr));
    }
    return sub;
  }

  const std::int64_t tx = std::int64_t(t.x_step.x), ty = std::int64_t(t.y_step.y);
  const double step = t.row_major ? t.stagger_step.x : t.stagger_step.y;
  GridStagger g;
  if (r.stagger) {
    g.row_stagger = r.stagger->row_stagger;
    g.column_stagger = r.stagger->column_stagger;
  } else {
    g.row_stagger = t.row_major && t.stagger_fraction != 0;
    g.column_stagger = !g.row_stagger;
  }
  g.fraction = t.stagger_fraction;
  const RRECT cell{0, std::int32_t(ty - 1), std::int32_t(tx - 1), 0};
  OrthogonalWalk outer(cell, 0, 0, rows / a, columns / b, &g, {0, 0}, !r.want_stencil, &step);

  std::int64_t width, height;
  bool want_stencil = r.want_stencil;
  if (r.fit) {
    const RRECT bounds = outer.GetIntBounds(true);
    width = part.width + (std::int64_t(bounds.right) - bounds.left + 1) - tx;
    height = part.height + (std::int64_t(bounds.top) - bounds.bottom + 1) - ty;
  } else {
    width = std::int64_t(pattern.width) * columns + 2LL * r.margin_x;
    height = std::int64_t(pattern.height) * rows + 2LL * r.margin_y;
    if (r.grow_x >= r.margin_x && r.grow_y >= r.margin_y) want_stencil = false;
  }
  width = RoundUp(width, r.multiple_x);
  height = RoundUp(height, r.multiple_y);
  if (width > kMaxTileSide || height > kMaxTileSide) return {};
  const std::int32_t pw = part.width, ph = part.height;
  const std::int64_t spare_x = std::int64_t(r.margin_x) - r.grow_x,
                     spare_y = std::int64_t(r.margin_y) - r.grow_y;

  ImageHandle stencil;
  if (want_stencil) {
    stencil = CreateTileImageOfType(kImageBlackWhite1, width, height, nullptr, true, color_info);
    if (!stencil) return {};
    const CLR_COLORSPEC on = Bit(true), off = Bit(false);
    std::int64_t x, y;
    GridCell c;
    while (outer.Next(x, y, c)) {
      const RRECT under = RectAt(x, y, pw, ph);
      if (!RIPScanlineROP(nullptr, stencil.get(), std::int32_t(x), std::int32_t(y), pw, ph, part.mask,
                          part.mask ? &under : nullptr, nullptr, nullptr, &on, kThroughOutline))
        return {};
    }
    // The margins beyond the grown cells stay clear.
    if (spare_x > 0) {
      const RRECT right = RectAt(width - spare_x, 0, spare_x, height);
      if (!RIPFastSolidRect(nullptr, stencil.get(), &right, &off)) return {};
    }
    if (spare_y > 0) {
      const RRECT top = RectAt(0, height - spare_y, width, spare_y);
      if (!RIPFastSolidRect(nullptr, stencil.get(), &top, &off)) return {};
    }
  }

  ImageHandle image = CreatePatternTileImage(pattern, width, height, true, color_info);
  if (!image) return {};
  // Where the margins reach past the grown cells, the copies before and after the block fill them.
  std::optional<OrthogonalWalk> around;
  if (spare_x > 0 || spare_y > 0) {
    const RRECT area{std::int32_t(-std::max<std::int64_t>(spare_x, 0)),
                     std::int32_t(height - 1 + std::max<std::int64_t>(spare_y, 0)),
                     std::int32_t(width - 1 + std::max<std::int64_t>(spare_x, 0)),
                     std::int32_t(-std::max<std::int64_t>(spare_y, 0))};
    around.emplace(cell, area, &g, Point2{0, 0}, true, &step);
  } else {
    outer.Restart();
  }
  OrthogonalWalk& paint = around ? *around : outer;
  std::int64_t x, y;
  GridCell c;
  while (paint.Next(x, y, c)) {
    if (!Meets(x, y, pw, ph, width, height)) continue;
    if (!RIPStretchBlitInContext(nullptr, image.get(), std::int32_t(x), std::int32_t(y), pw, ph, nullptr,
                                 &part, 0, 0, pw, ph, nullptr, kThroughOutline))
      return {};
  }
  return FinishBlock(std::move(image), std::move(stencil), keep_stencil, t.origin, outer.Geometry(), rows,
                     columns, color_info);
}

// Copies of a sub-block carry the sub-block's own rounding of the stagger, which differs from
// the block's where the stagger does not fall on whole pixels; the sub-block then takes every
// line the stagger moves, so that its copies lie side by side without a stagger.
WholeLines LinesToKeep(const GridStagger* g, std::int32_t w, std::int32_t h) {
  if (!g || g->fraction == 0.0 || (!g->row_stagger && !g->column_stagger)) return WholeLines::kNone;
  const bool by_rows = g->row_stagger;
  const double pixels = ((by_rows ? g->mirror_x : g->mirror_y) ? 2 : 1) * g->fraction * (by_rows ? w : h);
  if (std::abs(pixels - std::round(pixels)) < 1e-9) return WholeLines::kNone;
  return by_rows ? WholeLines::kRows : WholeLines::kColumns;
}

Block BuildBlock(_rimage& pattern, const BlockRequest& r, bool keep_stencil, WAppColorInfo* color_info) {
  const bool mirror_x = r.stagger && r.stagger->mirror_x, mirror_y = r.stagger && r.stagger->mirror_y;
  const SubBlock sub = SplitTileCounts(r.rows, r.columns, r.budget, pattern.width, pattern.height, mirror_x,
                                       mirror_y, LinesToKeep(r.stagger, pattern.width, pattern.height));
  if (!sub.split) return BuildFlat(pattern, r, keep_stencil, color_info);
  return BuildNested(pattern, r, sub.rows, sub.columns, keep_stencil, color_info);
}

// The block built from the pattern stretched to width x height.
Block BuildResampled(_rimage& pattern, const BlockRequest& r, std::int32_t width, std::int32_t height,
                     bool smooth_resampling, bool two_step, WAppColorInfo* color_info) {
  ImageHandle resized;
  _rimage* source = &pattern;
  if (width != pattern.width || height != pattern.height) {
    resized = ResamplePatternImage(pattern, width, height, smooth_resampling, two_step, color_info);
    if (!resized) return {};
    source = resized.get();
  }
  return BuildBlock(*source, r, true, color_info);
}

// A block built rx x ry times larger brought back to the pattern's scale, its image and
// stencil resampled and its geometry divided.
bool ScaleDown(Block& block, std::int32_t rx, std::int32_t ry, bool smooth_resampling, bool two_step,
               WAppColorInfo* color_info) {
  FillTile& t = *block.tile;
  if (!block.stencil) return false;
  const std::int32_t w = t.image()->width / rx, h = t.image()->height / ry;
  if (w < 1 || h < 1) return false;
  ImageHandle image = ResamplePatternImage(*t.image(), w, h, smooth_resampling, two_step, color_info);
  ImageHandle stencil = ResamplePatternImage(*block.stencil, w, h, false, false, color_info);
  if (!image || !stencil) return false;
  t.TakeImage(std::move(image));
  block.stencil = std::move(stencil);
  (t.row_major ? t.stagger_step.x : t.stagger_step.y) /= t.row_major ? rx : ry;
  t.x_step.x /= rx;
  t.origin.x /= rx;
  t.y_step.y /= ry;
  t.origin.y /= ry;
  return true;
}

}  // namespace

Block BuildCellBlock(_rimage& pattern, const BlockRequest& request, WAppColorInfo* color_info) {
  return BuildBlock(pattern, request, true, color_info);
}

SubBlock SplitTileCounts(std::int64_t rows, std::int64_t columns, std::int32_t budget, std::int32_t w,
                         std::int32_t h, bool mirror_x, bool mirror_y, WholeLines whole) {
  if (rows <= 0 || columns <= 0 || double(rows) * double(columns) <= budget) return {rows, columns, false};
  const std::int64_t gx = mirror_x ? 2 : 1, gy = mirror_y ? 2 : 1;
  const std::int64_t periods_down = rows / gy, periods_across = columns / gx;
  const std::int64_t limit = std::max<std::int64_t>(budget / (gx * gy), 1);
  std::int64_t sr = 1, sc = 1, across = periods_across, down = periods_down;
  if (whole == WholeLines::kRows) sr = std::max<std::int64_t>(periods_down, 1), down = 1;
  if (whole == WholeLines::kColumns) sc = std::max<std::int64_t>(periods_across, 1), across = 1;
  // False when the sub-block can grow no wider.
  auto widen = [&] {
    if (sc * gx >= columns) return false;
    across = periods_across / ++sc;
    if (across >= 1) return true;
    across = periods_across / --sc;
    return false;
  };
  while (double(across) * double(down) > double(limit)) {
    const bool wider =
        whole != WholeLines::kColumns && (double(sr * gy) * h >= double(sc * gx) * w || sr * gy >= rows);
    if (wider) {
      if (!widen()) break;
    } else {
      down = periods_down / ++sr;
      if (down < 1) {
        down = periods_down / --sr;
        if (!widen()) break;
      }
    }
  }
  return {sr * gy, sc * gx, sr * gy < rows || sc * gx < columns};
}

StaggerRepeats GetStaggerRepeats(std::int64_t rows, std::int64_t columns, std::int32_t w, std::int32_t h,
                                 const GridStagger* g) {
  StaggerRepeats repeats;
  if (!g || g->fraction == 0.0 || (!g->row_stagger && !g->column_stagger)) return repeats;
  const bool by_rows = g->row_stagger;
  // The walks move line k by the fraction of k m s cells, m being 2 where the cells are
  // mirrored along the stagger.
  const double s = ((by_rows ? g->mirror_x : g->mirror_y) ? 2 : 1) * g->fraction;
  const std::int64_t lines = by_rows ? rows : columns;
  const double cell = by_rows ? w : h;
  // What rounding the shift of line k to whole pixels of q-pixel cells takes away.
  auto error = [&](std::int64_t k, double q) {
    double whole, f;
    SplitStagger(whole, f, s, k);
    return RoundHalfAway(q * f) - q * f;
  };
  std::int32_t n = 4;
  for (std::int32_t k = 1; k <= 3; ++k) {
    const double q = k * cell;
    if (std::abs(error(lines, q) - error(lines - 1, q)) <= 0.5) {
      n = k;
      break;
    }
  }
  (by_rows ? repeats.x : repeats.y) = n;
  return repeats;
}

namespace {

// Whether the distortion of the whole block by `m` takes its sample positions from destination
// row 0, as the distortion of any part of it in the frame at pixel (0, 0) does: it steps them
// from the lowest row the block's corners (grown by half a pixel when smoothed) reach, which is
// row 0 when that corner lies below row 1. A turn or a shear only: the scalings and exact turns
// take other roads.
bool SampledFromRowZero(const MATRIX& m, const _rimage& block, bool smooth) {
  if ((m.m[1] == 0 && m.m[3] == 0) || (m.m[0] == 0 && m.m[4] == 0)) return false;
  const double o = smooth ? 0.5 : 0.0;
  const double left = 0 - o, bottom = 0 - o;
  const double right = double(block.width - 1) + 1.0 + o, top = double(block.height - 1) + 1.0 + o;
  const double ys[4] = {m.m[3] * left + m.m[4] * bottom + m.m[5], m.m[3] * left + m.m[4] * top + m.m[5],
                        m.m[3] * right + m.m[4] * top + m.m[5], m.m[3] * right + m.m[4] * bottom + m.m[5]};
  return *std::min_element(ys, ys + 4) < 1.0;
}

// The box around the parts; the whole image when there are none.
RRECT KeptBox(const std::vector<RRECT>& parts, std::int64_t width, std::int64_t height) {
  if (parts.empty()) return {0, std::int32_t(height - 1), std::int32_t(width - 1), 0};
  RRECT box = parts.front();
  for (const RRECT& p : parts)
    box = {std::min(box.left, p.left), std::max(box.top, p.top), std::max(box.right, p.right),
           std::min(box.bottom, p.bottom)};
  return box;
}

// The whole of `from` distorted into `to`, or only the parts given, `to` then holding the box
// `kept` of the whole.
bool DistortParts(_tag_RS* rs, _rimage& from, _rimage& to, const MATRIX& m, const std::vector<RRECT>& parts,
                  const RRECT& kept) {
  if (parts.empty()) return RIPAffineDistort(rs, &from, &to, nullptr, m) != 0;
  const AffineFrame frame{m, -std::int64_t(kept.left), -std::int64_t(kept.bottom)};
  for (const RRECT& p : parts) {
    const RRECT moved{p.left - kept.left, p.top - kept.bottom, p.right - kept.left, p.bottom - kept.bottom};
    if (!AffineDistortInFrame(rs, from, to, moved, frame)) return false;
  }
  return true;
}

// Parts far enough apart that the box around them would hold more than twice their pixels.
bool PartsLieApart(const std::vector<RRECT>& parts, const RRECT& kept) {
  if (parts.size() < 2) return false;
  std::int64_t area = 0;
  for (const RRECT& p : parts)
    area += (std::int64_t(p.right) - p.left + 1) * (std::int64_t(p.top) - p.bottom + 1);
  return 2 * area < (std::int64_t(kept.right) - kept.left + 1) * (std::int64_t(kept.top) - kept.bottom + 1);
}

// What a device image is distorted from: the block and the outline of its cells.
struct DeviceSources {
  _tag_RS& rs;
  _rimage& stencil;
  _rimage& block;
  MATRIX matrix;
  bool smooth;
  WAppColorInfo* color_info;
};

// The box `kept` of the device image (the parts within it, or all of it when none are given):
// the block distorted there, with its cells' outline as its mask. Null on failure.
ImageHandle DistortedImage(const DeviceSources& s, const std::vector<RRECT>& parts, const RRECT& kept) {
  const std::int64_t kw = std::int64_t(kept.right) - kept.left + 1,
                     kh = std::int64_t(kept.top) - kept.bottom + 1;
  _tag_RS& rs = s.rs;
  // The outline's background is its own black, which needs no colour context; it is sampled
  // at the nearest pixel.
  const CLR_COLORSPEC host_background = rs.background_color;
  const STRETCHMODE host_mode = rs.stretch_mode;
  rs.background_color = Bit(false);
  ImageHandle outline = CreateTileImageOfType(kImageBlackWhite1, kw, kh, nullptr, true, s.color_info);
  if (!outline || !DistortParts(&rs, s.stencil, *outline, s.matrix, parts, kept)) return nullptr;
  rs.background_color = host_background;
  // An outline that covers the whole image (a block moved by whole pixels) is no mask at all,
  // and the blocks are then plain copies.
  MaskHandle mask;
  if (!AllBitsSet(*outline)) {
    mask.reset(RIPCreateMaskFromBWImage(outline.get()));
    if (!mask) return nullptr;
  }
  outline.reset();
  if (s.smooth) rs.stretch_mode = kStretchBilinear;
  ImageHandle image = CreatePatternTileImage(s.block, kw, kh, true, s.color_info);
  const bool drawn = image && DistortParts(&rs, s.block, *image, s.matrix, parts, kept);
  rs.stretch_mode = host_mode;
  if (!drawn) return nullptr;
  if (mask) RIPSetMask(image.get(), mask.release());
  return image;
}

}  // namespace

Block BuildTransformedTile(_rimage& pattern, const TransformedRequest& r, WAppColorInfo* color_info) {
  const std::int32_t w = r.width, h = r.height;
  MATRIX inverse;
  if (!InvertMatrix(inverse, r.matrix)) return {};
  // How far outside a cell, in pattern pixels, the device pixels beside its edges reach.
  Point2 q[4] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  for (Point2& p : q) p = Transform(r.matrix, p);
  if (!InflateQuadrilateral(q, 2.0)) return {};
  for (Point2& p : q) p = Transform(inverse, p);
  const RRECT reach = PointsBoundsRect(q, 4);
  const std::int64_t mx =
      std::max<std::int64_t>({-std::int64_t(reach.left), std::int64_t(reach.right) - w, 1});
  const std::int64_t my =
      std::max<std::int64_t>({-std::int64_t(reach.bottom), std::int64_t(reach.top) - h, 1});
  const std::int64_t draw_mx = r.smooth ? mx + 2 : mx, draw_my = r.smooth ? my + 2 : my;

  BlockRequest request;
  request.rows = r.rows;
  request.columns = r.columns;
  request.stagger = r.stagger;
  request.budget = r.budget;
  request.want_stencil = true;
  request.fit = true;
  auto build = [&](std::int32_t rx, std::int32_t ry) -> Block {
    if (std::int64_t(w) * rx > kMaxTileSide || std::int64_t(h) * ry > kMaxTileSide ||
        draw_mx * rx > kMaxTileSide || draw_my * ry > kMaxTileSide)
      return {};
    request.margin_x = std::int32_t(draw_mx * rx);
    request.margin_y = std::int32_t(draw_my * ry);
    request.grow_x = std::int32_t(mx * rx);
    request.grow_y = std::int32_t(my * ry);
    // Whole multiples, so that the block scales back without a fraction of a pixel's drift.
    request.multiple_x = rx;
    request.multiple_y = ry;
    return BuildResampled(pattern, request, w * rx, h * ry, r.smooth_resampling, r.two_step, color_info);
  };
  // A stagger that does not fall on whole pixels is laid into a larger block first, where it
  // rounds more finely, and the block is brought back to scale smoothly, which keeps the finer
  // stagger as a blend of neighbouring pixels. Brought back by the nearest pixel, the block
  // would only round the stagger to whole pixels again, one phase off.
  Block block;
  const StaggerRepeats repeats = GetStaggerRepeats(r.rows, r.columns, w, h, r.stagger);
  if ((repeats.x > 1 || repeats.y > 1) && r.smooth_resampling) {
    block = build(repeats.x, repeats.y);
    if (block.tile && !ScaleDown(block, repeats.x, repeats.y, r.smooth_resampling, r.two_step, color_info))
      block = {};
  }
  if (!block.tile) block = build(1, 1);
  if (!block.tile || !block.stencil) return {};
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

  const std::vector<RRECT> parts =
      r.parts && SampledFromRowZero(m, *block.stencil, false) && SampledFromRowZero(m, block_image, r.smooth)
          ? r.parts(*tile, block.rows, block.columns, wd, hd)
          : std::vector<RRECT>{};
  tile->whole_width = wd;
  tile->whole_height = hd;
  tile->color_info = color_info;
  RenderStateHandle rs = ScratchRenderState(color_info);
  if (!rs) return {};
  ImageHandle smooth_source;
  _rimage* from = &block_image;
  if (r.smooth) {
    const bool bits = from->type == kImageBlackWhite1;
    const bool paletted = from->type == kImagePaletted || from->type == kImagePalettedShared8;
    if (bits || paletted) {
      smooth_source =
          ConvertTileImage(bits ? kImageGray8 : kImageRgb24, nullptr, true, *from, color_info, -1);
      if (!smooth_source) return {};
      from = smooth_source.get();
    }
  }
  const DeviceSources sources{*rs, *block.stencil, *from, m, r.smooth, color_info};
  const RRECT kept = KeptBox(parts, wd, hd);
  if (PartsLieApart(parts, kept)) {
    for (const RRECT& part : parts) {
      auto piece = std::make_unique<FillTile>();
      piece->whole_width = wd;
      piece->whole_height = hd;
      piece->image_x = part.left;
      piece->image_y = part.bottom;
      piece->color_info = color_info;
      ImageHandle image = DistortedImage(sources, {part}, part);
      if (!image) return {};
      piece->TakeImage(std::move(image));
      tile->pieces.push_back(std::move(piece));
    }
  } else {
    tile->image_x = kept.left;
    tile->image_y = kept.bottom;
    ImageHandle image = DistortedImage(sources, parts, kept);
    if (!image) return {};
    tile->TakeImage(std::move(image));
  }
  return {std::move(tile), {}, block.rows, block.columns};
}

}  // namespace rip
