// A Coons patch mesh of 8 x 8 patches with gently curved edges and smooth colours, filled into a
// 2048 x 2048 RGB image, against cairo's mesh pattern painted on an RGB24 surface of the same
// size. Both run on the calling thread.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

constexpr int kSide = 2048;
constexpr int kPatches = 8;
constexpr int kCell = kSide / kPatches;

struct ImageDeleter {
  void operator()(_rimage* image) const { RIPDestroyImage(image); }
};
using Image = std::unique_ptr<_rimage, ImageDeleter>;

WAppColorInfo* Info() {
  static WAppColorInfo info;
  return &info;
}

// The control points and corner colours of patch (i, j), in the mesh's order.
struct Patch {
  POINT points[12];
  std::uint8_t rgb[4][3];
};

// Grid node (i, j) and the colour there.
POINT Node(int i, int j) { return {i * kCell, j * kCell}; }
void NodeColor(int i, int j, std::uint8_t rgb[3]) {
  rgb[0] = std::uint8_t(255 * i / kPatches);
  rgb[1] = std::uint8_t(255 * j / kPatches);
  rgb[2] = std::uint8_t(128 + 100 * std::sin(0.7 * (i + j)));
}
// A control point a third of the way from a to b, pushed sideways by a bulge that depends on
// the line alone, so that neighbouring patches share their edges.
POINT Third(POINT a, POINT b, int k) {
  const int bulge = (a.x + a.y + b.x + b.y) % 3 == 0 ? 24 : -24;
  const int dx = b.x - a.x, dy = b.y - a.y;
  return {a.x + dx * k / 3 + (dy != 0 ? bulge : 0), a.y + dy * k / 3 + (dx != 0 ? bulge : 0)};
}

std::vector<Patch> Mesh() {
  std::vector<Patch> mesh;
  for (int j = 0; j < kPatches; ++j) {
    for (int i = 0; i < kPatches; ++i) {
      // P0 upper left, P3 lower left, P6 lower right, P9 upper right.
      const POINT corners[4] = {Node(i, j + 1), Node(i, j), Node(i + 1, j), Node(i + 1, j + 1)};
      Patch patch{};
      for (int e = 0; e < 4; ++e) {
        const POINT a = corners[e], b = corners[(e + 1) % 4];
        patch.points[3 * e] = a;
        patch.points[3 * e + 1] = Third(a, b, 1);
        patch.points[3 * e + 2] = Third(a, b, 2);
      }
      NodeColor(i, j + 1, patch.rgb[0]);
      NodeColor(i, j, patch.rgb[1]);
      NodeColor(i + 1, j, patch.rgb[2]);
      NodeColor(i + 1, j + 1, patch.rgb[3]);
      mesh.push_back(patch);
    }
  }
  return mesh;
}

void RipMesh(benchmark::State& state) {
  static const bool started = RIPInitialize() != 0;
  (void)started;
  Image image(RIPCreateImageEx2(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0, Info()));
  std::vector<POINT> points;
  std::vector<std::uint8_t> flags;
  std::vector<CLR_COLORSPEC> colors;
  for (const Patch& patch : Mesh()) {
    points.insert(points.end(), patch.points, patch.points + 12);
    flags.push_back(kCoonsPatchOwnEdges);
    for (const auto& rgb : patch.rgb) {
      CLR_COLORSPEC color{};
      color.model = kColorModelRgb;
      color.format = kColorSpecFormat;
      color.components.bytes[0] = rgb[2];
      color.components.bytes[1] = rgb[1];
      color.components.bytes[2] = rgb[0];
      colors.push_back(color);
    }
  }
  flags.push_back(kCoonsMeshEnd);
  const RRECT all{0, kSide - 1, kSide - 1, 0};
  _tag_RS* rs = RIPCreateRSEx(Info());
  for (auto _ : state) {
    if (RIPDrawCoonsPatchFill(rs, image.get(), &all, points.data(), flags.data(), colors.data(), 0) != 1) {
      state.SkipWithError("the fill failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  RIPDestroyRS(rs);
}

void CairoMesh(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_mesh();
  for (const Patch& patch : Mesh()) {
    const POINT* p = patch.points;
    cairo_mesh_pattern_begin_patch(pattern);
    cairo_mesh_pattern_move_to(pattern, p[0].x, p[0].y);
    for (int e = 0; e < 4; ++e) {
      const POINT end = p[(3 * e + 3) % 12];
      cairo_mesh_pattern_curve_to(pattern, p[3 * e + 1].x, p[3 * e + 1].y, p[3 * e + 2].x, p[3 * e + 2].y,
                                  end.x, end.y);
    }
    for (int k = 0; k < 4; ++k) {
      cairo_mesh_pattern_set_corner_color_rgb(pattern, unsigned(k), patch.rgb[k][0] / 255.0,
                                              patch.rgb[k][1] / 255.0, patch.rgb[k][2] / 255.0);
    }
    cairo_mesh_pattern_end_patch(pattern);
  }
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void Register() { rip_bench::RegisterPair("coons_mesh_8x8_2048_rgb", 1.0, "cairo", RipMesh, CairoMesh); }

const rip_bench::Registrar registrar(Register);

}  // namespace
