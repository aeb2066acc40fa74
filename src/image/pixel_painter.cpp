/*
 * Plots single pixels through a painter that settles the colour, the kernels and the use of mask
 * and alpha image at creation. Plot tests the position first, then brings in the tile, asks the
 * mask and the alpha image, and last runs one of two kernels. Tiles stay locked between plots, so
 * neighbouring pixels need no new lock, until another tile is wanted or the painter is destroyed.
 */
#include "image/pixel_painter.h"

#include <new>

#include "core/rle_runs.h"
#include "core/tables.h"
#include "image/color_spec.h"
#include "platform/allocation.h"
#include "rip/rop.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"

namespace rip {
namespace {

bool InRect(const RRECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

bool Contains(const TILE* tile, std::int32_t x, std::int32_t y) { return tile && InRect(tile->rect, x, y); }

}  // namespace

PixelPainter* CreatePixelPainter(_rimage* image, const CLR_COLORSPEC& spec, std::uint32_t mode,
                                 WAppColorInfo* info) {
  if (!image) return nullptr;
  CLR_COLORSPEC color{};
  if (!ConvertColorSpecForImage(info, color, *image, spec)) return nullptr;
  const std::uint32_t bits = image->planes * image->bits_per_plane;
  const ROPCODE code = ROPCODE(mode & kBlitRopMask);
  RopSpanKernel solid = nullptr;
  RopSpanCoverageKernel coverage = nullptr;
  // Both kernels are required, because Plot chooses between them by coverage at each pixel. A code
  // with nothing to do gives no painter either.
  if (LookupRopSpanKernel(image->type, bits, code, &solid) != RopSlot::kKernel ||
      LookupRopSpanKernel(image->type, bits, code, &coverage) != RopSlot::kKernel)
    return nullptr;
  auto* painter = new (std::nothrow) PixelPainter();
  if (!painter) return nullptr;
  painter->image_ = image;
  painter->info_ = info;
  painter->color_ = color;
  painter->args_.palette = image->palette;
  painter->args_.color = color;
  painter->args_.bytes_per_pixel = std::int32_t(bits / 8);
  painter->solid_ = solid;
  painter->coverage_ = coverage;
  // Decided for the painter's whole life: a mask or alpha image attached later is not consulted,
  // and one in use must stay attached, since Plot follows the pointers without testing them.
  painter->use_mask_ = !(mode & kBlitIgnoreDestinationMask) && image->mask;
  painter->use_alpha_ = !(mode & kBlitIgnoreDestinationAlpha) && image->alpha;
  return painter;
}

void DestroyPixelPainter(PixelPainter* painter) { delete painter; }

PixelPainter::~PixelPainter() {
  if (tile_) RIPUnlockTile(tile_);
  if (alpha_tile_) RIPUnlockTile(alpha_tile_);
}

// The old tile is unlocked before the new one is locked, so a slot never holds two. A failed lock
// leaves the slot empty, and the destructor then has nothing to unlock.
bool PixelPainter::Hold(TILE*& held, TILE* wanted, std::uint32_t mode) {
  if (held == wanted) return true;
  if (held) RIPUnlockTile(held);
  held = nullptr;
  if (!wanted || !RIPTileLock(wanted, TILELOCKMODE(mode))) return false;
  held = wanted;
  return true;
}

bool PixelPainter::Plot(std::int32_t x, std::int32_t y, const CLR_COLORSPEC* spec, std::uint8_t coverage) {
  _rimage& image = *image_;
  if (coverage == 0 || x < 0 || y < 0 || x >= image.width || y >= image.height ||
      !InRect(image.clip_rect, x, y))
    return false;
  // Starting again from the creation colour keeps a spec given to one plot from colouring the
  // next.
  args_.color = color_;
  if (spec && !ConvertColorSpecForImage(info_, args_.color, image, *spec)) return false;
  if (!Contains(tile_, x, y) && !Hold(tile_, GetTileRecordAt(&image, x, y), kLockReadWrite)) return false;
  if (use_mask_) {
    if (!InRect(image.mask_rect, x, y) ||
        !IsRLEMaskPixelOn(image.mask->data, x - image.mask_rect.left, y - image.mask_rect.bottom))
      return true;
  }
  if (use_alpha_) {
    if (!InRect(image.alpha_rect, x, y)) return true;
    const std::int32_t ax = x - image.alpha_rect.left, ay = y - image.alpha_rect.bottom;
    if (!Contains(alpha_tile_, ax, ay) && !Hold(alpha_tile_, GetTileRecordAt(image.alpha, ax, ay), kLockRead))
      return false;
    const TILE& a = *alpha_tile_;
    const std::uint8_t alpha =
        a.data[std::int64_t(ay - a.rect.bottom) * a.bytes_per_row + (ax - a.rect.left)];
    if (alpha == 0) return true;
    // A coverage of 255 under an alpha of 128 becomes 128 * 255 / 255 = 128, which moves the pixel
    // from the solid kernel to the coverage kernel.
    if (alpha < 255) coverage = Div255Table()[alpha * coverage];
  }
  const std::int64_t bit = std::int64_t(x - tile_->rect.left) * image.planes * image.bits_per_plane;
  args_.bit_offset = std::int32_t(bit % 8);
  std::uint8_t* pixel = tile_->data + std::int64_t(y - tile_->rect.bottom) * tile_->bytes_per_row + bit / 8;
  if (coverage < 255) {
    coverage_(args_, 1, pixel, &coverage);
  } else {
    solid_(args_, 1, pixel);
  }
  return true;
}

}  // namespace rip
