// The calls that convert a colour into another model, run as a C host runs them (plain
// RIPInitialize, no colour context anywhere) and again with a default context registered through
// RIPInitializeEx: both must succeed and leave the same pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shapes_fixture.h"

namespace rip_test {
namespace {

// Spec takes an RGB colour in storage order, blue first, so the arguments are turned round here;
// every caller below can then name red first.
CLR_COLORSPEC Rgb(uint8_t r, uint8_t g, uint8_t b) { return Spec(kColorModelRgb, b, g, r); }

// What one call answered and the pixels it left, with the size of the image they came from.
struct Drawn {
  int64_t answer = -1;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Every byte of the image as RIPGetImageData gives it, padding included (zeroed beforehand).
Drawn Read(int64_t answer, _rimage* image) {
  Drawn out;
  out.answer = answer;
  // A call that gave no image leaves width, height and pixels empty, which the test's ASSERT on
  // empty pixels catches before it divides by the height.
  if (!image) return out;
  out.width = RIPGetWidth(image);
  out.height = RIPGetHeight(image);
  const uint32_t bits = RIPGetBitsPerPlane(image) * RIPGetPlanes(image);
  // The buffer holds whole strides. Starting from zero gives any padding byte the read leaves
  // alone the same value in both runs, so the buffers can be compared byte for byte.
  out.pixels.assign(std::size_t(Stride(bits, out.width)) * std::size_t(out.height), 0);
  EXPECT_EQ(RIPGetImageData(image, 0, 0, out.width, out.height, out.pixels.data()), 1);
  return out;
}

constexpr int32_t kSide = 300;  // crosses tile borders in every type below

Image Blank(IMAGETYPE type, int32_t w = kSide, int32_t h = kSide) {
  return Image(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
}

Rs Filling(FILLKIND kind, _rimage* pattern = nullptr, RIPFillImageFn callback = nullptr) {
  Rs rs(RIPCreateRS());
  const CLR_COLORSPEC colors[] = {Rgb(200, 30, 60), Rgb(10, 180, 250)};
  // What RIPSetFillMode hands back goes straight to RIPDestroyFillMode, while the new fill mode
  // stays with the drawing state that is returned.
  RIPDestroyFillMode(
      RIPSetFillMode(rs.get(), RIPCreateFillMode(kind, 32, 2, colors, nullptr, nullptr, nullptr, 30, 10, -20,
                                                 50, pattern, callback, kFillFourConnected)));
  const CLR_COLORSPEC outline = Rgb(40, 220, 90);
  RIPSetOutlineClr(nullptr, rs.get(), &outline);
  const POINT centre{kSide / 2, kSide / 2};
  RIPSetCurrentPosition(rs.get(), &centre);
  return rs;
}

Drawn Created(IMAGETYPE type, CLR_COLORSPEC fill) {
  // The fill colour is given in a model that need not be the image's own, so creation itself has
  // to convert it. The answer is the null test turned into 1 or 0.
  Image image(RIPCreateImageEx(type, kSide, kSide, 0, 0, kImageStorageTiled, &fill, 0));
  return Read(image != nullptr, image.get());
}

Drawn SolidRect(IMAGETYPE type) {
  Image image = Blank(type);
  const CLR_COLORSPEC color = Rgb(180, 200, 40);
  // The rectangle begins at 20, 30 and stops short of the 300-pixel side, so some rows stay blank
  // and the check for differing rows has something to find.
  return Read(RIPSolidRectangle(nullptr, image.get(), 20, 30, 250, 240, &color), image.get());
}

Image StripedPattern() {
  // Half of the 8 x 8 cell is painted and the other half stays as created, so a fill that lays the
  // cell down shows stripes.
  Image pattern = Blank(kImageRgb24, 8, 8);
  const CLR_COLORSPEC color = Rgb(250, 120, 0);
  RIPSolidRectangle(nullptr, pattern.get(), 0, 0, 4, 8, &color);
  return pattern;
}

// release() gives up the handle's ownership, so the image outlives this function and passes to
// whoever called it; get() would return an image already destroyed.
_rimage* MakePattern(void*, _tag_RS*, _rimage*, int32_t, int32_t) { return StripedPattern().release(); }

Drawn EllipseFilled(FILLKIND kind) {
  Image image = Blank(kImageRgb24);
  // Pattern and callback are passed for every fill kind, needed or not. The pattern is declared
  // before the drawing state, so it is destroyed after it and stays valid as long as that state
  // may refer to it.
  Image pattern = StripedPattern();
  Rs rs = Filling(kind, pattern.get(), &MakePattern);
  return Read(RIPEllipse(rs.get(), image.get(), 260, 180), image.get());
}

Drawn RoundJoinedStroke(IMAGETYPE type, int32_t width) {
  Image image = Blank(type);
  Rs rs = Filling(kFillKindNone);
  const POINT points[] = {{20, 20}, {150, 270}, {280, 40}, {60, 130}};
  return Read(RIPThickPolyline(rs.get(), image.get(), points, 4, width, kStrokeJoinRound), image.get());
}

Drawn FastFountain(IMAGETYPE type) {
  Image image = Blank(type);
  // Zeroing the structure also puts the first colour at position 0; the second is set to 100
  // below, so the two span the whole ramp.
  QDV_FOUNTAINFILL fill{};
  fill.kind = kFountainLinear;
  fill.angle = 30'000'000;
  fill.color_count = 2;
  fill.colors[0].color = Rgb(250, 20, 20);
  fill.colors[1].color = Rgb(20, 20, 250);
  fill.colors[1].position = 100;
  // Corners are left, top, right, bottom with rows counted upwards, so top is the larger number:
  // the object covers rows 10 to 280 and the clip covers the whole image.
  const RRECT object{10, 280, 290, 10}, clip{0, kSide - 1, kSide - 1, 0};
  return Read(RIPFastFountainFill(nullptr, &fill, image.get(), &object, &clip, 0, nullptr), image.get());
}

Drawn CoonsPatch(IMAGETYPE type) {
  Image image = Blank(type);
  // The twelve points run once round the outline. Every third one from the first is a corner,
  // (20,280), (20,20), (280,20) and (280,280), with two points bending the edge between
  // neighbours.
  const POINT points[] = {{20, 280}, {20, 190},  {20, 100},  {20, 20},   {110, 40},  {200, 20},
                          {280, 20}, {260, 110}, {280, 190}, {280, 280}, {190, 260}, {100, 280}};
  const uint8_t flags[] = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  const CLR_COLORSPEC colors[] = {Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 255)};
  return Read(RIPDrawCoonsPatchFill(nullptr, image.get(), nullptr, points, flags, colors, 1), image.get());
}

// Cells of a tenth of a pixel: the pattern reduced to one colour.
Drawn SolidBitmapFill(IMAGETYPE type) {
  Image image = Blank(type);
  Image pattern = StripedPattern();
  const RRECT area{10, 250, 280, 20};
  const MATRIX tiny{{0.1, 0, 0, 0, 0.1, 0}};
  return Read(RIPDrawBitmapFill(nullptr, image.get(), &area, pattern.get(), &tiny, nullptr, 0), image.get());
}

// A source with something on it to move: a filled rectangle on an RGB background.
Drawn Distorted(IMAGETYPE type, double a, double b, double c, double d) {
  const CLR_COLORSPEC ground = Rgb(30, 60, 220), paint = Rgb(240, 240, 20);
  Image source(RIPCreateImageEx(type, 120, 90, 0, 0, kImageStorageTiled, &ground, 0));
  RIPSolidRectangle(nullptr, source.get(), 30, 20, 50, 40, &paint);
  Rs rs(RIPCreateRS());
  const CLR_COLORSPEC background = Rgb(250, 250, 250);
  RIPSetBackgroundClr(nullptr, rs.get(), &background);
  // If the call fails and leaves this null, Read returns an empty result and the test stops there.
  // Otherwise the handle made below owns the new image and frees it.
  _rimage* result = nullptr;
  const int32_t answer = RIPAffineDistort2(rs.get(), source.get(), a, b, c, d, &result, 1, 1, nullptr);
  Image owned(result);
  return Read(answer, owned.get());
}

Drawn Rotated(IMAGETYPE type) {
  // acos(-1) is pi, so this is 30 degrees in radians, about 0.524. The four coefficients come to
  // about 0.866, -0.5, 0.5 and 0.866.
  const double turn = 30 * std::acos(-1.0) / 180;
  return Distorted(type, std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn));
}

struct Case {
  const char* name;
  // The captureless lambdas in the table convert to this plain pointer. They create their images
  // when called, so the table can be built before the library is started.
  Drawn (*draw)();
  // Success is stored per case because the distortion calls report kAffine2Ok where the other
  // cases report 1.
  int64_t success;
  bool uniform = false;  // the image is one colour throughout
};

// GoogleTest finds this by its name and prints the case's name; without it the message would show
// the raw bytes of the structure, pointers included.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"GrayImageFromRgb", [] { return Created(kImageGray8, Rgb(200, 100, 50)); }, 1, true},
    {"CmykImageFromRgb", [] { return Created(kImageCmyk32, Rgb(200, 100, 50)); }, 1, true},
    {"LabImageFromRgb", [] { return Created(kImageLab24, Rgb(200, 100, 50)); }, 1, true},
    {"BitImageFromRgb", [] { return Created(kImageBlackWhite1, Rgb(200, 100, 50)); }, 1, true},
    {"RgbImageFromGray", [] { return Created(kImageRgb24, Spec(kColorModelGray, 77)); }, 1, true},
    {"SolidRectOnGray", [] { return SolidRect(kImageGray8); }, 1},
    {"SolidRectOnCmyk", [] { return SolidRect(kImageCmyk32); }, 1},
    {"SolidRectOnLab", [] { return SolidRect(kImageLab24); }, 1},
    {"SolidRectOnBits", [] { return SolidRect(kImageBlackWhite1); }, 1},
    {"SolidRectOnSoftMask", [] { return SolidRect(kImageSoftMask8); }, 1},
    {"EllipseLinear", [] { return EllipseFilled(kFillKindLinear); }, 1},
    {"EllipseRadial", [] { return EllipseFilled(kFillKindRadial); }, 1},
    {"EllipseRectEdges", [] { return EllipseFilled(kFillKindRectEdges); }, 1},
    {"EllipseRectCentred", [] { return EllipseFilled(kFillKindRectCentred); }, 1},
    {"EllipseConical", [] { return EllipseFilled(kFillKindConical); }, 1},
    {"EllipseImage", [] { return EllipseFilled(kFillKindImage); }, 1},
    {"EllipseCallbackImage", [] { return EllipseFilled(kFillKindCallbackImage); }, 1},
    {"RoundJoinsWidth2", [] { return RoundJoinedStroke(kImageRgb24, 2); }, 1},
    {"RoundJoinsWidth9OnGray", [] { return RoundJoinedStroke(kImageGray8, 9); }, 1},
    {"FastFountainOnGray", [] { return FastFountain(kImageGray8); }, 1},
    {"FastFountainOnCmyk", [] { return FastFountain(kImageCmyk32); }, 1},
    {"CoonsPatchOnCmyk", [] { return CoonsPatch(kImageCmyk32); }, 1},
    {"CoonsPatchOnRgb", [] { return CoonsPatch(kImageRgb24); }, 1},
    {"SolidBitmapFillOnGray", [] { return SolidBitmapFill(kImageGray8); }, 1},
    {"SolidBitmapFillOnCmyk", [] { return SolidBitmapFill(kImageCmyk32); }, 1},
    {"ShearOfRgb", [] { return Distorted(kImageRgb24, 1, 0.4, 0, 1); }, kAffine2Ok},
    {"RotationOfGray16", [] { return Rotated(kImageGray16); }, kAffine2Ok},
    {"RotationOfBits", [] { return Rotated(kImageBlackWhite1); }, kAffine2Ok},
};

WAppColorInfo* RegisteredDefault() {
  // The static object is built on the first call and lasts until the program ends, so the pointer
  // stays good for as long as the library holds it.
  static WAppColorInfo info;
  return &info;
}

class DefaultColorContext : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "rip-colour-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // writable buffer, and the name is copied to swap_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    swap_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail a finished test.
    std::filesystem::remove_all(swap_, ignored);
  }
  // The case drawn with the library started by `start`, stopped again afterwards.
  Drawn DrawStarted(uint32_t (*start)()) {
    Drawn drawn;
    // These are EXPECT checks because the ASSERT forms return without a value and cannot be used
    // in a function that returns Drawn.
    EXPECT_EQ(start(), 1u);
    EXPECT_EQ(RIPInitializeTileManager(5, 0, 65536, 4, 0, swap_.c_str(), nullptr, nullptr), 1u);
    // draw() destroys its images before it returns and hands over copied bytes, so no image is
    // alive when the tile manager and then the library are shut down.
    drawn = GetParam().draw();
    RIPShutdownTileManager();
    RIPShutdown();
    return drawn;
  }
  std::string swap_;
};

TEST_P(DefaultColorContext, PlainStartUpDrawsAsARegisteredContext) {
  const Drawn plain = DrawStarted([] { return RIPInitialize(); });
  const Drawn registered = DrawStarted([] { return RIPInitializeEx(&RegisteredDefault); });
  EXPECT_EQ(registered.answer, GetParam().success);
  EXPECT_EQ(plain.answer, GetParam().success);
  // This must stop the test: an empty result has height 0, and the stride below is found by
  // dividing by the height.
  ASSERT_FALSE(plain.pixels.empty());
  EXPECT_EQ(plain.width, registered.width);
  EXPECT_EQ(plain.height, registered.height);
  EXPECT_TRUE(plain.pixels == registered.pixels);
  // Something was drawn: the rows are not all alike, unless the case makes a plain image.
  const std::size_t stride = plain.pixels.size() / std::size_t(plain.height);
  bool rows_differ = false;
  for (std::size_t at = stride; at < plain.pixels.size(); at += stride)
    rows_differ |= !std::equal(plain.pixels.begin(), plain.pixels.begin() + long(stride),
                               plain.pixels.begin() + long(at));
  // Exactly one of the two flags must hold. A blank image where a shape was expected gives false
  // and false and fails; a one-colour case gives false and true and passes.
  EXPECT_NE(rows_differ, GetParam().uniform);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, DefaultColorContext, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest takes letters, digits and underscores in these names and
                           // needs each to be unique, so a new row in the table has to keep to
                           // that.
                           return std::string(info.param.name);
                         });

// A callback that answers null leaves the choice to the library, whose own context serves.
WAppColorInfo* NoContext() { return nullptr; }

TEST(DefaultColorContextLifetime, ACallbackThatAnswersNullStillConverts) {
  ASSERT_EQ(RIPInitializeEx(&NoContext), 1u);
  const CLR_COLORSPEC red = Rgb(255, 0, 0);
  Image image(RIPCreateImageEx(kImageGray8, 4, 4, 0, 0, kImageStorageOneBlock, &red, 0));
  ASSERT_TRUE(image);
  uint8_t pixels[16] = {};
  ASSERT_EQ(RIPGetImageData(image.get(), 0, 0, 4, 4, pixels), 1);
  EXPECT_EQ(pixels[0], 76);  // 0.299 x 255 rounded
  // The image is released by hand because its handle would otherwise be destroyed at the end of
  // the scope, after RIPShutdown.
  image.reset();
  RIPShutdown();
}

}  // namespace
}  // namespace rip_test
