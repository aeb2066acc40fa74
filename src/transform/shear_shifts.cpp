// The whole-pixel vertical shear: each column moves by a whole number of rows and keeps its
// pixels and their coverage.
#include "transform/shear_shifts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/row_progress.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"
#include "transform/affine_kernels.h"
#include "transform/line_pieces.h"
#include "transform/shear_lines.h"

namespace rip::shear {
namespace {

// A vertical shear by whole pixels moves each column by a whole number of rows and keeps its
// pixels and their coverage. The new image is then filled row by row, straight from the
// source's rows, a run of columns with one shift at a time, with no line buffers; its runs of
// rows go to tasks. The pixels are those that the column lines would write.
struct ColumnShifts {
  ShearCall& call;
  std::vector<std::int64_t> starts;   // the first row of each column's line in the new image
  std::vector<std::int32_t> run_end;  // the last column of the run of equal starts it belongs to
};

// A run of `n` bytes in each of `rows` rows, `to` and `from` stepping by their own pitches. The
// runs are a few pixels long at small angles: up to 64 bytes they are two overlapping words of
// the largest size that fits, chosen once for all the rows.
void CopyRows(std::uint8_t* to, std::int64_t to_pitch, const std::uint8_t* from, std::int64_t from_pitch,
              std::int64_t n, std::int32_t rows) {
  const auto pairs = [&](auto word) {
    constexpr std::size_t w = decltype(word)::value;
    for (std::int32_t r = 0; r < rows; ++r, to += to_pitch, from += from_pitch) {
      std::memcpy(to, from, w);
      std::memcpy(to + n - w, from + n - w, w);
    }
  };
  if (n >= 32 && n <= 64) return pairs(std::integral_constant<std::size_t, 32>{});
  if (n >= 16 && n < 32) return pairs(std::integral_constant<std::size_t, 16>{});
  if (n >= 8 && n < 16) return pairs(std::integral_constant<std::size_t, 8>{});
  if (n >= 4 && n < 8) return pairs(std::integral_constant<std::size_t, 4>{});
  if (n >= 2 && n < 4) return pairs(std::integral_constant<std::size_t, 2>{});
  if (n == 1) return pairs(std::integral_constant<std::size_t, 1>{});
  for (std::int32_t r = 0; r < rows; ++r, to += to_pitch, from += from_pitch)
    std::memcpy(to, from, std::size_t(n));
}

// Sets a run of `n` bytes in each of `rows` rows to 255.
void SetOpaqueRows(std::uint8_t* to, std::int64_t pitch, std::int64_t n, std::int32_t rows) {
  static constexpr std::uint8_t kOpaque[64] = {
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  if (n <= 64) return CopyRows(to, pitch, kOpaque, 0, n, rows);
  for (std::int32_t r = 0; r < rows; ++r, to += pitch) std::memset(to, 255, std::size_t(n));
}

constexpr std::int32_t kShiftBandRows = 32;

// The rows of the new image written at a time. A tiled image's bands are as tall as its tiles,
// so that each of its tiles is locked once a pass: every lock in a tile store takes the store's
// one lock, which the tasks contend for.
std::int32_t ShiftBandRows(const _rimage& made) {
  return made.memory_type == kMemoryTiled && made.tile_height > 0 ? made.tile_height : kShiftBandRows;
}

// Where a run of the new image reads: from pixel (x0, y0) up, through `cursor`. A run of rows
// mostly crosses one edge between source tiles, and the next run crosses it too, so the cursor
// keeps both tiles.
struct SourceRun {
  TileCursorPair& cursor;
  std::int32_t x0, y0;
};

// Copies `rows` rows of columns [0, count) of a run from `from` into `to` (the run's first pixel
// of its lowest row, `pitch` its row step): each source tile the run crosses is found once, and
// its rows are stepped through by its own row step. False when a tile could not be locked.
bool CopyRun(const SourceRun& from, std::int32_t count, std::int32_t rows, std::int64_t b, std::uint8_t* to,
             std::int64_t pitch) {
  for (std::int32_t i = 0; i < count;) {
    std::int32_t last = count - 1;
    for (std::int32_t done = 0; done < rows;) {
      const std::uint8_t* at = from.cursor.At(from.x0 + i, from.y0 + done);
      if (!at) return false;
      const TILE& tile = *from.cursor.Held();
      last = std::min(last, tile.rect.right - from.x0);
      const std::int32_t n = std::min(rows - done, tile.rect.top - (from.y0 + done) + 1);
      CopyRows(to + i * b + done * pitch, pitch, at, tile.bytes_per_row, (last - i + 1) * b, n);
      done += n;
    }
    i = last + 1;
  }
  return true;
}

// Rows [bottom, top] of the new image (pixels) or of its coverage (where a line lies, 255 or
// the source's alpha), a run of columns with one shift at a time up the rows it covers.
std::int32_t WriteShiftedRows(const ColumnShifts& shifts, std::int32_t bottom, std::int32_t top,
                              bool coverage) {
  const ShearCall& c = shifts.call;
  _rimage& image = coverage ? c.coverage : c.made;
  const std::int64_t b = coverage ? 1 : c.layout.PixelBytes();
  const std::int64_t length = c.length;
  TileCursorPair source(c.source, kLockRead);
  std::optional<TileCursorPair> alpha;
  if (coverage && c.source_alpha) alpha.emplace(*c.source_alpha, kLockRead);
  // The alpha image's place among the new image's columns and the source's rows.
  const std::int32_t shift = c.region.left - c.alpha_rect.left;
  const std::int64_t alpha_bottom = std::int64_t(c.alpha_rect.bottom) - c.region.bottom;
  // Every pixel of the rows is written, the fill where no line lies, so that a tile the band
  // covers whole is locked for writing alone and never filled by the store first.
  static constexpr std::uint8_t kClear[1] = {0};
  const std::uint8_t* fill = coverage ? kClear : c.fill;
  TileWalk walk(image, RRECT{0, top, image.width - 1, bottom}, kLockWrite);
  for (const TilePiece& piece : walk) {
    const std::int64_t pitch = piece.tile->bytes_per_row;
    // Columns [x0, x1] of rows [y0, y1] of the piece take the fill, which a single block holds
    // from its making.
    const auto fill_box = [&](std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
      if (image.memory_type != kMemoryTiled) return;
      for (std::int64_t y = y0; y <= y1 && x0 <= x1; ++y)
        FillPixels(piece.At(std::int32_t(x0), std::int32_t(y)), fill, x1 - x0 + 1, b);
    };
    for (std::int32_t column = piece.rect.left; column <= piece.rect.right;) {
      const std::int64_t start = shifts.starts[std::size_t(column)];
      const std::int32_t end = std::min(piece.rect.right, shifts.run_end[std::size_t(column)]);
      // The rows of the piece that the run's lines reach.
      std::int64_t low = std::max<std::int64_t>(piece.rect.bottom, start),
                   high = std::min<std::int64_t>(piece.rect.top, start + length - 1);
      std::int32_t first = column, last = end;
      if (coverage && c.source_alpha) {
        // What lies outside the alpha image keeps the coverage's 0.
        low = std::max(low, start + alpha_bottom);
        high = std::min(high, start + alpha_bottom + c.source_alpha->height - 1);
        first = std::max(first, -shift);
        last = std::min<std::int32_t>(last, c.source_alpha->width - 1 - shift);
      }
      if (low > high || first > last) {
        fill_box(column, end, piece.rect.bottom, piece.rect.top);
      } else {
        fill_box(column, end, piece.rect.bottom, low - 1);
        fill_box(column, end, high + 1, piece.rect.top);
        fill_box(column, first - 1, low, high);
        fill_box(last + 1, end, low, high);
        std::uint8_t* to = piece.At(first, std::int32_t(low));
        const auto rows = std::int32_t(high - low + 1);
        const auto along = std::int32_t(low - start);
        if (coverage && !c.source_alpha) {
          SetOpaqueRows(to, pitch, last - first + 1, rows);
        } else if (coverage) {
          const SourceRun from{*alpha, first + shift,
                               std::int32_t(c.region.bottom - c.alpha_rect.bottom + along)};
          if (!CopyRun(from, last - first + 1, rows, 1, to, pitch)) return kAffine2LockFailed;
        } else {
          const SourceRun from{source, c.region.left + first, c.region.bottom + along};
          if (!CopyRun(from, last - first + 1, rows, b, to, pitch)) return kAffine2LockFailed;
        }
      }
      column = end + 1;
    }
  }
  bool released = source.Release();
  if (alpha) released = alpha->Release() && released;
  return walk.Succeeded() && released ? kAffine2Ok : kAffine2LockFailed;
}

// Rows [first, last] of the new image, a band at a time, with their progress.
std::int32_t ShiftedRows(const ColumnShifts& shifts, std::int64_t first, std::int64_t last,
                         const _tag_RS* rs) {
  RowProgress progress(rs, std::uint32_t(last - first + 1));
  const std::int32_t band_rows = ShiftBandRows(shifts.call.made);
  for (std::int64_t band = first; band <= last; band += band_rows) {
    const auto bottom = std::int32_t(band),
               top = std::int32_t(std::min<std::int64_t>(last, band + band_rows - 1));
    std::int32_t code = WriteShiftedRows(shifts, bottom, top, false);
    if (code == kAffine2Ok) code = WriteShiftedRows(shifts, bottom, top, true);
    if (code != kAffine2Ok) return code;
    if (!progress.Advance(std::uint32_t(top - bottom + 1))) return kAffine2Aborted;
  }
  return kAffine2Ok;
}

// One task's rows.
bool ShiftPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  auto& shifts = *static_cast<ColumnShifts*>(context);
  return KeepAnswer(shifts.call, ShiftedRows(shifts, first, last, &rs), first);
}
}  // namespace

std::int32_t ShiftColumns(ShearCall& call, std::int64_t lines, const _tag_RS* rs, std::int32_t& status) {
  ColumnShifts shifts{call, {}, {}};
  try {
    shifts.starts.resize(std::size_t(lines));
    shifts.run_end.resize(std::size_t(lines));
  } catch (...) {
    return kAffine2NoMemory;
  }
  for (std::int64_t j = 0; j < lines; ++j)
    shifts.starts[std::size_t(j)] = std::int64_t(std::floor(double(j) * call.k + call.s0));
  for (std::int64_t j = lines - 1; j >= 0; --j) {
    const bool joins = j + 1 < lines && shifts.starts[std::size_t(j) + 1] == shifts.starts[std::size_t(j)];
    shifts.run_end[std::size_t(j)] = joins ? shifts.run_end[std::size_t(j) + 1] : std::int32_t(j);
  }
  status = RunLinePieces(call.made, 0, call.made.height, false, call.made.width, kLeastShearPiecePixels, rs,
                         ShiftPiece, &shifts);
  if (status == kTaskNoPool) return ShiftedRows(shifts, 0, call.made.height - 1, rs);
  return kAffine2Ok;
}

}  // namespace rip::shear
