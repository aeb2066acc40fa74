// Header copies, whole copies, and the rectangles and attachments of an image.
#include <algorithm>
#include <cstdlib>

#include "core/door.h"
#include "image/image_create.h"
#include "tiles/image_storage.h"

namespace rip {
namespace {

RRECT WholeImage(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

// The part of `image` that an attachment of `width` x `height` covers from the lower-left.
RRECT DefaultAttachmentRect(const _rimage& image, std::int32_t width, std::int32_t height) {
  return RRECT{0, std::min(image.height, height) - 1, std::min(image.width, width) - 1, 0};
}

// `rect`, cut to an attachment of `width` x `height` from its left and bottom edges.
RRECT ClampAttachmentRect(RRECT rect, std::int32_t width, std::int32_t height) {
  // The difference is taken in 64 bits so that far-apart edges cannot overflow. Edges are
  // inclusive: left 10 and right 109 span 100 columns, and an attachment 50 wide moves right to
  // 59.
  if (std::abs(std::int64_t{rect.right} - rect.left) + 1 > width) rect.right = rect.left + width - 1;
  if (std::abs(std::int64_t{rect.top} - rect.bottom) + 1 > height) rect.top = rect.bottom + height - 1;
  return rect;
}

// Builds a new record that points at the source's tiles and palette instead of copying them, so
// the source must outlive it. Mask and alpha image are not carried over, and the clip rectangle is
// the whole image.
_rimage* DuplicateHeader(const _rimage& image) {
  ImageHandle copy;
  // A grey image with a palette also goes through the paletted creator, which is the one that
  // takes a palette; the true type is put back below.
  if (image.palette && (image.type == kImagePaletted || image.type == kImageGray8)) {
    copy.reset(RIPCreatePalettedImageHeader(image.palette, image.width, image.height, image.bits_per_plane,
                                            image.planes, image.horizontal_resolution,
                                            image.vertical_resolution, nullptr));
  } else {
    copy.reset(RIPCreateImageHeader(image.type, image.width, image.height, image.horizontal_resolution,
                                    image.vertical_resolution, nullptr));
  }
  if (!copy) return nullptr;
  copy->type = image.type;
  copy->bytes_per_line = image.bytes_per_line;
  copy->data_size = image.data_size;
  copy->compression_type = image.compression_type;
  copy->compression_buffer_size = image.compression_buffer_size;
  copy->tile_columns = image.tile_columns;
  copy->tile_rows = image.tile_rows;
  copy->tile_width = image.tile_width;
  copy->tile_height = image.tile_height;
  copy->tiles = image.tiles;
  // The memory type records that the pixels are borrowed, and whether they are one block or tiles.
  copy->memory_type = RIPIsSingleTileImage(&image) ? kMemorySharedBlock : kMemorySharedTiles;
  return copy.release();
}

// Starts from a header that shares everything and replaces the shared parts one by one. On an
// early return the handle destroys the unfinished copy.
_rimage* Duplicate(_rimage& image) {
  ImageHandle copy(DuplicateHeader(image));
  if (!copy) return nullptr;
  // A palette the source owns is duplicated, because it dies with the source. One that the source
  // only borrows stays borrowed by the copy as well.
  if (image.type == kImagePaletted && image.palette && !(image.flags & kImagePaletteNotOwned)) {
    copy->palette = RIPDuplicatePalette(image.palette);
    if (!copy->palette) return nullptr;
    copy->flags &= ~std::uint32_t{kImagePaletteNotOwned};
  }
  if (!DuplicateImageTiles(nullptr, *copy, image)) return nullptr;
  if (image.alpha) {
    // RIPSetAlpha reports no failure, so a failed duplicate shows only as a null alpha field
    // afterwards.
    RIPSetAlpha(nullptr, nullptr, copy.get(), RIPDuplicateImage(image.alpha), &image.alpha_rect);
    if (!copy->alpha) return nullptr;
  }
  if (image.mask) {
    RIPSetMask(copy.get(), RIPDuplicateMask(image.mask));
    if (!copy->mask) return nullptr;
    // This must follow RIPSetMask, which resets the rectangle to the default.
    RIPSetMaskRect(nullptr, copy.get(), &image.mask_rect);
  }
  return copy.release();
}

}  // namespace
}  // namespace rip

using rip::Door;

extern "C" RIP_API _rimage* RIPDuplicateImageHeader(const _rimage* image) {
  return Door<_rimage*>(nullptr, [&] { return image ? rip::DuplicateHeader(*image) : nullptr; });
}

extern "C" RIP_API _rimage* RIPDuplicateImage(_rimage* image) {
  return Door<_rimage*>(nullptr, [&] { return image ? rip::Duplicate(*image) : nullptr; });
}

// A null `rect` resets the clip rectangle to the whole image. `old_out` is written last, so it may
// point to the same variable as `rect`.
extern "C" RIP_API int32_t RIPSetClipRect(RRECT* old_out, _rimage* image, const RRECT* rect) {
  if (!image) return 0;
  const RRECT old = image->clip_rect;
  RRECT clip = rip::WholeImage(*image);
  if (rect) {
    RRECT common;
    RIPIntersectRRect(&common, &clip, rect);
    clip = common;
  }
  image->clip_rect = clip;
  if (old_out) *old_out = old;
  return 1;
}

// Hands the former mask back without destroying it, so the caller takes it over. The new one then
// belongs to the image, as RIPDestroyImage destroys it. A null mask detaches and leaves mask_rect
// as it was.
extern "C" RIP_API RMASK* RIPSetMask(_rimage* image, RMASK* mask) {
  if (!image) return nullptr;
  RMASK* old = image->mask;
  image->mask = mask;
  if (mask) image->mask_rect = rip::DefaultAttachmentRect(*image, mask->width, mask->height);
  return old;
}

extern "C" RIP_API int32_t RIPSetMaskRect(RRECT* old_out, _rimage* image, const RRECT* rect) {
  if (!image || !image->mask) return 0;
  const RMASK& mask = *image->mask;
  const RRECT old = image->mask_rect;
  image->mask_rect = rect ? rip::ClampAttachmentRect(*rect, mask.width, mask.height)
                          : rip::DefaultAttachmentRect(*image, mask.width, mask.height);
  if (old_out) *old_out = old;
  return 1;
}

// The former alpha image is not destroyed here. A caller who passes null for `old_alpha_out` needs
// another way to reach it, or must know that there was none.
extern "C" RIP_API void RIPSetAlpha(_rimage** old_alpha_out, RRECT* old_rect_out, _rimage* image,
                                    _rimage* alpha, const RRECT* rect) {
  if (!image) return;
  _rimage* old = image->alpha;
  const RRECT old_rect = image->alpha_rect;
  image->alpha = alpha;
  if (!alpha) {
    image->alpha_rect = rip::WholeImage(*image);
  } else if (rect) {
    image->alpha_rect = rip::ClampAttachmentRect(*rect, alpha->width, alpha->height);
  } else {
    image->alpha_rect = rip::DefaultAttachmentRect(*image, alpha->width, alpha->height);
  }
  if (old_alpha_out) *old_alpha_out = old;
  if (old_rect_out) *old_rect_out = old_rect;
}

// Without an alpha image there is nothing to place, and the call returns 0 with the rectangle
// unchanged.
extern "C" RIP_API int32_t RIPSetAlphaRect(RRECT* old_out, _rimage* image, const RRECT* rect) {
  if (!image || !image->alpha) return 0;
  const RRECT old = image->alpha_rect;
  image->alpha_rect =
      rect ? *rect : rip::DefaultAttachmentRect(*image, image->alpha->width, image->alpha->height);
  if (old_out) *old_out = old;
  return 1;
}
