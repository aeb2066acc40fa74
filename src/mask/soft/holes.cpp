// Hole removal: the low areas that reach the image's edge are cleared, everything else
// (the enclosed low areas among it) becomes fully covered. The two passes over the pixels,
// marking the low ones and writing the answer, run in runs of tile rows on every thread the
// pool lends; the flood between them goes over one bit a pixel on the caller's thread, since
// where a low area leads is known only once it has been followed. A one-colour tile is marked
// from its colour, and stays one colour where the answer is.
#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <vector>

#include "core/door.h"
#include "core/image_types.h"
#include "core/progress_scope.h"
#include "core/rgb_spec.h"
#include "core/row_progress.h"
#include "core/task_split.h"
#include "mask/simd/byte_lanes.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// One bit a pixel of an area of the image, rows bottom first, each row in whole words of 64
// (pixel x is bit x % 64 of word x / 64, in the image's columns), so that runs of pixels are
// found and cleared a word at a time. The words start undefined, until the marking pass writes
// every one that holds a pixel of the area (the bits beside the area clear); the words left of
// the area's first are never read.
class BitPlane {
 public:
  explicit BitPlane(const RRECT& area)
      : area_(area),
        words_(area.right / 64 + 1),
        bits_(new std::uint64_t[std::size_t(words_ * (std::int64_t(area.top) - area.bottom + 1))]) {}
  const RRECT& Area() const { return area_; }
  std::uint64_t* Row(std::int32_t y) { return &bits_[std::size_t(words_ * (y - area_.bottom))]; }
  const std::uint64_t* Row(std::int32_t y) const { return &bits_[std::size_t(words_ * (y - area_.bottom))]; }

 private:
  RRECT area_;
  std::int64_t words_;
  std::unique_ptr<std::uint64_t[]> bits_;
};

// Bits from..to (within one word) set.
constexpr std::uint64_t Bits(int from, int to) {
  return (~std::uint64_t{0} >> (63 - to)) & (~std::uint64_t{0} << from);
}

// The first and last pixel of the run of set bits through pixel x of `row`, within pixels
// left..right.
std::int32_t RunStart(const std::uint64_t* row, std::int32_t x, std::int32_t left) {
  std::int32_t word = x >> 6;
  std::uint64_t gaps = ~row[word] & Bits(0, x & 63);
  while (gaps == 0 && word > left >> 6) gaps = ~row[--word];
  return gaps == 0 ? left : std::max(word * 64 + (63 - std::countl_zero(gaps)) + 1, left);
}
std::int32_t RunEnd(const std::uint64_t* row, std::int32_t x, std::int32_t right) {
  std::int32_t word = x >> 6;
  std::uint64_t gaps = ~row[word] & Bits(x & 63, 63);
  while (gaps == 0 && word < right >> 6) gaps = ~row[++word];
  return gaps == 0 ? right : std::min(word * 64 + std::countr_zero(gaps) - 1, right);
}

void ClearRun(std::uint64_t* row, std::int32_t left, std::int32_t right) {
  for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
    const int from = word == left >> 6 ? left & 63 : 0, to = word == right >> 6 ? right & 63 : 63;
    row[word] &= ~Bits(from, to);
  }
}

// A run of open pixels of one row, already cleared, whose neighbours above and below are still
// to be followed.
struct Span {
  std::int32_t y, left, right;
};

// The first set bit of `row` from pixel x to pixel `right`, or -1.
std::int32_t NextSetBit(const std::uint64_t* row, std::int32_t x, std::int32_t right) {
  std::int32_t word = x >> 6;
  std::uint64_t bits = row[word] & (~std::uint64_t{0} << (x & 63));
  while (bits == 0) {
    if (++word > right >> 6) return -1;
    bits = row[word];
  }
  const std::int32_t at = word * 64 + std::countr_zero(bits);
  return at <= right ? at : -1;
}

// Clears every run of set bits of row y that meets pixels left..right, whole (to wherever it
// ends outside them), and pushes it to be followed.
void TakeRuns(BitPlane& open, std::int32_t y, std::int32_t left, std::int32_t right,
              std::vector<Span>& stack) {
  std::uint64_t* row = open.Row(y);
  for (std::int32_t x = NextSetBit(row, left, right); x >= 0;) {
    const Span span{y, RunStart(row, x, open.Area().left), RunEnd(row, x, open.Area().right)};
    ClearRun(row, span.left, span.right);
    stack.push_back(span);
    x = span.right + 1 <= right ? NextSetBit(row, span.right + 1, right) : -1;
  }
}

// Clears in `open` every pixel 4-connected through open pixels to the edge of its area (low
// areas that touch only at a corner stay apart, as with the flood fill's default), a run at a
// time: each run is cleared when it is found, so that it is followed once, and following it
// takes the runs that meet it in the rows below and above.
void FloodFromTheEdge(BitPlane& open) {
  const RRECT& area = open.Area();
  std::vector<Span> stack;
  TakeRuns(open, area.bottom, area.left, area.right, stack);
  if (area.top > area.bottom) TakeRuns(open, area.top, area.left, area.right, stack);
  for (std::int32_t y = area.bottom + 1; y < area.top; ++y) {
    TakeRuns(open, y, area.left, area.left, stack);
    TakeRuns(open, y, area.right, area.right, stack);
  }
  while (!stack.empty()) {
    const Span span = stack.back();
    stack.pop_back();
    // The runs this span takes are followed next, into the rows two away: their words are asked
    // of memory now, as the plane seldom stays in the cache after the pass that marked it.
    for (const std::int32_t y : {span.y - 2, span.y + 2}) {
      if (y >= area.bottom && y <= area.top) {
        __builtin_prefetch(open.Row(y) + (span.left >> 6));
        __builtin_prefetch(open.Row(y) + (span.right >> 6));
      }
    }
    for (const std::int32_t y : {span.y - 1, span.y + 1}) {
      if (y >= area.bottom && y <= area.top) TakeRuns(open, y, span.left, span.right, stack);
    }
  }
}

// Bit i set where line[i] < threshold, for the `count` (at most 64) pixels of `line`.
std::uint64_t LowWord(const std::uint8_t* line, std::int32_t count, std::uint8_t threshold) {
  std::uint64_t word = 0;
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16)
    word |= std::uint64_t{LaneBits(LoadBytes(line + i) < (Bytes16{} + threshold))} << i;
  for (; i < count; ++i) word |= std::uint64_t{line[i] < threshold} << i;
  return word;
}

// The tiles of byte masks are whole words wide, so that the pieces of a walk start on a word
// of the plane, but for those at the area's left edge, and fill their words alone.
static_assert(FindImageType(kImageSoftMask8)->tile_width % 64 == 0 &&
              FindImageType(kImageGray8)->tile_width % 64 == 0);

// The words of the `count` pixels of `line` from pixel x: a bit set where a pixel is below the
// threshold, the bits before pixel x and past the last pixel clear.
void MarkLowPixels(const std::uint8_t* line, std::int32_t x, std::int32_t count, std::uint8_t threshold,
                   std::uint64_t* row) {
  std::uint64_t* word = row + (x >> 6);
  std::int32_t i = 0;
  if (const int skip = x & 63; skip != 0) {
    i = std::min(64 - skip, count);
    *word++ = LowWord(line, i, threshold) << skip;
  }
  for (; i < count; i += 64) *word++ = LowWord(line + i, std::min(64, count - i), threshold);
}

// The answer over `count` (at most 64) pixels of `line`, whose bits in `open` are those of
// `kept`, the first the lowest: 0 where a pixel is below the threshold and the flood reached
// it (its bit cleared), 255 elsewhere.
void SettleWord(std::uint8_t* line, std::int32_t count, std::uint8_t threshold, std::uint64_t kept) {
  std::int32_t k = 0;
  // Holes are rare: most words keep no low pixel, and need no lanes made from their bits.
  if (kept == 0) {
    for (; k + 16 <= count; k += 16)
      StoreBytes(line + k, Bytes16(LoadBytes(line + k) >= (Bytes16{} + threshold)));
  } else {
    for (; k + 16 <= count; k += 16) {
      const Bytes16 high = Bytes16(LoadBytes(line + k) >= (Bytes16{} + threshold));
      StoreBytes(line + k, high | LanesOfBits(unsigned(kept >> k)));
    }
  }
  for (; k < count; ++k) line[k] = line[k] >= threshold || ((kept >> k) & 1) ? 255 : 0;
}

// The answer over `count` pixels of `line`, line[0] being pixel x.
void SettleLine(std::uint8_t* line, std::int32_t x, std::int32_t count, std::uint8_t threshold,
                const std::uint64_t* open) {
  const std::uint64_t* word = open + (x >> 6);
  std::int32_t i = 0;
  if (const int skip = x & 63; skip != 0) {
    i = std::min(64 - skip, count);
    SettleWord(line, i, threshold, *word++ >> skip);
  }
  for (; i < count; i += 64) SettleWord(line + i, std::min(64, count - i), threshold, *word++);
}

// The words of pixels left..right of `row` (the piece of one tile), every bit of those pixels
// set or every one clear: the marks of a one-colour tile.
void FillRun(std::uint64_t* row, std::int32_t left, std::int32_t right, bool set) {
  for (std::int32_t word = left >> 6; word <= right >> 6; ++word) {
    const int from = word == left >> 6 ? left & 63 : 0, to = word == right >> 6 ? right & 63 : 63;
    row[word] = set ? Bits(from, to) : 0;
  }
}

// How many pixels of the piece the flood left open.
std::int64_t OpenPixels(const BitPlane& open, const RRECT& piece) {
  std::int64_t count = 0;
  for (std::int32_t y = piece.bottom; y <= piece.top; ++y) {
    const std::uint64_t* row = open.Row(y);
    for (std::int32_t word = piece.left >> 6; word <= piece.right >> 6; ++word) {
      const int from = word == piece.left >> 6 ? piece.left & 63 : 0;
      const int to = word == piece.right >> 6 ? piece.right & 63 : 63;
      count += std::popcount(row[word] & Bits(from, to));
    }
  }
  return count;
}

// One pass over runs of tile rows: `open` and the soft mask, and what each row does.
struct Pass {
  _rimage& soft_mask;
  BitPlane& open;
  std::uint8_t threshold;
  bool settle;  // false: mark the low pixels; true: write the answer
};

// The one colour the answer gives a one-colour tile of `value` that the piece covers whole, or
// -1 where its pixels differ: a high tile is covered, a low one cleared where the flood reached
// all of it and covered where it reached none.
int SettledColour(const Pass& pass, const TilePiece& piece, std::uint8_t value) {
  const bool whole = piece.rect.left == piece.tile->rect.left && piece.rect.right == piece.tile->rect.right &&
                     piece.rect.bottom == piece.tile->rect.bottom && piece.rect.top == piece.tile->rect.top;
  if (!whole) return -1;
  if (value >= pass.threshold) return 255;
  const std::int64_t open = OpenPixels(pass.open, piece.rect);
  return open == 0 ? 0 : open == std::int64_t{piece.Width()} * piece.Height() ? 255 : -1;
}

// The answer over one piece; a one-colour tile stays one colour where the answer is.
bool SettlePiece(const Pass& pass, const TilePiece& piece) {
  std::optional<ScopedTileLock> lock;
  lock.emplace(piece.tile, kLockColorSpecWrite);
  if (!*lock) return false;
  if (const CLR_COLORSPEC* colour = RIPGetTileColor(piece.tile)) {
    const std::uint8_t value = colour->components.bytes[0];
    if (const int settled = SettledColour(pass, piece, value); settled >= 0) {
      const CLR_COLORSPEC grey = GraySpec(std::uint8_t(settled));
      return (settled == value || RIPSetTileColor(piece.tile, &grey)) && lock->Unlock();
    }
    if (!lock->Unlock()) return false;
    lock.emplace(piece.tile, kLockReadWrite);
    if (!*lock) return false;
  }
  for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
    SettleLine(piece.Row(y), piece.rect.left, piece.Width(), pass.threshold, pass.open.Row(y));
  return lock->Unlock();
}

// The marks of one piece, read as one colour from a one-colour tile.
void MarkPiece(const Pass& pass, const TilePiece& piece) {
  if (const CLR_COLORSPEC* colour = RIPGetTileColor(piece.tile)) {
    const bool low = colour->components.bytes[0] < pass.threshold;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
      FillRun(pass.open.Row(y), piece.rect.left, piece.rect.right, low);
    return;
  }
  for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y)
    MarkLowPixels(piece.Row(y), piece.rect.left, piece.Width(), pass.threshold, pass.open.Row(y));
}

// The pass over `rows`, a progress unit a row of each tile column it crosses.
bool PassRows(const Pass& pass, const RRECT& rows, const _tag_RS* rs) {
  const std::int32_t tile_width =
      pass.soft_mask.tile_width > 0 ? pass.soft_mask.tile_width : pass.soft_mask.width;
  const std::int64_t tile_columns = rows.right / tile_width - rows.left / tile_width + 1;
  RowProgress progress(
      rs, std::uint32_t(std::min<std::int64_t>(tile_columns * (rows.top - rows.bottom + 1), UINT32_MAX)));
  // Settling locks each tile itself, as one-colour tiles may need their pixels.
  TileWalk walk(pass.soft_mask, rows, pass.settle ? kLockNone : kLockColorSpecRead);
  for (const TilePiece& piece : walk) {
    if (pass.settle) {
      if (!SettlePiece(pass, piece)) return false;
    } else {
      MarkPiece(pass, piece);
    }
    if (!progress.Advance(std::uint32_t(piece.Height()))) return false;
  }
  return walk.Succeeded();
}

bool PassPiece(void* context, const RRECT& rows, _tag_RS& rs) {
  return PassRows(*static_cast<const Pass*>(context), rows, &rs);
}

// The pass over the plane's area, in runs of tile rows as the pool lends threads; tasks never
// share a row of `open`.
bool RunPass(_tag_RS* rs, const Pass& pass) {
  const RRECT& area = pass.open.Area();
  Pass context = pass;
  const std::int32_t status =
      RunRowPieces(pass.soft_mask, area, kLeastBytePiecePixels, rs, PassPiece, &context);
  return status == kTaskNoPool ? PassRows(pass, area, rs) : status == kTaskOk;
}

// Within the clip rectangle, whose edges then stand for the image's: what lies outside it is
// neither read nor written, as though it were a low area that reaches the image's edge.
bool RemoveHoles(_tag_RS* rs, _rimage& soft_mask, std::uint8_t threshold) {
  RRECT area;
  if (!IntersectRect(WholeImageRect(soft_mask), soft_mask.clip_rect, area)) return true;
  BitPlane open(area);
  // Marking takes half the progress, the flood none, writing the answer the other half.
  ScopedProgress scope(rs, 1, 2);
  if (!RunPass(rs, Pass{soft_mask, open, threshold, false})) return false;
  scope.Finish();
  FloodFromTheEdge(open);
  return RunPass(rs, Pass{soft_mask, open, threshold, true});
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPRemoveSoftMaskHoles(_tag_RS* rs, _rimage* soft_mask, uint8_t threshold) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask)) return 0;
    return rip::FilterAnswer(*soft_mask, rip::RemoveHoles(rs, *soft_mask, threshold));
  });
}
