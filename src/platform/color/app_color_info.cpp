// The default colour-management context: the plain formulas of the colour layer, applied to
// whole rows, and no display correction.
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/color/cmyk_rows.h"
#include "platform/color/cmyk_tables.h"
#include "platform/color/color_formulas.h"
#include "platform/color/lab_rows.h"
#include "platform/simd/simd_kernels.h"
#include "rip/color_info.h"

namespace rip::color {
namespace {

// The values matter: callers' is_lab arguments are used directly as a RowKind, 0 for RGB and 1 for
// Lab.
enum RowKind { kRowRgb = 0, kRowLab = 1 };

// Calls `pixel(in, out)` for every pixel; each pixel is read whole before it is written, so
// a row may be converted in place, or into a buffer that starts before its source.
template <int InBytes, int OutBytes, class Pixel>
int32_t ForEachPixel(uint8_t* destination, int32_t destination_stride, const uint8_t* source,
                     int32_t source_stride, int32_t width, int32_t height, Pixel pixel) {
  // A width or height of 0 succeeds and writes nothing; a negative one fails before any row is
  // touched.
  if (!destination || !source || width < 0 || height < 0) return 0;
  for (int32_t y = 0; y < height; ++y) {
    // The row number is widened before the multiplication, so the offset is not computed in 32
    // bits where pointers are wider. A negative stride walks the rows upwards in memory.
    const uint8_t* in = source + std::ptrdiff_t{y} * source_stride;
    uint8_t* out = destination + std::ptrdiff_t{y} * destination_stride;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t read[InBytes];
      uint8_t written[OutBytes];
      // In one buffer the writes stay behind the reads as long as OutBytes is no larger than
      // InBytes: from 4 bytes to 3, pixel 1 is written at bytes 3 to 5 while pixel 2 is read from
      // byte 8. From 3 bytes to 4, pixel 0 would already overwrite the first byte of pixel 1, so
      // that case needs a separate destination.
      std::memcpy(read, in + std::ptrdiff_t{x} * InBytes, InBytes);
      pixel(read, written);
      std::memcpy(out + std::ptrdiff_t{x} * OutBytes, written, OutBytes);
    }
  }
  return 1;
}

// The three bytes are lightness, a and b as stored. A colour outside the RGB range comes back held
// to it, so going through here can lose colour.
Rgb ReadLab(const uint8_t* p) { return RgbFromLab({p[0], p[1], p[2]}); }

// Memory order is blue, green, red, the reverse of the fields in Rgb. The casts keep the low 8
// bits, so the channels must already lie in 0 to 255.
void WriteRgb(const Rgb& c, uint8_t* p) {
  p[0] = static_cast<uint8_t>(c.blue);
  p[1] = static_cast<uint8_t>(c.green);
  p[2] = static_cast<uint8_t>(c.red);
}

void WriteCmyk(const Cmyk& c, uint8_t* p) {
  p[0] = static_cast<uint8_t>(c.cyan);
  p[1] = static_cast<uint8_t>(c.magenta);
  p[2] = static_cast<uint8_t>(c.yellow);
  p[3] = static_cast<uint8_t>(c.black);
}

// RGB or Lab rows to plain RGB rows.
int32_t RowsToRgb(int32_t source_kind, uint8_t* destination, int32_t destination_stride,
                  const uint8_t* source, int32_t source_stride, int32_t width, int32_t height) {
  if (source_kind == kRowRgb) {
    // A plain copy a row at a time; rows corrected in place are left as they are.
    if (!destination || !source || width < 0 || height < 0) return 0;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = source + std::ptrdiff_t{y} * source_stride;
      uint8_t* out = destination + std::ptrdiff_t{y} * destination_stride;
      // Only the 3 x width pixel bytes move, so padding at the end of a row keeps its contents.
      // memmove allows a row to overlap its own source.
      if (out != in) std::memmove(out, in, 3 * std::size_t(width));
    }
    return 1;
  }
  if (source_kind == kRowLab)
    return ForEachPixel<3, 3>(destination, destination_stride, source, source_stride, width, height,
                              [](const uint8_t* in, uint8_t* out) { WriteRgb(ReadLab(in), out); });
  // A kind other than the two above fails instead of being taken for Lab.
  return 0;
}

// Puts red in the low byte, then green, then blue: red 255, green 128, blue 0 gives 0x000080FF. A
// colour that cannot be converted gives 0, the same value as black, so callers cannot tell the two
// apart.
uint32_t Packed(const CLR_COLORSPEC* color) {
  CLR_COLORSPEC rgb;
  if (!WClrConvert::ConvertToModel(&rgb, kColorModelRgb, color, nullptr)) return 0;
  const uint8_t* b = rgb.components.bytes;
  return uint32_t{b[2]} | uint32_t{b[1]} << 8 | uint32_t{b[0]} << 16;
}

}  // namespace
}  // namespace rip::color

using namespace rip::color;

WAppColorInfo::~WAppColorInfo() = default;

// The caller owns the copy. It is null when memory runs out, as nothing is thrown.
WAppColorInfo* WAppColorInfo::CopyACI() const { return new (std::nothrow) WAppColorInfo(*this); }

int32_t WAppColorInfo::IsDisplayTransformActive() { return 0; }

// `out` may be the same record as `in`: the result is built aside and stored last, and a failed
// conversion leaves `out` as it was.
int32_t WAppColorInfo::ConvertColor(CLR_COLORSPEC* out, uint32_t model, const CLR_COLORSPEC* in) {
  return WClrConvert::ConvertToModel(out, model, in, this) ? 1 : 0;
}

uint32_t WAppColorInfo::PackRGB(const CLR_COLORSPEC* color, int32_t /*flag*/) { return Packed(color); }

int32_t WAppColorInfo::IsColorManaged() { return 0; }

// With to_cmyk set, writes 4 bytes a pixel; without it, takes the colour through CMYK and back and
// writes 3 bytes of RGB, so the destination stride depends on the flag. The way back rounds to the
// same RGB bytes, since an ink is off by at most half a step and is then scaled by max / 255. Red
// 200 with green 128 gives magenta 92 and black 55, and 163 x 200 / 255 = 127.8 is 128 again.
int32_t WAppColorInfo::TransformRowsToCMYK(int32_t to_cmyk, int32_t source_kind, uint8_t* destination,
                                           int32_t destination_stride, const uint8_t* source,
                                           int32_t source_stride, int32_t width, int32_t height,
                                           int32_t /*flag*/) {
  if (source_kind != kRowRgb && source_kind != kRowLab) return 0;
  const std::uint8_t* ink = InkTable();
  if (source_kind == kRowRgb && to_cmyk) {
    // This path calls the row function directly, so it repeats the checks that ForEachPixel makes
    // for the other three.
    if (!destination || !source || width < 0 || height < 0) return 0;
    const CmykRowFn cmyk_row = rip::ActiveSimd().color_rows->cmyk;
    for (int32_t y = 0; y < height; ++y)
      cmyk_row(destination + std::ptrdiff_t{y} * destination_stride,
               source + std::ptrdiff_t{y} * source_stride, width);
    return 1;
  }
  const std::uint8_t* light = LightTable();
  if (source_kind == kRowRgb)
    return ForEachPixel<3, 3>(destination, destination_stride, source, source_stride, width, height,
                              [ink, light](const uint8_t* in, uint8_t* out) {
                                // `in` and `out` are both 3 bytes wide, so the 4 inks need a
                                // buffer of their own.
                                uint8_t cmyk[4];
                                CmykPixelFromRgb(ink, in, cmyk);
                                RgbPixelFromCmyk(light, cmyk, out);
                              });
  if (to_cmyk)
    return ForEachPixel<3, 4>(
        destination, destination_stride, source, source_stride, width, height,
        [](const uint8_t* in, uint8_t* out) { WriteCmyk(CmykFromRgb(ReadLab(in)), out); });
  return ForEachPixel<3, 3>(
      destination, destination_stride, source, source_stride, width, height,
      [](const uint8_t* in, uint8_t* out) { WriteRgb(RgbFromCmyk(CmykFromRgb(ReadLab(in))), out); });
}

int32_t WAppColorInfo::TransformRowsFromCMYK(int32_t target_kind, int32_t /*flag*/, uint8_t* destination,
                                             int32_t destination_stride, const uint8_t* source,
                                             int32_t source_stride, int32_t width, int32_t height,
                                             int32_t /*flag2*/) {
  // Going from 4 bytes to 3, this may run in place. The table is fetched once, when the lambda is
  // made, and not again for each pixel.
  if (target_kind == kRowRgb)
    return ForEachPixel<4, 3>(
        destination, destination_stride, source, source_stride, width, height,
        [light = LightTable()](const uint8_t* in, uint8_t* out) { RgbPixelFromCmyk(light, in, out); });
  // From here on the target is Lab, with the same rules for null pointers and negative sizes as in
  // ForEachPixel.
  if (target_kind != kRowLab || !destination || !source || width < 0 || height < 0) return 0;
  // Through RGB a run at a time. A run is read whole before its Lab bytes are written, and
  // those end before the next run's source starts: a row may still be converted in place.
  constexpr int32_t kRun = 64;
  const std::uint8_t* light = LightTable();
  const LabRowFn lab_row = rip::ActiveSimd().color_rows->lab;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + std::ptrdiff_t{y} * source_stride;
    uint8_t* out = destination + std::ptrdiff_t{y} * destination_stride;
    for (int32_t x = 0; x < width; x += kRun) {
      // The last run takes what is left: a width of 150 is done as 64, 64 and 22 pixels.
      const int32_t n = width - x < kRun ? width - x : kRun;
      uint8_t rgb[3 * kRun];
      for (int32_t i = 0; i < n; ++i) RgbPixelFromCmyk(light, in + 4 * std::ptrdiff_t{x + i}, rgb + 3 * i);
      // Run by run in one buffer, the run at x = 64 reads bytes 256 to 511 and writes 192 to 383,
      // clear of the next source byte at 512.
      lab_row(out + 3 * std::ptrdiff_t{x}, rgb, n);
    }
  }
  return 1;
}

int32_t WAppColorInfo::TransformRowsToDisplayEx(int32_t /*rendering*/, int32_t source_is_lab,
                                                uint8_t* destination, int32_t destination_stride,
                                                const uint8_t* source, int32_t source_stride, int32_t width,
                                                int32_t height, int32_t /*rendering2*/) {
  // source_is_lab is passed on as the row kind, so a value other than 0 or 1 fails and does not
  // count as true. Both rendering arguments are ignored.
  return RowsToRgb(source_is_lab, destination, destination_stride, source, source_stride, width, height);
}

int32_t WAppColorInfo::TransformCMYKRowsToRGB(int32_t /*flag*/, uint8_t* destination,
                                              int32_t destination_stride, const uint8_t* source,
                                              int32_t source_stride, int32_t width, int32_t height,
                                              int32_t /*flag2*/) {
  // The two 1s fill parameters that TransformRowsFromCMYK ignores.
  return TransformRowsFromCMYK(kRowRgb, 1, destination, destination_stride, source, source_stride, width,
                               height, 1);
}

int32_t WAppColorInfo::TransformRowsToDisplay(int32_t source_is_lab, uint8_t* destination,
                                              int32_t destination_stride, const uint8_t* source,
                                              int32_t source_stride, int32_t width, int32_t height) {
  return RowsToRgb(source_is_lab, destination, destination_stride, source, source_stride, width, height);
}

int32_t WAppColorInfo::TransformLABRowsToRGB(int32_t /*flag*/, uint8_t* destination,
                                             int32_t destination_stride, const uint8_t* source,
                                             int32_t source_stride, int32_t width, int32_t height) {
  // With the kind fixed to Lab, this goes pixel by pixel through ReadLab and may run in place.
  return RowsToRgb(kRowLab, destination, destination_stride, source, source_stride, width, height);
}

int32_t WAppColorInfo::TransformRGBRowsToLAB(int32_t /*flag*/, uint8_t* destination,
                                             int32_t destination_stride, const uint8_t* source,
                                             int32_t source_stride, int32_t width, int32_t height) {
  // The row function gets no height and does no such checks on our behalf here, so bad arguments
  // are turned away before the first row.
  if (!destination || !source || width < 0 || height < 0) return 0;
  const LabRowFn lab_row = rip::ActiveSimd().color_rows->lab;
  for (int32_t y = 0; y < height; ++y)
    lab_row(destination + std::ptrdiff_t{y} * destination_stride, source + std::ptrdiff_t{y} * source_stride,
            width);
  return 1;
}

// Writes one flag for each pixel: 1 for a Lab colour that RGB cannot hold, 0 otherwise. RGB pixels
// are 0 without being read, as their bytes are in range by definition. A count of 0 succeeds and
// leaves `flags` alone.
int32_t WAppColorInfo::TestRowColors(uint32_t* flags, const uint8_t* pixels, int32_t is_lab, int32_t count,
                                     int32_t /*flag*/) {
  if (!flags || !pixels || count < 0 || (is_lab != kRowRgb && is_lab != kRowLab)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    // Reset for each pixel, so that one colour out of range cannot mark those after it.
    bool outside = false;
    if (is_lab) {
      const uint8_t* p = pixels + std::ptrdiff_t{i} * 3;
      // Only the range test is wanted here; the converted colour is dropped.
      RgbFromLab({p[0], p[1], p[2]}, &outside);
    }
    flags[i] = outside ? 1u : 0u;
  }
  return 1;
}

// The device plays no part: the answer is the packed value that PackRGB gives, with 0 for a colour
// that cannot be converted.
uint32_t WAppColorInfo::GetDeviceColor(void* /*device*/, const CLR_COLORSPEC* color, int32_t /*flag*/) {
  return Packed(color);
}

int32_t WAppColorInfo::GetRenderingFlag() { return 0; }

int32_t WAppColorInfo::DisablesBrushShortcuts() { return 0; }

int32_t WAppColorInfo::GetDisplayTransformKind() { return 0; }
