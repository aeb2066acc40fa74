// Feathering: the edges of a soft mask softened inwards, outwards, both ways or by a blur.
#include "mask/soft/feather.h"

#include <algorithm>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "mask/soft/box_average.h"
#include "mask/soft/spread.h"
#include "mask/soft_lines.h"
#include "rip/blit.h"
#include "rip/mask.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The 3 x 3 average of the rows of `strip`, a run of rows of `area`. The rows of `area` next to
// the strip come from `below` and `above`, read before any strip was written, so that strips
// worked side by side give the bytes of one pass; edge rows and columns of `area` are repeated
// outwards, so that a uniform area keeps its value.
bool Box3x3Strip(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, const RRECT& strip,
                 const std::vector<std::uint8_t>& below_strip, const std::vector<std::uint8_t>& above_strip) {
  const std::int32_t w = area.right - area.left + 1;
  // Each row's sums of three along it, made once as the row is read; a pixel adds the sums of
  // the rows below, at and above it.
  std::vector<std::uint16_t> below(static_cast<std::size_t>(w)), current(below.size()), above(below.size());
  std::vector<std::uint8_t> line(std::size_t(w) + 2);
  // Rows are read ahead of the row written, and no row is read again once written.
  BandedRowReader reader(soft_mask, area.left, area.right, strip.top);
  BandedRowWriter writer(soft_mask, area.left, area.right);
  auto read = [&](std::vector<std::uint16_t>& sums, std::int32_t y) {
    y = std::clamp(y, area.bottom, area.top);
    const std::uint8_t* row = line.data();
    if (y < strip.bottom || y > strip.top) {
      row = y < strip.bottom ? below_strip.data() : above_strip.data();
    } else if (!reader.Read(y, 1, line.data())) {
      return false;
    }
    for (std::int32_t x = 0; x < w; ++x)
      sums[std::size_t(x)] = std::uint16_t(row[x] + row[x + 1] + row[x + 2]);
    return true;
  };
  if (!read(below, strip.bottom - 1) || !read(current, strip.bottom) || !read(above, strip.bottom + 1))
    return false;
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  for (std::int32_t y = strip.bottom; y <= strip.top; ++y) {
    if (y > strip.bottom) {
      std::swap(below, current);
      std::swap(current, above);
      if (!read(above, y + 1)) return false;
    }
    std::uint8_t* out = writer.Next(y);
    if (!out) return false;
    for (std::size_t x = 0; x < std::size_t(w); ++x) {
      const std::uint32_t sum = std::uint32_t(below[x]) + current[x] + above[x];
      out[x] = std::uint8_t(((sum + 1) * 455) >> 12);
    }
    if (!progress.Advance()) return false;
  }
  return writer.Flush();
}

// The 3 x 3 average over `area`, in strips of rows worked side by side.
bool Box3x3SoftMask(_tag_RS* rs, _rimage& soft_mask, const RRECT& area) {
  RRECT strips[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, strips);
  const std::size_t padded = std::size_t(area.right - area.left + 1) + 2;
  // The rows just outside each strip, as they are before any strip changes them.
  std::vector<std::vector<std::uint8_t>> margins(2 * std::size_t(count), std::vector<std::uint8_t>(padded));
  for (int i = 0; i < count; ++i) {
    const RRECT& strip = strips[i];
    const std::int32_t w = area.right - area.left + 1;
    if (strip.bottom > area.bottom &&
        !ReadPaddedSoftRow(soft_mask, strip.bottom - 1, area.left, w, 1, margins[2 * std::size_t(i)].data()))
      return false;
    if (strip.top < area.top &&
        !ReadPaddedSoftRow(soft_mask, strip.top + 1, area.left, w, 1, margins[2 * std::size_t(i) + 1].data()))
      return false;
  }
  return ForLinePieces(rs, count, strips, [&](const RRECT& strip, _tag_RS* own) {
    const std::size_t i = std::size_t(
        std::find_if(strips, strips + count, [&](const RRECT& s) { return s.bottom == strip.bottom; }) -
        strips);
    return Box3x3Strip(own, soft_mask, area, strip, margins[2 * i], margins[2 * i + 1]);
  });
}

// A scratch render state that reports to the caller's progress callback.
RenderStateHandle ScratchState(const _tag_RS* rs) {
  RenderStateHandle scratch(RIPCreateRS());
  if (scratch && rs) {
    scratch->progress = rs->progress;
    scratch->progress_data = rs->progress_data;
  }
  return scratch;
}

// Eroded and dilated by half the width each, then blended half-way.
bool FeatherBothWays(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                     const RRECT& area) {
  ImageHandle eroded(RIPDuplicateImage(&soft_mask));
  RenderStateHandle scratch = ScratchState(rs);
  if (!eroded || !scratch) return false;
  // The S-curve's halves meet badly when two of them are laid over each other.
  if (kind == kFeatherSCurve) kind = kFeatherQuadratic;
  constexpr std::uint8_t kHalfCovered = 127;
  ScopedProgress scope(scratch.get(), 45, 100);
  if (!RunSpreadPass(scratch.get(), *eroded, SpreadPass{false, width / 2 + 1, kind, border, kHalfCovered, 0},
                     area))
    return false;
  scope.Advance(45);
  if (!RunSpreadPass(scratch.get(), soft_mask, SpreadPass{true, width / 2, kind, border, kHalfCovered, 1},
                     area))
    return false;
  scope.Finish();
  RIPSetOpacity(scratch.get(), 128);
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  return RIPStretchBlitInContext(scratch.get(), &soft_mask, area.left, area.bottom, w, h, nullptr,
                                 eroded.get(), area.left, area.bottom, w, h, nullptr,
                                 std::uint32_t{kRopCopy} | kBlitIgnoreDestinationCoverage) != 0;
}

bool FeatherInwards(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                    const RRECT& area) {
  ImageHandle before(RIPDuplicateImage(&soft_mask));
  if (!before) return false;
  {
    ScopedProgress scope(rs, 1, 2);
    if (!RunSpreadPass(rs, soft_mask, SpreadPass{false, width, kind, border, 0, 0}, area)) return false;
    scope.Finish();
    if (!Box3x3SoftMask(rs, soft_mask, area)) return false;
  }
  // The blur may raise a pixel next to a higher one; the smaller of before and after keeps
  // every pixel at most what it was.
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  return RIPStretchBlitInContext(nullptr, &soft_mask, area.left, area.bottom, w, h, nullptr, before.get(),
                                 area.left, area.bottom, w, h, nullptr,
                                 std::uint32_t{kRopDarken} | kBlitIgnoreDestinationCoverage) != 0;
}

bool FeatherOutwards(_tag_RS* rs, _rimage& soft_mask, std::int64_t width, std::int32_t kind, bool border,
                     bool both_ways, const RRECT& area) {
  ScopedProgress scope(rs, both_ways ? 3 : 1, both_ways ? 4 : 2);
  const bool spread = both_ways
                          ? FeatherBothWays(rs, soft_mask, width, kind, border, area)
                          : RunSpreadPass(rs, soft_mask, SpreadPass{true, width, kind, border, 255, 0}, area);
  if (!spread) return false;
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
