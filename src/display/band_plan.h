// The plan of a banded display, chosen once a call from the image and the device (the band's
// type, the working type it is corrected into, the dither row kernel and the output's bits),
// and the scratch images, error buffer and bitmap header of one band size.
#pragma once

#include <cstdint>
#include <vector>

#include "color/dither_row_kernels.h"
#include "core/handles.h"
#include "rip/display.h"
#include "rip/image.h"

namespace rip::display {

// The bytes of rows of `width` pixels of `bits`, each padded to whole 32-bit words.
inline std::int64_t RowBytes(std::int64_t bits, std::int64_t width) {
  return ((bits * width + 7) / 8 + 3) & ~std::int64_t{3};
}

// What a band is made of, chosen once a call from the image and the device.
struct BandPlan {
  IMAGETYPE band_type = kImageRgb24;  // composed from the source
  std::uint32_t band_bits = 24;       // bits of a paletted band (1 or 8)
  RPALETTE* band_palette = nullptr;   // the image's palette on a paletted or grey band
  IMAGETYPE working_type = kImageRgb24;
  bool working = false;  // the band is corrected into an image of `working_type`
  DitherRowKernel kernel = nullptr;
  bool diffuses = false;
  bool kernel_in_place = false;  // direct devices reduce the working rows themselves
  std::uint32_t output_bits = 24;
  bool may_enlarge = false;  // a direct device: an enlarged band is worked at the source's size
  bool widen = false;        // four-bit indices, widened to bytes band by band
};

// The room of a band's share of the source (the image pixels under it): an enlarged band
// tints and corrects only its share, then stretches it onto the band, which the row kernel
// reduces; a band of four-bit indices widens its share into bytes first.
struct BandShare {
  std::int32_t width = 0, height = 0;  // 0 x 0 when the band works on the whole source
  bool enlarged = false;
  bool Used() const { return width > 0; }
  bool Enlarged() const { return enlarged; }
};

// The scratch images of one band size.
struct Band {
  BandShare share;
  ImageHandle band, working, output;
  ImageHandle widened;  // the share of four-bit indices as bytes, unless the band image holds it
  std::vector<std::int16_t> errors;
  std::vector<std::uint8_t> info;  // bitmap header and colour table
};

BandPlan PlanBands(const _RDISPLAY& record, const _rimage* image);

// The scratch bytes of a band of w x h (its share's when it has one).
std::int64_t BandNeed(const BandPlan& plan, const _rimage* image, std::int32_t w, std::int32_t h,
                      const BandShare& share);

// A one-block scratch image of `type` (paletted: of `bits` over `palette`; grey: with the
// palette lent); null when it cannot be made.
_rimage* ScratchImage(IMAGETYPE type, std::uint32_t bits, RPALETTE* palette, std::int32_t w, std::int32_t h);

// Makes the scratch images, error buffer and bitmap header of a band of w x h with `share`;
// false when one cannot be made or the colour table's correction fails.
bool MakeBand(const _RDISPLAY& record, const BandPlan& plan, WAppColorInfo* info, std::int32_t w,
              std::int32_t h, const BandShare& share, Band& band);

// The bitmap header of w x h rows of the plan's output, followed by its colour table; false
// when the table's correction fails.
bool MakeBitmapInfo(const _RDISPLAY& record, const BandPlan& plan, WAppColorInfo* info, std::int32_t w,
                    std::int32_t h, std::vector<std::uint8_t>& bitmap_info);

}  // namespace rip::display
