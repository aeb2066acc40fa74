// Feathering: the edges of a soft mask softened inwards, outwards, both ways or by a blur.
#include "mask/soft/feather.h"

#include <algorithm>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "core/tables.h"
#include "core/task_split.h"
#include "mask/soft/box3x3.h"
#include "mask/soft/box_average.h"
#include "mask/soft/spread.h"
#include "mask/soft_lines.h"
#include "rip/blit.h"
#include "rip/mask.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// A scratch render state that reports to the caller's progress callback.
RenderStateHandle ScratchState(const _tag_RS* rs) {
  RenderStateHandle scratch(RIPCreateRS());
  if (scratch && rs) {
    scratch->progress = rs->progress;
    scratch->progress_data = rs->progress_data;
  }
  return scratch;
}

// The area's rows of the soft mask copied into `copy` (its pixel (0, 0) at the area's lower left
// corner) a band at a time through the soft-mask lines, which lock a tile at a time.
bool CopyRowsOfArea(_rimage& soft_mask, const RRECT& area, _rimage& copy) {
  const std::int32_t w = area.right - area.left + 1;
  RRECT parts[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, parts);
  return ForLinePieces(nullptr, count, parts, [&](const RRECT& part, _tag_RS*) {
    std::vector<std::uint8_t> band(std::size_t(w) * kLineBand);
    for (std::int32_t at = part.bottom; at <= part.top; at += kLineBand) {
      const std::int32_t lines = std::min(kLineBand, part.top - at + 1);
      const RRECT block{area.left, at + lines - 1, area.right, at};
      const RRECT in_copy{0, block.top - area.bottom, w - 1, block.bottom - area.bottom};
      if (!ReadSoftBlock(soft_mask, block, false, w, band.data()) ||
          !WriteSoftBlock(copy, in_copy, false, w, band.data()))
        return false;
    }
    return true;
  });
}

// The soft mask's pixels in `area`, its pixel (0, 0) at the area's lower left corner: all that
// a spread pass over the area reads, as its lines end at the area's edges. The whole image's
// copy shares its tiles' blocks; a part's is copied through the soft-mask lines, since the
// blit's tasks each hold two tiles at once, more than the smallest tile store can give them.
ImageHandle CopyOfArea(_rimage& soft_mask, const RRECT& area) {
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  ImageHandle copy(RIPCreateImageEx2(soft_mask.type, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!copy) return copy;
  const bool whole = area.left == 0 && area.bottom == 0 && w == soft_mask.width && h == soft_mask.height;
  const bool copied =
      whole ? RIPStretchBlitInContext(nullptr, copy.get(), 0, 0, w, h, nullptr, &soft_mask, 0, 0, w, h,
                                      nullptr, std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage) != 0
            : CopyRowsOfArea(soft_mask, area, *copy);
  if (!copied) copy.reset();
  return copy;
}

// The area of a copy made by CopyOfArea.
RRECT AreaInCopy(const RRECT& area) { return RRECT{0, area.top - area.bottom, area.right - area.left, 0}; }

// The area's pixels of `copy` (as CopyOfArea placed them) merged back into the soft mask's,
// merge(mask_bytes, copy_bytes, n) over a band of rows at a time. The rows go through lines
// that hold no more of the tile store than it can give, so a store too small for a tile row
// still gets through, as the spread passes do.
template <class Merge>
bool PutBack(_tag_RS* rs, _rimage& soft_mask, _rimage& copy, const RRECT& area, Merge merge) {
  const std::int32_t w = area.right - area.left + 1;
  RRECT parts[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, parts);
  return ForLinePieces(rs, count, parts, [&](const RRECT& part, _tag_RS* own) {
    std::vector<std::uint8_t> mine(std::size_t(w) * kLineBand), theirs(mine.size());
    HeldTileLine hold(soft_mask, part, false);
    RowProgress progress(own, std::uint32_t(part.top - part.bottom + 1));
    for (std::int32_t at = part.bottom; at <= part.top; at += kLineBand) {
      const std::int32_t lines = std::min(kLineBand, part.top - at + 1);
      const RRECT block{area.left, at + lines - 1, area.right, at};
      const RRECT in_copy{0, block.top - area.bottom, w - 1, block.bottom - area.bottom};
      if (!hold.Read(block, false, w, mine.data()) || !ReadSoftBlock(copy, in_copy, false, w, theirs.data()))
        return false;
      merge(mine.data(), theirs.data(), std::size_t(w) * std::size_t(lines));
      if (!hold.Write(block, false, w, mine.data()) || !progress.Advance(std::uint32_t(lines))) return false;
    }
    return hold.Release();
  });
}

// Eroded and dilated by half the width each, then blended half-way.
bool FeatherBothWays(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                     const RRECT& area) {
  ImageHandle eroded = CopyOfArea(soft_mask, area);
  RenderStateHandle scratch = ScratchState(rs);
  if (!eroded || !scratch) return false;
  // The S-curve's halves meet badly when two of them are laid over each other.
  if (kind == kFeatherSCurve) kind = kFeatherQuadratic;
  constexpr std::uint8_t kHalfCovered = 127;
  ScopedProgress scope(scratch.get(), 45, 100);
  if (!RunSpreadPass(scratch.get(), *eroded, SpreadPass{false, width / 2 + 1, kind, border, kHalfCovered, 0},
                     AreaInCopy(area)))
    return false;
  scope.Advance(45);
  if (!RunSpreadPass(scratch.get(), soft_mask, SpreadPass{true, width / 2, kind, border, kHalfCovered, 1},
                     area))
    return false;
  scope.Finish();
  // The eroded copy laid over the dilation at an opacity of 128.
  return PutBack(scratch.get(), soft_mask, *eroded, area,
                 [](std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
                   for (std::size_t i = 0; i < n; ++i)
                     d[i] = Div255Entry(std::uint32_t(s[i]) * 128 + std::uint32_t(d[i]) * 127);
                 });
}

bool FeatherInwards(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                    const RRECT& area) {
  ImageHandle before = CopyOfArea(soft_mask, area);
  if (!before) return false;
  if (!RunSpreadPass(rs, soft_mask, SpreadPass{false, width, kind, border, 0, 0}, area, true)) return false;
  // The blur may raise a pixel next to a higher one; the smaller of before and after keeps
  // every pixel at most what it was.
  return PutBack(nullptr, soft_mask, *before, area,
                 [](std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
                   for (std::size_t i = 0; i < n; ++i) d[i] = std::min(d[i], s[i]);
                 });
}

bool FeatherOutwards(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                     bool both_ways, const RRECT& area) {
  if (!both_ways)
    return RunSpreadPass(rs, soft_mask, SpreadPass{true, width, kind, border, 255, 0}, area, true);
  ScopedProgress scope(rs, 3, 4);
  if (!FeatherBothWays(rs, soft_mask, width, kind, border, area)) return false;
  scope.Finish();
  return Box3x3SoftMask(rs, soft_mask, area);
}

// The work area widened by the filter's reach and cut to the pixels that may change.
bool WidenInClip(const _rimage& soft_mask, const RRECT& rect, std::int64_t by, RRECT& out) {
  return WidenInImage(soft_mask, rect, by, out) && IntersectRect(out, soft_mask.clip_rect, out);
}

}  // namespace

bool FeatherSoftMask(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t mode,
                     std::int32_t kind, bool border, const RRECT* rect) {
  if (width <= 0) return true;
  const std::int64_t w = width;
  RRECT area = rect ? *rect : WholeImageRect(soft_mask);
  bool ok = true;
  switch (mode) {
    case kFeatherInwards:
      if (!WidenInClip(soft_mask, area, 2, area)) return true;
      ok = FeatherInwards(rs, soft_mask, w, kind, border, area);
      break;
    case kFeatherBothWays:
    case kFeatherOutwards:
      if (border) area = WholeImageRect(soft_mask);
      if (!WidenInClip(soft_mask, area, w + 2, area)) return true;
      ok = FeatherOutwards(rs, soft_mask, w, kind, border, mode == kFeatherBothWays, area);
      break;
    case kFeatherBlur: {
      const std::int64_t half = (w + 1) / 2;
      if (!WidenInClip(soft_mask, area, half, area)) return true;
      ok = BoxAverageSoftMask(rs, soft_mask, half, &area);
      break;
    }
    default:
      return false;
  }
  return ok;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPFeatherSoftMask(_tag_RS* rs, _rimage* soft_mask, int32_t width,
                                              FEATHERMODE mode, FEATHERKIND kind, int32_t border,
                                              const RRECT* rect) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask) || mode < kFeatherInwards || mode > kFeatherBlur) return 0;
    if (width <= 0) return 1;
    return rip::FilterAnswer(*soft_mask,
                             rip::FeatherSoftMask(rs, *soft_mask, width, mode, kind, border != 0, rect));
  });
}
