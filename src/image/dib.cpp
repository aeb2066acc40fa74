// Packed DIBs: images over a DIB's bits, copies into and out of them, and the reader of 16-
// and 32-bit DIBs.
#include "rip/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_record.h"
#include "image/pixel_copy.h"
#include "rip/convert.h"
#include "rip/rop.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCoreHeaderBytes = 12;
// The compression value that puts three 32-bit channel masks, red, green and blue, between the
// header and the pixels.
constexpr std::uint32_t kBitFields = 3;

// Copied bytewise because a DIB pointer and the fields in it need not be aligned for a 32-bit
// read.
std::uint32_t ReadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// What the header says, every length checked against the bytes given.
struct DibLayout {
  std::uint32_t header_bytes;
  std::int32_t width;
  std::int32_t height;  // negative: rows stored top-down
  std::uint32_t bits;   // bit count times planes
  std::uint32_t compression;
  std::int32_t x_per_metre, y_per_metre;
  std::uint32_t colors;       // entries of the colour table
  std::uint32_t entry_bytes;  // 4, or 3 after a 12-byte header
  std::uint64_t pixels;       // offset of the pixel bits
  std::uint32_t stride;
};

// Every reader of a DIB goes through here first, so later code may index the header, colour table
// and rows without checking lengths again. `out` is written only on success.
bool ReadLayout(const std::uint8_t* dib, std::uint64_t size, DibLayout& out) {
  if (!dib || size < 4) return false;
  DibLayout d{};
  d.header_bytes = ReadU32(dib);
  if (d.header_bytes == kCoreHeaderBytes) {
    if (size < kCoreHeaderBytes) return false;
    d.width = ReadU16(dib + 4);
    // The short header's height is a signed 16-bit field; the cast keeps a negative one negative
    // when it is widened.
    d.height = std::int16_t(ReadU16(dib + 6));
    // The cast makes the product unsigned: two 16-bit values would otherwise be promoted to int,
    // and 65535 x 65535 overflows that.
    d.bits = std::uint32_t(ReadU16(dib + 8)) * ReadU16(dib + 10);
    d.entry_bytes = 3;
  } else {
    // Longer headers begin like the 40-byte one.
    if (d.header_bytes < kInfoHeaderBytes || size < d.header_bytes) return false;
    d.width = std::int32_t(ReadU32(dib + 4));
    d.height = std::int32_t(ReadU32(dib + 8));
    d.bits = std::uint32_t(ReadU16(dib + 12)) * ReadU16(dib + 14);
    d.compression = ReadU32(dib + 16);
    d.x_per_metre = std::int32_t(ReadU32(dib + 24));
    d.y_per_metre = std::int32_t(ReadU32(dib + 28));
    d.colors = ReadU32(dib + 32);
    d.entry_bytes = 4;
  }
  // INT32_MIN is refused because its negation does not fit in 32 bits, and CreateImageFromDibNew
  // negates a top-down height.
  if (d.width < 1 || d.height == 0 || d.height == INT32_MIN || d.bits < 1 || d.bits > 32) return false;
  if (d.bits <= 8) {
    // A count of 0 stands for a full table: 256 entries at 8 bits, 16 at 4 bits.
    if (d.colors == 0) d.colors = 1u << d.bits;
    if (d.colors > (1u << d.bits)) return false;
  } else if (d.colors > 256) {
    return false;
  }
  // The 12-byte header has no image size field, so 0 is used, which also means "not given" in the
  // longer headers.
  const std::uint32_t image_size = d.header_bytes == kCoreHeaderBytes ? 0 : ReadU32(dib + 20);
  const std::int64_t rows = std::abs(std::int64_t{d.height});
  const std::int64_t row_bytes = (std::int64_t{d.bits} * d.width + 7) / 8;
  // A stride held in 32 bits keeps rows x stride well inside 64 bits.
  if (row_bytes > INT32_MAX - 3) return false;
  // Rows are normally padded to 4 bytes. If the header's image size is too small for that, padding
  // to 2 bytes is tried instead. Three 24-bit pixels take 9 bytes, so 12 padded; two such rows
  // need 24, but a stated size of 20 selects a stride of 10.
  std::int64_t stride = (row_bytes + 3) & ~std::int64_t{3};
  if (image_size != 0 && rows * stride > image_size) {
    stride = (row_bytes + 1) & ~std::int64_t{1};
    if (rows * stride > image_size) return false;
  }
  d.stride = std::uint32_t(stride);
  // The pixels follow the header and the colour table, which even a DIB above 8 bits may carry.
  d.pixels = std::uint64_t(d.header_bytes) + std::uint64_t(d.colors) * d.entry_bytes;
  if ((d.bits == 16 || d.bits == 32) && d.compression == kBitFields) d.pixels = d.header_bytes + 12;
  // The offset is tested first so that size - d.pixels cannot wrap below zero.
  if (d.pixels > size || std::uint64_t(rows) * d.stride > size - d.pixels) return false;
  out = d;
  return true;
}

// The colour table as a palette of its own.
PaletteHandle TablePalette(const std::uint8_t* dib, const DibLayout& d) {
  // Meant for depths up to 8 bits, where the count is at most 256 and so fits the 16-bit argument
  // below.
  const std::uint32_t n = std::min(d.colors, 1u << d.bits);
  PaletteHandle palette(RIPCreatePalette(kPaletteColor, std::int16_t(n)));
  if (!palette) return nullptr;
  const std::uint8_t* table = dib + d.header_bytes;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* e = table + std::size_t(i) * d.entry_bytes;
    // Takes the first three bytes of an entry in table order; the fourth byte of a 4-byte entry is
    // dropped.
    palette->entries[i] = RPALETTEENTRY{e[0], e[1], e[2]};
  }
  // Done once the entries are in place, because the copying and creating code below tests the
  // palette for a grey ramp by its type.
  RIPDeterminePaletteType(palette.get());
  return palette;
}

// Accepts the two colours in either order; CopyWithoutConversion sorts out which index is white.
bool IsBlackWhite(const RPALETTE& palette) {
  if (palette.count != 2) return false;
  auto is = [](const RPALETTEENTRY& e, std::uint8_t v) { return e.red == v && e.green == v && e.blue == v; };
  return (is(palette.entries[0], 0) && is(palette.entries[1], 255)) ||
         (is(palette.entries[0], 255) && is(palette.entries[1], 0));
}

// An image over the DIB's pixel bits, as the lenient creators make it.
_rimage* ImageOverDib(std::uint8_t* dib, std::uint64_t size, bool owned) {
  DibLayout d;
  // A top-down DIB is refused: the image's row 0 is the bottom one, and the wrapper uses the
  // stored rows as they lie.
  if (!ReadLayout(dib, size, d) || d.height < 0) return nullptr;
  // Unsigned arithmetic, so an outsized resolution wraps instead of overflowing a signed integer.
  // 2835 pixels per metre gives 2835000.
  const std::uint32_t hres = std::uint32_t(d.x_per_metre) * 1000u,
                      vres = std::uint32_t(d.y_per_metre) * 1000u;
  PaletteHandle palette;
  ImageHandle image;
  if (d.bits == 1 || d.bits == 4 || d.bits == 8) {
    palette = TablePalette(dib, d);
    if (!palette) return nullptr;
    image.reset(
        RIPCreatePalettedImageHeader(palette.get(), d.width, d.height, d.bits, 1, hres, vres, nullptr));
    if (!image) return nullptr;
    // Ownership passes to the image in two steps: the handle lets go of the palette, and the
    // cleared flag makes the image answerable for it. Doing only one of them would leak the
    // palette or free it twice.
    palette.release();
    image->flags &= ~std::uint32_t{kImagePaletteNotOwned};
  } else if (d.bits == 24) {
    image.reset(RIPCreateImageHeader(kImageRgb24, d.width, d.height, hres, vres, nullptr));
  }
  if (!image) return nullptr;
  // The stride found by ReadLayout replaces the header's own, as the DIB's rows may be padded to 2
  // bytes. It is set before the buffer is attached.
  image->bytes_per_line = d.stride;
  if (!AttachImageBuffer(*image, dib + d.pixels, owned)) return nullptr;
  // The pixels lie inside the DIB's block, so an owning image must remember the start of the
  // block, not the first pixel, as the address to free.
  if (owned) image->start_buffer = dib;
  return image.release();
}

// Reads one channel of a 16- or 32-bit value through its mask.
struct Channel {
  // Set must succeed before Of is called, since it fills in all that Of reads. For the mask 0x7E0
  // the shift is 5 and the width 6.
  std::uint32_t mask;
  int shift;
  int width;
  std::uint8_t table[128];  // for widths below 8

  // An empty mask is refused, as counting the trailing zeros of 0 is undefined. The width covers
  // only the run of ones that starts at the lowest set bit, and the test against 32 keeps the
  // shift in range for a mask reaching bit 31.
  bool Set(std::uint32_t m) {
    if (m == 0) return false;
    mask = m;
    shift = __builtin_ctz(m);
    width = 0;
    while (shift + width < 32 && (m >> (shift + width)) & 1) ++width;
    if (width < 8) {
      const std::uint32_t top = (1u << width) - 1;
      // Spreads a narrow channel over 0 to 255, rounding down: in 5 bits, 31 becomes 255 and 16
      // becomes 16 x 255 / 31 = 131.
      for (std::uint32_t v = 0; v <= top; ++v) table[v] = std::uint8_t(v * 255 / top);
    }
    return true;
  }
  std::uint8_t Of(std::uint32_t value) const {
    const std::uint32_t v = (value & mask) >> shift;
    // A wide channel keeps its top 8 bits: 1023 in 10 bits becomes 255.
    if (width > 8) return std::uint8_t(v >> (width - 8));
    if (width == 8) return std::uint8_t(v);
    // A mask with gaps can leave bits above the counted width; cutting them off keeps the index
    // inside the table.
    return table[v & ((1u << width) - 1)];
  }
};

// Unpacks 16- and 32-bit pixels straight into a 24-bit image of exactly the DIB's size; unlike the
// wrapper route it neither crops nor accepts other depths.
bool ReadPackedDib(_rimage& image, const std::uint8_t* dib, const DibLayout& d) {
  const std::int64_t rows = std::abs(std::int64_t{d.height});
  if (image.planes * image.bits_per_plane != 24 || image.width != d.width || image.height != rows)
    return false;
  std::uint32_t masks[3];
  if (d.compression == kBitFields) {
    // ReadLayout counted these 12 bytes into the pixel offset, so they lie within the given size.
    for (int i = 0; i < 3; ++i) masks[i] = ReadU32(dib + d.header_bytes + 4 * i);
  } else if (d.compression == 0) {
    if (d.bits == 16) {
      // Without masks of its own a 16-bit DIB has 5 bits per channel, red highest, and its top bit
      // goes unread.
      masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  } else {
    return false;
  }
  Channel red, green, blue;
  if (!red.Set(masks[0]) || !green.Set(masks[1]) || !blue.Set(masks[2])) return false;
  const int pixel_bytes = int(d.bits / 8);
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(image, whole, kLockWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      // Image row 0 is the bottom row. A positive height stores the bottom row first, so the
      // numbers agree; with 10 top-down rows, image row 0 is stored row 9.
      const std::int64_t stored_row = d.height > 0 ? y : rows - 1 - y;
      const std::uint8_t* from =
          dib + d.pixels + stored_row * d.stride + std::int64_t(piece.rect.left) * pixel_bytes;
      std::uint8_t* to = piece.Row(y);
      for (std::int32_t i = 0; i < piece.Width(); ++i, from += pixel_bytes, to += 3) {
        const std::uint32_t v = pixel_bytes == 2 ? ReadU16(from) : ReadU32(from);
        // Image pixels are blue first, whatever order the masks have in the DIB.
        to[0] = blue.Of(v);
        to[1] = green.Of(v);
        to[2] = red.Of(v);
      }
    }
  }
  return walk.Succeeded();
}

// Copies between an image and a wrapper over a DIB where no conversion is needed: equal
// kinds, or the black-and-white and grey images made from a two-colour or grey-ramp table.
// False where the two need converting.
bool CopyWithoutConversion(_rimage& dst, _rimage& src, _rimage& image, _rimage& wrapper) {
  // The same two images are named twice: dst and src give the direction, image and wrapper tell
  // which one lies over the DIB. The copy covers the area common to both, from the origin.
  const std::int32_t w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
  if (ImageTypesCompatible(&image, &wrapper)) return CopySameFormatPixels(dst, 0, 0, src, 0, 0, w, h);
  // The special cases below only hold for reading a DIB; writing into one needs equal kinds or a
  // conversion.
  if (&dst != &image || !wrapper.palette) return false;
  if (image.type == kImageGray8 && !image.palette && wrapper.bits_per_plane == 8 &&
      wrapper.palette->type == kPaletteGrayRamp)
    return CopySameFormatPixels(dst, 0, 0, src, 0, 0, w, h);
  if (image.type == kImageBlackWhite1 && wrapper.bits_per_plane == 1 && IsBlackWhite(*wrapper.palette)) {
    if (!CopySameFormatPixels(dst, 0, 0, src, 0, 0, w, h)) return false;
    // A table of white, then black: index 0 is white, a set bit of the image.
    if (wrapper.palette->entries[0].red == 255) {
      // Inverts just the w by h pixels copied above, so the rest of a larger image keeps its
      // contents. Testing one channel of entry 0 is enough, since IsBlackWhite has already vouched
      // for both entries.
      const CLR_COLORSPEC any{kColorModelBlackWhite, kColorSpecFormat, 0, 0, {}};
      return RIPScanlineROP(nullptr, &dst, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr, &any,
                            std::uint32_t{kRopInvertDestination} | kBlitIgnoreDestinationCoverage) == 1;
    }
    return true;
  }
  return false;
}

// Copies where the kinds allow it, and converts between the types otherwise.
bool CopyOrConvert(_rimage& dst, _rimage& src, _rimage& image, _rimage& wrapper) {
  if (CopyWithoutConversion(dst, src, image, wrapper)) return true;
  // For compatible types, a false result above means that the copy itself failed, so there is
  // nothing a conversion could mend.
  if (ImageTypesCompatible(&image, &wrapper)) return false;
  const std::int32_t w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
  return RIPConvertImageToImage(nullptr, &dst, 0, 0, &src, 0, 0, w, h) == 1;
}

std::int32_t CopyDibToImage(_rimage& image, const std::uint8_t* dib, std::uint64_t size) {
  DibLayout d;
  if (!ReadLayout(dib, size, d)) return 0;
  // These depths never get a wrapper from ImageOverDib, so they are read directly, and top-down
  // rows are accepted for them alone.
  if (d.bits == 16 || d.bits == 32) return ReadPackedDib(image, dib, d) ? 1 : 0;
  // The wrapper only reads the DIB.
  ImageHandle wrapper(ImageOverDib(const_cast<std::uint8_t*>(dib), size, false));
  if (!wrapper) return 0;
  return CopyOrConvert(image, *wrapper, image, *wrapper) ? 1 : 0;
}

_rimage* CreateImageFromDibNew(const std::uint8_t* dib, std::uint64_t size) {
  DibLayout d;
  if (!ReadLayout(dib, size, d)) return nullptr;
  // The same scaling as in ImageOverDib, so a copy and a wrapper of one DIB get the same
  // resolution.
  const std::uint32_t hres = std::uint32_t(d.x_per_metre) * 1000u,
                      vres = std::uint32_t(d.y_per_metre) * 1000u;
  const std::int32_t height = d.height < 0 ? -d.height : d.height;
  ImageHandle image;
  if (d.bits == 1 || d.bits == 2 || d.bits == 4 || d.bits == 8) {
    PaletteHandle palette = TablePalette(dib, d);
    if (!palette) return nullptr;
    // This depends on the colours, not the depth: an 8-bit DIB whose table has just black and
    // white also becomes a 1-bit image, and CopyDibToImage then converts its pixels.
    if (IsBlackWhite(*palette)) {
      image.reset(RIPCreateImageEx(kImageBlackWhite1, d.width, height, hres, vres, kImageStorageOneBlock,
                                   nullptr, 0));
    } else if (palette->type == kPaletteGrayRamp && d.bits == 8) {
      image.reset(
          RIPCreateImageEx(kImageGray8, d.width, height, hres, vres, kImageStorageOneBlock, nullptr, 0));
    } else {
      image.reset(RIPCreatePalettedImageEx(palette.get(), d.width, height, d.bits, 1, hres, vres,
                                           kImageStorageOneBlock, nullptr, 0));
      // The image takes the palette over only once it exists; if its creation fails, the handle
      // still frees the palette. In the two branches above the handle frees it in any case.
      if (image) {
        palette.release();
        image->flags &= ~std::uint32_t{kImagePaletteNotOwned};
      }
    }
  } else if (d.bits == 16 || d.bits == 24 || d.bits == 32) {
    image.reset(
        RIPCreateImageEx(kImageRgb24, d.width, height, hres, vres, kImageStorageOneBlock, nullptr, 0));
  }
  // A failed copy also discards the new image through its handle, so the caller never gets a
  // half-filled one.
  if (!image || !CopyDibToImage(*image, dib, size)) return nullptr;
  return image.release();
}

// The DIB's header and colour table must be filled in beforehand, since they fix the size, depth
// and palette that the pixels are written in. DIBs that ImageOverDib cannot wrap, such as 16-bit,
// 32-bit and top-down ones, answer 0.
std::int32_t CopyImageToDib(std::uint8_t* dib, std::uint64_t size, _rimage& image) {
  ImageHandle wrapper(ImageOverDib(dib, size, false));
  if (!wrapper) return 0;
  return CopyOrConvert(*wrapper, image, image, *wrapper) ? 1 : 0;
}

}  // namespace
}  // namespace rip

using rip::Door;

// On success the image owns the whole DIB block, so the caller must not free it as well.
extern "C" RIP_API _rimage* RIPCreateImageFromDIB(uint8_t* dib, uint64_t dib_bytes) {
  return Door<_rimage*>(nullptr, [&] { return rip::ImageOverDib(dib, dib_bytes, true); });
}

// The image borrows the DIB: the caller keeps ownership and must keep the block alive as long as
// the image is in use.
extern "C" RIP_API _rimage* RIPCreateImagePtrToDIB(uint8_t* dib, uint64_t dib_bytes) {
  return Door<_rimage*>(nullptr, [&] { return rip::ImageOverDib(dib, dib_bytes, false); });
}

// The pixels are copied into storage of the image's own, so the DIB may be freed after the call.
extern "C" RIP_API _rimage* RIPCreateImageFromDIB_New(const uint8_t* dib, uint64_t dib_bytes) {
  return Door<_rimage*>(nullptr, [&] { return rip::CreateImageFromDibNew(dib, dib_bytes); });
}

extern "C" RIP_API int32_t RIPCopyDIBtoImage(_tag_RS* rs, _rimage* image, const uint8_t* dib,
                                             uint64_t dib_bytes) {
  return Door<int32_t>(0, [&] { return image && dib ? rip::CopyDibToImage(*image, dib, dib_bytes) : 0; });
}

extern "C" RIP_API int32_t RIPCopyImagetoDIB(_tag_RS* rs, uint8_t* dib, uint64_t dib_bytes, _rimage* image) {
  return Door<int32_t>(0, [&] { return image && dib ? rip::CopyImageToDib(dib, dib_bytes, *image) : 0; });
}
