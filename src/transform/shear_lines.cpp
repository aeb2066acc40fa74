// Moving the lines of a shear pass between an image and line buffers.
#include "transform/shear_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/simd/byte_turns.h"
#include "rip/tiles.h"
#include "rip/transform.h"
#include "tiles/tile_walk.h"
#include "transform/shear.h"

namespace rip {
namespace shear {

bool TileColorPixel(const CLR_COLORSPEC& spec, std::uint8_t* pixel) {
  if (spec.model == kColorModelPaletteIndex) {
    pixel[0] = spec.components.bytes[0];
    return true;
  }
  return RIPGetPixelFromColorSpec(pixel, &spec) != 0;
}

void FillPixels(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t n, std::int64_t b) {
  if (n < 1) return;
  if (b == 1) {
    std::memset(to, pixel[0], std::size_t(n));
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) std::memcpy(to + i * b, pixel, std::size_t(b));
}

namespace {

// Calls body(std::integral_constant<std::int64_t, B>) for the pixel sizes of the working types,
// so that moving one pixel is a fixed-size copy; other sizes take body(bytes).
template <class Body>
void WithPixelBytes(std::int64_t bytes, Body&& body) {
  switch (bytes) {
    case 1:
      return body(std::integral_constant<std::int64_t, 1>{});
    case 2:
      return body(std::integral_constant<std::int64_t, 2>{});
    case 3:
      return body(std::integral_constant<std::int64_t, 3>{});
    case 4:
      return body(std::integral_constant<std::int64_t, 4>{});
    case 6:
      return body(std::integral_constant<std::int64_t, 6>{});
    case 8:
      return body(std::integral_constant<std::int64_t, 8>{});
    default:
      return body(bytes);
  }
}

// Line i's run written into row j0 + i, one at a time.
std::int32_t WriteRowsOneByOne(std::vector<LineBuffers>& lines, std::int32_t from, std::int32_t to,
                               const std::uint8_t* LineBuffers::*field, _rimage& image, std::int32_t j0) {
  for (std::int32_t i = from; i < to; ++i) {
    const LineBuffers& line = lines[std::size_t(i)];
    const std::int32_t code = TransferPixelRun(const_cast<std::uint8_t*>(line.*field), image,
                                               std::int32_t(line.start), j0 + i, line.count, true, false);
    if (code != kAffine2Ok) return code;
  }
  return kAffine2Ok;
}

// Each of n lines' runs into row j0 + i. The rows of one tile row go together, their tiles locked
// once, when their runs join into one stretch, so that every tile locked is one a run reaches (a
// one-colour tile that no run reaches stays so); else they go one at a time.
std::int32_t WriteRows(std::vector<LineBuffers>& lines, std::int32_t n,
                       const std::uint8_t* LineBuffers::*field, const std::uint8_t* fill, _rimage& image,
                       std::int32_t j0) {
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  const std::int64_t tile_height = image.tile_height > 0 ? image.tile_height : image.height;
  // A single block holds the fill from its making: only a tiled image's stretches go out to
  // the edges of their tiles.
  const bool tiled = image.memory_type == kMemoryTiled && image.tile_width > 0;
  const std::int64_t tile_width = tiled ? image.tile_width : 1;
  for (std::int32_t i = 0; i < n;) {
    // Lines [i, next) lie in one tile row.
    const std::int64_t tile_row = (std::int64_t(j0) + i) / tile_height;
    std::int32_t next = i + 1;
    while (next < n && (std::int64_t(j0) + next) / tile_height == tile_row) ++next;
    // Their runs, clipped to the image, by where they start.
    std::int32_t order[kMostRowBand];
    std::int32_t runs = 0;
    for (std::int32_t k = i; k < next; ++k) {
      const LineBuffers& line = lines[std::size_t(k)];
      const std::int64_t lo = std::max<std::int64_t>(line.start, 0),
                         hi = std::min<std::int64_t>(line.start + line.count, image.width);
      if (lo >= hi || j0 + k >= image.height) continue;
      std::int32_t at = runs++;
      for (; at > 0 && lines[std::size_t(order[at - 1])].start > line.start; --at) order[at] = order[at - 1];
      order[at] = k;
    }
    bool joined = runs > 0;
    std::int64_t low = 0, high = 0;
    for (std::int32_t r = 0; r < runs && joined; ++r) {
      const LineBuffers& line = lines[std::size_t(order[r])];
      const std::int64_t lo = std::max<std::int64_t>(line.start, 0),
                         hi = std::min<std::int64_t>(line.start + line.count, image.width);
      if (r == 0) low = lo, high = hi;
      joined = lo <= high;
      high = std::max(high, hi);
    }
    if (!joined) {
      if (runs > 0) {
        const std::int32_t code = WriteRowsOneByOne(lines, i, next, field, image, j0);
        if (code != kAffine2Ok) return code;
      }
      i = next;
      continue;
    }
    // The stretch goes out to the edges of its end tiles, and what the runs miss there takes
    // the fill, so that a tile the rows cover whole is locked for writing alone, never filled by
    // the store first.
    const std::int32_t top =
        std::int32_t(std::min<std::int64_t>(std::int64_t(j0) + next - 1, image.height - 1));
    const std::int64_t end =
        std::min<std::int64_t>((high - 1) / tile_width * tile_width + tile_width, image.width);
    const auto left = std::int32_t(low / tile_width * tile_width), right = std::int32_t(end - 1);
    TileWalk walk(image, RRECT{left, top, right, j0 + i}, kLockWrite);
    for (const TilePiece& piece : walk) {
      for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
        const LineBuffers& line = lines[std::size_t(row - j0)];
        const std::int64_t lo = std::max<std::int64_t>(line.start, piece.rect.left),
                           hi = std::min<std::int64_t>(line.start + line.count - 1, piece.rect.right);
        std::uint8_t* to = piece.Row(row);
        if (lo > hi) {
          FillPixels(to, fill, piece.Width(), b);
          continue;
        }
        FillPixels(to, fill, lo - piece.rect.left, b);
        std::memcpy(to + (lo - piece.rect.left) * b, line.*field + (lo - line.start) * b,
                    std::size_t((hi - lo + 1) * b));
        FillPixels(to + (hi + 1 - piece.rect.left) * b, fill, piece.rect.right - hi, b);
      }
    }
    if (!walk.Succeeded()) return kAffine2LockFailed;
    i = next;
  }
  return kAffine2Ok;
}

// The columns' runs into the part `area` of one tile, its columns those of lines
// [area.left - j0, area.right - j0], and `fill` where they miss: an area that covers the tile
// whole locks it for writing alone. False when the tile could not be locked.
bool WriteColumnsInTile(std::vector<LineBuffers>& lines, const std::uint8_t* LineBuffers::*field,
                        const std::uint8_t* fill, _rimage& image, const RRECT& area, std::int32_t j0,
                        std::int64_t b) {
  TileWalk walk(image, area, kLockWrite);
  for (const TilePiece& piece : walk) {
    const std::uint8_t* from[kMostRowBand];
    std::int64_t starts[kMostRowBand], ends[kMostRowBand];
    const std::int32_t columns = piece.Width();
    for (std::int32_t c = 0; c < columns; ++c) {
      const LineBuffers& line = lines[std::size_t(piece.rect.left + c - j0)];
      from[c] = line.*field, starts[c] = line.start, ends[c] = line.start + line.count;
    }
    // Byte pixels go sixteen columns at a time, other pixels all columns at once. The rows that
    // every column of a group covers go without a test a pixel, byte pixels turned sixteen rows
    // at a time, and the rows that none reaches take the fill in one stretch.
    const std::int32_t group = b == 1 ? std::int32_t(kColumnBand) : columns;
    for (std::int32_t g0 = 0; g0 < columns; g0 += group) {
      const std::int32_t g1 = std::min(columns, g0 + group);
      std::int64_t all_from = std::numeric_limits<std::int64_t>::min(),
                   all_to = std::numeric_limits<std::int64_t>::max();
      std::int64_t any_from = all_to, any_to = all_from;
      for (std::int32_t c = g0; c < g1; ++c) {
        all_from = std::max(all_from, starts[c]), all_to = std::min(all_to, ends[c]);
        if (starts[c] < ends[c]) any_from = std::min(any_from, starts[c]), any_to = std::max(any_to, ends[c]);
      }
      WithPixelBytes(b, [&](auto bytes) {
        for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
          if (b == 1 && g1 - g0 == kColumnBand && row >= all_from && row + 15 < all_to &&
              row + 15 <= piece.rect.top) {
            const std::uint8_t* columns_at[16];
            std::uint8_t* rows[16];
            for (int k = 0; k < 16; ++k) {
              columns_at[k] = from[g0 + k] + (row - starts[g0 + k]);
              rows[k] = piece.Row(row + k) + g0;
            }
            TurnBytes16(columns_at, rows);
            row += 15;
            continue;
          }
          std::uint8_t* to = piece.Row(row) + g0 * bytes;
          if (row < any_from || row >= any_to) {
            FillPixels(to, fill, g1 - g0, bytes);
            continue;
          }
          if (row >= all_from && row < all_to) {
            for (std::int32_t c = g0; c < g1; ++c, to += bytes)
              std::memcpy(to, from[c] + (row - starts[c]) * bytes, std::size_t(bytes));
            continue;
          }
          for (std::int32_t c = g0; c < g1; ++c, to += bytes) {
            const bool reached = row >= starts[c] && row < ends[c];
            std::memcpy(to, reached ? from[c] + (row - starts[c]) * bytes : fill, std::size_t(bytes));
          }
        }
      });
    }
  }
  return walk.Succeeded();
}

}  // namespace

std::int32_t TransferLines(std::vector<LineBuffers>& lines, std::int32_t n, std::int32_t first,
                           std::vector<std::uint8_t> LineBuffers::*field, _rimage& image, std::int32_t x,
                           std::int32_t y, std::int32_t length, bool horizontal) {
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  if (!horizontal && n == 1)
    return TransferPixelRun((lines[0].*field).data() + first * b, image, x, y, length, false, true);
  if (length < 1) return kAffine2Ok;
  const std::int64_t columns_wide = horizontal ? length : n, rows_high = horizontal ? n : length;
  RRECT band{x, std::int32_t(std::min<std::int64_t>(std::int64_t(y) + rows_high - 1, image.height - 1)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(x) + columns_wide - 1, image.width - 1)), y};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(band, whole)) return kAffine2Ok;
  std::int32_t status = kAffine2Ok;
  TileWalk walk(image, band, image.type == kImageCmyk64 ? kLockRead : kLockColorSpecRead);
  for (const TilePiece& piece : walk) {
    const CLR_COLORSPEC* color = RIPGetTileColor(piece.tile);
    std::uint8_t pixel[8] = {};
    if (color && !TileColorPixel(*color, pixel)) status = kAffine2PassFailed;
    if (horizontal) {
      // Rows: a stretch of each row, the tile locked once for the band's rows.
      const std::int64_t count = piece.Width();
      for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
        std::uint8_t* at = (lines[std::size_t(row - y)].*field).data() + (first + piece.rect.left - x) * b;
        if (!color) {
          std::memcpy(at, piece.Row(row), std::size_t(count * b));
        } else {
          for (std::int64_t i = 0; i < count; ++i) std::memcpy(at + i * b, pixel, std::size_t(b));
        }
      }
      continue;
    }
    std::uint8_t* into[kMostRowBand];
    for (std::int32_t column = piece.rect.left; column <= piece.rect.right; ++column) {
      into[column - piece.rect.left] = (lines[std::size_t(column - x)].*field).data() + first * b;
    }
    // Columns [from, to) of the piece, its rows from `row` up, a pixel at a time.
    const auto plain = [&](std::int32_t from, std::int32_t to, std::int32_t row) {
      if (color && b == 1) {
        // A one-colour tile of byte pixels: a stretch of each column's line.
        for (std::int32_t c = from; c < to && row <= piece.rect.top; ++c)
          std::memset(into[c] + (row - y), pixel[0], std::size_t(piece.rect.top - row + 1));
        return;
      }
      WithPixelBytes(b, [&](auto bytes) {
        const std::int64_t step = color ? 0 : std::int64_t(bytes);
        for (; row <= piece.rect.top; ++row) {
          const std::uint8_t* at = color ? pixel : piece.Row(row) + from * bytes;
          const std::int64_t offset = (row - y) * bytes;
          for (std::int32_t c = from; c < to; ++c, at += step)
            std::memcpy(into[c] + offset, at, std::size_t(bytes));
        }
      });
    };
    const std::int32_t columns = piece.Width();
    std::int32_t done = 0;
    if (b == 1 && !color) {
      // Byte pixels sixteen columns by sixteen rows at a time, each block turned into the
      // sixteen columns' lines.
      for (; done + kColumnBand <= columns; done += std::int32_t(kColumnBand)) {
        std::int32_t row = piece.rect.bottom;
        for (; row + 15 <= piece.rect.top; row += 16) {
          const std::uint8_t* rows[16];
          std::uint8_t* columns_at[16];
          for (int k = 0; k < 16; ++k)
            rows[k] = piece.Row(row + k) + done, columns_at[k] = into[done + k] + (row - y);
          TurnBytes16(rows, columns_at);
        }
        plain(done, done + std::int32_t(kColumnBand), row);
      }
    }
    plain(done, columns, piece.rect.bottom);
  }
  if (!walk.Succeeded()) return kAffine2LockFailed;
  return status;
}

std::int32_t WriteLines(std::vector<LineBuffers>& lines, std::int32_t n,
                        const std::uint8_t* LineBuffers::*field, const std::uint8_t* fill, _rimage& image,
                        std::int32_t j0, bool horizontal) {
  if (horizontal) return WriteRows(lines, n, field, fill, image, j0);
  if (n == 1) {
    const LineBuffers& line = lines[0];
    return TransferPixelRun(const_cast<std::uint8_t*>(line.*field), image, j0, std::int32_t(line.start),
                            line.count, false, false);
  }
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  std::int64_t low = std::numeric_limits<std::int64_t>::max(),
               high = std::numeric_limits<std::int64_t>::min();
  for (std::int32_t i = 0; i < n; ++i) {
    const LineBuffers& line = lines[std::size_t(i)];
    if (line.count < 1) continue;
    low = std::min(low, line.start);
    high = std::max(high, line.start + line.count - 1);
  }
  if (low > high) return kAffine2Ok;
  RRECT band{j0, std::int32_t(std::min<std::int64_t>(high, image.height - 1)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(j0) + n - 1, image.width - 1)),
             std::int32_t(std::max<std::int64_t>(low, std::numeric_limits<std::int32_t>::min()))};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(band, whole)) return kAffine2Ok;
  // The band, a tile at a time; a tile that no column's run reaches is left as it is. A tile
  // that is reached is written over all its rows, the fill where the runs miss; a single block
  // holds the fill from its making and takes the band's rows alone.
  const bool tiled = image.memory_type == kMemoryTiled;
  const std::int32_t tile_width = image.tile_width > 0 ? image.tile_width : image.width;
  const std::int32_t tile_height = image.tile_height > 0 ? image.tile_height : image.height;
  for (std::int32_t left = band.left; left <= band.right;) {
    const std::int32_t right = std::min(band.right, (left / tile_width + 1) * tile_width - 1);
    for (std::int32_t bottom = tiled ? band.bottom / tile_height * tile_height : band.bottom;
         bottom <= band.top;) {
      const std::int32_t top = std::min(tiled ? image.height - 1 : band.top, bottom + tile_height - 1);
      bool reached = false;
      for (std::int32_t column = left; column <= right && !reached; ++column) {
        const LineBuffers& line = lines[std::size_t(column - j0)];
        reached = line.count > 0 && line.start <= top && line.start + line.count > bottom;
      }
      if (reached && !WriteColumnsInTile(lines, field, fill, image, RRECT{left, top, right, bottom}, j0, b))
        return kAffine2LockFailed;
      bottom = top + 1;
    }
    left = right + 1;
  }
  return kAffine2Ok;
}

}  // namespace shear

using shear::Intersect;
using shear::TileColorPixel;

std::int32_t TransferPixelRun(std::uint8_t* buffer, _rimage& image, std::int32_t x, std::int32_t y,
                              std::int32_t count, bool along_row, bool read) {
  if (count < 1) return kAffine2Ok;
  const std::int64_t b = std::int64_t(image.planes * image.bits_per_plane) / 8;
  const std::int64_t end = (along_row ? std::int64_t(x) : std::int64_t(y)) + count - 1;
  RRECT run = along_row ? RRECT{x, y, std::int32_t(std::min<std::int64_t>(end, image.width - 1)), y}
                        : RRECT{x, std::int32_t(std::min<std::int64_t>(end, image.height - 1)), x, y};
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!Intersect(run, whole)) return kAffine2Ok;
  const std::uint32_t mode = !read                        ? kLockReadWrite
                             : image.type == kImageCmyk64 ? kLockRead
                                                          : kLockColorSpecRead;
  std::int32_t status = kAffine2Ok;
  TileWalk walk(image, run, mode);
  for (const TilePiece& piece : walk) {
    const std::int32_t start = along_row ? piece.rect.left - x : piece.rect.bottom - y;
    const std::int32_t n = along_row ? piece.Width() : piece.Height();
    std::uint8_t* at = buffer + start * b;
    const CLR_COLORSPEC* color = read ? RIPGetTileColor(piece.tile) : nullptr;
    if (color) {
      std::uint8_t pixel[8] = {};
      if (!TileColorPixel(*color, pixel)) status = kAffine2PassFailed;
      for (std::int32_t i = 0; i < n; ++i) std::memcpy(at + i * b, pixel, std::size_t(b));
    } else if (along_row) {
      std::uint8_t* pixels = piece.Row(piece.rect.bottom);
      if (read)
        std::memcpy(at, pixels, std::size_t(n * b));
      else
        std::memcpy(pixels, at, std::size_t(n * b));
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t* pixel = piece.At(piece.rect.left, piece.rect.bottom + i);
        if (read)
          std::memcpy(at + i * b, pixel, std::size_t(b));
        else
          std::memcpy(pixel, at + i * b, std::size_t(b));
      }
    }
  }
  if (!walk.Succeeded()) return kAffine2LockFailed;
  return status;
}

}  // namespace rip
