// Floyd-Steinberg conversions into 1-bit and 8-bit paletted images.
#include <algorithm>
#include <array>
#include <limits>

#include "color/color_managed.h"
#include "color/dither_render_mode.h"
#include "color/dither_row_kernels.h"
#include "convert/dithered_conversions.h"
#include "convert/image_rows.h"
#include "core/palette_lookup.h"
#include "core/row_progress.h"
#include "platform/allocation.h"

namespace rip {
namespace {

bool Fits(const _rimage* dst, const _rimage* src, std::int32_t width, std::int32_t height) {
  return dst != nullptr && src != nullptr && width > 0 && height > 0;
}

std::int32_t IntensityOf(const _tag_RS* rs) {
  return rs == nullptr ? 100 : ClampIntensity(rs->dither_intensity);
}

// Into 1 bit: each row goes through the 1-bit error member of the row kernels, which keeps its
// errors in the one error row of the conversion.
// A CMYK source comes to the kernel as RGB through the render state's colour context.
bool FloydToBits(DitherRowKernel kernel, std::int32_t bytes_per_pixel, _tag_RS* rs, _rimage* dst,
                 std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height,
                 _rimage* src, std::int32_t src_x, std::int32_t src_y) {
  if (!Fits(dst, src, width, height)) return false;
  // The converters cannot throw, so their rows come from Malloc and a failure fails the call.
  const MallocPtr<std::int16_t> errors(CreateDitherErrorBuffer(width));
  const MallocPtr<std::uint8_t> row(
      static_cast<std::uint8_t*>(Malloc(static_cast<std::size_t>(width) * std::size_t(bytes_per_pixel))));
  const MallocPtr<std::uint8_t> bits(
      static_cast<std::uint8_t*>(Malloc(static_cast<std::size_t>(width) / 8 + 1)));
  if (errors == nullptr || row == nullptr || bits == nullptr) return false;
  // The kernel sees the intensity but not the callback: the conversion reports by its own rows.
  _tag_RS quiet{};
  if (rs != nullptr) quiet = *rs;
  quiet.progress = nullptr;
  RowProgress progress(rs, static_cast<std::uint32_t>(height));
  for (std::int32_t i = 0; i < height; ++i) {
    if (!progress.Advance()) return false;
    if (!ReadImageRow(*src, src_x, src_y + i, width, bytes_per_pixel, row.get())) return false;
    kernel({rs != nullptr ? &quiet : nullptr, nullptr, errors.get(), width, 1, bits.get(), 0, nullptr, 0,
            row.get(), 0, src->palette, 0, 0});
    if (!WriteImageBits(*dst, dst_x, dst_y + i, width, bits.get())) return false;
  }
  return true;
}

inline std::int16_t Saturate16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

enum class Colors { kRgb, kGray, kPal };

// Into 8-bit palette indices, serpentine: even rows left to right, odd rows right to left, the
// weights mirrored with the direction. Three channel rows of width + 2 errors (blue, green, red).
bool FloydToPaletted(Colors colors, _tag_RS* rs, _rimage* dst, std::int32_t dst_x, std::int32_t dst_y,
                     std::int32_t width, std::int32_t height, _rimage* src, std::int32_t src_x,
                     std::int32_t src_y) {
  if (!Fits(dst, src, width, height)) return false;
  RPALETTE* palette = dst->palette;
  if (palette == nullptr || palette->count < 1) return false;
  if (palette->lookup_kind != kPaletteLookupInverse || palette->lookup == nullptr) {
    if (RIPCreatePalLookup(palette, kPaletteLookupInverse) == 0) return false;
  }
  PALETTELOOKUP* lookup = palette->lookup;
  const MallocPtr<std::int16_t> errors(CreateDitherErrorBuffer(width));
  if (errors == nullptr) return false;
  const std::int32_t bytes_per_pixel = colors == Colors::kRgb ? 3 : 1;
  const MallocPtr<std::uint8_t> row(
      static_cast<std::uint8_t*>(Malloc(static_cast<std::size_t>(width) * std::size_t(bytes_per_pixel))));
  const MallocPtr<std::uint8_t> out(static_cast<std::uint8_t*>(Malloc(static_cast<std::size_t>(width))));
  if (row == nullptr || out == nullptr) return false;
  std::array<std::array<std::uint8_t, 3>, 256> entry_colors{};  // blue, green, red by index
  if (colors == Colors::kPal && src->palette != nullptr && src->palette->count > 0) {
    const RPALETTE& sp = *src->palette;
    for (int k = 0; k < 256; ++k) {
      const RPALETTEENTRY& e = sp.entries[k < sp.count ? k : 0];
      entry_colors[k] = {e.blue, e.green, e.red};
    }
  }
  const std::int32_t intensity = IntensityOf(rs);
  std::int16_t* channel[3];
  for (int c = 0; c < 3; ++c) channel[c] = errors.get() + c * (width + 2);
  RowProgress progress(rs, static_cast<std::uint32_t>(height));
  for (std::int32_t i = 0; i < height; ++i) {
    if (!progress.Advance()) return false;
    if (!ReadImageRow(*src, src_x, src_y + i, width, bytes_per_pixel, row.get())) return false;
    const bool forward = i % 2 == 0;
    std::int32_t carry[3] = {0, 0, 0};
    for (std::int32_t n = 0; n < width; ++n) {
      const std::int32_t x = forward ? n : width - 1 - n;
      std::uint8_t value[3];
      if (colors == Colors::kRgb) {
        value[0] = row.get()[3 * x], value[1] = row.get()[3 * x + 1], value[2] = row.get()[3 * x + 2];
      } else if (colors == Colors::kGray) {
        value[0] = value[1] = value[2] = row.get()[x];
      } else {
        const auto& e = entry_colors[row.get()[x]];
        value[0] = e[0], value[1] = e[1], value[2] = e[2];
      }
      std::int32_t v[3];
      for (int c = 0; c < 3; ++c) {
        std::int16_t* e = channel[c];
        const std::int32_t scaled = carry[c] * intensity / 100;
        // The weight 1 goes to the pixel above on the side the scan comes from, 3 to the other.
        const std::int32_t from = forward ? e[x] : e[x + 2];
        const std::int32_t to = forward ? e[x + 2] : e[x];
        const std::int32_t sum = 16 * value[c] + from + 7 * scaled + 5 * e[x + 1] + 3 * to;
        (forward ? e[x] : e[x + 2]) = Saturate16(scaled);
        v[c] = std::clamp(sum / 16, 0, 255);
      }
      const int index = PalLookupNearestIndex(lookup, v[2], v[1], v[0], palette->entries);
      const RPALETTEENTRY& chosen = palette->entries[index];
      carry[0] = v[0] - chosen.blue, carry[1] = v[1] - chosen.green, carry[2] = v[2] - chosen.red;
      out.get()[x] = static_cast<std::uint8_t>(index);
    }
    for (int c = 0; c < 3; ++c) channel[c][forward ? width : 1] = Saturate16(carry[c] * intensity / 100);
    if (!WriteImageRow(*dst, dst_x, dst_y + i, width, 1, out.get())) return false;
  }
  return true;
}

}  // namespace

RIP_DITHER_CONVERTER(DitherConvertRgbToBWFloyd) {
  return FloydToBits(DitherRgbRowTo1BitError, 3, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertCmykToBWFloyd) {
  if (rs == nullptr || rs->color_info == nullptr) return false;
  return FloydToBits(DitherRgbRowTo1BitError, 4, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertPalettedToBWFloyd) {
  return FloydToBits(DitherPalRowTo1BitError, 1, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertGrayToBWFloyd) {
  return FloydToBits(DitherGrayRowTo1BitError, 1, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertRgbToPalettedFloyd) {
  return FloydToPaletted(Colors::kRgb, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertPalettedToPalettedFloyd) {
  return FloydToPaletted(Colors::kPal, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}
RIP_DITHER_CONVERTER(DitherConvertGrayToPalettedFloyd) {
  return FloydToPaletted(Colors::kGray, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y);
}

}  // namespace rip
