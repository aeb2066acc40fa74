/*
 * Converts one pair of tile pieces per call, each call handling a destination piece and the source
 * piece that lands on it. ConvertTileTask gathers the size, the render state and both sides
 * through ReadSide, then ConvertPieceByPair takes the two image types to their pixel families and
 * looks up a converter in a table built at compile time from the list of pairs. The table is
 * constant and each piece lives on its caller's stack, so tasks running at once share no writable
 * state here. A failed query, an absent pair and a converter's own failure all end in the same
 * answer, 1.
 */
#include "convert/convert_tile_task.h"

#include <array>
#include <optional>

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "convert/bw_sources.h"
#include "convert/float_converters.h"
#include "convert/paletted_sources.h"
#include "convert/through_buffer.h"
#include "convert/two_stage.h"
#include "core/image_types.h"
#include "rip/image.h"
#include "rip/tiles.h"

namespace rip {
namespace {

using F = PixelFamily;

// Into 1 bit the converters take the bit offset from the destination x, which tiles whose width
// is a whole number of bytes keep: a piece that breaks it is refused.
template <PieceConverter Convert>
bool IntoBits(const ConvertPiece& p) {
  // A destination x of 19 needs a bit offset of 3, since 19 % 8 = 3. With another offset the
  // converter would start at the wrong bit of the byte, so the test stands before the call and
  // nothing is written for a refused piece.
  return p.dst.bit_offset == p.dst.x % 8 && Convert(p);
}

// One row of the list below. Both families are named in the row, so rows may stand in any order,
// and a pair is dropped simply by leaving its row out: float into RGB has none and is therefore
// refused.
struct Pair {
  F source;
  F destination;
  PieceConverter convert;
};

// The matrix: every pair of families that converts, and its converter.
constexpr Pair kPairs[] = {
    {F::kRgb, F::kRgb, CopyPixels<3>},
    {F::kRgb, F::kCmyk, ConvertRgbToCmyk},
    {F::kRgb, F::kGray, ConvertRgbToGray},
    {F::kRgb, F::kLab, ConvertRgbToLab},
    {F::kRgb, F::kRgb48, ConvertRgbToRgb48},
    {F::kRgb, F::kCmyk64, ConvertRgbToCmyk64},
    {F::kRgb, F::kGray16, ConvertRgbToGray16},
    {F::kRgb, F::kFloat, ConvertRgbToFloat},
    {F::kRgb, F::kBlackWhite, IntoBits<ConvertRgbToBW>},
    {F::kRgb, F::kPaletted, ConvertRgbToPaletted},

    {F::kCmyk, F::kRgb, ConvertCmykToRgb},
    {F::kCmyk, F::kCmyk, CopyPixels<4>},
    {F::kCmyk, F::kGray, ConvertCmykToGray},
    {F::kCmyk, F::kLab, ConvertCmykToLab},
    {F::kCmyk, F::kRgb48, ConvertCmykToRgb48},
    {F::kCmyk, F::kCmyk64, ConvertCmykToCmyk64},
    {F::kCmyk, F::kGray16, ConvertCmykToGray16},
    {F::kCmyk, F::kFloat, ConvertCmykToFloat},
    {F::kCmyk, F::kBlackWhite, IntoBits<ConvertCmykToBW>},
    {F::kCmyk, F::kPaletted, ConvertCmykToPaletted},

    {F::kGray, F::kRgb, ConvertGrayToRgb},
    {F::kGray, F::kCmyk, ConvertGrayToCmyk},
    {F::kGray, F::kGray, CopyPixels<1>},
    {F::kGray, F::kLab, ConvertGrayToLab},
    {F::kGray, F::kRgb48, ConvertGrayToRgb48},
    {F::kGray, F::kCmyk64, ConvertGrayToCmyk64},
    {F::kGray, F::kGray16, ConvertGrayToGray16},
    {F::kGray, F::kFloat, ConvertGrayToFloat},
    {F::kGray, F::kBlackWhite, IntoBits<ConvertGrayToBW>},
    {F::kGray, F::kPaletted, ConvertGrayToPaletted},

    {F::kBlackWhite, F::kRgb, ConvertBWToRgb},
    {F::kBlackWhite, F::kCmyk, ConvertBWToCmyk},
    {F::kBlackWhite, F::kGray, ConvertBWToGray},
    {F::kBlackWhite, F::kBlackWhite, CopyBWRect},
    {F::kBlackWhite, F::kLab, ConvertBWToLab},
    {F::kBlackWhite, F::kRgb48, ConvertBWToRgb48},
    {F::kBlackWhite, F::kCmyk64, ConvertBWToCmyk64},
    {F::kBlackWhite, F::kGray16, ConvertBWToGray16},
    {F::kBlackWhite, F::kPaletted, ConvertBWToPaletted},

    {F::kPaletted, F::kRgb, ConvertPalettedToRgb},
    {F::kPaletted, F::kCmyk, ConvertPalettedToCmyk},
    {F::kPaletted, F::kGray, ConvertPalettedToGray},
    {F::kPaletted, F::kLab, ConvertPalettedToLab},
    {F::kPaletted, F::kRgb48, ConvertPalettedToRgb48},
    {F::kPaletted, F::kCmyk64, ConvertPalettedToCmyk64},
    {F::kPaletted, F::kGray16, ConvertPalettedToGray16},
    {F::kPaletted, F::kBlackWhite, ConvertPalettedToBW},
    {F::kPaletted, F::kPaletted, ConvertPalettedToPaletted},

    {F::kLab, F::kRgb, ConvertLabToRgb},
    {F::kLab, F::kCmyk, ConvertLabToCmyk},
    {F::kLab, F::kGray, ConvertLabToGray},
    {F::kLab, F::kLab, CopyPixels<3>},
    {F::kLab, F::kRgb48, ConvertLabToRgb48},
    {F::kLab, F::kCmyk64, ConvertLabToCmyk64},
    {F::kLab, F::kGray16, ConvertLabToGray16},
    {F::kLab, F::kFloat, ConvertLabToFloat},
    {F::kLab, F::kBlackWhite, IntoBits<ConvertLabToBW>},
    {F::kLab, F::kPaletted, ConvertLabToPaletted},

    {F::kRgb48, F::kRgb, ConvertRgb48ToRgb24},
    {F::kRgb48, F::kCmyk, ConvertRgb48ToCmyk},
    {F::kRgb48, F::kGray, ConvertRgb48ToGray},
    {F::kRgb48, F::kLab, ConvertRgb48ToLab},
    {F::kRgb48, F::kRgb48, CopyPixels<6>},
    {F::kRgb48, F::kCmyk64, ConvertRgb48ToCmyk64},
    {F::kRgb48, F::kGray16, ConvertRgb48ToGray16},
    {F::kRgb48, F::kFloat, ConvertRgb48ToFloat},
    {F::kRgb48, F::kBlackWhite, IntoBits<ConvertRgb48ToBW>},
    {F::kRgb48, F::kPaletted, ConvertRgb48ToPaletted},

    {F::kCmyk64, F::kRgb, ConvertCmyk64ToRgb},
    {F::kCmyk64, F::kCmyk, ConvertCmyk64ToCmyk32},
    {F::kCmyk64, F::kGray, ConvertCmyk64ToGray},
    {F::kCmyk64, F::kLab, ConvertCmyk64ToLab},
    {F::kCmyk64, F::kRgb48, ConvertCmyk64ToRgb48},
    {F::kCmyk64, F::kCmyk64, CopyPixels<8>},
    {F::kCmyk64, F::kGray16, ConvertCmyk64ToGray16},
    {F::kCmyk64, F::kBlackWhite, IntoBits<ConvertCmyk64ToBW>},
    {F::kCmyk64, F::kPaletted, ConvertCmyk64ToPaletted},

    {F::kGray16, F::kRgb, ConvertGray16ToRgb},
    {F::kGray16, F::kCmyk, ConvertGray16ToCmyk},
    {F::kGray16, F::kGray, ConvertGray16ToGray8},
    {F::kGray16, F::kLab, ConvertGray16ToLab},
    {F::kGray16, F::kRgb48, ConvertGray16ToRgb48},
    {F::kGray16, F::kCmyk64, ConvertGray16ToCmyk64},
    {F::kGray16, F::kGray16, CopyPixels<2>},
    {F::kGray16, F::kFloat, ConvertGray16ToFloat},
    {F::kGray16, F::kBlackWhite, IntoBits<ConvertGray16ToBW>},
    {F::kGray16, F::kPaletted, ConvertGray16ToPaletted},

    {F::kFloat, F::kGray, ConvertFloatToGray},
    {F::kFloat, F::kGray16, ConvertFloatToGray16},
    {F::kFloat, F::kFloat, ConvertFloatToFloat},
};

using Matrix = std::array<std::array<PieceConverter, kPixelFamilyCount>, kPixelFamilyCount>;

// The pairs laid out by source and destination family; null where a pair does not convert.
constexpr Matrix MakeMatrix() {
  // The empty braces set every cell to null, which is what marks a pair without a row as not
  // convertible.
  Matrix matrix{};
  // If a pair were listed twice, the later row would silently replace the earlier one.
  for (const Pair& pair : kPairs)
    matrix[static_cast<std::size_t>(pair.source)][static_cast<std::size_t>(pair.destination)] = pair.convert;
  return matrix;
}
// Being constexpr, the table is filled during compilation, so it is ready before any task runs and
// needs no lock.
constexpr Matrix kMatrix = MakeMatrix();

// Fills one side of a piece from the parser's entry of that number. On false the side may be half
// filled, so the caller must drop the whole piece.
bool ReadSide(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info, std::uint32_t entry,
              PieceSide& side) {
  std::uint32_t bit = 0;
  std::uint32_t stride = 0;
  // The chain stops at the first failure, and the null tests come last, once the pointers have
  // been fetched. Past this point the image, tile and data can be used without further checks,
  // both below and in ConvertPieceByPair.
  if (parser->GetImage(entry, &side.image) != RIP_S_OK || info->GetData(entry, &side.data) != RIP_S_OK ||
      info->GetBitOffset(entry, &bit) != RIP_S_OK || info->GetBytesPerRow(entry, &stride) != RIP_S_OK ||
      info->GetX(entry, &side.x) != RIP_S_OK || info->GetY(entry, &side.y) != RIP_S_OK ||
      info->GetTile(entry, &side.tile) != RIP_S_OK || side.image == nullptr || side.tile == nullptr ||
      side.data == nullptr) {
    return false;
  }
  // The parser hands out unsigned values while the piece keeps signed ones.
  side.bit_offset = static_cast<std::int32_t>(bit);
  side.stride = static_cast<std::int32_t>(stride);
  // The position of the piece within its own tile: with x at 70 in a tile whose left edge is 64,
  // the offset is 6. The vertical offset counts from the tile's bottom edge, because y grows
  // upwards.
  side.x_offset = side.x - side.tile->rect.left;
  side.y_offset = side.y - side.tile->rect.bottom;
  return true;
}

}  // namespace

// Both image pointers must be set, which ReadSide ensures. The types come from the records given
// to the parser, so a grey image with a palette, which ConvertImageRect presents as paletted,
// takes the paletted row here.
bool ConvertPieceByPair(const ConvertPiece& piece) {
  const std::optional<PixelFamily> from = FamilyOf(piece.src.image->type);
  const std::optional<PixelFamily> into = FamilyOf(piece.dst.image->type);
  if (!from || !into) return false;
  // The source comes first and the destination second, as in MakeMatrix. Swapped, RGB into grey
  // would pick the grey-into-RGB converter. A family that has no rows, such as kValue32, finds
  // null here.
  const PieceConverter convert = kMatrix[static_cast<std::size_t>(*from)][static_cast<std::size_t>(*into)];
  return convert != nullptr && convert(piece);
}

// The entry numbers must match those ConvertImageRect sets on the parser: 0 for the destination, 1
// for the source.
std::int32_t ConvertTileTask(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info) {
  ConvertPiece piece{};
  if (info->GetRenderState(&piece.rs) != RIP_S_OK || info->GetWidth(&piece.width) != RIP_S_OK ||
      info->GetHeight(&piece.height) != RIP_S_OK || !ReadSide(parser, info, 0, piece.dst) ||
      !ReadSide(parser, info, 1, piece.src)) {
    return 1;
  }
  // The sense turns round here: a converter's true becomes 0, which lets the walk continue.
  return ConvertPieceByPair(piece) ? 0 : 1;
}

}  // namespace rip
