#include "fill/pattern/block_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/task_split.h"
#include "platform/simd/stream_stores.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The most bytes the block's rows laid out several periods long may take.
constexpr std::int64_t kMostRowBytes = std::int64_t{16} << 20;
// The layout holds at least this many pixels past one period, so that long target rows take
// few copies.
constexpr std::int64_t kLeastLaidPixels = 1024;
// Areas of at least this many bytes are larger than the caches hold, and are stored past them.
constexpr std::int64_t kLeastStreamedBytes = std::int64_t{8} << 20;

std::int64_t FloorMod(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

bool BlockRowsFit(const _rimage& target, const _rimage& block, const BlockLattice& lattice) {
  const std::uint32_t bits = target.planes * target.bits_per_plane;
  // Floats are read between each image's own bounds, and indices through each image's palette.
  const bool plain_type =
      target.type != kImageFloat32 && target.type != kImagePaletted && target.type != kImagePalettedShared8;
  return plain_type && block.type == target.type && block.planes * block.bits_per_plane == bits &&
         bits >= 8 && bits % 8 == 0 && !target.mask && !target.alpha && !block.mask && !block.alpha &&
         lattice.step_x > 0 && lattice.step_y > 0 && lattice.step_x <= block.width &&
         lattice.step_y <= block.height;
}

namespace {

// The block's rows of one period each repeated to `laid` pixels, shared by the pieces.
struct LaidRows {
  std::vector<std::uint8_t> bytes_of_rows;
  std::int64_t laid = 0, bytes = 0;
  BlockLattice lattice;
  _rimage* target = nullptr;
  bool streamed = false;  // stores past the caches, for areas larger than they hold
};

bool WritePiece(const LaidRows& rows, const RRECT& area) {
  const std::int64_t sx = rows.lattice.step_x, sy = rows.lattice.step_y, bytes = rows.bytes, laid = rows.laid;
  TileWalk walk(*rows.target, area, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    const std::int64_t phase = FloorMod(piece.rect.left - rows.lattice.x0, sx);
    const std::int64_t width = std::int64_t(piece.rect.right) - piece.rect.left + 1;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      const std::uint8_t* from =
          &rows.bytes_of_rows[std::size_t(FloorMod(y - rows.lattice.y0, sy) * laid * bytes)];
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

bool WriteBlockRows(_rimage& target, _rimage& block, const BlockLattice& lattice, const RRECT& area) {
  LaidRows rows;
  rows.bytes = (target.planes * target.bits_per_plane) / 8;
  rows.lattice = lattice;
  rows.target = &target;
  const std::int64_t sx = lattice.step_x, sy = lattice.step_y, bytes = rows.bytes;
  // Each row of one period, repeated to a whole number of periods, at least one more than the
  // widest piece of a target row needs.
  const std::int64_t widest = std::min<std::int64_t>(
      std::int64_t(area.right) - area.left + 1, std::max<std::int64_t>(target.tile_width, kLeastLaidPixels));
  const std::int64_t laid = rows.laid = (widest + sx - 1) / sx * sx + sx;
  if (laid * bytes * sy > kMostRowBytes) return false;
  rows.bytes_of_rows.resize(std::size_t(laid * bytes * sy));
  {
    const RRECT period{0, std::int32_t(sy - 1), std::int32_t(sx - 1), 0};
    TileWalk walk(block, period, kLockRead);
    for (const TilePiece& piece : walk)
      for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
        std::memcpy(&rows.bytes_of_rows[std::size_t((y * laid + piece.rect.left) * bytes)], piece.Row(y),
                    std::size_t((piece.rect.right - piece.rect.left + 1) * bytes));
    if (!walk.Succeeded()) return false;
  }
  const std::size_t period_bytes = std::size_t(sx * bytes);
  for (std::int64_t j = 0; j < sy; ++j) {
    std::uint8_t* row = &rows.bytes_of_rows[std::size_t(j * laid * bytes)];
    for (std::int64_t k = 1; k < laid / sx; ++k)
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
