// Drawing: 10,000 aliased triangles of some 20 pixels a side filled into a 1024 x 1024 RGB
// image, against pixman's triangles composited from a solid source onto an x8r8g8b8 image.
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

constexpr std::int32_t kSide = 1024;
constexpr int kTriangles = 10000;

// The same triangles for both: a corner anywhere, two more within 20 pixels of it.
const std::vector<POINT>& Triangles() {
  static const std::vector<POINT> points = [] {
    std::mt19937 rng(5);
    std::vector<POINT> out;
    for (int i = 0; i < kTriangles; ++i) {
      const std::int32_t x = std::int32_t(rng() % (kSide - 24)), y = std::int32_t(rng() % (kSide - 24));
      out.push_back({x, y});
      out.push_back({x + 20, y + std::int32_t(rng() % 20)});
      out.push_back({x + std::int32_t(rng() % 20), y + 20});
    }
    return out;
  }();
  return points;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  rip_bench::RegisterPair(
      "10000 aliased 20-pixel triangles into 1024^2 RGB", 1.0, "pixman",
      [](benchmark::State& state) {
        const CLR_COLORSPEC black{kColorModelRgb, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
        _rimage* image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, &black, 0);
        _tag_RS* rs = RIPCreateRS();
        const CLR_COLORSPEC colour{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};
        RIPDestroyFillMode(
            RIPSetFillMode(rs, RIPCreateFillMode(kFillKindSolid, 0, 1, &colour, nullptr, nullptr, nullptr, 0,
                                                 0, 0, 0, nullptr, nullptr, kFillFourConnected)));
        const std::vector<POINT>& points = Triangles();
        for (auto _ : state) {
          for (int i = 0; i < kTriangles; ++i) {
            if (!RIPPolygon(rs, image, &points[std::size_t(3 * i)], 3))
              return state.SkipWithError("draw failed");
          }
        }
        RIPDestroyRS(rs);
        RIPDestroyImage(image);
      },
      [](benchmark::State& state) {
        std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide, 0);
        pixman_image_t* dst =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
        const pixman_color_t color{0xE6E6, 0x9696, 0x2828, 0xFFFF};
        pixman_image_t* solid = pixman_image_create_solid_fill(&color);
        std::vector<pixman_triangle_t> triangles;
        for (int i = 0; i < kTriangles; ++i) {
          pixman_triangle_t t;
          const POINT* p = &Triangles()[std::size_t(3 * i)];
          t.p1 = {pixman_int_to_fixed(p[0].x), pixman_int_to_fixed(p[0].y)};
          t.p2 = {pixman_int_to_fixed(p[1].x), pixman_int_to_fixed(p[1].y)};
          t.p3 = {pixman_int_to_fixed(p[2].x), pixman_int_to_fixed(p[2].y)};
          triangles.push_back(t);
        }
        for (auto _ : state) {
          pixman_composite_triangles(PIXMAN_OP_SRC, solid, dst, PIXMAN_a1, 0, 0, 0, 0, kTriangles,
                                     triangles.data());
          benchmark::ClobberMemory();
        }
        pixman_image_unref(solid);
        pixman_image_unref(dst);
      });
}

const rip_bench::Registrar registrar(Register);

}  // namespace
