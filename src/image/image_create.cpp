// The image creators and RIPDestroyImage.
#include "image/image_create.h"

#include <cstring>

#include "core/door.h"
#include "core/image_types.h"
#include "core/rle_runs.h"
#include "image/color_spec.h"
#include "platform/allocation.h"
#include "rip/mask.h"
#include "tiles/image_storage.h"

namespace rip {
namespace {

// The types a plain creator makes; 10 only comes from the paletted creators and 16 only
// from RIPCreateCompatibleImageEx.
bool IsCreatableType(std::int32_t type) {
  return IsRecordImageType(type) && type != kImagePaletted && type != kImagePalettedShared8;
}

// A palette may be shorter than the depth allows but not longer: 4 bits take 1 to 16 entries, and
// 17 are refused. Only a single plane of 1, 4 or 8 bits is accepted.
bool PaletteFitsDepth(const RPALETTE* palette, std::uint32_t bits, std::uint32_t planes) {
  if (!palette || planes != 1 || (bits != 1 && bits != 4 && bits != 8)) return false;
  return palette->count >= 1 && palette->count <= (1 << bits);
}

// The argument rules shared by every creator with storage.
bool StorageArgumentsAllowed(bool has_fill, std::uintptr_t load_value, std::uint32_t storage) {
  if (has_fill && load_value) return false;
  if (load_value) return storage == kImageStorageTiled;
  return storage == kImageStorageTiled || storage == kImageStorageOneBlock;
}

// Last step of the creators with storage. It takes the record over by handle, so if the tiles
// cannot be made the record is destroyed here and the caller has nothing to clean up.
_rimage* GiveStorage(ImageHandle image, std::uint32_t storage, const CLR_COLORSPEC* color,
                     std::uintptr_t load_value) {
  if (!CreateImageTiles(*image, storage, color, load_value)) return nullptr;
  // A new block comes from the heap as it is; blank pixels are 0, as in new tiles.
  if (image->memory_type == kMemoryOwnedBlock && !color)
    std::memset(image->tiles[0][0].data, 0, image->data_size);
  return image.release();
}

// The image borrows the caller's palette, which must therefore outlive it. CreateWithNewPalette
// turns the loan into ownership afterwards.
_rimage* CreatePaletted(RPALETTE* palette, std::int32_t width, std::int32_t height, std::uint32_t bits,
                        std::uint32_t planes, std::uint32_t hres, std::uint32_t vres, std::uint32_t storage,
                        const CLR_COLORSPEC* fill, std::uintptr_t load_value, WAppColorInfo* info) {
  if (!StorageArgumentsAllowed(fill != nullptr, load_value, storage)) return nullptr;
  if (!PaletteFitsDepth(palette, bits, planes)) return nullptr;
  ImageHandle image = NewImageRecord(kImagePaletted, width, height, bits, hres, vres);
  if (!image) return nullptr;
  // The flag is set before the palette is attached and before the steps that can fail. Destroying
  // the record on an early return then leaves the caller's palette alone.
  image->flags = kImagePaletteNotOwned;
  image->palette = palette;
  CLR_COLORSPEC index{};
  // The conversion is given the record itself, so the palette has to be attached by now.
  if (fill && !ConvertColorSpecForImage(info, index, *image, *fill)) return nullptr;
  return GiveStorage(std::move(image), storage, fill ? &index : nullptr, load_value);
}

// Makes the palette first, lends it to CreatePaletted and passes ownership on only once an image
// exists. At each moment there is one owner: the handle until then, the image afterwards.
_rimage* CreateWithNewPalette(PALETTETYPE palette_type, std::int16_t entries, std::uint32_t bits,
                              std::int32_t width, std::int32_t height, std::uint32_t hres, std::uint32_t vres,
                              std::uint32_t storage, const CLR_COLORSPEC* fill, std::uintptr_t load_value,
                              WAppColorInfo* info) {
  PaletteHandle palette(RIPCreatePalette(palette_type, entries));
  if (!palette) return nullptr;
  _rimage* image =
      CreatePaletted(palette.get(), width, height, bits, 1, hres, vres, storage, fill, load_value, info);
  if (!image) return nullptr;
  // From here to the end nothing can fail. Releasing the handle and clearing the flag belong
  // together: without the release the palette would be destroyed under the image, and without the
  // cleared flag it would never be destroyed with it.
  palette.release();
  image->flags &= ~std::uint32_t{kImagePaletteNotOwned};
  return image;
}

// Shared creator for images that are given no palette by the caller. Two of the type values it
// takes are requests rather than pixel types, and they end as paletted images with a new palette
// of their own.
_rimage* CreateImage(std::int32_t type, std::int32_t width, std::int32_t height, std::uint32_t hres,
                     std::uint32_t vres, std::uint32_t storage, const CLR_COLORSPEC* fill,
                     std::uintptr_t load_value, WAppColorInfo* info) {
  // This comes before the argument check, so for this type a fill colour next to a load value is
  // not refused.
  if (type == kImageCmyk64) fill = nullptr;  // no colour model describes its pixels
  if (!StorageArgumentsAllowed(fill != nullptr, load_value, storage)) return nullptr;
  // The two requests must be handled before IsCreatableType, which judges stored types. The entry
  // counts fit their depths: 236 of at most 256 at 8 bits, and 16 of 16 at 4 bits.
  if (type == kImageCreatePaletted8) {
    return CreateWithNewPalette(kPaletteDisplay, 236, 8, width, height, hres, vres, storage, fill, load_value,
                                info);
  }
  if (type == kImageCreatePaletted4) {
    return CreateWithNewPalette(kPaletteStandard16, 16, 4, width, height, hres, vres, storage, fill,
                                load_value, info);
  }
  if (!IsCreatableType(type)) return nullptr;
  ImageHandle image =
      NewImageRecord(IMAGETYPE(type), width, height, std::uint32_t(FindImageType(type)->bits), hres, vres);
  if (!image) return nullptr;
  CLR_COLORSPEC color{};
  // The fill colour arrives in the caller's colour model and is converted for this image's type
  // before storage is made. A colour that cannot be converted fails the whole creation.
  if (fill && !ConvertToImageModel(info, color, *image, *fill)) return nullptr;
  return GiveStorage(std::move(image), storage, fill ? &color : nullptr, load_value);
}

// Makes a record without storage of its own. Callers pass the result of NewImageRecord straight
// in, so a null image is expected here. The size limit for one block holds even without a buffer,
// since one may be attached later.
_rimage* CreateHeader(ImageHandle image, std::uint8_t* buffer) {
  if (!image || image->data_size > kMaxBlockBytes) return nullptr;
  image->memory_type = kMemoryExternalBlock;
  // The buffer is attached as not owned, so it remains the host's to free.
  if (buffer) AttachImageBuffer(*image, buffer, false);
  return image.release();
}

}  // namespace

// Every creator here gets its record from this function. Sizes are worked out in 64 bits and
// checked before anything is allocated, so the casts to 32 bits below lose nothing.
ImageHandle NewImageRecord(IMAGETYPE type, std::int32_t width, std::int32_t height, std::uint32_t bits,
                           std::uint32_t hres, std::uint32_t vres) {
  if (width < 1 || height < 1 || bits < 1) return nullptr;
  const std::int64_t bytes_per_line = BytesPerLine(bits, width);
  const std::int64_t data_size = bytes_per_line * height;
  // The record holds the data size in 32 unsigned bits; a row stays within a signed stride.
  if (bytes_per_line > INT32_MAX || data_size > UINT32_MAX) return nullptr;
  // The zeroed memory matters: palette, alpha image, mask and tiles start as null and the flags as
  // 0, so the handle can destroy the record at whatever stage a creator gives up.
  ImageHandle image(static_cast<_rimage*>(Calloc(1, sizeof(_rimage))));
  if (!image) return nullptr;
  image->type = type;
  image->compression_type = 1;
  image->width = width;
  image->height = height;
  image->planes = 1;
  image->bits_per_plane = bits;
  image->bytes_per_line = std::uint32_t(bytes_per_line);
  image->data_size = std::uint32_t(data_size);
  image->horizontal_resolution = hres;
  image->vertical_resolution = vres;
  // Rectangle edges are inclusive and ordered left, top, right, bottom: 100 x 80 pixels give 0,
  // 79, 99, 0.
  image->clip_rect = RRECT{0, height - 1, width - 1, 0};
  image->memory_type = kMemoryExternalBlock;
  image->min_value = 0.0f;
  image->max_value = 1.0f;
  return image;
}

_rimage* CreateCompatibleImageOfSize(const _rimage* image, std::int32_t width, std::int32_t height) {
  if (!image) return nullptr;
  // The presence of a palette decides, not the type: the paletted path gives an image of type
  // kImagePaletted, which borrows the palette of `image`.
  if (image->palette) {
    return CreatePaletted(image->palette, width, height, image->bits_per_plane, image->planes,
                          image->horizontal_resolution, image->vertical_resolution, kImageStorageTiled,
                          nullptr, 0, nullptr);
  }
  return CreateImage(image->type, width, height, image->horizontal_resolution, image->vertical_resolution,
                     kImageStorageTiled, nullptr, 0, nullptr);
}

namespace {

// A header of `bits_per_plane` x `planes` pixels of `type` over a host buffer, the palette shared.
ImageHandle WrapBuffer(IMAGETYPE type, std::uint32_t planes, std::uint32_t bits_per_plane, RPALETTE* palette,
                       std::uint8_t* buffer, std::uint32_t stride, std::int32_t width, std::int32_t height) {
  const std::uint32_t bits = planes * bits_per_plane;
  ImageHandle header = NewImageRecord(type, width, height, bits, 0, 0);
  // The stride is compared with the packed row, not with the record's own row length: 5 pixels of
  // 24 bits need 15 bytes, and a host that packs its rows that tightly is accepted.
  if (!header || stride < (std::int64_t{bits} * width + 7) / 8) return nullptr;
  // The product is tested in 64 bits before it is stored in the 32-bit data size below.
  if (std::int64_t{stride} * height > kMaxBlockBytes) return nullptr;
  header->planes = planes;
  header->bits_per_plane = bits_per_plane;
  header->palette = palette;
  // Set whether or not there is a palette. A shared one belongs to another image and must survive
  // this short-lived header.
  header->flags = kImagePaletteNotOwned;
  header->bytes_per_line = stride;
  header->data_size = stride * std::uint32_t(height);
  if (!AttachImageBuffer(*header, buffer, false)) return nullptr;
  return header;
}

}  // namespace

// The palette is borrowed from `like`, so the header must not outlive that image or a change of
// its palette.
ImageHandle WrapHostBuffer(const _rimage& like, std::uint8_t* buffer, std::uint32_t stride,
                           std::int32_t width, std::int32_t height) {
  ImageHandle header =
      WrapBuffer(like.type, like.planes, like.bits_per_plane, like.palette, buffer, stride, width, height);
  if (!header) return nullptr;
  // The value range is carried over so that the buffer's record describes its samples just as the
  // image does.
  header->min_value = like.min_value;
  header->max_value = like.max_value;
  return header;
}

ImageHandle WrapHostBuffer(IMAGETYPE type, std::uint8_t* buffer, std::uint32_t stride, std::int32_t width,
                           std::int32_t height) {
  const ImageTypeFacts* facts = FindImageType(type);
  // Paletted types are refused because this form has no palette to give the record.
  if (!facts || !facts->in_records || type == kImagePaletted || type == kImagePalettedShared8) return nullptr;
  return WrapBuffer(type, 1, std::uint32_t(facts->bits), nullptr, buffer, stride, width, height);
}

}  // namespace rip

using rip::Door;

// A null buffer is allowed and gives a header without tiles, which DuplicateHeader uses to put in
// those of another image.
extern "C" RIP_API _rimage* RIPCreateImageHeader(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres,
                                                 uint32_t vres, uint8_t* buffer) {
  return Door<_rimage*>(nullptr, [&]() -> _rimage* {
    if (!rip::IsCreatableType(type)) return nullptr;
    return rip::CreateHeader(
        rip::NewImageRecord(type, width, height, std::uint32_t(rip::FindImageType(type)->bits), hres, vres),
        buffer);
  });
}

// Neither the palette nor the buffer changes hands: the header is marked as not owning either, and
// both must stay valid while it uses them.
extern "C" RIP_API _rimage* RIPCreatePalettedImageHeader(RPALETTE* palette, int32_t width, int32_t height,
                                                         uint32_t bits, uint32_t planes, uint32_t hres,
                                                         uint32_t vres, uint8_t* buffer) {
  return Door<_rimage*>(nullptr, [&]() -> _rimage* {
    // Checked before the record is made, so a missing palette or an unsupported depth costs no
    // allocation.
    if (!rip::PaletteFitsDepth(palette, bits, planes)) return nullptr;
    rip::ImageHandle image = rip::NewImageRecord(kImagePaletted, width, height, bits, hres, vres);
    if (!image) return nullptr;
    image->flags = kImagePaletteNotOwned;
    image->palette = palette;
    return rip::CreateHeader(std::move(image), buffer);
  });
}

// `color_info` serves only to convert the fill colour and has no effect without one.
extern "C" RIP_API _rimage* RIPCreateImageEx2(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres,
                                              uint32_t vres, IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                              uintptr_t load_value, WAppColorInfo* color_info) {
  return Door<_rimage*>(nullptr, [&] {
    return rip::CreateImage(type, width, height, hres, vres, storage, fill, load_value, color_info);
  });
}

extern "C" RIP_API _rimage* RIPCreateImageEx(IMAGETYPE type, int32_t width, int32_t height, uint32_t hres,
                                             uint32_t vres, IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                             uintptr_t load_value) {
  return RIPCreateImageEx2(type, width, height, hres, vres, storage, fill, load_value, nullptr);
}

// The palette stays the caller's, and destroying the image does not destroy it.
extern "C" RIP_API _rimage* RIPCreatePalettedImageEx2(RPALETTE* palette, int32_t width, int32_t height,
                                                      uint32_t bits, uint32_t planes, uint32_t hres,
                                                      uint32_t vres, IMAGESTORAGE storage,
                                                      const CLR_COLORSPEC* fill, uintptr_t load_value,
                                                      WAppColorInfo* color_info) {
  return Door<_rimage*>(nullptr, [&] {
    return rip::CreatePaletted(palette, width, height, bits, planes, hres, vres, storage, fill, load_value,
                               color_info);
  });
}

extern "C" RIP_API _rimage* RIPCreatePalettedImageEx(RPALETTE* palette, int32_t width, int32_t height,
                                                     uint32_t bits, uint32_t planes, uint32_t hres,
                                                     uint32_t vres, IMAGESTORAGE storage,
                                                     const CLR_COLORSPEC* fill, uintptr_t load_value) {
  return RIPCreatePalettedImageEx2(palette, width, height, bits, planes, hres, vres, storage, fill,
                                   load_value, nullptr);
}

// Unlike CreateCompatibleImageOfSize, this keeps the type of a grey image that carries a palette,
// and it lets the caller choose storage, fill colour and load value.
extern "C" RIP_API _rimage* RIPCreateCompatibleImageEx(const _rimage* image, int32_t width, int32_t height,
                                                       IMAGESTORAGE storage, const CLR_COLORSPEC* fill,
                                                       uintptr_t load_value, WAppColorInfo* color_info) {
  return Door<_rimage*>(nullptr, [&]() -> _rimage* {
    if (!image) return nullptr;
    const uint32_t hres = image->horizontal_resolution;
    const uint32_t vres = image->vertical_resolution;
    const bool paletted = image->type == kImagePaletted || image->type == kImagePalettedShared8;
    // A paletted type without a palette cannot be reproduced. A grey image may lack one, and then
    // takes the plain path at the end.
    if (paletted && !image->palette) return nullptr;
    if (image->type == kImagePaletted) {
      return rip::CreatePaletted(image->palette, width, height, image->bits_per_plane, image->planes, hres,
                                 vres, storage, fill, load_value, color_info);
    }
    // kImagePalettedShared8 is refused by CreateImage, hence the detour through kImageGray8. A
    // fill colour is therefore converted for a grey image and not for a palette.
    if (image->palette && (image->type == kImagePalettedShared8 || image->type == kImageGray8)) {
      // Made as grey, then given the palette it shares.
      _rimage* copy =
          rip::CreateImage(kImageGray8, width, height, hres, vres, storage, fill, load_value, color_info);
      if (!copy) return nullptr;
      copy->type = image->type;
      copy->palette = image->palette;
      // Without this flag, destroying the copy would destroy the palette that the source image
      // still uses.
      copy->flags |= kImagePaletteNotOwned;
      return copy;
    }
    return rip::CreateImage(image->type, width, height, hres, vres, storage, fill, load_value, color_info);
  });
}

// Destroys the image with all it owns, including its alpha image and mask, so neither may be
// attached to a second image that is destroyed too. Returns 0 and frees nothing for a null image
// or when the library is not running.
extern "C" RIP_API int32_t RIPDestroyImage(_rimage* image) {
  if (!image || !rip::LibraryRunning()) return 0;
  rip::Door([&] {
    if (image->palette && !(image->flags & kImagePaletteNotOwned)) RIPDestroyPalette(image->palette);
    // The alpha image is an image itself, so this call also takes its own palette and attachments.
    // Without one, the recursion ends at the null test.
    RIPDestroyImage(image->alpha);
    RIPDestroyMask(image->mask);
    rip::FreeRLEMask(image->rle_mask);
    rip::FreeImageTiles(*image);
  });
  // The record goes last, since the steps above read their pointers from it.
  rip::Free(image);
  return 1;
}
