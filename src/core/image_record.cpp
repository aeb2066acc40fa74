// The accessors of the image record, and the byte planes and channels of each image type.
#include "core/image_record.h"

#include <cstring>

#include "core/image_types.h"
#include "rip/mask.h"
#include "rip/palette.h"

namespace rip {
namespace {

// Reads and writes single fields of an image record through null-tolerant C exports, tests whether
// two images hold the same kind of pixels, and looks up plane counts by type code. The exports
// keep no state of their own: a setter changes one field or flag and leaves dependent fields as
// they were. Rectangles come either as pointers into the record or as copies, and a copy asked of
// a null image gets the constant below.
constexpr RRECT kEmptyRect = {0, -1, -1, 0};

// Two palettes hold the same colours: one record, two nulls, or equal counts and entries.
bool SamePalette(const RPALETTE* a, const RPALETTE* b) {
  // Also settles two nulls, so the null test that follows only catches one palette set against
  // none.
  if (a == b) return true;
  if (!a || !b || a->count != b->count) return false;
  // A negative count becomes 0 here; cast directly to size_t it would turn into a huge length for
  // memcmp.
  const std::size_t count = a->count > 0 ? static_cast<std::size_t>(a->count) : 0;
  return std::memcmp(a->entries, b->entries, count * sizeof(RPALETTEENTRY)) == 0;
}

// The member pointer picks the rectangle, so the three copying exports share one null policy: a
// null `out` gives null, a null image still fills `out`.
RRECT* CopyRect(RRECT* out, const _rimage* image, RRECT _rimage::*field) {
  if (!out) return nullptr;
  *out = image ? image->*field : kEmptyRect;
  return out;
}

}  // namespace

// Palettes are compared whatever the type, so two RGB images of which only one carries a palette
// are not compatible.
bool ImageTypesCompatible(const _rimage* a, const _rimage* b) {
  if (!a || !b) return false;
  // Classes rather than raw types: kImageSoftMask8 and kImageGray8 both map to kImageGray8 and
  // match.
  if (ImageTypeClass(a->type) != ImageTypeClass(b->type)) return false;
  // Testing a's type is enough, since equal classes mean b is float too. A NaN bound differs even
  // from itself, so such an image matches nothing.
  if (a->type == kImageFloat32 && (a->min_value != b->min_value || a->max_value != b->max_value))
    return false;
  return SamePalette(a->palette, b->palette);
}

}  // namespace rip

// Plain fields: a getter answers the field or 0, a setter stores it unless the image is null.
#define RIP_IMAGE_FIELD(Type, Get, Set, field)                                                              \
  extern "C" RIP_API Type Get(const _rimage* image) { return image ? image->field : static_cast<Type>(0); } \
  extern "C" RIP_API void Set(_rimage* image, Type value) {                                                 \
    if (image) image->field = value;                                                                        \
  }

// Each setter is a bare store: a new width does not update bytes_per_line or data_size, and
// replacing a pointer such as the palette does not free the old one. A getter's 0 may mean a null
// image or a stored 0.
RIP_IMAGE_FIELD(IMAGETYPE, RIPGetImageType, RIPSetImageType, type)
RIP_IMAGE_FIELD(uint32_t, RIPGetComprType, RIPSetComprType, compression_type)
RIP_IMAGE_FIELD(int32_t, RIPGetWidth, RIPSetWidth, width)
RIP_IMAGE_FIELD(int32_t, RIPGetHeight, RIPSetHeight, height)
RIP_IMAGE_FIELD(uint32_t, RIPGetPlanes, RIPSetPlanes, planes)
RIP_IMAGE_FIELD(uint32_t, RIPGetBitsPerPlane, RIPSetBitsPerPlane, bits_per_plane)
RIP_IMAGE_FIELD(uint32_t, RIPGetDataSize, RIPSetDataSize, data_size)
RIP_IMAGE_FIELD(uint32_t, RIPGetComprBufSize, RIPSetComprBufSize, compression_buffer_size)
RIP_IMAGE_FIELD(uint32_t, RIPGetHRes, RIPSetHRes, horizontal_resolution)
RIP_IMAGE_FIELD(uint32_t, RIPGetVRes, RIPSetVRes, vertical_resolution)
RIP_IMAGE_FIELD(RPALETTE*, RIPGetPalette, RIPSetPalette, palette)
RIP_IMAGE_FIELD(int32_t, RIPGetNumXTiles, RIPSetNumXTiles, tile_columns)
RIP_IMAGE_FIELD(int32_t, RIPGetNumYTiles, RIPSetNumYTiles, tile_rows)
RIP_IMAGE_FIELD(int32_t, RIPGetRIMAGETileWidth, RIPSetRIMAGETileWidth, tile_width)
RIP_IMAGE_FIELD(int32_t, RIPGetRIMAGETileHeight, RIPSetRIMAGETileHeight, tile_height)
RIP_IMAGE_FIELD(uint8_t*, RIPGetRIMAGEStartBuf, RIPSetRIMAGEStartBuf, start_buffer)
RIP_IMAGE_FIELD(uint32_t, RIPGetRIMAGEFlags, RIPSetRIMAGEFlags, flags)
RIP_IMAGE_FIELD(RLEMASK*, RIPGetRLEMask, RIPSetRLEMask, rle_mask)
RIP_IMAGE_FIELD(MEMORYTYPE, RIPGetMemType, RIPSetMemType, memory_type)
RIP_IMAGE_FIELD(float, RIPGetRIMAGEMinFloat, RIPSetRIMAGEMinFloat, min_value)
RIP_IMAGE_FIELD(float, RIPGetRIMAGEMaxFloat, RIPSetRIMAGEMaxFloat, max_value)

#undef RIP_IMAGE_FIELD

extern "C" RIP_API uint32_t RIPGetBytesPerLine(const _rimage* image) {
  return image ? image->bytes_per_line : 0;
}

extern "C" RIP_API void* RIPGetRIMAGETileArrayAsVoidPtr(const _rimage* image) {
  return image ? static_cast<void*>(image->tiles) : nullptr;
}
// The previous array is neither freed nor returned; a caller that still needs it must fetch it
// first.
extern "C" RIP_API void RIPSetRIMAGETileArray(_rimage* image, TILE** tiles) {
  if (image) image->tiles = tiles;
}

extern "C" RIP_API _rimage* RIPGetAlpha(const _rimage* image) { return image ? image->alpha : nullptr; }
extern "C" RIP_API RMASK* RIPGetMask(const _rimage* image) { return image ? image->mask : nullptr; }

// Points into the record itself, so writes through it change the image and it is valid only as
// long as the record.
extern "C" RIP_API RRECT* RIPGetClipRectPtr(_rimage* image) { return image ? &image->clip_rect : nullptr; }
extern "C" RIP_API RRECT* RIPGetAlphaRectPtr(_rimage* image) { return image ? &image->alpha_rect : nullptr; }
extern "C" RIP_API RRECT* RIPGetMaskRectPtr(_rimage* image) { return image ? &image->mask_rect : nullptr; }

extern "C" RIP_API RRECT* RIPGetClipRect(RRECT* out, const _rimage* image) {
  return rip::CopyRect(out, image, &_rimage::clip_rect);
}
extern "C" RIP_API RRECT* RIPGetAlphaRect(RRECT* out, const _rimage* image) {
  return rip::CopyRect(out, image, &_rimage::alpha_rect);
}
extern "C" RIP_API RRECT* RIPGetMaskRect(RRECT* out, const _rimage* image) {
  return rip::CopyRect(out, image, &_rimage::mask_rect);
}

extern "C" RIP_API int32_t RIPAlphaPresent(const _rimage* image) { return image && image->alpha ? 1 : 0; }

// A mask record without data counts as absent, so this can answer 0 while RIPGetMask returns a
// non-null pointer.
extern "C" RIP_API int32_t RIPMaskPresent(const _rimage* image) {
  return image && image->mask && image->mask->data ? 1 : 0;
}

extern "C" RIP_API int32_t RIPIsSingleTileImage(const _rimage* image) {
  if (!image) return 0;
  const MEMORYTYPE type = image->memory_type;
  return type == kMemoryOwnedBlock || type == kMemoryExternalBlock || type == kMemorySharedBlock ? 1 : 0;
}

// The flag is stored inverted: a clear bit means owned. An image with no palette at all therefore
// still answers 1 unless the bit is set.
extern "C" RIP_API int32_t RIPDoesImageOwnPalette(const _rimage* image) {
  return image && !(image->flags & kImagePaletteNotOwned) ? 1 : 0;
}

extern "C" RIP_API void RIPSetPaletteOwnership(_rimage* image, int32_t owned) {
  if (!image) return;
  if (owned) {
    image->flags &= ~static_cast<uint32_t>(kImagePaletteNotOwned);
  } else {
    image->flags |= kImagePaletteNotOwned;
  }
}

// Writes the same field as RIPSetHRes but returns the old value. Values above 2^31 - 1 come back
// negative, so an old value of 0xFFFFFFFF looks the same as the -1 for a null image.
extern "C" RIP_API int32_t RIPSetXPelsPerKM(_rimage* image, uint32_t pixels_per_km) {
  if (!image) return -1;
  const uint32_t previous = image->horizontal_resolution;
  image->horizontal_resolution = pixels_per_km;
  return static_cast<int32_t>(previous);
}

extern "C" RIP_API int32_t RIPSetYPelsPerKM(_rimage* image, uint32_t pixels_per_km) {
  if (!image) return -1;
  const uint32_t previous = image->vertical_resolution;
  image->vertical_resolution = pixels_per_km;
  return static_cast<int32_t>(previous);
}

// Counts bytes, not colours, for 16-bit samples: kImageRgb48 gives 6 and kImageGray16 gives 2, yet
// kImageFloat32 gives 1. Unknown codes also give 1, so the result does not validate a type.
extern "C" RIP_API int32_t RIPGetNumPlanesFromType(IMAGETYPE type) {
  const rip::ImageTypeFacts* facts = rip::FindImageType(type);
  return facts ? facts->byte_planes : 1;
}

// Counts colour channels whatever their width: kImageRgb48 gives 3 here against 6 above, and
// kImageCmyk64 gives 4 against 8.
extern "C" RIP_API int32_t RIPGetTrueNumPlanesFromType(IMAGETYPE type) {
  const rip::ImageTypeFacts* facts = rip::FindImageType(type);
  return facts ? facts->channels : 1;
}
