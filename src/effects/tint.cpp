// Tinting: an image pulled toward a colour by a grey image, and channels kept or cleared in place.
#include "effects/tint.h"

#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "rip/effects.h"
#include "rip/pixels.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The tint colour's samples in the pixel's channel order.
struct TintColor {
  // A sample runs to 255 in byte types and to 65535 in two-byte types. Entries past the type's
  // channel count stay 0.
  std::uint32_t channels[4];
};

// The types a tint blends into: each of their pixels is whole samples of its channels.
constexpr ImageTypeSet kTintedTypes{kImageRgb24, kImageLab24, kImageCmyk32,
                                    kImageGray8, kImageRgb48, kImageGray16};

// Has the library write the converted colour as one pixel of the image's type, then unpacks that
// pixel into samples. The type is checked first, so the lookup that follows is dereferenced
// without a null test.
bool TintColorFor(const _rimage& image, const CLR_COLORSPEC& converted, TintColor& out) {
  if (!kTintedTypes.Has(image.type)) return false;
  const ImageTypeFacts& facts = *FindImageType(image.type);
  std::uint8_t pixel[8] = {};
  if (!RIPGetPixelFromColorSpec(pixel, &converted)) return false;
  out = {};
  for (int c = 0; c < facts.channels; ++c) {
    // The word is copied for byte types too, though not used there; even at c = 3 it ends inside
    // the eight-byte buffer.
    std::uint16_t word;
    std::memcpy(&word, pixel + 2 * c, 2);
    out.channels[c] = facts.SampleBytes() == 2 ? word : pixel[c];
  }
  return true;
}

// The weight of the tint colour under grey g: dark greys tint, white leaves the pixel.
std::uint32_t TintWeight(const std::uint8_t* table, std::uint8_t g, std::uint8_t strength) {
  // Grey 204 at strength 100 gives 51 * 100 = 5100, and 5100 / 255 = 20. The index never passes
  // 255 * 255.
  return table[(255u - g) * strength];
}

// Blends the tint colour into one pixel of a T image with weight t of 255.
template <IMAGETYPE T>
void TintPixel(std::uint8_t* pixel, const TintColor& color, std::uint32_t t, const std::uint8_t* table) {
  constexpr int kChannels = PixelTraits<T>::kChannels;
  if constexpr (PixelTraits<T>::kFacts.SampleBytes() == 1) {
    // The two weights add up to 255, so the index stays within 65025. A sample of 200 pulled
    // toward 50 with t = 51 gives (40800 + 2550) / 255 = 170.
    for (int c = 0; c < kChannels; ++c) pixel[c] = table[pixel[c] * (255 - t) + color.channels[c] * t];
  } else {
    for (int c = 0; c < kChannels; ++c) {
      std::uint16_t sample;
      std::memcpy(&sample, pixel + 2 * c, 2);
      const std::uint64_t v = std::uint64_t{sample} * (255 - t) + std::uint64_t{color.channels[c]} * t;
      // Scaling by 65536 and dropping the fraction leaves a sample unchanged at t = 0, except that
      // 65535 comes out as 65536, hence the cap. The product needs more than 32 bits.
      sample = std::uint16_t(std::min<std::uint64_t>(65535, 65536 * v / (65535ull * 255)));
      std::memcpy(pixel + 2 * c, &sample, 2);
    }
  }
}

// The types whose channels a channel mask keeps or clears; it leaves the others whole.
constexpr ImageTypeSet kMaskedTypes{kImageRgb24, kImageLab24, kImageRgb48, kImageCmyk32};

struct TintBlock {
  RRECT area;                     // destination pixels
  std::int32_t grey_dx, grey_dy;  // grey pixel = destination pixel + (grey_dx, grey_dy)
};

template <IMAGETYPE T>
bool TintDirect(_rimage& dst, _rimage& grey, const TintBlock& block, const TintColor& color,
                std::uint8_t strength) {
  const std::uint8_t* table = Div255Table();
  if (table == nullptr) return false;
  constexpr std::int32_t pixel_bytes = PixelTraits<T>::kBytesPerPixel;
  // The walk pairs tiles of both images, and each grey piece sets the rows and columns to blend.
  return WalkTilePairs(
      dst, block.area, kLockReadWrite, grey, block.grey_dx, block.grey_dy,
      [&](const TilePiece& dst_piece, const TilePiece& grey_piece) {
        std::uint8_t solid[8] = {};
        const CLR_COLORSPEC* spec = RIPGetTileColor(grey_piece.tile);
        // A tile that reports a colour is treated as uniform: its single sample serves the whole
        // piece and no grey row is read.
        if (spec != nullptr) RIPGetPixelFromColorSpec(solid, spec);
        for (std::int32_t y = grey_piece.rect.bottom; y <= grey_piece.rect.top; ++y) {
          const std::uint8_t* g = spec ? nullptr : grey_piece.Row(y);
          // The piece is in grey coordinates, so the offsets are subtracted to get back to the
          // destination.
          std::uint8_t* pixel = dst_piece.At(grey_piece.rect.left - block.grey_dx, y - block.grey_dy);
          for (std::int32_t i = 0; i < grey_piece.Width(); ++i, pixel += pixel_bytes) {
            TintPixel<T>(pixel, color, TintWeight(table, g ? g[i] : solid[0], strength), table);
          }
        }
        return true;
      });
}

// Returns 0 for unusable arguments or a failed step, and 1 when nothing overlaps. Positions are
// 64-bit so that the sums below cannot overflow.
int32_t Tint(_tag_RS* rs, _rimage* dst, std::int64_t x, std::int64_t y, _rimage* grey, std::int64_t gx,
             std::int64_t gy, std::int64_t width, std::int64_t height, const CLR_COLORSPEC* color,
             std::uint8_t strength, bool direct) {
  if (dst == nullptr || grey == nullptr || color == nullptr ||
      (grey->type != kImageGray8 && grey->type != kImageSoftMask8)) {
    return 0;
  }
  // Cut to the grey image: what lies before its first pixel, and beyond its last.
  if (gx < 0) x -= gx, width += gx, gx = 0;
  // With gy = -3, y = 10 and height = 20, this gives y = 13, height = 17 and gy = 0. gy is reset
  // last because the other two need its old value.
  if (gy < 0) y -= gy, height += gy, gy = 0;
  // A start beyond the grey image makes this zero or negative, which the test below turns into a
  // plain success.
  width = std::min<std::int64_t>(width, grey->width - gx);
  height = std::min<std::int64_t>(height, grey->height - gy);
  if (width < 1 || height < 1) return 1;
  const RRECT whole{0, dst->height - 1, dst->width - 1, 0};
  // Edges are inclusive and top is the larger row. Saturating keeps a far-off edge on its own side
  // instead of wrapping into the image.
  const RRECT asked{SaturateCast<std::int32_t>(x), SaturateCast<std::int32_t>(y + height - 1),
                    SaturateCast<std::int32_t>(x + width - 1), SaturateCast<std::int32_t>(y)};
  RRECT area;
  if (!IntersectRect(asked, whole, area)) return 1;

  if (!direct) {
    RenderStateHandle owned;
    if (strength < 255) {
      owned.reset(RIPCreateRS());
      if (!owned) return 0;
      RIPSetOpacity(owned.get(), strength);
    }
    // Where the whole grey image lies in destination coordinates, not just the cut part. The cuts
    // above moved x and gx together, so x - gx still gives its left edge.
    const RRECT grey_place{
        SaturateCast<std::int32_t>(x - gx), SaturateCast<std::int32_t>(y - gy + grey->height - 1),
        SaturateCast<std::int32_t>(x - gx + grey->width - 1), SaturateCast<std::int32_t>(y - gy)};
    return RIPScanlineROP(owned.get(), dst, area.left, area.bottom, area.right - area.left + 1,
                          area.top - area.bottom + 1, nullptr, nullptr, grey, &grey_place, color,
                          std::uint32_t{kRopCopy} | kBlitUseSourceAlpha | kBlitIgnoreDestinationAlpha);
  }
  CLR_COLORSPEC converted{};
  if (RIPConvertCLRToImageType(rs ? rs->color_info : nullptr, &converted, dst, color) == 0) return 0;
  TintColor tint;
  if (!TintColorFor(*dst, converted, tint)) return 1;
  // The casts lose nothing: the overlap found above bounds each difference by the sizes of the two
  // images. With x = 10 and gx = 4 the offset is -6, so destination pixel 12 reads grey pixel 6.
  const TintBlock block{area, std::int32_t(gx - x), std::int32_t(gy - y)};
  return DispatchImageType(dst->type, int32_t{0}, [&](auto type) -> int32_t {
    if constexpr (kTintedTypes.Has(type)) {
      return TintDirect<type>(*dst, *grey, block, tint, strength) ? 1 : 0;
    } else {
      return 0;  // TintColorFor refused it
    }
  });
}

// Bit c of the mask keeps channel c; a clear bit zeroes it. Types without maskable channels leave
// at the first test as a success.
int32_t TintInPlace(_rimage& image, std::uint32_t channel_mask) {
  if (ChannelMaskCoversAll(image, channel_mask)) return 1;
  const ImageTypeFacts& facts = *FindImageType(image.type);
  const bool wide = facts.SampleBytes() == 2;
  const int channels = facts.channels;
  // One pixel's worth of AND bytes. Mask 5 on a 24-bit RGB image gives FF 00 FF; on a 48-bit one
  // each of these bytes is doubled.
  std::uint8_t keep[8] = {};
  for (int c = 0; c < channels; ++c) {
    const std::uint8_t on = (channel_mask >> c) & 1 ? 0xFF : 0;
    keep[wide ? 2 * c : c] = on;
    if (wide) keep[2 * c + 1] = on;
  }
  const std::int32_t pixel_bytes = PixelBits(image) / 8;
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(image, whole, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = piece.Row(y);
      const std::int64_t bytes = std::int64_t{piece.Width()} * pixel_bytes;
      // A row piece starts on a whole pixel, so the remainder picks the byte within the pixel.
      for (std::int64_t i = 0; i < bytes; ++i) row[i] &= keep[i % pixel_bytes];
    }
  }
  // The loop yields no result of its own, so the walk is asked afterwards; pixels already masked
  // stay so on failure.
  return walk.Succeeded() ? 1 : 0;
}

}  // namespace

// Bits above the type's channels are ignored: with three channels all is 7, and a mask of 15
// covers it. Types outside the set answer true, as there is nothing to clear.
bool ChannelMaskCoversAll(const _rimage& image, std::uint32_t channel_mask) {
  if (!kMaskedTypes.Has(image.type)) return true;
  const std::uint32_t all = (std::uint32_t{1} << FindImageType(image.type)->channels) - 1;
  return (channel_mask & all) == all;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPTintImageWithGRAYImage(_tag_RS* rs, _rimage* destination, int32_t x, int32_t y,
                                                     _rimage* grey, int32_t gx, int32_t gy, int32_t width,
                                                     int32_t height, const CLR_COLORSPEC* color,
                                                     uint8_t strength, int32_t direct) {
  return rip::Door<int32_t>(0, [&] {
    return rip::Tint(rs, destination, x, y, grey, gx, gy, width, height, color, strength, direct != 0);
  });
}

extern "C" RIP_API int32_t RIPTintInPlace(_rimage* image, uint32_t channel_mask) {
  return rip::Door<int32_t>(0, [&] { return image ? rip::TintInPlace(*image, channel_mask) : 0; });
}
