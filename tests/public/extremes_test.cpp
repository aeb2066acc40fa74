// Exports at the ends of the 32-bit range: rectangles and positions of INT32_MIN and INT32_MAX
// give the failure answer, or the same pixels as the nearest ordinary case, never undefined
// arithmetic. The sanitizer build stops on any signed overflow here.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shapes_fixture.h"

namespace {

using rip_test::Device;
using rip_test::Display;
using rip_test::Image;
using rip_test::Rs;
using rip_test::Spec;

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

class Extremes : public rip_test::Shapes {
 protected:
  static Image Rgb(int32_t w, int32_t h, const CLR_COLORSPEC& fill) {
    return Image(RIPCreateImageEx(kImageRgb24, w, h, 72, 72, kImageStorageTiled, &fill, 0));
  }
  static std::vector<uint8_t> Pixels(_rimage* image) {
    const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
    const uint32_t bits = RIPGetImageType(image) == kImageRgb24 ? 24 : 8;
    std::vector<uint8_t> bytes(size_t(rip_test::Stride(bits, w)) * size_t(h));
    EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, bytes.data()), 1);
    return bytes;
  }
  static std::vector<uint8_t> Surface(HDC device) {
    int32_t stride = 0, w = 0, h = 0, depth = 0;
    EXPECT_EQ(RIPGetDeviceSize(device, &w, &h, &depth), 1);
    const uint8_t* bytes = RIPGetDeviceSurface(device, &stride);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size_t(stride) * size_t(h)) : std::vector<uint8_t>();
  }
};

// Each call is given at an extreme; the answer is the one its header gives for it.
TEST_F(Extremes, AnswersAtTheEndsOfTheRange) {
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 255), grey = Spec(kColorModelGray, 90);
  Image header(RIPCreateImageHeader(kImageRgb24, 160, 120, 2835, 2835, nullptr));
  Image rgb = Rgb(64, 48, red), other = Rgb(64, 48, red);
  Image gray = Gray(0, 64, 48);
  const CLR_COLORSPEC mask_value = Spec(kColorModelGray, 255);
  Image soft(RIPCreateImageEx(kImageSoftMask8, 16, 16, 0, 0, kImageStorageTiled, &mask_value, 0));
  Rs rs = State(kFillKindSolid, 200);
  ASSERT_TRUE(header && rgb && other && gray && soft && rs);
  Device device(RIPCreateMemoryDevice(40, 30, 24, 72));
  ASSERT_TRUE(device);
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  const CLR_COLORSPEC opaque = Spec(kColorModelGray, 255);
  Image transparency(RIPCreateImageEx(kImageSoftMask8, 64, 48, 0, 0, kImageStorageTiled, &opaque, 0));
  rip::test::RasterizerHandle context(CreateRC(rgb.get()));
  ASSERT_TRUE(transparency && context);
  const MATRIX shear{{1, 0.25, 0, 0, 1, 0}};
  const RRECT all_min{kMin, kMin, kMin, kMin}, all_max{kMax, kMax, kMax, kMax};
  const RRECT huge{kMin, kMax, kMax, kMin}, inner_huge{kMin + 1, kMax, kMax, kMin + 1};
  const RRECT device_huge{kMin, kMin, kMax, kMax};  // y down on devices
  const RRECT small{0, 9, 9, 0}, device_rect{0, 0, 39, 29};
  const int32_t quad[8] = {kMin, kMax, kMax, kMax, kMax, kMin, kMin, kMin};
  const int32_t points[8] = {0, 20, 20, 20, 20, 0, 0, 0};

  struct Case {
    const char* name;
    std::function<int64_t()> call;
    int64_t answer;
  };
  const Case cases[] = {
      {"flip of a header without pixels", [&] { return RIPFlipImage(nullptr, header.get(), nullptr); }, 0},
      {"mirror of a header without pixels", [&] { return RIPMirrorImage(nullptr, header.get(), nullptr); },
       0},
      {"soft mask at sx INT32_MIN",
       [&] { return RIPDrawSoftMask(rs.get(), gray.get(), 0, 0, 16, 16, soft.get(), kMin, 0, &grey); }, 1},
      {"soft mask at sy INT32_MIN",
       [&] { return RIPDrawSoftMask(rs.get(), gray.get(), 0, 0, 16, 16, soft.get(), 0, kMin, &grey); }, 1},
      {"soft mask over a transparency at sx INT32_MIN",
       [&] {
         return RIPDrawSoftMaskTrans(rs.get(), gray.get(), transparency.get(), 0, 0, 16, 16, soft.get(), kMin,
                                     0, &grey);
       },
       1},
      {"soft mask over a transparency at sy INT32_MIN",
       [&] {
         return RIPDrawSoftMaskTrans(rs.get(), gray.get(), transparency.get(), 0, 0, 16, 16, soft.get(), 0,
                                     kMin, &grey);
       },
       1},
      {"affine source of the whole range",
       [&] { return RIPAffineDistortEx(rs.get(), rgb.get(), other.get(), nullptr, &huge, shear); }, 0},
      {"four corners from a source of the whole range",
       [&] { return RIPMasterLinearDistort(rs.get(), other.get(), rgb.get(), &huge, points, 0) != nullptr; },
       0},
      {"four corners from a source at INT32_MAX",
       [&] { return RIPLinearDistort(rs.get(), other.get(), rgb.get(), &all_max, points) != nullptr; }, 0},
      {"four corners from a source at INT32_MIN",
       [&] { return RIPLinearDistort(rs.get(), nullptr, rgb.get(), &all_min, points) != nullptr; }, 0},
      {"four corners onto the whole range, new image",
       [&] { return RIPLinearDistort(rs.get(), nullptr, rgb.get(), &small, quad) != nullptr; }, 0},
      {"display of a source of the whole range",
       [&] {
         return RIPDisplay(nullptr, display.get(), device.get(), rgb.get(), nullptr, nullptr, &device_rect,
                           &huge);
       },
       0},
      {"display rectangle of a source of the whole range",
       [&] { return RIPDisplayImageRect(display.get(), device.get(), rgb.get(), &device_rect, &huge); }, 0},
      {"display onto the whole range",
       [&] {
         return RIPDisplayImageRectEx(display.get(), device.get(), rgb.get(), &device_huge, nullptr, nullptr);
       },
       0},
      {"context display of a source of the whole range",
       [&] { return context->Display(device.get(), display.get(), nullptr, &device_rect, &huge); }, 0},
      {"context display onto the whole range",
       [&] { return context->Display(device.get(), display.get(), nullptr, &device_huge, nullptr); }, 0},
      {"display to an image over the whole range",
       [&] {
         return RIPDisplayToImage(rs.get(), display.get(), other.get(), 0, 0, 64, 48, &inner_huge, rgb.get(),
                                  &small, kRopCopy);
       },
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.answer) << c.name;
}

// A soft mask laid beyond the range paints nothing, and a checkerboard's phase at the ends of
// the range is the phase of the nearest ordinary origin with the same remainder.
TEST_F(Extremes, FarOffsetsKeepThePixelsOfOrdinaryOnes) {
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 90), white = Spec(kColorModelGray, 255);
  Rs rs = State(kFillKindSolid, 200);
  Image soft(RIPCreateImageEx(kImageSoftMask8, 16, 16, 0, 0, kImageStorageTiled, &white, 0));
  Image canvas = Gray(7, 64, 48);
  ASSERT_TRUE(rs && soft && canvas);
  const std::vector<uint8_t> before = Pixels(canvas.get());
  for (int32_t s : {kMin, kMax}) {
    ASSERT_EQ(RIPDrawSoftMask(rs.get(), canvas.get(), 0, 0, 16, 16, soft.get(), s, 0, &grey), 1);
    ASSERT_EQ(RIPDrawSoftMask(rs.get(), canvas.get(), 0, 0, 16, 16, soft.get(), 0, s, &grey), 1);
  }
  EXPECT_EQ(Pixels(canvas.get()), before);

  const CLR_COLORSPEC a = Spec(kColorModelRgb, 10, 20, 30), b = Spec(kColorModelRgb, 200, 100, 50);
  // 8-pixel squares repeat every 16 pixels: INT32_MIN behaves as 0, INT32_MAX as -1.
  const struct { int32_t far, near; } origins[] = {{kMin, 0}, {kMax, -1}};
  for (const auto& o : origins) {
    Image far = Rgb(40, 30, a), near = Rgb(40, 30, a);
    ASSERT_EQ(RIPCheckerBoard(far.get(), 3, 2, 30, 25, o.far, o.far, &a, &b, nullptr), 1);
    ASSERT_EQ(RIPCheckerBoard(near.get(), 3, 2, 30, 25, o.near, o.near, &a, &b, nullptr), 1);
    EXPECT_EQ(Pixels(far.get()), Pixels(near.get())) << o.far;
  }
  // Coverage laid at the ends of the range covers no pixel, so none changes; laid over the
  // whole range it starts at INT32_MIN, far to the lower left, and covers none either.
  Image coverage = Gray(0, 40, 30), plain = Rgb(40, 30, a);
  ASSERT_TRUE(coverage && plain);
  const std::vector<uint8_t> untouched = Pixels(plain.get());
  for (const RRECT& r :
       {RRECT{kMin, kMin, kMin, kMin}, RRECT{kMax, kMax, kMax, kMax}, RRECT{kMin, kMax, kMax, kMin}})
    ASSERT_EQ(RIPCheckerBoardEx(plain.get(), coverage.get(), &r, 0, 0, 40, 30, kMin, kMax, &a, &b, nullptr),
              1);
  EXPECT_EQ(Pixels(plain.get()), untouched);
}

// A sheared source rectangle that ends at INT32_MAX lies as far outside the source as one a
// thousand pixels off: both sample only beyond the source's edge, in both sampling forms.
TEST_F(Extremes, AffineSourceEndingAtTheLastColumnActsAsOneJustOutside) {
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 255), a = Spec(kColorModelRgb, 10, 20, 30);
  const MATRIX shear{{1, 0.25, 0, 0, 1, 0}};
  Image source = Rgb(64, 48, red);
  Rs rs = State(kFillKindSolid, 200);
  ASSERT_TRUE(source && rs);
  for (const STRETCHMODE mode : {kStretchBilinear, kStretchCubic}) {  // bilinear, nearest
    RIPSetStretchMode(rs.get(), mode);
    Image far = Rgb(64, 48, a), near = Rgb(64, 48, a);
    const RRECT far_rect{kMax - 40, 47, kMax, 0}, near_rect{1000, 47, 1040, 0};
    const int32_t far_answer =
        RIPAffineDistortEx(rs.get(), source.get(), far.get(), nullptr, &far_rect, shear);
    EXPECT_EQ(far_answer, RIPAffineDistortEx(rs.get(), source.get(), near.get(), nullptr, &near_rect, shear));
    EXPECT_EQ(Pixels(far.get()), Pixels(near.get())) << mode;
  }
}

// A line from a current position far beyond the fine range draws what a line from just
// outside the image draws.
TEST_F(Extremes, LineFromAFarPositionDrawsItsVisiblePart) {
  for (ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel}) {
    Rs far_rs = State(kFillKindSolid, 255, aa);
    Rs near_rs = State(kFillKindSolid, 255, aa);
    Image far = Gray(0, 64, 48), near = Gray(0, 64, 48);
    ASSERT_TRUE(far_rs && near_rs && far && near);
    MoveTo(far_rs.get(), (1 << 30) + 7, 20);
    const POINT to{5, 20}, outside{2000, 20};
    EXPECT_EQ(RIPLineTo(far_rs.get(), far.get(), &to), 1) << aa;
    EXPECT_EQ(RIPLine(near_rs.get(), near.get(), &outside, &to), 1) << aa;
    const std::vector<uint8_t> row = Pixels(far.get());
    EXPECT_EQ(row, Pixels(near.get())) << aa;
  }
}

// A turn of an image that has no pixels, or more than the range holds, has no size.
TEST_F(Extremes, RotationSizeOfImpossibleSizes) {
  const struct {
    int32_t w, h, angle;
  } sizes[] = {
      {kMin, 10, 30'000'000}, {10, kMin, 30'000'000}, {kMin, kMin, 0}, {0, 5, 0}, {kMax, kMax, 45'000'000}};
  for (const auto& s : sizes) {
    int32_t w = -1, h = -1;
    RIPCalcRotationImageSize(&w, &h, s.w, s.h, s.angle, 0);
    EXPECT_EQ(w, 0) << s.w << " x " << s.h;
    EXPECT_EQ(h, 0) << s.w << " x " << s.h;
  }
  int32_t w = 0, h = 0;
  RIPCalcRotationImageSize(&w, &h, 1 << 29, 1, 90'000'000, 0);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1 << 29);
}

// Two empty soft masks placed on the last row of the plane are walked to that row and no
// further; a tiny image scaled so that one filtered pass has no positions still scales.
TEST_F(Extremes, WalksThatReachTheLastRowOrHoldNoPositions) {
  const CLR_COLORSPEC empty = Spec(kColorModelGray, 0), red = Spec(kColorModelRgb, 0, 0, 255);
  Image a(RIPCreateImageEx(kImageSoftMask8, 10, 10, 0, 0, kImageStorageOneBlock, &empty, 0));
  Image b(RIPCreateImageEx(kImageSoftMask8, 10, 10, 0, 0, kImageStorageOneBlock, &empty, 0));
  Image tiny(RIPCreateImageEx(kImageRgb24, 1, 3, 0, 0, kImageStorageOneBlock, &red, 0));
  Rs rs = State(kFillKindSolid, 200);
  ASSERT_TRUE(a && b && tiny && rs);
  const RRECT last_row{0, kMax, 9, kMax};
  EXPECT_EQ(RIPDoSoftmasksIntersect(a.get(), &last_row, b.get(), &last_row, nullptr), 0);
  for (const int32_t filter : {kResampleTriangleFiltered, kResampleCubic}) {
    _rimage* result = nullptr;
    EXPECT_EQ(RIPAffineDistort2(rs.get(), tiny.get(), 2.4081712062256808, 0.90882352941176481,
                                0.094357976653696496, -0.49734493018997483, &result, 0, filter, nullptr),
              kAffine2Ok)
        << filter;
    RIPDestroyImage(result);
  }
}

// Paletted images of both depths share one type; a distortion from 8-bit indices into 4-bit
// ones is refused rather than written a byte a pixel past the end of the destination's rows.
TEST_F(Extremes, DistortionBetweenPalettedDepthsIsRefused) {
  Image eight(RIPCreateImageEx(kImageCreatePaletted8, 24, 4, 0, 0, kImageStorageOneBlock, nullptr, 0));
  Image other(RIPCreateImageEx(kImageCreatePaletted8, 24, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  Image four(RIPCreateImageEx(kImageCreatePaletted4, 24, 1, 0, 0, kImageStorageOneBlock, nullptr, 0));
  Rs rs = State(kFillKindSolid, 200);
  ASSERT_TRUE(eight && other && four && rs);
  const MATRIX turn{{0.96, -0.28, 1, 0.28, 0.96, 0}};
  EXPECT_EQ(RIPAffineDistortEx(rs.get(), eight.get(), four.get(), nullptr, nullptr, turn), 0);
  EXPECT_EQ(RIPAffineDistortEx(rs.get(), eight.get(), other.get(), nullptr, nullptr, turn), 1);
}

// A quadrilateral over the whole range onto a given destination lays the one source colour
// over all of it; a display far off the device leaves the device as it was.
TEST_F(Extremes, FarGeometryOntoSmallTargets) {
  const CLR_COLORSPEC red = Spec(kColorModelRgb, 0, 0, 255), blue = Spec(kColorModelRgb, 255, 0, 0);
  Rs rs = State(kFillKindSolid);
  Image source = Rgb(8, 8, red), target = Rgb(20, 20, blue), model = Rgb(20, 20, red);
  ASSERT_TRUE(rs && source && target && model);
  const RRECT all{0, 7, 7, 0};
  const int32_t quad[8] = {kMin, kMax, kMax, kMax, kMax, kMin, kMin, kMin};
  EXPECT_EQ(RIPMasterLinearDistort(rs.get(), target.get(), source.get(), &all, quad, 0), target.get());
  EXPECT_EQ(Pixels(target.get()), Pixels(model.get()));

  Device device(RIPCreateMemoryDevice(40, 30, 24, 72));
  ASSERT_TRUE(device);
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  const std::vector<uint8_t> blank = Surface(device.get());
  for (const RRECT& d :
       {RRECT{kMax, kMax, kMax, kMax}, RRECT{kMin, kMin, kMin, kMin}, RRECT{-500, 40, -100, 90}}) {
    EXPECT_EQ(RIPDisplayImageRect(display.get(), device.get(), source.get(), &d, nullptr), 1) << d.left;
  }
  EXPECT_EQ(Surface(device.get()), blank);

  // A destination at the end of the range, beside the clip, leaves only the clip's background
  // to paint, as a near one beside it does.
  Device near_device(RIPCreateMemoryDevice(40, 30, 24, 72));
  ASSERT_TRUE(near_device);
  const RRECT clip{2, 20, 30, 29}, far{0, kMin, 10, kMin + 1}, near{0, 0, 10, 1};
  EXPECT_EQ(RIPDisplay(nullptr, display.get(), device.get(), source.get(), nullptr, &clip, &far, nullptr), 1);
  EXPECT_EQ(
      RIPDisplay(nullptr, display.get(), near_device.get(), source.get(), nullptr, &clip, &near, nullptr), 1);
  EXPECT_NE(Surface(near_device.get()), blank);
  EXPECT_EQ(Surface(device.get()), Surface(near_device.get()));
}

// A source rectangle at the far corner of the range, off the image, shows what one just off
// the image does.
TEST_F(Extremes, DisplayOfASourceAtTheEndOfTheRange) {
  Image image = Rgb(25, 1, Spec(kColorModelRgb, 30, 140, 220));
  ASSERT_TRUE(image);
  const RRECT destination{-14, 21, 17, 47}, far{kMin + 1, kMin + 1, kMin + 1, kMin}, near{-3, -1, -3, -2};
  std::vector<uint8_t> shown[2];
  for (int i = 0; i < 2; ++i) {
    Device device(RIPCreateMemoryDevice(15, 40, 24, 72));
    ASSERT_TRUE(device);
    Display display(RIPInitializeDisplayEx(device.get()));
    ASSERT_TRUE(display);
    EXPECT_GE(RIPDisplayImageRect(display.get(), device.get(), image.get(), &destination, i ? &near : &far),
              0);
    shown[i] = Surface(device.get());
  }
  EXPECT_EQ(shown[0], shown[1]);
}

// A source rectangle two thousand million rows tall shown filtered on one device row: the
// filter's reach is measured past the 32-bit range, and nothing outside the clip changes.
TEST_F(Extremes, FilteredDisplayOfASourceReachingTheEndOfTheRange) {
  Image image(RIPCreateImageEx(kImageBlackWhite1, 16, 33, 0, 0, kImageStorageOneBlock, nullptr, 0));
  Device device(RIPCreateMemoryDevice(40, 18, 24, 72));
  Rs rs = State(kFillKindSolid);
  ASSERT_TRUE(image && device && rs);
  Display display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  RIPSetStretchMode(rs.get(), kStretchTriangle);
  const std::vector<uint8_t> blank = Surface(device.get());
  const RRECT row{23, 12, 34, 12}, source{-1, 1701183487, 11, 7};
  EXPECT_GE(RIPDisplay(rs.get(), display.get(), device.get(), image.get(), nullptr, &row, &row, &source), 0);
  const std::vector<uint8_t> shown = Surface(device.get());
  ASSERT_EQ(shown.size(), blank.size());
  const std::size_t stride = shown.size() / 18;
  for (std::size_t y = 0; y < 18; ++y) {
    if (y == 12) continue;
    EXPECT_TRUE(std::equal(shown.begin() + std::ptrdiff_t(y * stride),
                           shown.begin() + std::ptrdiff_t((y + 1) * stride),
                           blank.begin() + std::ptrdiff_t(y * stride)))
        << y;
  }
}

// The largest soft mask an image holds, 2^31 - 1 bytes of pixels at most, feathers within a
// rectangle in every mode as a small one does, at the rectangle's cost.
TEST_F(Extremes, FeatherOfTheLargestSoftMask) {
  const CLR_COLORSPEC clear = Spec(kColorModelGray, 0), full = Spec(kColorModelGray, 255);
  const RRECT rect{90, 160, 160, 90};
  for (const FEATHERMODE mode : {kFeatherInwards, kFeatherBothWays, kFeatherOutwards, kFeatherBlur}) {
    std::vector<uint8_t> shown[2];
    for (const int32_t w : {65536, 200}) {
      Image mask(
          RIPCreateImageEx(kImageSoftMask8, w, w == 200 ? 200 : 32767, 0, 0, kImageStorageTiled, &clear, 0));
      ASSERT_TRUE(mask) << w;
      ASSERT_EQ(RIPSolidRectangle(nullptr, mask.get(), 100, 100, 50, 50, &full), 1);
      EXPECT_EQ(RIPFeatherSoftMask(nullptr, mask.get(), 6, mode, kFeatherLinear, 0, &rect), 1) << w;
      std::vector<uint8_t>& pixels = shown[w == 200];
      pixels.resize(200 * 200);
      ASSERT_EQ(RIPGetImageData(mask.get(), 0, 0, 200, 200, pixels.data()), 1);
    }
    EXPECT_EQ(shown[0], shown[1]) << mode;
    // Inwards the square's edge fades; the other modes spread past it.
    if (mode == kFeatherInwards) {
      EXPECT_LT(shown[0][std::size_t(100) * 200 + 120], 255);
    } else {
      EXPECT_NE(shown[0][std::size_t(97) * 200 + 120], 0) << mode;
    }
  }
}

}  // namespace
