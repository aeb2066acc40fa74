/*
 * Copies a block of pixels between two images whose tiles may be laid out differently.
 * CopySameFormatPixels cuts both rectangles together, which leaves one fixed shift between source
 * and destination coordinates. It then walks the destination tiles locked for writing, while
 * CopyIntoPiece fills each piece from the source tiles under it, locked for reading one at a time.
 */
#include "image/pixel_copy.h"

#include <algorithm>
#include <cstring>

#include "core/bit_row.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// A rectangle of 64-bit edges, so that no offset of 32-bit inputs overflows.
struct Span {
  // Edges are inclusive, so left == right is one column. With x at 2147483647 and a width of 2,
  // right is 2147483648, which 32 bits cannot hold.
  std::int64_t left, bottom, right, top;
};

// Only the moves of the left and bottom edges are reported, because the partner rectangle must
// start at the same pixel; cuts at the right and top are evened out later by taking the smaller
// size.
bool ClipSpan(Span& span, const RRECT& bounds, std::int64_t& moved_left, std::int64_t& moved_bottom) {
  const Span before = span;
  span.left = std::max<std::int64_t>(span.left, bounds.left);
  span.bottom = std::max<std::int64_t>(span.bottom, bounds.bottom);
  span.right = std::min<std::int64_t>(span.right, bounds.right);
  span.top = std::min<std::int64_t>(span.top, bounds.top);
  moved_left = span.left - before.left;
  moved_bottom = span.bottom - before.bottom;
  return span.left <= span.right && span.bottom <= span.top;
}

void CopyRowBits(std::uint8_t* dst, int dst_bit, const std::uint8_t* src, int src_bit, std::int64_t bits) {
  // memcpy serves only when both ends start on a byte and the length is whole bytes. Thirteen
  // 1-bit pixels would be cut to 13 / 8 = 1 byte and lose five.
  if (dst_bit == 0 && src_bit == 0 && bits % 8 == 0) {
    std::memcpy(dst, src, std::size_t(bits / 8));
  } else {
    CopyBitRow(dst, dst_bit, src, src_bit, std::uint32_t(bits));
  }
}

// Copies the source pixels under `area` (source coordinates) into the locked piece of dst,
// which lies (shift_x, shift_y) from the source.
bool CopyIntoPiece(const TilePiece& piece, _rimage& src, const RRECT& area, std::int32_t shift_x,
                   std::int32_t shift_y) {
  const std::int64_t bits = std::int64_t(src.planes) * src.bits_per_plane;
  for (std::int32_t y = area.bottom; y <= area.top;) {
    TILE* row_tile = GetTileRecordAt(&src, area.left, y);
    if (!row_tile) return false;
    // The leftmost tile sets the height of the band, and the tiles to its right are read over the
    // same rows, so tiles side by side must share their top edge.
    const std::int32_t row_top = std::min(area.top, row_tile->rect.top);
    for (std::int32_t x = area.left; x <= area.right;) {
      TILE* tile = GetTileRecordAt(&src, x, y);
      if (!tile) return false;
      const std::int32_t right = std::min(area.right, tile->rect.right);
      ScopedTileLock lock(tile, kLockRead);
      if (!lock) return false;
      const std::int64_t src_bit0 = (x - tile->rect.left) * bits;
      for (std::int32_t row = y; row <= row_top; ++row) {
        const std::uint8_t* from =
            tile->data + std::int64_t(row - tile->rect.bottom) * tile->bytes_per_row + src_bit0 / 8;
        std::uint8_t* to = piece.At(x + shift_x, row + shift_y);
        CopyRowBits(to, piece.BitOffset(x + shift_x), from, int(src_bit0 % 8), (right - x + 1) * bits);
      }
      if (!lock.Unlock()) return false;
      x = right + 1;
    }
    y = row_top + 1;
  }
  return true;
}

}  // namespace

bool ClipSrcDstRects(const RRECT& bounds_a, std::int32_t xa, std::int32_t ya, std::int32_t width,
                     std::int32_t height, const RRECT& bounds_b, std::int32_t xb, std::int32_t yb,
                     RRECT& out_b, RRECT& out_a) {
  if (width < 1 || height < 1) return false;
  Span a{xa, ya, std::int64_t{xa} + width - 1, std::int64_t{ya} + height - 1};
  Span b{xb, yb, std::int64_t{xb} + width - 1, std::int64_t{yb} + height - 1};
  std::int64_t dx = 0, dy = 0;
  if (!ClipSpan(a, bounds_a, dx, dy)) return false;
  b.left += dx;
  b.bottom += dy;
  if (!ClipSpan(b, bounds_b, dx, dy)) return false;
  a.left += dx;
  a.bottom += dy;
  // With both bounds 0 to 99, xa = -5, xb = 90 and a width of 20, A is cut to 0 to 14 and moves
  // B's left to 95. B is cut to 95 to 99, and the smaller width, 5, leaves A with 0 to 4.
  const std::int64_t w = std::min(a.right - a.left, b.right - b.left) + 1;
  const std::int64_t h = std::min(a.top - a.bottom, b.top - b.bottom) + 1;
  if (w < 1 || h < 1) return false;
  // Every edge now lies within its 32-bit bounds.
  out_a = RRECT{std::int32_t(a.left), std::int32_t(a.bottom + h - 1), std::int32_t(a.left + w - 1),
                std::int32_t(a.bottom)};
  out_b = RRECT{std::int32_t(b.left), std::int32_t(b.bottom + h - 1), std::int32_t(b.left + w - 1),
                std::int32_t(b.bottom)};
  return true;
}

bool CopySameFormatPixels(_rimage& dst, std::int32_t dx, std::int32_t dy, _rimage& src, std::int32_t sx,
                          std::int32_t sy, std::int32_t width, std::int32_t height) {
  if (!dst.tiles || !src.tiles || dst.tiles == src.tiles) return false;
  // Only the total counts: 3 planes of 8 bits match 1 plane of 24, and no colour is converted.
  if (dst.planes * dst.bits_per_plane != src.planes * src.bits_per_plane) return false;
  RRECT dst_bounds;
  const RRECT dst_whole{0, dst.height - 1, dst.width - 1, 0};
  if (!RIPIntersectRRect(&dst_bounds, &dst.clip_rect, &dst_whole)) return false;
  const RRECT src_whole{0, src.height - 1, src.width - 1, 0};
  RRECT src_rect, dst_rect;
  if (!ClipSrcDstRects(dst_bounds, dx, dy, width, height, src_whole, sx, sy, src_rect, dst_rect))
    return false;
  const std::int32_t shift_x = dst_rect.left - src_rect.left;
  const std::int32_t shift_y = dst_rect.bottom - src_rect.bottom;
  TileWalk walk(dst, dst_rect, kLockWrite);
  for (const TilePiece& piece : walk) {
    const RRECT area{piece.rect.left - shift_x, piece.rect.top - shift_y, piece.rect.right - shift_x,
                     piece.rect.bottom - shift_y};
    // Pieces copied before a failure stay in dst.
    if (!CopyIntoPiece(piece, src, area, shift_x, shift_y)) {
      walk.Succeeded();
      return false;
    }
  }
  return walk.Succeeded();
}

}  // namespace rip
