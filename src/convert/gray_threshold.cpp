// A grey image thresholded into a 1-bit image, tile piece by tile piece; a large one as runs of
// rows on the destination's tile grid, one task each.
#include <algorithm>
#include <cstring>

#include "core/bit_row.h"
#include "core/block_clip.h"
#include "core/door.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// Packs one row of greys into bits from the top bit of `bits` on.
void PackRow(std::uint8_t* bits, const std::uint8_t* grey, std::int32_t width, std::uint8_t threshold) {
  std::memset(bits, 0, static_cast<std::size_t>(width + 7) / 8);
  for (std::int32_t x = 0; x < width; ++x) {
    if (grey[x] >= threshold) bits[x >> 3] = std::uint8_t(bits[x >> 3] | (0x80u >> (x & 7)));
  }
}

// False when a tile cannot be locked.
bool ThresholdInto(_rimage& dst, _rimage& src, const ClippedPair& clip, std::uint8_t threshold,
                   std::uint8_t* bits) {
  const std::int32_t shift_x = clip.src_x - clip.dst.left, shift_y = clip.src_y - clip.dst.bottom;
  return WalkTilePairs(dst, clip.dst, kLockWrite, src, shift_x, shift_y,
                       [&](const TilePiece& dst_piece, const TilePiece& src_piece) {
                         const std::int32_t left = src_piece.rect.left - shift_x;
                         const std::int32_t width = src_piece.Width();
                         const CLR_COLORSPEC* solid = RIPGetTileColor(src_piece.tile);
                         for (std::int32_t y = src_piece.rect.bottom; y <= src_piece.rect.top; ++y) {
                           std::uint8_t* row = dst_piece.At(left, y - shift_y);
                           const int bit = dst_piece.BitOffset(left);
                           if (solid != nullptr) {
                             SetBitRun(row, bit, std::uint32_t(width),
                                       solid->components.bytes[0] >= threshold);
                           } else {
                             PackRow(bits, src_piece.At(src_piece.rect.left, y), width, threshold);
                             CopyBitRow(row, bit, bits, 0, std::uint32_t(width));
                           }
                         }
                         return true;
                       });
}

// Thresholds the part `clip` of the call with a row buffer of its own.
bool ThresholdPart(_rimage& dst, _rimage& src, const ClippedPair& clip, std::uint8_t threshold) {
  const std::size_t bytes = static_cast<std::size_t>(clip.dst.right - clip.dst.left + 1 + 38) / 8;
  const MallocPtr<std::uint8_t> bits(static_cast<std::uint8_t*>(Malloc(bytes)));
  return bits && ThresholdInto(dst, src, clip, threshold, bits.get());
}

struct ThresholdCall {
  _rimage* dst;
  _rimage* src;
  ClippedPair clip;
  std::uint8_t threshold;
};

// One run of the destination's rows; rows of bits share their bytes across a column cut.
bool ThresholdRows(void* context, const RRECT& rows, _tag_RS&) {
  const ThresholdCall& call = *static_cast<const ThresholdCall*>(context);
  ClippedPair part = call.clip;
  part.dst = rows;
  part.src_y = std::int32_t(call.clip.src_y + (std::int64_t(rows.bottom) - call.clip.dst.bottom));
  return ThresholdPart(*call.dst, *call.src, part, call.threshold);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSetBWImgFromGrayImg(_rimage* destination, int32_t destination_x,
                                                  int32_t destination_y, _rimage* source, int32_t source_x,
                                                  int32_t source_y, int32_t width, int32_t height,
                                                  uint8_t threshold) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (destination == nullptr || source == nullptr || destination->type != kImageBlackWhite1 ||
        (source->type != kImageGray8 && source->type != kImageSoftMask8)) {
      return 0;
    }
    rip::ClippedPair clip;
    if (!rip::ClipToBoth(*destination, destination_x, destination_y, *source, source_x, source_y, width,
                         height, clip)) {
      return 1;
    }
    rip::ThresholdCall call{destination, source, clip, threshold};
    if (const std::int32_t status = rip::RunRowPieces(*destination, clip.dst, rip::kLeastBytePiecePixels,
                                                      nullptr, rip::ThresholdRows, &call);
        status != kTaskNoPool)
      return status == kTaskOk ? 1 : 0;
    return rip::ThresholdPart(*destination, *source, clip, threshold) ? 1 : 0;
  });
}
