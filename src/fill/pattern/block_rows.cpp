#include "fill/pattern/block_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/task_split.h"
#include "platform/simd/stream_stores.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The most bytes the period's rows laid out several periods long may take.
constexpr std::int64_t kMostRowBytes = std::int64_t{16} << 20;
// Areas of at least this many bytes are larger than the caches hold, and are stored past them.
constexpr std::int64_t kLeastStreamedBytes = std::int64_t{8} << 20;

std::int64_t FloorMod(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

std::int64_t PixelBytes(const _rimage& image) { return (image.planes * image.bits_per_plane) / 8; }

std::int64_t PeriodBytes(const _rimage& target, const BlockLattice& lattice) {
  return std::int64_t(lattice.step_x) * lattice.step_y * PixelBytes(target);
}

bool PeriodFitsBlock(std::int32_t step, std::int32_t side, bool mirrored) {
  return mirrored ? std::int64_t(step) == 2 * std::int64_t(side) : step <= side;
}

}  // namespace

bool BlockRowsFit(const _rimage& target, const BlockPeriod& period, const BlockLattice& lattice) {
  if (!period.block) return false;
  const _rimage& block = *period.block;
  const std::uint32_t bits = target.planes * target.bits_per_plane;
  // Floats are read between each image's own bounds, and indices through each image's palette.
  const bool plain_type =
      target.type != kImageFloat32 && target.type != kImagePaletted && target.type != kImagePalettedShared8;
  return plain_type && block.type == target.type && block.planes * block.bits_per_plane == bits &&
         bits >= 8 && bits % 8 == 0 && !target.mask && !target.alpha && !block.mask && !block.alpha &&
         lattice.step_x > 0 && lattice.step_y > 0 &&
         PeriodFitsBlock(lattice.step_x, block.width, period.mirror_x) &&
         PeriodFitsBlock(lattice.step_y, block.height, period.mirror_y) &&
         PeriodBytes(target, lattice) <= kMostRowBytes;
}

namespace {

// The rows of one period each repeated to `laid` pixels, shared by the pieces.
struct LaidRows {
  std::unique_ptr<std::uint8_t[]> bytes_of_rows;
  std::int64_t laid = 0, bytes = 0;
  BlockLattice lattice;
  _rimage* target = nullptr;
  bool streamed = false;  // stores past the caches, for areas larger than they hold

  std::uint8_t* Row(std::int64_t j) const { return bytes_of_rows.get() + j * laid * bytes; }
};

// Lays the first period of each row: the block's pixels, then the mirrored halves.
bool LayPeriod(LaidRows& rows, const BlockPeriod& period) {
  const std::int64_t sx = rows.lattice.step_x, sy = rows.lattice.step_y, bytes = rows.bytes;
  const std::int64_t w = period.mirror_x ? sx / 2 : sx, h = period.mirror_y ? sy / 2 : sy;
  {
    const RRECT read{0, std::int32_t(h - 1), std::int32_t(w - 1), 0};
    TileWalk walk(*period.block, read, kLockRead);
    for (const TilePiece& piece : walk)
      for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
        std::memcpy(rows.Row(y) + piece.rect.left * bytes, piece.Row(y), std::size_t(piece.Width() * bytes));
    if (!walk.Succeeded()) return false;
  }
  if (period.mirror_x) {
    for (std::int64_t j = 0; j < h; ++j) {
      std::uint8_t* row = rows.Row(j);
      for (std::int64_t i = 0; i < w; ++i)
        std::memcpy(row + (w + i) * bytes, row + (w - 1 - i) * bytes, std::size_t(bytes));
    }
  }
  if (period.mirror_y) {
    for (std::int64_t j = h; j < sy; ++j)
      std::memcpy(rows.Row(j), rows.Row(2 * h - 1 - j), std::size_t(sx * bytes));
  }
  return true;
}

bool WritePiece(const LaidRows& rows, const RRECT& area) {
  const std::int64_t sx = rows.lattice.step_x, sy = rows.lattice.step_y, bytes = rows.bytes, laid = rows.laid;
  TileWalk walk(*rows.target, area, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    const std::int64_t phase = FloorMod(piece.rect.left - rows.lattice.x0, sx);
    const std::int64_t width = piece.Width();
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      const std::uint8_t* from = rows.Row(FloorMod(y - rows.lattice.y0, sy));
      std::uint8_t* to = piece.Row(y);
      // The first copy starts at the phase and ends on a period's end; the rest start at 0.
      std::int64_t at = phase, left = width;
      while (left > 0) {
        const std::int64_t n = std::min(left, laid - at);
        if (rows.streamed) {
          StreamCopy(to, from + at * bytes, std::size_t(n * bytes));
        } else {
          std::memcpy(to, from + at * bytes, std::size_t(n * bytes));
        }
        to += n * bytes;
        left -= n;
        at = 0;
      }
    }
  }
  if (rows.streamed) StreamFence();
  return walk.Succeeded();
}

bool WritePieceTask(void* context, const RRECT& piece, _tag_RS&) {
  return WritePiece(*static_cast<const LaidRows*>(context), piece);
}

}  // namespace

bool WriteBlockRows(_rimage& target, const BlockPeriod& period, const BlockLattice& lattice,
                    const RRECT& area) {
  LaidRows rows;
  rows.bytes = PixelBytes(target);
  rows.lattice = lattice;
  rows.target = &target;
  const std::int64_t sx = lattice.step_x, sy = lattice.step_y, bytes = rows.bytes;
  // Each row is laid a whole number of periods long: one more than the widest piece of a
  // target row needs (a piece is at most a tile wide), so that it takes one copy, unless
  // that passes the bound, and at least one.
  const std::int64_t widest =
      std::min<std::int64_t>(std::int64_t(area.right) - area.left + 1, std::max(target.tile_width, 1));
  const std::int64_t periods = std::clamp<std::int64_t>(
      (widest + sx - 1) / sx + 1, 1, std::max<std::int64_t>(1, kMostRowBytes / PeriodBytes(target, lattice)));
  rows.laid = periods * sx;
  // Every byte is written before it is read: the rows need no clearing.
  rows.bytes_of_rows = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(rows.laid * bytes * sy));
  if (!LayPeriod(rows, period)) return false;
  const std::size_t period_bytes = std::size_t(sx * bytes);
  for (std::int64_t j = 0; j < sy; ++j) {
    std::uint8_t* row = rows.Row(j);
    for (std::int64_t k = 1; k < periods; ++k)
      std::memcpy(row + std::size_t(k) * period_bytes, row, period_bytes);
  }
  const std::int64_t area_bytes =
      (std::int64_t(area.right) - area.left + 1) * (std::int64_t(area.top) - area.bottom + 1) * bytes;
  rows.streamed = area_bytes >= kLeastStreamedBytes;
  // A large area goes to the pool in runs of whole tile rows; each writes its own tiles.
  const std::int32_t status =
      RunRowPieces(target, area, kLeastBytePiecePixels, nullptr, WritePieceTask, &rows);
  if (status != kTaskNoPool) return status == kTaskOk;
  return WritePiece(rows, area);
}

}  // namespace rip
