#include "fill/fast/fast_fountain.h"

#include <algorithm>
#include <cmath>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/saturate.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/image.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

struct Served {
  IMAGETYPE type;
  COLORMODEL model;
  std::int32_t bytes;
  bool wide;
};

constexpr Served kServed[] = {
    {kImageRgb24, kColorModelRgb, 3, false},    {kImageCmyk32, kColorModelCmyk, 4, false},
    {kImageGray8, kColorModelGray, 1, false},   {kImageSoftMask8, kColorModelGray, 1, false},
    {kImageLab24, kColorModelLab, 3, false},    {kImageRgb48, kColorModelRgb48, 6, true},
    {kImageGray16, kColorModelGray16, 2, true},
};

// Every pixel of `part` of the drawing rectangle, one block a tile. The kinds only read the
// context while they render, so pieces of the rectangle may render at once.
bool RenderFountainPart(const FountainContext& ctx, const RRECT& part) {
  // Every pixel of the walked part is written, so tiles need not load their old pixels; a
  // single block holds pixels outside the part too, and keeps them.
  const std::uint32_t mode = ctx.image->memory_type == kMemoryTiled ? kLockWrite : kLockReadWrite;
  TileWalk walk(*ctx.image, part, mode);
  for (const TilePiece& piece : walk)
    ctx.kind->RenderBlock(ctx, piece.rect, piece.Row(piece.rect.bottom), piece.tile->bytes_per_row);
  return walk.Succeeded();
}

// Below this many pixels a piece is not worth a thread.
constexpr std::int64_t kLeastPiecePixels = 1 << 16;

struct FountainPiece {
  const FountainContext* ctx;
  RRECT part;
};

std::int32_t FountainPieceTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    const FountainPiece& piece = *static_cast<const FountainPiece*>(d->user_data);
    if (RenderFountainPart(*piece.ctx, piece.part)) return kTaskOk;
    MTAbortTasks(d);
    return kTaskFailed;
  });
}

// The drawing rectangle as pieces cut on the image's tile grid along its longer side, one task
// each, so that no two tasks write one tile (or, in one block, one row); every served type has
// whole-byte pixels. The whole on the caller's thread when it makes one piece.
bool RenderFountainTiles(const FountainContext& ctx) {
  const RRECT& r = ctx.draw;
  const std::int64_t w = std::int64_t(r.right) - r.left + 1, h = std::int64_t(r.top) - r.bottom + 1;
  const int wanted = std::min(SplitPieceCount(w * h, kLeastPiecePixels), kMostPieces);
  RRECT parts[kMostPieces];
  const int count = CutAreaOnGrid(*ctx.image, r, wanted, false, parts);
  if (count < 2) return RenderFountainPart(ctx, r);
  FountainPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    const RRECT& part = parts[i];
    pieces[i] = {&ctx, part};
    tasks[i] = {FountainPieceTask, &pieces[i], std::uint32_t(part.right - part.left + 1)};
  }
  const std::int32_t status = RunTaskArray(count, tasks, nullptr, nullptr, kTaskOversubscribe, nullptr);
  if (status == kTaskNoPool) return RenderFountainPart(ctx, r);
  return status == kTaskOk;
}

bool Refused(_tag_RS* rs, const QDV_FOUNTAINFILL* fill, _rimage* image, const RRECT* object,
             const RRECT* clip) {
  if (!fill || !image || !object || !clip) return true;
  if (image->mask || image->alpha) return true;
  if (rs && ((rs->rop & kBlitRopMask) != kRopCopy || (rs->opacity & 255) < 255)) return true;
  return fill->color_count <= 0 || fill->color_count > RIP_FOUNTAIN_MAX_COLORS;
}

std::int32_t FastFountainFill(_tag_RS* rs, QDV_FOUNTAINFILL* fill, _rimage* image, const RRECT* object,
                              const RRECT* clip, std::uint32_t flags, WAppColorInfo* color_info) {
  constexpr std::uint32_t kKnownFlags = kFountainSmooth | kFountainOwnBuilder | kFountainConvertDirect;
  if (Refused(rs, fill, image, object, clip) || (flags & ~kKnownFlags)) return 0;
  FountainContext ctx;
  const RRECT whole{0, image->height - 1, image->width - 1, 0};
  if (!IntersectRect(*clip, whole, ctx.draw)) return 0;
  ctx.info = color_info ? color_info : rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  if (!ctx.info) return 0;
  const Served* served = nullptr;
  for (const Served& s : kServed) {
    if (s.type == image->type) served = &s;
  }
  if (!served || !image->tiles) return 0;
  ctx.rs = rs;
  ctx.image = image;
  ctx.fill = fill;
  ctx.flags = flags | (rs && rs->antialias_mode != 0 ? std::uint32_t{kFountainSmooth} : 0u);
  ctx.smooth = (ctx.flags & kFountainSmooth) != 0;
  ctx.model = served->model;
  ctx.bytes_per_pixel = served->bytes;
  ctx.wide = served->wide;
  bool ok = false;
  switch (fill->kind) {
    case kFountainLinear:
      GetLinearGeometry(*fill, *object, ctx);
      ctx.length = std::max(ctx.length, 1.0);
      ok = SetUpFastLinearFountain(ctx);
      break;
    case kFountainRadial:
      GetRadialGeometry(*fill, *object, ctx);
      ctx.length = std::max(ctx.length, 1.0);
      ok = SetUpFastRadialFountain(ctx);
      break;
    case kFountainConical:
      GetConicalGeometry(*fill, *object, ctx);
      ok = SetUpFastConicalFountain(ctx);
      break;
    case kFountainSquare:
      GetSquareGeometry(*fill, *object, ctx);
      ctx.length = std::max(ctx.length, 1.0);
      ok = SetUpFastSquareFountain(ctx);
      break;
    default:
      return 0;
  }
  if (!ok) return 0;
  return RenderFountainTiles(ctx) ? 1 : 0;
}

}  // namespace

std::int32_t RoundAway(double v) { return RoundHalfAwayToInt(v); }

}  // namespace rip

extern "C" RIP_API int32_t RIPFastFountainFill(_tag_RS* rs, QDV_FOUNTAINFILL* fill, _rimage* image,
                                               const RRECT* object_rect, const RRECT* clip_rect,
                                               uint32_t flags, WAppColorInfo* color_info) {
  return rip::Door(
      0, [&] { return rip::FastFountainFill(rs, fill, image, object_rect, clip_rect, flags, color_info); });
}
