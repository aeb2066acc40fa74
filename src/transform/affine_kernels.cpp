// The affine row kernels. One template makes every layout: bytes or 16-bit values of one to
// four channels, and palette indices interpolated through their colours. Each column takes one
// of four forms, and which one is part of the answer (they can differ by one):
//   - the whole 2 x 2 neighbourhood inside the source and in one tile, no alpha: integer
//     arithmetic, rounding down twice;
//   - no alpha otherwise: a weighted sum in doubles where a neighbour outside the source
//     counts as the background;
//   - an alpha image, the lower-left neighbour inside and everything in one source tile and
//     one alpha tile: the mean of the neighbours whose alpha is not 0, by their plain weights;
//   - an alpha image otherwise: weights scaled by alpha, the first neighbour of alpha 0 kept
//     in reserve for a column that nothing else covers.
#include "transform/affine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/palette_lookup.h"
#include "core/saturate.h"
#include "rip/palette.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/simd/affine_lanes.h"

namespace rip {
namespace {

constexpr double kWeightTotal = double{kAffineUnit} * kAffineUnit;

// The whole pixel of a position, held a pixel inside the 32-bit range: a position far outside
// every image stays outside (a bare cut could wrap it back in), and its neighbour's column or
// row, one more, still fits.
std::int32_t IntegerPart(std::int64_t position) {
  return std::int32_t(
      std::clamp<std::int64_t>(position >> kAffineFractionBits, INT32_MIN + 1, INT32_MAX - 1));
}
std::int32_t Fraction(std::int64_t position) { return std::int32_t(position & (kAffineUnit - 1)); }

bool Contains(const RRECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// The source position of a column lies inside the image.
bool SampleInside(const _rimage& source, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && IntegerPart(x) < source.width && IntegerPart(y) < source.height;
}

// Whether (x, y) and (x + 1, y + 1) lie in one tile of the image.
bool InOneTile(const _rimage& image, std::int32_t x, std::int32_t y) {
  const TILE* tile = GetTileRecordAt(&image, x, y);
  return tile && x + 1 <= tile->rect.right && y + 1 <= tile->rect.top;
}

// Drops the columns at either end whose samples lie outside the source. False when none is left.
bool TrimToSource(const AFFINEROWARGS& a, std::int32_t& first, std::int32_t& last) {
  first = a.first;
  last = a.last;
  auto inside = [&](std::int32_t c) {
    const std::int64_t k = c - a.first;
    return SampleInside(*a.source, a.x + k * a.dx, a.y + k * a.dy);
  };
  while (last >= first && !inside(last)) --last;
  while (first <= last && !inside(first)) ++first;
  return first <= last;
}

// How many columns, at most `limit`, from a sample at `p` that moves by `d` a column keep its
// whole part within [lo, hi]; the first does.
std::int64_t StepsWithin(std::int64_t p, std::int64_t d, std::int32_t lo, std::int32_t hi,
                         std::int64_t limit) {
  if (d > 0) return std::min(limit, ((std::int64_t(hi) + 1) * kAffineUnit - p + d - 1) / d);
  if (d < 0) return std::min(limit, (p - std::int64_t(lo) * kAffineUnit) / -d + 1);
  return limit;
}

// Whole-byte pixels: the destination's address is found once for each run of columns within one
// of its tiles, and steps a pixel a column.
template <int kBytes>
bool NearestBytes(const AFFINEROWARGS& a) {
  std::int32_t first, last;
  if (!TrimToSource(a, first, last)) return true;
  TileCursorPair& source = a.cursors->source;
  PixelCursor& destination = a.cursors->destination;
  std::int64_t x = a.x + std::int64_t(first - a.first) * a.dx;
  std::int64_t y = a.y + std::int64_t(first - a.first) * a.dy;
  for (std::int32_t c = first; c <= last;) {
    std::uint8_t* to = destination.At(c + a.column_offset, a.row);
    if (!to) return false;
    const std::int32_t run_last =
        std::min<std::int64_t>(last, std::int64_t(destination.Held()->rect.right) - a.column_offset);
    // Runs of columns whose samples stay in the held source tile, each read without a test a
    // column; the tile's facts in locals, as the stores through `to` could alias the record.
    while (c <= run_last) {
      const std::uint8_t* from = source.At(IntegerPart(x), IntegerPart(y));
      if (!from) return false;
      const TILE& tile = *source.Held();
      const RRECT held = tile.rect;
      std::int64_t n = StepsWithin(x, a.dx, held.left, held.right, run_last - c + 1);
      n = StepsWithin(y, a.dy, held.bottom, held.top, n);
      c += std::int32_t(n);
      // Positions from the tile's lower-left corner, never negative inside it.
      const std::uint8_t* const base = tile.data;
      const std::int64_t row_bytes = tile.bytes_per_row;
      std::int64_t px = x - std::int64_t(held.left) * kAffineUnit,
                   py = y - std::int64_t(held.bottom) * kAffineUnit;
      for (; n > 0; --n, px += a.dx, py += a.dy, to += kBytes)
        std::memcpy(to, base + (py >> kAffineFractionBits) * row_bytes + (px >> kAffineFractionBits) * kBytes,
                    kBytes);
      x = px + std::int64_t(held.left) * kAffineUnit, y = py + std::int64_t(held.bottom) * kAffineUnit;
    }
  }
  return true;
}

// Up to 56 bits of a 1-bit row from `column` on, the first in the word's top bit; nothing is
// read past the row's `row_bytes`.
std::uint64_t RowBits(const std::uint8_t* row, std::int64_t row_bytes, std::uint32_t column) {
  const std::int64_t at = column >> 3;
  std::uint64_t word = 0;
  if (at + 8 <= row_bytes) {
    std::memcpy(&word, row + at, 8);
    word = __builtin_bswap64(word);
  } else {
    for (std::int64_t k = 0; at + k < row_bytes; ++k) word |= std::uint64_t(row[at + k]) << (56 - 8 * k);
  }
  return word << (column % 8);
}

// A destination row of bits written a run at a time: whole bytes are stored as they fill, and
// the columns of the first and last byte that the span leaves out keep their bits.
class BitRowWriter {
 public:
  BitRowWriter(std::uint8_t* to, std::uint32_t bit) : to_(to), fill_(bit), kept_(~(0xFFu >> bit) & 0xFFu) {}

  // Appends the top `count` bits of `value`, 1 to 56 of them.
  void Put(std::uint64_t value, std::int64_t count) {
    pending_ |= (value & ~std::uint64_t{0} << (64 - count)) >> fill_;
    fill_ += std::uint32_t(count);
    for (; fill_ >= 8; fill_ -= 8, pending_ <<= 8) {
      const auto byte = std::uint32_t(pending_ >> 56);
      *to_ = std::uint8_t(kept_ ? (*to_ & kept_) | byte : byte);
      kept_ = 0;
      ++to_;
    }
  }
  // Stores a byte left part-written.
  void Finish() {
    const std::uint32_t written = (0xFF00u >> fill_) & 0xFFu & ~kept_;
    if (written) *to_ = std::uint8_t((*to_ & ~written) | (std::uint32_t(pending_ >> 56) & written));
  }

 private:
  std::uint8_t* to_;
  std::uint64_t pending_ = 0;  // the bits of the byte at to_ and on, from the top
  std::uint32_t fill_;         // how many of them are placed, with the kept columns before the span
  std::uint32_t kept_;         // the bits of *to_ before the span, while it is not yet stored
};

// A small turn of a 1-bit image (a step of about one column along a row, a small one across)
// samples runs of neighbouring columns of one source row, each a piece of that row.
bool StepsAlongRows(std::int64_t dx, std::int64_t dy) {
  return std::abs(dy) * 8 <= kAffineUnit && std::abs(dx - kAffineUnit) * 8 <= kAffineUnit;
}

// How many columns a position that moves by a constant step keeps its whole part, as
// StepsWithin for a single whole part, without a division: the quotient comes from the step's
// reciprocal and is put right in integers. The distances it divides stay within a pixel.
class WholePartSteps {
 public:
  explicit WholePartSteps(std::int64_t d) : d_(d), reciprocal_(d ? 1.0 / double(d) : 0.0) {}
  std::int64_t From(std::int64_t p, std::int64_t limit) const {
    const std::int64_t whole = p >> kAffineFractionBits;
    if (d_ > 0) {  // the least q with p + q d past the pixel's end
      const std::int64_t room = (whole + 1) * kAffineUnit - p;
      auto q = std::int64_t(double(room) * reciprocal_);
      while (q * d_ < room) ++q;
      while (q > 1 && (q - 1) * d_ >= room) --q;
      return std::min(limit, q);
    }
    if (d_ < 0) {  // one more than the most q with p + q d still at or after the pixel's start
      const std::int64_t room = p - whole * kAffineUnit;
      auto q = std::int64_t(double(room) * -reciprocal_);
      while ((q + 1) * -d_ <= room) ++q;
      while (q > 0 && q * -d_ > room) --q;
      return std::min(limit, q + 1);
    }
    return limit;
  }

 private:
  std::int64_t d_;
  double reciprocal_;
};

// The nearest 1-bit samples of a small turn: the columns split into runs whose samples keep
// their source row and step one source column a column; each run is a piece of that row,
// copied as a word. The same bits as a column at a time.
bool NearestBitRuns(const AFFINEROWARGS& a, std::int32_t first, std::int32_t last, std::int64_t x,
                    std::int64_t y) {
  TileCursorPair& source = a.cursors->source;
  PixelCursor& destination = a.cursors->destination;
  const std::int64_t dx = a.dx, dy = a.dy;
  const std::int32_t offset = a.column_offset;
  // The columns left before the sample leaves its row, and before it stops stepping one column
  // a column (the position less one pixel a column keeps its whole part): each counts down as
  // the run moves on, and is worked out again at 0.
  const WholePartSteps rows(dy), steps(dx - kAffineUnit);
  std::int64_t row_left = 0, step_left = 0;
  for (std::int32_t c = first; c <= last;) {
    std::uint8_t* to = destination.At(c + offset, a.row);
    if (!to) return false;
    const TILE& written = *destination.Held();
    const std::int32_t run_last = std::min<std::int64_t>(last, std::int64_t(written.rect.right) - offset);
    BitRowWriter out(to, std::uint32_t(c + offset - written.rect.left) % 8);
    while (c <= run_last) {
      if (!source.At(IntegerPart(x), IntegerPart(y))) {
        out.Finish();
        return false;
      }
      const TILE& tile = *source.Held();
      const RRECT held = tile.rect;
      std::int64_t n = StepsWithin(x, dx, held.left, held.right, run_last - c + 1);
      n = StepsWithin(y, dy, held.bottom, held.top, n);
      c += std::int32_t(n);
      while (n > 0) {
        if (row_left == 0) row_left = rows.From(y, n);
        if (step_left == 0) step_left = steps.From(x, n);
        const std::int64_t k = std::min({n, row_left, step_left, std::int64_t{56}});
        const std::uint8_t* line =
            tile.data + std::int64_t(IntegerPart(y) - held.bottom) * tile.bytes_per_row;
        out.Put(RowBits(line, tile.bytes_per_row, std::uint32_t(IntegerPart(x) - held.left)), k);
        x += k * dx, y += k * dy;
        n -= k, row_left -= k, step_left -= k;
      }
    }
    out.Finish();
  }
  return true;
}

// Bits, most significant first; used in both samplings. A pixel's bit is told by its column
// within its tile. The bits of a destination byte are gathered and stored together; the
// columns of the row that the span leaves out keep theirs. Each run of columns whose samples
// stay in one source tile is read without a test a column.
bool NearestBits(const AFFINEROWARGS& a) {
  std::int32_t first, last;
  if (!TrimToSource(a, first, last)) return true;
  std::int64_t x = a.x + std::int64_t(first - a.first) * a.dx;
  std::int64_t y = a.y + std::int64_t(first - a.first) * a.dy;
  if (StepsAlongRows(a.dx, a.dy)) return NearestBitRuns(a, first, last, x, y);
  TileCursorPair& source = a.cursors->source;
  PixelCursor& destination = a.cursors->destination;
  const std::int64_t dx = a.dx, dy = a.dy;
  const std::int32_t offset = a.column_offset;
  for (std::int32_t c = first; c <= last;) {
    std::uint8_t* to = destination.At(c + offset, a.row);
    if (!to) return false;
    const TILE& written = *destination.Held();
    const std::int32_t run_last = std::min<std::int64_t>(last, std::int64_t(written.rect.right) - offset);
    std::uint32_t bit = std::uint32_t(c + offset - written.rect.left) % 8;
    std::uint32_t mask = 0, bits = 0;
    while (c <= run_last) {
      const std::int32_t sx = IntegerPart(x), sy = IntegerPart(y);
      if (!source.At(sx, sy)) {
        if (mask) *to = std::uint8_t((*to & ~mask) | bits);
        return false;
      }
      const TILE& tile = *source.Held();
      const RRECT held = tile.rect;
      const std::uint8_t* const base = tile.data;
      const std::int64_t row_bytes = tile.bytes_per_row;
      std::int64_t n = StepsWithin(x, dx, held.left, held.right, run_last - c + 1);
      n = StepsWithin(y, dy, held.bottom, held.top, n);
      c += std::int32_t(n);
      const auto sample = [&](std::int64_t sx, std::int64_t sy) {
        const auto column = std::uint32_t(IntegerPart(sx) - held.left);
        const std::uint8_t byte = base[(IntegerPart(sy) - held.bottom) * row_bytes + (column >> 3)];
        return std::uint32_t(byte >> (7 - column % 8)) & 1u;
      };
      for (; n > 0 && bit != 0; --n, x += dx, y += dy) {
        const std::uint32_t m = 0x80u >> bit;
        mask |= m;
        bits |= sample(x, y) * m;
        if (++bit == 8) {
          *to = std::uint8_t((*to & ~mask) | bits);
          ++to, bit = 0, mask = bits = 0;
        }
      }
      // Whole destination bytes, each stored once.
      for (; n >= 8; n -= 8) {
        std::uint32_t whole = 0;
        for (int k = 0; k < 8; ++k, x += dx, y += dy) whole |= sample(x, y) << (7 - k);
        *to++ = std::uint8_t(whole);
      }
      for (; n > 0; --n, x += dx, y += dy) {
        const std::uint32_t m = 0x80u >> bit;
        mask |= m;
        bits |= sample(x, y) * m;
        ++bit;
      }
    }
    if (mask) *to = std::uint8_t((*to & ~mask) | bits);
  }
  return true;
}

// Channel values of plain pixels: bytes or 16-bit words.
template <class Sample, int kChannelCount>
struct PlainLayout {
  static constexpr int kChannels = kChannelCount;
  static constexpr int kBytes = int(sizeof(Sample)) * kChannelCount;
  static constexpr bool kPalette = false;
  static constexpr bool kByteLanes = sizeof(Sample) == 1;  // the interior is worked in vector lanes
  const std::uint8_t* background;

  static std::int32_t Value(const std::uint8_t* pixel, int channel) {
    Sample v;
    std::memcpy(&v, pixel + channel * int(sizeof(Sample)), sizeof v);
    return v;
  }
  std::int32_t Background(int channel) const { return Value(background, channel); }
  void Store(std::uint8_t* out, const std::int32_t* values) const {
    for (int k = 0; k < kChannels; ++k) {
      const Sample v = Sample(values[k]);
      std::memcpy(out + k * int(sizeof(Sample)), &v, sizeof v);
    }
  }
};

// Palette indices, interpolated as the blue, green and red of their entries and written back
// as the nearest entry's index. No background enters.
struct PaletteLayout {
  static constexpr int kChannels = 3;
  static constexpr int kBytes = 1;
  static constexpr bool kPalette = true;
  static constexpr bool kByteLanes = false;
  const RPALETTE* palette;

  std::int32_t Value(const std::uint8_t* pixel, int channel) const {
    const RPALETTEENTRY& e = palette->entries[std::min<int>(*pixel, palette->count - 1)];
    return channel == 0 ? e.blue : channel == 1 ? e.green : e.red;
  }
  void Store(std::uint8_t* out, const std::int32_t* values) const {
    *out = std::uint8_t(
        PalLookupNearestIndex(palette->lookup, values[2], values[1], values[0], palette->entries));
  }
};

// One row of bilinear samples for a layout.
template <class Layout>
class BilinearRow {
 public:
  BilinearRow(const AFFINEROWARGS& a, const Layout& layout)
      : a_(a),
        layout_(layout),
        alpha_(a.source->alpha),
        source_(a.cursors->source),
        neighbour_(a.cursors->neighbour),
        destination_(a.cursors->destination) {
    bounds_ = RRECT{0, a.source->height - 1, a.source->width - 1, 0};
    if (alpha_) {
      alpha_origin_x_ = a.source->alpha_rect.left;
      alpha_origin_y_ = a.source->alpha_rect.bottom;
      const RRECT placed = a.source->alpha_rect;
      empty_ = !IntersectRect(bounds_, placed, bounds_);
      alpha_cursor_ = &a.cursors->alpha;
    }
  }

  bool Run() {
    if (a_.first > a_.last || empty_) return true;
    std::int64_t x = a_.x, y = a_.y;
    for (std::int32_t c = a_.first; c <= a_.last;) {
      if (!alpha_) {
        const std::int32_t run = InteriorRun(c, x, y);
        if (run < 0) return false;
        if (run > 0) {
          c += run, x += run * a_.dx, y += run * a_.dy;
          continue;
        }
      }
      if (!Column(c + a_.column_offset, x, y)) return false;
      ++c, x += a_.dx, y += a_.dy;
    }
    return true;
  }

 private:
  static constexpr int kN = Layout::kChannels;

  struct Neighbourhood {
    std::int32_t x[4], y[4];
    double w[4];
    bool inside[4];
  };

  // From column `c` on, the columns that take the integer form of Column, filled straight from
  // the held source and destination tiles while the neighbourhood stays in one source tile and
  // the column in one destination tile. Answers how many were filled (0 when column `c` takes
  // another form), or -1 when a tile could not be locked.
  std::int32_t InteriorRun(std::int32_t c, std::int64_t px, std::int64_t py) {
    const std::int32_t ix = IntegerPart(px), iy = IntegerPart(py);
    if (ix < bounds_.left || ix >= bounds_.right || iy < bounds_.bottom || iy >= bounds_.top) return 0;
    const std::int32_t column = c + a_.column_offset;
    std::uint8_t* out = destination_.At(column, a_.row);
    const std::uint8_t* p00 = source_.At(ix, iy);
    if (!out || !p00) return -1;
    const TILE& tile = *source_.Held();
    // The lower-left neighbour's range that keeps all four inside the source and in this tile.
    const std::int32_t lo_x = std::max(bounds_.left, tile.rect.left),
                       hi_x = std::min(bounds_.right, tile.rect.right) - 1,
                       lo_y = std::max(bounds_.bottom, tile.rect.bottom),
                       hi_y = std::min(bounds_.top, tile.rect.top) - 1;
    if (ix > hi_x || iy > hi_y) return 0;
    const std::int64_t end =
        std::min<std::int64_t>(a_.last, std::int64_t(destination_.Held()->rect.right) - a_.column_offset);
    // The run is measured once; its columns then go without a test, their positions taken
    // from the tile's lower-left corner (never negative inside it).
    std::int64_t n = StepsWithin(px, a_.dx, lo_x, hi_x, end - c + 1);
    n = StepsWithin(py, a_.dy, lo_y, hi_y, n);
    const std::uint8_t* const base = tile.data;
    const std::int64_t row_bytes = tile.bytes_per_row;
    // The steps in locals too: the stores through `out` could otherwise alias the row's arguments.
    const std::int64_t dx = a_.dx, dy = a_.dy;
    std::int64_t tx = px - std::int64_t(tile.rect.left) * kAffineUnit,
                 ty = py - std::int64_t(tile.rect.bottom) * kAffineUnit;
    for (std::int64_t k = 0; k < n; ++k, tx += dx, ty += dy, out += Layout::kBytes) {
      const std::uint8_t* p00 =
          base + (ty >> kAffineFractionBits) * row_bytes + (tx >> kAffineFractionBits) * Layout::kBytes;
      if constexpr (Layout::kByteLanes) {
        // Every column but the run's last is followed by one the run writes next.
        if (k + 1 < n) {
          BilinearBytesLane<Layout::kBytes, true>(p00, row_bytes, Fraction(tx), Fraction(ty), out);
        } else {
          BilinearBytesLane<Layout::kBytes>(p00, row_bytes, Fraction(tx), Fraction(ty), out);
        }
      } else {
        std::int32_t values[4] = {};
        Interior(p00, std::uint32_t(row_bytes), Fraction(tx), Fraction(ty), values);
        layout_.Store(out, values);
      }
    }
    return std::int32_t(n);
  }

  // False only for a failure of the row's own walk.
  bool Column(std::int32_t column, std::int64_t px, std::int64_t py) {
    const std::int32_t ix = IntegerPart(px), iy = IntegerPart(py);
    const std::int32_t fx = Fraction(px), fy = Fraction(py);
    if (!alpha_ && ix >= bounds_.left && ix < bounds_.right && iy >= bounds_.bottom && iy < bounds_.top) {
      // The whole neighbourhood inside the source: the integer form when it lies in one tile.
      std::uint8_t* out = destination_.At(column, a_.row);
      const std::uint8_t* p00 = source_.At(ix, iy);
      if (!out || !p00) return false;
      const TILE* tile = source_.Held();
      if (ix + 1 <= tile->rect.right && iy + 1 <= tile->rect.top) {
        std::int32_t values[4] = {};
        Interior(p00, tile->bytes_per_row, fx, fy, values);
        layout_.Store(out, values);
        return true;
      }
    }
    Neighbourhood n;
    const std::int32_t gx = kAffineUnit - fx, gy = kAffineUnit - fy;
    const std::int32_t xs[4] = {ix, ix + 1, ix, ix + 1}, ys[4] = {iy, iy, iy + 1, iy + 1};
    const double ws[4] = {double(gx) * gy, double(fx) * gy, double(gx) * fy, double(fx) * fy};
    bool any = false, all = true;
    for (int k = 0; k < 4; ++k) {
      n.x[k] = xs[k];
      n.y[k] = ys[k];
      n.w[k] = ws[k];
      n.inside[k] = Contains(bounds_, xs[k], ys[k]);
      any = any || n.inside[k];
      all = all && n.inside[k];
    }
    if (!any) return true;
    std::uint8_t* out = destination_.At(column, a_.row);
    if (!out) return false;
    std::int32_t values[4] = {};
    if (!alpha_) {
      const std::uint8_t* p00 = all ? source_.At(ix, iy) : nullptr;
      if (all && !p00) return false;
      const TILE* tile = source_.Held();
      if (all && ix + 1 <= tile->rect.right && iy + 1 <= tile->rect.top) {
        Interior(p00, tile->bytes_per_row, fx, fy, values);
      } else if (!Edge(n, out, values)) {
        return true;  // a neighbour could not be read: the column keeps what it has
      }
    } else {
      const std::int32_t ax = ix - alpha_origin_x_, ay = iy - alpha_origin_y_;
      const bool one_tile = InOneTile(*a_.source, ix, iy) && InOneTile(*alpha_, ax, ay);
      const bool in_tile_form = Layout::kPalette ? one_tile : one_tile && n.inside[0];
      if (in_tile_form) {
        if (n.inside[0] && (!source_.At(ix, iy) || !alpha_cursor_->At(ax, ay))) return false;
        if (!AlphaInTile(n, values)) return true;
      } else if (!AlphaEdge(n, out, values)) {
        return true;
      }
    }
    layout_.Store(out, values);
    return true;
  }

  const std::uint8_t* Pixel(std::int32_t x, std::int32_t y) { return neighbour_.At(x, y); }
  bool Alpha(std::int32_t x, std::int32_t y, std::uint8_t& value) {
    const std::uint8_t* p = alpha_cursor_->At(x - alpha_origin_x_, y - alpha_origin_y_);
    if (!p) return false;
    value = *p;
    return true;
  }

  // All four neighbours in the held tile: the lower-left one at p00, the row above a row on.
  void Interior(const std::uint8_t* p00, std::uint32_t row_bytes, std::int32_t fx, std::int32_t fy,
                std::int32_t* values) {
    const std::uint8_t* p[4] = {p00, p00 + Layout::kBytes, p00 + row_bytes, p00 + row_bytes + Layout::kBytes};
    // Every term is at least 0 and below 2^31, so unsigned shifts give the quotients.
    const auto gx = std::uint32_t(kAffineUnit - fx), gy = std::uint32_t(kAffineUnit - fy);
    const auto ux = std::uint32_t(fx), uy = std::uint32_t(fy);
    for (int ch = 0; ch < kN; ++ch) {
      const std::uint32_t a =
          std::uint32_t(layout_.Value(p[0], ch)) * gy + std::uint32_t(layout_.Value(p[2], ch)) * uy;
      const std::uint32_t b =
          std::uint32_t(layout_.Value(p[1], ch)) * gy + std::uint32_t(layout_.Value(p[3], ch)) * uy;
      values[ch] = std::int32_t(((a >> kAffineFractionBits) * gx + (b >> kAffineFractionBits) * ux) >>
                                kAffineFractionBits);
    }
  }

  // No alpha, the neighbourhood partly outside or across a tile edge. False when a neighbour
  // could not be read.
  bool Edge(const Neighbourhood& n, std::uint8_t*, std::int32_t* values) {
    double sums[4] = {}, total = 0;
    std::int32_t standby[4];
    bool have_standby = false;
    for (int k = 0; k < 4; ++k) {
      if (!n.inside[k]) {
        if constexpr (!Layout::kPalette) {
          for (int ch = 0; ch < kN; ++ch) sums[ch] += double(layout_.Background(ch)) * n.w[k];
        }
        continue;
      }
      const std::uint8_t* p = Pixel(n.x[k], n.y[k]);
      if (!p) return false;
      for (int ch = 0; ch < kN; ++ch) sums[ch] += double(layout_.Value(p, ch)) * n.w[k];
      total += n.w[k];
      if (!have_standby) {
        for (int ch = 0; ch < kN; ++ch) standby[ch] = layout_.Value(p, ch);
        have_standby = true;
      }
    }
    for (int ch = 0; ch < kN; ++ch) {
      if constexpr (Layout::kPalette) {
        values[ch] = total > 0 ? TruncToInt(sums[ch] / total) : standby[ch];
      } else {
        values[ch] = TruncToInt(sums[ch] / kWeightTotal);
      }
    }
    return true;
  }

  // An alpha image, everything in one source tile and one alpha tile.
  bool AlphaInTile(const Neighbourhood& n, std::int32_t* values) {
    double sums[4] = {}, total = 0;
    for (int k = 0; k < 4; ++k) {
      if (!n.inside[k]) continue;
      std::uint8_t alpha;
      if (!Alpha(n.x[k], n.y[k], alpha)) return false;
      if (alpha == 0) continue;
      const std::uint8_t* p = Pixel(n.x[k], n.y[k]);
      if (!p) return false;
      for (int ch = 0; ch < kN; ++ch) sums[ch] += double(layout_.Value(p, ch)) * n.w[k];
      total += n.w[k];
    }
    if (total > 0) {
      for (int ch = 0; ch < kN; ++ch) values[ch] = TruncToInt(sums[ch] / total);
      return true;
    }
    // Nothing covers the column: it takes the lower-left neighbour (black for a palette
    // image whose lower-left neighbour lies outside).
    if (!n.inside[0]) {
      for (int ch = 0; ch < kN; ++ch) values[ch] = 0;
      return true;
    }
    const std::uint8_t* p = Pixel(n.x[0], n.y[0]);
    if (!p) return false;
    for (int ch = 0; ch < kN; ++ch) values[ch] = layout_.Value(p, ch);
    return true;
  }

  // An alpha image otherwise. False when a neighbour could not be read (what was copied to
  // the destination in reserve stays).
  bool AlphaEdge(const Neighbourhood& n, std::uint8_t* out, std::int32_t* values) {
    double sums[4] = {}, total = 0;
    std::int32_t standby[4] = {};
    bool have_standby = false;
    for (int k = 0; k < 4; ++k) {
      if (!n.inside[k]) continue;
      std::uint8_t alpha;
      if (!Alpha(n.x[k], n.y[k], alpha)) return false;
      const std::uint8_t* p = Pixel(n.x[k], n.y[k]);
      if (!p) return false;
      if constexpr (Layout::kPalette) {
        // The reserve is the first neighbour inside, whatever its alpha; alpha only decides
        // who counts, never by how much.
        if (!have_standby) {
          for (int ch = 0; ch < kN; ++ch) standby[ch] = layout_.Value(p, ch);
          have_standby = true;
        }
        if (alpha == 0) continue;
        for (int ch = 0; ch < kN; ++ch) sums[ch] += double(layout_.Value(p, ch)) * n.w[k];
        total += n.w[k];
      } else {
        if (alpha == 0) {
          if (!have_standby) {
            std::memcpy(out, p, Layout::kBytes);
            have_standby = true;
          }
          continue;
        }
        const double weight = n.w[k] * alpha;
        for (int ch = 0; ch < kN; ++ch) sums[ch] += double(layout_.Value(p, ch)) * weight;
        total += weight;
      }
    }
    if (total > 0) {
      for (int ch = 0; ch < kN; ++ch) values[ch] = TruncToInt(sums[ch] / total);
      return true;
    }
    if constexpr (Layout::kPalette) {
      for (int ch = 0; ch < kN; ++ch) values[ch] = standby[ch];
      return true;
    } else {
      if (have_standby) return false;  // the reserve already stands in the destination
      for (int ch = 0; ch < kN; ++ch) values[ch] = layout_.Background(ch);
      return true;
    }
  }

  const AFFINEROWARGS& a_;
  const Layout& layout_;
  _rimage* alpha_;
  TileCursorPair& source_;  // the tiles under the lower-left neighbours
  PixelCursor& neighbour_;  // the tiles of single neighbours
  PixelCursor& destination_;
  PixelCursor* alpha_cursor_ = nullptr;
  RRECT bounds_{};
  std::int32_t alpha_origin_x_ = 0, alpha_origin_y_ = 0;
  bool empty_ = false;
};

template <class Sample, int kChannels>
bool BilinearPlain(const AFFINEROWARGS& a) {
  const PlainLayout<Sample, kChannels> layout{a.background};
  return BilinearRow<PlainLayout<Sample, kChannels>>(a, layout).Run();
}

bool BilinearPalette(const AFFINEROWARGS& a) {
  const RPALETTE* palette = a.source->palette;
  if (!palette || !palette->lookup || palette->lookup_kind != kPaletteLookupInverse || palette->count < 1)
    return false;
  const PaletteLayout layout{palette};
  return BilinearRow<PaletteLayout>(a, layout).Run();
}

}  // namespace

AffineRowKernel SelectAffineRowKernel(const _rimage& source, std::int32_t unit, bool bilinear) {
  if (unit != kAffineUnit) return nullptr;
  const std::uint32_t bits = source.planes * source.bits_per_plane;
  return DispatchImageType(source.type, AffineRowKernel{nullptr}, [&](auto tag) -> AffineRowKernel {
    using Traits = PixelTraits<decltype(tag)::value>;
    if constexpr (decltype(tag)::value == kImageBlackWhite1) {
      return NearestBits;
    } else if constexpr (decltype(tag)::value == kImagePaletted) {
      if (bits == 8) return bilinear ? BilinearPalette : NearestBytes<1>;
      return bits == 1 ? NearestBits : nullptr;
    } else if constexpr (decltype(tag)::value == kImagePalettedShared8 || !Traits::kFacts.HoldsColour()) {
      return nullptr;
    } else {
      return bilinear ? BilinearPlain<typename Traits::Sample, Traits::kChannels>
                      : NearestBytes<Traits::kBytesPerPixel>;
    }
  });
}

}  // namespace rip
