// Flips (rows reversed) and mirrors (columns reversed) in place, tile by tile; a large one is cut
// into pieces, one task each, that never write one tile (or, in one block, one row) together.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/bit_row.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/row_progress.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"
#include "transform/reversal_kernels.h"

namespace rip {
namespace {

// Bytes of a pixel for the flip and the mirror, 0 for a 1-bit layout, -1 where refused (also for
// a header without pixels, whose tile size is 0).
int PixelLayout(const _rimage& image) {
  if (!image.tiles || image.tile_width < 1 || image.tile_height < 1) return -1;
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  if (image.type == kImageBlackWhite1) return 0;
  if (image.type == kImagePaletted) return bits == 1 ? 0 : bits == 8 ? 1 : -1;
  if (!HasChannelSamples(image.type) || image.type == kImageCmyk64) return -1;
  return FindImageType(image.type)->byte_planes;
}

// The rectangle to work on: the image, its clip rectangle and the caller's cut together.
bool WorkingRect(const _rimage& image, const RRECT* rect, RRECT& r) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  if (!IntersectRect(whole, image.clip_rect, r)) return false;
  return !rect || IntersectRect(*rect, r, r);
}

std::uint8_t* PixelAt(const TILE& tile, std::int32_t x, std::int32_t y, int bytes) {
  return tile.data + std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row +
         std::int64_t(x - tile.rect.left) * bytes;
}

// The tile holding (x, y), locked for reading and writing for as long as it is held.
class HeldTile {
 public:
  HeldTile() = default;
  ~HeldTile() { Release(); }
  HeldTile(const HeldTile&) = delete;
  HeldTile& operator=(const HeldTile&) = delete;
  bool Hold(_rimage& image, std::int32_t x, std::int32_t y) {
    if (!Release()) return false;
    TILE* tile = GetTileRecordAt(&image, x, y);
    if (!tile || !RIPLockTile(tile)) return false;
    tile_ = tile;
    return true;
  }
  bool Release() {
    TILE* tile = tile_;
    tile_ = nullptr;
    return !tile || RIPUnlockTile(tile) != 0;
  }
  TILE& operator*() const { return *tile_; }
  TILE* operator->() const { return tile_; }
  bool Covers(std::int32_t x, std::int32_t y) const {
    return tile_ && x >= tile_->rect.left && x <= tile_->rect.right && y >= tile_->rect.bottom &&
           y <= tile_->rect.top;
  }

 private:
  TILE* tile_ = nullptr;
};

// The row pairs [first, end) of a flip of `r`: pair k swaps rows r.bottom + k and r.top - k.
struct PairRange {
  std::int64_t first, end;
};

// Whole-byte pixels, one tile column at a time.
bool FlipBytes(_tag_RS* rs, _rimage& image, const RRECT& r, PairRange pairs, int bytes) {
  const std::int32_t tw = image.tile_width;
  const std::int32_t first_column = r.left / tw, last_column = r.right / tw;
  RowProgress progress(rs, std::uint32_t(std::min<std::int64_t>(
                               (pairs.end - pairs.first) * (last_column - first_column + 1), UINT32_MAX)));
  const SwapRunsFn swap_runs = ActiveReversalKernels().swap_runs;
  for (std::int32_t column = first_column; column <= last_column; ++column) {
    const std::int32_t left = std::max(r.left, column * tw),
                       right = std::min<std::int64_t>(r.right, std::int64_t(column) * tw + tw - 1);
    const std::size_t n = std::size_t(right - left + 1) * std::size_t(bytes);
    HeldTile upper, lower;
    for (std::int64_t k = pairs.first; k < pairs.end; ++k) {
      if (!progress.Advance()) return false;
      const auto lo = std::int32_t(r.bottom + k), hi = std::int32_t(r.top - k);
      if (!upper.Covers(left, hi) && !upper.Hold(image, left, hi)) return false;
      if (!lower.Covers(left, lo) && !lower.Hold(image, left, lo)) return false;
      std::uint8_t* up = PixelAt(*upper, left, hi, bytes);
      std::uint8_t* down = PixelAt(*lower, left, lo, bytes);
      swap_runs(up, down, n);
    }
    if (!upper.Release() || !lower.Release()) return false;
  }
  return true;
}

bool FlipBits(_tag_RS* rs, _rimage& image, const RRECT& r, PairRange pairs) {
  const std::int64_t width = r.right - r.left + 1;
  MallocPtr<std::uint8_t> buffer(static_cast<std::uint8_t*>(Malloc(std::size_t((width + 7) / 8 + 1))));
  if (!buffer) return false;
  RowProgress progress(rs, std::uint32_t(pairs.end - pairs.first));
  for (std::int64_t k = pairs.first; k < pairs.end; ++k) {
    if (!progress.Advance()) return false;
    const auto lo = std::int32_t(r.bottom + k), hi = std::int32_t(r.top - k);
    for (std::int32_t x = r.left; x <= r.right;) {
      HeldTile upper, lower;
      if (!upper.Hold(image, x, hi) || !lower.Hold(image, x, lo)) return false;
      const std::int32_t n = std::min(r.right, upper->rect.right) - x + 1;
      const std::int32_t d = x - upper->rect.left;
      std::uint8_t* up = upper->data + std::int64_t(hi - upper->rect.bottom) * upper->bytes_per_row + d / 8;
      std::uint8_t* down = lower->data + std::int64_t(lo - lower->rect.bottom) * lower->bytes_per_row + d / 8;
      CopyBitRow(buffer.get(), d % 8, up, d % 8, std::uint32_t(n));
      CopyBitRow(up, d % 8, down, d % 8, std::uint32_t(n));
      CopyBitRow(down, d % 8, buffer.get(), d % 8, std::uint32_t(n));
      if (!upper.Release() || !lower.Release()) return false;
      x += n;
    }
  }
  return true;
}

bool GetBit(const TILE& tile, std::int32_t x, std::int32_t y) {
  const std::int32_t d = x - tile.rect.left;
  return (tile.data[std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row + d / 8] >> (7 - d % 8)) & 1;
}

void PutBit(TILE& tile, std::int32_t x, std::int32_t y, bool value) {
  const std::int32_t d = x - tile.rect.left;
  std::uint8_t& byte = tile.data[std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row + d / 8];
  const auto mask = std::uint8_t(0x80 >> (d % 8));
  byte = std::uint8_t(value ? byte | mask : byte & ~mask);
}

// Pixels a mirror holds from each end at a time.
constexpr std::int64_t kMirrorBlock = 64;

// The word that moves a pixel of `kBytes` bytes: the pixel itself, or for three and six bytes
// the next larger word.
template <int kBytes>
using PixelWord =
    std::conditional_t<kBytes == 1, std::uint8_t,
                       std::conditional_t<kBytes == 2, std::uint16_t,
                                          std::conditional_t<kBytes <= 4, std::uint32_t, std::uint64_t>>>;

// Writes the `count` pixels of `from` to `to` in the reverse order. A pixel narrower than its
// word moves as the whole word, whose spare bytes the next pixel then overwrites; the last
// pixel moves alone, so nothing past the run is touched. `from` holds a word past its last pixel.
template <int kBytes>
void ReversePixels(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
  using Word = PixelWord<kBytes>;
  std::int64_t k = 0;
  if constexpr (kBytes == 3) {
    // Two pixels a step through one little-endian 64-bit word, their places exchanged; the word's last two
    // bytes fall on the pixel after them, written later.
    for (; k + 2 < count; k += 2) {
      std::uint64_t w;
      std::memcpy(&w, from + (count - 2 - k) * 3, 8);
      w = (w >> 24 & 0xFFFFFF) | (w & 0xFFFFFF) << 24;
      std::memcpy(to + k * 3, &w, 8);
    }
  }
  for (; k + 1 < count; ++k) {
    Word w;
    std::memcpy(&w, from + (count - 1 - k) * kBytes, sizeof(Word));
    std::memcpy(to + k * kBytes, &w, sizeof(Word));
  }
  std::memcpy(to + (count - 1) * kBytes, from, kBytes);
}

// Each row's two ends meet in the middle; a tile is changed only where a row crosses its edge.
template <int kBytes>
bool Mirror(_tag_RS* rs, _rimage& image, const RRECT& r) {
  // Room for a block and the spare bytes of one word past it.
  alignas(16) std::uint8_t held_left[kMirrorBlock * 6 + 8], held_right[kMirrorBlock * 6 + 8];
  RowProgress progress(rs, std::uint32_t(std::int64_t(r.top) - r.bottom + 1));
  const std::int64_t half = (std::int64_t(r.right) - r.left + 1) / 2;
  for (std::int32_t y = r.bottom; y <= r.top; ++y) {
    if (!progress.Advance()) return false;
    HeldTile left_tile, right_tile;
    if (!left_tile.Hold(image, r.left, y) || !right_tile.Hold(image, r.right, y)) return false;
    std::int32_t left = r.left, right = r.right;
    for (std::int64_t i = 0; i < half;) {
      if (!left_tile.Covers(left, y) && !left_tile.Hold(image, left, y)) return false;
      if (!right_tile.Covers(right, y) && !right_tile.Hold(image, right, y)) return false;
      // The pixels until either end leaves its tile.
      const std::int64_t run =
          std::min<std::int64_t>({half - i, std::int64_t(left_tile->rect.right) - left + 1,
                                  std::int64_t(right) - right_tile->rect.left + 1});
      if constexpr (kBytes == 0) {
        for (std::int64_t k = 0; k < run; ++k, ++left, --right) {
          const bool a = GetBit(*left_tile, left, y), b = GetBit(*right_tile, right, y);
          PutBit(*left_tile, left, y, b);
          PutBit(*right_tile, right, y, a);
        }
      } else {
        std::uint8_t* a = PixelAt(*left_tile, left, y, kBytes);
        std::uint8_t* b = PixelAt(*right_tile, right, y, kBytes);
        // Blocks of pixels from both ends, held and written back reversed at the other end.
        for (std::int64_t k = 0; k < run;) {
          const std::int64_t block = std::min<std::int64_t>(kMirrorBlock, run - k);
          std::uint8_t* b_first = b - (block - 1) * kBytes;
          // A whole block has a size the compiler knows, and its copies become register moves.
          const auto swap = [&](std::int64_t n) {
            std::memcpy(held_left, a, std::size_t(n * kBytes));
            std::memcpy(held_right, b_first, std::size_t(n * kBytes));
            ReversePixels<kBytes>(a, held_right, n);
            ReversePixels<kBytes>(b_first, held_left, n);
          };
          if (block == kMirrorBlock) {
            swap(kMirrorBlock);
          } else {
            swap(block);
          }
          a += block * kBytes, b -= block * kBytes, k += block;
        }
        left += std::int32_t(run), right -= std::int32_t(run);
      }
      i += run;
    }
    if (!left_tile.Release() || !right_tile.Release()) return false;
  }
  return true;
}

bool MirrorRows(_tag_RS* rs, _rimage& image, const RRECT& r, int bytes) {
  switch (bytes) {
    case 0:
      return Mirror<0>(rs, image, r);
    case 1:
      return Mirror<1>(rs, image, r);
    case 2:
      return Mirror<2>(rs, image, r);
    case 3:
      return Mirror<3>(rs, image, r);
    case 4:
      return Mirror<4>(rs, image, r);
    default:
      return Mirror<6>(rs, image, r);
  }
}

// One flip or mirror: the rectangle to reverse and the pixel layout; a piece of it is a part of
// the rectangle and, for a flip, a range of its row pairs.
struct Reversal {
  _rimage* image;
  RRECT rect;
  int bytes;
  bool mirror;
};

struct ReversalPiece {
  const Reversal* whole;
  RRECT rect;
  PairRange pairs;
};

bool ReversePiece(_tag_RS* rs, const Reversal& whole, const RRECT& r, PairRange pairs) {
  _rimage& image = *whole.image;
  if (whole.mirror) return MirrorRows(rs, image, r, whole.bytes);
  return whole.bytes == 0 ? FlipBits(rs, image, r, pairs) : FlipBytes(rs, image, r, pairs, whole.bytes);
}

std::int32_t ReversalTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    const ReversalPiece& piece = *static_cast<const ReversalPiece*>(d->user_data);
    // The loops read nothing of a render state but its progress.
    _tag_RS own{};
    own.progress = d->progress;
    own.progress_data = d->progress_data;
    if (ReversePiece(&own, *piece.whole, piece.rect, piece.pairs)) return kTaskOk;
    MTAbortTasks(d);
    return kTaskFailed;
  });
}

// Cuts the reversal into pieces that write apart: a mirror into runs of rows on the tile grid; a
// flip of a tiled image into runs of tile columns (each pair of rows stays in its column), of an
// image in one block into runs of row pairs (its rows never share a byte). Answers the group's
// status, or kTaskNoPool when it makes one piece.
std::int32_t RunReversalPieces(_tag_RS* rs, const Reversal& whole, PairRange pairs) {
  const RRECT& r = whole.rect;
  const std::int64_t w = std::int64_t(r.right) - r.left + 1, h = std::int64_t(r.top) - r.bottom + 1;
  const int wanted = std::min(SplitPieceCount(w * h, kLeastBytePiecePixels), kMostPieces);
  if (wanted < 2) return kTaskNoPool;
  const _rimage& image = *whole.image;
  enum class Cut { kRows, kColumns, kPairs };
  const Cut cut = whole.mirror ? Cut::kRows : image.memory_type == kMemoryTiled ? Cut::kColumns : Cut::kPairs;
  std::int64_t bounds[kMostPieces + 1];
  int count = 0;
  switch (cut) {
    case Cut::kRows:
      count = CutOnGrid(r.bottom, h, CutStep(image, false), wanted, bounds);
      break;
    case Cut::kColumns:
      count = CutOnGrid(r.left, w, CutStep(image, true), wanted, bounds);
      break;
    case Cut::kPairs:
      count = CutOnGrid(pairs.first, pairs.end - pairs.first, 1, wanted, bounds);
      break;
  }
  if (count < 2) return kTaskNoPool;
  ReversalPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    ReversalPiece& piece = pieces[i];
    piece = {&whole, r, pairs};
    const auto from = std::int32_t(bounds[i]), to = std::int32_t(bounds[i + 1] - 1);
    if (cut == Cut::kRows) piece.rect.bottom = from, piece.rect.top = to;
    if (cut == Cut::kColumns) piece.rect.left = from, piece.rect.right = to;
    if (cut == Cut::kPairs) piece.pairs = {bounds[i], bounds[i + 1]};
    tasks[i] = {ReversalTask, &piece, std::uint32_t(bounds[i + 1] - bounds[i])};
  }
  return RunTaskArray(count, tasks, rs ? rs->progress : nullptr, rs ? rs->progress_data : nullptr,
                      kTaskOversubscribe, nullptr);
}

std::int32_t Reverse(_tag_RS* rs, const Reversal& whole) {
  const RRECT& r = whole.rect;
  const PairRange pairs{0, (std::int64_t(r.top) - r.bottom + 1) / 2};
  if (const std::int32_t status = RunReversalPieces(rs, whole, pairs); status != kTaskNoPool)
    return status == kTaskOk ? 1 : 0;
  return ReversePiece(rs, whole, r, pairs) ? 1 : 0;
}

std::int32_t Flip(_tag_RS* rs, _rimage* image, const RRECT* rect) {
  if (!image) return 0;
  const int bytes = PixelLayout(*image);
  if (bytes < 0) return 0;
  RRECT r;
  if (!WorkingRect(*image, rect, r) || r.top <= r.bottom) return 1;
  return Reverse(rs, Reversal{image, r, bytes, false});
}

std::int32_t MirrorImage(_tag_RS* rs, _rimage* image, const RRECT* rect) {
  if (!image) return 0;
  const int bytes = PixelLayout(*image);
  if (bytes < 0) return 0;
  RRECT r;
  if (!WorkingRect(*image, rect, r)) return 1;
  return Reverse(rs, Reversal{image, r, bytes, true});
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPFlipImage(_tag_RS* rs, _rimage* image, const RRECT* rect) {
  return rip::Door<int32_t>(0, [&] { return rip::Flip(rs, image, rect); });
}

extern "C" RIP_API int32_t RIPMirrorImage(_tag_RS* rs, _rimage* image, const RRECT* rect) {
  return rip::Door<int32_t>(0, [&] { return rip::MirrorImage(rs, image, rect); });
}
