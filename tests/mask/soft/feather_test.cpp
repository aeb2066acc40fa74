/*
 * Checks the feathering of soft masks byte for byte against a model built here from plain loops.
 * ModelFeather picks the work area and the steps of a mode: the spreading modes send each row and
 * then each column through ModelLine, weighted by the table from ModelProfile, and blur the
 * result, while the last mode is a box average. The tests feather an image, run the model on the
 * same picture and compare, so the rounding and order of steps in the model are part of what is
 * tested. Other checks use plain windows or bounds instead of the model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mask/soft/spread.h"
#include "soft_mask_fixture.h"

namespace rip::test {
namespace {

// ---- A model of feathering on plain pictures, written from the description of the filter ----

std::vector<std::int64_t> ModelProfile(int kind, std::int64_t r, std::int64_t flat) {
  // Entry k is the strength of a source k places away, in units of 1 / 8192, for k from 0 to r.
  // The first `flat` entries stay at full strength and the curve starts after them unsqueezed, so
  // its tail is cut: linear with r 4 gives 8192, 6144, 4096, 2048, 0, and with flat 1 it gives
  // 8192, 8192, 6144, 4096, 2048.
  std::vector<std::int64_t> w(std::size_t(r + 1));
  const std::int64_t f0 = std::min(r, flat);
  for (std::int64_t i = 0; i < f0; ++i) w[std::size_t(i)] = 8192;
  for (std::int64_t i = 0; i <= r - f0; ++i) {
    const double d = double(r - i), rr = double(r), di = double(i);
    double f;
    // Radius 0 comes from halving a width of 1; the formulas below would divide by zero.
    if (r == 0) {
      f = 1;
    } else if (kind == 1) {
      f = i < r / 2 ? 1 - di * di / (rr * rr / 2) : d * d / (rr * rr / 2);
    } else if (kind == 2) {
      f = 1;
    } else if (kind == 3) {
      f = d * d / (rr * rr);
    } else if (kind == 4) {
      f = d * d * d * d / (rr * rr * rr * rr);
    } else if (kind == 5) {
      // At i = r this is still exp(-4), a weight of 150, so the bell ends in a small step rather
      // than at 0.
      f = std::exp(-di * di * (2 / rr) * (2 / rr));
    } else {
      f = d / rr;
    }
    // The cut at 1 is needed for kind 1 with r 1: r / 2 is 0, so place 0 already falls in the
    // second half of the curve and gets 1 / 0.5 = 2.
    w[std::size_t(f0 + i)] = std::int64_t(std::trunc(8192 * std::min(f, 1.0)));
  }
  return w;
}

// Settings of one spreading pass: bright values spread when `max` is set, dark ones otherwise.
// With `border`, `border_value` acts as a source just outside both ends of each line.
struct ModelSpread {
  bool max;
  std::int64_t r;
  int kind;
  bool border;
  int border_value;
  std::int64_t flat;
};

// One line, as the passes do it: a work line with r spare places either side.
void ModelLine(std::vector<int>& line, const ModelSpread& s) {
  const std::vector<std::int64_t> p = ModelProfile(s.kind, s.r, s.flat);
  // The value a source v gives k places away. For min it is the distance from 255 that is
  // weighted: 2088960 is 255 * 8192, so v 55 at half strength (4096) gives 255 - 100 = 155. Both
  // shifts round down.
  auto table = [&](int v, std::int64_t k) {
    return s.max ? int((v * p[std::size_t(k)]) >> 13) : int((2088960 - p[std::size_t(k)] * (255 - v)) >> 13);
  };
  auto wins = [&](int a, int b) { return s.max ? a > b : a < b; };
  // A 0 under max or a 255 under min can win nowhere, so it is no source; the spare places are
  // filled with the same value.
  auto source = [&](int v) { return s.max ? v > 0 : v < 255; };
  const std::int64_t n = std::int64_t(line.size()), r = s.r;
  std::vector<int> work(std::size_t(n + 2 * r + 2), s.max ? 0 : 255);
  // Valid x runs from -r - 1 to n + r, so a source at either end can spread its full reach; what
  // lands in the spare places is dropped at the end.
  auto at = [&](std::int64_t x) -> int& { return work[std::size_t(x + r + 1)]; };
  for (std::int64_t x = 0; x < n; ++x) at(x) = line[std::size_t(x)];
  // Sources come from the untouched line, so a value that was spread does not spread again.
  const std::vector<int> saved = line;
  auto spread = [&](int v, std::int64_t from, std::int64_t step) {
    for (std::int64_t k = 1; k <= r; ++k) {
      int& held = at(from + step * k);
      // A source stops at the first place it does not win, even if it could win farther on. The
      // outcome can therefore depend on the order of the spreads below, which must be kept.
      if (!wins(table(v, k), held)) break;
      held = table(v, k);
    }
  };
  for (std::int64_t x = 0; x < n; ++x) {
    const int v = saved[std::size_t(x)];
    if (!source(v)) continue;
    if (wins(table(v, 0), at(x))) at(x) = table(v, 0);
    spread(v, x, -1);
  }
  // The border stands at place n, so the last pixel is one step away and is offered p[1], not full
  // strength.
  if (s.border) spread(s.border_value, n, -1);
  for (std::int64_t x = n - 1; x >= 0; --x) {
    if (source(saved[std::size_t(x)])) spread(saved[std::size_t(x)], x, 1);
  }
  if (s.border) spread(s.border_value, -1, 1);
  for (std::int64_t x = 0; x < n; ++x) line[std::size_t(x)] = at(x);
}

// Columns work on the result of the rows. Only pixels inside `a`, edges included, enter a line, so
// nothing outside spreads in, and the border stands at the edges of `a`, which need not be those
// of the picture.
void ModelSpreadPass(Picture& p, const ModelSpread& s, const RRECT& a) {
  for (std::int32_t y = a.bottom; y <= a.top; ++y) {
    std::vector<int> line;
    for (std::int32_t x = a.left; x <= a.right; ++x) line.push_back(p.at(x, y));
    ModelLine(line, s);
    for (std::int32_t x = a.left; x <= a.right; ++x) p.at(x, y) = std::uint8_t(line[std::size_t(x - a.left)]);
  }
  // A column is worked from its top, the way a row is from its left.
  for (std::int32_t x = a.left; x <= a.right; ++x) {
    std::vector<int> line;
    for (std::int32_t y = a.top; y >= a.bottom; --y) line.push_back(p.at(x, y));
    ModelLine(line, s);
    for (std::int32_t y = a.top; y >= a.bottom; --y) p.at(x, y) = std::uint8_t(line[std::size_t(a.top - y)]);
  }
}

void ModelBox3x3(Picture& p, const RRECT& a) {
  // Neighbours must be read unblurred. Beyond the area its edge pixels repeat, so nine samples are
  // always summed.
  const Picture before = p;
  for (std::int32_t y = a.bottom; y <= a.top; ++y) {
    for (std::int32_t x = a.left; x <= a.right; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
          sum += before.at(std::clamp(x + dx, a.left, a.right), std::clamp(y + dy, a.bottom, a.top));
      }
      // Equals sum / 9 rounded down for every sum up to 9 * 255. The + 1 is needed because 9 * 455
      // is 4095, one short of 4096: without it a level area of 1 would become 0.
      p.at(x, y) = std::uint8_t(((sum + 1) * 455) >> 12);
    }
  }
}

// The divisor stays 2r + 1 where the window is cut short, so places beyond the area count as 0 and
// its edges darken: with r 1, the end of a row of 255 becomes 510 / 3 = 170.
void ModelBoxAverage(Picture& p, std::int64_t r, const RRECT& a) {
  auto filter = [&](std::vector<int>& line) {
    const std::vector<int> in = line;
    const std::int64_t n = std::int64_t(in.size());
    for (std::int64_t i = 0; i < n; ++i) {
      std::int64_t sum = 0;
      for (std::int64_t j = std::max<std::int64_t>(0, i - r); j <= std::min(n - 1, i + r); ++j)
        sum += in[std::size_t(j)];
      line[std::size_t(i)] = int(sum / (2 * r + 1));
    }
  };
  for (std::int32_t y = a.bottom; y <= a.top; ++y) {
    std::vector<int> line;
    for (std::int32_t x = a.left; x <= a.right; ++x) line.push_back(p.at(x, y));
    filter(line);
    for (std::int32_t x = a.left; x <= a.right; ++x) p.at(x, y) = std::uint8_t(line[std::size_t(x - a.left)]);
  }
  for (std::int32_t x = a.left; x <= a.right; ++x) {
    std::vector<int> line;
    for (std::int32_t y = a.bottom; y <= a.top; ++y) line.push_back(p.at(x, y));
    filter(line);
    for (std::int32_t y = a.bottom; y <= a.top; ++y)
      p.at(x, y) = std::uint8_t(line[std::size_t(y - a.bottom)]);
  }
}

// A level area keeps its value: 100 gives x = 25500 and 25499 / 254 = 100. At 255, x is 65025 and
// the quotient 256, hence the cap.
int ModelDiv255Entry(int x) { return x == 0 ? 0 : std::min((x - 1) / 254, 255); }

// RRECT lists left, top, right, bottom; all edges are inclusive and top is the larger y.
RRECT WidenInPicture(const Picture& p, RRECT a, std::int64_t by) {
  return RRECT{
      int(std::max<std::int64_t>(0, a.left - by)), int(std::min<std::int64_t>(p.height - 1, a.top + by)),
      int(std::min<std::int64_t>(p.width - 1, a.right + by)), int(std::max<std::int64_t>(0, a.bottom - by))};
}

// `clip` (null: none) cuts the widened work area.
void ModelFeather(Picture& p, int width, int mode, int kind, bool border, const RRECT* rect,
                  const RRECT* clip = nullptr) {
  RRECT a = rect ? *rect : RRECT{0, p.height - 1, p.width - 1, 0};
  auto Widen = [&](const Picture& picture, const RRECT& r, std::int64_t by) {
    RRECT w = WidenInPicture(picture, r, by);
    if (clip) {
      w = RRECT{std::max(w.left, clip->left), std::min(w.top, clip->top), std::min(w.right, clip->right),
                std::max(w.bottom, clip->bottom)};
    }
    return w;
  };
  switch (mode) {
    case 0: {
      a = Widen(p, a, 2);
      const Picture before = p;
      ModelSpreadPass(p, {false, width, kind, border, 0, 0}, a);
      ModelBox3x3(p, a);
      // The blur can lift a dark pixel beside a brighter one; the minimum with the original keeps
      // this mode from raising any pixel.
      for (std::int32_t y = a.bottom; y <= a.top; ++y) {
        for (std::int32_t x = a.left; x <= a.right; ++x) p.at(x, y) = std::min(p.at(x, y), before.at(x, y));
      }
      break;
    }
    case 1: {
      // With a border the given rectangle is ignored and the whole picture is worked, unlike mode
      // 0, which keeps the rectangle.
      if (border) a = RRECT{0, p.height - 1, p.width - 1, 0};
      a = Widen(p, a, width + 2);
      // Both passes must start from the original, so the copy is taken before `p` is spread.
      Picture eroded = p;
      const int k = kind == 1 ? 3 : kind;
      // Width 7 erodes over 4 places and dilates over 3, the first at full strength. At a straight
      // linear step from 0 to 255, the dark pixel at the edge mixes 0 and 255 into 127 and the
      // bright one mixes 63 and 255 into 159, before the blur.
      ModelSpreadPass(eroded, {false, width / 2 + 1, k, border, 127, 0}, a);
      ModelSpreadPass(p, {true, width / 2, k, border, 127, 1}, a);
      for (std::int32_t y = a.bottom; y <= a.top; ++y) {
        for (std::int32_t x = a.left; x <= a.right; ++x)
          p.at(x, y) = std::uint8_t(ModelDiv255Entry(eroded.at(x, y) * 128 + p.at(x, y) * 127));
      }
      ModelBox3x3(p, a);
      break;
    }
    case 2:
      if (border) a = RRECT{0, p.height - 1, p.width - 1, 0};
      a = Widen(p, a, width + 2);
      ModelSpreadPass(p, {true, width, kind, border, 255, 0}, a);
      ModelBox3x3(p, a);
      break;
    default:
      // Neither `kind` nor `border` plays a part here. Width 7 gives radius 4, a window of 9.
      a = Widen(p, a, (width + 1) / 2);
      ModelBoxAverage(p, (width + 1) / 2, a);
      break;
  }
}

// ---- Tests ----

using FeatherTest = SoftMaskTest;

TEST_F(FeatherTest, EveryModeKindAndWidthMatchesTheModel) {
  const Picture shapes = Shapes(600, 300);
  const RRECT part{100, 180, 420, 60};
  for (int mode = 0; mode <= 3; ++mode) {
    // Kinds 0 and 9 both reach the last branch of ModelProfile, so an unlisted kind is expected to
    // act as linear.
    for (int kind : {0, 1, 2, 3, 4, 5, 9}) {
      if (mode == 3 && kind > 0) continue;  // the blur has no falloff
      // Width 1 in mode 1 dilates over 1 / 2 = 0 places, which covers the radius 0 profile.
      for (int width : {1, 2, 7, 40}) {
        for (int border = 0; border <= 1; ++border) {
          for (const RRECT* rect : {static_cast<const RRECT*>(nullptr), &part}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " kind " << kind << " width " << width
                                              << " border " << border << (rect ? " part" : " whole"));
            ImageHandle soft = MakeImage(shapes);
            ASSERT_TRUE(soft);
            ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
            ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), width, FEATHERMODE(mode), FEATHERKIND(kind),
                                         border, rect),
                      1);
            Picture want = shapes;
            ModelFeather(want, width, mode, kind, border != 0, rect);
            ASSERT_TRUE(SamePicture(Read(*soft), want));
            ExpectEncodingMatches(*soft);
          }
        }
      }
    }
  }
}

// Inwards and both ways work on a copy of their area alone: parts across tile edges, reaching
// past the image's edges, of one pixel and under a clip give the model's bytes, grey images too.
TEST_F(FeatherTest, PartsAnywhereMatchTheModel) {
  const Picture shapes = Shapes(600, 300);
  const RRECT clip{40, 280, 560, 12};
  // Under the clip, the last part has no pixels left in mode 0: widened by 2 it starts at x 588,
  // past the clip's right edge at 560. The call must still return 1 and change nothing.
  const RRECT parts[] = {{127, 131, 257, 125}, {-30, 340, 45, 250}, {300, 77, 300, 77}, {590, 20, 700, -9}};
  for (int mode = 0; mode <= 1; ++mode) {
    for (int width : {3, 40}) {
      for (const RRECT& part : parts) {
        for (const bool clipped : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "mode " << mode << " width " << width << " part "
                                            << (&part - parts) << (clipped ? " clipped" : ""));
          // The clipped runs are also the grey image runs, so a failure there may come from
          // either.
          ImageHandle soft = MakeImage(shapes, 0, clipped ? kImageGray8 : kImageSoftMask8);
          ASSERT_TRUE(soft);
          if (clipped) {
            ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
          }
          ASSERT_EQ(
              RIPFeatherSoftMask(nullptr, soft.get(), width, FEATHERMODE(mode), kFeatherLinear, 0, &part), 1);
          Picture want = shapes;
          ModelFeather(want, width, mode, kFeatherLinear, false, &part, clipped ? &clip : nullptr);
          ASSERT_TRUE(SamePicture(Read(*soft), want));
        }
      }
    }
  }
}

TEST_F(FeatherTest, ProfilesHoldTheirShape) {
  // Every profile starts at full strength and never rises; the S-curve of radius 1 does not
  // double its values.
  for (int kind : {0, 1, 2, 3, 4, 5}) {
    // This loop tests the model's table alone; the filter itself runs on the single dot below.
    for (std::int64_t r : {1, 2, 3, 4, 7, 40}) {
      const std::vector<std::int64_t> p = ModelProfile(kind, r, 0);
      EXPECT_EQ(p[0], 8192) << kind << " " << r;
      for (std::size_t k = 1; k < p.size(); ++k) EXPECT_LE(p[k], p[k - 1]) << kind << " " << r << " " << k;
    }
  }
  Picture dot(600, 300);
  dot.at(300, 150) = 200;
  ImageHandle soft = MakeImage(dot);
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), 1, kFeatherOutwards, kFeatherSCurve, 0, nullptr), 1);
  const Picture got = Read(*soft);
  // An uncut weight of 2 would turn the dot's 200 into 400.
  EXPECT_LE(*std::max_element(got.v.begin(), got.v.end()), 200);
}

// The flat falloff is a plain dilation or erosion by a square: the largest or smallest value
// within r places along the row and the column.
TEST_F(FeatherTest, FlatSpreadIsASeparableMaxAndMin) {
  const Picture shapes = Shapes(600, 300);
  const RRECT whole{0, 299, 599, 0};
  for (bool max : {true, false}) {
    // Radius 300 exceeds the largest distance in a column, 299, so each window there covers the
    // whole column.
    for (std::int64_t r : {1, 2, 3, 4, 7, 8, 40, 300}) {
      SCOPED_TRACE(::testing::Message() << (max ? "max" : "min") << " r " << r);
      ImageHandle soft = MakeImage(shapes);
      ASSERT_TRUE(RunSpreadPass(nullptr, *soft, SpreadPass{max, r, kFeatherFlat, false, 0, 0}, whole));
      // The expected picture is built without ModelLine: plain windows over the rows, then over
      // the columns of that result.
      Picture rows = shapes, want = shapes;
      for (std::int32_t y = 0; y < 300; ++y) {
        for (std::int32_t x = 0; x < 600; ++x) {
          std::uint8_t v = shapes.at(x, y);
          for (std::int64_t k = std::max<std::int64_t>(0, x - r); k <= std::min<std::int64_t>(599, x + r);
               ++k)
            v = max ? std::max(v, shapes.at(std::int32_t(k), y)) : std::min(v, shapes.at(std::int32_t(k), y));
          rows.at(x, y) = v;
        }
      }
      for (std::int32_t y = 0; y < 300; ++y) {
        for (std::int32_t x = 0; x < 600; ++x) {
          std::uint8_t v = rows.at(x, y);
          for (std::int64_t k = std::max<std::int64_t>(0, y - r); k <= std::min<std::int64_t>(299, y + r);
               ++k)
            v = max ? std::max(v, rows.at(x, std::int32_t(k))) : std::min(v, rows.at(x, std::int32_t(k)));
          want.at(x, y) = v;
        }
      }
      ASSERT_TRUE(SamePicture(Read(*soft), want));
    }
  }
}

// The clip rectangle holds every mode: no pixel outside it changes, and inwards still never
// raises a pixel.
TEST_F(FeatherTest, WorkStaysWithinTheClipRectangle) {
  const Picture shapes = Shapes(600, 300);
  const RRECT clip{130, 250, 470, 30};
  for (int mode = 0; mode <= 3; ++mode) {
    ImageHandle soft = MakeImage(shapes);
    ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
    ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), 9, FEATHERMODE(mode), kFeatherLinear, 1, nullptr), 1);
    // `want` starts as the original and the model writes only inside the clip, so the comparison
    // also covers the pixels outside.
    Picture want = shapes;
    ModelFeather(want, 9, mode, kFeatherLinear, true, nullptr, &clip);
    ASSERT_TRUE(SamePicture(Read(*soft), want)) << mode;
    if (mode != 0) continue;
    const Picture got = Read(*soft);
    for (std::size_t i = 0; i < got.v.size(); ++i) ASSERT_LE(got.v[i], shapes.v[i]);
  }
}

TEST_F(FeatherTest, InwardsNeverRaisesAndFadesToTheBorder) {
  const Picture full(600, 300, 255);
  ImageHandle soft = MakeImage(full, 255);
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), 20, kFeatherInwards, kFeatherLinear, 1, nullptr), 1);
  const Picture got = Read(*soft);
  // The edge pixel is one step from a border of 0: 255 less 95 percent of 255 gives 12, its
  // neighbour gets 25, and the blur makes the edge 16.
  EXPECT_LT(got.at(0, 150), 30);
  EXPECT_LT(got.at(300, 299), 30);
  EXPECT_EQ(got.at(300, 150), 255);
  // Runs past the 20 places of the fade, so the step onto the level 255 is covered too.
  for (std::int32_t x = 1; x < 25; ++x) EXPECT_GE(got.at(x, 150), got.at(x - 1, 150)) << x;
}

}  // namespace
}  // namespace rip::test
