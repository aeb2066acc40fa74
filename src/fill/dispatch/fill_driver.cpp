/*
 * Paints fountain fills into an image's tiles through a ramp of ready pixels. RenderFillByTiles
 * cuts the request down to the area that can be painted, then runs it as parallel pieces or in one
 * go; each piece sets up a FillContext of its own and walks its tiles. Within a tile the scanline
 * coverage calls DoFillRow, which asks the fountain for ramp indices or pixels and then stores,
 * converts or combines them. These steps share the context, so its set-up must finish before the
 * first row and no two tasks may use the same one.
 */
#include "fill/dispatch/fill_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "color/row_formats.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/progress_scope.h"
#include "core/saturate.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "rop/rop_paint.h"
#include "rop/scanline_coverage.h"
#include "rop/working_plan.h"
#include "tiles/tile_block.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

struct Working {
  COLORMODEL model;
  std::int32_t bytes;
};

// The model a working type's ramp is made in and the bytes of its pixel; none for a type
// without a colour model of its own or with pixels packed into bytes.
bool WorkingModelOf(IMAGETYPE type, Working& out) {
  const ImageTypeFacts* facts = FindImageType(type);
  if (!facts || !facts->WholeBytes() || facts->model == kColorModelNone ||
      facts->model == kColorModelPaletteIndex)
    return false;
  out = {facts->model, facts->byte_planes};
  return true;
}

// Paletted rows of 1 or 4 bits: indices unpacked into bytes and packed back, through the
// palette's RGB, a stretch of pixels at a time. Bits outside the run keep their values.
constexpr std::uint32_t kIndexChunk = 256;

template <int kBits>
void PackedIndicesToRgb(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                        const std::uint8_t* in) {
  std::uint8_t indices[kIndexChunk];
  std::int64_t bit = state->input_bit_offset;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kIndexChunk);
    // The leftmost pixel sits in the highest bits. At 4 bits a pixel, bit 20 lies in byte 2 with a
    // shift of 8 - 4 - 4 = 0, the low half.
    for (std::uint32_t i = 0; i < n; ++i, bit += kBits)
      indices[i] = std::uint8_t((in[bit >> 3] >> (8 - kBits - (bit & 7))) & ((1 << kBits) - 1));
    ExpandPal8RowToRgb24(out + std::size_t(done) * 3, indices, *state->input_palette, n);
    done += n;
  }
}

template <int kBits>
void RgbToPackedIndices(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                        const std::uint8_t* in) {
  std::uint8_t indices[kIndexChunk];
  std::int64_t bit = state->output_bit_offset;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kIndexChunk);
    MapRgbRowToPal8(indices, *state->output_palette, in + std::size_t(done) * 3, n);
    // Each byte is read, changed and written back, so neighbours in it survive. At 1 bit a pixel,
    // bit 10 lies in byte 1 with shift 8 - 1 - 2 = 5 and field 0x20.
    for (std::uint32_t i = 0; i < n; ++i, bit += kBits) {
      const int shift = 8 - kBits - int(bit & 7);
      const std::uint8_t field = std::uint8_t(((1 << kBits) - 1) << shift);
      std::uint8_t& b = out[bit >> 3];
      b = std::uint8_t((b & ~field) | ((indices[i] << shift) & field));
    }
    done += n;
  }
}

// The working road of a paletted image of 1 or 4 bits a pixel: RGB, its indices unpacked on
// the way in and packed on the way out.
KernelRoad PackedIndexRoad(std::uint32_t bits) {
  KernelRoad road = OwnRoad(kImageRgb24, 24);
  road.converts = true;
  road.to_working = bits == 4 ? PackedIndicesToRgb<4> : PackedIndicesToRgb<1>;
  road.to_image = bits == 4 ? RgbToPackedIndices<4> : RgbToPackedIndices<1>;
  return road;
}

// Chooses the working type, the kernels and the converters of the image; false refuses. The
// ramp is worked out in a model of continuous values, so 1-bit and paletted images always
// convert.
bool ChooseWriters(FillContext& ctx) {
  _rimage& image = *ctx.image;
  const std::uint32_t bits = std::uint32_t(PixelBits(image));
  const bool paletted = image.type == kImagePaletted;
  if (paletted && (!image.palette || image.palette->count <= 0)) return false;
  const bool convert = paletted || image.type == kImageBlackWhite1;
  // An image that must convert offers only the second road; the others offer their own format as
  // well.
  const std::optional<KernelRoad> roads[] = {
      convert ? std::nullopt : std::optional(OwnRoad(image.type, std::int32_t(bits))),
      paletted && bits < 8 ? std::optional(PackedIndexRoad(bits)) : PaintWorkingRoad(image)};
  const std::optional<WorkingPlan> plan = ChooseWorkingPlan(roads, KernelForm::kRow, ctx.code, !ctx.opaque);
  if (!plan) return false;
  ctx.kernels = plan->rows;
  ctx.working_type = plan->road.type;
  if (plan->road.converts) {
    ctx.conversion = true;
    ctx.to_working = plan->road.to_working;
    ctx.to_image = plan->road.to_image;
    for (ROWCONVERTSTATE* state : {&ctx.to_working_state, &ctx.to_image_state}) {
      *state = ROWCONVERTSTATE{};
      state->input_palette = state->output_palette = image.palette;
      state->conversion_flag = 1;
      state->color_info = ctx.info;
    }
  }
  Working working;
  if (!WorkingModelOf(ctx.working_type, working)) return false;
  ctx.model = working.model;
  ctx.working_bytes = working.bytes;
  ctx.args = ROPROWARGS{};
  ctx.args.source_step = ctx.args.destination_step = working.bytes;
  ctx.args.channel_count = working.bytes;
  ctx.args.color_info = ctx.info;
  if (!ctx.conversion) ctx.args.source_palette = ctx.args.destination_palette = image.palette;
  // `direct` lets the fountain write straight into the tile, and `no_read` lets converted pixels
  // overwrite it unread. Both need a copy at full opacity, because no kernel runs on these roads
  // to combine old and new.
  ctx.direct = !ctx.conversion && ctx.code == kRopCopy && ctx.opaque;
  ctx.no_read = ctx.conversion && ctx.code == kRopCopy && ctx.opaque;
  return true;
}

// The ramp as working pixels, one after another.
void BuildPixelRamp(FillContext& ctx) {
  // Must run once the ramp has its final length, since indices are clamped to ctx.ramp but read
  // from ctx.pixel_ramp. Sixteen-bit components are stored low byte first, 0x1234 as 34 12; the
  // other models keep the low byte of each component.
  const std::size_t bytes = std::size_t(ctx.working_bytes);
  ctx.pixel_ramp.assign(ctx.ramp.size() * bytes, 0);
  for (std::size_t i = 0; i < ctx.ramp.size(); ++i) {
    std::uint8_t* p = ctx.pixel_ramp.data() + i * bytes;
    const RampEntry& e = ctx.ramp[i];
    if (ctx.model == kColorModelRgb48 || ctx.model == kColorModelGray16) {
      for (std::size_t k = 0; k < bytes / 2; ++k) {
        p[2 * k] = std::uint8_t(e.c[k]);
        p[2 * k + 1] = std::uint8_t(e.c[k] >> 8);
      }
    } else {
      for (std::size_t k = 0; k < bytes; ++k) p[k] = std::uint8_t(e.c[k]);
    }
  }
}

// Indices past the end take the last colour, so a fountain may overshoot without reading beyond
// the ramp. The ramp must not be empty, or `last` wraps round. The switch gives each memcpy a
// constant size.
void IndicesToPixels(const FillContext& ctx, const std::uint16_t* indices, std::int32_t count,
                     std::uint8_t* out) {
  const std::size_t last = ctx.ramp.size() - 1;
  const std::uint8_t* ramp = ctx.pixel_ramp.data();
  switch (ctx.working_bytes) {
    case 1:
      for (std::int32_t i = 0; i < count; ++i) out[i] = ramp[std::min<std::size_t>(indices[i], last)];
      break;
    case 2:
      for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(out + 2 * i, ramp + 2 * std::min<std::size_t>(indices[i], last), 2);
      break;
    case 3:
      for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(out + 3 * i, ramp + 3 * std::min<std::size_t>(indices[i], last), 3);
      break;
    case 4:
      for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(out + 4 * i, ramp + 4 * std::min<std::size_t>(indices[i], last), 4);
      break;
    default:
      for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(out + 6 * i, ramp + 6 * std::min<std::size_t>(indices[i], last), 6);
  }
}

// The hooks around a row have nothing to do, because DoFillRow notices a new row by its y.
std::int32_t BeginFillRows(void*, const RRECT*) { return 1; }
void NextFillRow(void*) {}
void EndFillRows(void*) {}

// Paints one run of pixels. The tile is locked at its first run, so a tile that gets no run is
// never locked; FillPart unlocks it when ctx.locked is set. Answering 0 stops the tile, which
// counts as a failure unless the tile was made solid.
std::int32_t DoFillRow(void* context, std::int32_t x, std::int32_t y, std::int32_t count,
                       const std::uint8_t* coverage) {
  FillContext& ctx = *static_cast<FillContext*>(context);
  if (count <= 0) return 1;
  if (!ctx.locked) {
    // A row number other than y makes the test further down call BeginRow for the first run too.
    ctx.current_row = y - 1;
    // BeginTile comes before the lock, so a fountain can give the tile a single colour through
    // SetTileToFillColor and answer false, and no row is painted.
    if (!ctx.fountain->BeginTile(ctx)) return 0;
    // A tile that is wholly overwritten needs no reading. Otherwise old pixels must be there,
    // either to be combined or to stay as they are outside the piece.
    if (!LockTileWithMode(ctx.tile, ctx.whole_tile ? kLockWrite : kLockReadWrite)) return 0;
    ctx.locked = true;
  }
  if (y != ctx.current_row) {
    ctx.fountain->BeginRow(ctx, y);
    ctx.current_row = y;
  }
  const TILE& tile = *ctx.tile;
  const std::int64_t bits = PixelBits(*ctx.image);
  // The distance from the tile's left edge in bits: 5 pixels in at 4 bits each gives 20, so byte 2
  // and bit 4 within it.
  const std::int64_t d = bits * (x - tile.rect.left);
  std::uint8_t* p = tile.data + std::int64_t(y - tile.rect.bottom) * tile.bytes_per_row + (d >> 3);
  const std::int32_t bit = std::int32_t(d & 7);
  std::uint8_t* pixels = ctx.direct ? p : ctx.working_row.data();
  if (ctx.index_mode) {
    ctx.fountain->WriteIndices(ctx, x, y, count, ctx.index_row.data());
    IndicesToPixels(ctx, ctx.index_row.data(), count, pixels);
  } else {
    ctx.fountain->WritePixels(ctx, x, y, count, pixels);
  }
  if (ctx.direct) return 1;
  const std::uint32_t n = std::uint32_t(count);
  if (ctx.no_read) {
    ctx.to_image_state.output_bit_offset = bit;
    ctx.to_image(&ctx.to_image_state, n, p, pixels);
    return 1;
  }
  std::uint8_t* dst = p;
  // Kernels combine in the working format, so a converting image has its old pixels brought into
  // the work row, combined there and stored back. That row starts on a byte, hence offset 0; `bit`
  // applies to the tile alone.
  if (ctx.conversion) {
    if (!ctx.paint.LoadWorkRow(p, bit, n)) return 0;
    dst = ctx.paint.work_row;
    ctx.args.destination_bit_offset = 0;
  } else {
    ctx.args.destination_bit_offset = bit;
  }
  if (coverage) {
    ctx.kernels->coverage(ctx.args, n, dst, pixels, coverage);
  } else {
    ctx.kernels->plain(ctx.args, n, dst, pixels);
  }
  if (ctx.conversion) ctx.paint.StoreWorkRow(p, bit, n);
  return 1;
}

}  // namespace

// The order matters: operation, opacity and colour context come before ChooseWriters, the model it
// picks before the fountain's set-up, and the ramp before its pixels. False refuses the fill, and
// the context is then incomplete.
bool SetUpFillContext(FillContext& ctx, _tag_RS* rs, _rimage* image, const RRECT& fill_rect,
                      const RRECT& area, const POINT* centre, const FILLSHAPE* shape) {
  const FILLMODE& fill = *rs->fill_mode;
  ctx.rs = rs;
  ctx.image = image;
  ctx.fill_rect = fill_rect;
  ctx.area = area;
  ctx.fill_width = std::int64_t(fill_rect.right) - fill_rect.left + 1;
  ctx.fill_height = std::int64_t(fill_rect.top) - fill_rect.bottom + 1;
  const ImageTypeFacts* facts = FindImageType(image->type);
  if (!facts) return false;
  ctx.tile_width = image->tile_width > 0 ? image->tile_width : facts->tile_width;
  ctx.tile_height = image->tile_height > 0 ? image->tile_height : facts->tile_height;
  ctx.smoothing = rs->antialias_mode != 0;
  ctx.shape = shape;
  ctx.kind = fill.kind;
  if (fill.color_count == 0 || fill.color_count > RIP_FILL_MAX_COLORS) return false;
  bool evenly = IsEvenlySpacedRamp(fill);
  if (ctx.kind == kFillKindConical) {
    // Conical colours are made with kind_value 0, on a copy so that the host's fill mode keeps its
    // own value.
    FILLMODE unpadded = fill;
    unpadded.kind_value = 0;
    ctx.colors = PaddedRampColors(unpadded, ctx.kind, evenly);
  } else {
    ctx.colors = PaddedRampColors(fill, ctx.kind, evenly);
  }
  ctx.steps = ctx.colors.steps;
  if (ctx.steps < 1 || ctx.steps > kMaxRampEntries) return false;
  // Brings the angle into 0 ... 359. As % keeps the sign of its left side, -30 stays -30 at first
  // and becomes 330 through the added turn.
  ctx.angle = std::int32_t(((std::int64_t(fill.angle) % 360) + 360) % 360);
  ctx.ramp_length = ctx.steps;
  // A centre passed in is already in image coordinates; one worked out from the offsets is
  // relative to the fill rectangle, so its lower-left corner is added.
  if (centre) {
    ctx.centre = *centre;
  } else {
    const POINT offset = FillCentreFromOffsets(fill, ctx.fill_width, ctx.fill_height);
    ctx.centre = POINT{SaturateCast<std::int32_t>(std::int64_t(offset.x) + fill_rect.left),
                       SaturateCast<std::int32_t>(std::int64_t(offset.y) + fill_rect.bottom)};
  }
  ctx.opaque = !image->mask && !image->alpha && (rs->opacity & 255) == 255;
  ctx.info = rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  const std::uint32_t code = rs->rop & kBlitRopMask;
  if (code >= std::uint32_t(kRopCodeCount)) return false;
  ctx.code = ROPCODE(code);
  ctx.plain_rop = code == kRopCopy || code == kRopInvertSource;
  if (!ChooseWriters(ctx)) return false;
  const FountainSetUp set_up = FountainSetUpOf(ctx.kind);
  if (!set_up) return false;
  const bool ok = set_up(ctx);
  if (!ok) return false;
  // The fountain's set-up may have built a ramp already; only an empty one is built here, in
  // forward order.
  if (ctx.ramp.empty() && !BuildFillRamp(ctx, false)) return false;
  BuildPixelRamp(ctx);
  // A run is no longer than the area or a tile is wide, so buffers of this length serve all tiles
  // of the walk.
  const std::size_t n =
      std::size_t(std::min<std::int64_t>(std::int64_t(area.right) - area.left + 1, ctx.tile_width));
  ctx.index_row.assign(n, 0);
  ctx.working_row.assign(n * std::size_t(ctx.working_bytes), 0);
  if (ctx.conversion) {
    ctx.paint.to_working = ctx.to_working;
    ctx.paint.to_image = ctx.to_image;
    ctx.paint.to_working_state = ctx.to_working_state;
    ctx.paint.to_image_state = ctx.to_image_state;
    ctx.paint.working_bits = ctx.working_bytes * 8;
    ctx.paint.image_bits = PixelBits(*image);
    if (!ctx.paint.ReserveWorkRow(n)) return false;
  }
  return true;
}

namespace {

bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

}  // namespace

POINT FillCentreFromOffsets(const FILLMODE& fill_mode, std::int64_t width, std::int64_t height) {
  // -50 is the first pixel, 0 the middle and 50 the last. For size 200, 0 gives 50 * 200 / 100 =
  // 100; 50 is set apart because the formula would give 200, one past the end. Offset 100 gives
  // 300 and is held to 100 + 199 = 299, while -100 gives -100, before the rectangle.
  auto axis = [](std::int64_t p, std::int64_t size) {
    std::int64_t v;
    if (p == 50) {
      v = size - 1;
    } else if (p == -50) {
      v = 0;
    } else {
      v = (p + 50) * size / 100;
    }
    return SaturateCast<std::int32_t>(std::min(v, size / 2 + size - 1));
  };
  return POINT{axis(std::clamp(fill_mode.center_x_offset, -100, 100), width),
               axis(std::clamp(fill_mode.center_y_offset, -100, 100), height)};
}

// Multiples of 45 degrees get 1. Other angles are folded into 67.5 to 90 degrees, and the tangent
// there is rounded up: 30 becomes 60, then 75, whose tangent of about 3.73 gives 4.
std::int32_t FountainSubsteps(double angle) {
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  a = std::fmod(a, 90.0);
  if (a == 0 || a == 45) return 1;
  const double v = a >= 45 ? a : 90 - a;
  const double w = v >= 67.5 ? v : 135 - v;
  const double t = std::fabs(std::tan(w * M_PI / 180.0));
  // The negated comparison also sends a NaN to 64, the largest answer. At 89.5 degrees the tangent
  // is about 115, so that ends here too.
  if (!(t < 64)) return 64;
  return std::max(2, std::int32_t(std::ceil(t)));
}

// Leaves in ctx.ramp the plain colours or, with smoothing and at least 2 substeps, `length` steps
// of `substeps` entries each, passed through SmoothRamp. ctx.substeps may come back smaller, so it
// must be read after this call. If no ramp can be built, the former one stays.
bool BuildFillRamp(FillContext& ctx, bool reverse) {
  const std::uint32_t length = std::max<std::uint32_t>(ctx.ramp_length, 1);
  const bool expand = ctx.smoothing && ctx.substeps >= 2;
  const std::uint32_t count = expand ? std::min(ctx.steps, length) : ctx.steps;
  std::vector<RampEntry> ramp = BuildRampWithMidpoint(ctx.colors, count, ctx.model, reverse, ctx.info);
  if (ramp.empty()) return false;
  ctx.ramp = std::move(ramp);
  if (!expand) return true;
  std::int64_t total = std::int64_t(length) * ctx.substeps;
  // Substeps are cut until the expanded ramp fits the limit. If fewer than 2 would be left, the
  // ramp stays unexpanded and ctx.substeps becomes 1.
  if (total > std::int64_t(kMaxRampEntries)) {
    ctx.substeps = std::int32_t(kMaxRampEntries / length);
    if (ctx.substeps < 2) {
      ctx.substeps = 1;
      return true;
    }
    total = std::int64_t(length) * ctx.substeps;
  }
  std::vector<RampEntry> expanded;
  expanded.reserve(std::size_t(total));
  for (std::uint32_t k = 0; k < length; ++k) {
    // Spreads `count` colours over `length` steps: with 4 colours, 10 steps and 3 substeps, step 5
    // takes colour 5 * 4 / 10 = 2 and fills entries 15 to 17.
    const RampEntry e = ctx.ramp[std::size_t(std::uint64_t(k) * count / length)];
    expanded.insert(expanded.end(), std::size_t(ctx.substeps), e);
  }
  SmoothRamp(expanded, ctx.substeps, RampComponents(ctx.model));
  ctx.ramp = std::move(expanded);
  return true;
}

// Gives the whole tile one ramp colour in place of painted rows, so it suits only a piece that
// covers its tile, as ctx.whole_tile tells. False leaves ctx.tile_made_solid unset by this call.
bool SetTileToFillColor(FillContext& ctx, std::uint32_t index) {
  // Only codes that do not read the destination: the tile's own colour is not needed.
  if (!ctx.plain_rop || ctx.ramp.empty()) return false;
  const std::size_t bytes = std::size_t(ctx.working_bytes);
  std::uint8_t pixel[8] = {};
  std::memcpy(pixel, ctx.pixel_ramp.data() + std::min<std::size_t>(index, ctx.ramp.size() - 1) * bytes,
              bytes);
  // One run of the kernel over a zeroed destination gives the final pixel, since a plain code
  // yields the same whatever lay there.
  if (ctx.code != kRopCopy) {
    std::uint8_t out[8] = {};
    ctx.kernels->plain(ctx.args, 1, out, pixel);
    std::memcpy(pixel, out, bytes);
  }
  std::uint8_t image_pixel[8] = {};
  if (ctx.conversion) {
    ROWCONVERTSTATE state = ctx.to_image_state;
    state.output_bit_offset = 0;
    ctx.to_image(&state, 1, image_pixel, pixel);
  } else {
    std::memcpy(image_pixel, pixel, bytes);
  }
  const std::optional<CLR_COLORSPEC> spec =
      ColorSpecFromPixel(ctx.image->type, PixelBits(*ctx.image), image_pixel);
  if (!spec) return false;
  if (!RIPSetTileColor(ctx.tile, &*spec)) return false;
  // Tells FillPart that the tile stopped early because it is finished and not because it failed.
  ctx.tile_made_solid = true;
  return true;
}

namespace {

// Paints `area` of the fill, tile by tile, on a context of its own.
bool FillPart(_tag_RS* rs, _rimage* image, const RRECT& fill_rect, const RRECT& area, const POINT* centre,
              const FILLSHAPE* shape) {
  FillContext ctx;
  if (!SetUpFillContext(ctx, rs, image, fill_rect, area, centre, shape)) return false;
  const ROWCALLBACKS callbacks{&ctx, BeginFillRows, NextFillRow, DoFillRow, EndFillRows};
  CoverageSources sources;
  if (image->mask) sources.mask_a = image->mask, sources.mask_a_rect = &image->mask_rect;
  if (image->alpha) sources.alpha_a = image->alpha, sources.alpha_a_rect = &image->alpha_rect;
  // Tiles are walked unlocked, as DoFillRow takes the lock only after BeginTile has had its say.
  TileWalk walk(*image, area, kLockNone);
  ScopedProgress progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  bool ok = true;
  for (const TilePiece& piece : walk) {
    ctx.tile = piece.tile;
    ctx.rect = piece.rect;
    ctx.locked = false;
    ctx.tile_made_solid = false;
    ctx.whole_tile = ctx.opaque && ctx.plain_rop && SameRect(piece.rect, piece.tile->rect);
    ScanlineCoverage coverage;
    ok = coverage.Setup(rs, &callbacks, &piece.rect, nullptr, sources) && coverage.Run(rs);
    if (ctx.locked) {
      ctx.locked = false;
      // The unlock stands first in the condition so that it also runs after a failed tile; its own
      // failure counts as one.
      ok = RIPUnlockTile(ctx.tile) != 0 && ok;
    }
    if (!ok && ctx.tile_made_solid) ok = true;
    if (!ok) break;
    progress.Advance();
  }
  return walk.Succeeded() && ok;
}

// Below this many pixels a piece is not worth a thread.
constexpr std::int64_t kLeastPiecePixels = 1 << 16;

// What one task needs to call FillPart. The pointers are borrowed, so what they point to must
// outlive the task group.
struct FillPiece {
  const _tag_RS* caller;
  _rimage* image;
  RRECT fill_rect, area;
  const POINT* centre;
  const FILLSHAPE* shape;
};

std::int32_t FillPieceTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    const FillPiece& piece = *static_cast<const FillPiece*>(d->user_data);
    // The caller's settings on a copy that only this task reads, with the task's progress and
    // colour context; the copy owns nothing of the caller's.
    _tag_RS own = *piece.caller;
    own.progress = d->progress;
    own.progress_data = d->progress_data;
    own.color_info = MTGetAppColorInfo(d);
    if (FillPart(&own, piece.image, piece.fill_rect, piece.area, piece.centre, piece.shape)) return kTaskOk;
    // A failed piece makes the whole fill fail, so the rest of the group is told to stop.
    MTAbortTasks(d);
    return kTaskFailed;
  });
}

// Runs the fill as pieces cut on the image's tile edges along one axis, one task each, so that
// no two tasks write one tile (or, in one block, one row); pixels of under a byte are cut into
// rows only. Every piece sets up the same fountain over its own part. Dissolving draws its
// pixels from the thread's generator in the order of the tiles, so it stays on one task.
// Answers the group's status, or kTaskNoPool when the area makes one piece.
std::int32_t RunFillPieces(_tag_RS* rs, _rimage* image, const RRECT& fill_rect, const RRECT& area,
                           const POINT* centre, const FILLSHAPE* shape) {
  if ((rs->rop & kBlitRopMask) == kRopDissolve) return kTaskNoPool;
  const std::int64_t w = std::int64_t(area.right) - area.left + 1,
                     h = std::int64_t(area.top) - area.bottom + 1;
  const int wanted = std::min(SplitPieceCount(w * h, kLeastPiecePixels), kMostPieces);
  if (wanted < 2) return kTaskNoPool;
  RRECT parts[kMostPieces];
  const int count = CutAreaOnGrid(*image, area, wanted, PixelBits(*image) < 8, parts);
  if (count < 2) return kTaskNoPool;
  FillPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    const RRECT& part = parts[i];
    pieces[i] = {rs, image, fill_rect, part, centre, shape};
    const std::int64_t pixels =
        (std::int64_t(part.right) - part.left + 1) * (std::int64_t(part.top) - part.bottom + 1);
    // The cost is in units of 64 pixels and at least 1: 65536 pixels give 1025. The cap keeps the
    // sum over kMostPieces tasks within 32 bits.
    tasks[i] = {FillPieceTask, &pieces[i],
                std::uint32_t(std::min<std::int64_t>(pixels / 64 + 1, UINT32_MAX / kMostPieces))};
  }
  WAppColorInfo* info = rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  return RunTaskArray(count, tasks, rs->progress, rs->progress_data, kTaskOversubscribe, info);
}

}  // namespace

// Only the painted area is cut to the image, draw and clip rectangles. `fill_rect` goes on uncut,
// so a fountain reaching past the image keeps its layout. An empty area answers 1, as there is
// nothing to paint.
std::int32_t RenderFillByTiles(_tag_RS* rs, _rimage* image, const RRECT& fill_rect, const RRECT& draw_rect,
                               const POINT* centre, const FILLSHAPE* shape) {
  RRECT area{0, image->height - 1, image->width - 1, 0};
  if (!IntersectRect(area, fill_rect, area) || !IntersectRect(area, draw_rect, area) ||
      !IntersectRect(area, image->clip_rect, area))
    return 1;
  // kTaskNoPool leaves the area to a single FillPart on this thread; any other status is final.
  if (const std::int32_t status = RunFillPieces(rs, image, fill_rect, area, centre, shape);
      status != kTaskNoPool)
    return status == kTaskOk ? 1 : 0;
  return FillPart(rs, image, fill_rect, area, centre, shape) ? 1 : 0;
}

}  // namespace rip
