// The whole-pixel vertical shear: each column moves by a whole number of rows and keeps its
// pixels and their coverage.
#include "transform/shear_shifts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/row_progress.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"
#include "transform/line_pieces.h"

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

// The runs are a few pixels long at small angles: copied in words rather than by a call.
void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::int64_t n) {
  for (; n >= 8; n -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
  if (n >= 4) std::memcpy(to, from, 4), to += 4, from += 4, n -= 4;
  if (n >= 2) std::memcpy(to, from, 2), to += 2, from += 2, n -= 2;
  if (n >= 1) *to = *from;
}

void SetShort(std::uint8_t* to, std::uint8_t value, std::int64_t n) {
  const std::uint64_t word = 0x0101010101010101u * value;
  for (; n >= 8; n -= 8, to += 8) std::memcpy(to, &word, 8);
  for (; n > 0; --n) *to++ = value;
}

constexpr std::int32_t kShiftBandRows = 32;

// The source's alpha of columns [column, end] of the new image in source row `y` into `to`;
// what lies outside the alpha image stays 0. False when a tile could not be locked.
bool CopyAlphaRun(const ShearCall& c, std::optional<PixelCursor>& alpha, std::int32_t column,
                  std::int32_t end, std::int32_t y, std::uint8_t* to) {
  const _rimage& image = *c.source_alpha;
  const std::int32_t ay = y - c.alpha_rect.bottom, shift = c.region.left - c.alpha_rect.left;
  if (ay < 0 || ay >= image.height) return true;
  for (std::int32_t x = std::max(column, -shift); x <= end && x + shift < image.width;) {
    const std::uint8_t* from = alpha->At(x + shift, ay);
    if (!from) return false;
    const std::int32_t last = std::min(end, alpha->Held()->rect.right - shift);
    CopyShort(to + (x - column), from, last - x + 1);
    x = last + 1;
  }
  return true;
}

// Rows [bottom, top] of the new image (pixels) or of its coverage (where a line lies, 255 or
// the source's alpha).
std::int32_t WriteShiftedRows(const ColumnShifts& shifts, std::int32_t bottom, std::int32_t top,
                              bool coverage) {
  const ShearCall& c = shifts.call;
  _rimage& image = coverage ? c.coverage : c.made;
  const std::int64_t b = coverage ? 1 : c.layout.PixelBytes();
  const std::int64_t length = c.length;
  PixelCursor source(c.source, kLockRead);
  std::optional<PixelCursor> alpha;
  if (coverage && c.source_alpha) alpha.emplace(*c.source_alpha, kLockRead);
  TileWalk walk(image, RRECT{0, top, image.width - 1, bottom}, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t row = piece.rect.bottom; row <= piece.rect.top; ++row) {
      std::uint8_t* to = piece.Row(row);
      for (std::int32_t column = piece.rect.left; column <= piece.rect.right;) {
        const std::int64_t start = shifts.starts[std::size_t(column)];
        const std::int32_t end = std::min(piece.rect.right, shifts.run_end[std::size_t(column)]);
        const std::int64_t along = row - start;
        if (along >= 0 && along < length) {
          std::uint8_t* at = to + (column - piece.rect.left) * b;
          if (coverage && !c.source_alpha) {
            SetShort(at, 255, (end - column + 1) * b);
          } else if (coverage) {
            if (!CopyAlphaRun(c, alpha, column, end, std::int32_t(c.region.bottom + along), at))
              return kAffine2LockFailed;
          } else {
            const auto y = std::int32_t(c.region.bottom + along);
            for (std::int32_t x = column; x <= end;) {
              const std::uint8_t* from = source.At(c.region.left + x, y);
              if (!from) return kAffine2LockFailed;
              const std::int32_t last = std::min(end, source.Held()->rect.right - c.region.left);
              CopyShort(at + (x - column) * b, from, (last - x + 1) * b);
              x = last + 1;
            }
          }
        }
        column = end + 1;
      }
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
  for (std::int64_t band = first; band <= last; band += kShiftBandRows) {
    const auto bottom = std::int32_t(band),
               top = std::int32_t(std::min<std::int64_t>(last, band + kShiftBandRows - 1));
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
