// The tile-walking fountain driver: the area of a fountain fill is walked tile by tile
// through the masked row iterator, the fountain kind writes one ramp index a pixel (or
// working pixels of its own), and the driver turns them into pixels of the image under the
// render state's ROP, opacity and the image's clip rectangle, mask and alpha image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "color/row_converters.h"
#include "core/fill_kinds.h"
#include "fill/dispatch/fill_ramp.h"
#include "rip/fill.h"
#include "rip/render_state.h"
#include "rop/kernel_types.h"
#include "rop/rop_paint.h"

namespace rip {

struct FillContext;

// One fountain kind. BeginTile sees each tile's part before its first row is painted and
// answers false when it has made the whole tile one colour itself; BeginRow sees each row
// of the part; WriteIndices writes `count` ramp indices for pixels x, x + 1, ... of row y.
// A kind that writes working pixels itself (index_mode false) does so in WritePixels.
class FountainKind {
 public:
  virtual ~FountainKind() = default;
  virtual bool BeginTile(FillContext&) { return true; }
  virtual void BeginRow(FillContext&, std::int32_t /*y*/) {}
  virtual void WriteIndices(FillContext&, std::int32_t x, std::int32_t y, std::int32_t count,
                            std::uint16_t* indices) = 0;
  virtual void WritePixels(FillContext&, std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*count*/,
                           std::uint8_t* /*pixels*/) {}
};

struct FillContext {
  _tag_RS* rs = nullptr;
  _rimage* image = nullptr;
  WAppColorInfo* info = nullptr;
  RampColors colors;  // the fill mode's colour list, padded
  FILLKIND kind = kFillKindNone;
  std::uint32_t steps = 0;
  std::int32_t angle = 0;  // whole degrees, 0 ... 359
  POINT centre{};
  const FILLSHAPE* shape = nullptr;
  RRECT fill_rect{};
  RRECT area{};  // the clipped area being painted
  RRECT rect{};  // the part of the current tile
  std::int64_t fill_width = 0, fill_height = 0;
  std::int32_t tile_width = 0, tile_height = 0;
  bool smoothing = false;
  std::int32_t substeps = 1;
  bool opaque = false;
  bool plain_rop = false;
  bool index_mode = true;
  bool tile_made_solid = false;
  ROPCODE code = kRopCopy;

  // The ramp, in the working model.
  std::vector<RampEntry> ramp;
  std::vector<std::uint8_t> pixel_ramp;  // the ramp as working pixels
  std::uint32_t ramp_length = 0;
  COLORMODEL model = kColorModelRgb;
  std::int32_t working_bytes = 3;
  IMAGETYPE working_type = kImageRgb24;

  // Writers.
  bool conversion = false;
  RowConverter to_image = nullptr;
  RowConverter to_working = nullptr;
  ROWCONVERTSTATE to_image_state{};
  ROWCONVERTSTATE to_working_state{};
  const RopRowKernelPair* kernels = nullptr;
  ROPROWARGS args{};
  bool direct = false;   // working pixels land in the tile: copy, opaque, no conversion
  bool no_read = false;  // the destination need not be read before the kernel

  std::unique_ptr<FountainKind> fountain;

  // Per call scratch, one tile wide.
  std::vector<std::uint16_t> index_row;
  std::vector<std::uint8_t> working_row;
  RopPaint paint;  // its work row holds the image's pixels in working form

  // The tile being painted.
  TILE* tile = nullptr;
  bool locked = false;
  bool whole_tile = false;
  std::uint8_t* row = nullptr;
  std::int32_t current_row = 0;
};

// Builds the context's ramp of `ctx.steps` entries (or, smoothing, of the ramp length times
// the sub-steps, box-filtered); false when the ramp cannot be built.
bool BuildFillRamp(FillContext& ctx, bool reverse);

// The sub-steps of a smooth linear or rectangular fountain whose bands run along `angle`
// degrees: 1 to 64.
std::int32_t FountainSubsteps(double angle);

// Turns the current tile into one colour, ramp entry `index` combined with the tile's own
// colour under the ROP; false when it cannot, and the tile is then painted as usual.
bool SetTileToFillColor(FillContext& ctx, std::uint32_t index);

// The set-ups of the kinds (fountains/): each installs its fountain and builds the ramp; false
// refuses.
bool SetUpLinearFountain(FillContext& ctx);
bool SetUpRectEdgesFountain(FillContext& ctx);
bool SetUpRectCentredFountain(FillContext& ctx);
bool SetUpRadialFountain(FillContext& ctx);
bool SetUpConicalFountain(FillContext& ctx);

using FountainSetUp = bool (*)(FillContext&);

// The set-up of every kind whose road is the fountain driver (core/fill_kinds.h).
struct FountainSetUpRow {
  FILLKIND kind;
  FountainSetUp set_up;
};
inline constexpr FountainSetUpRow kFountainSetUps[] = {
    {kFillKindLinear, SetUpLinearFountain},       {kFillKindRadial, SetUpRadialFountain},
    {kFillKindRectEdges, SetUpRectEdgesFountain}, {kFillKindRectCentred, SetUpRectCentredFountain},
    {kFillKindConical, SetUpConicalFountain},
};

// The set-up of `kind`, or null for a kind that is no fountain.
constexpr FountainSetUp FountainSetUpOf(FILLKIND kind) {
  for (const FountainSetUpRow& row : kFountainSetUps) {
    if (row.kind == kind) return row.set_up;
  }
  return nullptr;
}

// The two tables agree: a kind has a set-up here exactly when its road is the fountain driver.
constexpr bool HasFountainSetUp(FILLKIND kind) {
  for (const FountainSetUpRow& row : kFountainSetUps) {
    if (row.kind == kind) return true;
  }
  return false;
}
constexpr bool FountainSetUpsMatchTheKinds() {
  for (const FillKindFacts& facts : kFillKinds) {
    if ((facts.road == FillRoad::kFountain) != HasFountainSetUp(facts.kind)) return false;
  }
  for (const FountainSetUpRow& row : kFountainSetUps) {
    const auto named = [&](const FillKindFacts& facts) {
      return facts.kind == row.kind && facts.road == FillRoad::kFountain;
    };
    if (std::none_of(std::begin(kFillKinds), std::end(kFillKinds), named)) return false;
  }
  return true;
}
static_assert(FountainSetUpsMatchTheKinds());

// Fills the context for a fountain of the render state's fill mode over `area`, which lies
// inside `fill_rect`: the ramp, the writers and the kind. False refuses the fill.
bool SetUpFillContext(FillContext& ctx, _tag_RS* rs, _rimage* image, const RRECT& fill_rect,
                      const RRECT& area, const POINT* centre, const FILLSHAPE* shape);

// Paints the fountain of the render state's fill mode over `draw_rect` ∩ `fill_rect` ∩ the
// image and its clip rectangle. 1 on success or when nothing is to be painted, 0 on refusal,
// failure or abort.
std::int32_t RenderFillByTiles(_tag_RS* rs, _rimage* image, const RRECT& fill_rect, const RRECT& draw_rect,
                               const POINT* centre, const FILLSHAPE* shape);

// The centre relative to the fill rectangle's lower-left corner from the percent offsets.
POINT FillCentreFromOffsets(const FILLMODE& fill_mode, std::int64_t width, std::int64_t height);

}  // namespace rip
