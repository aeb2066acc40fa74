/*
 * Cuts a run of one image row at the tile borders and copies each part between the tile and a flat
 * buffer. ForTilesOfRow does the checks, locking and addressing, and the three public functions
 * supply the copy for one part. A failure midway returns false but leaves the parts already copied
 * in place.
 */
#include "convert/image_rows.h"

#include <algorithm>
#include <cstring>

#include "rip/tiles.h"

namespace rip {
namespace {

// Calls `piece(tile row start, x inside the tile, index in the run, count)` for each tile the
// run crosses, with the tile locked.
template <class Piece>
bool ForTilesOfRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width, bool write,
                   Piece&& piece) {
  // The sum is taken in 64 bits, so a huge width cannot wrap round and pass. Nothing is locked
  // before these checks hold.
  if (image.tiles == nullptr || width < 1 || x < 0 || y < 0 || x >= image.width || y >= image.height ||
      std::int64_t{x} + width > image.width || image.tile_width < 1 || image.tile_height < 1) {
    return false;
  }
  const std::int32_t tile_row = y / image.tile_height;
  if (tile_row >= image.tile_rows) return false;
  std::int32_t done = 0;
  while (done < width) {
    const std::int32_t px = x + done;
    const std::int32_t tile_column = px / image.tile_width;
    if (tile_column >= image.tile_columns) return false;
    TILE* tile = &image.tiles[tile_row][tile_column];
    if ((write ? RIPLockTile(tile) : RIPLockTileForRead(tile)) == 0) return false;
    // rect.right is inclusive, hence the + 1. A run of 20 from column 250, in tiles 256 wide,
    // takes 6 pixels from the first tile and 14 from the next.
    const std::int32_t count = std::min(width - done, tile->rect.right - px + 1);
    // A tile's data starts with its row rect.bottom, so rows count upwards from there.
    std::uint8_t* row = tile->data + std::int64_t{y - tile->rect.bottom} * tile->bytes_per_row;
    if (count > 0) piece(row, px - tile->rect.left, done, count);
    // The unlock comes first so that the tile is released even when count is below 1; that case
    // must fail, since `done` would never advance.
    if (RIPUnlockTile(tile) == 0 || count < 1) return false;
    done += count;
  }
  return true;
}

}  // namespace

bool ReadImageRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t bytes_per_pixel, std::uint8_t* out) noexcept {
  return ForTilesOfRow(
      image, x, y, width, false, [&](std::uint8_t* row, std::int32_t tx, std::int32_t at, std::int32_t n) {
        std::memcpy(out + std::int64_t{at} * bytes_per_pixel, row + std::int64_t{tx} * bytes_per_pixel,
                    static_cast<std::size_t>(n) * static_cast<std::size_t>(bytes_per_pixel));
      });
}

bool WriteImageRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t bytes_per_pixel, const std::uint8_t* in) noexcept {
  return ForTilesOfRow(
      image, x, y, width, true, [&](std::uint8_t* row, std::int32_t tx, std::int32_t at, std::int32_t n) {
        std::memcpy(row + std::int64_t{tx} * bytes_per_pixel, in + std::int64_t{at} * bytes_per_pixel,
                    static_cast<std::size_t>(n) * static_cast<std::size_t>(bytes_per_pixel));
      });
}

bool WriteImageBits(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    const std::uint8_t* bits) noexcept {
  return ForTilesOfRow(image, x, y, width, true,
                       [&](std::uint8_t* row, std::int32_t tx, std::int32_t at, std::int32_t n) {
                         // The bits go one at a time because the two positions may differ within
                         // their bytes. With at = 3 and tx = 0, mask 0x10 of the buffer lands on
                         // 0x80 of the tile.
                         for (std::int32_t k = 0; k < n; ++k) {
                           const std::int32_t from = at + k, to = tx + k;
                           const bool white = (bits[from >> 3] >> (7 - (from & 7))) & 1;
                           const auto mask = static_cast<std::uint8_t>(0x80 >> (to & 7));
                           if (white)
                             row[to >> 3] |= mask;
                           else
                             row[to >> 3] &= static_cast<std::uint8_t>(~mask);
                         }
                       });
}

}  // namespace rip
