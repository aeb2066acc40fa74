// Moving an image's contents in place. Target tiles are visited away from the direction of the
// move (from the top tile row down when the move goes up, from the right when it goes right), so
// that every source pixel is read before anything overwrites it.
#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

struct Move {
  std::int32_t dx, dy;
  std::int32_t bytes;  // a pixel
};

// Copies the target row segment [x0, x1] at row y of the locked tile `target` from the pixels
// (x - dx, y - dy), which lie in at most two source tiles side by side.
bool MoveRowSegment(_rimage& image, TILE& target, std::int32_t y, std::int32_t x0, std::int32_t x1,
                    const Move& move) {
  const std::int32_t sy = y - move.dy;
  std::uint8_t* target_row = target.data + std::int64_t{y - target.rect.bottom} * target.bytes_per_row;
  // Rightmost segment first when moving right, so that a segment read from the target tile
  // itself is read before the segment left of it is written.
  std::int32_t pieces[2][2];
  int count = 0;
  for (std::int32_t x = x0; x <= x1;) {
    TILE* source = GetTileRecordAt(&image, x - move.dx, sy);
    if (source == nullptr) return false;
    const std::int32_t end = std::min(x1, source->rect.right + move.dx);
    pieces[count][0] = x;
    pieces[count][1] = end;
    ++count;
    x = end + 1;
  }
  for (int k = 0; k < count; ++k) {
    const int i = move.dx >= 0 ? count - 1 - k : k;
    const std::int32_t a = pieces[i][0], b = pieces[i][1];
    TILE* source = GetTileRecordAt(&image, a - move.dx, sy);
    const bool same = source == &target;
    ScopedTileLock lock(same ? nullptr : source, kLockRead);
    if (!same && !lock) return false;
    const std::uint8_t* from = source->data + std::int64_t{sy - source->rect.bottom} * source->bytes_per_row +
                               std::int64_t{a - move.dx - source->rect.left} * move.bytes;
    std::memmove(target_row + std::int64_t{a - target.rect.left} * move.bytes, from,
                 static_cast<std::size_t>(b - a + 1) * static_cast<std::size_t>(move.bytes));
    if (!same && !lock.Unlock()) return false;
  }
  return true;
}

bool ScrollImage(_rimage& image, const Move& move) {
  const std::int32_t left = std::max(move.dx, 0), right = image.width - 1 + std::min(move.dx, 0);
  const std::int32_t bottom = std::max(move.dy, 0), top = image.height - 1 + std::min(move.dy, 0);
  if (left > right || bottom > top) return true;
  const std::int32_t columns = image.tile_columns, rows = image.tile_rows;
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::int32_t row = move.dy >= 0 ? rows - 1 - r : r;
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::int32_t column = move.dx >= 0 ? columns - 1 - c : c;
      TILE& tile = image.tiles[row][column];
      const std::int32_t x0 = std::max(left, tile.rect.left), x1 = std::min(right, tile.rect.right);
      const std::int32_t y0 = std::max(bottom, tile.rect.bottom), y1 = std::min(top, tile.rect.top);
      if (x0 > x1 || y0 > y1) continue;
      ScopedTileLock lock(&tile, kLockReadWrite);
      if (!lock) return false;
      for (std::int32_t k = 0; k <= y1 - y0; ++k) {
        if (!MoveRowSegment(image, tile, move.dy >= 0 ? y1 - k : y0 + k, x0, x1, move)) return false;
      }
      if (!lock.Unlock()) return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPScroll(_rimage* image, int32_t dx, int32_t dy) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (image == nullptr || image->type == kImageBlackWhite1) return 0;
    const auto bytes = static_cast<std::int32_t>(image->bits_per_plane / 8);
    if (bytes == 0 || image->tiles == nullptr) return 1;
    return rip::ScrollImage(*image, {dx, dy, bytes}) ? 1 : 0;
  });
}
