// The tile-walking paths of the stretch blit, and the nearest stretch of compatible images
// that needs no row pipeline.
#include "blit/blit_paths.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "blit/nearest_gather.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/mapping.h"
#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "mask/rle_encode.h"
#include "mask/stretch_mask.h"
#include "rip/blit.h"
#include "rip/mask.h"
#include "rop/scanline_coverage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

STRETCHBLITCONTEXT& ContextOf(const ROWCALLBACKS& stages) {
  return *static_cast<STRETCHBLITCONTEXT*>(stages.ctx);
}

RRECT Moved(const RRECT& r, std::int32_t dx, std::int32_t dy) {
  return RRECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

std::uint32_t TileCount(const TileWalk& walk) {
  return std::uint32_t(std::max<std::int32_t>(RIPGetNumTilesInRegion(&walk.Region()), 1));
}

bool Paletted(const _rimage& image) {
  return image.type == kImagePaletted || image.type == kImagePalettedShared8;
}

// Whether a solid source tile may be kept solid and read as one colour: the stage copies
// whole rectangles or converts from the source, and the source's pixels have a colour of
// their own (not bits, indices or four 16-bit channels).
bool SolidSourceAllowed(const ROWCALLBACKS& stages, const STRETCHBLITCONTEXT& c) {
  const _rimage& src = *c.plan.source;
  const bool stage_reads_colour = stages.DoRow == BlitWholeRectCopy ||
                                  (stages.DoRow == BlitConvertedRow && c.plan.source_to_working.convert);
  return stage_reads_colour && src.type != kImageBlackWhite1 && src.type != kImageCmyk64 && !Paletted(src);
}

std::uint32_t SourceLockMode(const STRETCHBLITCONTEXT& c) {
  if (c.plan.SourceIgnored()) return kLockNone;
  // A tile held as source and as destination must be locked the same way twice.
  if (c.plan.source == c.plan.destination) return kLockReadWrite;
  return c.cursor.solid_source_allowed ? kLockColorSpecRead : kLockRead;
}

CoverageSources SourcesOf(const BlitCoverageInputs& in) {
  CoverageSources s;
  s.mask_a = in.destination_mask;
  s.mask_a_rect = in.destination_mask ? &in.destination_mask_rect : nullptr;
  s.alpha_a = in.destination_alpha;
  s.alpha_a_rect = in.destination_alpha ? &in.destination_alpha_rect : nullptr;
  s.mask_b = in.source_mask;
  s.mask_b_rect = in.source_mask ? &in.source_mask_rect : nullptr;
  s.alpha_b = in.source_alpha;
  s.alpha_b_rect = in.source_alpha ? &in.source_alpha_rect : nullptr;
  return s;
}

// Runs the stages over one pair of groups whose tiles the caller holds.
bool RunPair(ScanlineCoverage& cov, const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& dst_group,
             const RRECT& src_group, const CoverageSources& sources) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  c.cursor.destination_sub_rect = dst_group;
  c.cursor.source_sub_rect = src_group;
  const RRECT d = dst_group, s = src_group;
  return cov.Setup(rs, &stages, &d, &s, sources) && cov.Run(rs);
}

// A pair of tiles on one grid drawn through the stages: the source locked for reading (or
// as the destination is), the destination for reading and writing.
bool DrawLockedPair(ScanlineCoverage& cov, const ROWCALLBACKS& stages, _tag_RS* rs, TILE* dst_tile,
                    const RRECT& dst_group, TILE* src_tile, const RRECT& src_group) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  ScopedTileLock source_lock(src_tile, SourceLockMode(c));
  if (SourceLockMode(c) != kLockNone && !source_lock) return false;
  ScopedTileLock destination_lock(dst_tile, kLockReadWrite);
  if (!destination_lock) return false;
  c.cursor.source_tile = src_tile;
  c.cursor.destination_tile = dst_tile;
  if (!RunPair(cov, stages, rs, dst_group, src_group, CoverageSources{})) return false;
  return destination_lock.Unlock() && source_lock.Unlock();
}

// What two solid one-byte or 1-bit tiles combine to under the code; false when the tile is
// to stay as it is.
bool CombineSolid(std::uint32_t code, bool bits, const CLR_COLORSPEC* s, const CLR_COLORSPEC* d,
                  CLR_COLORSPEC& out) {
  out = CLR_COLORSPEC{};
  out.format = kColorSpecFormat;
  if (bits) {
    const bool sw = s && s->components.value != 0, dw = d && d->components.value != 0;
    bool white = dw;
    switch (code) {
      case kRopAnd:
        if (sw || !dw) return false;
        white = false;
        break;
      case kRopXor:
        if (!sw) return false;
        white = !dw;
        break;
      case kRopInvertDestination:
        white = !dw;
        break;
      case kRopInvertSource:
        white = !sw;
        break;
      case kRopAdd:
        if (!sw || dw) return false;
        white = true;
        break;
      case kRopSubtract:
        if (!sw || !dw) return false;
        white = false;
        break;
      default:
        return false;
    }
    out.model = kColorModelBlackWhite;
    out.components.value = white ? 1u : 0u;
    return true;
  }
  const std::int32_t sv = s ? s->components.bytes[0] : 0, dv = d ? d->components.bytes[0] : 0;
  std::int32_t v = dv;
  switch (code) {
    case kRopAnd:
      v = dv & sv;
      break;
    case kRopXor:
      v = dv ^ sv;
      break;
    case kRopInvertDestination:
      v = 255 - dv;
      break;
    case kRopInvertSource:
      v = 255 - sv;
      break;
    case kRopAdd:
      v = std::min(dv + sv, 255);
      break;
    case kRopSubtract:
      v = std::max(dv - sv, 0);
      break;
    default:
      return false;
  }
  out.model = kColorModelGray;
  out.components.bytes[0] = std::uint8_t(v);
  return true;
}

// The source's mask stretched onto the area's w x h pixels, only the part under the blit
// decoded.
MaskHandle StretchSourceMask(const RMASK& mask, const RRECT& mask_rect, const RRECT& mapped_dst,
                             const RRECT& source_rect, const RRECT& final_source, std::int32_t w,
                             std::int32_t h) {
  RRECT part = Moved(final_source, -mask_rect.left, -mask_rect.bottom);
  if (!IntersectRect(part, RRECT{0, mask.height - 1, mask.width - 1, 0}, part)) return {};
  MaskHandle stretched(AllocMask(w, h));
  if (!stretched || !StretchMask(*stretched, RRECT{0, h - 1, w - 1, 0}, mapped_dst, mask, part,
                                 Moved(source_rect, -mask_rect.left, -mask_rect.bottom)))
    return {};
  return stretched;
}

// The source column of every destination column of `group` by the row scalers' stepping
// rule, counted from the first one, which goes to `first`.
bool NearestColumns(const STRETCHBLITCONTEXT& c, const RRECT& group, std::int32_t* columns,
                    std::int32_t& first) {
  std::int32_t r = 0;
  if (!LogCoordToDevCoord(first, &r, nullptr, *c.plan.own_rs, group.left, 0)) return false;
  const std::int64_t d = c.plan.destination_width;
  StepColumns(d, c.plan.source_width, d - r, group.right - group.left + 1, columns);
  return true;
}

// The gather of one tile group: its columns, and the windows of the vector path worked out
// for the readable bytes of the source rows it last read.
struct GroupGather {
  NearestRow row{};
  std::vector<NearestChunk> chunks;
  std::int64_t planned_for = -1;  // readable bytes the chunks were made for
  NearestGatherFn gather = ActiveNearestGather();
};

// The pixels of source row sy at the group's columns into `out`, when the row's part lies in
// one tile that holds pixels; false otherwise (nothing written).
bool GatherRow(_rimage& src, std::int32_t first, std::int32_t sy, GroupGather& group, std::uint8_t* out) {
  const NearestRow& row = group.row;
  TILE* tile = GetTileRecordAt(&src, first, sy);
  if (!tile || first + row.columns[row.count - 1] > tile->rect.right) return false;
  ScopedTileLock lock(tile, row.bytes == 8 ? kLockRead : kLockColorSpecRead);
  if (!lock || RIPGetTileColor(tile)) return false;
  const std::uint8_t* source = tile->data + std::int64_t(sy - tile->rect.bottom) * tile->bytes_per_row +
                               std::int64_t(first - tile->rect.left) * row.bytes;
  // Tiles of one column share their right edge, so the plan is made once a group.
  const std::int64_t readable = std::int64_t(tile->rect.right - first + 1) * row.bytes;
  if (readable != group.planned_for) {
    PlanNearestChunks(row, readable, group.chunks.data());
    group.planned_for = readable;
  }
  group.gather(out, source, row);
  return lock.Unlock();
}

}  // namespace

bool BlitTilePairs(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area,
                   const BlitCoverageInputs& cover) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  const std::int32_t ox = c.plan.final_source_rect.left - area.left,
                     oy = c.plan.final_source_rect.bottom - area.bottom;
  c.cursor.Start(c.plan, SolidSourceAllowed(stages, c));
  const CoverageSources sources = SourcesOf(cover);
  ScanlineCoverage cov;
  TileWalk destination_walk(*c.plan.destination, area, kLockReadWrite);
  ScopedProgress outer(rs, 1, TileCount(destination_walk));
  for (const TilePiece& d : destination_walk) {
    c.cursor.destination_tile = d.tile;
    if (c.plan.SourceIgnored()) {
      // Only the source's geometry counts: its tiles are never walked.
      c.cursor.source_tile = nullptr;
      if (!RunPair(cov, stages, rs, d.rect, Moved(d.rect, ox, oy), sources)) return false;
      outer.Advance();
      continue;
    }
    TileWalk source_walk(*c.plan.source, Moved(d.rect, ox, oy), SourceLockMode(c));
    ScopedProgress inner(rs, 1, TileCount(source_walk));
    for (const TilePiece& s : source_walk) {
      c.cursor.source_tile = s.tile;
      if (!RunPair(cov, stages, rs, Moved(s.rect, -ox, -oy), s.rect, sources)) return false;
      inner.Advance();
    }
    if (!source_walk.Succeeded()) return false;
    outer.Advance();
  }
  return destination_walk.Succeeded();
}

bool BlitAlignedTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  const std::int32_t ox = c.plan.final_source_rect.left - area.left,
                     oy = c.plan.final_source_rect.bottom - area.bottom;
  c.cursor.Start(c.plan, SolidSourceAllowed(stages, c));
  ScanlineCoverage cov;
  TileWalk walk(*c.plan.destination, area, kLockNone);
  ScopedProgress scope(rs, 1, TileCount(walk));
  for (const TilePiece& d : walk) {
    const RRECT s = Moved(d.rect, ox, oy);
    TILE* src_tile = GetTileRecordAt(c.plan.source, s.left, s.bottom);
    if (!src_tile) return false;
    // A whole tile takes the source's block, copied only when one of the two is written.
    const bool shared = SameRect(d.rect, d.tile->rect) && ShareTileBlock(*d.tile, *src_tile);
    if (!shared && !DrawLockedPair(cov, stages, rs, d.tile, d.rect, src_tile, s)) return false;
    scope.Advance();
  }
  return walk.Succeeded();
}

bool BlitSolidTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area, std::uint32_t code) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  const _rimage& src = *c.plan.source;
  if (src.type != kImageGray8 && src.type != kImageSoftMask8 && src.type != kImageBlackWhite1) return false;
  const bool bits = src.type == kImageBlackWhite1;
  const std::int32_t ox = c.plan.final_source_rect.left - area.left,
                     oy = c.plan.final_source_rect.bottom - area.bottom;
  c.cursor.Start(c.plan, SolidSourceAllowed(stages, c));
  ScanlineCoverage cov;
  TileWalk walk(*c.plan.destination, area, kLockNone);
  ScopedProgress scope(rs, 1, TileCount(walk));
  for (const TilePiece& d : walk) {
    const RRECT s = Moved(d.rect, ox, oy);
    TILE* src_tile = c.plan.SourceIgnored() ? nullptr : GetTileRecordAt(c.plan.source, s.left, s.bottom);
    if (!src_tile && !c.plan.SourceIgnored()) return false;
    bool done = false;
    if (SameRect(d.rect, d.tile->rect)) {
      // Both colours are read under colour locks, so that solid tiles stay solid; one tile
      // that is source and destination at once is locked once, for writing.
      ScopedTileLock destination_lock(d.tile, kLockColorSpecWrite);
      if (!destination_lock) return false;
      std::optional<ScopedTileLock> source_lock;
      if (src_tile && src_tile != d.tile) {
        source_lock.emplace(src_tile, kLockColorSpecRead);
        if (!*source_lock) return false;
      }
      const CLR_COLORSPEC* sc = code == kRopInvertDestination ? nullptr : RIPGetTileColor(src_tile);
      const CLR_COLORSPEC* dc = code == kRopInvertSource ? nullptr : RIPGetTileColor(d.tile);
      const bool s_ready = code == kRopInvertDestination || sc;
      const bool d_ready = code == kRopInvertSource || dc;
      if (s_ready && d_ready) {
        CLR_COLORSPEC result;
        if (CombineSolid(code, bits, sc, dc, result) && !RIPSetTileColor(d.tile, &result)) return false;
        done = true;
      }
      if (!destination_lock.Unlock() || (source_lock && !source_lock->Unlock())) return false;
    }
    if (!done && !DrawLockedPair(cov, stages, rs, d.tile, d.rect, src_tile, s)) return false;
    scope.Advance();
  }
  return walk.Succeeded();
}

bool BlitStretchedTiles(const ROWCALLBACKS& stages, _tag_RS* rs, const RRECT& area,
                        BlitCoverageInputs cover) {
  STRETCHBLITCONTEXT& c = ContextOf(stages);
  c.cursor.Start(c.plan, !c.plan.Converts() && c.plan.scaling == BlitScaling::kNearest &&
                             c.plan.source->type != kImageBlackWhite1 && !Paletted(*c.plan.source));
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  const RRECT mapped_dst = Moved(c.plan.destination_rect, -area.left, -area.bottom);
  // Source coverage is brought into destination pixels first, one pixel of it for each pixel
  // of the area.
  MaskHandle stretched_mask;
  ImageHandle stretched_alpha;
  if (cover.source_mask) {
    stretched_mask = StretchSourceMask(*cover.source_mask, cover.source_mask_rect, mapped_dst,
                                       c.plan.source_rect, c.plan.final_source_rect, w, h);
    if (!stretched_mask) return false;
    cover.source_mask = stretched_mask.get();
    cover.source_mask_rect = area;
  }
  if (cover.source_alpha) {
    stretched_alpha.reset(
        RIPCreateImageEx2(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
    if (!stretched_alpha) return false;
    const RRECT from =
        Moved(c.plan.source_rect, -cover.source_alpha_rect.left, -cover.source_alpha_rect.bottom);
    if (!RIPStretchBlitInContext(nullptr, stretched_alpha.get(), 0, 0, w, h, &mapped_dst, cover.source_alpha,
                                 0, 0, 0, 0, &from, kRopCopy))
      return false;
    cover.source_alpha = stretched_alpha.get();
    cover.source_alpha_rect = area;
  }
  const CoverageSources sources = SourcesOf(cover);
  ScanlineCoverage cov;
  TileWalk walk(*c.plan.destination, area, kLockReadWrite);
  ScopedProgress scope(rs, 1, TileCount(walk));
  for (const TilePiece& g : walk) {
    c.cursor.destination_tile = g.tile;
    if (!RunPair(cov, stages, rs, g.rect, g.rect, sources)) return false;
    scope.Advance();
  }
  return walk.Succeeded();
}

bool BlitNearestRows(_tag_RS* rs, STRETCHBLITCONTEXT& c) {
  const BlitPlan& plan = c.plan;
  BlitCursor& at = c.cursor;
  _rimage* const dst = plan.destination;
  _rimage* const src = plan.source;
  const std::int32_t bits = plan.working_bits;
  at.Start(plan, false);
  c.buffers.scaled_row.reset(RIPCreateImageEx(plan.working_type, plan.final_destination_width, 1, 0, 0,
                                              kImageStorageOneBlock, nullptr, 0));
  if (!c.buffers.scaled_row) return false;
  const std::uint8_t* scaled = c.buffers.scaled_row->tiles[0][0].data;
  const std::int64_t b = bits / 8;
  std::vector<std::int32_t> columns(std::size_t(plan.final_destination_width));
  GroupGather gather;
  gather.row.columns = columns.data();
  gather.row.bytes = std::int32_t(b);
  gather.row.count = plan.final_destination_width;
  gather.chunks.resize(NearestChunkCount(gather.row));
  gather.row.chunks = gather.chunks.data();
  const NearestRepeatFn repeat =
      NearestRepeatFor(ActiveSimdLevel(), std::int64_t(plan.final_destination_width) * b *
                                              (plan.final_area.top - plan.final_area.bottom + 1));

  bool ok = true;
  {
    TileWalk walk(*dst, plan.final_area, kLockWrite);
    RowProgress progress(rs, TileCount(walk));
    for (const TilePiece& g : walk) {
      at.destination_sub_rect = g.rect;
      at.cached_source_row = -1;  // the group's left edge and width change the scaled row
      if (!LogRectToLargestDevRectRem(at.group_source_rect, nullptr, *plan.own_rs, g.rect)) {
        ok = false;
        break;
      }
      const std::size_t n = std::size_t(g.Width() * b);
      std::int32_t first = 0;
      ok = NearestColumns(c, g.rect, columns.data(), first);
      gather.row.count = g.Width();
      gather.planned_for = -1;
      std::int32_t previous = INT32_MIN;
      for (std::int32_t y = g.rect.bottom; ok && y <= g.rect.top; ++y) {
        std::int32_t sy = 0;
        ok = LogCoordToDevCoord(sy, nullptr, nullptr, *plan.own_rs, y, 1);
        if (!ok) break;
        sy = std::clamp(sy, 0, src->height - 1);
        // Rows that repeat a source row repeat the destination row below; others are gathered
        // straight from the source row, or made through the row scaler where the row crosses
        // tiles or is one colour.
        if (sy == previous) {
          repeat(g.Row(y), g.Row(y - 1), n);
        } else if (!GatherRow(*src, first, sy, gather, g.Row(y))) {
          ok = ScaledSourceRow(&c, y);
          if (ok) std::memcpy(g.Row(y), scaled, n);
        }
        previous = sy;
      }
      if (!ok || !progress.Advance()) {
        ok = false;
        break;
      }
    }
    ok = walk.Succeeded() && ok;
  }
  EndBlitRows(&c);
  return ok;
}

}  // namespace rip
