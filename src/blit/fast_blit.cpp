// The same-type block copy: whole tiles on one grid are shared, the rest copied row by row;
// other pairs of types are converted a row at a time, a large block in pieces on the task pool.
#include <algorithm>
#include <cstring>

#include "core/bit_row.h"
#include "core/door.h"
#include "core/image_record.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "resample/read_converted.h"
#include "rip/blit.h"
#include "rip/pixels.h"
#include "rip/tasks.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

std::int64_t PixelBits(const _rimage& image) { return std::int64_t(image.planes) * image.bits_per_plane; }

RRECT Moved(const RRECT& r, std::int32_t dx, std::int32_t dy) {
  return RRECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// The block cut to both images, in destination pixels, and the source's left and bottom.
bool ClipBlock(const _rimage& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
               const _rimage& src, std::int32_t sx, std::int32_t sy, RRECT& block, std::int32_t& src_left,
               std::int32_t& src_bottom) {
  if (w < 1 || h < 1) return false;
  // In 64 bits, then cut: nothing outside the two images survives.
  std::int64_t l = dx, b = dy, r = std::int64_t(dx) + w - 1, t = std::int64_t(dy) + h - 1;
  l = std::max<std::int64_t>(l, 0), b = std::max<std::int64_t>(b, 0);
  r = std::min<std::int64_t>(r, dst.width - 1), t = std::min<std::int64_t>(t, dst.height - 1);
  const std::int64_t ox = std::int64_t(sx) - dx, oy = std::int64_t(sy) - dy;
  l = std::max<std::int64_t>(l, -ox), b = std::max<std::int64_t>(b, -oy);
  r = std::min<std::int64_t>(r, src.width - 1 - ox), t = std::min<std::int64_t>(t, src.height - 1 - oy);
  if (l > r || b > t) return false;
  block = RRECT{std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
  src_left = std::int32_t(l + ox), src_bottom = std::int32_t(b + oy);
  return true;
}

// The pixel a solid tile stands for; false for a model without a pixel form.
bool SolidPixel(const CLR_COLORSPEC& spec, std::uint8_t* pixel) {
  if (spec.model == kColorModelPaletteIndex) {
    pixel[0] = spec.components.bytes[0];
    return true;
  }
  return RIPGetPixelFromColorSpec(pixel, &spec) != 0;
}

// Copies the source part `s` into the locked destination tile; `dx`, `dy` move source pixels
// onto destination ones. Rows that follow one another without padding go in one copy, but
// only on storage the library owns: a host's bytes between rows are never touched.
std::int32_t CopyIntoTile(TILE& dst_tile, _rimage& src, const RRECT& s, std::int32_t dx, std::int32_t dy,
                          std::int64_t b, bool owned) {
  std::int32_t status = kFastBlitOk;
  TileWalk walk(src, s, src.type == kImageCmyk64 ? kLockRead : kLockColorSpecRead);
  for (const TilePiece& t : walk) {
    const RRECT part = Moved(t.rect, dx, dy);
    std::uint8_t* to = dst_tile.data + std::int64_t(part.left - dst_tile.rect.left) * b +
                       std::int64_t(part.bottom - dst_tile.rect.bottom) * dst_tile.bytes_per_row;
    const std::int64_t n = std::int64_t(t.Width()) * b;
    const std::int32_t rows = t.Height();
    if (const CLR_COLORSPEC* color = RIPGetTileColor(t.tile)) {
      std::uint8_t pixel[8];
      if (!SolidPixel(*color, pixel)) {
        status = kFastBlitSolidModel;
        continue;
      }
      for (std::int64_t i = 0; i < n; i += b) std::memcpy(to + i, pixel, std::size_t(b));
      for (std::int32_t r = 1; r < rows; ++r)
        std::memcpy(to + r * std::int64_t(dst_tile.bytes_per_row), to, std::size_t(n));
      continue;
    }
    const std::uint8_t* from = t.Row(t.rect.bottom);
    if (owned && n == dst_tile.bytes_per_row && n == t.tile->bytes_per_row) {
      std::memcpy(to, from, std::size_t(n * rows));
    } else {
      for (std::int32_t r = 0; r < rows; ++r)
        std::memcpy(to + r * std::int64_t(dst_tile.bytes_per_row),
                    from + r * std::int64_t(t.tile->bytes_per_row), std::size_t(n));
    }
  }
  return walk.Succeeded() ? status : kFastBlitLockFailed;
}

// Converted straight into each destination tile, or, for pixels of under a byte, row by row
// through a packed row of the destination's type.
std::int32_t ConvertBlock(_rimage& dst, const RRECT& block, _rimage& src, std::int32_t src_left,
                          std::int32_t src_bottom) {
  const std::int64_t bits = PixelBits(dst);
  const std::int32_t ox = src_left - block.left, oy = src_bottom - block.bottom;
  if (bits % 8 == 0) {
    TileWalk walk(dst, block, kLockReadWrite);
    for (const TilePiece& piece : walk) {
      const PackedRows rows{piece.Row(piece.rect.bottom), piece.tile->bytes_per_row, dst.type,
                            std::int32_t(bits), dst.palette};
      if (ReadRectConverted(src, Moved(piece.rect, ox, oy), rows) != kReadOk)
        return kFastBlitConversionFailed;
    }
    return walk.Succeeded() ? kFastBlitOk : kFastBlitLockFailed;
  }
  const std::int64_t width = block.right - block.left + 1;
  MallocPtr<std::uint8_t> row(static_cast<std::uint8_t*>(Malloc(std::size_t((width * bits + 7) / 8 + 8))));
  if (!row) return kFastBlitConversionFailed;
  const PackedRows packed{row.get(), 0, dst.type, std::int32_t(bits), dst.palette};
  for (std::int32_t y = block.bottom; y <= block.top; ++y) {
    const std::int32_t sy = y + oy;
    const RRECT from{src_left, sy, src_left + std::int32_t(width) - 1, sy};
    if (ReadRectConverted(src, from, packed) != kReadOk) return kFastBlitConversionFailed;
    const RRECT to{block.left, y, block.right, y};
    TileWalk walk(dst, to, kLockReadWrite);
    for (const TilePiece& piece : walk) {
      const std::int64_t at = std::int64_t(piece.rect.left - block.left) * bits;
      CopyBitRow(piece.Row(y), piece.BitOffset(piece.rect.left), row.get() + at / 8, int(at % 8),
                 std::uint32_t(piece.Width() * bits));
    }
    if (!walk.Succeeded()) return kFastBlitLockFailed;
  }
  return kFastBlitOk;
}

// The answer of a piece that never ran.
constexpr std::int32_t kPieceNotRun = -1;

struct BlockPiece {
  _rimage* dst;
  _rimage* src;
  RRECT block;
  std::int32_t src_left, src_bottom;
  std::int32_t status = kPieceNotRun;
};

std::int32_t BlockPieceTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    BlockPiece& piece = *static_cast<BlockPiece*>(d->user_data);
    piece.status = ConvertBlock(*piece.dst, piece.block, *piece.src, piece.src_left, piece.src_bottom);
    if (piece.status == kFastBlitOk) return kTaskOk;
    MTAbortTasks(d);
    return kTaskFailed;
  });
}

// The conversion of a block as pieces, one task each, cut along one axis on the destination's
// tile edges so that no two tasks write one tile; pixels of under a byte share bytes across a
// column, so such blocks are cut into rows only. Without a pool, or for a block of one piece,
// the whole is converted here. A failure answers the first failed piece's status.
std::int32_t ConvertBlockInPieces(_rimage& dst, const RRECT& block, _rimage& src, std::int32_t src_left,
                                  std::int32_t src_bottom) {
  const std::int64_t w = block.right - block.left + 1, h = block.top - block.bottom + 1;
  const int wanted = BalancedPieceCount(w * h, kLeastBytePiecePixels);
  RRECT parts[kMostPieces];
  const int count = CutAreaOnGrid(dst, block, wanted, PixelBits(dst) < 8, parts);
  if (count < 2) return ConvertBlock(dst, block, src, src_left, src_bottom);
  BlockPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    const RRECT& part = parts[i];
    pieces[i] = {&dst, &src, part, src_left + (part.left - block.left),
                 src_bottom + (part.bottom - block.bottom)};
    tasks[i] = {BlockPieceTask, &pieces[i],
                std::uint32_t(std::max(part.right - part.left, part.top - part.bottom) + 1)};
  }
  const std::int32_t status = RunPieceTasks(count, tasks, nullptr, nullptr, nullptr);
  if (status == kTaskNoPool) return ConvertBlock(dst, block, src, src_left, src_bottom);
  for (int i = 0; i < count; ++i) {
    if (pieces[i].status != kFastBlitOk && pieces[i].status != kPieceNotRun) return pieces[i].status;
  }
  return status == kTaskOk ? kFastBlitOk : kFastBlitConversionFailed;
}

std::int32_t FastBlit(_rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                      _rimage* src, std::int32_t sx, std::int32_t sy) {
  if (!dst || !src || dst == src) return kFastBlitBadArgument;
  RRECT block;
  std::int32_t src_left = 0, src_bottom = 0;
  if (!ClipBlock(*dst, dx, dy, w, h, *src, sx, sy, block, src_left, src_bottom)) return kFastBlitOk;
  const std::int64_t bits = PixelBits(*dst);
  if (!ImageTypesCompatible(dst, src) || bits % 8 != 0 || PixelBits(*src) % 8 != 0)
    return ConvertBlockInPieces(*dst, block, *src, src_left, src_bottom);
  const std::int64_t b = bits / 8;
  const bool owned = dst->memory_type != kMemoryExternalBlock && src->memory_type != kMemoryExternalBlock;
  const std::int32_t ox = block.left - src_left, oy = block.bottom - src_bottom;
  const bool share = dst->memory_type == kMemoryTiled && src->memory_type == kMemoryTiled &&
                     dst->tile_width == src->tile_width && dst->tile_height == src->tile_height &&
                     ox % dst->tile_width == 0 && oy % dst->tile_height == 0;

  std::int32_t status = kFastBlitOk;
  TileWalk walk(*dst, block, kLockNone);
  for (const TilePiece& piece : walk) {
    TILE& tile = *piece.tile;
    const RRECT s = Moved(piece.rect, -ox, -oy);
    const bool whole = SameRect(piece.rect, tile.rect);
    if (share && whole) {
      TILE* from = GetTileRecordAt(src, s.left, s.bottom);
      if (!from) return kFastBlitConversionFailed;
      if (ShareTileBlock(tile, *from)) continue;
    }
    ScopedTileLock lock(&tile, whole ? kLockWrite : kLockReadWrite);
    if (!lock) return kFastBlitLockFailed;
    const std::int32_t copied = CopyIntoTile(tile, *src, s, ox, oy, b, owned);
    if (copied == kFastBlitLockFailed) return copied;
    if (copied != kFastBlitOk) status = copied;
    if (!lock.Unlock()) return kFastBlitUnlockFailed;
  }
  return walk.Succeeded() ? status : kFastBlitLockFailed;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPFastBlit(_rimage* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                                       _rimage* src, int32_t sx, int32_t sy) {
  return rip::Door<int32_t>(kFastBlitConversionFailed,
                            [&] { return rip::FastBlit(dst, dx, dy, w, h, src, sx, sy); });
}
