// The tables of direct dithered conversions, one per render type and 121 entries each (source
// class x 11 + destination class), and the conversions through a temporary image.
#include <array>
#include <memory>

#include "convert/convert_image.h"
#include "convert/dithered_conversions.h"

namespace rip {
namespace {

constexpr int kClasses = 11;
constexpr int kRgb = 0, kCmyk = 1, kGray = 2, kBits = 3, kPal8 = 4, kLab = 5, kRgb48 = 7, kGray16 = 8;
using Table = std::array<DITHERCONVERTER, kClasses * kClasses>;

struct Entry {
  int src;
  DITHERCONVERTER to_bits, to_paletted;
};

constexpr Table MakeTable(std::initializer_list<Entry> entries) {
  Table table{};
  for (const Entry& e : entries) {
    table[static_cast<std::size_t>(e.src * kClasses + kBits)] = e.to_bits;
    table[static_cast<std::size_t>(e.src * kClasses + kPal8)] = e.to_paletted;
  }
  return table;
}

constexpr Table kFloyd = MakeTable({
    {kRgb, DitherConvertRgbToBWFloyd, DitherConvertRgbToPalettedFloyd},
    {kCmyk, DitherConvertCmykToBWFloyd, DitherConvertViaRgbToPalettedFloyd},
    {kGray, DitherConvertGrayToBWFloyd, DitherConvertGrayToPalettedFloyd},
    {kPal8, DitherConvertPalettedToBWFloyd, DitherConvertPalettedToPalettedFloyd},
    {kLab, DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd},
    {kRgb48, DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd},
    {kGray16, DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd},
});

// Stucki and Jarvis-Judice-Ninke have direct conversions from grey into 1 bit and from RGB
// into palette indices only; every other source goes through one of those.
constexpr Table MakeWideTable(DITHERCONVERTER gray_to_bits, DITHERCONVERTER rgb_to_paletted,
                              DITHERCONVERTER via_gray, DITHERCONVERTER via_rgb) {
  Table table{};
  for (const int src : {kRgb, kCmyk, kGray, kPal8, kLab, kRgb48, kGray16}) {
    table[static_cast<std::size_t>(src * kClasses + kBits)] = src == kGray ? gray_to_bits : via_gray;
    table[static_cast<std::size_t>(src * kClasses + kPal8)] = src == kRgb ? rgb_to_paletted : via_rgb;
  }
  return table;
}
constexpr Table kStucki = MakeWideTable(DitherConvertGrayToBWStucki, DitherConvertRgbToPalettedStucki,
                                        DitherConvertViaGrayToBWStucki, DitherConvertViaRgbToPalettedStucki);
constexpr Table kJarvis = MakeWideTable(DitherConvertGrayToBWJarvis, DitherConvertRgbToPalettedJarvis,
                                        DitherConvertViaGrayToBWJarvis, DitherConvertViaRgbToPalettedJarvis);

constexpr Table MakeSubdivisionTable() {
  Table table{};
  for (const int src : {kRgb, kCmyk, kGray, kPal8, kLab, kRgb48, kGray16}) {
    table[static_cast<std::size_t>(src * kClasses + kBits)] =
        src == kGray ? DitherConvertGrayToBWSubdivide : DitherConvertViaGrayToBWSubdivide;
  }
  return table;
}
constexpr Table kSubdivision = MakeSubdivisionTable();

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};

// Converts the source rectangle into a new image of `type` without dither, then runs `direct`
// from it. The destination is untouched when the first step fails.
std::int32_t ViaTemporary(IMAGETYPE type, DITHERCONVERTER direct, _tag_RS* rs, _rimage* dst,
                          std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height,
                          _rimage* src, std::int32_t src_x, std::int32_t src_y) {
  if (dst == nullptr || src == nullptr || width < 1 || height < 1) return 0;
  const std::unique_ptr<_rimage, ImageDeleter> temporary(
      RIPCreateImageEx2(type, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (temporary == nullptr) return 0;
  // No direct conversion has a grey or RGB destination: this runs through the pieces, as
  // thresholding where the render type asks for diffusion.
  const bool converted = ConvertImageRect(rs, *temporary, 0, 0, *src, src_x, src_y, width, height);
  if (!converted) return 0;
  return direct(rs, dst, dst_x, dst_y, width, height, temporary.get(), 0, 0) != 0 ? 1 : 0;
}

}  // namespace

#define RIP_VIA(name, type, direct)                                                             \
  RIP_DITHER_CONVERTER(name) {                                                                  \
    return ViaTemporary(type, direct, rs, dst, dst_x, dst_y, width, height, src, src_x, src_y); \
  }
RIP_VIA(DitherConvertViaGrayToBWFloyd, kImageGray8, DitherConvertGrayToBWFloyd)
RIP_VIA(DitherConvertViaRgbToPalettedFloyd, kImageRgb24, DitherConvertRgbToPalettedFloyd)
RIP_VIA(DitherConvertViaGrayToBWStucki, kImageGray8, DitherConvertGrayToBWStucki)
RIP_VIA(DitherConvertViaGrayToBWJarvis, kImageGray8, DitherConvertGrayToBWJarvis)
RIP_VIA(DitherConvertViaRgbToPalettedStucki, kImageRgb24, DitherConvertRgbToPalettedStucki)
RIP_VIA(DitherConvertViaRgbToPalettedJarvis, kImageRgb24, DitherConvertRgbToPalettedJarvis)
RIP_VIA(DitherConvertViaGrayToBWSubdivide, kImageGray8, DitherConvertGrayToBWSubdivide)
#undef RIP_VIA

DITHERCONVERTER FindDitherConverter(RENDERTYPE type, std::int32_t src_class,
                                    std::int32_t dst_class) noexcept {
  if (src_class < 0 || src_class >= kClasses || dst_class < 0 || dst_class >= kClasses) return nullptr;
  const Table* table = type == kRenderTypeFloydSteinberg      ? &kFloyd
                       : type == kRenderTypeStucki            ? &kStucki
                       : type == kRenderTypeJarvisJudiceNinke ? &kJarvis
                       : type == kRenderTypeSubdivision       ? &kSubdivision
                                                              : nullptr;
  return table == nullptr ? nullptr : (*table)[static_cast<std::size_t>(src_class * kClasses + dst_class)];
}

}  // namespace rip
