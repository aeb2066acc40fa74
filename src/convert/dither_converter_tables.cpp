// The tables of direct dithered conversions, one per render type with the conversions into 1 bit
// and into 8-bit palette indices of each source family, and the conversions through a temporary
// image.
#include <array>
#include <memory>
#include <optional>

#include "convert/convert_image.h"
#include "convert/dithered_conversions.h"

namespace rip {
namespace {

using F = PixelFamily;

// The direct conversions out of one source family.
struct Targets {
  DITHERCONVERTER to_bits = nullptr, to_paletted = nullptr;
};
using Table = std::array<Targets, kPixelFamilyCount>;

struct Entry {
  F src;
  Targets targets;
};

constexpr Table MakeTable(std::initializer_list<Entry> entries) {
  Table table{};
  for (const Entry& e : entries) table[static_cast<std::size_t>(e.src)] = e.targets;
  return table;
}

constexpr Table kFloyd = MakeTable({
    {F::kRgb, {DitherConvertRgbToBWFloyd, DitherConvertRgbToPalettedFloyd}},
    {F::kCmyk, {DitherConvertCmykToBWFloyd, DitherConvertViaRgbToPalettedFloyd}},
    {F::kGray, {DitherConvertGrayToBWFloyd, DitherConvertGrayToPalettedFloyd}},
    {F::kPaletted, {DitherConvertPalettedToBWFloyd, DitherConvertPalettedToPalettedFloyd}},
    {F::kLab, {DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd}},
    {F::kRgb48, {DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd}},
    {F::kGray16, {DitherConvertViaGrayToBWFloyd, DitherConvertViaRgbToPalettedFloyd}},
});

// The source families the other tables serve.
constexpr F kDitheredSources[] = {F::kRgb, F::kCmyk, F::kGray, F::kPaletted, F::kLab, F::kRgb48, F::kGray16};

// Stucki and Jarvis-Judice-Ninke have direct conversions from grey into 1 bit and from RGB
// into palette indices only; every other source goes through one of those.
constexpr Table MakeWideTable(DITHERCONVERTER gray_to_bits, DITHERCONVERTER rgb_to_paletted,
                              DITHERCONVERTER via_gray, DITHERCONVERTER via_rgb) {
  Table table{};
  for (const F src : kDitheredSources) {
    table[static_cast<std::size_t>(src)] = {src == F::kGray ? gray_to_bits : via_gray,
                                            src == F::kRgb ? rgb_to_paletted : via_rgb};
  }
  return table;
}
constexpr Table kStucki = MakeWideTable(DitherConvertGrayToBWStucki, DitherConvertRgbToPalettedStucki,
                                        DitherConvertViaGrayToBWStucki, DitherConvertViaRgbToPalettedStucki);
constexpr Table kJarvis = MakeWideTable(DitherConvertGrayToBWJarvis, DitherConvertRgbToPalettedJarvis,
                                        DitherConvertViaGrayToBWJarvis, DitherConvertViaRgbToPalettedJarvis);

constexpr Table MakeSubdivisionTable() {
  Table table{};
  for (const F src : kDitheredSources) {
    table[static_cast<std::size_t>(src)].to_bits =
        src == F::kGray ? DitherConvertGrayToBWSubdivide : DitherConvertViaGrayToBWSubdivide;
  }
  return table;
}
constexpr Table kSubdivision = MakeSubdivisionTable();

// The family of an image as the tables see it: a paletted image of under 8 bits has none.
std::optional<F> DitherFamily(const _rimage& image) {
  const std::optional<F> family = ConversionFamily(image.type);
  if (family == F::kPaletted && image.bits_per_plane != 8) return std::nullopt;
  return family;
}

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};

// Converts the source rectangle into a new image of `type` without dither, then runs `direct`
// from it. The destination is untouched when the first step fails.
bool ViaTemporary(IMAGETYPE type, DITHERCONVERTER direct, _tag_RS* rs, _rimage* dst, std::int32_t dst_x,
                  std::int32_t dst_y, std::int32_t width, std::int32_t height, _rimage* src,
                  std::int32_t src_x, std::int32_t src_y) {
  if (dst == nullptr || src == nullptr || width < 1 || height < 1) return false;
  const std::unique_ptr<_rimage, ImageDeleter> temporary(
      RIPCreateImageEx2(type, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (temporary == nullptr) return false;
  // No direct conversion has a grey or RGB destination: this runs through the pieces, as
  // thresholding where the render type asks for diffusion.
  const bool converted = ConvertImageRect(rs, *temporary, 0, 0, *src, src_x, src_y, width, height);
  if (!converted) return false;
  return direct(rs, dst, dst_x, dst_y, width, height, temporary.get(), 0, 0);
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

DITHERCONVERTER FindDitherConverter(RENDERTYPE type, const _rimage& src, const _rimage& dst) noexcept {
  const std::optional<F> from = DitherFamily(src), into = DitherFamily(dst);
  if (!from || !into) return nullptr;
  const Table* table = type == kRenderTypeFloydSteinberg      ? &kFloyd
                       : type == kRenderTypeStucki            ? &kStucki
                       : type == kRenderTypeJarvisJudiceNinke ? &kJarvis
                       : type == kRenderTypeSubdivision       ? &kSubdivision
                                                              : nullptr;
  if (table == nullptr) return nullptr;
  const Targets& targets = (*table)[static_cast<std::size_t>(*from)];
  return *into == F::kBlackWhite ? targets.to_bits : *into == F::kPaletted ? targets.to_paletted : nullptr;
}

}  // namespace rip
