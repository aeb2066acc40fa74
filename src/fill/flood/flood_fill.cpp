// Flood fills: the two flood masks, and the fill of an image through the region a flood
// reaches.
#include "fill/flood/flood_fill.h"

#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "fill/dispatch/fill_dispatch.h"
#include "fill/flood/flood_region.h"
#include "fill/flood/soft_flood.h"
#include "mask/bit_plane.h"
#include "mask/mask_images.h"
#include "rip/fill.h"
#include "rip/mask.h"
#include "rip/render_state.h"

namespace rip {
namespace {

// Runs the flood into a temporary plane first and makes a 1-bit image only once that has
// succeeded. A seed outside the image is no failure: FloodToPlane returns true without touching
// the plane, so an image still comes back.
ImageHandle FloodImage(_tag_RS* rs, _rimage& image, const FILLMODE& mode, std::int32_t x, std::int32_t y,
                       std::int32_t* aborted) {
  BitPlane filled;
  if (!filled.Allocate(image.width, image.height) || !FloodToPlane(rs, image, mode, x, y, filled, aborted))
    return nullptr;
  ImageHandle result = NewScratchImage(kImageBlackWhite1, image.width, image.height);
  if (!result || !filled.WriteTo(*result)) return nullptr;
  return result;
}

_rimage* CreateBWFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* mode, std::int32_t x, std::int32_t y,
                           std::int32_t* aborted) {
  // Cleared before the argument checks, so a caller that gets null can tell a refused call (0)
  // from a stopped one (1).
  if (aborted) *aborted = 0;
  if (!image || !image->tiles || !mode) return nullptr;
  // Releasing the handle passes ownership of the image to the caller.
  return FloodImage(rs, *image, *mode, x, y, aborted).release();
}

_rimage* CreateAntialiasFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* mode, std::int32_t x,
                                  std::int32_t y, std::int32_t* aborted) {
  if (aborted) *aborted = 0;
  if (!image || !image->tiles || !mode) return nullptr;
  // A seed outside the image has no colour to grade the edge by.
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return nullptr;
  return SoftFloodImage(rs, *image, *mode, x, y, aborted).release();
}

}  // namespace

std::int32_t FillFloodRegion(_tag_RS* rs, _rimage* image, POINT seed) {
  // With null for `aborted`, a stop by the progress callback ends as 0 like other failures.
  ImageHandle region = FloodImage(rs, *image, *rs->fill_mode, seed.x, seed.y, nullptr);
  if (!region) return 0;
  RRECT box{};
  if (!RIPGetBWImageBoundingRect(&box, region.get())) return 1;
  MaskHandle mask(RIPCreateMaskFromBWImage(region.get()));
  if (!mask) return 0;
  // The image's own mask and its rectangle come back on every way out, a thrown one too.
  struct Restore {
    // `old_rect` is copied while the struct is built, before the mask is swapped, so it still
    // holds the rectangle that belonged to the old mask.
    _rimage* image;
    RMASK* old;
    RRECT old_rect;
    ~Restore() {
      // Putting the old mask back hands over the region mask, which is destroyed here. The
      // rectangle follows the mask, and only if there was one.
      RIPDestroyMask(RIPSetMask(image, old));
      if (old) RIPSetMaskRect(nullptr, image, &old_rect);
    }
  } restore{image, nullptr, image->mask_rect};
  restore.old = RIPSetMask(image, mask.release());
  // The box edges are inclusive, hence the + 1: left 3 and right 7 make a width of 5. The
  // subtraction is done in 64 bits so it cannot overflow. The installed mask confines the fill of
  // this rectangle to the region's pixels.
  return FillImageRect(rs, image, box.left, box.bottom, std::int64_t(box.right) - box.left + 1,
                       std::int64_t(box.top) - box.bottom + 1);
}

namespace {

std::int32_t FloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point) {
  if (!rs || !image || !image->tiles || !rs->fill_mode || !logical_point) return 0;
  // A fill mode of no kind counts as done, before the point is converted or a flood is run.
  if (rs->fill_mode->kind == kFillKindNone) return 1;
  POINT device{};
  RIPLogPtToDevPt(&device, rs, logical_point);
  return FillFloodRegion(rs, image, device);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPCreateBWFloodMask(_tag_RS* rs, _rimage* image, const FILLMODE* fill_mode,
                                                 int32_t x, int32_t y, int32_t* aborted) {
  return rip::Door<_rimage*>(nullptr,
                             [&] { return rip::CreateBWFloodMask(rs, image, fill_mode, x, y, aborted); });
}

extern "C" RIP_API _rimage* RIPCreateAntialiasFloodMask(_tag_RS* rs, _rimage* image,
                                                        const FILLMODE* fill_mode, int32_t x, int32_t y,
                                                        int32_t* aborted) {
  return rip::Door<_rimage*>(
      nullptr, [&] { return rip::CreateAntialiasFloodMask(rs, image, fill_mode, x, y, aborted); });
}

extern "C" RIP_API int32_t RIPFloodFill(_tag_RS* rs, _rimage* image, const POINT* logical_point) {
  // The 0 given to Door equals what FloodFill returns for refused arguments.
  return rip::Door<int32_t>(0, [&] { return rip::FloodFill(rs, image, logical_point); });
}
