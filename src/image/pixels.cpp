// Reading and painting single pixels.
#include "rip/pixels.h"

#include <cstring>

#include "core/door.h"
#include "core/image_types.h"
#include "core/rle_runs.h"
#include "image/color_spec.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/kernel_types.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

bool Inside(const _rimage& image, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

bool InRect(const RRECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// Reads what lies at (x, y) of a locked tile through `read`, or the tile's one colour
// through `solid`; false when the lock or the unlock fails.
template <class Read, class Solid>
bool ReadPixel(_rimage& image, std::int32_t x, std::int32_t y, Read&& read, Solid&& solid) {
  TILE* tile = GetTileRecordAt(&image, x, y);
  if (!tile) return false;
  ScopedTileLock lock(tile, kLockColorSpecRead);
  if (!lock) return false;
  // Exactly one of the two callbacks runs. A tile with a single colour is answered from that
  // colour, and its data is left alone.
  if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
    solid(*color);
  } else {
    const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
    const std::int64_t bit = (x - tile->rect.left) * bits;
    read(tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row + bit / 8, int(bit % 8));
  }
  // The callback has already stored its value when an unlock fails, so callers must go by the
  // result and not by the value.
  return lock.Unlock();
}

// A 1-bit pixel: true when set (white).
bool GetBWPixel(_rimage& image, std::int32_t x, std::int32_t y) {
  bool set = false;
  // Bit 0 is the leftmost pixel and the highest bit of its byte. In 1-bit pixels, column 13 of a
  // tile lies in byte 1 at bit 5, tested with 0x80 >> 5 = 0x04.
  const bool read = ReadPixel(
      image, x, y, [&](const std::uint8_t* p, int bit) { set = (*p & (0x80 >> bit)) != 0; },
      [&](const CLR_COLORSPEC& c) { set = c.components.value != 0; });
  return read && set;
}

// Takes one whole byte and ignores the bit offset. A failed read gives 0, which the caller cannot
// tell from a stored 0.
std::uint8_t Get8BitPixel(_rimage& image, std::int32_t x, std::int32_t y) {
  std::uint8_t value = 0;
  const bool read = ReadPixel(
      image, x, y, [&](const std::uint8_t* p, int) { value = *p; },
      [&](const CLR_COLORSPEC& c) { value = c.components.bytes[0]; });
  return read ? value : 0;
}

// The components are stored blue first, though the arguments run red first.
CLR_COLORSPEC Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  CLR_COLORSPEC spec = MakeColorSpec(kColorModelRgb);
  spec.components.bytes[0] = blue;
  spec.components.bytes[1] = green;
  spec.components.bytes[2] = red;
  return spec;
}

// Grey 8-bit, soft mask, black-and-white and paletted pixels come back as RGB, while the types
// read through RIPSetColorSpecFromPixel start from the image's own colour model. A position
// outside the image gives a blank RGB colour and false.
bool GetPixelColorSpec(CLR_COLORSPEC& out, _rimage& image, std::int32_t x, std::int32_t y) {
  if (!Inside(image, x, y)) {
    out = MakeColorSpec(kColorModelRgb);
    return false;
  }
  switch (image.type) {
    case kImageRgb24:
    case kImageCmyk32:
    case kImageLab24:
    case kImageRgb48:
    case kImageGray16: {
      // Reading into a local keeps the caller's colour untouched when the tile cannot be read.
      CLR_COLORSPEC spec = MakeColorSpec(ColorModelOfType(image.type));
      const bool read = ReadPixel(
          image, x, y, [&](const std::uint8_t* p, int) { RIPSetColorSpecFromPixel(&spec, p); },
          [&](const CLR_COLORSPEC& c) { spec = c; });
      if (!read) return false;
      out = spec;
      return true;
    }
    case kImageGray8:
    case kImageSoftMask8: {
      const std::uint8_t g = Get8BitPixel(image, x, y);
      out = Rgb(g, g, g);
      return true;
    }
    case kImageBlackWhite1: {
      const std::uint8_t v = GetBWPixel(image, x, y) ? 255 : 0;
      out = Rgb(v, v, v);
      return true;
    }
    case kImagePaletted: {
      std::int32_t index = 0;
      if (image.bits_per_plane == 1) {
        index = GetBWPixel(image, x, y) ? 1 : 0;
      } else if (image.bits_per_plane == 8) {
        index = Get8BitPixel(image, x, y);
      } else {
        return false;
      }
      if (!image.palette) return false;
      // A value past the palette's end takes entry 0: with 16 entries, a pixel of 20 is read as 0.
      if (index >= image.palette->count) index = 0;
      const RPALETTEENTRY& e = image.palette->entries[index];
      out = Rgb(e.red, e.green, e.blue);
      return true;
    }
    case kImageCmyk64:
      return true;
    default:
      return false;
  }
}

// 0 refused, 1 painted or left alone by the mask or alpha image.
std::int32_t SetImagePixel(_rimage& image, std::int32_t x, std::int32_t y, const CLR_COLORSPEC& color,
                           std::uint32_t mode) {
  if (!Inside(image, x, y) || !InRect(image.clip_rect, x, y)) return 0;
  // The mask is asked only inside mask_rect. A pixel outside it goes on to be painted, whereas
  // PixelPainter leaves such a pixel alone.
  if (!(mode & kBlitIgnoreDestinationMask) && RIPMaskPresent(&image) && InRect(image.mask_rect, x, y) &&
      !IsRLEMaskPixelOn(image.mask->data, x - image.mask_rect.left, y - image.mask_rect.bottom))
    return 1;
  // The alpha image is a yes-or-no test here: 0 keeps the pixel as it is, and 1 to 255 paint at
  // full strength, because this path passes no coverage to a kernel.
  if (!(mode & kBlitIgnoreDestinationAlpha) && image.alpha && InRect(image.alpha_rect, x, y)) {
    _rimage& alpha = *image.alpha;
    const std::int32_t ax = x - image.alpha_rect.left, ay = y - image.alpha_rect.bottom;
    if (!Inside(alpha, ax, ay)) return 0;
    std::uint8_t value = 0;
    const bool read = ReadPixel(
        alpha, ax, ay, [&](const std::uint8_t* p, int) { value = *p; },
        [&](const CLR_COLORSPEC& c) { value = c.components.bytes[0]; });
    if (!read) return 0;
    if (value == 0) return 1;
  }
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  RopSpanKernel kernel = nullptr;
  // Looked up before a tile of the image is locked, so a code that changes nothing succeeds
  // without touching the pixels.
  switch (LookupRopSpanKernel(image.type, bits, ROPCODE(mode & kBlitRopMask), &kernel)) {
    case RopSlot::kNothingToDo:
      return 1;
    case RopSlot::kNotSupported:
      return 0;
    case RopSlot::kKernel:
      break;
  }
  ROPSPANARGS args{};
  args.palette = image.palette;
  args.color = color;
  args.bytes_per_pixel = std::int32_t(bits / 8);
  TILE* tile = GetTileRecordAt(&image, x, y);
  if (!tile) return 0;
  // A lock for writing alone would not do: a kernel may combine the colour with what is there, and
  // a pixel smaller than a byte shares that byte with neighbours that must survive.
  ScopedTileLock lock(tile, kLockReadWrite);
  if (!lock) return 0;
  const std::int64_t bit = std::int64_t(x - tile->rect.left) * bits;
  args.bit_offset = std::int32_t(bit % 8);
  kernel(args, 1, tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row + bit / 8);
  return lock.Unlock() ? 1 : 0;
}

std::int32_t SetPixelAtCurrentPosition(_tag_RS& rs, _rimage& image, const CLR_COLORSPEC& spec) {
  CLR_COLORSPEC local{};
  if (!ConvertColorSpecForImage(rs.color_info, local, image, spec)) return 0;
  return SetImagePixel(image, rs.current_position.x, rs.current_position.y, local, rs.rop & kBlitRopMask);
}

}  // namespace
}  // namespace rip

using rip::Door;

extern "C" RIP_API int32_t RIPGetPixel(CLR_COLORSPEC* out, _tag_RS* rs, _rimage* image) {
  return Door<int32_t>(0, [&] {
    if (!out) return 0;
    if (!rs || !image) {
      *out = CLR_COLORSPEC{};
      out->format = kColorSpecFormat;
      return 0;
    }
    return rip::GetPixelColorSpec(*out, *image, rs->current_position.x, rs->current_position.y) ? 1 : 0;
  });
}

// Without a render state, (x, y) is read directly. With one, its current position is moved first
// and stays moved after the call, even when the pixel lies outside the image; the pixel is read at
// the position rs then holds.
extern "C" RIP_API int32_t RIPGetPixelAt(CLR_COLORSPEC* out, _tag_RS* rs, _rimage* image, int32_t x,
                                         int32_t y) {
  return Door<int32_t>(0, [&] {
    if (!out) return 0;
    *out = CLR_COLORSPEC{};
    out->format = kColorSpecFormat;
    if (!image) return 0;
    if (!rs) return rip::GetPixelColorSpec(*out, *image, x, y) ? 1 : 0;
    const POINT point{x, y};
    if (!RIPSetCurrentPosition(rs, &point)) return 0;
    return rip::GetPixelColorSpec(*out, *image, rs->current_position.x, rs->current_position.y) ? 1 : 0;
  });
}

extern "C" RIP_API int32_t RIPSetPixel(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* spec) {
  return Door<int32_t>(0, [&] {
    if (!rs || !image || !spec) return 0;
    return rip::SetPixelAtCurrentPosition(*rs, *image, *spec);
  });
}

// The position moves before the colour is converted or the pixel is tested, so a call that paints
// nothing can still leave rs at a new position.
extern "C" RIP_API int32_t RIPSetPixelAt(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* spec, int32_t x,
                                         int32_t y) {
  return Door<int32_t>(0, [&] {
    if (!rs || !image || !spec) return 0;
    const POINT point{x, y};
    if (!RIPSetCurrentPosition(rs, &point)) return 0;
    return rip::SetPixelAtCurrentPosition(*rs, *image, *spec);
  });
}
