// The anti-aliased lines and polygons through the render state, against models of their walks
// written here as step-by-step loops: the midpoint walk with its decision variable for
// whole-pixel ends, and for ends in 1/256 pixel the minor coordinate carried from step to step
// with its remainder. Each step's footprint takes the falloff profile at every pixel's distance
// from the line; a polygon's interior is filled between the crossings its edges leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/tables.h"
#include "rip/rip.h"
#include "support/small_pieces.h"
#include "support/started_library.h"

namespace rip {
namespace {

using AntialiasedTest = test::StartedLibraryTest<5>;

constexpr std::int32_t kW = 300, kH = 200;  // two tile columns, one tile row and a part

// Pixel values of the model, the larger where two footprints meet.
using Values = std::map<std::pair<std::int64_t, std::int64_t>, int>;

struct Profile {
  const std::uint8_t* values;
  int size;
  int At(std::int64_t i) const { return i >= 0 && i < size ? values[i] : 0; }
};

Profile LineProfile() { return {FalloffProfile(1), kFalloffProfile1Entries}; }
Profile EdgeProfile() { return {FalloffProfile(2), kFalloffProfile2Entries}; }

void Put(Values& v, std::int64_t x, std::int64_t y, int value) {
  if (value <= 0 || x < -3 || x > kW + 3 || y < -3 || y > kH + 3) return;
  int& at = v[{x, y}];
  at = std::max(at, value);
}

struct Crossing {
  std::int64_t row, x;
  int winding;
};

// The midpoint walk from the lower end: `reach` pixels each side of the walk take the profile
// at their distance. Edges (`crossings` given) leave a crossing in each row below the upper
// end's: a steep one at its pixel there, a flat one at the last pixel it walks in the row.
void ModelWalk(POINT a, POINT b, bool skip_a, bool skip_b, int reach, const Profile& profile, Values& out,
               std::vector<Crossing>* crossings = nullptr, int winding = 0) {
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b), std::swap(skip_a, skip_b);
  const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y, adx = std::llabs(dx);
  const int sx = dx < 0 ? -1 : 1;
  const bool steep = dy > adx;
  const std::int64_t major = steep ? dy : adx, minor = steep ? adx : dy;
  const auto at = [&](std::int64_t k, std::int64_t j) {
    return steep ? std::pair{a.x + sx * j, a.y + k} : std::pair{a.x + sx * k, a.y + j};
  };
  if (dy == 0 || dx == 0) {  // whole pixels
    for (std::int64_t k = skip_a; k <= major - skip_b; ++k) {
      if (crossings && dx == 0 && k == major) break;
      const auto [x, y] = at(k, 0);
      Put(out, x, y, 255);
      if (crossings && dx == 0) crossings->push_back({y, x, winding});
    }
    return;
  }
  if (adx == dy) {
    const int side = profile.At(reach == 1 ? 181 : 294);
    for (std::int64_t i = skip_a; i <= dy - skip_b; ++i) {
      Put(out, a.x + sx * i, a.y + i, profile.At(0));
      if (i == dy - skip_b) continue;
      Put(out, a.x + sx * (i + 1), a.y + i, side);
      Put(out, a.x + sx * i, a.y + i + 1, side);
      if (crossings) crossings->push_back({a.y + i, a.x + sx * i, winding});
    }
    return;
  }
  const double inv = 1.0 / (2.0 * std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
  const double s = 2.0 * double(major) * inv;
  std::int64_t d = 2 * minor - major, two_v = 0, j = 0;
  for (std::int64_t k = 0; k <= major; ++k) {
    if (k > 0) {
      if (d < 0) {
        two_v = d + major;
        d += 2 * minor;
      } else {
        two_v = d - major;
        d += 2 * (minor - major);
        if (crossings && !steep) crossings->push_back({a.y + j, at(k - 1, j).first, winding});
        ++j;
      }
    }
    if (crossings && steep && k < major) crossings->push_back({a.y + k, at(k, j).first, winding});
    if (k < skip_a || k > major - skip_b) continue;
    const double dist = double(two_v) * inv;
    for (int o = -reach; o <= reach; ++o) {
      const double t = std::trunc(256.0 * (dist - o * s));
      const auto [x, y] = at(k, j + o);
      Put(out, x, y, profile.At(std::int64_t(std::fabs(t))));
    }
  }
}

std::int64_t Floor256(std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// Ends in 1/256 pixel: pixel by pixel along the major axis, the minor coordinate at each
// pixel's centre carried from the first centre on, its remainder kept apart. Lines weigh their
// end pixels by the part of them they run through.
void ModelFineWalk(POINT a, POINT b, bool line, const Profile& profile, Values& out,
                   std::vector<Crossing>* crossings = nullptr, int winding = 0) {
  if (b.y < a.y) std::swap(a, b);
  if (a.x == b.x && a.y == b.y) return;
  const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
  const bool flat = std::llabs(dx) > std::llabs(dy);
  const std::int64_t u0 = flat ? a.x : a.y, u1 = flat ? b.x : b.y, v0 = flat ? a.y : a.x;
  const std::int64_t du = std::llabs(u1 - u0), dv = flat ? dy : dx;
  const int dir = u1 < u0 ? -1 : 1;
  const std::int64_t p0 = Floor256(u0), p1 = Floor256(u1), steps = (p1 - p0) * dir;
  const double length = std::hypot(double(dx), double(dy));
  // minor = v0 + w dv / du with w the distance from the start to the centre along the walk.
  const std::int64_t w0 = dir * (p0 * 256 + 128 - u0);
  __extension__ __int128 n = __int128(v0) * du + __int128(w0) * dv;
  std::int64_t q = std::int64_t(n / du), r = std::int64_t(n % du);
  if (r < 0) r += du, --q;
  const std::int64_t step_q = (256 * dv) >= 0 ? 256 * dv / du : -((-256 * dv + du - 1) / du);
  const std::int64_t step_r = 256 * dv - step_q * du;
  const int reach = line ? 1 : 2;
  std::int64_t previous_row = Floor256(a.y);
  for (std::int64_t k = 0; k <= steps; ++k) {
    if (k > 0) {
      q += step_q, r += step_r;
      if (r >= du) r -= du, ++q;
    }
    const std::int64_t p = p0 + dir * k, mp = Floor256(q), fraction = q - mp * 256;
    int f = 255;
    if (line) {
      const std::int64_t f0 = u0 - p0 * 256, f1 = u1 - p1 * 256;
      if (steps == 0)
        f = int(255 * std::min<std::int64_t>(256, du + 1) / 256);
      else if (k == 0)
        f = int(255 * (dir > 0 ? 256 - f0 : f0 + 1) / 256);
      else if (k == steps)
        f = int(255 * (dir > 0 ? f1 + 1 : 256 - f1) / 256);
    }
    for (int o = -reach; o <= reach; ++o) {
      const double t = double(o * 256 + 128 - fraction);
      const int v = profile.At(std::int64_t(std::fabs(std::trunc(t * double(du) / length))));
      if (v) Put(out, flat ? p : mp + o, flat ? mp + o : p, Div255Entry(std::uint32_t(v * f)));
    }
    if (!crossings) continue;
    const std::int64_t top = Floor256(b.y);
    if (!flat) {
      if (p < top) crossings->push_back({p, mp, winding});
      continue;
    }
    // Rows left behind on the way to the next column are crossed at this one.
    std::int64_t next_row = top;
    if (k < steps) {
      const std::int64_t nq = q + step_q + (r + step_r >= du ? 1 : 0);
      next_row = std::clamp(Floor256(nq), Floor256(a.y), top);
    }
    for (; previous_row < next_row; ++previous_row) crossings->push_back({previous_row, p, winding});
  }
}

// A polygon's pixels: the fringe of its edges, and 255 inside, between the crossings of every
// row strictly between its lowest and highest, by the rule.
Values ModelPolygon(const std::vector<POINT>& ring, bool fine, bool winding_rule) {
  Values out;
  std::vector<Crossing> crossings;
  std::int64_t bottom = INT64_MAX, top = INT64_MIN;
  for (size_t i = 0; i < ring.size(); ++i) {
    POINT a = ring[i], b = ring[(i + 1) % ring.size()];
    const std::int64_t ya = fine ? Floor256(a.y) : a.y, xa = fine ? Floor256(a.x) : a.x;
    const std::int64_t yb = fine ? Floor256(b.y) : b.y, xb = fine ? Floor256(b.x) : b.x;
    bottom = std::min(bottom, ya), top = std::max(top, ya);
    if (xa == xb && ya == yb) {
      if (!fine) Put(out, xa, ya, 255);
      continue;
    }
    const int w = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
    if (w <= 0) std::swap(a, b);
    if (fine)
      ModelFineWalk(a, b, false, EdgeProfile(), out, &crossings, w);
    else if (a.y == b.y)
      for (std::int64_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) Put(out, x, a.y, 255);
    else
      ModelWalk(a, b, false, false, 2, EdgeProfile(), out, &crossings, w);
  }
  std::map<std::int64_t, std::vector<std::pair<std::int64_t, int>>> rows;
  for (const Crossing& c : crossings) rows[c.row].push_back({c.x, c.winding});
  for (auto& [y, row] : rows) {
    if (y <= bottom || y >= top) continue;
    std::sort(row.begin(), row.end());
    int sum = 0;
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      sum = winding_rule ? sum + row[i].second : (sum + 1) % 2;
      if (sum == 0) continue;
      for (std::int64_t x = std::max<std::int64_t>(row[i].first, -3);
           x < std::min<std::int64_t>(row[i + 1].first, kW + 3); ++x)
        out[{x, y}] = 255;
    }
  }
  return out;
}

struct Image {
  _rimage* image;
  explicit Image(std::uint8_t value = 0, IMAGETYPE type = kImageGray8) {
    CLR_COLORSPEC fill{};
    fill.model = kColorModelGray;
    fill.format = kColorSpecFormat;
    fill.components.bytes[0] = value;
    image = RIPCreateImageEx(type, kW, kH, 0, 0, kImageStorageTiled, &fill, 0);
  }
  ~Image() { RIPDestroyImage(image); }
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> out(std::size_t(kW) * kH);
    EXPECT_EQ(RIPGetImageData(image, 0, 0, kW, kH, out.data()), 1);
    return out;
  }
};

struct State {
  _tag_RS* rs = RIPCreateRS();
  State(FILLKIND kind, ANTIALIASMODE mode, std::uint8_t grey = 255,
        FILLCONNECTIVITY rule = kFillFourConnected) {
    CLR_COLORSPEC c{};
    c.model = kColorModelGray;
    c.format = kColorSpecFormat;
    c.components.bytes[0] = grey;
    RIPDestroyFillMode(RIPSetFillMode(rs, RIPCreateFillMode(kind, 0, 1, &c, nullptr, nullptr, nullptr, 0, 0,
                                                            0, 0, nullptr, nullptr, rule)));
    RIPSetOutlineClr(nullptr, rs, &c);
    rs->antialias_mode = mode;
    if (mode == kAntialiasSubpixel) RIPSetMapMode(rs, 256, 256, 1, 1);  // logical units are 1/256 pixel
  }
  ~State() { RIPDestroyRS(rs); }
};

// White drawn on black: each pixel shows its coverage, within the rounding of the blend.
void ExpectValues(const std::vector<std::uint8_t>& got, const Values& want, const char* what) {
  std::vector<int> expected(got.size(), 0);
  for (const auto& [p, v] : want)
    if (p.first >= 0 && p.first < kW && p.second >= 0 && p.second < kH)
      expected[std::size_t(p.second * kW + p.first)] = v;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i] != 0, expected[i] != 0) << what << " at " << i % kW << ", " << i / kW;
    ASSERT_NEAR(got[i], expected[i], 1) << what << " at " << i % kW << ", " << i / kW;
  }
}

TEST_F(AntialiasedTest, WholePixelLinesFollowTheMidpointWalkInEveryOctant) {
  State state(kFillKindNone, kAntialiasPixel);
  const POINT centre{150, 100};
  const POINT ends[] = {{290, 130}, {170, 195}, {120, 190}, {5, 160},   {10, 70},  {140, 3},
                        {190, 10},  {295, 60},  {250, 0},   {150, 190}, {20, 100}, {240, 190}};
  for (const POINT& end : ends) {
    for (const bool reverse : {false, true}) {
      Image image;
      const POINT from = reverse ? end : centre, to = reverse ? centre : end;
      ASSERT_EQ(RIPLine(state.rs, image.image, &from, &to), 1);
      Values want;
      ModelWalk(from, to, false, false, 1, LineProfile(), want);
      ExpectValues(image.Pixels(), want, "line");
    }
  }
  // A polyline leaves out each segment's last pixel and takes the larger value where two meet.
  const std::vector<POINT> chain = {{10, 10}, {200, 60}, {120, 190}, {290, 5}};
  Image image;
  ASSERT_EQ(RIPPolyLine(state.rs, image.image, chain.data(), 4), 1);
  Values want;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    ModelWalk(chain[i], chain[i + 1], false, true, 1, LineProfile(), want);
  ExpectValues(image.Pixels(), want, "polyline");
  // A line from far away paints what the whole line would.
  Image far;
  const POINT from{-2000000, -1000000 + 37}, to{250, 150};
  ASSERT_EQ(RIPLine(state.rs, far.image, &from, &to), 1);
  Values far_want;
  ModelWalk(from, to, false, false, 1, LineProfile(), far_want);
  ExpectValues(far.Pixels(), far_want, "far line");
}

TEST_F(AntialiasedTest, SubpixelLinesCarryTheirFineEnds) {
  State state(kFillKindNone, kAntialiasSubpixel);
  const POINT centre{150 * 256 + 77, 100 * 256 + 201};
  const POINT ends[] = {{290 * 256 + 3, 130 * 256 + 250}, {170 * 256, 195 * 256 + 128},
                        {5 * 256 + 9, 160 * 256},         {10 * 256 + 255, 70 * 256 + 1},
                        {140 * 256 + 40, 3 * 256 + 99},   {295 * 256, 60 * 256},
                        {150 * 256 + 100, 100 * 256 + 3}, {-5000 * 256, 120 * 256 + 5}};
  for (const POINT& end : ends) {
    for (const bool reverse : {false, true}) {
      Image image;
      const POINT from = reverse ? end : centre, to = reverse ? centre : end;
      ASSERT_EQ(RIPLine(state.rs, image.image, &from, &to), 1);
      Values want;
      ModelFineWalk(from, to, true, LineProfile(), want);
      ExpectValues(image.Pixels(), want, "fine line");
    }
  }
}

TEST_F(AntialiasedTest, PolygonsHaveAFringeAndASolidInteriorUnderBothRules) {
  // A pentagram crosses itself: its centre is empty under even-odd and filled under winding.
  const std::vector<POINT> star = {{150, 195}, {240, 5}, {10, 130}, {290, 128}, {55, 8}};
  const std::vector<POINT> far = {{20, 20}, {1000000, 90}, {100, 190}};
  for (const auto* ring : {&star, &far}) {
    for (const bool winding : {false, true}) {
      State state(kFillKindSolid, kAntialiasPixel, 255, winding ? kFillNonZeroWinding : kFillFourConnected);
      Image image;
      ASSERT_EQ(RIPPolygon(state.rs, image.image, ring->data(), std::int32_t(ring->size())), 1);
      ExpectValues(image.Pixels(), ModelPolygon(*ring, false, winding), winding ? "winding" : "even-odd");
    }
  }
  std::vector<POINT> fine;
  for (const POINT& p : star) fine.push_back({p.x * 256 + (p.x * 37) % 256, p.y * 256 + (p.y * 91) % 256});
  for (const bool winding : {false, true}) {
    State state(kFillKindSolid, kAntialiasSubpixel, 255, winding ? kFillNonZeroWinding : kFillFourConnected);
    Image image;
    ASSERT_EQ(RIPPolygon(state.rs, image.image, fine.data(), 5), 1);
    ExpectValues(image.Pixels(), ModelPolygon(fine, true, winding),
                 winding ? "fine winding" : "fine even-odd");
  }
}

// A zigzag whose low vertices share two rows and whose columns go back and forth: many edges
// start on one row out of their order across it, cross each other and meet at shared columns,
// so the rows' crossings come far from the order of the row before.
TEST_F(AntialiasedTest, TangledEdgesFillBetweenTheirCrossingsByBothRules) {
  std::vector<POINT> zigzag, fine;
  for (std::int32_t i = 0; i < 64; ++i)
    zigzag.push_back({10 + (i * 37) % 280, i % 2 ? 185 - i % 3 : 12 + (i % 4 == 0)});
  for (const POINT& p : zigzag) fine.push_back({p.x * 256 + (p.x * 37) % 256, p.y * 256 + (p.y * 91) % 256});
  for (const bool subpixel : {false, true}) {
    const std::vector<POINT>& ring = subpixel ? fine : zigzag;
    for (const bool winding : {false, true}) {
      State state(kFillKindSolid, subpixel ? kAntialiasSubpixel : kAntialiasPixel, 255,
                  winding ? kFillNonZeroWinding : kFillFourConnected);
      Image image;
      ASSERT_EQ(RIPPolygon(state.rs, image.image, ring.data(), std::int32_t(ring.size())), 1);
      ExpectValues(image.Pixels(), ModelPolygon(ring, subpixel, winding), winding ? "winding" : "even-odd");
    }
  }
}

TEST_F(AntialiasedTest, FiguresAcrossTileRowsAndColumnsPaintAsInOneBlockAndOneTask) {
  // A star of many spikes over an RGB image of several tiles each way, and a thin spike that
  // runs up one tile column across tile rows: the fringe and the interior lock the tiles they
  // cross as they go, and must land where one block has them. A figure this large is painted
  // in runs of rows, one task each, which must give the bytes of one task.
  const test::SmallPieces small_pieces;
  constexpr std::int32_t kSide = 700;
  std::vector<POINT> star;
  for (int i = 0; i < 120; ++i) {
    const double angle = 6.283185307179586 * i / 120, r = i % 2 ? 120 : 330;
    star.push_back({350 + std::int32_t(std::lround(r * std::cos(angle))),
                    350 + std::int32_t(std::lround(r * std::sin(angle)))});
  }
  const std::vector<POINT> spike = {{40, 20}, {70, 690}, {60, 20}};
  const auto draw = [&](IMAGESTORAGE storage, ANTIALIASMODE mode, FILLCONNECTIVITY rule, std::int32_t limit) {
    EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
    CLR_COLORSPEC fill{};
    fill.model = kColorModelRgb;
    fill.format = kColorSpecFormat;
    fill.components.bytes[1] = 40;
    _rimage* image = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, storage, &fill, 0);
    State state(kFillKindSolid, mode, 200, rule);
    for (std::vector<POINT> points : {star, spike}) {
      if (mode == kAntialiasSubpixel)
        for (POINT& p : points) p = {p.x * 256 + (p.y * 37) % 256, p.y * 256 + (p.x * 91) % 256};
      EXPECT_EQ(RIPPolygon(state.rs, image, points.data(), std::int32_t(points.size())), 1);
    }
    std::vector<std::uint8_t> out(std::size_t(kSide) * kSide * 3);
    EXPECT_EQ(RIPGetImageData(image, 0, 0, kSide, kSide, out.data()), 1);
    RIPDestroyImage(image);
    return out;
  };
  for (const ANTIALIASMODE mode : {kAntialiasPixel, kAntialiasSubpixel}) {
    for (const FILLCONNECTIVITY rule : {kFillFourConnected, kFillNonZeroWinding}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", rule " << rule);
      const std::vector<std::uint8_t> one_task = draw(kImageStorageTiled, mode, rule, 0);
      EXPECT_NE(std::count(one_task.begin(), one_task.end(), 200), 0);
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        for (const std::int32_t limit : {0, 1, 2, -1}) {
          if (storage == kImageStorageTiled && limit == 0) continue;
          EXPECT_EQ(draw(storage, mode, rule, limit), one_task)
              << "storage " << storage << ", limit " << limit;
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(AntialiasedTest, AVertexFarAwayPaintsWhatTheClipLeavesOfTheFigure) {
  const std::vector<POINT> ring = {{20, 20}, {100000000, 90}, {100, 190}};
  State state(kFillKindSolid, kAntialiasPixel);
  Image whole, clipped;
  const RRECT clip{40, 150, 260, 30};
  RIPSetClipRect(nullptr, clipped.image, &clip);
  ASSERT_EQ(RIPPolygon(state.rs, whole.image, ring.data(), 3), 1);
  ASSERT_EQ(RIPPolygon(state.rs, clipped.image, ring.data(), 3), 1);
  const std::vector<std::uint8_t> a = whole.Pixels(), b = clipped.Pixels();
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const bool in = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top;
      ASSERT_EQ(b[std::size_t(y * kW + x)], in ? a[std::size_t(y * kW + x)] : 0) << x << ", " << y;
    }
}

// Off soft masks the fine fringe weighs the real colour under the raster operation and the
// opacity; on a soft mask its grey is added by lines and kept where larger by polygon edges.
TEST_F(AntialiasedTest, SubpixelFringesWeighTheColourOrCombineIntoSoftMasks) {
  const POINT from{20 * 256 + 100, 30 * 256 + 7}, to{250 * 256 + 3, 170 * 256 + 250};
  Values line;
  ModelFineWalk(from, to, true, LineProfile(), line);
  {
    State black(kFillKindNone, kAntialiasSubpixel, 0);
    Image white(255);
    ASSERT_EQ(RIPLine(black.rs, white.image, &from, &to), 1);
    std::vector<std::uint8_t> ink = white.Pixels();
    for (std::uint8_t& v : ink) v = std::uint8_t(255 - v);
    ExpectValues(ink, line, "black on white");
    // At half opacity half the ink.
    black.rs->opacity = 128;
    Image half(255);
    ASSERT_EQ(RIPLine(black.rs, half.image, &from, &to), 1);
    const std::vector<std::uint8_t> got = half.Pixels();
    for (const auto& [p, v] : line)
      ASSERT_NEAR(255 - got[std::size_t(p.second * kW + p.first)], v * 128 / 255.0, 1.5)
          << p.first << ", " << p.second;
  }
  // A soft mask takes a line twice as its sum, at most 255, scaled by the colour's grey.
  State grey(kFillKindNone, kAntialiasSubpixel, 100);
  Image mask(0, kImageSoftMask8);
  ASSERT_EQ(RIPLine(grey.rs, mask.image, &from, &to), 1);
  ASSERT_EQ(RIPLine(grey.rs, mask.image, &from, &to), 1);
  Values twice;
  for (const auto& [p, v] : line) twice[p] = std::min(255, 2 * Div255Entry(std::uint32_t(v * 100)));
  ExpectValues(mask.Pixels(), twice, "line twice on a soft mask");
  // Polygon edges keep the larger value: a figure drawn twice is the figure once.
  State fill(kFillKindSolid, kAntialiasSubpixel, 255);
  const POINT tri[] = {
      {10 * 256 + 50, 10 * 256 + 3}, {280 * 256 + 200, 40 * 256 + 128}, {120 * 256, 190 * 256 + 77}};
  Image once(0, kImageSoftMask8), again(0, kImageSoftMask8);
  ASSERT_EQ(RIPPolygon(fill.rs, once.image, tri, 3), 1);
  ASSERT_EQ(RIPPolygon(fill.rs, again.image, tri, 3), 1);
  ASSERT_EQ(RIPPolygon(fill.rs, again.image, tri, 3), 1);
  EXPECT_EQ(once.Pixels(), again.Pixels());
  ExpectValues(once.Pixels(), ModelPolygon({tri[0], tri[1], tri[2]}, true, false), "polygon on a soft mask");
}

// Under an alpha image the figure goes pixel by pixel through the masked painter: where the
// alpha is full it paints what the figure paints without one, where it is 0 nothing.
TEST_F(AntialiasedTest, AnAlphaImageWeighsTheFigure) {
  const std::vector<POINT> ring = {{20, 15}, {280, 60}, {90, 185}};
  State state(kFillKindSolid, kAntialiasPixel, 200);
  Image plain(30), weighed(30);
  ASSERT_EQ(RIPPolygon(state.rs, plain.image, ring.data(), 3), 1);
  Image alpha(0, kImageSoftMask8);
  const RRECT left{0, kH - 1, kW / 2 - 1, 0};
  CLR_COLORSPEC full{};
  full.model = kColorModelGray;
  full.format = kColorSpecFormat;
  full.components.bytes[0] = 255;
  ASSERT_EQ(RIPFastSolidRect(nullptr, alpha.image, &left, &full), 1);
  RIPSetAlpha(nullptr, nullptr, weighed.image, alpha.image, nullptr);
  alpha.image = nullptr;  // the image owns it now
  ASSERT_EQ(RIPPolygon(state.rs, weighed.image, ring.data(), 3), 1);
  const std::vector<std::uint8_t> a = plain.Pixels(), b = weighed.Pixels();
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) {
      const std::size_t i = std::size_t(y * kW + x);
      if (x < kW / 2)
        ASSERT_NEAR(b[i], a[i], 1) << x << ", " << y;
      else
        ASSERT_EQ(b[i], 30) << x << ", " << y;
    }
}

// Under kRopSubtract a sub-pixel polygon takes its interior out of a soft mask and keeps the
// smaller of the mask and its inverted fringe.
TEST_F(AntialiasedTest, SubtractedSubpixelEdgesKeepTheSmallerInvertedGray) {
  State state(kFillKindSolid, kAntialiasSubpixel, 255);
  state.rs->rop = kRopSubtract;
  const std::vector<POINT> tri = {
      {10 * 256 + 50, 10 * 256 + 3}, {280 * 256 + 200, 40 * 256 + 128}, {120 * 256, 190 * 256 + 77}};
  Image mask(255, kImageSoftMask8);
  ASSERT_EQ(RIPPolygon(state.rs, mask.image, tri.data(), 3), 1);
  std::vector<std::uint8_t> taken = mask.Pixels();
  for (std::uint8_t& v : taken) v = std::uint8_t(255 - v);
  ExpectValues(taken, ModelPolygon(tri, true, false), "subtracted");
}

}  // namespace
}  // namespace rip
