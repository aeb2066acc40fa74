// The circular median of a soft mask: a histogram of the disc around each pixel, moved one
// column at a time by the samples that enter and leave it.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/door.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "mask/simd/median_lanes.h"
#include "mask/soft_lines.h"
#include "platform/simd/simd_kernels.h"
#include "rip/mask.h"

namespace rip {

constinit const MedianRowKernels kSse2MedianRowKernels = {&Median3x3Row, &Median3x3TwoRows};

namespace {

constexpr std::int32_t kLargestMedianRadius = 1023;

// The samples of one window and the median among them: `median` is the value at sorted
// place count / 2, and `below` the samples smaller than it.
class MedianHistogram {
 public:
  explicit MedianHistogram(std::int64_t count) : half_(count / 2) {}
  void Clear() {
    counts_.fill(0);
    median_ = 0;
    below_ = 0;
  }
  void Add(std::uint8_t v) {
    ++counts_[v];
    if (v < median_) ++below_;
  }
  // One sample in and another out, without a branch on where they fall.
  void Move(std::uint8_t in, std::uint8_t gone) {
    ++counts_[in], --counts_[gone];
    below_ += std::int64_t{in < median_} - std::int64_t{gone < median_};
  }
  std::uint8_t Median() {
    while (below_ > half_) below_ -= counts_[--median_];
    while (below_ + counts_[median_] <= half_) below_ += counts_[median_++];
    return std::uint8_t(median_);
  }

 private:
  std::array<std::int64_t, 256> counts_{};
  std::int64_t half_;
  std::int32_t median_ = 0;
  std::int64_t below_ = 0;
};

// The loops of the widest lanes the processor in force allows.
const MedianRowKernels& ActiveMedianRowKernels() {
  return ActiveSimd().level == SimdLevel::kAvx2 ? kAvx2MedianRowKernels : kSse2MedianRowKernels;
}

// The disc: the half-widths of its rows (row offset i - r) and its samples in all.
struct Disc {
  std::int32_t r;
  std::vector<std::int32_t> half_width;
  std::int64_t count = 0;
};

Disc MakeDisc(std::int32_t r) {
  Disc disc{r, std::vector<std::int32_t>(std::size_t(2 * r + 1))};
  for (std::int32_t i = 0; i < 2 * r + 1; ++i) {
    const std::int32_t dy = i - r;
    disc.half_width[std::size_t(i)] =
        dy == 0 ? r : std::max(1, TruncToInt(std::sqrt(double(r) * r - double(dy) * dy) + 0.5));
    disc.count += 2 * disc.half_width[std::size_t(i)] + 1;
  }
  return disc;
}

// The rows of the image next to a strip that its median reads, as they are before any strip
// changes them: row `first` onwards, padded by r on either side.
struct Margin {
  std::int32_t first = 0, rows = 0;
  std::vector<std::uint8_t> lines;
};

bool ReadMargin(_rimage& soft_mask, std::int32_t first, std::int32_t last, std::int32_t r, Margin& margin) {
  const std::int32_t w = soft_mask.width;
  const std::size_t padded = std::size_t(w) + 2 * std::size_t(r);
  margin.first = first;
  margin.rows = std::max(last - first + 1, 0);
  margin.lines.resize(padded * std::size_t(margin.rows));
  for (std::int32_t y = first; y <= last; ++y) {
    if (!ReadPaddedSoftRow(soft_mask, y, 0, w, r, &margin.lines[std::size_t(y - first) * padded]))
      return false;
  }
  return true;
}

// How far above a pair of rows the rows are asked of memory while the pair is worked. A row of
// the image lies in as many tiles as it crosses, so a pass reads that many streams side by side,
// more than the processor follows by itself; eight rows ahead the bytes have arrived by the time
// the reader copies them.
constexpr std::int32_t kRowsAhead = 8;

// Where the pairs of rows of one tile row go in the writer's held tiles: each tile's place of
// the first pair that lies in the tile row, which the pairs above reach by whole rows without
// asking the writer again (the tiles stay held until the writer is asked for another tile row).
struct TileRowPlaces {
  std::int32_t first = 0, top = -1;  // the rows of the tile row from the first pair on
  std::vector<HeldTileLine::Place> places;

  // False when the tiles are not held or the two rows y and y + 1 do not lie in one tile row.
  bool Find(BandedRowWriter& writer, const _rimage& soft_mask, std::int32_t y) {
    if (y >= first && y + 1 <= top) return true;
    top = -1;
    places.clear();
    for (std::int32_t x = 0; x < soft_mask.width;) {
      const HeldTileLine::Place place = writer.PlaceOf(x, y, 2);
      if (!place.at) return false;
      places.push_back(place);
      x += place.run;
    }
    first = y;
    top = std::min(y - y % soft_mask.tile_height + soft_mask.tile_height, soft_mask.height) - 1;
    return true;
  }
};

// The median of rows y and y + 1 from their padded lines and those of the rows either side,
// written straight into the held tiles a tile at a time, with each tile's rows kRowsAhead above
// the pair fetched early where they lie in its tile row; false when the tiles are not held, or
// the two rows do not lie in one tile row: then the band takes the pair (a pair cut part way is
// written again whole).
bool InPlace(const MedianRowKernels& kernels, const std::uint8_t* below, const std::uint8_t* low_row,
             const std::uint8_t* high_row, const std::uint8_t* above, std::int32_t y, std::uint8_t* columns,
             const _rimage& soft_mask, BandedRowWriter& writer, TileRowPlaces& held) {
  if (!held.Find(writer, soft_mask, y)) return false;
  const bool ahead = y + kRowsAhead + 1 <= held.top;
  std::int32_t x = 0;
  for (const HeldTileLine::Place& place : held.places) {
    std::uint8_t* at = place.at + (y - held.first) * place.row_step;
    if (ahead) {
      const std::uint8_t* early = at + kRowsAhead * place.row_step;
      for (std::int32_t i = 0; i < place.run; i += 64) {
        __builtin_prefetch(early + i);
        __builtin_prefetch(early + place.row_step + i);
      }
    }
    kernels.two_rows(below + x, low_row + x, high_row + x, above + x, place.run, columns, at,
                     at + place.row_step);
    x += place.run;
  }
  return true;
}

// The median of radius 1 of the rows of `strip`, two rows a step, each row read once into
// one of four padded lines; `read(y, line)` reads row y, beyond the strip from its margins.
template <class Read>
bool Median3x3Strip(_tag_RS* rs, const _rimage& soft_mask, const RRECT& strip, std::size_t padded, Read& read,
                    BandedRowWriter& writer) {
  const std::int32_t w = soft_mask.width;
  const MedianRowKernels& kernels = ActiveMedianRowKernels();
  std::vector<std::uint8_t> lines(4 * padded), columns(6 * std::size_t(kMedianStretch + 2));
  const auto line = [&](std::int32_t y) { return &lines[std::size_t((y + 1) % 4) * padded]; };
  for (std::int32_t y = strip.bottom - 1; y <= strip.bottom; ++y) {
    if (!read(y, line(y))) return false;
  }
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  TileRowPlaces held;
  // Rows y - 1 and y are in their lines as each step starts.
  std::int32_t y = strip.bottom;
  for (; y < strip.top; y += 2) {
    if (!read(y + 1, line(y + 1)) || !read(y + 2, line(y + 2))) return false;
    if (!progress.Advance(2)) return false;
    if (InPlace(kernels, line(y - 1), line(y), line(y + 1), line(y + 2), y, columns.data(), soft_mask, writer,
                held))
      continue;
    std::uint8_t* out = writer.NextTwo(y);
    if (!out) return false;
    kernels.two_rows(line(y - 1), line(y), line(y + 1), line(y + 2), w, columns.data(), out, out + w);
  }
  if (y == strip.top) {
    if (!read(y + 1, line(y + 1))) return false;
    std::uint8_t* out = writer.Next(y);
    if (!out || !progress.Advance()) return false;
    std::vector<std::uint8_t> sorted(3 * (std::size_t(w) + 2));
    std::uint8_t* low = sorted.data();
    kernels.row(line(y - 1), line(y), line(y + 1), w, low, low + (w + 2), low + 2 * (w + 2), out);
  }
  return writer.Flush();
}

// The median of the rows of `strip`, reading the rows beyond it from the margins.
bool MedianStrip(_tag_RS* rs, _rimage& soft_mask, const Disc& disc, const RRECT& strip,
                 const Margin& below_strip, const Margin& above_strip) {
  const std::int32_t r = disc.r, w = soft_mask.width, h = soft_mask.height, rows = 2 * r + 1;
  // Row y + i - r of the image lives in line (y + i) mod rows, padded by r on either side.
  const std::size_t padded = std::size_t(w) + 2 * std::size_t(r);
  std::vector<std::uint8_t> lines(padded * std::size_t(rows));
  auto line = [&](std::int64_t slot) { return &lines[std::size_t(slot % rows) * padded]; };
  // Rows are read ahead of the row written, and no row is read again once written.
  BandedRowReader reader(soft_mask, 0, w - 1, strip.top);
  BandedRowWriter writer(soft_mask, 0, w - 1);
  auto read = [&](std::int32_t y, std::uint8_t* to) {
    y = std::clamp(y, 0, h - 1);
    if (y < strip.bottom || y > strip.top) {
      const Margin& margin = y < strip.bottom ? below_strip : above_strip;
      const std::uint8_t* from = &margin.lines[std::size_t(y - margin.first) * padded];
      std::copy(from, from + padded, to);
      return true;
    }
    return reader.Read(y, r, to);
  };
  const std::int32_t y0 = strip.bottom;
  if (r == 1) return Median3x3Strip(rs, soft_mask, strip, padded, read, writer);
  for (std::int32_t i = 0; i < rows; ++i) {
    if (!read(y0 + i - r, line(std::int64_t(y0) + i))) return false;
  }
  MedianHistogram histogram(disc.count);
  std::vector<const std::uint8_t*> entering(static_cast<std::size_t>(rows)), leaving(entering);
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  for (std::int32_t y = y0; y <= strip.top; ++y) {
    std::uint8_t* out = writer.Next(y);
    if (!out || !progress.Advance()) return false;
    histogram.Clear();
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::uint8_t* row = line(std::int64_t(y) + i);
      const std::int32_t hw = disc.half_width[std::size_t(i)];
      for (std::int32_t k = r - hw; k <= r + hw; ++k) histogram.Add(row[k]);
    }
    // Window row i takes the sample at entering[i][x] in and lets leaving[i][x] go.
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::uint8_t* row = line(std::int64_t(y) + i) + r;
      const std::int32_t hw = disc.half_width[std::size_t(i)];
      entering[std::size_t(i)] = row + hw + 1, leaving[std::size_t(i)] = row - hw;
    }
    for (std::int32_t x = 0; x < w; ++x) {
      out[x] = histogram.Median();
      if (x + 1 == w) break;
      for (std::size_t i = 0; i < std::size_t(rows); ++i) {
        const std::uint8_t in = entering[i][x], gone = leaving[i][x];
        if (in != gone) histogram.Move(in, gone);
      }
    }
    // Row y is needed no more than the lines hold it; the line of row y - r takes y + r + 1.
    if (y < strip.top && !read(y + r + 1, line(y))) return false;
  }
  return writer.Flush();
}

// The median in strips of rows worked side by side, each reading the r rows beyond its ends
// from copies made before any strip is written. Strips shorter than their margins are not
// worth the copies: then the image is one strip.
bool MedianSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int32_t radius) {
  const Disc disc = MakeDisc(std::clamp(radius, 1, kLargestMedianRadius));
  const std::int32_t r = disc.r, h = soft_mask.height;
  RRECT strips[kMostPieces];
  int count = CutLinePieces(soft_mask, WholeImageRect(soft_mask), false, strips);
  if (std::int64_t{count} * 2 * r > h) count = 1, strips[0] = WholeImageRect(soft_mask);
  std::vector<Margin> margins(2 * std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const RRECT& strip = strips[i];
    if (!ReadMargin(soft_mask, std::max(strip.bottom - r, 0), strip.bottom - 1, r,
                    margins[2 * std::size_t(i)]) ||
        !ReadMargin(soft_mask, strip.top + 1, std::min(strip.top + r, h - 1), r,
                    margins[2 * std::size_t(i) + 1]))
      return false;
  }
  return ForLinePieces(rs, count, strips, [&](const RRECT& strip, _tag_RS* own) {
    const std::size_t i = std::size_t(
        std::find_if(strips, strips + count, [&](const RRECT& s) { return s.bottom == strip.bottom; }) -
        strips);
    return MedianStrip(own, soft_mask, disc, strip, margins[2 * i], margins[2 * i + 1]);
  });
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSmoothSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t radius) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::MedianSoftMask(rs, *soft_mask, radius));
  });
}
