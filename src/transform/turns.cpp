// Exact quarter and half turns into a new image: every pixel moved once, no resampling.
#include "transform/turns.h"

#include <cstring>

#include "core/row_progress.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// Bits of a pixel the turns move, or 0 for a type they refuse.
std::int32_t TurnedPixelBits(const _rimage& image) {
  const std::int32_t bits = std::int32_t(image.planes * image.bits_per_plane);
  switch (image.type) {
    case kImageRgb24:
    case kImageLab24:
    case kImageCmyk32:
    case kImageGray8:
    case kImageSoftMask8:
    case kImageBlackWhite1:
    case kImageRgb48:
    case kImageCmyk64:
    case kImageGray16:
    case kImagePalettedShared8:
      return bits;
    case kImagePaletted:
      return bits == 1 || bits == 4 || bits == 8 ? bits : 0;
    default:
      return 0;
  }
}

ImageHandle NewTurnedImage(const _rimage& source, std::int32_t width, std::int32_t height) {
  if (source.type == kImagePaletted) {
    return ImageHandle(RIPCreatePalettedImageEx2(
        source.palette, width, height, source.bits_per_plane, source.planes, source.horizontal_resolution,
        source.vertical_resolution, kImageStorageTiled, nullptr, 0, nullptr));
  }
  ImageHandle image(RIPCreateImageEx2(source.type == kImagePalettedShared8 ? kImageGray8 : source.type, width,
                                      height, source.horizontal_resolution, source.vertical_resolution,
                                      kImageStorageTiled, nullptr, 0, nullptr));
  if (image && source.type == kImagePalettedShared8) image->type = kImagePalettedShared8;
  if (image && source.palette && !image->palette) {
    // The turned image refers to the source's palette without owning it.
    image->palette = source.palette;
    image->flags |= kImagePaletteNotOwned;
  }
  return image;
}

// The value of a pixel of under 8 bits in the byte that holds it.
std::uint32_t SubBytePixel(const std::uint8_t* byte, std::int32_t bit_offset, std::int32_t bits) {
  return (*byte >> (8 - bits - bit_offset)) & ((1u << bits) - 1);
}
void PutSubBytePixel(std::uint8_t* byte, std::int32_t bit_offset, std::int32_t bits, std::uint32_t value) {
  const std::uint32_t shift = std::uint32_t(8 - bits - bit_offset);
  const std::uint32_t mask = ((1u << bits) - 1) << shift;
  *byte = std::uint8_t((*byte & ~mask) | ((value << shift) & mask));
}

std::int32_t BitOffsetIn(const _rimage& image, std::int32_t x, std::int32_t y, std::int32_t bits) {
  const TILE* tile = GetTileRecordAt(&image, x, y);
  return std::int32_t(std::int64_t(x - tile->rect.left) * bits % 8);
}

// Fills the new image row by row from the source pixel that `from` names for each pixel.
template <class SourceOf>
bool FillTurned(_tag_RS* rs, _rimage& turned, _rimage& source, std::int32_t bits, SourceOf from) {
  RowProgress progress(rs, std::uint32_t(turned.height));
  const std::int32_t bytes = bits / 8;
  PixelCursor in(source, kLockRead);
  for (std::int32_t y = 0; y < turned.height; ++y) {
    if (!progress.Advance()) return false;
    PixelCursor out(turned, kLockReadWrite);
    for (std::int32_t x = 0; x < turned.width; ++x) {
      std::int32_t sx, sy;
      from(x, y, sx, sy);
      const std::uint8_t* s = in.At(sx, sy);
      std::uint8_t* d = out.At(x, y);
      if (!s || !d) return false;
      if (bytes > 0) {
        std::memcpy(d, s, std::size_t(bytes));
      } else {
        PutSubBytePixel(d, BitOffsetIn(turned, x, y, bits), bits,
                        SubBytePixel(s, BitOffsetIn(source, sx, sy, bits), bits));
      }
    }
    if (!out.Release()) return false;
  }
  return in.Release();
}

}  // namespace

ImageHandle RotateImage180(_tag_RS* rs, _rimage& source) {
  const std::int32_t bits = TurnedPixelBits(source);
  if (bits == 0) return nullptr;
  ImageHandle turned = NewTurnedImage(source, source.width, source.height);
  if (!turned) return nullptr;
  const std::int32_t w = source.width, h = source.height;
  const bool done = FillTurned(rs, *turned, source, bits,
                               [&](std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) {
                                 sx = w - 1 - x;
                                 sy = h - 1 - y;
                               });
  return done ? std::move(turned) : nullptr;
}

ImageHandle RotateImage90(_tag_RS* rs, _rimage& source, bool clockwise) {
  const std::int32_t bits = TurnedPixelBits(source);
  if (bits == 0) return nullptr;
  ImageHandle turned = NewTurnedImage(source, source.height, source.width);
  if (!turned) return nullptr;
  const std::int32_t w = source.width, h = source.height;
  const bool done = FillTurned(rs, *turned, source, bits,
                               [&](std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) {
                                 if (clockwise) {
                                   sx = w - 1 - y;
                                   sy = x;
                                 } else {
                                   sx = y;
                                   sy = h - 1 - x;
                                 }
                               });
  return done ? std::move(turned) : nullptr;
}

}  // namespace rip
