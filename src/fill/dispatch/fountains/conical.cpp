// The conical fountain: the colour of a pixel is read by its direction from the centre, the
// first colour at the start angle and the last opposite to it, alike on both sides. The
// smooth form averages the ramp over the directions that each pixel's square covers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fill/atan_table.h"
#include "fill/dispatch/fill_driver.h"

namespace rip {
namespace {

// Looks colours up by direction: SetUpConicalFountain fills the angle table once, WriteIndices
// reads it at one direction a pixel, and WritePixels averages ramp colours over the directions a
// pixel spans.
class ConicalFountain final : public FountainKind {
 public:
  std::vector<std::uint16_t> angles;  // kFullTurn + 1 entries, the last equal to the first
  std::int32_t units_per_step = 1;

  void WriteIndices(FillContext& ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                    std::uint16_t* indices) override {
    const std::int64_t dy = std::int64_t(y) - ctx.centre.y;
    for (std::int32_t i = 0; i < count; ++i)
      indices[i] = angles[std::size_t(TableDirection(std::int64_t(x) + i - ctx.centre.x, dy))];
  }

  void WritePixels(FillContext& ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                   std::uint8_t* pixels) override {
    // Coordinates are doubled so that half a pixel is the whole number 1.
    const std::int64_t yy = 2 * (std::int64_t(y) - ctx.centre.y);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t xx = 2 * (std::int64_t(x) + i - ctx.centre.x);
      std::int64_t sum[4] = {0, 0, 0, 0};
      std::int64_t samples = 0;
      std::int32_t from, to;
      // The span is taken across the pixel at right angles to its main direction from the centre,
      // and the ends swap with the side so that from leads to to in the same sense of rotation.
      if (std::llabs(yy) <= std::llabs(xx)) {
        // Only the centre pixel gets here with xx = 0; it sees every direction.
        if (xx == 0) {
          from = 0, to = kFullTurn;
        } else if (xx > 0) {
          from = TableDirection(xx, yy - 1), to = TableDirection(xx, yy + 1);
        } else {
          from = TableDirection(xx, yy + 1), to = TableDirection(xx, yy - 1);
        }
      } else if (yy > 0) {
        from = TableDirection(xx + 1, yy), to = TableDirection(xx - 1, yy);
      } else {
        from = TableDirection(xx - 1, yy), to = TableDirection(xx + 1, yy);
      }
      // The span crosses the table's end, so it is sampled in two parts that share one sum and one
      // sample count.
      if (from > to) {
        Sample(ctx, from, kFullTurn - from, sum, samples);
        Sample(ctx, 0, to, sum, samples);
      } else {
        Sample(ctx, from, to - from, sum, samples);
      }
      RampEntry e{};
      for (int c = 0; c < 4; ++c) e.c[c] = std::uint16_t(samples ? sum[c] / samples : 0);
      StoreEntry(ctx, e, pixels + std::size_t(i) * std::size_t(ctx.working_bytes));
    }
  }

 private:
  void Sample(FillContext& ctx, std::int32_t start, std::int32_t n, std::int64_t* sum,
              std::int64_t& samples) {
    std::int32_t count, spacing;
    // Short spans read every table unit, and an empty one still reads one. With units_per_step =
    // 90, a span of 100 takes 16 samples 6 apart, and a span of 450 takes 5 samples 90 apart.
    if (n < 32) {
      count = std::max(n, 1), spacing = 1;
    } else if (n < 4 * units_per_step) {
      count = 16, spacing = n / 16;
    } else {
      count = n / units_per_step, spacing = units_per_step;
    }
    for (std::int32_t j = 0; j < count; ++j) {
      const std::int32_t at = std::min(start + j * spacing, kFullTurn);
      const RampEntry& e = ctx.ramp[std::min<std::size_t>(angles[std::size_t(at)], ctx.ramp.size() - 1)];
      for (int c = 0; c < 4; ++c) sum[c] += e.c[c];
    }
    samples += count;
  }

  static void StoreEntry(const FillContext& ctx, const RampEntry& e, std::uint8_t* p) {
    if (ctx.model == kColorModelRgb48 || ctx.model == kColorModelGray16) {
      // Two bytes a component, low byte first.
      for (std::int32_t k = 0; k < ctx.working_bytes / 2; ++k) {
        p[2 * k] = std::uint8_t(e.c[k]);
        p[2 * k + 1] = std::uint8_t(e.c[k] >> 8);
      }
    } else {
      for (std::int32_t k = 0; k < ctx.working_bytes; ++k) p[k] = std::uint8_t(e.c[k]);
    }
  }
};

}  // namespace

bool SetUpConicalFountain(FillContext& ctx) {
  if (!BuildFillRamp(ctx, false)) return false;
  std::int64_t start;
  if (ctx.shape) {
    double angle = std::fmod(ctx.shape->angle, 360.0);
    if (angle < 0) angle += 360.0;
    // A tiny negative angle plus 360 can round to 360.0 itself; the cap keeps the start inside the
    // turn.
    start = std::min<std::int64_t>(std::int64_t(angle * 64), kFullTurn - 1);
  } else {
    start = std::int64_t(ctx.angle) * 64;
  }
  auto f = std::make_unique<ConicalFountain>();
  f->angles.resize(kFullTurn + 1);
  const std::uint64_t steps = ctx.steps;
  for (std::int64_t k = 0; k < kHalfTurn; ++k) {
    // Adding 5760 before dividing by 11519 rounds to the nearest index: with 11 steps, k = 1000
    // gives 15760 / 11519 = 1.
    const std::uint16_t v =
        std::uint16_t(std::min<std::uint64_t>(((steps - 1) * std::uint64_t(k) + 5760) / 11519, steps - 1));
    f->angles[std::size_t((start + k) % kFullTurn)] = v;
    // The mirrored half starts one unit before the start, so no direction is written twice. The
    // second modulo is needed because % keeps the sign of a negative value.
    f->angles[std::size_t(((start - 1 - k) % kFullTurn + kFullTurn) % kFullTurn)] = v;
  }
  // Sample clamps to kFullTurn inclusive, so that slot must hold a valid index.
  f->angles[kFullTurn] = f->angles[0];
  if (ctx.smoothing) {
    ctx.index_mode = false;
    // Sample divides by this value, so it must not drop to 0 when there are more steps than table
    // units.
    f->units_per_step = std::max<std::int32_t>(1, std::int32_t(kFullTurn / steps));
  }
  ctx.fountain = std::move(f);
  return true;
}

}  // namespace rip
