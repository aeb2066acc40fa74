/*
 * Converts 1-bit rows to wider pixels, or copies the bits as they are. Lab and CMYK first get one
 * black and one white pixel from the colour context, then repeat them bit by bit, so the colour
 * transform runs once a call. Grey and RGB need no colour context.
 */
#include "convert/bw_sources.h"

#include <cstring>

#include "color/channel_converters.h"
#include "color/converter_frame.h"
#include "color/row_formats.h"
#include "core/bit_row.h"

namespace rip {
namespace {

// Writes one of two `Bytes`-byte pixels for each bit of every row.
template <int Bytes>
bool ExpandBits(const ConvertPiece& p, const std::uint8_t* black, const std::uint8_t* white) {
  return ForEachRow(p, [&](std::uint8_t* d, const std::uint8_t* s) {
    ExpandBitRow<Bytes>(d, s, p.src.bit_offset, static_cast<std::uint32_t>(p.width), black, white);
  });
}

// Black, then white, as one row of two RGB pixels.
constexpr std::uint8_t kRgbBlackWhite[8] = {0, 0, 0, 255, 255, 255, 0, 0};
// All bytes are equal, so one array serves as a 2-, 6- or 8-byte pixel.
constexpr std::uint8_t kZeros[8] = {};
constexpr std::uint8_t kOnes[8] = {255, 255, 255, 255, 255, 255, 255, 255};

}  // namespace

bool ConvertBWToGray(const ConvertPiece& p) { return ConvertRowsOf<ConvertRowMono1ToGray8>(p); }

bool ConvertBWToGray16(const ConvertPiece& p) { return ExpandBits<2>(p, kZeros, kOnes); }
bool ConvertBWToRgb(const ConvertPiece& p) { return ConvertRowsOf<ConvertRowMono1ToRgb24>(p); }
bool ConvertBWToRgb48(const ConvertPiece& p) { return ExpandBits<6>(p, kZeros, kOnes); }
bool ConvertBWToCmyk64(const ConvertPiece& p) { return ExpandBits<8>(p, kOnes, kZeros); }

bool ConvertBWToLab(const ConvertPiece& p) {
  std::uint8_t lab[8] = {};
  // Black lands in bytes 0-2 and white in 3-5, hence lab + 3 below. A zero result ends the call
  // before any row is written.
  if (ConversionColorInfo(p.rs).TransformRGBRowsToLAB(1, lab, 8, kRgbBlackWhite, 8, 2, 1) == 0) return false;
  return ExpandBits<3>(p, lab, lab + 3);
}

bool ConvertBWToCmyk(const ConvertPiece& p) {
  std::uint8_t cmyk[8] = {};
  if (ConversionColorInfo(p.rs).TransformRowsToCMYK(1, 0, cmyk, 8, kRgbBlackWhite, 8, 2, 1, 1) == 0)
    return false;
  return ForEachRow(
      p,
      [&](std::uint8_t* d, const std::uint8_t* s) {
        ExpandBitRow<4>(d, s, p.src.bit_offset, static_cast<std::uint32_t>(p.width), cmyk, cmyk + 4);
      },
      ProgressStep::kBeforeRow);
}

bool CopyBWRect(const ConvertPiece& p) {
  // One block copy is right only without padding bits: a stride of 4 needs a width of exactly 32.
  // At width 30 the rows go singly, sparing the last two bits of each. The 64-bit product cannot
  // overflow.
  if (std::int64_t{p.width} == std::int64_t{p.dst.stride} * 8 && p.src.stride == p.dst.stride &&
      p.dst.bit_offset == 0 && p.src.bit_offset == 0) {
    return AsOneUnit(p.rs, [&] {
      std::memcpy(p.dst.data, p.src.data,
                  static_cast<std::size_t>(p.dst.stride) * static_cast<std::size_t>(p.height));
      return true;
    });
  }
  return ForEachRow(p, [&](std::uint8_t* d, const std::uint8_t* s) {
    CopyBitRow(d, p.dst.bit_offset, s, p.src.bit_offset, static_cast<std::uint32_t>(p.width));
  });
}

}  // namespace rip
