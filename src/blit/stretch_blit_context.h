// The working state of one stretch blit or transparency blit, made at the start of the call
// and destroyed at its end, and the set-up that picks its row pipeline. The state is three
// records: the plan, made whole before the context and held const by it (what is drawn, the
// working type, its converters and kernels, how the source is scaled and read); the cursor,
// which the paths and the row stages move over the tiles, holding everything that changes from
// segment to segment (the converters' and kernels' bit offsets among it); and the buffers the
// stages work in, each held by its owner.
//
// A destination segment goes: source pixels (read directly, through the source-to-working
// converter, from a nearest-scaled row or resampled) -> destination pixels (used in place or
// converted into the working type) -> the working type's raster-operation kernel, plain or
// with a coverage row -> converted back into the destination.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "blit/nearest_gather.h"
#include "blit/row_scalers.h"
#include "color/row_converters.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "platform/allocation.h"
#include "resample/resample_context.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/rows.h"
#include "rip/tiles.h"
#include "rop/alpha_composite.h"
#include "rop/kernel_types.h"

namespace rip {

// Parts of the mode word (BLITMODE) that the blits take apart.
inline constexpr std::uint32_t kBlitFlagBits = 0x1F0000u;
inline constexpr std::uint32_t kBlitChannelBits = 0xFF000000u;

// How the source is scaled onto the destination.
enum class BlitScaling : std::uint8_t {
  kNone,      // the sizes agree: one source pixel a destination pixel
  kNearest,   // nearest neighbour, through the row scaler
  kFiltered,  // the resampler with the plan's filter
};

// Whether the code reads the source; one that ignores it is never handed source pixels.
enum class SourceUse : std::uint8_t { kRead, kIgnored };

// Whether the source's alpha image goes with it into the resampler.
enum class SourceAlpha : std::uint8_t { kNone, kResampled };

// Whether the kernels take a coverage row (from alpha images or the opacity).
enum class CoverageUse : std::uint8_t { kNone, kRow };

// Whether a mask lends coverage, so that the row iterator hands over a row's segments one by one.
enum class MaskUse : std::uint8_t { kNone, kSegments };

// Whether source and destination pixels meet in a working type through converters, or are
// worked where they lie.
enum class Conversion : std::uint8_t { kNone, kWorkingType };

// The row stage that draws a destination row segment.
enum class BlitRowStage : std::uint8_t {
  kConverted,      // segment by segment, through the working type where the plan converts
  kCoverage,       // in place, with a coverage row
  kWholeRectRop,   // in place, whole rectangles of a tile pair
  kWholeRectCopy,  // the same for a plain copy
};

// How a blit is drawn: through the row stages, or, for a nearest stretch of compatible images
// with nothing to merge, by gathering each destination row from one source row.
enum class BlitRoad : std::uint8_t { kRowStages, kNearestCopy };

// Channel mode between channels of two widths; the source channel goes through the source
// working row first.
enum class ChannelWidth : std::uint8_t {
  kSame,
  kWiden,   // 8 to 16 bits, the byte repeated (x 257)
  kNarrow,  // 16 to 8 bits, the high byte kept
};

// One converter of the pipeline with the state set up for it; null: no conversion at this
// point. The cursor carries the copy of the state that a segment hands it; its row lives in
// the context's buffers.
struct BlitConverter {
  RowConverter convert = nullptr;
  ROWCONVERTSTATE state{};
};

struct STRETCHBLITCONTEXT;

// The source pixels of one segment of the converting stage, in the working type.
struct SegmentSource {
  const std::uint8_t* pixels = nullptr;
  std::int32_t bit_offset = 0;
};
// Reads the source of destination pixels x .. x + count - 1 of row y into `out`, which comes
// holding the kernel's destination (what a code that ignores the source is handed); false on
// failure.
using SegmentSourceReader = bool (*)(STRETCHBLITCONTEXT& ctx, std::int32_t x, std::int32_t y,
                                     std::int32_t count, SegmentSource& out);

struct ResampleContextDeleter {
  void operator()(RESAMPLECONTEXT* context) const noexcept { DestroyResampleContext(context); }
};
using ResampleContextHandle = std::unique_ptr<RESAMPLECONTEXT, ResampleContextDeleter>;

// What only the transparency blits use, fixed for the call: the two transparency images with
// their whole rectangles, and the compositing entries.
struct TransparencyPlan {
  _rimage* source = nullptr;  // or null
  _rimage* destination = nullptr;
  RRECT source_rect{};
  RRECT destination_rect{};
  AlphaRowEntry plain_composite = nullptr;
  AlphaMaskedRowEntry masked_composite = nullptr;
};

// What one blit does: the images and the mapping, the working type with its converters and
// kernels, and how the source is scaled and read. MapBlit and PlanBlit make it, and the
// context takes it whole and holds it const: the paths and the row stages only read it.
struct BlitPlan {
  _rimage* source = nullptr;
  _rimage* destination = nullptr;
  RenderStateHandle own_rs;  // maps destination (logical) to source (device)

  RRECT source_rect{};  // the mapping
  RRECT destination_rect{};
  RRECT final_source_rect{};  // after clipping
  RRECT final_area{};
  std::int32_t source_width = 0, source_height = 0;
  std::int32_t destination_width = 0, destination_height = 0;
  std::int32_t final_source_width = 0;
  std::int32_t final_destination_width = 0;

  Conversion conversion = Conversion::kNone;
  BlitConverter source_to_working;
  BlitConverter destination_to_working;
  BlitConverter working_to_destination;
  std::int32_t working_bits = 0;
  IMAGETYPE working_type{};

  // The kernels' first argument as set up; the cursor carries the copy whose two bit offsets
  // follow the segment.
  ROPROWARGS kernel_args{};
  const RopRowKernelPair* kernel_pair = nullptr;
  RopRowKernel plain_kernel = nullptr;
  RopRowCoverageKernel coverage_kernel = nullptr;

  BlitScaling scaling = BlitScaling::kNone;
  RowScaler row_scaler = nullptr;
  ResampleContextHandle resample;
  SegmentSourceReader read_source = nullptr;  // BlitConvertedRow's source, by ChooseSegmentSource
  BlitRowStage row_stage = BlitRowStage::kConverted;

  CoverageUse coverage = CoverageUse::kNone;
  MaskUse masked = MaskUse::kNone;
  SourceUse source_use = SourceUse::kRead;
  bool source_is_destination = false;
  std::int32_t source_channel_offset = 0;
  std::int32_t destination_channel_offset = 0;
  ChannelWidth channel_width = ChannelWidth::kSame;

  TransparencyPlan transparency;

  bool Scaled() const { return scaling != BlitScaling::kNone; }
  bool Converts() const { return conversion == Conversion::kWorkingType; }
  bool Covered() const { return coverage == CoverageUse::kRow; }
  bool Masked() const { return masked == MaskUse::kSegments; }
  bool SourceIgnored() const { return source_use == SourceUse::kIgnored; }
};

// Where the row stages stand: the tiles under the current segment with their current rows,
// the parts of the current tile pair, what the nearest-scaled row holds, and the converters'
// states and kernels' arguments as the current segment has them.
struct BlitCursor {
  // Takes the plan's converter states and kernel arguments, and whether the path lets a solid
  // source tile be read as its colour; each path calls it before its first row.
  void Start(const BlitPlan& plan, bool solid_source) noexcept {
    source_to_working = plan.source_to_working.state;
    destination_to_working = plan.destination_to_working.state;
    working_to_destination = plan.working_to_destination.state;
    kernel_args = plan.kernel_args;
    solid_source_allowed = solid_source;
  }

  ROWCONVERTSTATE source_to_working{};
  ROWCONVERTSTATE destination_to_working{};
  ROWCONVERTSTATE working_to_destination{};
  ROPROWARGS kernel_args{};
  bool solid_source_allowed = false;  // a solid source tile is locked for its colour

  TILE* source_tile = nullptr;
  TILE* destination_tile = nullptr;
  std::uint8_t* source_row = nullptr;  // null while a solid source tile is used as a colour
  std::uint8_t* destination_row = nullptr;
  RRECT source_sub_rect{};       // the source part of the current tile pair
  RRECT destination_sub_rect{};  // the destination part of the current tile pair
  std::uint8_t solid_source_pixel[8] = {};

  RRECT group_source_rect{};  // the source under the current destination group (nearest)
  std::int32_t cached_source_row = -1;
  bool scaled_row_ready = false;

  // Transparency blits: the transparency images' tiles and rows.
  TILE* source_transparency_tile = nullptr;
  TILE* destination_transparency_tile = nullptr;
  std::uint8_t* source_transparency_row = nullptr;
  std::uint8_t* destination_transparency_row = nullptr;
};

// The nearest gather of the converted source rows of one group: each output pixel's source
// column by the stepping rule and the windows of the vector path, with what they were made for.
struct ConvertedGather {
  MallocPtr<std::int32_t> columns;  // final_destination_width entries
  MallocPtr<NearestChunk> chunks;
  NearestRow row{};
  std::int64_t error = -1;           // the first pixel's error term
  std::int64_t readable = -1;        // the bytes of the converted row that the chunks may read
  NearestGatherFn gather = nullptr;  // the path of the record in force when they were made
};

// The rows a blit works in, made by the first Begin stage that needs them and freed by the
// End stage (or with the context).
struct BlitBuffers {
  MallocPtr<std::uint8_t> source_working;  // working_size bytes each
  MallocPtr<std::uint8_t> destination_working;
  std::int32_t working_size = 0;
  MallocPtr<std::uint8_t> second_source;  // transparency blits: the code's result for a segment
  ImageHandle scaled_row;                 // one-row image of the working type
  ConvertedGather gather;

  // The working rows of `size` bytes unless they are there; false without memory.
  bool ReserveWorkingRows(std::int64_t size) noexcept;
  // The second source of `size` bytes unless it is there; false without memory or for a
  // size past 2^31 - 1.
  bool ReserveSecondSource(std::int64_t size) noexcept;
  void Free() noexcept;
};

// The working state of one blit.
struct STRETCHBLITCONTEXT {
  explicit STRETCHBLITCONTEXT(BlitPlan&& made) noexcept : plan(std::move(made)) {}

  const BlitPlan plan;
  BlitCursor cursor;
  BlitBuffers buffers;
};

// Whether the image's pixels lie in storage the library owns, where the bytes between rows
// are its own to touch (a host's buffer, or a header over one, is not).
inline bool LibraryOwnsStorage(const _rimage& image) {
  return image.memory_type == kMemoryTiled || image.memory_type == kMemoryOwnedBlock ||
         image.memory_type == kMemorySharedTiles;
}

// The first part of the plan of a blit of `src_rect` of `src` onto `dst_rect` of `dst`: the
// images, the mapping and the area, which is clipped in place. `flags` are the mode word's
// bits 16 to 20. False on failure, and when nothing is left to draw, which sets *nothing_left.
bool MapBlit(BlitPlan& plan, _rimage* dst, RRECT* area, const RRECT* dst_rect, _rimage* src,
             const RRECT* src_rect, std::uint32_t flags, bool* nothing_left) noexcept;
// Frees the context with its render state, resample context and any buffer still held.
void DestroyStretchBlitContext(STRETCHBLITCONTEXT* ctx) noexcept;

struct BlitContextDeleter {
  void operator()(STRETCHBLITCONTEXT* ctx) const noexcept { DestroyStretchBlitContext(ctx); }
};
using BlitContextHandle = std::unique_ptr<STRETCHBLITCONTEXT, BlitContextDeleter>;

// The context that runs a finished plan, which it takes; null without memory.
BlitContextHandle MakeBlitContext(BlitPlan&& plan) noexcept;
// The row stages the context's plan chose, each handed the context.
ROWCALLBACKS BlitRowStages(STRETCHBLITCONTEXT& ctx) noexcept;

// What the caller has decided about a blit before its plan is made: the code and channel
// mode, how the source is scaled and read, and where coverage comes from.
struct BlitRequest {
  std::uint32_t code = 0;
  std::uint32_t channel_bits = 0;
  BlitScaling scaling = BlitScaling::kNone;
  STRETCHMODE filter = kStretchNearest;
  SourceAlpha source_alpha = SourceAlpha::kNone;
  SourceUse source_use = SourceUse::kRead;
  CoverageUse coverage = CoverageUse::kNone;
  MaskUse masked = MaskUse::kNone;
  BlitRoad road = BlitRoad::kRowStages;
  // A transparency blit's transparency images (the source's may be null), the destination's
  // null for a stretch blit. The plan then holds them with their compositing entries; its
  // kernels are the code's plain kernel alone, none for a plain copy, and a colour context that
  // a converter needs is required.
  _rimage* source_transparency = nullptr;
  _rimage* destination_transparency = nullptr;
  const _tag_RS* rs = nullptr;  // its colour context and CMYK-to-RGB mode

  bool Transparency() const { return destination_transparency != nullptr; }
};

// What making a plan came to.
enum class BlitPlanResult : std::uint8_t {
  kReady,
  kNotDrawable,  // the combination cannot be drawn: nothing is, and that is no failure
  kFailed,
};

// Makes the rest of a mapped plan for `request`: kernels, converters, the row stage, the
// source reader and, for a scaled source, the resample context (whose making may throw
// std::bad_alloc to the caller's door); for the nearest copy, the working type and the row
// scaler alone. The plan stays as it is from then on.
BlitPlanResult PlanBlit(BlitPlan& plan, const BlitRequest& request);

// Picks kernels, converters, the row stage and the converting stage's source reader for
// `code` (and channel mode), PlanBlit's first step; the scaling, whether the source is read,
// the coverage and whether a mask lends it are in the plan before. False when the
// combination cannot be drawn.
bool SetUpBlitPipeline(BlitPlan& plan, std::uint32_t code, std::uint32_t channel_bits) noexcept;
// Hands the kernels and converters the colour context of `rs` (null, or without one of its
// own: the library's) and its CMYK-to-RGB mode; false when there is no context at all, which
// only the ink and Lab converters need.
bool SetBlitColorContext(BlitPlan& plan, const _tag_RS* rs) noexcept;
// The same palette, or the same entry count with the same three bytes in every entry.
bool SamePaletteEntries(const RPALETTE* a, const RPALETTE* b) noexcept;
// Source pixels x0..x1 of row y into the source working row, in the working type.
bool ReadConvertedSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y, std::int32_t x0,
                            std::int32_t x1) noexcept;
// Makes (or keeps) the nearest-scaled source row for destination row y.
bool ScaledSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y) noexcept;

// The source reader of BlitConvertedRow for the plan: none for a code that ignores the source,
// else straight from the source tile, through the source converter, from the nearest-scaled
// row or resampled.
void ChooseSegmentSource(BlitPlan& plan) noexcept;

// The images' palettes into the cursor's converter states, at the start of a run of rows.
void SetConverterPalettes(STRETCHBLITCONTEXT& ctx) noexcept;

// The stretch blit's row stages; ctx is the STRETCHBLITCONTEXT.
std::int32_t BeginConvertedRows(void* ctx, const RRECT* rect);
std::int32_t BeginDirectRows(void* ctx, const RRECT* rect);
void NextBlitRow(void* ctx);
std::int32_t BlitConvertedRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                              const std::uint8_t* coverage);
std::int32_t BlitCoverageRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                             const std::uint8_t* coverage);
std::int32_t BlitWholeRectRop(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                              const std::uint8_t* coverage);
std::int32_t BlitWholeRectCopy(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                               const std::uint8_t* coverage);
void EndBlitRows(void* ctx);

// One channel of `count` pixels, `step` bytes apart, into a packed row of the other width.
void ChangeChannelWidth(ChannelWidth change, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in,
                        std::int32_t step);

// The context behind the opaque pointer that the row iterator hands every stage.
inline STRETCHBLITCONTEXT& Ctx(void* ctx) { return *static_cast<STRETCHBLITCONTEXT*>(ctx); }

// The start of row y of a tile at its left edge; null for a tile without pixels (a solid
// tile locked for its colour).
inline std::uint8_t* RowAt(const TILE* tile, std::int32_t y) {
  if (!tile || !tile->data) return nullptr;
  return tile->data + std::int64_t(y - tile->rect.bottom) * tile->bytes_per_row;
}

// The byte holding pixel (x, y) of a tile whose pixels have `bits` each.
inline std::uint8_t* PixelAt(const TILE* tile, std::int32_t bits, std::int32_t x, std::int32_t y) {
  std::uint8_t* row = RowAt(tile, y);
  return row ? row + std::int64_t(x - tile->rect.left) * bits / 8 : nullptr;
}

}  // namespace rip
