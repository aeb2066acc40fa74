// The anti-aliased ellipse and ring laid straight into the image against the same figure drawn
// into a soft mask of its box and laid through it, on every image type and raster operation,
// for sizes of both parities, rings thin and thick, figures cut by the image's edges and by a
// clip rectangle; and large figures laid in tasks, tiled and in one block, against the same.
#include "raster/shapes/ellipse_fringe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/handles.h"
#include "core/rgb_spec.h"
#include "core/task_split.h"
#include "raster/shapes/ellipse_canvas.h"
#include "raster/shapes/ellipse_smooth.h"
#include "raster/shapes/shape_common.h"
#include "rip/rop.h"
#include "rip/shapes.h"
#include "rip/tasks.h"
#include "rop/kernel_types.h"
#include "support/paint_fixture.h"
#include "support/started_library.h"

namespace rip {
namespace {

struct Figure {
  std::int32_t cx, cy, w, h, thickness;  // a thickness of 0 fills
  RRECT clip;
};

constexpr std::int32_t kWidth = 300, kHeight = 260;  // more than one tile each way on every type
constexpr RRECT kWhole{0, kHeight - 1, kWidth - 1, 0};

using Image = ImageHandle;
using Rs = RenderStateHandle;

Image Made(IMAGETYPE type, const std::vector<std::uint8_t>& pixels, const RRECT& clip) {
  Image image(RIPCreateImageEx(type, kWidth, kHeight, 0, 0, kImageStorageTiled, nullptr, 0));
  if (!image) return image;
  test::WriteAll(*image, pixels);
  RIPSetClipRect(nullptr, image.get(), &clip);
  return image;
}

Rs State(ROPCODE rop, const Figure& figure) {
  Rs rs(RIPCreateRS());
  rs->rop = rop;
  rs->antialias_mode = kAntialiasPixel;
  const POINT centre{figure.cx, figure.cy};
  RIPSetCurrentPosition(rs.get(), &centre);
  return rs;
}

// The figure drawn at full strength into a soft mask of its visible part, the outer fill and
// then the inner one in 0 over it, and the colour laid through that mask.
bool ThroughSoftMask(_tag_RS& rs, _rimage& image, const Figure& f, const CLR_COLORSPEC& color) {
  const POINT centre{f.cx, f.cy};
  const EllipseAxes outer = EllipseAxes::Of(f.w, f.h);
  RRECT part{};
  bool visible = false;
  ImageHandle soft = MakeStencil(kImageSoftMask8, image, EllipseBox(centre, outer), part, visible);
  if (!visible) return true;
  if (!soft) return false;
  _tag_RS plain = InDeviceUnits(rs);
  plain.rop = kRopCopy;
  RowProgress quiet(nullptr, 0);
  EllipseCanvas outside(plain, *soft, GraySpec(255), centre, outer);
  if (!outside.Ready()) return false;
  outside.SetOrigin(part.left, part.bottom);
  const QuadrantBox box = outside.Box();
  FillEllipseSmooth(outer, box, outside, quiet);
  const bool ring = f.thickness > 0 && 2 * f.thickness < f.w && 2 * f.thickness < f.h;
  if (ring) {
    const EllipseAxes inner = EllipseAxes::Of(f.w - 2 * f.thickness, f.h - 2 * f.thickness);
    EllipseCanvas inside(plain, *soft, GraySpec(0), centre, inner);
    inside.SetOrigin(part.left, part.bottom);
    FillEllipseSmooth(inner, box, inside, quiet);
  }
  return LayStencil(rs, image, *soft, part, &color);
}

using EllipseFringe = test::StartedLibraryTest<5>;

TEST_F(EllipseFringe, LaysTheBytesOfTheSoftMaskOnEveryTypeAndCode) {
  const Figure figures[] = {
      {150, 130, 201, 121, 0, kWhole},              // odd sizes, inside the image
      {151, 128, 200, 150, 6, kWhole},              // even sizes, a thin ring
      {140, 120, 171, 231, 40, kWhole},             // a thick ring, taller than wide
      {40, 250, 420, 330, 9, kWhole},               // cut by three edges of the image
      {150, 130, 242, 200, 0, {90, 200, 230, 45}},  // under a clip rectangle
      {150, 130, 9, 5, 0, kWhole},                  // small enough that no row is full for long
  };
  const IMAGETYPE types[] = {kImageRgb24,  kImageCmyk32, kImageGray8,   kImageLab24,   kImageRgb48,
                             kImageCmyk64, kImageGray16, kImageFloat32, kImageValue32, kImageSoftMask8};
  const CLR_COLORSPEC color = RgbSpec(40, 150, 230);
  std::mt19937 rng(7);
  for (const IMAGETYPE type : types) {
    Image probe(RIPCreateImageEx(type, kWidth, kHeight, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(probe);
    std::vector<std::uint8_t> pixels = test::ReadAll(*probe);
    for (std::uint8_t& b : pixels) b = std::uint8_t(rng());
    if (type == kImageFloat32)  // numbers between the image's bounds, not bit patterns
      for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const float v = float(rng() % 1000) / 1000.0f;
        std::memcpy(&pixels[i], &v, 4);
      }
    for (int code = 0; code < kRopCodeCount; ++code) {
      if (code == kRopDissolve) continue;  // its pixels come from the generator, call by call
      for (const Figure& f : figures) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code << " size " << f.w << "x"
                                          << f.h << " thickness " << f.thickness);
        Image direct = Made(type, pixels, f.clip), masked = Made(type, pixels, f.clip);
        ASSERT_TRUE(direct && masked);
        Rs rs = State(ROPCODE(code), f), reference_rs = State(ROPCODE(code), f);
        ASSERT_TRUE(FringeRoadFits(*rs, *direct) || code == kRopNothing35);
        const std::int32_t thickness = f.thickness ? f.thickness : f.w + f.h;
        const std::int32_t drawn = RIPEllipseThick(rs.get(), direct.get(), f.w, f.h, &color, thickness);
        ASSERT_EQ(drawn != 0, ThroughSoftMask(*reference_rs, *masked, f, color));
        ASSERT_EQ(test::ReadAll(*direct), test::ReadAll(*masked));
      }
    }
  }
}

// Figures large enough to be laid in several runs of rows, at sizes whose halves fall on and
// between whole pixels, some reaching past the image's edges: every thread limit and both
// storages give the bytes of the soft mask's road on the calling thread.
TEST_F(EllipseFringe, LargeFiguresInTasksLayTheBytesOfOneTaskAndOfTheSoftMask) {
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  // Least pieces a sixteenth of their size, so that these figures make several.
  struct SmallerPieces {
    SmallerPieces() { testing::SetLeastPieceDivisor(16); }
    ~SmallerPieces() { testing::SetLeastPieceDivisor(1); }
  } small;
  constexpr std::int32_t kSide = 700;
  const Figure figures[] = {
      {350, 350, 601, 601, 0, {}},    // odd: a radius of a whole pixel and a half
      {350, 349, 600, 598, 0, {}},    // even: the extra column and row on the left and bottom
      {351, 350, 599, 602, 0, {}},    // odd by even
      {350, 350, 601, 600, 8, {}},    // a ring 8 wide
      {349, 351, 600, 601, 7, {}},    // and 7 wide, even by odd
      {350, 350, 681, 679, 200, {}},  // a thick ring, whose inner walk each piece cuts too
      {60, 650, 900, 1001, 0, {}},    // past three edges, so that the pieces cut its rows unevenly
  };
  const IMAGETYPE types[] = {kImageRgb24, kImageGray16};
  const CLR_COLORSPEC color = RgbSpec(40, 150, 230);
  for (const IMAGETYPE type : types)
    for (const Figure& f : figures) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " size " << f.w << "x" << f.h << " thickness "
                                        << f.thickness << " centre " << f.cx << "," << f.cy);
      const auto draw = [&](IMAGESTORAGE storage, std::int32_t limit, bool through_mask) {
        EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
        const CLR_COLORSPEC grey = RgbSpec(90, 20, 200);
        Image image(RIPCreateImageEx(type, kSide, kSide, 0, 0, storage, &grey, 0));
        EXPECT_TRUE(image);
        if (!image) return std::vector<std::uint8_t>{};
        Rs rs = State(kRopCopy, f);
        const std::int32_t thickness = f.thickness ? f.thickness : f.w + f.h;
        EXPECT_TRUE(through_mask ? ThroughSoftMask(*rs, *image, f, color)
                                 : RIPEllipseThick(rs.get(), image.get(), f.w, f.h, &color, thickness) == 1);
        return test::ReadAll(*image);
      };
      const std::vector<std::uint8_t> want = draw(kImageStorageOneBlock, 0, true);
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock})
        for (const std::int32_t limit : {0, 2, 3, -1})
          EXPECT_EQ(draw(storage, limit, false), want) << "storage " << storage << " limit " << limit;
    }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip
