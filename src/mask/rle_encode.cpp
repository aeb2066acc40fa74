/*
 * Turns tiled 1-bit images and 8-bit soft masks into rows of off, on and partial runs, and mask
 * rows back into bits. Each encode goes through EncodeRowSpan, which takes a row tile by tile,
 * scans each piece into a scratch row and splices it over the old runs. A row must therefore cover
 * its width beforehand, which CreateRLEMask arranges with runs that are all on. An RMASK is
 * encoded on a copy that is swapped in on success, while an image's own rle_mask is updated in
 * place. Partial runs point into the image's tiles instead of holding values.
 */
#include "mask/rle_encode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/rle_runs.h"
#include "platform/allocation.h"
#include "platform/virtual_memory.h"
#include "rip/tiles.h"
#include "tiles/image_storage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// Run lengths, counts and capacities are stored in 16 signed bits, so a wider row could not be
// held in one run.
constexpr std::int32_t kMaxRleWidth = 32767;
constexpr std::int32_t kRowGrowth = 20;

// The row records lie right behind the header in the same block, so a copied header must have its
// row_data set anew.
RLEROW* RowsOf(RLEMASK* encoding) { return reinterpret_cast<RLEROW*>(encoding + 1); }

// Reallocates the row's run array to `capacity` runs, keeping the runs it holds.
bool GrowRLERow(RLEROW& row, std::int32_t capacity) {
  // The limit is enough for a full row: a run covers at least one pixel and a row has at most
  // 32767.
  capacity = std::min(capacity, std::int32_t{INT16_MAX});
  if (capacity < row.count) return false;
  auto* runs = static_cast<RLERUN*>(Malloc(std::size_t(capacity) * sizeof(RLERUN)));
  if (!runs) return false;
  if (row.count > 0) std::memcpy(runs, row.runs, std::size_t(row.count) * sizeof(RLERUN));
  // The old block is freed only once the new one is filled, so a failed allocation leaves the row
  // as it was.
  Free(row.runs);
  row.runs = runs;
  row.capacity = std::int16_t(capacity);
  return true;
}

// `covered` grows with each run and is the number of pixels the row's runs span. An empty scratch
// row gets room for 20 runs on its first append and for 40 on its twenty-first.
bool AppendRun(RLEROW& row, const RLERUN& run) {
  if (row.count >= row.capacity && !GrowRLERow(row, row.capacity + kRowGrowth)) return false;
  row.runs[row.count++] = run;
  row.covered = std::uint16_t(row.covered + run.length);
  return true;
}

// Only the two end values are exact classes; 1 to 254 are partial.
std::uint16_t SoftClass(std::uint32_t byte) {
  return byte == 0 ? kRleRunOff : byte == 255 ? kRleRunOn : kRleRunPartial;
}

// A threshold leaves two classes and no partial one: with 128, byte 127 is off and 128 is on.
std::uint16_t ClassOf(std::uint32_t byte, std::uint8_t threshold) {
  if (threshold > 0) return byte >= threshold ? kRleRunOn : kRleRunOff;
  return SoftClass(byte);
}

// A scratch row that frees its runs.
struct ScratchRow {
  // ReplaceRowSpan resets the count but keeps the block, so one allocation can serve many rows.
  RLEROW row{};
  ~ScratchRow() { Free(row.runs); }
  void Clear() {
    row.count = 0;
    row.covered = 0;
  }
};

// Where one chunk of a span lies: a tile, the byte of the row's first pixel in it, and the
// pixel of the chunk within the tile's row.
struct Chunk {
  TILE* tile;
  std::uint32_t row_offset;
  // Counted in pixels, which means bits in a 1-bit tile and bytes in an 8-bit one, while
  // row_offset is in bytes for both.
  std::int32_t x_offset;
  std::int32_t length;
};

// Cuts `n` bits from bit `first` of `data` into maximal runs of equal bits.
bool EncodeBitRuns(const std::uint8_t* data, std::int64_t first, std::int32_t n, RLEROW& scratch) {
  std::int32_t i = 0;
  while (i < n) {
    const std::int64_t at = first + i;
    // The leftmost pixel is the top bit: pixel 10 is in byte 1, shifted down by 5.
    const std::uint32_t bit = (data[at >> 3] >> (7 - (at & 7))) & 1u;
    const std::uint8_t fill = bit ? 0xFF : 0x00;
    std::int32_t end = i + 1;
    while (end < n) {
      const std::int64_t p = first + end;
      // Whole bytes are skipped only from a byte boundary. With first = 5 and 20 set bits, pixels
      // 5 to 7 go singly, 8 to 23 as two bytes and 24 singly, giving one run of 20.
      if ((p & 7) == 0 && n - end >= 8 && data[p >> 3] == fill) {
        end += 8;
        continue;
      }
      if (((data[p >> 3] >> (7 - (p & 7))) & 1u) != bit) break;
      ++end;
    }
    if (!AppendRun(scratch, RLERUN{RLERUNVALUE(bit), std::int16_t(end - i), nullptr, 0})) return false;
    i = end;
  }
  return true;
}

bool AllEqual4(const std::uint8_t* p, std::uint8_t v) {
  return p[0] == v && p[1] == v && p[2] == v && p[3] == v;
}

// Cuts `n` bytes into runs of one class. Without a threshold, groups of four bytes of the
// run's kind are taken whole, so a partial run may hold isolated 0 or 255 bytes.
bool EncodeByteRuns(TILE* tile, std::uint32_t offset, std::int32_t n, std::uint8_t threshold,
                    RLEROW& scratch) {
  const std::uint8_t* data = tile->data + offset;
  std::int32_t i = 0;
  while (i < n) {
    const std::uint16_t kind = ClassOf(data[i], threshold);
    // Groups are counted from the run's first byte.
    std::int32_t end = i;
    // Groups are tried again after each single byte. Without a threshold, 7 0 9 9 0 0 0 0 gives a
    // partial run of 4, with the lone 0 inside it, then an off run of 4.
    for (;;) {
      if (threshold == 0) {
        while (n - end >= 4) {
          const std::uint8_t* g = data + end;
          const bool zeros = AllEqual4(g, 0), ones = AllEqual4(g, 255);
          const bool take = kind == kRleRunOff ? zeros : kind == kRleRunOn ? ones : !zeros && !ones;
          if (!take) break;
          end += 4;
        }
      }
      if (end < n && ClassOf(data[end], threshold) == kind) {
        ++end;
        continue;
      }
      break;
    }
    // The tile and offset let a reader of a partial run find its bytes, as the run itself holds no
    // coverage. They refer to the image's tile, not to a copy.
    if (!AppendRun(scratch,
                   RLERUN{RLERUNVALUE(kind), std::int16_t(end - i), tile, offset + std::uint32_t(i)}))
      return false;
    i = end;
  }
  return true;
}

// Encodes one chunk into the scratch row (which holds the head already).
bool EncodeChunk(const RLEMASK& encoding, const Chunk& chunk, RLEROW& scratch) {
  ScopedTileLock lock(chunk.tile, kLockColorSpecRead);
  if (!lock) return false;
  bool ok;
  // A tile with a single colour gives one run for the whole chunk without its pixels being read.
  if (const CLR_COLORSPEC* color = RIPGetTileColor(chunk.tile)) {
    std::uint16_t kind;
    if (color->model == kColorModelBlackWhite) {
      kind = color->components.value ? kRleRunOn : kRleRunOff;
    } else {
      kind = ClassOf(color->components.bytes[0], encoding.threshold);
    }
    // Off and on say everything by themselves; only a partial run needs a place to read its bytes
    // from.
    const bool partial = kind == kRleRunPartial;
    ok = AppendRun(scratch,
                   RLERUN{RLERUNVALUE(kind), std::int16_t(chunk.length), partial ? chunk.tile : nullptr,
                          partial ? chunk.row_offset + std::uint32_t(chunk.x_offset) : 0});
  } else if (encoding.kind == kRleMaskBits) {
    ok = EncodeBitRuns(chunk.tile->data + chunk.row_offset, chunk.x_offset, chunk.length, scratch);
  } else {
    ok = EncodeByteRuns(chunk.tile, chunk.row_offset + std::uint32_t(chunk.x_offset), chunk.length,
                        encoding.threshold, scratch);
  }
  // Unlock comes first in the condition so that it is called even when the scan failed.
  return lock.Unlock() && ok;
}

// Replaces pixels d0 .. d0 + length - 1 of the row by the scratch runs that `encode` appends
// after the kept head of the first replaced run.
template <class Encode>
bool ReplaceRowSpan(RLEROW& row, std::int32_t d0, std::int32_t length, RLEROW& scratch, Encode&& encode) {
  // Take one on run of 100 with pixels 40 to 49 replaced by off. The scratch row becomes on 40,
  // off 10; the tail is the same run cut to 50; delta is 2, and the row ends as on 40, off 10, on
  // 50. `covered` isn't touched, so `encode` must append exactly `length` pixels.
  const std::int32_t d1 = d0 + length - 1;
  std::int32_t first = 0, start = 0;
  while (first < row.count && start + row.runs[first].length <= d0) start += row.runs[first++].length;
  // The span starts beyond the row's last run, so there is nothing to replace.
  if (first >= row.count) return false;
  scratch.count = 0;
  scratch.covered = 0;
  if (d0 > start) {
    // The head is a copy, because the same run may also supply the tail and be cut below. It
    // starts at the same pixel, so its offset still holds.
    RLERUN head = row.runs[first];
    head.length = std::int16_t(d0 - start);
    if (!AppendRun(scratch, head)) return false;
  }
  if (!encode(scratch)) return false;
  // The run that holds d1 + 1 becomes the tail, cut to start there.
  std::int32_t tail = first, tail_start = start;
  // A run that ends exactly at d1 is passed over, and the next one becomes the tail with nothing
  // skipped.
  while (tail < row.count && tail_start + row.runs[tail].length <= d1 + 1)
    tail_start += row.runs[tail++].length;
  const bool has_tail = tail < row.count && d1 + 1 < row.covered;
  // Without a tail the span reaches the row's end, so the runs from `first` on are all replaced.
  const std::int32_t last = has_tail ? tail - 1 : row.count - 1;
  const std::int32_t delta = scratch.count - (last - first + 1);
  // Room is made before the first change to the runs, so a failure up to here leaves the row
  // intact.
  if (row.count + delta > row.capacity && !GrowRLERow(row, row.count + delta + kRowGrowth)) return false;
  if (has_tail) {
    RLERUN& cut = row.runs[tail];
    const std::int32_t skipped = d1 + 1 - tail_start;
    cut.length = std::int16_t(cut.length - skipped);
    // Runs with a source have one byte a pixel, so the offset moves by the pixels cut off.
    if (cut.source) cut.offset += std::uint32_t(skipped);
    std::memmove(row.runs + tail + delta, row.runs + tail, std::size_t(row.count - tail) * sizeof(RLERUN));
  }
  // Neighbours of equal value are not joined at the seams, so readers must not expect values to
  // alternate along a row.
  std::memcpy(row.runs + first, scratch.runs, std::size_t(scratch.count) * sizeof(RLERUN));
  row.count = std::int16_t(row.count + delta);
  return true;
}

// Re-encodes pixels d0 .. of `row` from source columns s0 .. s1 of image row `sy`, a chunk a
// tile.
bool EncodeRowSpan(RLEROW& row, const RLEMASK& encoding, _rimage& image, std::int32_t sy, std::int32_t s0,
                   std::int32_t s1, std::int32_t d0, ScratchRow& scratch) {
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  // The scan reads tile data by the encoding's kind, so an image of another depth would be
  // misread.
  if (bits != (encoding.kind == kRleMaskBits ? 1u : 8u)) return false;
  for (std::int32_t sx = s0, d = d0; sx <= s1;) {
    TILE* tile = GetTileRecordAt(&image, sx, sy);
    if (!tile) return false;
    // With tiles 256 wide, columns 200 to 599 are cut into chunks of 56, 256 and 88. The row is
    // counted from the tile's bottom.
    Chunk chunk{tile, std::uint32_t(sy - tile->rect.bottom) * tile->bytes_per_row, sx - tile->rect.left,
                std::min(tile->rect.right, s1) - sx + 1};
    if (!ReplaceRowSpan(row, d, chunk.length, scratch.row,
                        [&](RLEROW& out) { return EncodeChunk(encoding, chunk, out); }))
      return false;
    sx += chunk.length;
    d += chunk.length;
  }
  return true;
}

// Edges are inclusive and must be in order; a rectangle with left and right swapped is refused,
// not turned round.
bool RectInside(const RRECT& r, const _rimage& image) {
  return r.left >= 0 && r.bottom >= 0 && r.left <= r.right && r.bottom <= r.top && r.right < image.width &&
         r.top < image.height;
}

RRECT WholeImage(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

// Mask rows 0 .. from image rows rect.bottom .., columns from 0; false at the first row that
// fails.
bool EncodeRowsIntoMask(RLEMASK& data, _rimage& image, const RRECT& rect) {
  ScratchRow scratch;
  // The smaller size wins both ways, and mask pixels past the rectangle keep the runs they had.
  const std::int32_t rows = std::min(data.rows, rect.top - rect.bottom + 1);
  const std::int32_t right = std::min(rect.right, rect.left + data.width - 1);
  for (std::int32_t i = 0; i < rows; ++i) {
    if (!EncodeRowSpan(data.row_data[i], data, image, rect.bottom + i, rect.left, right, 0, scratch))
      return false;
  }
  return true;
}

// Runs `encode` on a working copy of the mask's data (fresh data, every pixel on, when it has
// none) and puts the copy in place only when it succeeded: a mask is never left half
// encoded, since the rows not reached would still let painting through.
template <class Encode>
bool ReplaceMaskData(RMASK& mask, Encode&& encode) {
  RLEMASK* work = nullptr;
  if (mask.data) {
    work = CopyRLEMask(*mask.data);
    if (!work) return false;
  } else if (!CreateRLEMask(work, mask.width, mask.height, nullptr, 128)) {
    return false;
  }
  if (!encode(*work)) {
    FreeRLEMask(work);
    return false;
  }
  FreeRLEMask(mask.data);
  mask.data = work;
  return true;
}

}  // namespace

// Without an image each row becomes one run. With one it gets a run per tile column, since a run
// can name only one tile. `covered` is left to the caller.
bool ResetRLEMaskRuns(RLEMASK& encoding, std::int32_t value, _rimage* image) {
  const std::uint16_t kind = SoftClass(std::uint32_t(value));
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    RLEROW& row = encoding.row_data[y];
    const std::int32_t count = image ? image->tile_columns : 1;
    if (row.capacity < count && !GrowRLERow(row, count + kRowGrowth)) return false;
    row.count = std::int16_t(count);
    if (!image) {
      row.runs[0] = RLERUN{RLERUNVALUE(kind), std::int16_t(encoding.width), nullptr, 0};
      continue;
    }
    const std::int32_t tile_row = y / image->tile_height;
    for (std::int32_t i = 0; i < count; ++i) {
      TILE& tile = image->tiles[tile_row][i];
      const std::int32_t left = i * image->tile_width;
      // The last tile may reach past the row: at width 600 and tiles of 256 the runs are 256, 256
      // and 88.
      const std::int32_t right = std::min(left + image->tile_width, encoding.width);
      row.runs[i] = RLERUN{RLERUNVALUE(kind), std::int16_t(right - left), &tile,
                           std::uint32_t(y - tile.rect.bottom) * tile.bytes_per_row};
    }
  }
  return true;
}

namespace {

// Whether an encoding of `rows` rows of `runs` runs each fits in memory: a row costs its record
// and its own block of runs, with room to grow, before anything is drawn. Encodings that would
// take more than half the machine's memory are refused before they are begun.
bool EncodingFits(std::int32_t rows, std::int32_t runs) {
  constexpr std::uint64_t kBlockOverhead = 16, kLargeEncoding = std::uint64_t{1} << 26;
  const std::uint64_t row_bytes =
      sizeof(RLEROW) + std::uint64_t(runs + kRowGrowth) * sizeof(RLERUN) + kBlockOverhead;
  const std::uint64_t bytes = std::uint64_t(rows) * row_bytes;
  // Up to 64 MiB passes without asking for the machine's memory. The sums are 64-bit, so a huge
  // row count can't wrap round to a small size.
  return bytes <= kLargeEncoding || bytes <= PhysicalMemoryBytes() / 2;
}

}  // namespace

bool CreateRLEMask(RLEMASK*& out, std::int32_t width, std::int32_t rows, _rimage* image,
                   std::uint8_t threshold) {
  // `out` must be null or a live encoding on entry. It is freed before the size is checked, so a
  // refusal also leaves it null.
  FreeRLEMask(out);
  out = nullptr;
  if (width < 1 || width > kMaxRleWidth || rows < 1) return false;
  if (image && (!image->tiles || image->tile_width < 1 || image->tile_height < 1)) return false;
  if (!EncodingFits(rows, image ? image->tile_columns : 1)) return false;
  // Zeroed rows start with no runs and no capacity. ResetRLEMaskRuns relies on this when it grows
  // them, as does freeing a half-built encoding.
  auto* encoding = static_cast<RLEMASK*>(Calloc(1, sizeof(RLEMASK) + std::size_t(rows) * sizeof(RLEROW)));
  if (!encoding) return false;
  // An image means a soft mask, with bytes and no threshold; without one the encoding holds bits.
  encoding->kind = image ? kRleMaskBytes : kRleMaskBits;
  encoding->rows = rows;
  encoding->width = width;
  encoding->threshold = image ? 0 : threshold;
  encoding->row_data = RowsOf(encoding);
  for (std::int32_t y = 0; y < rows; ++y) encoding->row_data[y].covered = std::uint16_t(width);
  if (!ResetRLEMaskRuns(*encoding, 255, image)) {
    FreeRLEMask(encoding);
    return false;
  }
  out = encoding;
  return true;
}

RLEMASK* CopyRLEMask(const RLEMASK& from) {
  const std::size_t bytes = sizeof(RLEMASK) + std::size_t(from.rows) * sizeof(RLEROW);
  auto* copy = static_cast<RLEMASK*>(Calloc(1, bytes));
  if (!copy) return nullptr;
  *copy = from;
  // The header copy brought along the pointer to the original's rows; without this line the loop
  // would overwrite them.
  copy->row_data = RowsOf(copy);
  for (std::int32_t y = 0; y < from.rows; ++y) {
    const RLEROW& row = from.row_data[y];
    RLEROW& out = copy->row_data[y];
    out.covered = row.covered;
    if (row.count <= 0) continue;
    out.runs = static_cast<RLERUN*>(Malloc(std::size_t(row.count) * sizeof(RLERUN)));
    if (!out.runs) {
      // Rows not reached yet are still zero, so the unfinished copy can be freed like a full one.
      FreeRLEMask(copy);
      return nullptr;
    }
    std::memcpy(out.runs, row.runs, std::size_t(row.count) * sizeof(RLERUN));
    // Capacity is cut to the runs in use, so the first change that adds a run reallocates.
    out.count = out.capacity = row.count;
  }
  return copy;
}

bool ResetMaskData(RMASK& mask) { return CreateRLEMask(mask.data, mask.width, mask.height, nullptr, 128); }

// The encoding is made on first use and later refilled in place; after a failure the rows already
// done keep their new runs.
bool EncodeImageRLEMask(_rimage* soft_mask) {
  if (!soft_mask) return false;
  if (!soft_mask->rle_mask) {
    RLEMASK* encoding = nullptr;
    if (!CreateRLEMask(encoding, soft_mask->width, soft_mask->height, soft_mask, 0)) return false;
    soft_mask->rle_mask = encoding;
  }
  RLEMASK& encoding = *soft_mask->rle_mask;
  ScratchRow scratch;
  for (std::int32_t y = 0; y < soft_mask->height; ++y) {
    if (!EncodeRowSpan(encoding.row_data[y], encoding, *soft_mask, y, 0, soft_mask->width - 1, 0, scratch))
      return false;
  }
  return true;
}

// Only a null rectangle may create the encoding. Rows and columns are the image's own, so
// rect->left is both source and target.
bool EncodeImageRLEMaskRect(_rimage* soft_mask, const RRECT* rect) {
  if (!rect) return EncodeImageRLEMask(soft_mask);
  if (!soft_mask || !soft_mask->rle_mask || !RectInside(*rect, *soft_mask)) return false;
  RLEMASK& encoding = *soft_mask->rle_mask;
  ScratchRow scratch;
  for (std::int32_t y = rect->bottom; y <= rect->top; ++y) {
    if (!EncodeRowSpan(encoding.row_data[y], encoding, *soft_mask, y, rect->left, rect->right, rect->left,
                       scratch))
      return false;
  }
  return true;
}

bool EncodeImageIntoMask(RMASK* mask, _rimage* image, const RRECT* rect) {
  if (!mask || !image) return false;
  const RRECT area = rect ? *rect : WholeImage(*image);
  if (!RectInside(area, *image)) return false;
  // A larger mask is accepted; the area goes to its origin and the rest stays as it was.
  if (mask->width < area.right - area.left + 1 || mask->height < area.top - area.bottom + 1) return false;
  return ReplaceMaskData(*mask, [&](RLEMASK& data) { return EncodeRowsIntoMask(data, *image, area); });
}

bool EncodeSoftMaskIntoMask(RMASK* mask, _rimage* soft_mask, std::uint8_t threshold, const RRECT* rect) {
  // A threshold of 0 would give partial runs, which lose their meaning once their sources are
  // cleared below.
  if (!mask || !soft_mask || threshold == 0) return false;
  const RRECT area = rect ? *rect : WholeImage(*soft_mask);
  if (!RectInside(area, *soft_mask)) return false;
  return ReplaceMaskData(*mask, [&](RLEMASK& data) {
    const std::uint8_t previous = data.threshold;
    // EncodeRowSpan accepts 8-bit pixels only for this kind; it is set back to bits once the runs
    // are plain off and on.
    data.kind = kRleMaskBytes;
    data.threshold = threshold;
    const bool ok = EncodeRowsIntoMask(data, *soft_mask, area);
    // The runs of a thresholded scan are all off or on and name their tiles; a mask's runs
    // need no source.
    for (std::int32_t y = 0; y < data.rows; ++y) {
      RLEROW& row = data.row_data[y];
      for (std::int32_t i = 0; i < row.count; ++i) row.runs[i].source = nullptr, row.runs[i].offset = 0;
    }
    data.kind = kRleMaskBits;
    data.threshold = previous;
    return ok;
  });
}

bool EncodeBWRectIntoMask(RMASK* mask, _rimage* image, const RRECT* dst, const RRECT* src) {
  if (!mask || !image) return false;
  const RRECT from = src ? *src : WholeImage(*image);
  // With no target rectangle the block goes to the mask's origin.
  if (!dst) return EncodeImageIntoMask(mask, image, &from);
  if (!RectInside(from, *image)) return false;
  const std::int32_t width = std::min(from.right - from.left, dst->right - dst->left) + 1;
  if (dst->left < 0 || dst->bottom < 0 || dst->bottom > dst->top || width < 1 ||
      dst->left + width > mask->width || dst->top >= mask->height)
    return false;
  return ReplaceMaskData(*mask, [&](RLEMASK& data) {
    // The first check used the record's size; the rows written here belong to the encoding, which
    // has its own.
    if (dst->top >= data.rows || dst->left + width > data.width) return false;
    ScratchRow scratch;
    for (std::int32_t y = dst->bottom; y <= dst->top; ++y) {
      // With from.bottom 10 and dst->bottom 3, mask row 5 comes from image row 12. If the source
      // ends first, the remaining rows stay unchanged.
      const std::int32_t sy = from.bottom - dst->bottom + y;
      if (sy > from.top) break;
      if (!EncodeRowSpan(data.row_data[y], data, *image, sy, from.left, from.left + width - 1, dst->left,
                         scratch))
        return false;
    }
    return true;
  });
}

bool DecodeMaskToBWImage(const RMASK* mask, const RRECT* rect, _rimage* image) {
  if (!mask || !mask->data || !image || image->type != kImageBlackWhite1 || !image->tiles) return false;
  const RLEMASK& encoding = *mask->data;
  const RRECT area = rect ? *rect : RRECT{0, encoding.rows - 1, encoding.width - 1, 0};
  if (area.right < area.left || area.top < area.bottom || area.left < 0 || area.bottom < 0 ||
      area.right >= encoding.width || area.top >= encoding.rows)
    return false;
  const std::size_t row_bytes = (std::size_t(image->width) + 7) / 8;
  MallocPtr<std::uint8_t> buffer(static_cast<std::uint8_t*>(Malloc((row_bytes + 3) & ~std::size_t{3})));
  if (!buffer) return false;
  std::uint8_t* bits = buffer.get();
  const std::int32_t rows = std::min(area.top - area.bottom + 1, image->height);
  const std::int32_t limit = std::min(area.right - area.left + 1, image->width);
  for (std::int32_t i = 0; i < rows; ++i) {
    // Each row starts clear, so image columns past the area are written as 0, while image rows
    // past it are not written.
    std::memset(bits, 0, row_bytes);
    const RLEROW& row = encoding.row_data[area.bottom + i];
    std::int32_t x = 0;
    while (x < limit) {
      std::int32_t remaining = 0;
      const RLERUN* run = FindRunAt(row, area.left + x, &remaining);
      if (!run) break;
      const std::int32_t n = std::min(remaining, limit - x);
      // Only on runs set bits; a partial run would decode as clear.
      if (run->value == kRleRunOn) {
        for (std::int32_t k = x; k < x + n; ++k) {
          if ((k & 7) == 0 && x + n - k >= 8) {
            bits[k >> 3] = 0xFF;
            // The loop's own step adds the eighth pixel.
            k += 7;
          } else {
            bits[k >> 3] |= std::uint8_t(0x80u >> (k & 7));
          }
        }
      }
      x += n;
    }
    for (std::int32_t left = 0; left < image->width; left += image->tile_width) {
      TILE* tile = GetTileRecordAt(image, left, i);
      if (!tile) return false;
      ScopedTileLock lock(tile, kLockReadWrite);
      if (!lock) continue;
      // Whole bytes are copied, so this relies on a tile's first column being a multiple of 8.
      const std::size_t first = std::size_t(left) / 8;
      // A tile of 256 columns gives (255 + 8) / 8 = 32 bytes; the row buffer's end limits a tile
      // that reaches past the image.
      const std::size_t count =
          std::min<std::size_t>((std::size_t(tile->rect.right - left) + 8) / 8, row_bytes - first);
      std::memcpy(tile->data + std::size_t(i - tile->rect.bottom) * tile->bytes_per_row, bits + first, count);
    }
  }
  return true;
}

bool GetEncodedMaskBBox(RRECT& out, const RLEMASK& encoding) {
  // The box starts inside out, so the first row with a pixel sets its sides.
  RRECT box{encoding.width - 1, 0, 0, encoding.rows - 1};
  bool found = false;
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    const RLEROW& row = encoding.row_data[y];
    std::int32_t first = 0, x = 0;
    while (first < row.count && row.runs[first].value == kRleRunOff) x += row.runs[first++].length;
    if (first >= row.count) continue;
    std::int32_t last = row.count - 1, right = 0;
    // Off 5, on 10, off 3: x is 5 and right goes from 18 to 15, so the columns are 5 to 14.
    // Partial runs count as covered.
    for (std::int32_t i = 0; i < row.count; ++i) right += row.runs[i].length;
    while (last > first && row.runs[last].value == kRleRunOff) right -= row.runs[last--].length;
    found = true;
    // Rows are walked upwards, so the last one found is the top.
    box.top = y;
    box.bottom = std::min(box.bottom, y);
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, right - 1);
  }
  out = found ? box : RRECT{0, 0, -1, 0};
  return found;
}

bool GetMaskRecordBBox(RRECT* out, const RMASK* mask) {
  if (!out || !mask || !mask->data) return false;
  return GetEncodedMaskBBox(*out, *mask->data);
}

// The record comes without runs, so the caller must fill `data` or let an encoder do it.
RMASK* AllocMask(std::int32_t width, std::int32_t height) {
  auto* mask = static_cast<RMASK*>(Malloc(sizeof(RMASK)));
  if (mask) *mask = RMASK{width, height, nullptr};
  return mask;
}

void FreeMaskData(RMASK& mask) {
  FreeRLEMask(mask.data);
  // A later reset frees whatever this points to, so it must not keep the old address.
  mask.data = nullptr;
}

void FreeImageRLEMask(_rimage* image) {
  if (!image) return;
  FreeRLEMask(image->rle_mask);
  RIPSetRLEMask(image, nullptr);
}

}  // namespace rip
