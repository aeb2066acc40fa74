// Shapes, anti-aliased, into a 1024 x 1024 RGB image against cairo on an RGB24 surface of the
// same size: a filled ellipse of radius 500 and a ring 8 pixels wide, a polyline of 1000
// segments 8 pixels wide with round joins, and a chain of 1000 cubic Beziers one pixel wide.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Draws the same shapes through rip and through cairo, each body setting up its canvas once and
// timing only the repeated drawing. Canvas and CairoCanvas hold the target and the drawing state
// for their library and free them when the body ends. Chain supplies the shared points for the
// polyline and the curves. Register initialises rip first and adds no rows if that fails; the two
// ellipse shapes are registered twice, at the default threads and on one thread.
constexpr std::int32_t kSide = 1024;
constexpr int kSegments = 1000;

// Owns both handles through raw pointers, so it must not be copied: two destructors would free the
// same image.
struct Canvas {
  _rimage* image = nullptr;
  _tag_RS* rs = nullptr;
  explicit Canvas(ANTIALIASMODE aa, FILLKIND kind) {
    const CLR_COLORSPEC black{kColorModelRgb, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
    // The same colour as in CairoCanvas with the components in the opposite order: cairo is given
    // 230, 150, 40 as red, green, blue.
    const CLR_COLORSPEC colour{kColorModelRgb, kColorSpecFormat, 0, 0, {{40, 150, 230, 0}}};
    image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, &black, 0);
    rs = RIPCreateRS();
    // What RIPSetFillMode returns is destroyed at once, while the mode just created stays with rs
    // for the draws.
    RIPDestroyFillMode(RIPSetFillMode(rs, RIPCreateFillMode(kind, 0, 1, &colour, nullptr, nullptr, nullptr, 0,
                                                            0, 0, 0, nullptr, nullptr, kFillFourConnected)));
    // The ring reads this colour back from rs and passes it as its own.
    RIPSetOutlineClr(nullptr, rs, &colour);
    rs->antialias_mode = aa;
    // The ellipse calls take only a width and a height, so the centre is given through the current
    // position. Pixel 512 has its middle at 512.5, the centre used for cairo's arcs.
    const POINT centre{512, 512};
    RIPSetCurrentPosition(rs, &centre);
  }
  ~Canvas() {
    RIPDestroyRS(rs);
    RIPDestroyImage(image);
  }
};

// The surface must be declared before cr, whose initialiser uses it. The destructor releases them
// in the reverse order.
struct CairoCanvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  CairoCanvas() { cairo_set_source_rgb(cr, 230 / 255.0, 150 / 255.0, 40 / 255.0); }
  ~CairoCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// The same chain for both: points wandering over the image.
const std::vector<POINT>& Chain() {
  // Built on the first call and then shared, so both libraries get identical points; the fixed
  // seed repeats them from run to run.
  static const std::vector<POINT> points = [] {
    std::mt19937 rng(11);
    std::vector<POINT> out;
    // Makes 3001 points: one start and three for each of 1000 Beziers. The polyline uses only the
    // first 1001. Coordinates run from 20 to 1003, since rng() % 984 is at most 983, which keeps
    // the points at least 20 pixels inside the image.
    for (int i = 0; i <= 3 * kSegments; ++i)
      out.push_back({std::int32_t(20 + rng() % (kSide - 40)), std::int32_t(20 + rng() % (kSide - 40))});
    return out;
  }();
  return points;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  if (!started) return;
  // The figures at the pool's default threads and on the calling thread alone.
  for (const bool one_thread : {false, true}) {
    const std::string alone = one_thread ? ", one thread" : "";
    // A width of 1001 is the centre pixel plus 500 on either side, hence the radius of 500.5 on
    // cairo's side.
    rip_bench::RegisterPair("anti-aliased filled ellipse of radius 500" + alone, 1.0, "cairo",
                            rip_bench::RipOn(
                                [](benchmark::State& state) {
                                  Canvas canvas(kAntialiasPixel, kFillKindSolid);
                                  // A draw that returns zero ends the run; Google Benchmark allows
                                  // leaving this loop early only after SkipWithError.
                                  for (auto _ : state)
                                    if (!RIPEllipse(canvas.rs, canvas.image, 1001, 1001))
                                      return state.SkipWithError("draw failed");
                                },
                                one_thread),
                            [](benchmark::State& state) {
                              CairoCanvas canvas;
                              for (auto _ : state) {
                                // cairo_fill clears the path, so the arc has to be added again in
                                // each iteration.
                                cairo_arc(canvas.cr, 512.5, 512.5, 500.5, 0, 2 * M_PI);
                                cairo_fill(canvas.cr);
                                cairo_surface_flush(canvas.surface);
                              }
                            });
    rip_bench::RegisterPair("anti-aliased ring of radius 500, 8 pixels wide" + alone, 1.0, "cairo",
                            rip_bench::RipOn(
                                [](benchmark::State& state) {
                                  Canvas canvas(kAntialiasPixel, kFillKindSolid);
                                  const CLR_COLORSPEC colour = canvas.rs->outline_color;
                                  for (auto _ : state)
                                    if (!RIPEllipseThick(canvas.rs, canvas.image, 1001, 1001, &colour, 8))
                                      return state.SkipWithError("draw failed");
                                },
                                one_thread),
                            [](benchmark::State& state) {
                              CairoCanvas canvas;
                              cairo_set_line_width(canvas.cr, 8);
                              for (auto _ : state) {
                                // The stroke reaches 4 to each side of the path: 496.5 gives a
                                // ring from 492.5 to 500.5, with the same outer edge as the filled
                                // ellipse.
                                cairo_arc(canvas.cr, 512.5, 512.5, 496.5, 0, 2 * M_PI);
                                cairo_stroke(canvas.cr);
                                cairo_surface_flush(canvas.surface);
                              }
                            });
  }
  rip_bench::RegisterPair(
      "polyline of 1000 segments, 8 pixels wide, round joins, sub-pixel", 1.0, "cairo",
      [](benchmark::State& state) {
        Canvas canvas(kAntialiasSubpixel, kFillKindNone);
        const std::vector<POINT>& chain = Chain();
        for (auto _ : state)
          if (!RIPThickPolyline(canvas.rs, canvas.image, chain.data(), kSegments + 1, 8, kStrokeJoinRound))
            return state.SkipWithError("draw failed");
      },
      [](benchmark::State& state) {
        CairoCanvas canvas;
        cairo_set_line_width(canvas.cr, 8);
        // Cairo defaults to mitre joins and butt caps, so both are set; they stay in force for the
        // whole run.
        cairo_set_line_join(canvas.cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(canvas.cr, CAIRO_LINE_CAP_ROUND);
        const std::vector<POINT>& chain = Chain();
        for (auto _ : state) {
          // Points name pixels, while whole numbers in cairo lie on pixel edges; adding 0.5 moves
          // each point to the middle of its pixel.
          cairo_move_to(canvas.cr, chain[0].x + 0.5, chain[0].y + 0.5);
          for (int i = 1; i <= kSegments; ++i)
            cairo_line_to(canvas.cr, chain[std::size_t(i)].x + 0.5, chain[std::size_t(i)].y + 0.5);
          cairo_stroke(canvas.cr);
          cairo_surface_flush(canvas.surface);
        }
      });
  rip_bench::RegisterPair(
      "chain of 1000 cubic Beziers, one pixel, anti-aliased", 1.0, "cairo",
      [](benchmark::State& state) {
        Canvas canvas(kAntialiasPixel, kFillKindNone);
        const std::vector<POINT>& chain = Chain();
        // The curve is built once outside the timing and drawn repeatedly, whereas cairo's path is
        // rebuilt in each iteration because cairo_stroke consumes it.
        DEVRCURVE* curve = RIPCreateDevRCurve(std::uint32_t(chain.size()));
        for (std::size_t i = 0; i < chain.size(); ++i) {
          // Point 0 starts the curve, 1 and 2 are controls, 3 ends the first Bezier, 4 and 5 are
          // controls again. Point 3000 is a multiple of 3, so the chain finishes on an end point.
          const uint32_t node = i == 0 ? kCurveMoveTo : i % 3 == 0 ? kCurveBezierEnd : kCurveBezierControl;
          RIPAddDevRCurvePoint(curve, &chain[i], node);
        }
        for (auto _ : state)
          if (!RIPCurve(canvas.rs, canvas.image, curve)) return state.SkipWithError("draw failed");
        RIPDestroyDevRCurve(curve);
      },
      [](benchmark::State& state) {
        CairoCanvas canvas;
        cairo_set_line_width(canvas.cr, 1);
        const std::vector<POINT>& chain = Chain();
        for (auto _ : state) {
          cairo_move_to(canvas.cr, chain[0].x + 0.5, chain[0].y + 0.5);
          for (int i = 0; i < kSegments; ++i) {
            // Bezier i takes points 3i + 1 to 3i + 3 and starts where the last one ended: i = 0
            // uses 1 to 3, i = 999 uses 2998 to 3000.
            const POINT* p = &chain[std::size_t(3 * i + 1)];
            cairo_curve_to(canvas.cr, p[0].x + 0.5, p[0].y + 0.5, p[1].x + 0.5, p[1].y + 0.5, p[2].x + 0.5,
                           p[2].y + 0.5);
          }
          cairo_stroke(canvas.cr);
          cairo_surface_flush(canvas.surface);
        }
      });
}

const rip_bench::Registrar registrar(Register);

}  // namespace
