// Colour specifications and their place in the pixels of each image type.
#include "image/color_spec.h"

#include <cstring>

#include "core/bit_row.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/image_types.h"
#include "rip/palette.h"
#include "rip/pixels.h"

namespace rip {

// Answers kColorModelNone both for a type FindImageType does not know and for one whose facts are
// not marked in_records, so callers need no null check of their own.
COLORMODEL ColorModelOfType(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  return facts && facts->in_records ? facts->model : kColorModelNone;
}

CLR_COLORSPEC MakeColorSpec(COLORMODEL model) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  return spec;
}

// `out` and `in` may be the same object. When the models already agree no colour context is
// needed, so the call succeeds even with a null `info` and no default context.
bool ConvertToImageModel(WAppColorInfo* info, CLR_COLORSPEC& out, const _rimage& image,
                         const CLR_COLORSPEC& in) {
  // A paletted image's entries are colours, so its target is RGB rather than an index;
  // ConvertColorSpecForImage is the one that goes on to find the index.
  const COLORMODEL target = image.type == kImagePaletted ? kColorModelRgb : ColorModelOfType(image.type);
  if (in.model == target) {
    if (&out != &in) out = in;
    return true;
  }
  if (in.model == kColorModelPaletteIndex) return false;  // an index means nothing without a palette
  if (!info) info = GetDefaultAppColorInfo();
  if (!info) return false;
  return WClrConvert::ConvertToModel(&out, target, &in, info);
}

bool ConvertColorSpecForImage(WAppColorInfo* info, CLR_COLORSPEC& out, const _rimage& image,
                              const CLR_COLORSPEC& in) {
  if (image.type == kImageCmyk64) return true;
  if (image.type != kImagePaletted) {
    if (in.model == kColorModelPaletteIndex) return false;
    return ConvertToImageModel(info, out, image, in);
  }
  if (!image.palette) return false;
  std::uint16_t index = 0;
  if (in.model == kColorModelPaletteIndex) {
    index = in.components.words[0] < image.palette->count ? in.components.words[0] : 0;
  } else {
    // A working copy lets an RGB input go straight to the search, while other models are converted
    // first without touching `in`.
    CLR_COLORSPEC rgb = in;
    if (in.model != kColorModelRgb) {
      if (!info) info = GetDefaultAppColorInfo();
      if (!info || !WClrConvert::ConvertToModel(&rgb, kColorModelRgb, &in, info)) return false;
    }
    // RGB components are held blue first, as in the pixels, so bytes 2, 1 and 0 are passed to give
    // red, green, blue.
    index = RIPGetNearestPalIndex(image.palette, rgb.components.bytes[2], rgb.components.bytes[1],
                                  rgb.components.bytes[0]);
  }
  // For a paletted image `out` is written only here, after `in` has been read for the last time,
  // so the two may be one object and a failure leaves `out` as it was.
  out = MakeColorSpec(kColorModelPaletteIndex);
  out.components.words[0] = index;
  return true;
}

}  // namespace rip

extern "C" RIP_API COLORMODEL RIPGetColorModelForImageType(IMAGETYPE type) {
  return rip::ColorModelOfType(type);
}

// For a paletted image the result is an RGB colour, not a palette index.
extern "C" RIP_API int32_t RIPConvertCLRToImageType(WAppColorInfo* info, CLR_COLORSPEC* out,
                                                    const _rimage* image, const CLR_COLORSPEC* in) {
  return rip::Door<int32_t>(0, [&] {
    if (!out || !image || !in) return 0;
    return rip::ConvertToImageModel(info, *out, *image, *in) ? 1 : 0;
  });
}

// The model alone decides how many bytes are written, from 1 for grey to 6 for 48-bit RGB, so
// `pixel` must have room for the model in `spec`. An unlisted model writes nothing and answers 0.
extern "C" RIP_API int32_t RIPGetPixelFromColorSpec(uint8_t* pixel, const CLR_COLORSPEC* spec) {
  if (!pixel || !spec) return 0;
  const uint8_t* c = spec->components.bytes;
  switch (spec->model) {
    case kColorModelCmyk:
      std::memcpy(pixel, c, 4);
      return 1;
    case kColorModelRgb:
    case kColorModelLab:
      std::memcpy(pixel, c, 3);
      return 1;
    // One byte stands for the pixel here, not one bit: any nonzero value gives 255.
    case kColorModelBlackWhite:
      pixel[0] = spec->components.value ? 255 : 0;
      return 1;
    case kColorModelGray:
    case kColorModelPaletteIndex:
      pixel[0] = c[0];
      return 1;
    // Blue has a field of its own and the component words hold green and red; gathering them here
    // restores the blue, green, red order of the pixel.
    case kColorModelRgb48: {
      const uint16_t words[3] = {spec->rgb48_blue, spec->components.words[0], spec->components.words[1]};
      std::memcpy(pixel, words, 6);
      return 1;
    }
    case kColorModelGray16:
      std::memcpy(pixel, c, 2);
      return 1;
    default:
      return 0;
  }
}

// The caller sets spec->model first, since it tells how many bytes of `pixel` to read.
// Black-and-white and palette index are refused, and the switch runs before any write, so a
// refusal leaves `spec` unchanged.
extern "C" RIP_API int32_t RIPSetColorSpecFromPixel(CLR_COLORSPEC* spec, const uint8_t* pixel) {
  if (!spec || !pixel) return 0;
  const COLORMODEL model = spec->model;
  std::size_t bytes = 0;
  switch (model) {
    case kColorModelCmyk:
      bytes = 4;
      break;
    case kColorModelRgb:
    case kColorModelLab:
      bytes = 3;
      break;
    case kColorModelGray:
      bytes = 1;
      break;
    case kColorModelGray16:
      bytes = 2;
      break;
    case kColorModelRgb48:
      break;
    default:
      return 0;
  }
  spec->format = kColorSpecFormat;
  spec->reserved = 0;
  spec->rgb48_blue = 0;
  if (model == kColorModelRgb48) {
    uint16_t words[3];
    std::memcpy(words, pixel, 6);
    spec->rgb48_blue = words[0];
    spec->components.words[0] = words[1];
    spec->components.words[1] = words[2];
  } else {
    std::memcpy(spec->components.bytes, pixel, bytes);  // unused components keep their bytes
  }
  return 1;
}

// Takes the model from the image type instead of from `spec`, whose old model is overwritten.
// Types without a model, black-and-white and paletted types are turned away before that.
extern "C" RIP_API int32_t RIPSetColorSpecFromPixelEx(CLR_COLORSPEC* spec, const uint8_t* pixel,
                                                      IMAGETYPE type) {
  if (!spec || !pixel) return 0;
  const COLORMODEL model = rip::ColorModelOfType(type);
  if (model == kColorModelNone || model == kColorModelBlackWhite || model == kColorModelPaletteIndex)
    return 0;
  spec->model = model;
  return RIPSetColorSpecFromPixel(spec, pixel);
}

extern "C" RIP_API int32_t RIPCopyBWScanToBWScan(uint8_t* dst, int32_t dst_bit_offset, const uint8_t* src,
                                                 int32_t src_bit_offset, int32_t count) {
  // An empty run counts as success whatever the other arguments are, even null pointers. Offsets
  // stay within one byte, so a caller moves the pointer for the rest: bit 19 is byte 2, offset 3.
  if (!dst || !src || count < 1 || dst_bit_offset < 0 || dst_bit_offset > 7 || src_bit_offset < 0 ||
      src_bit_offset > 7)
    return count < 1 ? 1 : 0;
  rip::CopyBitRow(dst, dst_bit_offset, src, src_bit_offset, std::uint32_t(count));
  return 1;
}
