// The fast fountain fill: a QDV_FOUNTAINFILL written as finished pixels straight into the
// tiles of a plain image, from a ramp of pixels in the image's own layout.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rip/color_info.h"
#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {

struct FountainContext;

// One kind of fast fountain: writes every pixel of `rect`, whose bottom-left pixel is at
// `pixels`, rows `bytes_per_row` apart upwards.
class FastFountainKind {
 public:
  virtual ~FastFountainKind() = default;
  virtual void RenderBlock(const FountainContext& ctx, const RRECT& rect, std::uint8_t* pixels,
                           std::int64_t bytes_per_row) const = 0;
};

struct FountainContext {
  _tag_RS* rs = nullptr;
  _rimage* image = nullptr;
  QDV_FOUNTAINFILL* fill = nullptr;
  RRECT draw{};  // the clip rectangle within the image
  std::uint32_t flags = 0;
  double start_x = 0, start_y = 0;  // start point or centre, device pixels
  double length = 1;
  double angle = 0;  // radians
  std::int32_t centre_x = 0, centre_y = 0;
  WAppColorInfo* info = nullptr;
  bool smooth = false;
  std::uint32_t subsamples = 1;
  std::uint32_t subsample_log2 = 0;
  COLORMODEL model = kColorModelRgb;
  std::int32_t bytes_per_pixel = 3;
  bool wide = false;  // 16-bit channels
  std::unique_ptr<FastFountainKind> kind;
};

// Ramp colours of a fountain: `steps` specifications from its first to its last colour, in
// `model` when given. False for an unknown blend, no colours, or a failed conversion.
bool MakeInterColorSpecs(const QDV_FOUNTAINFILL& fill, std::int32_t steps, std::vector<CLR_COLORSPEC>& specs,
                         const COLORMODEL* model, WAppColorInfo* info);

// Fills `count` pixels of `ramp`: entry j samples the fountain at from + j (to - from) / count,
// the last step reached at `length`; `reverse` runs the steps from last to first, `backwards`
// writes from the end. Smoothed over the context's sub-samples in smooth mode.
bool BuildFountainRamp(FountainContext& ctx, double length, double from, double to, std::uint32_t count,
                       std::uint8_t* ramp, bool reverse, bool backwards);
// The entries `first` to `first + size - 1` of that ramp alone (not backwards), byte for byte as
// the whole ramp holds them, for fills that read a short stretch of a long ramp.
bool BuildFountainRampPart(FountainContext& ctx, double length, double from, double to, std::uint32_t count,
                           std::uint32_t first, std::uint32_t size, std::uint8_t* ramp, bool reverse);

// The sub-sample count of an angle (radians), a power of two up to 64, and that of the
// radial kind for its far extents.
void SetAngleSubsamples(FountainContext& ctx, double angle);
void RoundSubsamplesToPow2(FountainContext& ctx, std::uint32_t count);

// The lines a linear or square fountain copies from: in smooth mode, when the angle asks for
// sub-samples, the ramp line and its copies shifted by i / n of an entry; else the line alone.
std::vector<std::vector<std::uint8_t>> PhaseRows(FountainContext& ctx, double angle,
                                                 std::vector<std::uint8_t> line);

// Writes `count` pixels of `bytes` each from `line` at entry `first` upwards through a column.
void WriteColumn(std::uint8_t* p, std::int64_t stride, const std::uint8_t* line, std::int32_t bytes,
                 std::int32_t count);

// The geometry and set-up of each kind; the set-up answers false when it cannot be made.
void GetLinearGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& object, FountainContext& ctx);
void GetRadialGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& object, FountainContext& ctx);
void GetConicalGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& object, FountainContext& ctx);
void GetSquareGeometry(const QDV_FOUNTAINFILL& fill, const RRECT& object, FountainContext& ctx);
bool SetUpFastLinearFountain(FountainContext& ctx);
bool SetUpFastRadialFountain(FountainContext& ctx);
bool SetUpFastConicalFountain(FountainContext& ctx);
bool SetUpFastSquareFountain(FountainContext& ctx);

// Rounds halves away from zero, into 32 bits.
std::int32_t RoundAway(double v);

}  // namespace rip
