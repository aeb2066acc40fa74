// Exact quarter and half turns into a new image: every pixel moved once, no resampling.
#include "transform/turns.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/image_types.h"
#include "core/row_progress.h"
#include "core/task_split.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"
#include "transform/line_pieces.h"

namespace rip {
namespace {

// Bits of a pixel the turns move, or 0 for a type they refuse: they move every colour type.
std::int32_t TurnedPixelBits(const _rimage& image) {
  const std::int32_t bits = std::int32_t(image.planes * image.bits_per_plane);
  if (!IsColourType(image.type)) return 0;
  return image.type != kImagePaletted || IsPalettedDepth(bits) ? bits : 0;
}

ImageHandle NewTurnedImage(const _rimage& source, std::int32_t width, std::int32_t height) {
  if (source.type == kImagePaletted) {
    return ImageHandle(RIPCreatePalettedImageEx2(
        source.palette, width, height, source.bits_per_plane, source.planes, source.horizontal_resolution,
        source.vertical_resolution, kImageStorageTiled, nullptr, 0, nullptr));
  }
  ImageHandle image(RIPCreateImageEx2(source.type == kImagePalettedShared8 ? kImageGray8 : source.type, width,
                                      height, source.horizontal_resolution, source.vertical_resolution,
                                      kImageStorageTiled, nullptr, 0, nullptr));
  if (image && source.type == kImagePalettedShared8) image->type = kImagePalettedShared8;
  if (image && source.palette && !image->palette) {
    // The turned image refers to the source's palette without owning it.
    image->palette = source.palette;
    image->flags |= kImagePaletteNotOwned;
  }
  return image;
}

// The value of a pixel of under 8 bits in the byte that holds it.
std::uint32_t SubBytePixel(const std::uint8_t* byte, std::int32_t bit_offset, std::int32_t bits) {
  return (*byte >> (8 - bits - bit_offset)) & ((1u << bits) - 1);
}
void PutSubBytePixel(std::uint8_t* byte, std::int32_t bit_offset, std::int32_t bits, std::uint32_t value) {
  const std::uint32_t shift = std::uint32_t(8 - bits - bit_offset);
  const std::uint32_t mask = ((1u << bits) - 1) << shift;
  *byte = std::uint8_t((*byte & ~mask) | ((value << shift) & mask));
}

// How the source moves as a destination row is walked left to right.
enum class Turn { kHalf, kClockwise, kCounterClockwise };

// The source pixel of destination pixel (x, y) in a w x h source.
void SourceOf(Turn turn, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y, std::int32_t& sx,
              std::int32_t& sy) {
  switch (turn) {
    case Turn::kHalf:
      sx = w - 1 - x, sy = h - 1 - y;
      break;
    case Turn::kClockwise:
      sx = w - 1 - y, sy = x;
      break;
    case Turn::kCounterClockwise:
      sx = y, sy = h - 1 - x;
      break;
  }
}

// Whole-byte pixels of a half turn: each destination row is a source row read backwards, in
// runs that stay inside one destination tile and one source tile.
template <int kBytes>
bool FillHalfTurnedBytes(const _tag_RS* rs, _rimage& turned, _rimage& source, std::int32_t first,
                         std::int32_t last) {
  constexpr std::int32_t kBand = 16;
  RowProgress progress(rs, std::uint32_t(last - first + 1));
  PixelCursor in(source, kLockRead);
  PixelCursor out(turned, kLockReadWrite);
  for (std::int32_t y0 = first; y0 <= last; y0 += kBand) {
    const std::int32_t y1 = std::min(last + 1, y0 + kBand);
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = 0; x < turned.width;) {
        std::int32_t sx = 0, sy = 0;
        SourceOf(Turn::kHalf, source.width, source.height, x, y, sx, sy);
        const std::uint8_t* s = in.At(sx, sy);
        std::uint8_t* d = out.At(x, y);
        if (!s || !d) return false;
        const std::int32_t run = std::min(out.Held()->rect.right + 1 - x, sx - in.Held()->rect.left + 1);
        for (std::int32_t k = 0; k < run; ++k, d += kBytes, s -= kBytes) std::memcpy(d, s, kBytes);
        x += run;
      }
    }
    if (!progress.Advance(std::uint32_t(y1 - y0))) return false;
  }
  return ReleaseBoth(in, out);
}

// The widest whole word a pixel copy may load and store, at least a pixel: 3-byte pixels move
// as 4-byte words and 6-byte ones as 8-byte words, the byte or two past the pixel written over
// by the next one.
template <int kBytes>
using PixelWord =
    std::conditional_t<kBytes == 1, std::uint8_t,
                       std::conditional_t<kBytes == 2, std::uint16_t,
                                          std::conditional_t<kBytes <= 4, std::uint32_t, std::uint64_t>>>;

// A block of a quarter turn: `columns` x `rows` destination pixels from `to` (rows `to_row`
// bytes apart) out of the source pixels from `from`, where the source moves `column_step`
// bytes a destination column (a source row up or down) and a pixel along its row each
// destination row, forwards or, when `backwards`, back. Each destination column is a piece of
// one source row, so the pieces are fetched whole into a small buffer, one source row after
// another, and the destination rows are written from it: every cache line of the source and of
// the destination is then touched in one go, never once per pixel, however the two images'
// rows fall in the cache's sets.
template <int kBytes, int kBlock>
void TurnBlock(std::uint8_t* to, std::int64_t to_row, const std::uint8_t* from, std::int64_t column_step,
               bool backwards, std::int32_t columns, std::int32_t rows) {
  using Word = PixelWord<kBytes>;
  // A buffer row a piece of a source row, with room for a word read from its last pixel.
  constexpr std::int32_t kPitch = kBlock * kBytes + int(sizeof(Word));
  alignas(64) std::uint8_t pieces[kBlock * kPitch];
  const std::size_t piece_bytes = std::size_t(rows) * kBytes;
  // A backward piece starts at the block's last destination row and is read from its end.
  const std::uint8_t* start = backwards ? from - std::int64_t(rows - 1) * kBytes : from;
  for (std::int32_t i = 0; i < columns; ++i) {
    std::uint8_t* piece = pieces + i * kPitch;
    std::memcpy(piece, start + i * column_step, piece_bytes);
    std::memset(piece + piece_bytes, 0, sizeof(Word));  // what a word read from the last pixel takes in
  }
  for (std::int32_t j = 0; j < rows; ++j, to += to_row) {
    const std::uint8_t* p = pieces + std::int64_t(backwards ? rows - 1 - j : j) * kBytes;
    std::uint8_t* d = to;
    for (std::int32_t i = 0; i + 1 < columns; ++i, p += kPitch, d += kBytes) {
      Word w;
      std::memcpy(&w, p, sizeof w);
      std::memcpy(d, &w, sizeof w);
    }
    std::memcpy(d, p, kBytes);  // the row's last pixel, exactly: what lies past it is not ours
  }
}

// Whole-byte pixels of a quarter turn, in blocks that lie in one destination tile and one
// source tile, a band of destination rows at a time, the band no taller than a block.
template <int kBytes>
bool FillQuarterTurnedBytes(const _tag_RS* rs, _rimage& turned, _rimage& source, Turn turn,
                            std::int32_t first, std::int32_t last) {
  constexpr std::int32_t kBlock = kBytes <= 4 ? 64 : 32;
  const bool clockwise = turn == Turn::kClockwise;
  RowProgress progress(rs, std::uint32_t(last - first + 1));
  PixelCursor in(source, kLockRead);
  PixelCursor out(turned, kLockReadWrite);
  for (std::int32_t y0 = first; y0 <= last;) {
    std::int32_t y1 = std::min(last + 1, y0 + kBlock);
    for (std::int32_t x0 = 0; x0 < turned.width;) {
      std::int32_t sx = 0, sy = 0;
      SourceOf(turn, source.width, source.height, x0, y0, sx, sy);
      const std::uint8_t* s = in.At(sx, sy);
      std::uint8_t* d = out.At(x0, y0);
      if (!s || !d) return false;
      const TILE& from = *in.Held();
      const TILE& to = *out.Held();
      // Tiles lie on a grid, so the bounds found at the band's first block hold along it.
      // Down the band the source column moves right (counter-clockwise) or left (clockwise);
      // along a destination row the source row moves up (clockwise) or down.
      y1 = std::min({y1, to.rect.top + 1, y0 + (clockwise ? sx - from.rect.left : from.rect.right - sx) + 1});
      const std::int32_t x1 = std::min({x0 + kBlock, to.rect.right + 1,
                                        x0 + (clockwise ? from.rect.top - sy : sy - from.rect.bottom) + 1});
      const std::int64_t row_bytes = from.bytes_per_row;
      TurnBlock<kBytes, kBlock>(d, to.bytes_per_row, s, clockwise ? row_bytes : -row_bytes, clockwise,
                                x1 - x0, y1 - y0);
      x0 = x1;
    }
    if (!progress.Advance(std::uint32_t(y1 - y0))) return false;
    y0 = y1;
  }
  return ReleaseBoth(in, out);
}

template <int kBytes>
bool FillTurnedBytes(const _tag_RS* rs, _rimage& turned, _rimage& source, Turn turn, std::int32_t first,
                     std::int32_t last) {
  if (turn == Turn::kHalf) return FillHalfTurnedBytes<kBytes>(rs, turned, source, first, last);
  return FillQuarterTurnedBytes<kBytes>(rs, turned, source, turn, first, last);
}

// Pixels of under 8 bits, one at a time.
bool FillTurnedBits(const _tag_RS* rs, _rimage& turned, _rimage& source, Turn turn, std::int32_t bits,
                    std::int32_t first, std::int32_t last) {
  RowProgress progress(rs, std::uint32_t(last - first + 1));
  PixelCursor in(source, kLockRead);
  for (std::int32_t y = first; y <= last; ++y) {
    if (!progress.Advance()) return false;
    PixelCursor out(turned, kLockReadWrite);
    for (std::int32_t x = 0; x < turned.width; ++x) {
      std::int32_t sx = 0, sy = 0;
      SourceOf(turn, source.width, source.height, x, y, sx, sy);
      const std::uint8_t* s = in.At(sx, sy);
      std::uint8_t* d = out.At(x, y);
      if (!s || !d) return false;
      const std::int32_t from_bit = std::int32_t(std::int64_t(sx - in.Held()->rect.left) * bits % 8);
      const std::int32_t to_bit = std::int32_t(std::int64_t(x - out.Held()->rect.left) * bits % 8);
      PutSubBytePixel(d, to_bit, bits, SubBytePixel(s, from_bit, bits));
    }
    if (!out.Release()) return false;
  }
  return in.Release();
}

// One turn into a new image: what each run of its rows needs.
struct TurnCall {
  _rimage& turned;
  _rimage& source;
  std::int32_t bits;
  Turn turn;
};

// Rows `first` to `last` of the turned image.
bool FillTurnedRows(const TurnCall& c, std::int32_t first, std::int32_t last, const _tag_RS* rs) {
  switch (c.bits) {
    case 8:
      return FillTurnedBytes<1>(rs, c.turned, c.source, c.turn, first, last);
    case 16:
      return FillTurnedBytes<2>(rs, c.turned, c.source, c.turn, first, last);
    case 24:
      return FillTurnedBytes<3>(rs, c.turned, c.source, c.turn, first, last);
    case 32:
      return FillTurnedBytes<4>(rs, c.turned, c.source, c.turn, first, last);
    case 48:
      return FillTurnedBytes<6>(rs, c.turned, c.source, c.turn, first, last);
    case 64:
      return FillTurnedBytes<8>(rs, c.turned, c.source, c.turn, first, last);
    default:
      return FillTurnedBits(rs, c.turned, c.source, c.turn, c.bits, first, last);
  }
}

bool FillTurnedPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  return FillTurnedRows(*static_cast<const TurnCall*>(context), std::int32_t(first), std::int32_t(last), &rs);
}

// A turn moves each byte once, as a copy does: the copy's least piece.
constexpr std::int64_t kLeastTurnPiecePixels = kLeastBytePiecePixels / 2;

// Runs of the turned image's rows go to tasks, each on whole tile rows that no other writes.
bool FillTurned(_tag_RS* rs, _rimage& turned, _rimage& source, std::int32_t bits, Turn turn) {
  TurnCall call{turned, source, bits, turn};
  const std::int32_t status = RunLinePieces(turned, 0, turned.height, false, turned.width,
                                            kLeastTurnPiecePixels, rs, FillTurnedPiece, &call);
  if (status == kTaskNoPool) return FillTurnedRows(call, 0, turned.height - 1, rs);
  return status == kTaskOk;
}

}  // namespace

ImageHandle RotateImage180(_tag_RS* rs, _rimage& source) {
  const std::int32_t bits = TurnedPixelBits(source);
  if (bits == 0) return nullptr;
  ImageHandle turned = NewTurnedImage(source, source.width, source.height);
  if (!turned || !FillTurned(rs, *turned, source, bits, Turn::kHalf)) return nullptr;
  return turned;
}

ImageHandle RotateImage90(_tag_RS* rs, _rimage& source, bool clockwise) {
  const std::int32_t bits = TurnedPixelBits(source);
  if (bits == 0) return nullptr;
  ImageHandle turned = NewTurnedImage(source, source.height, source.width);
  if (!turned ||
      !FillTurned(rs, *turned, source, bits, clockwise ? Turn::kClockwise : Turn::kCounterClockwise))
    return nullptr;
  return turned;
}

bool TurnInto(_tag_RS* rs, _rimage& source, _rimage& destination, int quarters) {
  const std::int32_t bits = TurnedPixelBits(source);
  const bool half = quarters == 2;
  if (bits == 0 || destination.type != source.type || TurnedPixelBits(destination) != bits ||
      &destination == &source || (quarters != 1 && quarters != 2 && quarters != 3))
    return false;
  if (destination.width != (half ? source.width : source.height) ||
      destination.height != (half ? source.height : source.width))
    return false;
  return FillTurned(rs, destination, source, bits,
                    half            ? Turn::kHalf
                    : quarters == 3 ? Turn::kClockwise
                                    : Turn::kCounterClockwise);
}

}  // namespace rip
