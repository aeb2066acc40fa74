/*
 * Decides how part of an image becomes a bitmap for the device, and makes the buffers for it.
 * PlanBands settles the band's pixel format, the correction copy, the dither kernel and the depth
 * sent out; the other functions only read that plan, so it must come first. BandNeed adds up the
 * bytes a band of a given size takes, MakeBand allocates it, and MakeBitmapInfo writes the header
 * and colour table describing its rows. BandNeed and MakeBand test the same plan fields, so a
 * buffer changed in one must change in the other.
 */
#include "display/band_plan.h"

#include <cstring>

#include "core/color_info_registry.h"
#include "core/image_types.h"
#include "display/display_correction.h"
#include "platform/device.h"
#include "rip/palette.h"
#include "rip/render_state.h"

namespace rip::display {
namespace {

// PlanBands asks this before anything else, so a paletted image with one bit a plane never reaches
// the correction or the kernels.
bool IsBits(const _rimage* image) {
  return RIPGetImageType(image) == kImageBlackWhite1 ||
         (RIPGetImageType(image) == kImagePaletted && RIPGetBitsPerPlane(image) == 1);
}

// The row kernel for a band of type `t` (palette `p` on grey and paletted bands).
void ChooseKernel(const _RDISPLAY& record, IMAGETYPE t, const RPALETTE* p, BandPlan& plan) {
  // Mode 2 asks for error diffusion, 3 and 6 for ordered dithering. What another mode gets depends
  // on the depth; at depth 1 it gets no kernel.
  const std::int32_t m = RIPGetRenderMode(&record);
  const bool rgb = t == kImageRgb24;
  // A grey band with a palette counts as paletted, because its bytes are then indices whose
  // colours need not be grey.
  const bool grey = (t == kImageGray8 || t == kImageSoftMask8) && !p;
  const bool pal = t == kImagePaletted || ((t == kImageGray8 || t == kImageSoftMask8) && p);
  DitherRowKernel k = nullptr;
  bool e = false;
  // A band type outside the three groups leaves the kernel null, and so does a null argument for
  // the group that applies.
  auto pick = [&](DitherRowKernel r, DitherRowKernel g, DitherRowKernel q) {
    k = rgb ? r : grey ? g : pal ? q : nullptr;
  };
  switch (record.depth) {
    case 1:
      // The comma keeps the assignment to `e` under the same condition as the pick.
      if (m == 2) pick(DitherRgbRowTo1BitError, DitherGrayRowTo1BitError, DitherPalRowTo1BitError), e = true;
      if (m == 3 || m == 6)
        pick(DitherRgbRowTo1BitOrdered, DitherGrayRowTo1BitOrdered, DitherPalRowTo1BitOrdered);
      break;
    case 4:
      if (m == 2)
        pick(DitherRgbRowTo4BitError, DitherGrayRowTo4BitError, DitherPalRowTo4BitError), e = true;
      else if (m == 3 || m == 6)
        pick(DitherRgbRowTo4BitOrdered, DitherGrayRowTo4BitOrdered, DitherPalRowTo4BitOrdered);
      else
        pick(DitherRgbRowTo4BitNearest, DitherGrayRowTo4BitNearest, DitherPalRowTo4BitNearest);
      break;
    case 8:
      if (RIPGetPaletteType(record.palette) == kPaletteDisplay) {
        if (m == 2)
          pick(DitherRgbRowTo8BitError, DitherGrayRowTo8BitError, DitherPalRowTo8BitError), e = true;
        else if (m == 3)
          pick(DitherRgbRowTo8BitOrdered, DitherGrayRowTo8BitOrdered, DitherPalRowTo8BitOrdered);
        else if (m == 6)
          pick(DitherRgbRowTo8BitOrdered16, DitherGrayRowTo8BitOrdered16, DitherPalRowTo8BitOrdered16);
        else
          pick(DitherRgbRowTo8BitNearest, DitherGrayRowTo8BitNearest, DitherPalRowTo8BitNearest);
      } else {
        // With any other palette, RGB rows get a kernel in every mode, since three bytes must
        // become one index. Grey and paletted rows get one in modes 2, 3 and 6; in mode 0, say,
        // `k` stays null and the 8-bit rows go out under their own colour table.
        if (m == 6) {
          pick(DitherRgbRowTo8BitOrdered16, DitherGrayRowTo8BitOrdered16, DitherPalRowTo8BitOrdered16);
        } else if (m == 2 || m == 3 || rgb) {
          // The lookup kernels set `e` in mode 3 as well, so the plan counts them as diffusing
          // there too.
          pick(DitherRgbRowTo8BitLookup, DitherGrayRowTo8BitLookup, DitherPalRowTo8BitLookup), e = true;
        }
      }
      break;
    case 15:
    case 16:
      // Paletted rows get no kernel at these depths; their colours reach the device through the
      // colour table.
      if (m == 2) pick(DitherRgbRowTo16BitError, DitherGrayRowTo16BitError, nullptr), e = true;
      if (m == 3) pick(DitherRgbRowTo16BitOrdered, DitherGrayRowTo16BitOrdered, nullptr);
      if (pal) k = nullptr;
      break;
    default:
      break;
  }
  plan.kernel = k;
  // `e` can be set where the pick gave null, as for a paletted band at 16 bits in mode 2, so it
  // counts only together with a kernel.
  plan.diffuses = k && e;
}

// Takes red first but stores blue first, the byte order of a bitmap's colour table.
RgbQuad Quad(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {blue, green, red, 0}; }

// The colour table of the bitmap sent to the device; false when its correction fails.
bool FillColorTable(const _RDISPLAY& record, const BandPlan& plan, WAppColorInfo* info,
                    std::vector<RgbQuad>& table) {
  const bool deep = record.depth > 8;
  table.clear();
  // The kernel has written indices into the device's palette, so the table comes from the record
  // and not from the band. An out-of-place kernel implies a depth of 8 or less, so the correction
  // at the end would not apply here anyway.
  if (plan.kernel && !plan.kernel_in_place) {
    if (record.depth == 1) {
      table = {Quad(0, 0, 0), Quad(255, 255, 255)};
    } else {
      for (int i = 0; i < record.palette->count; ++i) {
        const RPALETTEENTRY& e = record.palette->entries[i];
        table.push_back(Quad(e.red, e.green, e.blue));
      }
    }
    return true;
  }
  const std::uint32_t bits = plan.output_bits;
  // 24-bit pixels carry their own colours, so the table stays empty.
  if (bits == 24) return true;
  const RPALETTE* p = plan.band_palette;
  if (plan.band_type == kImageBlackWhite1 && !p) {
    table = {Quad(0, 0, 0), Quad(255, 255, 255)};
    return true;
  }
  if (p) {
    // The table stops at what the pixels can address: a 1-bit band takes at most 2 entries even
    // from a palette of 256. A shorter palette gives a shorter table.
    for (int i = 0; i < p->count && i < (1 << bits); ++i)
      table.push_back(Quad(p->entries[i].red, p->entries[i].green, p->entries[i].blue));
  } else {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      switch (record.channel_coloring) {
        case kChannelColoringBlue:
          table.push_back(Quad(0, 0, v));
          break;
        case kChannelColoringGreen:
          table.push_back(Quad(0, v, 0));
          break;
        case kChannelColoringRed:
          table.push_back(Quad(v, 0, 0));
          break;
        case kChannelColoringCyan:
          // For cyan, magenta and yellow the value lowers one channel from white: here 0 gives
          // full cyan and 255 gives white.
          table.push_back(Quad(v, 255, 255));
          break;
        case kChannelColoringMagenta:
          table.push_back(Quad(255, v, 255));
          break;
        case kChannelColoringYellow:
          table.push_back(Quad(255, 255, v));
          break;
        case kChannelColoringLabA:
        // The value runs along one colour axis while the other stays at its neutral 128 and the
        // lightness at its full 255.
        case kChannelColoringLabB: {
          CLR_COLORSPEC lab{};
          lab.model = kColorModelLab;
          lab.format = kColorSpecFormat;
          lab.components.bytes[0] = 255;
          lab.components.bytes[1] = record.channel_coloring == kChannelColoringLabA ? v : 128;
          lab.components.bytes[2] = record.channel_coloring == kChannelColoringLabA ? 128 : v;
          WAppColorInfo* context = info ? info : GetDefaultAppColorInfo();
          CLR_COLORSPEC rgb{};
          if (!context || !WClrConvert::ConvertLAB255ToRGB(&rgb, &lab, context)) return false;
          // The converted colour holds blue in byte 0 and red in byte 2, hence the reversed order.
          table.push_back(Quad(rgb.components.bytes[2], rgb.components.bytes[1], rgb.components.bytes[0]));
          break;
        }
        default:
          table.push_back(Quad(v, v, v));
          break;
      }
    }
    // This compares by numeric order: a value above kChannelColoringLabB goes on to the
    // correction, as the grey ramp does.
    if (record.channel_coloring != kChannelColoringGray && record.channel_coloring <= kChannelColoringLabB) {
      return true;  // the colouring's own colours are not corrected
    }
  }
  if (deep) {
    // The count is in entries, not bytes; 256 greys are passed as 256, over 1024 bytes.
    return CorrectColorTable(info, static_cast<std::int32_t>(table.size()),
                             reinterpret_cast<std::uint8_t*>(table.data()));
  }
  return true;
}

}  // namespace

// The order of the tests matters: one-bit images leave first, and a paletted image takes its own
// branch even if a correction is listed for its type.
BandPlan PlanBands(const _RDISPLAY& record, const _rimage* image) {
  BandPlan plan;
  const IMAGETYPE type = RIPGetImageType(image);
  const bool paletted_device = record.depth <= 8;
  RPALETTE* palette = RIPGetPalette(image);
  if (IsBits(image)) {
    plan.band_type = kImageBlackWhite1;  // a paletted source is blitted as plain bits
    plan.band_bits = 1;
    plan.band_palette = type == kImagePaletted ? palette : nullptr;
    plan.output_bits = 1;
    return plan;
  }
  const TypeCorrection* correction = FindCorrection(type);
  if (type == kImagePaletted) {
    plan.band_type = kImagePaletted;
    plan.band_bits = 8;
    plan.band_palette = palette;
    // This covers 4 bits in one plane and 2 bits in two; four planes of one bit have already left
    // as plain bits.
    plan.widen = RIPGetBitsPerPlane(image) * RIPGetPlanes(image) == 4;
  } else if (correction) {
    plan.band_type = type;
    plan.working = correction->into != type;  // RGB is corrected in place
    plan.working_type = correction->into;
  } else if (FamilyOf(type) == PixelFamily::kGray) {
    plan.band_type = type;
    plan.band_palette = palette;
  }  // any other type is converted into RGB by the blit
  // The kernel runs after the correction, so it is chosen for the type the correction produces.
  const IMAGETYPE t = plan.working ? plan.working_type : plan.band_type;
  ChooseKernel(record, t, plan.band_palette, plan);
  // Above 8 bits the kernel rewrites the pixels where they are, and the rows keep their 24 or 8
  // bits. At 8 bits or less it changes the pixel size and needs a separate output image.
  plan.kernel_in_place = plan.kernel && !paletted_device;
  plan.may_enlarge = !paletted_device;
  if (plan.kernel && paletted_device) {
    plan.output_bits = static_cast<std::uint32_t>(record.depth);
  } else {
    plan.output_bits = t == kImageRgb24 ? 24 : 8;
  }
  return plan;
}

// Sums in 64 bits what MakeBand allocates, plus the packed source rows, which MakeBand does not
// make.
std::int64_t BandNeed(const BandPlan& plan, const _rimage* image, std::int32_t w, std::int32_t h,
                      const BandShare& share) {
  // A paletted band may be deeper than its source: a 4-bit image gets an 8-bit band.
  const std::int64_t bits = plan.band_type == kImagePaletted
                                ? plan.band_bits
                                : std::int64_t{RIPGetBitsPerPlane(image)} * RIPGetPlanes(image);
  // The band and its working copy hold the source band when enlarged, else the band itself.
  const std::int32_t sw = share.Enlarged() ? share.width : w, sh = share.Enlarged() ? share.height : h;
  std::int64_t need = RowBytes(bits, sw) * sh;
  if (plan.working) need += RowBytes(plan.working_type == kImageRgb24 ? 24 : 8, sw) * sh;
  if (share.Enlarged() || (plan.kernel && !plan.kernel_in_place)) need += RowBytes(plan.output_bits, w) * h;
  // The error row has 3 entries a pixel and 12 more, two bytes each: a width of 100 gives 312
  // entries, or 624 bytes. It must match the size MakeBand assigns.
  if (plan.kernel) need += (3 * std::int64_t{w} + 12) * 2;
  // An enlarged band already has the share's size and can take the widened rows itself, so this
  // extra image is counted only without enlargement.
  if (plan.widen && !share.Enlarged()) need += RowBytes(8, share.width) * share.height;
  if (plan.widen) need += RowBytes(4, share.width) * share.height;  // the packed rows read
  return need;
}

_rimage* ScratchImage(IMAGETYPE type, std::uint32_t bits, RPALETTE* palette, std::int32_t w, std::int32_t h) {
  constexpr std::uint32_t res = 72;
  // `bits` matters for paletted images alone; for the others the type settles the depth.
  if (type == kImagePaletted)
    return RIPCreatePalettedImageEx(palette, w, h, bits, 1, res, res, kImageStorageOneBlock, nullptr, 0);
  _rimage* image = RIPCreateImageEx(type, w, h, res, res, kImageStorageOneBlock, nullptr, 0);
  if (image && palette) {
    RIPSetPalette(image, palette);  // lent: the scratch image must not free it
    RIPSetPaletteOwnership(image, 0);
  }
  return image;
}

// Stops at the first allocation that fails, leaving the images made so far in `band`. Members the
// plan does not call for are not touched.
bool MakeBand(const _RDISPLAY& record, const BandPlan& plan, WAppColorInfo* info, std::int32_t w,
              std::int32_t h, const BandShare& share, Band& band) {
  const uint32_t res = 72;
  band.share = share;
  const std::int32_t sw = share.Enlarged() ? share.width : w, sh = share.Enlarged() ? share.height : h;
  band.band.reset(ScratchImage(plan.band_type, plan.band_bits, plan.band_palette, sw, sh));
  if (!band.band) return false;
  if (plan.working) {
    band.working.reset(
        RIPCreateImageEx(plan.working_type, sw, sh, res, res, kImageStorageOneBlock, nullptr, 0));
    if (!band.working) return false;
  }
  if (plan.widen && !share.Enlarged()) {
    band.widened.reset(ScratchImage(kImagePaletted, 8, plan.band_palette, share.width, share.height));
    if (!band.widened) return false;
  }
  // Enlargement is allowed only above 8 bits, where a kernel works in place, so callers that heed
  // `may_enlarge` never need both kinds of output image.
  if (share.Enlarged()) {
    // The corrected rows are stretched into an image of the band's size, which goes out.
    const IMAGETYPE type = plan.working ? plan.working_type : plan.band_type;
    band.output.reset(ScratchImage(type, plan.band_bits, plan.working ? nullptr : plan.band_palette, w, h));
    if (!band.output) return false;
  } else if (plan.kernel && !plan.kernel_in_place) {
    // A black-and-white device takes set bits as white, whatever the record's palette.
    band.output.reset(
        plan.output_bits == 1
            ? RIPCreateImageEx(kImageBlackWhite1, w, h, res, res, kImageStorageOneBlock, nullptr, 0)
            : RIPCreatePalettedImageEx(record.palette, w, h, plan.output_bits, 1, res, res,
                                       kImageStorageOneBlock, nullptr, 0));
    if (!band.output) return false;
  }
  // Sized by the output width and zeroed, so that the first row starts with no error carried in.
  // Ordered kernels get it too, whatever `diffuses` says.
  if (plan.kernel) band.errors.assign(3 * static_cast<std::size_t>(w) + 12, 0);
  return MakeBitmapInfo(record, plan, info, w, h, band.info);
}

bool MakeBitmapInfo(const _RDISPLAY& record, const BandPlan& plan, WAppColorInfo* info, std::int32_t w,
                    std::int32_t h, std::vector<std::uint8_t>& bitmap_info) {
  std::vector<RgbQuad> table;
  if (!FillColorTable(record, plan, info, table)) return false;
  // The colour table follows the header directly: 256 greys give 40 + 256 * 4 = 1064 bytes, a
  // 24-bit band the 40 of the header alone.
  bitmap_info.assign(sizeof(BitmapInfoHeader) + table.size() * sizeof(RgbQuad), 0);
  BitmapInfoHeader header{};
  header.size = sizeof(BitmapInfoHeader);
  header.width = w;
  header.height = h;
  header.planes = 1;
  header.bit_count = static_cast<std::uint16_t>(plan.output_bits);
  header.image_size = static_cast<std::uint32_t>(RowBytes(plan.output_bits, w) * h);
  // The real count is stored because a table may be shorter than the bit count allows.
  header.colors_used = header.colors_important = static_cast<std::uint32_t>(table.size());
  std::memcpy(bitmap_info.data(), &header, sizeof header);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!table.empty())
    std::memcpy(bitmap_info.data() + sizeof header, table.data(), table.size() * sizeof(RgbQuad));
  return true;
}

}  // namespace rip::display
