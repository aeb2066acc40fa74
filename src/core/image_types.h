// The facts of each image type, said once: bits, byte planes, channels, the colour model and
// the sample width, and the one dispatch from a type code to a template argument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "rip/color.h"
#include "rip/image.h"

namespace rip {

enum class SampleKind : std::uint8_t { kBits, kByte, kWord, kFloat, kValue32 };

// The families of pixels: types whose pixels convert alike share one (a soft mask is grey;
// paletted images of every depth, with a palette of their own or a shared one, are paletted).
// Every matrix of converters is indexed by it. The first nine are the families the row
// converters of the blits serve, in the order of their table.
enum class PixelFamily : std::uint8_t {
  kRgb,
  kGray,
  kCmyk,
  kBlackWhite,
  kPaletted,
  kLab,
  kRgb48,
  kGray16,
  kCmyk64,
  kFloat,
  kValue32,
};
inline constexpr int kPixelFamilyCount = 11;

struct ImageTypeFacts {
  IMAGETYPE type;
  std::int32_t bits;         // bits of one pixel at creation (8 for paletted: the widest)
  std::int32_t byte_planes;  // bytes of one pixel for whole-byte types, else 1
  std::int32_t channels;     // colour channels
  COLORMODEL model;          // the colour model of its pixels, kColorModelNone where none
  SampleKind sample;
  PixelFamily family;
  bool in_records;  // false for the creation-only codes, which no image record holds
  // One tile of a tiled image: at most 65,536 bytes. The row pitch is fixed per type, so a
  // paletted image of 1 or 4 bits uses only the first bytes of each tile row.
  std::int32_t tile_width;
  std::int32_t tile_height;
  std::uint32_t tile_row_bytes;

  // Bytes of one channel's sample: 0 where pixels are packed into bytes.
  constexpr std::int32_t SampleBytes() const {
    switch (sample) {
      case SampleKind::kBits:
        return 0;
      case SampleKind::kByte:
        return 1;
      case SampleKind::kWord:
        return 2;
      default:
        return 4;
    }
  }
  // Whether every pixel fills whole bytes of its own, at every depth the type takes.
  constexpr bool WholeBytes() const { return sample != SampleKind::kBits; }
  // Whether its pixels are colours (the float and 32-bit value types hold plain numbers).
  constexpr bool HoldsColour() const {
    return sample != SampleKind::kFloat && sample != SampleKind::kValue32;
  }
};

// Tile sizes of the codes missing from this table: 128 x 128 pixels of 512 bytes a row.
inline constexpr std::array<ImageTypeFacts, 15> kImageTypeFacts = {{
    {kImageRgb24, 24, 3, 3, kColorModelRgb, SampleKind::kByte, PixelFamily::kRgb, true, 144, 151, 432},
    {kImageCmyk32, 32, 4, 4, kColorModelCmyk, SampleKind::kByte, PixelFamily::kCmyk, true, 128, 128, 512},
    {kImageGray8, 8, 1, 1, kColorModelGray, SampleKind::kByte, PixelFamily::kGray, true, 256, 256, 256},
    {kImageBlackWhite1, 1, 1, 1, kColorModelBlackWhite, SampleKind::kBits, PixelFamily::kBlackWhite, true,
     768, 682, 96},
    {kImageCreatePaletted8, 8, 1, 1, kColorModelPaletteIndex, SampleKind::kByte, PixelFamily::kPaletted,
     false, 128, 128, 512},
    {kImageCreatePaletted4, 4, 1, 1, kColorModelPaletteIndex, SampleKind::kBits, PixelFamily::kPaletted,
     false, 128, 128, 512},
    {kImagePaletted, 8, 1, 1, kColorModelPaletteIndex, SampleKind::kBits, PixelFamily::kPaletted, true, 256,
     256, 256},
    {kImageLab24, 24, 3, 3, kColorModelLab, SampleKind::kByte, PixelFamily::kLab, true, 144, 151, 432},
    {kImageRgb48, 48, 6, 3, kColorModelRgb48, SampleKind::kWord, PixelFamily::kRgb48, true, 104, 105, 624},
    {kImageCmyk64, 64, 8, 4, kColorModelNone, SampleKind::kWord, PixelFamily::kCmyk64, true, 90, 91, 720},
    {kImageGray16, 16, 2, 1, kColorModelGray16, SampleKind::kWord, PixelFamily::kGray16, true, 180, 182, 360},
    {kImageFloat32, 32, 1, 1, kColorModelNone, SampleKind::kFloat, PixelFamily::kFloat, true, 128, 128, 512},
    {kImagePalettedShared8, 8, 1, 1, kColorModelNone, SampleKind::kByte, PixelFamily::kPaletted, true, 256,
     256, 256},
    {kImageValue32, 32, 1, 1, kColorModelNone, SampleKind::kValue32, PixelFamily::kValue32, true, 128, 128,
     512},
    {kImageSoftMask8, 8, 1, 1, kColorModelGray, SampleKind::kByte, PixelFamily::kGray, true, 256, 256, 256},
}};

// The facts of a type code, or nothing for a code that is not an image type.
constexpr const ImageTypeFacts* FindImageType(std::int32_t type) {
  for (const ImageTypeFacts& facts : kImageTypeFacts) {
    if (facts.type == type) return &facts;
  }
  return nullptr;
}

// The position of a type code in the table, or -1: the one numbering of the types.
constexpr int ImageTypeIndex(std::int32_t type) {
  for (std::size_t i = 0; i < kImageTypeFacts.size(); ++i) {
    if (kImageTypeFacts[i].type == type) return int(i);
  }
  return -1;
}

// A set of type codes, for the types an operation takes that no column says.
class ImageTypeSet {
 public:
  constexpr ImageTypeSet(std::initializer_list<IMAGETYPE> types) {
    for (IMAGETYPE type : types) bits_ |= std::uint32_t{1} << ImageTypeIndex(type);
  }
  constexpr bool Has(std::int32_t type) const {
    const int index = ImageTypeIndex(type);
    return index >= 0 && (bits_ >> index & 1) != 0;
  }

 private:
  std::uint32_t bits_ = 0;
};

// The depths a paletted image holds its indices at.
constexpr bool IsPalettedDepth(std::int64_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// A type that an image record may hold (the creation-only codes are not).
constexpr bool IsRecordImageType(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  return facts && facts->in_records;
}

// A type that an image record may hold whose pixels are colours.
constexpr bool IsColourType(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  return facts && facts->in_records && facts->HoldsColour();
}

// A colour type whose pixels are whole-byte samples of its channels: every colour type but the
// 1-bit, paletted and shared-palette ones, whose pixels are indices or bits.
constexpr bool HasChannelSamples(std::int32_t type) {
  return IsColourType(type) && FindImageType(type)->WholeBytes() && type != kImagePalettedShared8;
}

// The family of a type that an image record may hold, or nothing for any other code.
constexpr std::optional<PixelFamily> FamilyOf(std::int32_t type) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (facts == nullptr || !facts->in_records) return std::nullopt;
  return facts->family;
}

// Bits of the widest pixel of a family's types.
constexpr std::int32_t FamilyPixelBits(PixelFamily family) {
  std::int32_t bits = 0;
  for (const ImageTypeFacts& facts : kImageTypeFacts) {
    if (facts.in_records && facts.family == family && facts.bits > bits) bits = facts.bits;
  }
  return bits;
}

// The comparison class of a type: the type itself, except that every grey type of 8 bits (a
// soft mask) compares as grey.
constexpr std::int32_t ImageTypeClass(std::int32_t type) {
  return FamilyOf(type) == PixelFamily::kGray ? kImageGray8 : type;
}

// The single-channel type that one channel of a multi-channel type moves to and from when
// channels are split, combined or transferred alone: grey 8 for RGB, CMYK and Lab, grey 16
// for their 16-bit forms. Nothing for any other type.
constexpr std::optional<IMAGETYPE> ChannelSampleType(std::int32_t type) {
  if (!HasChannelSamples(type) || FindImageType(type)->channels == 1) return std::nullopt;
  return FindImageType(type)->SampleBytes() == 1 ? kImageGray8 : kImageGray16;
}

// Bits of one pixel of an image, all planes together.
constexpr std::int32_t PixelBits(const _rimage& image) {
  return std::int32_t(image.planes * image.bits_per_plane);
}

// Bytes of one row of `width` pixels of `bits` each, rounded up to a multiple of 4. In 64
// bits, so that the caller can refuse what does not fit its record.
constexpr std::int64_t BytesPerLine(std::int64_t bits, std::int64_t width) {
  return ((bits * width + 7) / 8 + 3) & ~std::int64_t{3};
}

// The one dispatch from a type code to a template argument: calls
// body(std::integral_constant<IMAGETYPE, T>{}) for the record type T that `type` names and
// answers its result, or `unknown` for any other code.
template <class Result, class Body>
constexpr Result DispatchImageType(std::int32_t type, Result unknown, Body&& body) {
  auto as = [&](auto tag) -> Result { return body(tag); };
  switch (type) {
    case kImageRgb24:
      return as(std::integral_constant<IMAGETYPE, kImageRgb24>{});
    case kImageCmyk32:
      return as(std::integral_constant<IMAGETYPE, kImageCmyk32>{});
    case kImageGray8:
      return as(std::integral_constant<IMAGETYPE, kImageGray8>{});
    case kImageBlackWhite1:
      return as(std::integral_constant<IMAGETYPE, kImageBlackWhite1>{});
    case kImagePaletted:
      return as(std::integral_constant<IMAGETYPE, kImagePaletted>{});
    case kImageLab24:
      return as(std::integral_constant<IMAGETYPE, kImageLab24>{});
    case kImageRgb48:
      return as(std::integral_constant<IMAGETYPE, kImageRgb48>{});
    case kImageCmyk64:
      return as(std::integral_constant<IMAGETYPE, kImageCmyk64>{});
    case kImageGray16:
      return as(std::integral_constant<IMAGETYPE, kImageGray16>{});
    case kImageFloat32:
      return as(std::integral_constant<IMAGETYPE, kImageFloat32>{});
    case kImagePalettedShared8:
      return as(std::integral_constant<IMAGETYPE, kImagePalettedShared8>{});
    case kImageValue32:
      return as(std::integral_constant<IMAGETYPE, kImageValue32>{});
    case kImageSoftMask8:
      return as(std::integral_constant<IMAGETYPE, kImageSoftMask8>{});
    default:
      return unknown;
  }
}

// The sample type of a record image type, for the kernels' templates.
template <IMAGETYPE T>
struct PixelTraits {
  static constexpr const ImageTypeFacts& kFacts = *FindImageType(T);
  using Sample =
      std::conditional_t<kFacts.sample == SampleKind::kWord, std::uint16_t,
                         std::conditional_t<kFacts.sample == SampleKind::kFloat, float,
                                            std::conditional_t<kFacts.sample == SampleKind::kValue32,
                                                               std::uint32_t, std::uint8_t>>>;
  static constexpr int kChannels = kFacts.channels;
  static constexpr int kBytesPerPixel = kFacts.sample == SampleKind::kBits ? 0 : kFacts.bits / 8;
};

}  // namespace rip
