// The stretch blit: its entry with the split into tasks, the order in which one blit decides
// what to do, the in-place inversion and the smooth stretch through a resampled temporary.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "blit/blit_paths.h"
#include "blit/packed_stand_in.h"
#include "blit/stretch_blit_context.h"
#include "color/row_formats.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_record.h"
#include "core/no_op.h"
#include "core/row_progress.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/blit.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/pixels.h"
#include "rip/resample.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The least piece of a split blit: smaller areas stay on the caller's thread. Half the least
// piece of plain byte work, since a blit often converts or weighs its pixels too.
constexpr std::int64_t kLeastPiecePixels = kLeastBytePiecePixels / 2;

// The filtered resampling without compositing, true on success: the one place that reads the
// export's answer (0 for success).
bool Resampled(_tag_RS* rs, _rimage* dst, const RRECT* dst_clip, const RRECT* dst_rect, _rimage* dst_alpha,
               const RRECT* dst_alpha_rect, _rimage* src, const RRECT* src_rect, _rimage* src_alpha,
               const RRECT* src_alpha_rect, std::int32_t filter) {
  return RIPResample(rs, dst, dst_clip, dst_rect, dst_alpha, dst_alpha_rect, src, src_rect, src_alpha,
                     src_alpha_rect, filter, 0) == 0;
}

// Everything one blit is asked to do, as the entry receives it.
struct BlitArgs {
  _tag_RS* rs;
  _rimage* dst;
  std::int32_t dx, dy, dw, dh;
  const RRECT* dst_rect;
  _rimage* src;
  std::int32_t sx, sy, sw, sh;
  const RRECT* src_rect;
  std::uint32_t mode;
};

std::int32_t Width(const RRECT& r) { return r.right - r.left + 1; }
std::int32_t Height(const RRECT& r) { return r.top - r.bottom + 1; }
bool Upright(const RRECT& r) { return r.left <= r.right && r.bottom <= r.top; }

// The mapping measures its rectangles in 32 bits: a side of more than 2^31 - 1 pixels is refused.
bool Measurable(const RRECT& r) {
  return std::int64_t(r.right) - r.left < INT32_MAX && std::int64_t(r.top) - r.bottom < INT32_MAX;
}

bool HasMask(const _rimage& image) { return image.mask && image.mask->data; }

// A palette the blit can read: at least one entry and a known type.
bool PaletteUsable(const _rimage* image) {
  const RPALETTE* p = image ? image->palette : nullptr;
  return !p || (p->count >= 1 && p->type >= kPaletteBlackWhite && p->type <= kPaletteStandard16);
}

// The pixels an operation may change: the image cut to its clip rectangle.
bool Changeable(const _rimage& image, RRECT& out) {
  return IntersectRect(RRECT{0, image.height - 1, image.width - 1, 0}, image.clip_rect, out);
}

// {x, y + h - 1, x + w - 1, y}, in 64 bits; false when it leaves the 32-bit grid.
bool RectFromNumbers(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, RRECT& out) {
  const std::int64_t right = std::int64_t(x) + w - 1, top = std::int64_t(y) + h - 1;
  if (right > INT32_MAX || top > INT32_MAX) return false;
  out = RRECT{x, std::int32_t(top), std::int32_t(right), y};
  return true;
}

// The mapping and the area: a rectangle the caller gives is used as it is, a missing one is
// made from the numbers, so that a split blit and an unsplit one map alike. False for a
// rectangle given upside down or one beyond the grid.
bool MappingRects(const BlitArgs& a, RRECT& dst_rect, RRECT& src_rect, RRECT& area) {
  if (!RectFromNumbers(a.dx, a.dy, a.dw, a.dh, area)) return false;
  if (a.dst_rect) {
    dst_rect = *a.dst_rect;
  } else {
    dst_rect = area;
  }
  if (a.src_rect) {
    src_rect = *a.src_rect;
  } else if (!RectFromNumbers(a.sx, a.sy, a.sw, a.sh, src_rect)) {
    return false;
  }
  return Upright(dst_rect) && Upright(src_rect);
}

BlitCoverageInputs CollectCoverage(const _rimage& dst, const _rimage& src, std::uint32_t flags) {
  BlitCoverageInputs c;
  if (!(flags & kBlitIgnoreDestinationMask) && HasMask(dst)) {
    c.destination_mask = dst.mask;
    c.destination_mask_rect = dst.mask_rect;
  }
  if (!(flags & kBlitIgnoreDestinationAlpha) && dst.alpha) {
    c.destination_alpha = dst.alpha;
    c.destination_alpha_rect = dst.alpha_rect;
  }
  if ((flags & kBlitUseSourceMask) && HasMask(src)) {
    c.source_mask = src.mask;
    c.source_mask_rect = src.mask_rect;
  }
  if ((flags & kBlitUseSourceAlpha) && src.alpha) {
    c.source_alpha = src.alpha;
    c.source_alpha_rect = src.alpha_rect;
  }
  return c;
}

bool AnyCoverage(const BlitCoverageInputs& c) {
  return c.destination_mask || c.destination_alpha || c.source_mask || c.source_alpha;
}

bool TileAligned(const _rimage& dst, const _rimage& src, const RRECT& dst_rect, const RRECT& src_rect) {
  if (dst.memory_type != kMemoryTiled || src.memory_type != kMemoryTiled) return false;
  if (dst.tile_width != src.tile_width || dst.tile_height != src.tile_height) return false;
  if (dst.tile_width < 1 || dst.tile_height < 1) return false;
  const std::int64_t ox = std::int64_t(dst_rect.left) - src_rect.left;
  const std::int64_t oy = std::int64_t(dst_rect.bottom) - src_rect.bottom;
  return ox % dst.tile_width == 0 && oy % dst.tile_height == 0;
}

// Every byte of the area complemented where it lies; a solid tile wholly inside stays solid
// with the complement of its colour.
bool InvertInPlace(_tag_RS* rs, _rimage& dst, const RRECT& area) {
  const std::int64_t b = PixelBits(dst) / 8;
  // Rows run on into one another only in storage the library owns.
  const bool owned = LibraryOwnsStorage(dst);
  TileWalk walk(dst, area, kLockNone);
  RowProgress progress(rs, std::uint32_t(std::max<std::int32_t>(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& piece : walk) {
    TILE* tile = piece.tile;
    const bool full_width = piece.Width() == tile->rect.right - tile->rect.left + 1;
    std::optional<ScopedTileLock> lock;
    lock.emplace(tile, kLockColorSpecWrite);
    if (!*lock) return false;
    if (const CLR_COLORSPEC* color = RIPGetTileColor(tile)) {
      if (full_width && piece.Height() == tile->rect.top - tile->rect.bottom + 1) {
        CLR_COLORSPEC spec = *color;
        std::uint8_t pixel[8] = {};
        if (!RIPGetPixelFromColorSpec(pixel, &spec)) return false;
        for (std::uint8_t& byte : pixel) byte = std::uint8_t(~byte);
        if (!RIPSetColorSpecFromPixelEx(&spec, pixel, dst.type) || !RIPSetTileColor(tile, &spec))
          return false;
        if (!lock->Unlock() || !progress.Advance()) return false;
        continue;
      }
      // Part of a solid tile changes: it needs its pixels.
      if (!lock->Unlock()) return false;
      lock.emplace(tile, kLockReadWrite);
      if (!*lock) return false;
    }
    const std::int64_t row_bytes = tile->bytes_per_row;
    std::uint8_t* start = piece.Row(piece.rect.bottom);
    const auto complement = [](std::uint8_t* p, std::int64_t n) {
      for (std::int64_t i = 0; i < n; ++i) p[i] = std::uint8_t(~p[i]);
    };
    if (full_width && owned) {
      complement(start, row_bytes * piece.Height());
    } else {
      for (std::int32_t r = 0; r < piece.Height(); ++r) complement(start + r * row_bytes, piece.Width() * b);
    }
    if (!lock->Unlock() || !progress.Advance()) return false;
  }
  return walk.Succeeded();
}

// One blit's decisions, in order; true when done or when there is nothing to do.
class Blit {
 public:
  explicit Blit(const BlitArgs& a) : a_(a) {}
  bool Run();

 private:
  bool EqualSizes();
  bool Stretch();
  bool SmoothThroughTemporary();
  bool NearestCopy();
  bool Pipeline(bool coverage_allowed);

  BlitArgs a_;
  _rimage* dst_ = nullptr;
  _rimage* src_ = nullptr;
  std::uint32_t opacity_ = 255, code_ = 0, channels_ = 0, flags_ = 0;
  RRECT dst_rect_{}, src_rect_{}, area_{};
  BlitPlan plan_;  // handed whole to the context that runs it
  BlitCoverageInputs cover_;
  BlitRequest request_;
};

bool Blit::Run() {
  opacity_ = a_.rs ? RIPGetOpacity(a_.rs) : 255;
  code_ = a_.mode & kBlitRopMask;
  channels_ = a_.mode & kBlitChannelBits;
  flags_ = a_.mode & kBlitFlagBits;
  if (code_ >= kRopNone || !PaletteUsable(a_.src) || !PaletteUsable(a_.dst)) return false;  // no such code
  if (a_.dw < 1 || a_.dh < 1 || opacity_ == 0 || code_ == kRopNothing35 || !a_.dst) return true;
  if (a_.src && !a_.src_rect && (a_.sw < 1 || a_.sh < 1)) return true;
  if (!a_.src) {
    // The destination is its own source, pixel for pixel.
    a_.src = a_.dst;
    a_.sx = a_.dx, a_.sy = a_.dy, a_.sw = a_.dw, a_.sh = a_.dh;
    a_.src_rect = a_.dst_rect;
  }
  dst_ = a_.dst;
  src_ = a_.src;
  if (src_->type == kImageFloat32 || dst_->type == kImageFloat32) return false;
  if (!MappingRects(a_, dst_rect_, src_rect_, area_)) return true;
  if (!Measurable(dst_rect_) || !Measurable(src_rect_)) return false;
  // Packed indices reach here only through their 8-bit stand-ins.
  if (PackedPaletted(*src_) || PackedPaletted(*dst_)) return false;
  bool nothing_left = false;
  if (!MapBlit(plan_, dst_, &area_, &dst_rect_, src_, &src_rect_, flags_, &nothing_left)) return nothing_left;
  cover_ = CollectCoverage(*dst_, *src_, flags_);
  request_.code = code_;
  request_.channel_bits = channels_;
  request_.rs = a_.rs;
  // A code that ignores the source never reads it, whatever the mapping.
  request_.source_use = code_ == kRopInvertDestination ? SourceUse::kIgnored : SourceUse::kRead;
  const bool same_size = dst_rect_.right - dst_rect_.left == src_rect_.right - src_rect_.left &&
                         dst_rect_.top - dst_rect_.bottom == src_rect_.top - src_rect_.bottom;
  return same_size ? EqualSizes() : Stretch();
}

bool Blit::EqualSizes() {
  const RRECT& fs = plan_.final_source_rect;
  if (!AnyCoverage(cover_) && opacity_ == 255) {
    if (code_ == kRopCopy && src_ != dst_ && !channels_) {
      const std::int32_t status =
          RIPFastBlit(dst_, area_.left, area_.bottom, Width(area_), Height(area_), src_, fs.left, fs.bottom);
      return status == kFastBlitOk;
    }
    if ((code_ == kRopInvertDestination || (code_ == kRopInvertSource && src_ == dst_)) && !channels_ &&
        dst_->type != kImagePaletted && ImageTypesCompatible(dst_, src_) && PixelBits(*dst_) % 8 == 0)
      return InvertInPlace(a_.rs, *dst_, area_);
  }
  request_.scaling = BlitScaling::kNone;
  return Pipeline(true);
}

bool Blit::Stretch() {
  const STRETCHMODE mode = a_.rs ? RIPGetStretchMode(a_.rs) : kStretchNearest;
  const bool smooth = mode != kStretchNearest;
  request_.source_alpha = src_->alpha && (flags_ & (kBlitUseSourceAlpha | kBlitSourceAlphaToResampler))
                              ? SourceAlpha::kResampled
                              : SourceAlpha::kNone;
  request_.scaling = smooth ? BlitScaling::kFiltered : BlitScaling::kNearest;
  request_.filter = mode;
  if (request_.source_use == SourceUse::kIgnored) {
    // Nothing of the source is scaled: the destination pixels of the area are worked alone.
    request_.scaling = BlitScaling::kNearest;
    return Pipeline(true);
  }
  if (ImageTypesCompatible(dst_, src_) && !AnyCoverage(cover_) && code_ == kRopCopy && !channels_ &&
      opacity_ == 255 && src_ != dst_ && !(smooth && dst_->type == kImagePaletted)) {
    if (smooth) {
      const bool alpha = request_.source_alpha == SourceAlpha::kResampled;
      return Resampled(a_.rs, dst_, &area_, &dst_rect_, nullptr, nullptr, src_, &src_rect_,
                       alpha ? src_->alpha : nullptr, alpha ? &src_->alpha_rect : nullptr,
                       std::int32_t(mode));
    }
    if (PixelBits(*dst_) % 8 == 0) return NearestCopy();
    return Pipeline(false);
  }
  if (!smooth || cover_.source_mask) return Pipeline(true);
  return SmoothThroughTemporary();
}

bool Blit::SmoothThroughTemporary() {
  const STRETCHMODE filter = RIPGetStretchMode(a_.rs);
  const std::int32_t w = Width(area_), h = Height(area_);
  ImageHandle temp(RIPCreateCompatibleImageEx(src_, w, h, kImageStorageTiled, nullptr, 0, nullptr));
  if (!temp) return false;
  RRECT temp_rect;
  RIPSetDevRectFromImage(&temp_rect, temp.get());
  // A missing alpha temporary stops here, before anything is resampled or drawn.
  ImageHandle temp_alpha;
  if (cover_.source_alpha) {
    CLR_COLORSPEC black{};
    black.model = kColorModelGray;
    black.format = kColorSpecFormat;
    temp_alpha.reset(RIPCreateImageEx2(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, &black, 0, nullptr));
    if (!temp_alpha) return false;
  }
  const RRECT moved{dst_rect_.left - area_.left, dst_rect_.top - area_.bottom, dst_rect_.right - area_.left,
                    dst_rect_.bottom - area_.bottom};
  const bool alpha = request_.source_alpha == SourceAlpha::kResampled;
  if (!Resampled(a_.rs, temp.get(), &temp_rect, &moved, temp_alpha.get(), temp_alpha ? &temp_rect : nullptr,
                 src_, &src_rect_, alpha ? src_->alpha : nullptr, alpha ? &src_->alpha_rect : nullptr,
                 std::int32_t(filter)))
    return false;
  if (temp_alpha) RIPSetAlpha(nullptr, nullptr, temp.get(), temp_alpha.get(), &temp_rect);
  const bool result = RIPStretchBlitInContext(a_.rs, dst_, area_.left, area_.bottom, w, h, nullptr,
                                              temp.get(), 0, 0, w, h, nullptr, a_.mode) != 0;
  // The alpha temporary is ours, not the image's: detached before either goes.
  RIPSetAlpha(nullptr, nullptr, temp.get(), nullptr, nullptr);
  return result;
}

bool Blit::NearestCopy() {
  request_.road = BlitRoad::kNearestCopy;
  if (PlanBlit(plan_, request_) != BlitPlanResult::kReady) return false;
  const BlitContextHandle ctx = MakeBlitContext(std::move(plan_));
  return ctx && BlitNearestRows(a_.rs, *ctx);
}

bool Blit::Pipeline(bool coverage_allowed) {
  request_.coverage = coverage_allowed && (cover_.source_alpha || cover_.destination_alpha || opacity_ != 255)
                          ? CoverageUse::kRow
                          : CoverageUse::kNone;
  request_.masked = cover_.source_mask || cover_.destination_mask ? MaskUse::kSegments : MaskUse::kNone;
  const BlitPlanResult planned = PlanBlit(plan_, request_);
  if (planned != BlitPlanResult::kReady) return planned == BlitPlanResult::kNotDrawable;
  const BlitContextHandle ctx = MakeBlitContext(std::move(plan_));
  if (!ctx) return false;
  const BlitPlan& plan = ctx->plan;
  const ROWCALLBACKS stages = BlitRowStages(*ctx);
  if (plan.kernel_pair->plain == NoOpSlot<RopRowKernel> &&
      (!plan.Covered() || plan.kernel_pair->coverage == NoOpSlot<RopRowCoverageKernel>))
    return true;
  const bool aligned = stages.DoRow == BlitWholeRectCopy && TileAligned(*dst_, *src_, dst_rect_, src_rect_);
  if (aligned && src_ == dst_ && dst_rect_.left == src_rect_.left && dst_rect_.bottom == src_rect_.bottom)
    return true;  // a copy onto itself
  const bool solid_code = code_ == kRopAnd || code_ == kRopXor || code_ == kRopInvertDestination ||
                          code_ == kRopInvertSource || code_ == kRopAdd || code_ == kRopSubtract;
  const bool solid_source =
      (src_->type == kImageGray8 || src_->type == kImageSoftMask8 || src_->type == kImageBlackWhite1) &&
      !src_->palette;
  const bool solid_path = !aligned && solid_code && solid_source && !cover_.source_mask &&
                          !cover_.destination_mask && !plan.Scaled() && !plan.Converts() && !plan.Covered() &&
                          !channels_ && TileAligned(*dst_, *src_, dst_rect_, src_rect_);
  bool ok;
  if (aligned) {
    ok = BlitAlignedTiles(stages, a_.rs, area_);
  } else if (solid_path) {
    ok = BlitSolidTiles(stages, a_.rs, area_, code_);
  } else if (!plan.Scaled()) {
    ok = BlitTilePairs(stages, a_.rs, area_, cover_);
  } else {
    ok = BlitStretchedTiles(stages, a_.rs, area_, cover_);
  }
  return ok;
}

// A packed paletted destination is drawn through its stand-in: the area's indices go in, the
// blit runs on the stand-in with the destination's clip, mask and alpha image, and the area
// comes back at the destination's depth, also when the blit stops part way, so that the
// destination keeps what was drawn as an 8-bit one would.
bool DoStretchBlit(const BlitArgs& a) {
  RRECT area, changeable, inside;
  if (!a.dst || !PackedPaletted(*a.dst) || a.dw < 1 || a.dh < 1 ||
      !RectFromNumbers(a.dx, a.dy, a.dw, a.dh, area) || !Changeable(*a.dst, changeable) ||
      !IntersectRect(area, changeable, inside))
    return Blit(a).Run();
  ImageHandle wide = Unpacked(*a.dst, inside);
  if (!wide) return false;
  const LentCoverage lent(*a.dst, *wide);
  BlitArgs b = a;
  b.dst = wide.get();
  if (!b.src || b.src == a.dst) b.src = wide.get();
  const bool drawn = Blit(b).Run();
  return CopyIndices(*wide, *a.dst, inside) && drawn;
}

// One piece of a split blit: the caller's arguments with the piece's area and the whole mapping.
struct BlitPiece {
  BlitArgs args;
  RRECT dst_rect, src_rect;
};

std::int32_t StretchBlitTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    BlitPiece& piece = *static_cast<BlitPiece*>(d->user_data);
    RenderStateHandle own(RIPCreateRS());
    if (!own) {
      MTAbortTasks(d);
      return kTaskFailed;
    }
    // Every field of the caller's state that the blit reads; the mapping is the blit's own.
    if (const _tag_RS* rs = piece.args.rs) {
      own->opacity = rs->opacity;
      own->stretch_mode = rs->stretch_mode;
      own->render_type = rs->render_type;
      own->dither_intensity = rs->dither_intensity;
      own->cmyk_to_rgb_mode = rs->cmyk_to_rgb_mode;
      own->run_scan = rs->run_scan;
    }
    own->progress = d->progress;
    own->progress_data = d->progress_data;
    own->color_info = MTGetAppColorInfo(d);
    BlitArgs a = piece.args;
    a.rs = own.get();
    a.dst_rect = &piece.dst_rect;
    a.src_rect = &piece.src_rect;
    if (!DoStretchBlit(a)) {
      MTAbortTasks(d);
      return kTaskFailed;
    }
    return kTaskOk;
  });
}

// Runs the blit as pieces, one task each, cut along one axis on the destination's tile edges so
// that no two tasks write one tile. Pixels of under a byte are cut into rows only. Answers the
// group's status, or kTaskNoPool when the area makes one piece or there is no pool.
std::int32_t RunPieces(const BlitArgs& a, const RRECT& dst_rect, const RRECT& src_rect) {
  const int wanted = BalancedPieceCount(std::int64_t(a.dw) * a.dh, kLeastPiecePixels);
  if (wanted < 2) return kTaskNoPool;
  std::int64_t bounds[kMostPieces + 1];
  const auto cut_rows = [&] { return CutOnGrid(a.dy, a.dh, CutStep(*a.dst, false), wanted, bounds); };
  const auto cut_columns = [&] { return CutOnGrid(a.dx, a.dw, CutStep(*a.dst, true), wanted, bounds); };
  const bool columns_allowed = PixelBits(*a.dst) >= 8;
  bool by_columns = columns_allowed && a.dw > a.dh;
  int count = by_columns ? cut_columns() : cut_rows();
  if (count < 2 && columns_allowed) {
    by_columns = !by_columns;
    count = by_columns ? cut_columns() : cut_rows();
  }
  if (count < 2) return kTaskNoPool;
  BlitPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    BlitPiece& piece = pieces[i];
    piece = {a, dst_rect, src_rect};
    piece.args.sx = piece.args.sy = piece.args.sw = piece.args.sh = 0;
    const auto from = std::int32_t(bounds[i]), length = std::int32_t(bounds[i + 1] - bounds[i]);
    if (by_columns) {
      piece.args.dx = from, piece.args.dw = length;
    } else {
      piece.args.dy = from, piece.args.dh = length;
    }
    tasks[i] = {StretchBlitTask, &piece, std::uint32_t(length)};
  }
  WAppColorInfo* info = a.rs && a.rs->color_info ? a.rs->color_info : GetDefaultAppColorInfo();
  return RunPieceTasks(count, tasks, a.rs ? a.rs->progress : nullptr, a.rs ? a.rs->progress_data : nullptr,
                       info);
}

bool ReadsSource(std::uint32_t code) { return code != kRopInvertDestination; }

// True when done or when there is nothing to do.
bool StretchBlitEntry(BlitArgs a, bool may_split) {
  if (!a.dst || a.dw < 1 || a.dh < 1) return DoStretchBlit(a);
  if (!a.src) {
    // The destination stands in for a missing source before any rectangle is made, so that
    // every piece of a split map as the whole would.
    a.src = a.dst;
    a.sx = a.dx, a.sy = a.dy, a.sw = a.dw, a.sh = a.dh;
    a.src_rect = a.dst_rect;
  }
  RRECT dst_rect, src_rect, area;
  if (!MappingRects(a, dst_rect, src_rect, area)) return DoStretchBlit(a);
  // An image drawn onto itself through another mapping reads from a copy taken before the
  // first pixel changes (its tiles shared until then), so overlapping rectangles give what
  // an untouched source would.
  ImageHandle untouched;
  const bool same_mapping = dst_rect.left == src_rect.left && dst_rect.right == src_rect.right &&
                            dst_rect.top == src_rect.top && dst_rect.bottom == src_rect.bottom;
  RRECT overlap;
  if (a.src == a.dst && ReadsSource(a.mode & kBlitRopMask) && !same_mapping &&
      IntersectRect(src_rect, area, overlap)) {
    untouched.reset(RIPDuplicateImage(a.src));
    if (!untouched) return false;
    untouched->clip_rect = a.src->clip_rect;
    a.src = untouched.get();
  }
  // A packed source is read through its 8-bit stand-in, made once for every piece. A source
  // that is still the destination is the destination's own stand-in (see DoStretchBlit).
  ImageHandle wide_source;
  std::optional<LentCoverage> lent;
  if (a.src != a.dst && PackedPaletted(*a.src)) {
    wide_source = Unpacked(*a.src, src_rect);
    if (!wide_source) return false;
    lent.emplace(*a.src, *wide_source);
    a.src = wide_source.get();
  }
  if (may_split) {
    const std::int32_t status = RunPieces(a, dst_rect, src_rect);
    if (status != kTaskNoPool) return status == kTaskOk;
    // Without a task pool (or with one piece) the whole runs here.
  }
  a.dst_rect = &dst_rect;
  a.src_rect = &src_rect;
  return DoStretchBlit(a);
}

}  // namespace

std::int32_t StretchBlitUnsplit(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                                std::int32_t dh, const RRECT* dst_rect, _rimage* src, std::int32_t sx,
                                std::int32_t sy, std::int32_t sw, std::int32_t sh, const RRECT* src_rect,
                                std::uint32_t mode) {
  return Door<std::int32_t>(0, [&] {
    return StretchBlitEntry(BlitArgs{rs, dst, dx, dy, dw, dh, dst_rect, src, sx, sy, sw, sh, src_rect, mode},
                            false)
               ? 1
               : 0;
  });
}

}  // namespace rip

extern "C" RIP_API int32_t RIPStretchBlitInContext(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy,
                                                   int32_t dw, int32_t dh, const RRECT* dst_rect,
                                                   _rimage* src, int32_t sx, int32_t sy, int32_t sw,
                                                   int32_t sh, const RRECT* src_rect, uint32_t mode) {
  return rip::Door<int32_t>(0, [&] {
    return rip::StretchBlitEntry(
               rip::BlitArgs{rs, dst, dx, dy, dw, dh, dst_rect, src, sx, sy, sw, sh, src_rect, mode}, true)
               ? 1
               : 0;
  });
}
