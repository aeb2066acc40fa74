// Filtered resampling of a rectangle onto another, block by block: each block's source span
// is read once, filtered along the rows and then along the columns, and written out. The call
// is planned here; the blocks are made in resample_blocks, on several threads by
// resample_pieces.
#include "rip/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/cpu_features.h"
#include "core/door.h"
#include "core/image_record.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "resample/cubic_enlarge.h"
#include "resample/read_converted.h"
#include "resample/resample_blocks.h"
#include "resample/resample_pieces.h"

namespace rip {
namespace {

std::atomic<bool> into_image_allowed{true};

// The blocks of the box filter's picks from the image.
constexpr std::int64_t kPickBlockWidth = 2048;
constexpr std::int32_t kPickBlockRows = 16;

std::int32_t Resample(const Request& q) {
  _rimage& dst = *q.dst;
  _rimage& src = *q.src;
  IMAGETYPE working = dst.type;
  if (dst.type == kImageBlackWhite1 && src.type == kImageBlackWhite1)
    working = kImageGray8;
  else if (dst.type == kImagePaletted && src.type == kImagePaletted &&
           (q.filter != kFilterBox || q.composite))
    working = kImageRgb24;
  else if (!ImageTypesCompatible(&dst, &src))
    return kResampleBadArgument;
  const std::int32_t layout = ResampleLayoutFromImageType(working);
  if (layout == kLayoutUnsupported || PackedBitsOf(working) % 8 != 0) return kResampleBadArgument;
  const bool compositing = q.dst_alpha && q.src_alpha && q.composite;
  float support = 0;
  ResampleWeightFn weight = nullptr;
  if (ResampleFilterFromCode(q.filter, &support, &weight) != kResampleOk) return kResampleBadArgument;

  RRECT area = WholeOf(dst);
  if (!CutTo(area, q.dst_clip) || (q.dst_alpha && !CutTo(area, q.dst_alpha_rect)) || !CutTo(area, q.dst_rect))
    return 0;

  const auto size = [](std::int32_t a, std::int32_t b) { return std::int64_t(b) - a + 1; };
  ResampleAxis ax{size(q.dst_rect.left, q.dst_rect.right), size(q.src_rect.left, q.src_rect.right),
                  q.dst_rect.left, q.src_rect.left, 0};
  ResampleAxis ay{size(q.dst_rect.bottom, q.dst_rect.top), size(q.src_rect.bottom, q.src_rect.top),
                  q.dst_rect.bottom, q.src_rect.bottom, 0};
  if (ax.d < 1 || ax.s < 1 || ay.d < 1 || ay.s < 1) return kResampleBadArgument;
  ax.scale = static_cast<float>(ax.s) / static_cast<float>(ax.d);
  ay.scale = static_cast<float>(ay.s) / static_cast<float>(ay.d);
  // Cubic enlargements of 8-bit channels without alpha take their own road.
  if (q.filter == kFilterCubic && dst.type == src.type && working == dst.type &&
      ResampleLayoutIs8Bit(layout) && ax.d >= ax.s && ay.d >= ay.s && !q.dst_alpha && !q.src_alpha)
    return ResampleCubicEnlarge8(q.rs, dst, area, q.dst_rect, src, q.src_rect, !Aliased(q));
  const float wx = ax.scale > 1 ? ax.scale : 1, wy = ay.scale > 1 ? ay.scale : 1;
  std::int32_t bw = std::max(1, TruncToInt(100.0 / std::sqrt(double(wx))));
  std::int32_t bh = std::max(1, TruncToInt(100.0 / std::sqrt(double(wy))));
  const std::int64_t bpp = ResampleLayoutBytes(layout);

  // On the vector road the box filter's copies skip the two passes; the plain road keeps them.
  const bool box_direct = q.filter == kFilterBox && !q.src_alpha && layout < kLayoutFloat &&
                          ActiveSimdLevel() != SimdLevel::kPlain;
  // Pixels stored as the working type need no conversion: the picks are taken from the tiles.
  const bool pick_from_image = box_direct && src.type == working && PackedBitsOf(src.type) == bpp * 8 &&
                               std::int64_t(src.planes) * src.bits_per_plane == bpp * 8;
  // Each pick depends on its position alone, so the blocks can be any shape: long rows let the
  // reads run along the source's rows.
  if (pick_from_image) {
    bw = std::int32_t(std::min<std::int64_t>(size(area.left, area.right), kPickBlockWidth));
    bh = kPickBlockRows;
  }
  RRECT readable = WholeOf(src);
  if (!CutTo(readable, q.src_rect) || (q.src_alpha && !CutTo(readable, q.src_alpha_rect))) return 2;
  // The filtered passes read pixels stored as the working type where they lie.
  const bool read_in_place = !box_direct && src.type == working && PackedBitsOf(src.type) == bpp * 8 &&
                             std::int64_t(src.planes) * src.bits_per_plane == bpp * 8;
  // And where the destination is too, with nothing laid under them, into its tiles.
  const bool pick_into_image = pick_from_image && !q.dst_alpha && dst.type == working &&
                               std::int64_t(dst.planes) * dst.bits_per_plane == bpp * 8 && !Aliased(q);
  const bool alpha_in_place = q.src_alpha && q.src_alpha->type == kImageSoftMask8 &&
                              std::int64_t(q.src_alpha->planes) * q.src_alpha->bits_per_plane == 8;
  // With nothing laid under the blocks, the column pass writes into the destination's tiles.
  const bool pass_into_image = !box_direct && !compositing && dst.type == working &&
                               std::int64_t(dst.planes) * dst.bits_per_plane == bpp * 8 && !Aliased(q) &&
                               into_image_allowed.load(std::memory_order_relaxed);
  const bool alpha_into_image = pass_into_image && q.dst_alpha && q.dst_alpha->type == kImageSoftMask8 &&
                                std::int64_t(q.dst_alpha->planes) * q.dst_alpha->bits_per_plane == 8;
  const Plan plan{q,
                  working,
                  layout,
                  compositing,
                  support,
                  weight,
                  area,
                  ax,
                  ay,
                  bw,
                  bh,
                  bpp,
                  box_direct,
                  pick_from_image,
                  pick_into_image,
                  read_in_place,
                  alpha_in_place,
                  pass_into_image,
                  alpha_into_image,
                  readable};

  const std::int64_t columns = (size(area.left, area.right) - 1) / bw + 1;
  const std::int64_t rows = (size(area.bottom, area.top) - 1) / bh + 1;
  std::int32_t answer = kResampleOk;
  if (RunPieces(plan, columns, rows, answer)) return answer;
  RowProgress progress(q.rs, std::uint32_t(std::min<std::int64_t>(columns * rows, UINT32_MAX)));
  BlockScratch scratch;
  return RunBlockRows(plan, area.bottom,
                      std::int32_t(std::min<std::int64_t>(std::int64_t(area.top) + 1, INT32_MAX)), progress,
                      nullptr, scratch);
}

}  // namespace

namespace testing {
void SetResampleIntoImage(bool allowed) noexcept { into_image_allowed.store(allowed); }
}  // namespace testing

}  // namespace rip

extern "C" RIP_API int32_t RIPResample(_tag_RS* rs, _rimage* dst, const RRECT* dst_clip,
                                       const RRECT* dst_rect, _rimage* dst_alpha, const RRECT* dst_alpha_rect,
                                       _rimage* src, const RRECT* src_rect, _rimage* src_alpha,
                                       const RRECT* src_alpha_rect, int32_t filter, int32_t composite) {
  return rip::Door<int32_t>(rip::kResampleNoMemory, [&]() -> int32_t {
    if (!dst || !dst_clip || !dst_rect || !src || !src_rect || (dst_alpha && !dst_alpha_rect) ||
        (src_alpha && !src_alpha_rect))
      return rip::kResampleBadArgument;
    const rip::Request q{rs,        dst,
                         *dst_clip, *dst_rect,
                         dst_alpha, dst_alpha ? *dst_alpha_rect : RRECT{},
                         src,       *src_rect,
                         src_alpha, src_alpha ? *src_alpha_rect : RRECT{},
                         filter,    composite != 0};
    return rip::Resample(q);
  });
}
