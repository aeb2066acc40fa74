// A soft mask's own run-length encoding: building it, handing it over, freeing it.
#include "core/door.h"
#include "core/rle_runs.h"
#include "mask/rle_encode.h"
#include "mask/soft_mask.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// A mask with no encoding yet gets a whole one even when `rect` is given, since no earlier runs
// describe the rest of it. A `rect` that misses the image answers 0 and leaves any encoding as it
// was.
std::int32_t EncodeSoftMask(_rimage* soft_mask, const RRECT* rect) {
  if (!IsByteMask(soft_mask)) return 0;
  RRECT area = WholeImageRect(*soft_mask);
  if (rect && !IntersectRect(*rect, area, area)) return 0;
  const bool whole = !soft_mask->rle_mask;
  if (whole ? EncodeImageRLEMask(soft_mask) : EncodeImageRLEMaskRect(soft_mask, &area)) return 1;
  // After a failed encode the runs may no longer match the pixels, so the whole encoding goes.
  FreeImageRLEMask(soft_mask);
  return 0;
}

// Whether `encoding` can serve as the soft mask's own: a byte encoding of its size whose rows
// cover the width, each partial run naming the tile that holds its pixels, at their offset,
// and ending inside that tile.
bool FitsSoftMask(const RLEMASK& encoding, _rimage& soft_mask) {
  if (encoding.kind != kRleMaskBytes || encoding.threshold != 0 || encoding.rows != soft_mask.height ||
      encoding.width != soft_mask.width || !encoding.row_data)
    return false;
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    const RLEROW& row = encoding.row_data[y];
    if (row.count < 1 || !row.runs || row.count > row.capacity || row.covered != encoding.width) return false;
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < row.count; ++i) {
      const RLERUN& run = row.runs[i];
      if (run.length < 1 || run.value > kRleRunPartial || x + run.length > encoding.width) return false;
      // Partial runs alone refer to pixels. In a tile with its corner at (64, 64) and 64 bytes a
      // row, a run at x = 70, y = 66 must carry offset 2 * 64 + 6 = 134. A partial stretch across
      // a tile edge needs one run per tile.
      if (run.value == kRleRunPartial) {
        TILE* tile = GetTileRecordAt(&soft_mask, x, y);
        if (!tile || run.source != tile || x + run.length - 1 > tile->rect.right ||
            run.offset != std::uint32_t(y - tile->rect.bottom) * tile->bytes_per_row +
                              std::uint32_t(x - tile->rect.left))
          return false;
      }
      x += run.length;
    }
    if (x != encoding.width) return false;
  }
  return true;
}

// The mask keeps the pointer itself, and the caller receives the earlier encoding; a null
// `encoding` just detaches it. A refusal also answers null, with the current encoding still
// attached.
RLEMASK* SetSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding) {
  if (!soft_mask) return nullptr;
  if (encoding && (!IsByteMask(soft_mask) || !FitsSoftMask(*encoding, *soft_mask))) return nullptr;
  RLEMASK* previous = soft_mask->rle_mask;
  soft_mask->rle_mask = encoding;
  return previous;
}

std::int32_t FreeSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding) {
  if (!soft_mask && !encoding) return 0;
  // Noted before the mask's encoding is freed, so that passing that same encoding as the second
  // argument does not free it twice.
  RLEMASK* own = soft_mask ? soft_mask->rle_mask : nullptr;
  if (soft_mask) FreeImageRLEMask(soft_mask);
  if (encoding && encoding != own) FreeRLEMask(encoding);
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPEncodeSoftMask(_rimage* soft_mask, const RRECT* rect) {
  return rip::Door<int32_t>(0, [&] { return rip::EncodeSoftMask(soft_mask, rect); });
}

extern "C" RIP_API RLEMASK* RIPSetSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding) {
  return rip::Door<RLEMASK*>(nullptr, [&] { return rip::SetSoftMaskEncoding(soft_mask, encoding); });
}

extern "C" RIP_API int32_t RIPFreeSoftMaskEncoding(_rimage* soft_mask, RLEMASK* encoding) {
  return rip::Door<int32_t>(0, [&] { return rip::FreeSoftMaskEncoding(soft_mask, encoding); });
}
