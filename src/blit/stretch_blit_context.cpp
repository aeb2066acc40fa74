// Making, clipping and destroying the blit context, and choosing its pipeline: kernels,
// converters, row stages and the row scaler.
#include "blit/stretch_blit_context.h"

#include <algorithm>
#include <cstring>

#include "core/color_info_registry.h"
#include "core/image_types.h"
#include "core/mapping.h"
#include "platform/allocation.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/pixels.h"
#include "rop/working_plan.h"
#include "tiles/image_storage.h"
#include "tiles/tile_manager.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

bool Wide(IMAGETYPE type) { return type == kImageRgb48 || type == kImageCmyk64 || type == kImageGray16; }

bool GrayLike(IMAGETYPE type) { return type == kImageGray8 || type == kImageSoftMask8; }

std::int32_t Span(std::int32_t lo, std::int32_t hi) { return std::int32_t(std::int64_t(hi) - lo + 1); }

// A mask that the row iterator can read: one with run-length data.
bool HasMask(const _rimage& image) { return image.mask && image.mask->data; }

// Pixels (x0 .. x1, y) of one source tile into the working row at `out`.
bool ConvertTileSegment(STRETCHBLITCONTEXT& ctx, TILE* tile, std::int32_t x0, std::int32_t x1, std::int32_t y,
                        std::uint8_t* out) {
  const BlitPlan& plan = ctx.plan;
  const _rimage& src = *plan.source;
  const std::int32_t bits = PixelBits(src);
  const std::uint32_t count = std::uint32_t(x1 - x0 + 1);
  const RowConverter convert = plan.source_to_working.convert;
  ROWCONVERTSTATE& state = ctx.cursor.source_to_working;
  const std::uint32_t mode = src.type == kImageCmyk64 ? kLockRead : kLockColorSpecRead;
  if (!LockTileWithMode(tile, mode)) return false;
  bool ok = true;
  if (const CLR_COLORSPEC* color = mode == kLockColorSpecRead ? RIPGetTileColor(tile) : nullptr) {
    // One source pixel of the tile's colour through the same converter as its pixels would
    // go, so that a solid tile reads exactly as its expanded pixels.
    std::uint8_t pixel[8] = {};
    if (color->model == kColorModelPaletteIndex) {
      pixel[0] = color->components.bytes[0];
    } else if (color->model == kColorModelBlackWhite) {
      pixel[0] = color->components.value ? 0xFF : 0;
    } else if (!RIPGetPixelFromColorSpec(pixel, color)) {
      ok = false;
    }
    if (ok) {
      const std::int32_t wbytes = plan.working_bits / 8;
      state.input_bit_offset = 0;
      convert(&state, 1, out, pixel);
      for (std::uint32_t i = 1; i < count; ++i)
        std::memcpy(out + std::int64_t(i) * wbytes, out, std::size_t(wbytes));
    }
  } else {
    const std::int64_t at = std::int64_t(x0 - tile->rect.left) * bits;
    const std::uint8_t* in = tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row + at / 8;
    state.input_bit_offset = std::int32_t(at % 8);
    convert(&state, count, out, in);
  }
  return RIPUnlockTile(tile) != 0 && ok;
}

}  // namespace

bool MapBlit(BlitPlan& plan, _rimage* dst, RRECT* area, const RRECT* dst_rect, _rimage* src,
             const RRECT* src_rect, std::uint32_t flags, bool* nothing_left) noexcept {
  *nothing_left = false;
  plan.source = src;
  plan.destination = dst;
  plan.source_is_destination = src == dst;
  plan.own_rs.reset(RIPCreateRS());
  if (!plan.own_rs) return false;
  RIPSetContextMap(plan.own_rs.get(), src_rect, dst_rect, 0);
  plan.source_rect = *src_rect;
  plan.destination_rect = *dst_rect;
  plan.source_width = Span(src_rect->left, src_rect->right);
  plan.source_height = Span(src_rect->bottom, src_rect->top);
  plan.destination_width = Span(dst_rect->left, dst_rect->right);
  plan.destination_height = Span(dst_rect->bottom, dst_rect->top);

  auto nothing = [&] {
    *nothing_left = true;
    return false;
  };
  RRECT a = *area;
  if (!IntersectRect(a, *dst_rect, a) || !IntersectRect(a, dst->clip_rect, a)) return nothing();
  RRECT source_clip{0, src->height - 1, src->width - 1, 0};
  if (!IntersectRect(source_clip, *src_rect, source_clip) ||
      !IntersectRect(source_clip, src->clip_rect, source_clip))
    return nothing();
  if (!(flags & kBlitIgnoreDestinationMask) && HasMask(*dst) && !IntersectRect(a, dst->mask_rect, a))
    return nothing();
  if (!(flags & kBlitIgnoreDestinationAlpha) && dst->alpha && !IntersectRect(a, dst->alpha_rect, a))
    return nothing();
  if ((flags & kBlitUseSourceMask) && HasMask(*src) &&
      !IntersectRect(source_clip, src->mask_rect, source_clip))
    return nothing();
  if ((flags & kBlitUseSourceAlpha) && src->alpha &&
      !IntersectRect(source_clip, src->alpha_rect, source_clip))
    return nothing();
  RRECT inner;
  if (!DevRectToInnerLogRect(inner, *plan.own_rs, source_clip) || !IntersectRect(a, inner, a))
    return nothing();
  *area = a;
  plan.final_area = a;
  if (!LogRectToLargestDevRectRem(plan.final_source_rect, nullptr, *plan.own_rs, a)) return false;
  plan.final_source_width = Span(plan.final_source_rect.left, plan.final_source_rect.right);
  plan.final_destination_width = Span(a.left, a.right);
  return true;
}

void DestroyStretchBlitContext(STRETCHBLITCONTEXT* ctx) noexcept { delete ctx; }

BlitContextHandle MakeBlitContext(BlitPlan&& plan) noexcept {
  return BlitContextHandle(TryMakeUnique<STRETCHBLITCONTEXT>(std::move(plan)).release());
}

ROWCALLBACKS BlitRowStages(STRETCHBLITCONTEXT& ctx) noexcept {
  switch (ctx.plan.row_stage) {
    case BlitRowStage::kCoverage:
      return ROWCALLBACKS{&ctx, BeginDirectRows, NextBlitRow, BlitCoverageRow, EndBlitRows};
    case BlitRowStage::kWholeRectRop:
      return ROWCALLBACKS{&ctx, BeginDirectRows, nullptr, BlitWholeRectRop, nullptr};
    case BlitRowStage::kWholeRectCopy:
      return ROWCALLBACKS{&ctx, BeginDirectRows, nullptr, BlitWholeRectCopy, nullptr};
    case BlitRowStage::kConverted:
      break;
  }
  return ROWCALLBACKS{&ctx, BeginConvertedRows, NextBlitRow, BlitConvertedRow, EndBlitRows};
}

bool BlitBuffers::ReserveWorkingRows(std::int64_t size) noexcept {
  if (source_working) return true;
  working_size = std::int32_t(std::min<std::int64_t>(size, INT32_MAX));
  source_working.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(working_size))));
  destination_working.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(working_size))));
  return source_working && destination_working;
}

bool BlitBuffers::ReserveSecondSource(std::int64_t size) noexcept {
  if (second_source) return true;
  if (size < 1 || size > INT32_MAX) return false;
  second_source.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(size))));
  return second_source != nullptr;
}

void BlitBuffers::Free() noexcept {
  scaled_row.reset();
  source_working.reset();
  destination_working.reset();
  second_source.reset();
  gather = ConvertedGather{};
}

bool SetBlitColorContext(BlitPlan& plan, const _tag_RS* rs) noexcept {
  WAppColorInfo* info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  const std::uint32_t flag = rs ? std::uint32_t(rs->cmyk_to_rgb_mode) : 1u;
  plan.kernel_args.color_info = info;
  for (BlitConverter* conv :
       {&plan.source_to_working, &plan.destination_to_working, &plan.working_to_destination}) {
    conv->state.color_info = info;
    conv->state.conversion_flag = flag;
  }
  return info != nullptr;
}

bool SamePaletteEntries(const RPALETTE* a, const RPALETTE* b) noexcept {
  if (a == b) return true;
  if (!a || !b || a->count != b->count) return false;
  for (std::int32_t i = 0; i < a->count; ++i) {
    const RPALETTEENTRY& x = a->entries[i];
    const RPALETTEENTRY& y = b->entries[i];
    if (x.red != y.red || x.green != y.green || x.blue != y.blue) return false;
  }
  return true;
}

namespace {

// The kernel pair and the working type of a channel-mode blit; false for channels the images
// do not have.
bool SetUpChannels(BlitPlan& plan, std::uint32_t code, std::uint32_t channel_bits,
                   const RopRowKernelPair*& pair) {
  _rimage& src = *plan.source;
  _rimage& dst = *plan.destination;
  const std::int32_t src_bits = PixelBits(src), dst_bits = PixelBits(dst);
  ROPROWARGS& args = plan.kernel_args;
  std::int32_t so = std::int32_t(channel_bits >> kBlitSourceChannelShift) - 1;
  std::int32_t dof = std::int32_t((channel_bits >> kBlitDestinationChannelShift) & kBlitChannelFieldMask) - 1;
  const bool src_wide = Wide(src.type), dst_wide = Wide(dst.type);
  if (src_wide) so *= 2;
  if (dst_wide) dof *= 2;
  // Channels are whole bytes: images of under a byte a pixel have none.
  if (src_bits % 8 || dst_bits % 8) return false;
  if (so < 0 || so * 8 >= src_bits || dof < 0 || dof * 8 >= dst_bits) return false;
  plan.source_channel_offset = so;
  plan.destination_channel_offset = dof;
  plan.conversion = Conversion::kNone;
  plan.working_type = src.type == kImagePaletted ? kImageGray8 : src.type;
  plan.working_bits = src_bits;
  // A channel of the other width is widened (x 257) or narrowed (the high byte) first, and
  // the destination's width decides the kernel, so that nothing is written past a pixel.
  if (src_wide != dst_wide) {
    plan.channel_width = dst_wide ? ChannelWidth::kWiden : ChannelWidth::kNarrow;
    args.source_step = dst_wide ? 2 : 1;
  }
  pair = &(dst_wide ? Channel16RopRowKernels() : ChannelRopRowKernels())[code];
  args.channel_count = dst_wide ? 2 : 1;
  return true;
}

// The converters of a working road, with the images' palettes.
void SetUpBlitConverters(BlitPlan& plan, const KernelRoad& road) {
  plan.source_to_working.convert = road.source_to_working;
  plan.destination_to_working.convert = road.to_working;
  plan.working_to_destination.convert = road.to_image;
  plan.working_type = road.type;
  plan.working_bits = road.bits;
  plan.source_to_working.state.input_palette = plan.source->palette;
  plan.destination_to_working.state.input_palette = plan.destination->palette;
  plan.working_to_destination.state.output_palette = plan.destination->palette;
}

// The kernel pair of a blit on whole pixels, and whether it converts through a working type.
bool SetUpPixels(BlitPlan& plan, std::uint32_t code, const RopRowKernelPair*& pair) {
  _rimage& src = *plan.source;
  _rimage& dst = *plan.destination;
  ROPROWARGS& args = plan.kernel_args;
  plan.source_channel_offset = plan.destination_channel_offset = 0;
  // Pixels of two types meet in a working type; so do indices that scaling, coverage or
  // another palette would not keep.
  bool convert = src.type != dst.type && !(GrayLike(src.type) && GrayLike(dst.type));
  if (dst.type == kImagePaletted && (plan.scaling == BlitScaling::kFiltered || plan.Covered() ||
                                     !SamePaletteEntries(src.palette, dst.palette)))
    convert = true;
  const std::optional<PixelFamily> source_family = BlitFamily(src.type), family = BlitFamily(dst.type);
  const std::optional<KernelRoad> roads[] = {
      convert ? std::nullopt : std::optional(OwnRoad(dst.type, PixelBits(dst))),
      source_family && family ? std::optional(BlitWorkingRoad(*source_family, *family)) : std::nullopt};
  const std::optional<WorkingPlan> chosen = ChooseWorkingPlan(roads, KernelForm::kRow, code, plan.Covered());
  if (!chosen) return false;
  pair = chosen->rows;
  plan.conversion = chosen->road.converts ? Conversion::kWorkingType : Conversion::kNone;
  if (plan.Converts()) {
    SetUpBlitConverters(plan, chosen->road);
    args.source_step = args.destination_step = (plan.working_bits + 7) / 8;
  } else {
    plan.working_type = src.type == kImagePaletted ? kImageGray8 : src.type;
    plan.working_bits = PixelBits(src);
  }
  args.channel_count = plan.working_bits / 8;
  return true;
}

// Only ink and Lab conversions go through a colour-management context.
bool NeedsColorContext(IMAGETYPE type) {
  return type == kImageCmyk32 || type == kImageCmyk64 || type == kImageLab24;
}

// The nearest row scaler of the working type; a 1-bit one always scales by nearest neighbour.
bool ChooseRowScaler(BlitPlan& plan) {
  if (plan.working_type == kImageBlackWhite1) {
    plan.row_scaler = ScaleRowNearest1;
    plan.scaling = BlitScaling::kNearest;
  } else if (HasChannelSamples(plan.working_type)) {
    plan.row_scaler = RowScalerForBits(std::uint32_t(plan.working_bits));
  } else {
    return false;
  }
  return plan.row_scaler != nullptr;
}

}  // namespace

bool SetUpBlitPipeline(BlitPlan& plan, std::uint32_t code, std::uint32_t channel_bits) noexcept {
  _rimage& src = *plan.source;
  _rimage& dst = *plan.destination;
  ROPROWARGS& args = plan.kernel_args;
  args.source_palette = RIPGetPalette(&src);
  args.destination_palette = RIPGetPalette(&dst);
  args.source_step = (PixelBits(src) + 7) / 8;
  args.destination_step = (PixelBits(dst) + 7) / 8;
  plan.channel_width = ChannelWidth::kSame;
  const RopRowKernelPair* pair = nullptr;
  if (channel_bits ? !SetUpChannels(plan, code, channel_bits, pair) : !SetUpPixels(plan, code, pair))
    return false;
  // A slot that is missing for the form the blit will call cannot be drawn.
  if (!pair || !pair->plain || (plan.Covered() && !pair->coverage)) return false;
  plan.kernel_pair = pair;

  // Segments that a mask cuts out of a rectangle without a coverage row take the converting
  // stage too, which works segment by segment.
  if (plan.Scaled() || plan.Converts() || plan.channel_width != ChannelWidth::kSame ||
      src.type == kImageBlackWhite1 || dst.type == kImageBlackWhite1 || (plan.Masked() && !plan.Covered())) {
    plan.row_stage = BlitRowStage::kConverted;
  } else if (plan.Covered()) {
    plan.row_stage = BlitRowStage::kCoverage;
  } else {
    plan.row_stage =
        code == kRopCopy && !channel_bits ? BlitRowStage::kWholeRectCopy : BlitRowStage::kWholeRectRop;
  }
  if (plan.Scaled() && !ChooseRowScaler(plan)) return false;
  ChooseSegmentSource(plan);
  return true;
}

namespace {

// The transparency images with their whole rectangles, and the compositing entry: by the
// destination's layout in channel mode, else by the working type; with the second source
// unless the code is a copy. False when the type has no entries.
bool PlanTransparency(BlitPlan& plan, const BlitRequest& request) noexcept {
  TransparencyPlan& t = plan.transparency;
  t.source = request.source_transparency;
  t.destination = request.destination_transparency;
  t.destination_rect = RRECT{0, t.destination->height - 1, t.destination->width - 1, 0};
  if (t.source) t.source_rect = RRECT{0, t.source->height - 1, t.source->width - 1, 0};
  const bool channel_mode = request.channel_bits != 0;
  const AlphaCompositeEntries* entries =
      FindAlphaCompositeEntries(channel_mode ? plan.destination->type : plan.working_type);
  if (!entries) return false;
  const bool second = request.code != kRopCopy && !channel_mode;
  t.plain_composite = second ? entries->plain : entries->plain_no_second;
  t.masked_composite = second ? entries->masked : entries->masked_no_second;
  return true;
}

// The nearest copy works in the destination's own type, with no converters or kernels: only
// the row scaler of its pixel size.
bool PlanNearestCopy(BlitPlan& plan) noexcept {
  const _rimage& dst = *plan.destination;
  const std::int32_t bits = PixelBits(dst);
  plan.kernel_args.source_step = plan.kernel_args.destination_step = bits / 8;
  plan.working_type = dst.type == kImagePaletted ? kImageGray8 : dst.type;
  plan.working_bits = bits;
  if (!HasChannelSamples(dst.type) && dst.type != kImagePaletted) return false;
  plan.row_scaler = RowScalerForBits(std::uint32_t(bits));
  return plan.row_scaler != nullptr;
}

}  // namespace

BlitPlanResult PlanBlit(BlitPlan& plan, const BlitRequest& request) {
  _rimage& src = *plan.source;
  plan.scaling = request.scaling;
  plan.source_use = request.source_use;
  plan.coverage = request.coverage;
  plan.masked = request.masked;
  if (request.road == BlitRoad::kNearestCopy)
    return PlanNearestCopy(plan) ? BlitPlanResult::kReady : BlitPlanResult::kFailed;
  if (!SetUpBlitPipeline(plan, request.code, request.channel_bits)) return BlitPlanResult::kNotDrawable;
  if (plan.Scaled() && !plan.SourceIgnored()) {
    RRECT r{0, src.height - 1, src.width - 1, 0};
    const bool alpha = request.source_alpha == SourceAlpha::kResampled && src.alpha;
    if (alpha && !IntersectRect(r, src.alpha_rect, r)) return BlitPlanResult::kFailed;
    if (!IntersectRect(r, plan.source_rect, r) || !IntersectRect(r, src.clip_rect, r))
      return BlitPlanResult::kFailed;
    const STRETCHMODE filter = plan.scaling == BlitScaling::kFiltered ? request.filter : kStretchNearest;
    RESAMPLECONTEXT* resample = nullptr;
    const bool made = CreateResampleContext(&resample, &src, &r, alpha ? src.alpha : nullptr,
                                            alpha ? &src.alpha_rect : nullptr, std::int32_t(filter), true,
                                            nullptr, plan.working_type) == 0;
    plan.resample.reset(resample);
    if (!made) return BlitPlanResult::kFailed;
  }
  // Grey, RGB and 1-bit conversions need no colour context: a missing one stops only the
  // converters that would read it.
  if (plan.Converts() && !SetBlitColorContext(plan, request.rs) && request.Transparency() &&
      (NeedsColorContext(src.type) || NeedsColorContext(plan.destination->type) ||
       NeedsColorContext(plan.working_type)))
    return BlitPlanResult::kFailed;
  if (request.Transparency()) {
    plan.plain_kernel = request.code == kRopCopy && !request.channel_bits ? nullptr : plan.kernel_pair->plain;
    plan.coverage_kernel = nullptr;
    return PlanTransparency(plan, request) ? BlitPlanResult::kReady : BlitPlanResult::kFailed;
  }
  plan.plain_kernel = plan.kernel_pair->plain;
  plan.coverage_kernel = plan.kernel_pair->coverage;
  if (plan.Converts() && !plan.Covered() && (request.code == kRopCopy || request.code == kRopInvertSource))
    plan.destination_to_working.convert = nullptr;  // the destination is not read
  if (plan.SourceIgnored()) plan.source_to_working.convert = nullptr;
  return BlitPlanResult::kReady;
}

bool ReadConvertedSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y, std::int32_t x0,
                            std::int32_t x1) noexcept {
  const BlitPlan& plan = ctx->plan;
  _rimage& src = *plan.source;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, src.width - 1);
  if (x0 > x1 || y < 0 || y >= src.height) return false;
  ROWCONVERTSTATE& state = ctx->cursor.source_to_working;
  std::uint8_t* out = ctx->buffers.source_working.get();
  if (!plan.source_to_working.convert || !out) return false;
  state.input_bit_offset = state.output_bit_offset = 0;
  state.input_palette = src.palette;
  state.output_palette = nullptr;
  for (std::int32_t x = x0; x <= x1;) {
    TILE* tile = GetTileRecordAt(&src, x, y);
    if (!tile) return false;
    const std::int32_t end = std::min(x1, tile->rect.right);
    if (!ConvertTileSegment(*ctx, tile, x, end, y, out)) return false;
    out += std::int64_t(end - x + 1) * plan.working_bits / 8;
    x = end + 1;
  }
  return true;
}

}  // namespace rip
