// The mesh fill against models written here: a bilinear patch's colours, the seam between
// patches that share an edge, banded drawing against whole drawing, the clip rectangle, the
// mapping and the colour models, and bad input that paints nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image_fixture.h"
#include "rip/rip.h"

namespace {

using rip_test::Image;
using rip_test::Spec;
using CoonsFill = rip_test::ImageLibrary;

constexpr int kSize = 300;

Image White(IMAGETYPE type = kImageRgb24, int size = kSize) {
  const CLR_COLORSPEC white =
      type == kImageCmyk32 ? Spec(kColorModelCmyk) : Spec(kColorModelRgb, 255, 255, 255);
  return Image(RIPCreateImageEx(type, size, size, 72, 72, kImageStorageTiled, &white, 0));
}

// Every pixel, rows bottom first, kSize * bytes a row (a multiple of 4 here).
std::vector<uint8_t> Pixels(_rimage* image) {
  const int bytes = RIPGetImageType(image) == kImageCmyk32 ? 4 : 3;
  std::vector<uint8_t> out(std::size_t(RIPGetWidth(image)) * RIPGetHeight(image) * bytes);
  EXPECT_EQ(RIPGetImageData(image, 0, 0, RIPGetWidth(image), RIPGetHeight(image), out.data()), 1);
  return out;
}

const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y, int bytes = 3) {
  return &pixels[(std::size_t(y) * kSize + x) * bytes];
}

CLR_COLORSPEC Rgb(uint8_t r, uint8_t g, uint8_t b) { return Spec(kColorModelRgb, b, g, r); }

// A square patch from (x, y) of side `side` (a multiple of 3) with straight edges divided in
// thirds: P3 lower left, P6 lower right, P9 upper right, P0 upper left.
std::vector<POINT> Square(int x, int y, int side) {
  const int t = side / 3;
  return {{x, y + side},
          {x, y + 2 * t},
          {x, y + t},
          {x, y},
          {x + t, y},
          {x + 2 * t, y},
          {x + side, y},
          {x + side, y + t},
          {x + side, y + 2 * t},
          {x + side, y + side},
          {x + 2 * t, y + side},
          {x + t, y + side}};
}

const std::vector<uint8_t> kOne = {kCoonsPatchOwnEdges, kCoonsMeshEnd};

TEST_F(CoonsFill, ABilinearPatchShadesBetweenItsCornerColours) {
  Image image = White();
  ASSERT_TRUE(image);
  const std::vector<POINT> points = Square(15, 15, 270);
  // c0 at P0 (upper left) ... c3 at P9 (upper right).
  const CLR_COLORSPEC colors[4] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 255)};
  ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points.data(), kOne.data(), colors, 0), 1);
  const std::vector<uint8_t> pixels = Pixels(image.get());
  const auto model = [&](double u, double v, int k) {
    const auto c = [&](int i) { return double(colors[i].components.bytes[k]); };
    return (1 - u) * ((1 - v) * c(1) + v * c(0)) + u * ((1 - v) * c(2) + v * c(3));
  };
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(At(pixels, 150, 150)[k], model(0.5, 0.5, k), 2.0) << "centre, byte " << k;
    // Along edge 1 (v = 0) the colour runs from c1 at P3 to c2 at P6.
    EXPECT_NEAR(At(pixels, 20, 18)[k], model(5 / 270.0, 3 / 270.0, k), 6.0) << "near P3, byte " << k;
    EXPECT_NEAR(At(pixels, 280, 18)[k], model(265 / 270.0, 3 / 270.0, k), 6.0) << "near P6, byte " << k;
    EXPECT_NEAR(At(pixels, 150, 16)[k], model(0.5, 1 / 270.0, k), 6.0) << "edge 1, byte " << k;
  }
  // Outside the patch and its borders nothing changes.
  EXPECT_EQ(At(pixels, 5, 150)[0], 255);
  EXPECT_EQ(At(pixels, 150, 294)[1], 255);
}

TEST_F(CoonsFill, ColourSpecificationsLandAsThePixelBytesOfEachModel) {
  const std::vector<POINT> points = Square(30, 30, 60);
  {
    Image image = White();
    const CLR_COLORSPEC rgb = Spec(kColorModelRgb, 10, 20, 30);  // blue 10, green 20, red 30
    const CLR_COLORSPEC colors[4] = {rgb, rgb, rgb, rgb};
    ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points.data(), kOne.data(), colors, 0), 1);
    const std::vector<uint8_t> pixels = Pixels(image.get());
    EXPECT_EQ(std::vector<uint8_t>(At(pixels, 60, 60), At(pixels, 60, 60) + 3),
              (std::vector<uint8_t>{10, 20, 30}));
  }
  {
    Image image = White(kImageCmyk32);
    ASSERT_TRUE(image);
    // A CMYK colour as it stands, and grey converted into CMYK by the colour layer.
    const CLR_COLORSPEC cmyk = Spec(kColorModelCmyk, 40, 30, 20, 10);
    CLR_COLORSPEC grey{};
    grey.model = kColorModelGray;
    grey.format = kColorSpecFormat;
    grey.components.bytes[0] = 128;
    CLR_COLORSPEC grey_cmyk{};
    ASSERT_TRUE(WClrConvert::ConvertToModel(&grey_cmyk, kColorModelCmyk, &grey, rip_test::TestColorInfo()));
    const CLR_COLORSPEC colors[4] = {cmyk, cmyk, cmyk, cmyk};
    ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points.data(), kOne.data(), colors, 0), 1);
    std::vector<uint8_t> pixels = Pixels(image.get());
    EXPECT_EQ(std::vector<uint8_t>(At(pixels, 60, 60, 4), At(pixels, 60, 60, 4) + 4),
              (std::vector<uint8_t>{40, 30, 20, 10}));
    const CLR_COLORSPEC greys[4] = {grey, grey, grey, grey};
    ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points.data(), kOne.data(), greys, 0), 1);
    pixels = Pixels(image.get());
    EXPECT_EQ(std::vector<uint8_t>(At(pixels, 60, 60, 4), At(pixels, 60, 60, 4) + 4),
              std::vector<uint8_t>(grey_cmyk.components.bytes, grey_cmyk.components.bytes + 4));
  }
}

// Two patches that share a curved edge: the second takes the first's P9, P8, P7, P6 and c3, c2.
struct TwoPatches {
  std::vector<POINT> points = {{20, 280},  {20, 200},  {20, 100},  {20, 20},   {60, 20},
                               {100, 20},  {140, 20},  {220, 100}, {60, 200},  {140, 280},
                               {100, 280}, {60, 280},  {180, 20},  {230, 20},  {280, 20},
                               {280, 100}, {280, 200}, {280, 280}, {230, 280}, {180, 280}};
  std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsPatchSharesEdge, kCoonsMeshEnd};
  std::vector<CLR_COLORSPEC> colors = {Rgb(200, 0, 0),     Rgb(0, 200, 0),   Rgb(0, 0, 200),
                                       Rgb(100, 100, 100), Rgb(250, 250, 0), Rgb(0, 250, 250)};
};

TEST_F(CoonsFill, PatchesSharingAnEdgeLeaveNoSeam) {
  Image image = White();
  const TwoPatches mesh;
  ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, mesh.points.data(), mesh.flags.data(),
                                  mesh.colors.data(), 0),
            1);
  const std::vector<uint8_t> pixels = Pixels(image.get());
  int unpainted = 0;
  for (int y = 20; y <= 280; ++y)
    for (int x = 20; x <= 280; ++x) unpainted += At(pixels, x, y)[0] == 255 && At(pixels, x, y)[1] == 255;
  EXPECT_EQ(unpainted, 0);
  // The second patch's own colours sit at its own corners: c2 (yellow) at P6, c3 (cyan) at P9.
  EXPECT_NEAR(At(pixels, 277, 23)[2], 250, 8);
  EXPECT_NEAR(At(pixels, 277, 23)[0], 0, 8);
  EXPECT_NEAR(At(pixels, 277, 277)[0], 250, 8);
  EXPECT_NEAR(At(pixels, 277, 277)[2], 0, 8);
}

TEST_F(CoonsFill, BandsAndTheClipRectangleCutTheSameMesh) {
  // Two patches sharing an edge and, over them, one whose lower edge loops back on itself.
  TwoPatches mesh;
  mesh.flags = {kCoonsPatchOwnEdges, kCoonsPatchSharesEdge, kCoonsPatchOwnEdges, kCoonsMeshEnd};
  const std::vector<POINT> folded = {{20, 260}, {25, 180},  {15, 100},  {30, 30},   {-60, 120}, {300, 90},
                                     {250, 20}, {260, 100}, {240, 200}, {250, 270}, {180, 250}, {90, 280}};
  mesh.points.insert(mesh.points.end(), folded.begin(), folded.end());
  for (const CLR_COLORSPEC& c : {Rgb(250, 10, 30), Rgb(10, 240, 60), Rgb(30, 20, 220), Rgb(200, 200, 20)}) {
    mesh.colors.push_back(c);
  }
  Image whole = White(), banded = White();
  ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, whole.get(), nullptr, mesh.points.data(), mesh.flags.data(),
                                  mesh.colors.data(), 1),
            1);
  const RRECT full{0, kSize - 1, kSize - 1, 0};
  for (int bottom = 0; bottom < kSize; bottom += 37) {
    const RRECT band{0, bottom + 36, kSize - 1, bottom};
    ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, banded.get(), &band, mesh.points.data(), mesh.flags.data(),
                                    mesh.colors.data(), 1),
              1);
    RRECT clip{};
    EXPECT_TRUE(RIPIsRRectEqual(RIPGetClipRect(&clip, banded.get()), &full));
    if (bottom == 0) {
      // Nothing lands outside the band: a later band may not repaint what an earlier one, or
      // the host in between, left there.
      const std::vector<uint8_t> first = Pixels(banded.get());
      int changed = 0;
      for (std::size_t i = std::size_t(37) * kSize * 3; i < first.size(); ++i) changed += first[i] != 255;
      EXPECT_EQ(changed, 0);
    }
  }
  const std::vector<uint8_t> expected = Pixels(whole.get());
  EXPECT_EQ(Pixels(banded.get()), expected);

  // The image's own clip rectangle cuts the same way, and is its own again afterwards.
  Image clipped = White();
  const RRECT window{40, 200, 230, 70};
  RIPSetClipRect(nullptr, clipped.get(), &window);
  ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, clipped.get(), nullptr, mesh.points.data(), mesh.flags.data(),
                                  mesh.colors.data(), 1),
            1);
  RRECT clip{};
  EXPECT_TRUE(RIPIsRRectEqual(RIPGetClipRect(&clip, clipped.get()), &window));
  const std::vector<uint8_t> got = Pixels(clipped.get());
  const uint8_t white[3] = {255, 255, 255};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= window.left && x <= window.right && y >= window.bottom && y <= window.top;
      const uint8_t* want = inside ? At(expected, x, y) : white;
      ASSERT_EQ(std::vector<uint8_t>(At(got, x, y), At(got, x, y) + 3), std::vector<uint8_t>(want, want + 3))
          << x << "," << y;
    }
  }
}

TEST_F(CoonsFill, TheMappingScalesByItsSizesAlone) {
  _tag_RS* rs = RIPCreateRSEx(rip_test::TestColorInfo());
  ASSERT_NE(rs, nullptr);
  // Device per logical 2 on both axes; the y axis would run downwards for other drawing.
  ASSERT_EQ(RIPSetMapMode(rs, 1, -1, 2, 2), 1);
  const std::vector<POINT> points = Square(10, 5, 30);  // logical x 10..40, y 5..35
  const CLR_COLORSPEC red = Rgb(255, 0, 0);
  const CLR_COLORSPEC colors[4] = {red, red, red, red};
  Image image = White();
  ASSERT_EQ(RIPDrawCoonsPatchFill(rs, image.get(), nullptr, points.data(), kOne.data(), colors, 0), 1);
  const std::vector<uint8_t> pixels = Pixels(image.get());
  // Device x 20..80, y 10..70.
  EXPECT_EQ(At(pixels, 50, 40)[1], 0);
  EXPECT_EQ(At(pixels, 22, 12)[1], 0);
  EXPECT_EQ(At(pixels, 78, 68)[1], 0);
  EXPECT_EQ(At(pixels, 50, 75)[1], 255);
  EXPECT_EQ(At(pixels, 15, 40)[1], 255);
  EXPECT_EQ(At(pixels, 85, 40)[1], 255);
  RIPDestroyRS(rs);
}

TEST_F(CoonsFill, NothingToPaintSucceedsAndBadInputFailsPaintingNothing) {
  Image image = White();
  const std::vector<uint8_t> blank = Pixels(image.get());
  const std::vector<POINT> points = Square(30, 30, 90);
  std::vector<POINT> twice = points;
  twice.insert(twice.end(), points.begin(), points.end());
  const CLR_COLORSPEC red = Rgb(255, 0, 0);
  const std::vector<CLR_COLORSPEC> colors(8, red);
  const RRECT outside{400, 500, 500, 400};
  const std::vector<uint8_t> end = {kCoonsMeshEnd};
  EXPECT_EQ(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points.data(), end.data(), colors.data(), 0),
            1);
  EXPECT_EQ(
      RIPDrawCoonsPatchFill(nullptr, image.get(), &outside, points.data(), kOne.data(), colors.data(), 0), 1);
  EXPECT_EQ(Pixels(image.get()), blank);

  struct Case {
    const char* what;
    _rimage* image;
    const POINT* points;
    const uint8_t* flags;
    const CLR_COLORSPEC* colors;
    _tag_RS* rs;
  };
  const std::vector<uint8_t> flag3 = {kCoonsPatchOwnEdges, 3, kCoonsMeshEnd};
  const std::vector<uint8_t> shares_first = {kCoonsPatchSharesEdge, kCoonsMeshEnd};
  const std::vector<uint8_t> flag1 = {1, kCoonsMeshEnd};
  std::vector<POINT> far = points;
  far[4].x = (1 << 30) + 1;
  std::vector<CLR_COLORSPEC> unknown = colors;
  unknown[2].model = COLORMODEL(77);
  _tag_RS* infinite = RIPCreateRSEx(rip_test::TestColorInfo());
  infinite->device_per_logical_x = std::numeric_limits<double>::infinity();
  Image grey(RIPCreateImageEx(kImageGray8, 64, 64, 72, 72, kImageStorageTiled, nullptr, 0));
  for (const Case& c : {
           Case{"no image", nullptr, points.data(), kOne.data(), colors.data(), nullptr},
           Case{"no points", image.get(), nullptr, kOne.data(), colors.data(), nullptr},
           Case{"no flags", image.get(), points.data(), nullptr, colors.data(), nullptr},
           Case{"no colours", image.get(), points.data(), kOne.data(), nullptr, nullptr},
           Case{"grey image", grey.get(), points.data(), kOne.data(), colors.data(), nullptr},
           Case{"flag 3", image.get(), twice.data(), flag3.data(), colors.data(), nullptr},
           Case{"flag 1", image.get(), twice.data(), flag1.data(), colors.data(), nullptr},
           Case{"shares first", image.get(), twice.data(), shares_first.data(), colors.data(), nullptr},
           Case{"beyond 2^30", image.get(), far.data(), kOne.data(), colors.data(), nullptr},
           Case{"not finite", image.get(), points.data(), kOne.data(), colors.data(), infinite},
           Case{"unknown model", image.get(), points.data(), kOne.data(), unknown.data(), nullptr},
       }) {
    EXPECT_EQ(RIPDrawCoonsPatchFill(c.rs, c.image, nullptr, c.points, c.flags, c.colors, 0), 0) << c.what;
  }
  EXPECT_EQ(Pixels(image.get()), blank);
  RRECT clip{};
  const RRECT full{0, kSize - 1, kSize - 1, 0};
  EXPECT_TRUE(RIPIsRRectEqual(RIPGetClipRect(&clip, image.get()), &full));
  RIPDestroyRS(infinite);
}

}  // namespace
