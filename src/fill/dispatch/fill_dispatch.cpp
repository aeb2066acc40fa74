/*
 * Carries out a render state's fill mode on an image, taking one of several roads by its kind.
 * Kinds that paint a rectangle go to a scanline ROP, to tiled copies of a pattern or to the host's
 * callback; a flood from RIPDrawFill narrows the image's clip rectangle and goes to
 * FillFloodRegion; the rest go to RenderFillByTiles. The answer is 1 for done and 0 for refused or
 * failed. Some roads alter the fill mode or the clip rectangle for a while, so neither may be used
 * elsewhere meanwhile.
 */
#include "fill/dispatch/fill_dispatch.h"

#include <algorithm>
#include <cmath>

#include "core/door.h"
#include "core/fill_kinds.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/saturate.h"
#include "fill/dispatch/fill_driver.h"
#include "fill/flood/flood_fill.h"
#include "image/image_create.h"
#include "rip/blit.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The largest extent a shape may ask for.
constexpr double kMaxExtent = 1073741824.0;

// Rows count upwards, so `top` is the larger y: (10, 20) with 5 x 3 pixels gives left 10, top 22,
// right 14, bottom 20. The sums are made in 64 bits and clamped, so a huge width does not wrap to
// a negative edge. Width and height must be at least 1, or the edges cross.
RRECT RectOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return RRECT{SaturateCast<std::int32_t>(x), SaturateCast<std::int32_t>(y + height - 1),
               SaturateCast<std::int32_t>(x + width - 1), SaturateCast<std::int32_t>(y)};
}

std::int32_t SolidFill(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int64_t width,
                       std::int64_t height) {
  if (rs->fill_mode->color_count == 0) return 0;
  if (width < 1 || height < 1) return 1;
  CLR_COLORSPEC color = rs->fill_mode->colors[0];
  return RIPScanlineROP(rs, image, x, y, SaturateCast<std::int32_t>(width),
                        SaturateCast<std::int32_t>(height), nullptr, nullptr, nullptr, nullptr, &color,
                        rs->rop & kBlitRopMask);
}

// Repeats the pattern from the area's lower-left corner to the right and upwards, each copy
// through the pattern's own mask and alpha image.
std::int32_t TileImageFill(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int64_t width,
                           std::int64_t height) {
  _rimage* pattern = rs->fill_mode->image;
  if (!pattern || pattern->width < 1 || pattern->height < 1) return 0;
  if (width < 1 || height < 1) return 1;
  const std::int64_t pw = pattern->width, ph = pattern->height;
  // nx and ny count whole copies; copy nx or ny is the cut one at the far edge. For width 250 and
  // a pattern 100 wide, nx is 2 and copy 2 is 50 wide.
  const std::int64_t nx = width / pw, ny = height / ph;
  // Only the copies that can reach the image are walked: copy k of a row starting at `from`
  // first reaches 0 at k = floor(-from / side), and none reaches past `size` - 1.
  const auto first = [](std::int64_t from, std::int64_t side, std::int64_t count) {
    // From -250 with side 100 this gives copy 2, which starts at -50. The limit count + 1 lies
    // past the largest answer of `last`, so an area wholly before the image makes an empty loop.
    return from < 0 ? std::min(-from / side, count + 1) : std::int64_t{0};
  };
  const auto last = [](std::int64_t from, std::int64_t side, std::int64_t count, std::int64_t size) {
    return from > size - 1 ? std::int64_t{-1} : std::min((size - 1 - from) / side, count);
  };
  const std::int64_t i0 = first(x, pw, nx), i1 = last(x, pw, nx, image->width);
  const std::int64_t j0 = first(y, ph, ny), j1 = last(y, ph, ny, image->height);
  ImageHandle converted;
  _rimage* source = pattern;
  const bool convert = pattern->type != image->type;
  const std::uint64_t pieces = std::uint64_t(std::max<std::int64_t>(i1 - i0 + 1, 0)) *
                                   std::uint64_t(std::max<std::int64_t>(j1 - j0 + 1, 0)) +
                               (convert ? 1 : 0);
  ScopedProgress progress(rs, 1, std::uint32_t(std::min<std::uint64_t>(pieces, 0x7FFFFFFF)));
  if (convert) {
    // One conversion up front serves all copies; `converted` owns the new image until the function
    // returns and `source` only borrows it.
    converted.reset(CreateCompatibleImageOfSize(image, pattern->width, pattern->height));
    if (!converted) return 0;
    if (!RIPConvertImageToImage(rs, converted.get(), 0, 0, pattern, 0, 0, pattern->width, pattern->height))
      return 0;
    source = converted.get();
    progress.Advance();
  }
  const std::uint32_t mode = (rs->rop & kBlitRopMask) | kBlitUseSourceCoverage;
  for (std::int64_t j = j0; j <= j1; ++j) {
    const std::int64_t bottom = std::int64_t(y) + j * ph;
    const std::int64_t h = j < ny ? ph : height - ny * ph;
    if (h < 1) break;
    for (std::int64_t i = i0; i <= i1; ++i) {
      const std::int64_t left = std::int64_t(x) + i * pw;
      const std::int64_t w = i < nx ? pw : width - nx * pw;
      if (w < 1) break;
      // A cut copy can end before the image although a full one would reach in: at x = -250 with
      // width 240 and side 100, copy 2 starts at -50, is 40 wide and ends at -11.
      if (left + w > 0 && bottom + h > 0 &&
          !RIPStretchBlitInContext(rs, image, std::int32_t(left), std::int32_t(bottom), std::int32_t(w),
                                   std::int32_t(h), nullptr, source, 0, 0, std::int32_t(w), std::int32_t(h),
                                   nullptr, mode))
        return 0;
      progress.Advance();
    }
  }
  return 1;
}

// Asks the host for the pattern. The fill mode serves as a tiled-image fill mode for the
// time of one tiling and is put back whatever the tiling answers.
std::int32_t CallbackImageFill(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y,
                               std::int64_t width, std::int64_t height) {
  FILLMODE& fill = *rs->fill_mode;
  if (!fill.callback) return 0;
  _rimage* answer = fill.callback(fill.user_data, rs, image, SaturateCast<std::int32_t>(width),
                                  SaturateCast<std::int32_t>(height));
  if (!answer) return 0;
  // When the answer is the image itself, there is nothing to tile or destroy; progress still gets
  // its one step and may cancel by answering 0.
  if (answer == image) {
    if (rs->progress && !rs->progress(1, 1, rs->progress_data)) return 0;
    return 1;
  }
  _rimage* own = fill.image;
  const FILLKIND kind = fill.kind;
  fill.kind = kFillKindImage;
  fill.image = answer;
  std::int32_t result = 0;
  try {
    result = TileImageFill(rs, image, x, y, width, height);
  } catch (...) {
    // The mode is put back before the exception goes on, or the host would keep a tiled-image kind
    // and a pointer to a destroyed image.
    fill.kind = kind;
    fill.image = own;
    if (answer != own) RIPDestroyImage(answer);
    throw;
  }
  fill.kind = kind;
  fill.image = own;
  // The fill mode's own pattern stays the host's.
  if (answer != own) RIPDestroyImage(answer);
  return result;
}

// A kind that paints the rectangle itself rather than through a ramp. A flood fill's region
// is painted in its first colour.
bool PaintsRectangle(FILLKIND kind) {
  const FillKindFacts* facts = FindFillKind(kind);
  return facts && facts->road != FillRoad::kOutline && facts->road != FillRoad::kFountain;
}

// Only for a kind that paints the rectangle.
std::int32_t FillByKind(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int64_t width,
                        std::int64_t height) {
  // The looked-up pointer is used unchecked, so PaintsRectangle must have answered true for this
  // kind first.
  switch (FindFillKind(rs->fill_mode->kind)->road) {
    case FillRoad::kSolid:
    case FillRoad::kFlood:
      return SolidFill(rs, image, x, y, width, height);
    case FillRoad::kPatternImage:
      return TileImageFill(rs, image, x, y, width, height);
    default:
      return CallbackImageFill(rs, image, x, y, width, height);
  }
}

// Floods from `seed` within `draw` and paints the region: the image's clip rectangle is
// narrowed to it for the time of the fill.
std::int32_t FloodWithin(_tag_RS* rs, _rimage* image, const RRECT& draw, POINT seed) {
  RRECT clip{};
  if (!IntersectRect(image->clip_rect, draw, clip)) return 1;
  struct Restore {
    _rimage* image;
    RRECT clip;
    ~Restore() { image->clip_rect = clip; }
  } restore{image, image->clip_rect};
  image->clip_rect = clip;
  return FillFloodRegion(rs, image, seed);
}

bool ShapeIsSound(const FILLSHAPE& shape) {
  return std::isfinite(shape.extent1) && std::isfinite(shape.extent2) && std::isfinite(shape.angle) &&
         shape.extent1 <= kMaxExtent && shape.extent2 <= kMaxExtent;
}

// `fill_rect` sets where a fountain is laid out and `draw_rect` which part of it is painted; they
// default to the whole image and to the fill rectangle. Kinds that paint a rectangle use only the
// draw rectangle.
std::int32_t DrawFill(_tag_RS* rs, _rimage* image, const RRECT* fill_rect, const RRECT* draw_rect,
                      const POINT* centre, const double* extent1, const double* extent2,
                      const double* angle) {
  if (!rs || !image || !rs->fill_mode) return 0;
  const RRECT whole{0, image->height - 1, image->width - 1, 0};
  const RRECT fill = fill_rect ? *fill_rect : whole;
  const RRECT draw = draw_rect ? *draw_rect : fill;
  // Flood is caught before PaintsRectangle, which would accept it and have the whole draw
  // rectangle painted in the first colour. `centre` is its seed, and without one the call is
  // refused.
  if (rs->fill_mode->kind == kFillKindFlood) return centre ? FloodWithin(rs, image, draw, *centre) : 0;
  if (PaintsRectangle(rs->fill_mode->kind)) {
    return FillByKind(rs, image, draw.left, draw.bottom, std::int64_t(draw.right) - draw.left + 1,
                      std::int64_t(draw.top) - draw.bottom + 1);
  }
  // One given value is enough to make a shape: absent extents become 0 and an absent angle comes
  // from the fill mode. With none given, the null shape leaves the geometry to the fountain.
  if (extent1 || extent2 || angle) {
    const FILLSHAPE shape{extent1 ? *extent1 : 0.0, extent2 ? *extent2 : 0.0,
                          angle ? *angle : double(rs->fill_mode->angle)};
    if (!ShapeIsSound(shape)) return 0;
    return RenderFillByTiles(rs, image, fill, draw, centre, &shape);
  }
  return RenderFillByTiles(rs, image, fill, draw, centre, nullptr);
}

}  // namespace

std::int32_t FillImageRect(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int64_t width,
                           std::int64_t height) {
  if (PaintsRectangle(rs->fill_mode->kind)) return FillByKind(rs, image, x, y, width, height);
  if (width < 1 || height < 1) return 1;
  const RRECT rect = RectOf(x, y, width, height);
  return RenderFillByTiles(rs, image, rect, rect, nullptr, nullptr);
}

std::int32_t FillWholeImage(_tag_RS* rs, _rimage* image) {
  return FillImageRect(rs, image, 0, 0, image->width, image->height);
}

}  // namespace rip

extern "C" {

RIP_API int32_t RIPDrawFill(_tag_RS* rs, _rimage* image, const RRECT* fill_rect, const RRECT* draw_rect,
                            const POINT* centre, const double* extent1, const double* extent2,
                            const double* angle) {
  return rip::Door(
      0, [&] { return rip::DrawFill(rs, image, fill_rect, draw_rect, centre, extent1, extent2, angle); });
}

RIP_API int32_t RIPImageFill(_tag_RS* rs, _rimage* image) {
  // FillWholeImage uses these pointers unchecked, so they are tested here.
  return rip::Door(0, [&] { return !rs || !image || !rs->fill_mode ? 0 : rip::FillWholeImage(rs, image); });
}

}  // extern "C"
