#include "convert/convert_tile_task.h"

#include <optional>

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/paletted_rect_kernels.h"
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

using Kind = PixelFamily;

bool Plain(const ConvertPiece& p, PlainConverter convert) {
  return convert(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width, p.height);
}
bool Copy(const ConvertPiece& p, std::int32_t bytes) {
  return CopySameTypeRect(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width, p.height, bytes);
}
bool Tiles(const ConvertPiece& p, TileConverter convert) {
  return convert(p.rs, p.dst.tile, p.dst.x_offset, p.dst.y_offset, p.src.tile, p.src.x_offset, p.src.y_offset,
                 p.width, p.height);
}
bool IntoFloat(const ConvertPiece& p, ToFloatConverter convert) {
  return convert(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.width, p.height,
                 p.dst.image->min_value, p.dst.image->max_value);
}
bool TilesRange(const ConvertPiece& p, TileRangeConverter convert, const _rimage& ranged) {
  return convert(p.rs, p.dst.tile, p.dst.x_offset, p.dst.y_offset, p.src.tile, p.src.x_offset, p.src.y_offset,
                 p.width, p.height, ranged.min_value, ranged.max_value);
}
bool FromBits(const ConvertPiece& p, FromBitsConverter convert) {
  return convert(p.rs, p.dst.data, p.dst.stride, p.src.data, p.src.stride, p.src.bit_offset, p.width,
                 p.height);
}
bool FromPalettedTile(const ConvertPiece& p, FromPalettedTileConverter convert) {
  return convert(p.rs, p.dst.tile, p.dst.x_offset, p.dst.y_offset, p.src.image, p.src.tile, p.src.x_offset,
                 p.src.y_offset, p.width, p.height);
}
bool FromPalettedData(const ConvertPiece& p, FromPalettedDataConverter convert) {
  return convert(p.rs, p.dst.data, p.dst.stride, p.src.image, p.src.data, p.src.stride, p.src.bit_offset,
                 p.width, p.height);
}
// Into 1 bit the converters take the bit offset from the destination x, which tiles whose
// width is a whole number of bytes keep.
bool IntoBits(const ConvertPiece& p, ToBitsConverter convert) {
  if (p.dst.bit_offset != p.dst.x % 8) return false;
  return convert(p.rs, p.dst.data, p.dst.stride, p.dst.x, p.dst.y, p.src.data, p.src.stride, p.width,
                 p.height);
}
bool IntoPaletted(const ConvertPiece& p, ToPalettedConverter convert) {
  return convert(p.rs, p.dst.image, p.dst.data, p.dst.stride, p.dst.x, p.dst.y, p.dst.bit_offset, p.src.data,
                 p.src.stride, p.width, p.height);
}

bool FromRgb(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Copy(p, 3);
    case Kind::kCmyk:
      return Plain(p, ConvertRgbToCmyk);
    case Kind::kGray:
      return Plain(p, ConvertRgbToGray);
    case Kind::kLab:
      return Plain(p, ConvertRgbToLab);
    case Kind::kRgb48:
      return Plain(p, ConvertRgbToRgb48);
    case Kind::kCmyk64:
      return Plain(p, ConvertRgbToCmyk64);
    case Kind::kGray16:
      return Plain(p, ConvertRgbToGray16);
    case Kind::kFloat:
      return IntoFloat(p, ConvertRgbToFloat);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertRgbToBW);
    case Kind::kPaletted:
      return IntoPaletted(p, ConvertRgbToPaletted);
    default:
      return false;
  }
}

bool FromCmyk(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertCmykToRgb);
    case Kind::kCmyk:
      return Copy(p, 4);
    case Kind::kGray:
      return Plain(p, ConvertCmykToGray);
    case Kind::kLab:
      return Plain(p, ConvertCmykToLab);
    case Kind::kRgb48:
      return Plain(p, ConvertCmykToRgb48);
    case Kind::kCmyk64:
      return Plain(p, ConvertCmykToCmyk64);
    case Kind::kGray16:
      return Plain(p, ConvertCmykToGray16);
    case Kind::kFloat:
      return IntoFloat(p, ConvertCmykToFloat);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertCmykToBW);
    case Kind::kPaletted:
      return IntoPaletted(p, ConvertCmykToPaletted);
    default:
      return false;
  }
}

bool FromGray(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertGrayToRgb);
    case Kind::kCmyk:
      return Plain(p, ConvertGrayToCmyk);
    case Kind::kGray:
      return Copy(p, 1);
    case Kind::kLab:
      return Plain(p, ConvertGrayToLab);
    case Kind::kRgb48:
      return Tiles(p, ConvertGrayToRgb48);
    case Kind::kCmyk64:
      return Plain(p, ConvertGrayToCmyk64);
    case Kind::kGray16:
      return Plain(p, ConvertGrayToGray16);
    case Kind::kFloat:
      return TilesRange(p, ConvertGrayToFloat, *p.dst.image);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertGrayToBW);
    case Kind::kPaletted:
      return ConvertGrayToPaletted(p.rs, p.width, p.height, p.dst.image, p.dst.tile, p.dst.x_offset,
                                   p.dst.y_offset, p.src.tile, p.src.x_offset, p.src.y_offset);
    default:
      return false;
  }
}

bool FromBW(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return FromBits(p, ConvertBWToRgb);
    case Kind::kCmyk:
      return FromBits(p, ConvertBWToCmyk);
    case Kind::kGray:
      return FromBits(p, ConvertBWToGray);
    case Kind::kBlackWhite:
      return CopyBWRect(p.rs, p.dst.data, p.dst.stride, p.dst.bit_offset, p.src.data, p.src.stride,
                        p.src.bit_offset, p.width, p.height);
    case Kind::kLab:
      return FromBits(p, ConvertBWToLab);
    case Kind::kRgb48:
      return FromBits(p, ConvertBWToRgb48);
    case Kind::kCmyk64:
      return FromBits(p, ConvertBWToCmyk64);
    case Kind::kGray16:
      return FromBits(p, ConvertBWToGray16);
    case Kind::kPaletted:
      return ConvertBWToPaletted(p.rs, p.dst.image, p.dst.data, p.dst.stride, p.dst.x, p.dst.y,
                                 p.dst.bit_offset, p.src.data, p.src.stride, p.src.bit_offset, p.width,
                                 p.height);
    default:
      return false;
  }
}

bool FromPaletted(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return FromPalettedTile(p, ConvertPalettedToRgb);
    case Kind::kCmyk:
      return FromPalettedData(p, ConvertPalettedToCmyk);
    case Kind::kGray:
      return FromPalettedTile(p, ConvertPalettedToGray);
    case Kind::kLab:
      return FromPalettedTile(p, ConvertPalettedToLab);
    case Kind::kRgb48:
      return FromPalettedTile(p, ConvertPalettedToRgb48);
    case Kind::kCmyk64:
      return FromPalettedData(p, ConvertPalettedToCmyk64);
    case Kind::kGray16:
      return FromPalettedTile(p, ConvertPalettedToGray16);
    case Kind::kBlackWhite:
      return ConvertPalettedToBW(p.rs, p.width, p.height, p.dst.tile, p.dst.x_offset, p.dst.y_offset,
                                 p.src.image, p.src.tile, p.src.x_offset, p.src.y_offset);
    case Kind::kPaletted:
      return ConvertPalettedToPaletted(p.rs, p.width, p.height, p.dst.image, p.dst.tile, p.dst.x_offset,
                                       p.dst.y_offset, p.src.image, p.src.tile, p.src.x_offset,
                                       p.src.y_offset);
    default:
      return false;
  }
}

bool FromLab(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertLabToRgb);
    case Kind::kCmyk:
      return Plain(p, ConvertLabToCmyk);
    case Kind::kGray:
      return Plain(p, ConvertLabToGray);
    case Kind::kLab:
      return Copy(p, 3);
    case Kind::kRgb48:
      return Plain(p, ConvertLabToRgb48);
    case Kind::kCmyk64:
      return Plain(p, ConvertLabToCmyk64);
    case Kind::kGray16:
      return Plain(p, ConvertLabToGray16);
    case Kind::kFloat:
      return IntoFloat(p, ConvertLabToFloat);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertLabToBW);
    case Kind::kPaletted:
      return IntoPaletted(p, ConvertLabToPaletted);
    default:
      return false;
  }
}

bool FromRgb48(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertRgb48ToRgb24);
    case Kind::kCmyk:
      return Plain(p, ConvertRgb48ToCmyk);
    case Kind::kGray:
      return Plain(p, ConvertRgb48ToGray);
    case Kind::kLab:
      return Plain(p, ConvertRgb48ToLab);
    case Kind::kRgb48:
      return Copy(p, 6);
    case Kind::kCmyk64:
      return Plain(p, ConvertRgb48ToCmyk64);
    case Kind::kGray16:
      return Tiles(p, ConvertRgb48ToGray16);
    case Kind::kFloat:
      return TilesRange(p, ConvertRgb48ToFloat, *p.dst.image);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertRgb48ToBW);
    case Kind::kPaletted:
      return IntoPaletted(p, ConvertRgb48ToPaletted);
    default:
      return false;
  }
}

bool FromCmyk64(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertCmyk64ToRgb);
    case Kind::kCmyk:
      return Plain(p, ConvertCmyk64ToCmyk32);
    case Kind::kGray:
      return Plain(p, ConvertCmyk64ToGray);
    case Kind::kLab:
      return Plain(p, ConvertCmyk64ToLab);
    case Kind::kRgb48:
      return Plain(p, ConvertCmyk64ToRgb48);
    case Kind::kCmyk64:
      return Copy(p, 8);
    case Kind::kGray16:
      return Plain(p, ConvertCmyk64ToGray16);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertCmyk64ToBW);
    case Kind::kPaletted:
      return IntoPaletted(p, ConvertCmyk64ToPaletted);
    default:
      return false;
  }
}

bool FromGray16(const ConvertPiece& p, Kind to) {
  switch (to) {
    case Kind::kRgb:
      return Plain(p, ConvertGray16ToRgb);
    case Kind::kCmyk:
      return Plain(p, ConvertGray16ToCmyk);
    case Kind::kGray:
      return Plain(p, ConvertGray16ToGray8);
    case Kind::kLab:
      return Plain(p, ConvertGray16ToLab);
    case Kind::kRgb48:
      return Tiles(p, ConvertGray16ToRgb48);
    case Kind::kCmyk64:
      return Plain(p, ConvertGray16ToCmyk64);
    case Kind::kGray16:
      return Copy(p, 2);
    case Kind::kFloat:
      return TilesRange(p, ConvertGray16ToFloat, *p.dst.image);
    case Kind::kBlackWhite:
      return IntoBits(p, ConvertGray16ToBW);
    case Kind::kPaletted:
      return ConvertGray16ToPaletted(p.rs, p.dst.image, p.dst.tile, p.dst.x_offset, p.dst.y_offset,
                                     p.src.tile, p.src.x_offset, p.src.y_offset, p.width, p.height);
    default:
      return false;
  }
}

bool FromFloat(const ConvertPiece& p, Kind to) {
  const _rimage& src = *p.src.image;
  switch (to) {
    case Kind::kGray:
      return TilesRange(p, ConvertFloatToGray, src);
    case Kind::kGray16:
      return TilesRange(p, ConvertFloatToGray16, src);
    case Kind::kFloat:
      return ConvertFloatToFloat(p.rs, p.dst.tile, p.dst.x_offset, p.dst.y_offset, p.src.tile, p.src.x_offset,
                                 p.src.y_offset, p.width, p.height, p.dst.image->min_value,
                                 p.dst.image->max_value, src.min_value, src.max_value);
    default:
      return false;
  }
}

bool ReadSide(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info, std::uint32_t entry,
              PieceSide& side) {
  std::uint32_t bit = 0;
  std::uint32_t stride = 0;
  if (parser->GetImage(entry, &side.image) != RIP_S_OK || info->GetData(entry, &side.data) != RIP_S_OK ||
      info->GetBitOffset(entry, &bit) != RIP_S_OK || info->GetBytesPerRow(entry, &stride) != RIP_S_OK ||
      info->GetX(entry, &side.x) != RIP_S_OK || info->GetY(entry, &side.y) != RIP_S_OK ||
      info->GetTile(entry, &side.tile) != RIP_S_OK || side.image == nullptr || side.tile == nullptr ||
      side.data == nullptr) {
    return false;
  }
  side.bit_offset = static_cast<std::int32_t>(bit);
  side.stride = static_cast<std::int32_t>(stride);
  side.x_offset = side.x - side.tile->rect.left;
  side.y_offset = side.y - side.tile->rect.bottom;
  return true;
}

}  // namespace

bool ConvertPieceByPair(const ConvertPiece& piece) {
  const std::optional<PixelFamily> from = FamilyOf(piece.src.image->type);
  const std::optional<PixelFamily> into = FamilyOf(piece.dst.image->type);
  if (!from || !into) return false;
  const Kind to = *into;
  switch (*from) {
    case Kind::kRgb:
      return FromRgb(piece, to);
    case Kind::kCmyk:
      return FromCmyk(piece, to);
    case Kind::kGray:
      return FromGray(piece, to);
    case Kind::kBlackWhite:
      return FromBW(piece, to);
    case Kind::kPaletted:
      return FromPaletted(piece, to);
    case Kind::kLab:
      return FromLab(piece, to);
    case Kind::kRgb48:
      return FromRgb48(piece, to);
    case Kind::kCmyk64:
      return FromCmyk64(piece, to);
    case Kind::kGray16:
      return FromGray16(piece, to);
    case Kind::kFloat:
      return FromFloat(piece, to);
    default:
      return false;
  }
}

std::int32_t ConvertTileTask(IRIPTileParser* parser, IRIPTileParserCallbackInfo* info) {
  ConvertPiece piece{};
  if (info->GetRenderState(&piece.rs) != RIP_S_OK || info->GetWidth(&piece.width) != RIP_S_OK ||
      info->GetHeight(&piece.height) != RIP_S_OK || !ReadSide(parser, info, 0, piece.dst) ||
      !ReadSide(parser, info, 1, piece.src)) {
    return 1;
  }
  return ConvertPieceByPair(piece) ? 0 : 1;
}

}  // namespace rip
