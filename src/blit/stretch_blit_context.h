// The working state of one stretch blit or transparency blit, made at the start of the call
// and destroyed at its end, and the set-up that picks its row pipeline.
//
// A destination segment goes: source pixels (read directly, through the source-to-working
// converter, from a nearest-scaled row or resampled) -> destination pixels (used in place or
// converted into the working type) -> the working type's raster-operation kernel, plain or
// with a coverage row -> converted back into the destination.
#pragma once

#include <cstdint>

#include "blit/row_scalers.h"
#include "color/row_converters.h"
#include "core/image_types.h"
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

// One converter of the pipeline with its state and, where it owns one, its output row.
struct BlitConverter {
  RowConverter convert = nullptr;  // null: no conversion at this point
  std::uint8_t* row = nullptr;     // owned working row (source and destination sides)
  ROWCONVERTSTATE state{};
};

struct STRETCHBLITCONTEXT {
  _rimage* source = nullptr;
  _rimage* destination = nullptr;
  _rimage* source_transparency = nullptr;       // transparency blits only
  _rimage* destination_transparency = nullptr;  // transparency blits only

  // Tiles under the current segment: source, destination, source and destination transparency.
  TILE* source_tile = nullptr;
  TILE* destination_tile = nullptr;
  TILE* source_transparency_tile = nullptr;
  TILE* destination_transparency_tile = nullptr;

  std::uint8_t* source_row = nullptr;  // null while a solid source tile is used as a colour
  std::uint8_t* destination_row = nullptr;
  std::uint8_t* source_transparency_row = nullptr;
  std::uint8_t* destination_transparency_row = nullptr;
  std::uint8_t* second_source = nullptr;  // owned: the raster operation's result for a segment

  ROPROWARGS kernel_args{};
  const RopRowKernelPair* kernel_pair = nullptr;
  RopRowKernel plain_kernel = nullptr;
  RopRowCoverageKernel coverage_kernel = nullptr;

  // Transparency blits: the compositing entries and the whole transparency rectangles.
  AlphaRowEntry plain_composite = nullptr;
  AlphaMaskedRowEntry masked_composite = nullptr;
  RRECT source_transparency_rect{};
  RRECT destination_transparency_rect{};

  RRECT source_sub_rect{};       // the source part of the current tile pair
  RRECT destination_sub_rect{};  // the destination part of the current tile pair

  bool conversion = false;
  BlitConverter source_to_working;
  BlitConverter destination_to_working;
  BlitConverter working_to_destination;  // its row is unused
  std::int32_t working_buffer_size = 0;
  std::int32_t working_bits = 0;
  std::int32_t destination_bits = 0;
  IMAGETYPE working_type{};

  bool scaling = false;
  std::int32_t scaling_mode = 0;  // 0 none, 1 nearest, otherwise the resampler's filter
  std::int32_t final_source_width = 0;
  std::int32_t final_destination_width = 0;
  _rimage* scaled_row = nullptr;  // owned one-row image of the working type
  std::int32_t cached_source_row = -1;
  RowScaler row_scaler = nullptr;
  RRECT group_source_rect{};
  bool scaled_row_ready = false;

  RRECT source_rect{};  // the mapping
  RRECT destination_rect{};
  RRECT final_source_rect{};  // after clipping
  RRECT final_area{};
  std::int32_t source_width = 0, source_height = 0;
  std::int32_t destination_width = 0, destination_height = 0;

  _tag_RS* own_rs = nullptr;  // owned: maps destination (logical) to source (device)
  bool use_source_alpha = false;
  bool coverage = false;
  std::int32_t source_channel_offset = 0;
  std::int32_t destination_channel_offset = 0;
  std::uint8_t solid_source_pixel[8] = {};
  bool solid_source_allowed = false;
  bool source_is_destination = false;
  // Channel mode between channels of two widths: 1 widens 8 to 16 bits, -1 keeps the high
  // byte; the source channel goes through the source working row first.
  std::int32_t channel_width_change = 0;
  bool source_unused = false;           // the code never reads the source
  RESAMPLECONTEXT* resample = nullptr;  // owned
};

// Whether the image's pixels lie in storage the library owns, where the bytes between rows
// are its own to touch (a host's buffer, or a header over one, is not).
inline bool LibraryOwnsStorage(const _rimage& image) {
  return image.memory_type == kMemoryTiled || image.memory_type == kMemoryOwnedBlock ||
         image.memory_type == kMemorySharedTiles;
}

// Makes the context for a blit of `src_rect` of `src` onto `dst_rect` of `dst`; `area` is
// clipped in place. `flags` are the mode word's bits 16 to 20. Null with *result 0 on
// failure, or 1 when nothing is left to draw.
STRETCHBLITCONTEXT* CreateStretchBlitContext(_rimage* dst, RRECT* area, const RRECT* dst_rect, _rimage* src,
                                             const RRECT* src_rect, std::uint32_t flags,
                                             std::int32_t* result) noexcept;
// Frees the context with its render state, resample context and any buffer still held.
void DestroyStretchBlitContext(STRETCHBLITCONTEXT* ctx) noexcept;

// Picks kernels, converters and stages for `code` (and channel mode); the scaling flag,
// scaling mode and coverage flag are set before. False when the combination cannot be drawn.
bool SetUpBlitPipeline(STRETCHBLITCONTEXT* ctx, ROWCALLBACKS* stages, std::uint32_t code,
                       std::uint32_t channel_bits) noexcept;
// The {plain, coverage} pair for `code` of a type's table, or null.
const RopRowKernelPair* FindRopRowKernels(IMAGETYPE type, std::uint32_t bits_per_pixel,
                                          std::uint32_t code) noexcept;
bool SetUpBlitConversion(_rimage* dst, _rimage* src, STRETCHBLITCONTEXT* ctx) noexcept;
// The same palette, or the same entry count with the same three bytes in every entry.
bool SamePaletteEntries(const RPALETTE* a, const RPALETTE* b) noexcept;
// Source pixels x0..x1 of row y into the source working row, in the working type.
bool ReadConvertedSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y, std::int32_t x0,
                            std::int32_t x1) noexcept;
// Makes (or keeps) the nearest-scaled source row for destination row y.
bool ScaledSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y) noexcept;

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

// One channel of `count` pixels, `step` bytes apart, into a packed row of the other width:
// widened by repeating the byte (x257) when `change` is positive, else cut to the high byte.
void ChangeChannelWidth(std::int32_t change, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in,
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
