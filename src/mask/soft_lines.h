// Lines of pixels through the tiles: the rows and columns that the soft-mask filters read and
// write one at a time, and the rows of 1-bit images that the edge operators work on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "core/task_split.h"
#include "mask/soft_mask.h"
#include "rip/image.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "rip/types.h"

namespace rip {

// `rect` widened by `by` on every side (in 64 bits, so that a huge width cannot wrap) and cut
// to the image; false when nothing is left.
bool WidenInImage(const _rimage& image, const RRECT& rect, std::int64_t by, RRECT& out);

// `count` bytes of row y from column x (horizontal), or of column x from row y upwards (line
// index 0 being row y), between the image and `line`. False when the line leaves the image or
// a tile lock fails.
bool ReadSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                  std::uint8_t* line);
bool WriteSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                   const std::uint8_t* line);
// Row y, clamped into the image, from column x into line[pad .. pad + count - 1], with its
// first and last byte repeated over the `pad` bytes on either side.
bool ReadPaddedSoftRow(_rimage& image, std::int32_t y, std::int32_t x, std::int32_t count, std::int32_t pad,
                       std::uint8_t* line);

// `count` pixels of row y from column x, packed into `row` from its bit `first_bit` (0 for
// pixels of whole bytes), for pixels of any size; the other bits of `row` are left alone.
bool ReadPixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* row,
                  std::int32_t first_bit = 0);
bool WritePixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count,
                   const std::uint8_t* row);

// The answer of a filter export: the encoding is rebuilt whether or not the filter got through,
// since a filter stopped half-way has changed some lines already.
inline std::int32_t FilterAnswer(_rimage& soft_mask, bool filtered) {
  const bool encoded = RefreshSoftMaskEncoding(soft_mask, nullptr);
  return filtered && encoded ? 1 : 0;
}

// Copies the pixels of `block` (inside the image) between the image and `bytes`: row after row
// from the bottom, or with `by_columns` column after column from the left, each bottom up, the
// lines `stride` bytes apart. One lock a tile. False when a tile lock fails.
bool ReadSoftBlock(_rimage& image, const RRECT& block, bool by_columns, std::int64_t stride,
                   std::uint8_t* bytes);
bool WriteSoftBlock(_rimage& image, const RRECT& block, bool by_columns, std::int64_t stride,
                    const std::uint8_t* bytes);

// Lines moved between the image and the filters in bands of this many.
inline constexpr std::int32_t kLineBand = 32;
// Columns go in bands twice as wide, which read whole 64-byte lines of each tile row: a band
// half as wide reads half of every line and leaves the other half to be fetched again.
inline constexpr std::int32_t kColumnBand = 64;

// The tiles under `area` that the bands of one task go through, held locked for reading and
// writing a tile row at a time (or with `columns` a tile column at a time) while the bands
// move through it, upwards (rightwards): a tile is locked once a pass rather than once a band,
// since tasks side by side would otherwise queue on the tile store's lock. When a tile row
// cannot be held (the store's memory is short), the bands lock their tiles one at a time.
class HeldTileLine {
 public:
  HeldTileLine(_rimage& image, const RRECT& area, bool columns);
  ~HeldTileLine();
  HeldTileLine(const HeldTileLine&) = delete;
  HeldTileLine& operator=(const HeldTileLine&) = delete;
  // ReadSoftBlock and WriteSoftBlock through the held tiles.
  bool Read(const RRECT& block, bool by_columns, std::int64_t stride, std::uint8_t* bytes);
  bool Write(const RRECT& block, bool by_columns, std::int64_t stride, const std::uint8_t* bytes);
  // Pixel (x, y) of the area in the held tiles (a row area only), to be read or written in
  // place with the `rows` rows above it: `at` is null when the tiles are not held, when those
  // rows do not lie in one tile row, or when the tile row of y cannot be held (the tiles are
  // then let go, and the bands lock a tile at a time from there on).
  struct Place {
    std::uint8_t* at = nullptr;
    std::int32_t run = 0;       // the pixels from x to its tile's right edge within the area
    std::int64_t row_step = 0;  // from a row's byte to the byte above it
  };
  Place PlaceOf(std::int32_t x, std::int32_t y, std::int32_t rows);
  // Lets the tiles go; false when an unlock failed.
  bool Release();
  // False once the tiles are let go, or when a tile row could not be held.
  bool Holding() const { return holding_; }

 private:
  template <bool kWrite, class Bytes>
  bool Access(const RRECT& block, bool by_columns, std::int64_t stride, Bytes* bytes);

  _rimage& image_;
  TILEREGION region_{};
  bool columns_;
  bool holding_ = false;
};

// Rows of `columns` (inside the image) read one after another, bottom up, each straight from
// the tile row that holds them (a band of kLineBand rows at a time when the row cannot be held).
class BandedRowReader {
 public:
  BandedRowReader(_rimage& image, std::int32_t left, std::int32_t right, std::int32_t last_row);
  // Row y (inside the image, at most `last_row`, and no lower than the row before) into
  // line[pad ..], its first and last byte repeated over the `pad` bytes on either side. False
  // when a tile lock fails.
  bool Read(std::int32_t y, std::int32_t pad, std::uint8_t* line);

 private:
  HeldTileLine hold_;
  std::int32_t left_, width_, last_row_;
  std::int32_t first_ = 0, rows_ = 0;  // the band held
  std::vector<std::uint8_t> band_;
};

// Rows of `columns` written one after another, bottom up, a band of kLineBand rows at a time.
class BandedRowWriter {
 public:
  BandedRowWriter(_rimage& image, std::int32_t left, std::int32_t right);
  // The place of row y (the row above the one before, any row first) in the band, to be filled
  // with the row's bytes before the next call; null when a tile lock fails.
  std::uint8_t* Next(std::int32_t y);
  // The places of rows y and y + 1, the second `right - left + 1` bytes after the first, as Next.
  std::uint8_t* NextTwo(std::int32_t y);
  // Pixel (x, y) in place in the held tiles, as HeldTileLine::PlaceOf, once the rows in the band
  // are written (`at` null when that fails too); where it is null, Next and NextTwo serve.
  HeldTileLine::Place PlaceOf(std::int32_t x, std::int32_t y, std::int32_t rows);
  // Writes what is held; false when a tile lock fails.
  bool Flush();

 private:
  HeldTileLine hold_;
  std::int32_t left_, width_;
  std::int32_t first_ = 0, rows_ = 0;
  std::vector<std::uint8_t> band_;
};

// Rows of columns left .. right next to a strip of rows that a filter works side by side with
// others, copied before any strip changes them: row `first` on, `right - left + 1` bytes each.
struct RowCopies {
  std::int32_t first = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* Row(std::int32_t y, std::int32_t width) const {
    return &bytes[std::size_t(y - first) * std::size_t(width)];
  }
};

// Copies rows first .. last (none when last < first) of columns left .. right into `copies`;
// false when a tile lock fails.
bool CopyRows(_rimage& image, std::int32_t left, std::int32_t right, std::int32_t first, std::int32_t last,
              RowCopies& copies);

// The least piece of a soft-mask filter worth a task of its own: the filters cost a few
// nanoseconds a pixel, several times the byte work that kLeastBytePiecePixels is sized for.
inline constexpr std::int64_t kLeastFilterPiecePixels = std::int64_t{1} << 16;

// Cuts `area` (inside the image) into runs of rows, or with `columns` runs of columns, on the
// image's tile grid (columns of a one-block image on 64-byte lines), pieces of at least
// kLeastFilterPiecePixels and as many as the pool lends threads for; writes them into `parts`
// (room for kMostPieces) and answers how many, at least 1 (then parts[0] is `area`).
int CutLinePieces(const _rimage& image, const RRECT& area, bool columns, RRECT* parts);

// Runs `work(piece, rs)` for each of the `count` parts, one task each, or on the calling thread
// with `rs` when there is one part or no pool; false when any piece fails.
template <class Work>
bool ForLinePieces(_tag_RS* rs, int count, const RRECT* parts, Work&& work) {
  auto run = [](void* context, const RRECT& piece, _tag_RS& own) {
    return (*static_cast<std::remove_reference_t<Work>*>(context))(piece, &own);
  };
  const std::int32_t status = count < 2 ? kTaskNoPool : RunRectPieces(count, parts, rs, run, &work);
  if (status != kTaskNoPool) return status == kTaskOk;
  for (int i = 0; i < count; ++i) {
    if (!work(parts[i], rs)) return false;
  }
  return true;
}

// Runs a line filter over every row of `area` (inside the image), bottom to top, or with
// `vertical` over every column, left to right, each read bottom up: filter(line, n, vertical)
// changes the n bytes of the line in place. Each line is filtered alone, so large areas are cut
// into runs of lines, one task each, that give the bytes of one; every task makes its own
// filter by `make_filter()`, as its scratch is its own. One progress step a line; false when a
// tile lock fails or the callback stops the work.
template <class MakeFilter>
bool FilterLines(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, bool vertical,
                 MakeFilter&& make_filter) {
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  // Lines a whole number of pages apart would all fall on one cache set while a band of
  // columns is gathered; an odd number of cache lines apart they do not.
  const std::int64_t stride = ((std::int64_t{std::max(w, h)} + 63) / 64 | 1) * 64;
  auto pass = [&](const RRECT& part, _tag_RS* own) {
    auto filter = make_filter();
    const std::int32_t band_lines = vertical ? kColumnBand : kLineBand;
    std::vector<std::uint8_t> band(std::size_t(stride) * std::size_t(band_lines));
    HeldTileLine hold(soft_mask, part, vertical);
    const std::int32_t first = vertical ? part.left : part.bottom, last = vertical ? part.right : part.top;
    const std::int32_t n = vertical ? h : w;
    RowProgress progress(own, std::uint32_t(last - first + 1));
    for (std::int32_t at = first; at <= last; at += band_lines) {
      const std::int32_t lines = std::min(band_lines, last - at + 1);
      const RRECT block = vertical ? RRECT{at, area.top, at + lines - 1, area.bottom}
                                   : RRECT{area.left, at + lines - 1, area.right, at};
      if (!hold.Read(block, vertical, stride, band.data())) return false;
      for (std::int32_t i = 0; i < lines; ++i)
        filter(band.data() + std::size_t(i * stride), std::int64_t{n}, vertical);
      if (!hold.Write(block, vertical, stride, band.data()) || !progress.Advance(std::uint32_t(lines)))
        return false;
    }
    return hold.Release();
  };
  RRECT parts[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, vertical, parts);
  return ForLinePieces(rs, count, parts, pass);
}

// FilterLines over the rows of `area`, then over its columns, a progress step a line.
template <class MakeFilter>
bool FilterRowsThenColumns(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, MakeFilter&& make_filter) {
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  ScopedProgress scope(rs, std::uint32_t(h), std::uint32_t(w) + std::uint32_t(h));
  if (!FilterLines(rs, soft_mask, area, false, make_filter)) return false;
  scope.Finish();
  return FilterLines(rs, soft_mask, area, true, make_filter);
}

}  // namespace rip
