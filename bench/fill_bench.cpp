// Fountains over a 4096 x 4096 RGB image: the fast linear, radial and conical fountains and
// the tile-walking linear and radial ones against pixman's gradients composited SRC into an
// x8r8g8b8 image; a solid fill against pixman_fill and a colour multiplied into the image
// against pixman's solid MULTIPLY. The paints and the tile-walking fountains run at rip's
// default threads and on one thread (pixman runs on one).
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "core/rgb_spec.h"
#include "rip/rip.h"

namespace {

constexpr std::int32_t kSide = 4096;

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

// A function-local static, so image creation, the rendering states and the fast fountain calls in
// these benchmarks receive one and the same pointer.
WAppColorInfo* Info() {
  static WAppColorInfo info;
  return &info;
}

// The local static runs RIPInitialize on the first call and not again, so the library is started
// before the first image is created, whichever benchmark happens to run first. The returned Image
// owns the pixels and destroys them when the benchmark body ends.
Image MakeRgb() {
  static const bool started = RIPInitialize() != 0;
  (void)started;
  return Image(RIPCreateImageEx2(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, Info()));
}

// Builds the description that FastFountain passes to the library. The two colours and the 256
// steps match those DrawFountain gives its fill mode, so change them in both places, and in the
// stops of PixmanGradient too.
QDV_FOUNTAINFILL Fountain(FOUNTAINKIND kind) {
  QDV_FOUNTAINFILL fill{};
  fill.kind = kind;
  fill.angle = 30000000;
  fill.steps = 256;
  fill.blend = kFountainBlendTwoColors;
  fill.color_count = 2;
  fill.colors[0].color = rip::RgbSpec(200, 40, 20);
  fill.colors[1].color = rip::RgbSpec(10, 220, 250);
  return fill;
}

void FastFountain(benchmark::State& state, FOUNTAINKIND kind) {
  Image image = MakeRgb();
  QDV_FOUNTAINFILL fill = Fountain(kind);
  // Edges are inclusive pixel indices: 4096 pixels run from 0 to 4095, hence kSide - 1. The same
  // rectangle serves as both rectangle arguments of the fill.
  const RRECT all{0, kSide - 1, kSide - 1, 0};
  for (auto _ : state) {
    RIPFastFountainFill(nullptr, &fill, image.get(), &all, &all, 0, Info());
    // Makes the compiler assume that memory has been read and written, so the fill cannot be
    // dropped or moved out of the loop although nothing here reads the pixels.
    benchmark::ClobberMemory();
  }
}

// The image, rendering state and fill mode are made before the loop, which is where the benchmark
// library starts its clock, so the time covers RIPImageFill alone.
void DrawFountain(benchmark::State& state, FILLKIND kind) {
  Image image = MakeRgb();
  _tag_RS* rs = RIPCreateRSEx(Info());
  const CLR_COLORSPEC colors[2] = {rip::RgbSpec(200, 40, 20), rip::RgbSpec(10, 220, 250)};
  // What RIPSetFillMode returns goes straight to RIPDestroyFillMode, so this function holds no
  // fill mode of its own and has just the rendering state and the image to release.
  RIPDestroyFillMode(RIPSetFillMode(rs, RIPCreateFillMode(kind, 256, 2, colors, nullptr, nullptr, nullptr, 30,
                                                          0, 0, 0, nullptr, nullptr, kFillFourConnected)));
  for (auto _ : state) {
    RIPImageFill(rs, image.get());
    benchmark::ClobberMemory();
  }
  RIPDestroyRS(rs);
}

enum class Gradient { kLinear, kRadial, kConical };

// Wraps a plain vector as the destination and paints one of three gradient sources over it. SRC
// replaces the destination, so a pass does not depend on what the previous one left behind.
void PixmanGradient(benchmark::State& state, Gradient kind) {
  std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
  // The stride is in bytes, 4096 * 4 = 16384. pixman uses the vector's storage without owning it,
  // so the vector has to outlive dst.
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
  // Stops hold 16 bits a channel, made by repeating the 8-bit value: 200 is 0xC8 and becomes
  // 0xC8C8. The first RgbSpec argument is matched with pixman's blue, so RgbSpec(200, 40, 20)
  // appears here as red 0x1414, green 0x2828, blue 0xC8C8.
  const pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0x1414, 0x2828, 0xC8C8, 0xFFFF}},
                                           {pixman_int_to_fixed(1), {0xFAFA, 0xDCDC, 0x0A0A, 0xFFFF}}};
  const pixman_point_fixed_t p1{pixman_int_to_fixed(0), pixman_int_to_fixed(0)};
  // The end point lies 4096 units from p1 in a direction of 30 degrees: 4096 * cos 30 is about
  // 3547 and 4096 * sin 30 is 2048. A change of angle or side length means working out both
  // numbers again.
  const pixman_point_fixed_t p2{pixman_int_to_fixed(3547), pixman_int_to_fixed(2048)};
  const pixman_point_fixed_t centre{pixman_int_to_fixed(kSide / 2), pixman_int_to_fixed(kSide / 2)};
  pixman_image_t* source = nullptr;
  switch (kind) {
    case Gradient::kLinear:
      source = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
      break;
    case Gradient::kRadial:
      // The outer radius reaches the corners: half the diagonal is 2048 * sqrt 2, about 2896.3,
      // rounded up to 2897. A smaller radius would leave the corners outside the gradient.
      source = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(2897), stops, 2);
      break;
    case Gradient::kConical:
      source = pixman_image_create_conical_gradient(&centre, pixman_int_to_fixed(30), stops, 2);
      break;
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(dst);
}

void SolidFill(benchmark::State& state) {
  Image image = MakeRgb();
  _tag_RS* rs = RIPCreateRSEx(Info());
  const CLR_COLORSPEC color = rip::RgbSpec(40, 150, 230);
  // A solid mode is described by one step and one colour; the colour pair and angle of the
  // fountains have no part here.
  RIPDestroyFillMode(
      RIPSetFillMode(rs, RIPCreateFillMode(kFillKindSolid, 1, 1, &color, nullptr, nullptr, nullptr, 0, 0, 0,
                                           0, nullptr, nullptr, kFillFourConnected)));
  for (auto _ : state) {
    RIPImageFill(rs, image.get());
    benchmark::ClobberMemory();
  }
  RIPDestroyRS(rs);
}

void PixmanFill(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
  for (auto _ : state) {
    // Here the stride counts 32-bit words, so it is kSide and not kSide * 4 as for
    // pixman_image_create_bits. The value 0x00E69628 holds red 230, green 150 and blue 40, the
    // RgbSpec(40, 150, 230) of SolidFill with its first argument as blue.
    pixman_fill(pixels.data(), kSide, 32, 0, 0, kSide, kSide, 0x00E69628);
    benchmark::ClobberMemory();
  }
}

void MultiplyPaint(benchmark::State& state) {
  Image image = MakeRgb();
  _tag_RS* rs = RIPCreateRSEx(Info());
  const CLR_COLORSPEC color = rip::RgbSpec(40, 150, 230);
  for (auto _ : state) {
    // The image is not reset between passes, so each pass multiplies the result of the one before.
    RIPScanlineROP(rs, image.get(), 0, 0, kSide, kSide, nullptr, nullptr, nullptr, nullptr, &color,
                   kRopMultiply);
    benchmark::ClobberMemory();
  }
  RIPDestroyRS(rs);
}

void PixmanMultiply(benchmark::State& state) {
  // Starts from a colour that is not black, so the first passes have something to multiply. Red
  // 0x80 is 128 and goes to 128 * 230 / 255, about 115, then to about 104; blue 0x40 is 64 and
  // falls to about 10, then 2, then 0.
  std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide, 0x00806040);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
  // Full alpha, and an x8 destination counts as opaque, so MULTIPLY reduces to the plain product
  // of source and destination.
  const pixman_color_t color{0xE6E6, 0x9696, 0x2828, 0xFFFF};
  pixman_image_t* source = pixman_image_create_solid_fill(&color);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_MULTIPLY, source, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(dst);
}

void Register() {
  using rip_bench::RegisterPair;
  using rip_bench::RipOn;
  RegisterPair(
      "fountain_fast_linear_4096_rgb", 1.0, "pixman",
      [](benchmark::State& s) { FastFountain(s, kFountainLinear); },
      [](benchmark::State& s) { PixmanGradient(s, Gradient::kLinear); });
  RegisterPair(
      "fountain_fast_radial_4096_rgb", 1.0, "pixman",
      [](benchmark::State& s) { FastFountain(s, kFountainRadial); },
      [](benchmark::State& s) { PixmanGradient(s, Gradient::kRadial); });
  RegisterPair(
      "fountain_fast_conical_4096_rgb", 1.0, "pixman",
      [](benchmark::State& s) { FastFountain(s, kFountainConical); },
      [](benchmark::State& s) { PixmanGradient(s, Gradient::kConical); });
  // Registers these pairs twice, with a suffix that keeps the names distinct. RipOn wraps rip's
  // body alone; pixman's is the same in both rows.
  for (const bool one : {false, true}) {
    const std::string threads = one ? ", one thread" : "";
    RegisterPair("fountain_draw_linear_4096_rgb" + threads, 1.5, "pixman",
                 RipOn([](benchmark::State& s) { DrawFountain(s, kFillKindLinear); }, one),
                 [](benchmark::State& s) { PixmanGradient(s, Gradient::kLinear); });
    RegisterPair("fountain_draw_radial_4096_rgb" + threads, 1.5, "pixman",
                 RipOn([](benchmark::State& s) { DrawFountain(s, kFillKindRadial); }, one),
                 [](benchmark::State& s) { PixmanGradient(s, Gradient::kRadial); });
    RegisterPair("fill_solid_4096_rgb" + threads, 1.0, "pixman_fill", RipOn(SolidFill, one), PixmanFill);
    RegisterPair("paint_multiply_4096_rgb" + threads, 1.0, "pixman solid MULTIPLY", RipOn(MultiplyPaint, one),
                 PixmanMultiply);
  }
}

// A namespace-scope object, so Register is handed over during static initialization without a call
// from elsewhere. Register creates no images; that waits until a body runs.
const rip_bench::Registrar registrar(Register);

}  // namespace
