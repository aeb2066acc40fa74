// Drawing: 10,000 aliased triangles of some 20 pixels a side filled into a 1024 x 1024 RGB
// image, against pixman's triangles composited from a solid source onto an x8r8g8b8 image; an
// anti-aliased star of 200 points filled under the even-odd rule, and 10,000 anti-aliased
// one-pixel line segments, against cairo on an RGB24 image surface. Cairo samples its coverage
// and we lay a falloff along our edges, so the pictures are held to each other only within a
// tolerance.
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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

// A star of 200 points around the centre, by turns 500 and 180 pixels from it: 100 spikes.
const std::vector<POINT>& Star() {
  static const std::vector<POINT> points = [] {
    std::vector<POINT> out;
    constexpr int kPoints = 200;
    for (int i = 0; i < kPoints; ++i) {
      const double angle = 2 * M_PI * i / kPoints, radius = i % 2 ? 180 : 500;
      out.push_back({std::int32_t(std::lround(512 + radius * std::cos(angle))),
                     std::int32_t(std::lround(512 + radius * std::sin(angle)))});
    }
    return out;
  }();
  return points;
}

constexpr int kSegments = 10000;

// Segments of 5 to 40 pixels in every direction, anywhere in the image.
const std::vector<POINT>& Segments() {
  static const std::vector<POINT> points = [] {
    std::mt19937 rng(11);
    std::vector<POINT> out;
    for (int i = 0; i < kSegments; ++i) {
      const std::int32_t x = std::int32_t(40 + rng() % (kSide - 80)),
                         y = std::int32_t(40 + rng() % (kSide - 80));
      const double angle = double(rng() % 3600) * M_PI / 1800, length = 5 + double(rng() % 36);
      out.push_back({x, y});
      out.push_back({x + std::int32_t(std::lround(length * std::cos(angle))),
                     y + std::int32_t(std::lround(length * std::sin(angle)))});
    }
    return out;
  }();
  return points;
}

const CLR_COLORSPEC kBlack{kColorModelRgb, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
const CLR_COLORSPEC kColour{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};

_tag_RS* AntialiasedState(FILLKIND kind) {
  _tag_RS* rs = RIPCreateRS();
  RIPDestroyFillMode(RIPSetFillMode(rs, RIPCreateFillMode(kind, 0, 1, &kColour, nullptr, nullptr, nullptr, 0,
                                                          0, 0, 0, nullptr, nullptr, kFillFourConnected)));
  RIPSetOutlineClr(nullptr, rs, &kColour);
  rs->antialias_mode = kAntialiasPixel;
  return rs;
}

// Whole-pixel points stand at pixel centres; cairo's y grows downwards, so rows are flipped.
void CairoPath(cairo_t* cr, const POINT* points, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double x = points[i].x + 0.5, y = kSide - (points[i].y + 0.5);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
}

struct CairoCanvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  CairoCanvas() {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 230 / 255.0, 150 / 255.0, 40 / 255.0);
  }
  ~CairoCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The red channel of pixel (x, y), y upwards.
  int Red(int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, data + std::size_t(kSide - 1 - y) * std::size_t(stride) + std::size_t(x) * 4, 4);
    return int(pixel >> 16 & 255);
  }
};

// The mean difference of the red channel of the two pictures over pixels that either paints.
double MeanDifference(_rimage* image, CairoCanvas& canvas) {
  std::vector<std::uint8_t> row(std::size_t(kSide) * 3);
  double sum = 0;
  std::size_t painted = 0;
  for (int y = 0; y < kSide; ++y) {
    RIPGetImageData(image, 0, y, kSide, 1, row.data());
    for (int x = 0; x < kSide; ++x) {
      const int ours = row[std::size_t(x) * 3 + 2], theirs = canvas.Red(x, y);
      if (ours == 0 && theirs == 0) continue;
      ++painted;
      sum += std::abs(ours - theirs);
    }
  }
  return painted ? sum / double(painted) : 0;
}

void DrawStar(_tag_RS* rs, _rimage* image) {
  RIPPolygon(rs, image, Star().data(), std::int32_t(Star().size()));
}

void DrawSegments(_tag_RS* rs, _rimage* image) {
  const std::vector<POINT>& points = Segments();
  for (int i = 0; i < kSegments; ++i)
    RIPLine(rs, image, &points[std::size_t(2 * i)], &points[std::size_t(2 * i + 1)]);
}

void CairoStar(cairo_t* cr) {
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  CairoPath(cr, Star().data(), Star().size());
  cairo_close_path(cr);
  cairo_fill(cr);
}

void CairoSegments(cairo_t* cr) {
  cairo_set_line_width(cr, 1.0);
  const std::vector<POINT>& points = Segments();
  for (int i = 0; i < kSegments; ++i) {
    CairoPath(cr, &points[std::size_t(2 * i)], 2);
    cairo_stroke(cr);
  }
}

// One anti-aliased workload against cairo; the two pictures are compared once, untimed. Our
// edges lay the falloff of a two-pixel pen, so our figures reach about a pixel further than
// cairo's: the tolerance on the mean difference is wide for the star's thin spikes.
void RegisterAgainstCairo(const std::string& workload, FILLKIND kind, void (*ours)(_tag_RS*, _rimage*),
                          void (*theirs)(cairo_t*), double tolerance, bool one_thread = false) {
  rip_bench::RegisterPair(workload + (one_thread ? ", one thread" : ""), 1.0, "cairo",
                          rip_bench::RipOn(
                              [=](benchmark::State& state) {
                                _rimage* image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0,
                                                                  kImageStorageOneBlock, &kBlack, 0);
                                _tag_RS* rs = AntialiasedState(kind);
                                {
                                  CairoCanvas canvas;
                                  ours(rs, image);
                                  theirs(canvas.cr);
                                  const double difference = MeanDifference(image, canvas);
                                  state.counters["mean_difference"] = difference;
                                  if (difference > tolerance) state.SkipWithError("the pictures differ");
                                }
                                for (auto _ : state) ours(rs, image);
                                RIPDestroyRS(rs);
                                RIPDestroyImage(image);
                              },
                              one_thread),
                          [=](benchmark::State& state) {
                            CairoCanvas canvas;
                            for (auto _ : state) {
                              theirs(canvas.cr);
                              cairo_surface_flush(canvas.surface);
                            }
                          });
}

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  for (const bool one_thread : {false, true}) {
    rip_bench::RegisterPair(
        std::string("10000 aliased 20-pixel triangles into 1024^2 RGB") + (one_thread ? ", one thread" : ""),
        1.0, "pixman",
        rip_bench::RipOn(
            [](benchmark::State& state) {
              const CLR_COLORSPEC black{kColorModelRgb, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
              _rimage* image =
                  RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, &black, 0);
              _tag_RS* rs = RIPCreateRS();
              const CLR_COLORSPEC colour{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};
              RIPDestroyFillMode(RIPSetFillMode(
                  rs, RIPCreateFillMode(kFillKindSolid, 0, 1, &colour, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                        nullptr, nullptr, kFillFourConnected)));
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
            one_thread),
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
  RegisterAgainstCairo("anti-aliased 200-point star, even-odd, into 1024^2 RGB", kFillKindSolid, DrawStar,
                       CairoStar, 48.0);
  RegisterAgainstCairo("anti-aliased 200-point star, even-odd, into 1024^2 RGB", kFillKindSolid, DrawStar,
                       CairoStar, 48.0, true);
  RegisterAgainstCairo("10000 anti-aliased 1-pixel segments into 1024^2 RGB", kFillKindNone, DrawSegments,
                       CairoSegments, 24.0);
}

const rip_bench::Registrar registrar(Register);

}  // namespace
