// The rasterizer context: anti-aliased fills and one-pixel strokes into a 1024 x 1024 RGB
// image, against cairo (cairo_fill, cairo_stroke on an RGB24 surface) and the scanline
// anti-aliaser of AGG (rasterizer_scanline_aa into an rgb24 buffer), on the same points.
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Draws two fixed shapes, a star to fill and a random walk to stroke, through the rasterizer
// context and through its peers. Star and Walk build their points once and hand the same vector to
// both sides of a pair. RipTarget and CairoTarget each own an image and a drawing context for the
// length of one benchmark body, so creating them stays outside the timed loop. The star is
// registered twice, once against cairo and once against AGG, and the walk once against cairo.
constexpr std::int32_t kSide = 1024;

// 100 spikes: 200 points alternating between radii 500 and 180 about the centre.
const std::vector<POINT>& Star() {
  static const std::vector<POINT> points = [] {
    std::vector<POINT> out;
    for (int i = 0; i < 200; ++i) {
      // Even points lie on the outer radius and odd ones on the inner: i = 0 gives (1012, 512) and
      // i = 1 gives (692, 518). The outer radius keeps coordinates within 12 to 1012, inside the
      // image.
      const double a = 2 * M_PI * i / 200, r = i % 2 ? 180 : 500;
      out.push_back({std::int32_t(std::lround(512 + r * std::cos(a))),
                     std::int32_t(std::lround(512 + r * std::sin(a)))});
    }
    return out;
  }();
  return points;
}

// A random walk of 10 000 segments of up to 20 pixels a step, kept inside the image.
const std::vector<POINT>& Walk() {
  static const std::vector<POINT> points = [] {
    std::mt19937 rng(11);
    std::vector<POINT> out{{512, 512}};
    for (int i = 0; i < 10000; ++i) {
      POINT p = out.back();
      // rng() % 41 is 0 to 40, so a step is -20 to 20 on each axis. The clamp holds points within
      // 2 to 1021, which leaves a margin of two pixels for the stroke's width and soft edges.
      p.x = std::clamp<std::int32_t>(p.x + std::int32_t(rng() % 41) - 20, 2, kSide - 3);
      p.y = std::clamp<std::int32_t>(p.y + std::int32_t(rng() % 41) - 20, 2, kSide - 3);
      out.push_back(p);
    }
    return out;
  }();
  return points;
}

// A context on a black one-block RGB image, drawing in an orange colour.
struct RipTarget {
  RipTarget() {
    const CLR_COLORSPEC black{kColorModelRgb, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
    image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, &black, 0);
    // rc stays null when the image or the context could not be made; the benchmark bodies test it
    // before drawing.
    rc = image ? CreateRC(image) : nullptr;
    // Red is in the low byte: 0xF0, 0xA0, 0x30 is 240, 160, 48, the colour given to AGG and, as
    // fractions of 255, to cairo.
    if (rc) rc->SetColor(0x0030A0F0);
  }
  ~RipTarget() {
    // The context draws on the image, so it goes first.
    DeleteRC(rc);
    RIPDestroyImage(image);
  }
  _rimage* image = nullptr;
  CRasterizerContext* rc = nullptr;
};

struct CairoTarget {
  CairoTarget() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.94, 0.63, 0.19);
  }
  ~CairoTarget() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Replaces the current path with an open polyline through the points. The vector must not be
  // empty, as points[0] is read unconditionally. Adding 0.5 moves integer points to pixel centres,
  // since cairo's whole coordinates lie on pixel edges.
  void Path(const std::vector<POINT>& points) {
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  // The star of the drawing rows, here through the context: its rows carry the context's name.
  const char* star = "rasterizer context: anti-aliased 200-point star, even-odd, into 1024^2 RGB";
  rip_bench::RegisterPair(
      star, 1.0, "cairo_fill",
      [](benchmark::State& state) {
        RipTarget t;
        if (!t.rc) return state.SkipWithError("no context");
        for (auto _ : state)
          if (!t.rc->Polygon(Star().data(), int(Star().size()))) return state.SkipWithError("fill failed");
      },
      [](benchmark::State& state) {
        CairoTarget t;
        cairo_set_fill_rule(t.cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (auto _ : state) {
          // cairo_fill consumes the path, so it is rebuilt every round and its construction is
          // part of the measured time.
          t.Path(Star());
          cairo_close_path(t.cr);
          cairo_fill(t.cr);
          // Finishes any pending drawing, so that the round includes all of its work.
          cairo_surface_flush(t.surface);
        }
      });
  rip_bench::RegisterPair(
      std::string(star) + ", against the scanline anti-aliaser", 1.0, "agg_scanline_aa",
      [](benchmark::State& state) {
        RipTarget t;
        if (!t.rc) return state.SkipWithError("no context");
        for (auto _ : state)
          if (!t.rc->Polygon(Star().data(), int(Star().size()))) return state.SkipWithError("fill failed");
      },
      [](benchmark::State& state) {
        std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 3, 0);
        // Each AGG layer only refers to the one before it, so pixels, buffer and format must
        // outlive base.
        agg::rendering_buffer buffer(pixels.data(), kSide, kSide, kSide * 3);
        agg::pixfmt_rgb24 format(buffer);
        agg::renderer_base<agg::pixfmt_rgb24> base(format);
        agg::rasterizer_scanline_aa<> rasterizer;
        agg::scanline_u8 scanline;
        rasterizer.filling_rule(agg::fill_even_odd);
        for (auto _ : state) {
          // Drops the cells of the previous star; the filling rule set before the loop is kept.
          rasterizer.reset();
          const std::vector<POINT>& s = Star();
          rasterizer.move_to_d(s[0].x + 0.5, s[0].y + 0.5);
          for (std::size_t i = 1; i < s.size(); ++i) rasterizer.line_to_d(s[i].x + 0.5, s[i].y + 0.5);
          rasterizer.close_polygon();
          agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(240, 160, 48));
          benchmark::ClobberMemory();
        }
      });
  rip_bench::RegisterPair(
      "anti-aliased 1-pixel polyline of 10000 segments into 1024^2 RGB", 1.0, "cairo_stroke",
      [](benchmark::State& state) {
        RipTarget t;
        if (!t.rc) return state.SkipWithError("no context");
        for (auto _ : state) t.rc->PolyLine(Walk().data(), int(Walk().size()));
      },
      [](benchmark::State& state) {
        CairoTarget t;
        // With cairo's default identity matrix, a width of 1.0 is one pixel.
        cairo_set_line_width(t.cr, 1.0);
        for (auto _ : state) {
          t.Path(Walk());
          cairo_stroke(t.cr);
          cairo_surface_flush(t.surface);
        }
      });
}

const rip_bench::Registrar registrar(Register);

}  // namespace
