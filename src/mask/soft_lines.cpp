#include "mask/soft_lines.h"

#include <algorithm>
#include <cstring>

#include "core/bit_row.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/task_split.h"
#include "platform/simd/byte_turns.h"
#include "tiles/tile_block.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

bool LineInside(const _rimage& image, std::int32_t x, std::int32_t y, std::int64_t count, bool vertical) {
  if (count < 1 || x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  return vertical ? y + count <= image.height : x + count <= image.width;
}

template <bool kWrite, class Line>
bool AccessSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                    Line* line) {
  if (!LineInside(image, x, y, count, vertical)) return false;
  const RRECT area = vertical ? RRECT{x, y + count - 1, x, y} : RRECT{x, y, x + count - 1, y};
  TileWalk walk(image, area, kWrite ? kLockReadWrite : kLockRead);
  for (const TilePiece& piece : walk) {
    if (vertical) {
      for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
        std::uint8_t* pixel = piece.At(x, row);
        if constexpr (kWrite) {
          *pixel = line[row - y];
        } else {
          line[row - y] = *pixel;
        }
      }
    } else if constexpr (kWrite) {
      std::memcpy(piece.Row(y), line + (piece.rect.left - x), std::size_t(piece.Width()));
    } else {
      std::memcpy(line + (piece.rect.left - x), piece.Row(y), std::size_t(piece.Width()));
    }
  }
  return walk.Succeeded();
}

template <bool kWrite, class Row>
bool AccessPixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, Row* row,
                    std::int32_t first_bit) {
  if (!LineInside(image, x, y, count, false)) return false;
  const std::int64_t bits = PixelBits(image);
  TileWalk walk(image, RRECT{x, y, x + count - 1, y}, kWrite ? kLockReadWrite : kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int64_t at = first_bit + std::int64_t(piece.rect.left - x) * bits;
    std::uint8_t* pixels = piece.Row(y);
    if (bits % 8 == 0) {
      const auto bytes = std::size_t(piece.Width() * bits / 8);
      if constexpr (kWrite) {
        std::memcpy(pixels, row + at / 8, bytes);
      } else {
        std::memcpy(row + at / 8, pixels, bytes);
      }
    } else {
      const auto n = std::uint32_t(piece.Width() * bits);
      const int offset = piece.BitOffset(piece.rect.left);
      if constexpr (kWrite) {
        CopyBitRow(pixels, offset, row + at / 8, int(at % 8), n);
      } else {
        CopyBitRow(row + at / 8, int(at % 8), pixels, offset, n);
      }
    }
  }
  return walk.Succeeded();
}

// Tile rows fetched this far ahead of the 16 x 16 blocks that read them.
constexpr std::int32_t kRowsAhead = 32;

// The pixels of `piece` between the tile and the column lines of `bytes`, the piece's pixel
// (x0, y0) of the block being byte y0 of line x0: blocks of 16 x 16, then of 8 x 8, turned in
// registers, the edges pixel by pixel.
template <bool kWrite, class Bytes>
void AccessColumns(const TilePiece& piece, const RRECT& block, std::int64_t stride, Bytes* bytes) {
  const std::int32_t width = piece.Width(), height = piece.rect.top - piece.rect.bottom + 1;
  const std::int64_t x0 = piece.rect.left - block.left, y0 = piece.rect.bottom - block.bottom;
  // Held in locals: the byte stores below could otherwise alias the tile's record, which the
  // compiler would then read again after each of them.
  std::uint8_t* const first_row = piece.Row(piece.rect.bottom);
  const std::int64_t row_step = piece.tile->bytes_per_row;
  Bytes* const first_column = bytes + x0 * stride + y0;
  const auto row = [=](std::int32_t j, std::int32_t i) { return first_row + j * row_step + i; };
  const auto column = [=](std::int32_t i, std::int32_t j) { return first_column + i * stride + j; };
  const auto pixel = [=](std::int32_t i, std::int32_t j) {
    if constexpr (kWrite) {
      *row(j, i) = *column(i, j);
    } else {
      *column(i, j) = *row(j, i);
    }
  };
  const std::int32_t rows16 = height / 16 * 16, columns16 = width / 16 * 16;
  for (std::int32_t j = 0; j < rows16; j += 16) {
    // Each of the sixteen row loads (or stores) of a block lands sixteen tile rows on from
    // where it was a block before, a stride the processor does not fetch ahead by itself: the
    // rows two blocks up are asked for here. The write turn asks for them to be written: the
    // band's lines have pushed them out of the nearer caches since the read turn.
    for (std::int32_t k = j + kRowsAhead; k < std::min(j + kRowsAhead + 16, height); ++k)
      for (std::int32_t i = 0; i < width; i += 64) __builtin_prefetch(row(k, i), kWrite ? 1 : 0);
    for (std::int32_t i = 0; i < columns16; i += 16) {
      TurnLane16 a[16];
      for (int k = 0; k < 16; ++k) std::memcpy(&a[k], kWrite ? column(i + k, j) : row(j + k, i), 16);
      TurnBlock16(a);
      for (int k = 0; k < 16; ++k) {
        if constexpr (kWrite) {
          std::memcpy(row(j + k, i), &a[k], 16);
        } else {
          std::memcpy(column(i + k, j), &a[k], 16);
        }
      }
    }
    for (std::int32_t k = 0; k < 16; ++k)
      for (std::int32_t i = columns16; i < width; ++i) pixel(i, j + k);
  }
  const std::int32_t whole_rows = height / 8 * 8, whole_columns = width / 8 * 8;
  for (std::int32_t j = rows16; j < whole_rows; j += 8) {
    for (std::int32_t i = 0; i < whole_columns; i += 8) {
      std::uint64_t a[8];
      for (int k = 0; k < 8; ++k) std::memcpy(&a[k], kWrite ? column(i + k, j) : row(j + k, i), 8);
      TurnBlock8(a);
      for (int k = 0; k < 8; ++k) {
        if constexpr (kWrite) {
          std::memcpy(row(j + k, i), &a[k], 8);
        } else {
          std::memcpy(column(i + k, j), &a[k], 8);
        }
      }
    }
    for (std::int32_t k = 0; k < 8; ++k)
      for (std::int32_t i = whole_columns; i < width; ++i) pixel(i, j + k);
  }
  for (std::int32_t j = whole_rows; j < height; ++j)
    for (std::int32_t i = 0; i < width; ++i) pixel(i, j);
}

// The first kRowsAhead rows of the part of `tile` inside `area` asked of memory (to be written,
// with kWrite).
template <bool kWrite>
void AskForFirstRows(TILE& tile, const RRECT& area, std::int32_t bits_per_pixel) {
  TilePiece piece{&tile, {}, bits_per_pixel};
  if (!tile.data || !IntersectRect(tile.rect, area, piece.rect)) return;
  const std::int32_t rows = std::min(kRowsAhead, piece.Height());
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint8_t* at = piece.Row(piece.rect.bottom + y);
    for (std::int32_t i = 0; i < piece.Width(); i += 64) __builtin_prefetch(at + i, kWrite ? 1 : 0);
  }
}

// The pixels of one locked piece of `block` between the tile and `bytes`.
template <bool kWrite, class Bytes>
void AccessPiece(const TilePiece& piece, const RRECT& block, bool by_columns, std::int64_t stride,
                 Bytes* bytes) {
  if (by_columns) return AccessColumns<kWrite>(piece, block, stride, bytes);
  const std::int64_t row_step = piece.tile->bytes_per_row;
  for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
    std::uint8_t* pixels = piece.Row(y);
    // A band of rows reads a short run of each tile in its row; the run the next band reads is
    // asked for as this one passes.
    if (!kWrite && y + kLineBand <= piece.tile->rect.top) {
      for (std::int32_t i = 0; i < piece.Width(); i += 64)
        __builtin_prefetch(pixels + kLineBand * row_step + i);
    }
    Bytes* line = bytes + (y - block.bottom) * stride + (piece.rect.left - block.left);
    if constexpr (kWrite) {
      std::memcpy(pixels, line, std::size_t(piece.Width()));
    } else {
      std::memcpy(line, pixels, std::size_t(piece.Width()));
    }
  }
}

template <bool kWrite, class Bytes>
bool AccessSoftBlock(_rimage& image, const RRECT& block, bool by_columns, std::int64_t stride, Bytes* bytes) {
  TileWalk walk(image, block, kWrite ? kLockReadWrite : kLockRead);
  for (const TilePiece& piece : walk) AccessPiece<kWrite>(piece, block, by_columns, stride, bytes);
  return walk.Succeeded();
}

// Whether every task side by side may hold a reader's and a writer's tile row of this walk in
// half of the tile store's memory, so that no lock elsewhere finds the store full because of
// them. The one tile of a one-block image costs the store nothing, nor do the tiles of an image
// made with no store running, whose memory is their own.
bool RoomToHold(const _rimage& image, const TILEREGION& region) {
  if (image.memory_type != kMemoryTiled) return true;
  if (!IsManagedTile(image.tiles[region.first_row][region.first_column])) return true;
  const WTileManager* manager = TileManager();
  if (!manager || !manager->memory) return false;
  const std::uint64_t tile_bytes =
      std::uint64_t(image.tiles[region.first_row][region.first_column].bytes_per_row) *
      std::uint64_t(image.tile_height);
  const std::uint64_t held =
      tile_bytes * std::uint64_t(region.tiles_per_group) * 2 * std::uint64_t(SplitTaskCount());
  return held <= manager->memory->BudgetBytes() / 2;
}

}  // namespace

HeldTileLine::HeldTileLine(_rimage& image, const RRECT& area, bool columns)
    : image_(image), columns_(columns) {
  if (columns) {
    BeginTileColumnWalk(region_, &image, area, kLockReadWrite);
  } else {
    BeginTileRowWalk(region_, &image, area, false, kLockReadWrite);
  }
  holding_ = region_.error == kTileRegionOk && region_.tiles_per_group > 0 && RoomToHold(image, region_);
}

HeldTileLine::~HeldTileLine() { Release(); }

bool HeldTileLine::Release() {
  if (!holding_) return true;
  holding_ = false;
  return EndAllTileWalks(&region_);
}

template <bool kWrite, class Bytes>
bool HeldTileLine::Access(const RRECT& block, bool by_columns, std::int64_t stride, Bytes* bytes) {
  RRECT inside;
  if (holding_ && IntersectRect(block, region_.region, inside)) {
    const std::int32_t bits = std::int32_t(image_.planes * image_.bits_per_plane);
    const std::int32_t side = columns_ ? image_.tile_width : image_.tile_height;
    const std::int32_t from = columns_ ? inside.left : inside.bottom,
                       to = columns_ ? inside.right : inside.top;
    bool held = true;
    for (std::int32_t at = from; held && at <= to; at = (at / side + 1) * side) {
      TILE* first = columns_ ? GetTileColumnAtX(region_, at) : GetTileRowAtY(region_, at);
      held = first != nullptr;
      for (std::int32_t i = 0; held && i < region_.tiles_per_group; ++i) {
        TILE& tile = columns_ ? image_.tiles[region_.first_row + i][region_.current_column] : first[i];
        TilePiece piece{&tile, {}, bits};
        if (!IntersectRect(tile.rect, inside, piece.rect)) continue;
        // The column turns ask for the rows ahead of them within a tile; the first rows of
        // the tile above are asked for as this one begins.
        if (columns_ && by_columns && i + 1 < region_.tiles_per_group)
          AskForFirstRows<kWrite>(image_.tiles[region_.first_row + i + 1][region_.current_column], inside,
                                  bits);
        AccessPiece<kWrite>(piece, block, by_columns, stride, bytes);
      }
    }
    if (held) return true;
    // A whole tile row may not fit the memory that the tile store has left: the band then
    // takes its tiles one at a time, as the walks elsewhere do.
    holding_ = false;
    EndAllTileWalks(&region_);
  }
  return AccessSoftBlock<kWrite>(image_, block, by_columns, stride, bytes);
}

HeldTileLine::Place HeldTileLine::PlaceOf(std::int32_t x, std::int32_t y, std::int32_t rows) {
  const RRECT& area = region_.region;
  if (!holding_ || columns_ || x < area.left || x > area.right || y < area.bottom || y + rows - 1 > area.top)
    return {};
  TILE* first = GetTileRowAtY(region_, y);
  if (!first) {
    holding_ = false;
    EndAllTileWalks(&region_);
    return {};
  }
  TILE& tile = first[x / image_.tile_width - region_.first_column];
  if (y + rows - 1 > tile.rect.top) return {};
  const TilePiece piece{&tile, tile.rect, std::int32_t(image_.planes * image_.bits_per_plane)};
  return {piece.At(x, y), std::min(tile.rect.right, area.right) - x + 1, tile.bytes_per_row};
}

bool HeldTileLine::Read(const RRECT& block, bool by_columns, std::int64_t stride, std::uint8_t* bytes) {
  return Access<false>(block, by_columns, stride, bytes);
}

bool HeldTileLine::Write(const RRECT& block, bool by_columns, std::int64_t stride,
                         const std::uint8_t* bytes) {
  return Access<true>(block, by_columns, stride, bytes);
}

int CutLinePieces(const _rimage& image, const RRECT& area, bool columns, RRECT* parts) {
  const std::int64_t w = std::int64_t(area.right) - area.left + 1,
                     h = std::int64_t(area.top) - area.bottom + 1;
  parts[0] = area;
  const int wanted = BalancedPieceCount(w * h, kLeastFilterPiecePixels);
  if (wanted < 2) return 1;
  // Columns of one block share their rows' cache lines, never their bytes.
  const std::int64_t step = columns && image.memory_type != kMemoryTiled ? 64 : CutStep(image, columns);
  std::int64_t bounds[kMostPieces + 1];
  const int count = CutOnGrid(columns ? area.left : area.bottom, columns ? w : h, step, wanted, bounds);
  for (int i = 0; i < count; ++i) {
    RRECT& rect = parts[i];
    rect = area;
    if (columns) {
      rect.left = std::int32_t(bounds[i]), rect.right = std::int32_t(bounds[i + 1] - 1);
    } else {
      rect.bottom = std::int32_t(bounds[i]), rect.top = std::int32_t(bounds[i + 1] - 1);
    }
  }
  return count;
}

bool ReadSoftBlock(_rimage& image, const RRECT& block, bool by_columns, std::int64_t stride,
                   std::uint8_t* bytes) {
  return AccessSoftBlock<false>(image, block, by_columns, stride, bytes);
}

bool WriteSoftBlock(_rimage& image, const RRECT& block, bool by_columns, std::int64_t stride,
                    const std::uint8_t* bytes) {
  return AccessSoftBlock<true>(image, block, by_columns, stride, bytes);
}

BandedRowReader::BandedRowReader(_rimage& image, std::int32_t left, std::int32_t right, std::int32_t last_row)
    : hold_(image, RRECT{left, last_row, right, 0}, false),
      left_(left),
      width_(right - left + 1),
      last_row_(last_row) {}

bool BandedRowReader::Read(std::int32_t y, std::int32_t pad, std::uint8_t* line) {
  if (hold_.Holding()) {
    // Straight from the held tile row into the line, with no band between.
    if (!hold_.Read(RRECT{left_, y, left_ + width_ - 1, y}, false, width_, line + pad)) return false;
    std::memset(line, line[pad], std::size_t(pad));
    std::memset(line + pad + width_, line[pad + width_ - 1], std::size_t(pad));
    return true;
  }
  if (y < first_ || y >= first_ + rows_) {
    first_ = y;
    rows_ = std::min(kLineBand, last_row_ - y + 1);
    band_.resize(std::size_t(width_) * std::size_t(kLineBand));
    if (!hold_.Read(RRECT{left_, y + rows_ - 1, left_ + width_ - 1, y}, false, width_, band_.data())) {
      rows_ = 0;
      return false;
    }
  }
  const std::uint8_t* row = &band_[std::size_t(y - first_) * std::size_t(width_)];
  std::memcpy(line + pad, row, std::size_t(width_));
  std::memset(line, row[0], std::size_t(pad));
  std::memset(line + pad + width_, row[width_ - 1], std::size_t(pad));
  return true;
}

BandedRowWriter::BandedRowWriter(_rimage& image, std::int32_t left, std::int32_t right)
    : hold_(image, RRECT{left, image.height - 1, right, 0}, false),
      left_(left),
      width_(right - left + 1),
      band_(std::size_t(width_) * std::size_t(kLineBand)) {}

std::uint8_t* BandedRowWriter::Next(std::int32_t y) {
  if (rows_ == kLineBand && !Flush()) return nullptr;
  if (rows_ == 0) first_ = y;
  return &band_[std::size_t(rows_++) * std::size_t(width_)];
}

std::uint8_t* BandedRowWriter::NextTwo(std::int32_t y) {
  if (rows_ > kLineBand - 2 && !Flush()) return nullptr;
  if (rows_ == 0) first_ = y;
  rows_ += 2;
  return &band_[std::size_t(rows_ - 2) * std::size_t(width_)];
}

HeldTileLine::Place BandedRowWriter::PlaceOf(std::int32_t x, std::int32_t y, std::int32_t rows) {
  if (!hold_.Holding() || !Flush()) return {};
  return hold_.PlaceOf(x, y, rows);
}

bool BandedRowWriter::Flush() {
  if (rows_ == 0) return true;
  const RRECT block{left_, first_ + rows_ - 1, left_ + width_ - 1, first_};
  rows_ = 0;
  return hold_.Write(block, false, width_, band_.data());
}

bool CopyRows(_rimage& image, std::int32_t left, std::int32_t right, std::int32_t first, std::int32_t last,
              RowCopies& copies) {
  const std::int32_t w = right - left + 1;
  copies.first = first;
  copies.bytes.resize(std::size_t(std::max(last - first + 1, 0)) * std::size_t(w));
  return first > last || ReadSoftBlock(image, RRECT{left, last, right, first}, false, w, copies.bytes.data());
}

bool WidenInImage(const _rimage& image, const RRECT& rect, std::int64_t by, RRECT& out) {
  auto cut = [](std::int64_t v, std::int64_t low, std::int64_t high) {
    return std::int32_t(std::clamp(v, low, high));
  };
  if (rect.left > rect.right || rect.bottom > rect.top) return false;
  const std::int64_t w = image.width, h = image.height;
  const std::int64_t left = std::int64_t(rect.left) - by, right = std::int64_t(rect.right) + by;
  const std::int64_t bottom = std::int64_t(rect.bottom) - by, top = std::int64_t(rect.top) + by;
  if (right < 0 || left >= w || top < 0 || bottom >= h) return false;
  out = RRECT{cut(left, 0, w - 1), cut(top, 0, h - 1), cut(right, 0, w - 1), cut(bottom, 0, h - 1)};
  return true;
}

bool ReadSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                  std::uint8_t* line) {
  return AccessSoftLine<false>(image, x, y, count, vertical, line);
}

bool WriteSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                   const std::uint8_t* line) {
  return AccessSoftLine<true>(image, x, y, count, vertical, line);
}

bool ReadPaddedSoftRow(_rimage& image, std::int32_t y, std::int32_t x, std::int32_t count, std::int32_t pad,
                       std::uint8_t* line) {
  y = std::clamp(y, 0, image.height - 1);
  if (!ReadSoftLine(image, x, y, count, false, line + pad)) return false;
  std::memset(line, line[pad], std::size_t(pad));
  std::memset(line + pad + count, line[pad + count - 1], std::size_t(pad));
  return true;
}

bool ReadPixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* row,
                  std::int32_t first_bit) {
  return AccessPixelRow<false>(image, x, y, count, row, first_bit);
}

bool WritePixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count,
                   const std::uint8_t* row) {
  return AccessPixelRow<true>(image, x, y, count, row, 0);
}

}  // namespace rip
