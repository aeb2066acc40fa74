// The rasterizer context as a host sees it: made and freed through the exports, drawing into a
// one-block RGB image through the installed header, refusing what it cannot draw into.
#include <gtest/gtest.h>

#include <cstring>

#include "image_fixture.h"

namespace rip_test {
namespace {

using Rc = rip::test::RasterizerHandle;

using Rasterizer = ImageLibrary;

// The tests draw through the methods of a context made by CreateRC, then read the result back
// through the C exports, from the image or from a memory device. Colours read from an image are
// compared as the specs RIPGetPixelAt fills in. Rows read that way count from the bottom, so a row
// measured from the top of a 48-row image is written as 47 minus that row. The context is declared
// after its image, and locals are destroyed in reverse, so the context goes first.
CLR_COLORSPEC PixelAt(_rimage* image, int x, int y) {
  CLR_COLORSPEC out{};
  EXPECT_EQ(RIPGetPixelAt(&out, nullptr, image, x, y), 1);
  return out;
}

// Compares only the model and the component bytes; the other fields of the spec take no part.
bool SameColor(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b) {
  return a.model == b.model && std::memcmp(&a.components, &b.components, sizeof a.components) == 0;
}

TEST_F(Rasterizer, HostDrawsThroughTheExportedClass) {
  const CLR_COLORSPEC black = Spec(kColorModelRgb, 0, 0, 0), red = Spec(kColorModelRgb, 0, 0, 255);
  Image image(RIPCreateImageEx(kImageRgb24, 64, 48, 0, 0, kImageStorageOneBlock, &black, 0));
  // A single red pixel gives the expected colour in the very form RIPGetPixelAt reports it.
  Image reference(RIPCreateImageEx(kImageRgb24, 1, 1, 0, 0, kImageStorageOneBlock, &red, 0));
  ASSERT_TRUE(image && reference);
  Rc rc(CreateRC(image.get()));
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc->SetColor(0x0000FF), 0u);  // 0x00BBGGRR: red
  // Logical units of a quarter pixel, y downward from the top row.
  rc->SetMappingMode({0, 0}, {0, 47}, {4, 4}, {1, -1});
  // With four units to a pixel, the corners fall at columns 10 and 40 and at 10 and 30 rows from
  // the top.
  const POINT square[] = {{40, 40}, {160, 40}, {160, 120}, {40, 120}};
  EXPECT_EQ(rc->Polygon(square, 4), 1);
  const CLR_COLORSPEC want = PixelAt(reference.get(), 0, 0);
  EXPECT_TRUE(SameColor(PixelAt(image.get(), 20, 47 - 20), want));
  EXPECT_TRUE(SameColor(PixelAt(image.get(), 5, 47 - 5), PixelAt(image.get(), 60, 2)));  // untouched
  // The line above only shows that two outside pixels agree; this one shows they are not both red.
  EXPECT_FALSE(SameColor(PixelAt(image.get(), 5, 47 - 5), want));
  EXPECT_EQ(rc->PolyLine(square, 4), 1);
  EXPECT_EQ(rc->RectFill({200, 10, 240, 40}), 1);
  // The rectangle spans columns 50 to 60, clear of the square, so this red can only be its own.
  EXPECT_TRUE(SameColor(PixelAt(image.get(), 55, 47 - 5), want));
}

TEST_F(Rasterizer, DisplayShowsTheWholeImageAndKeepsItsClip) {
  const CLR_COLORSPEC black = Spec(kColorModelRgb, 0, 0, 0);
  Image image(RIPCreateImageEx(kImageRgb24, 40, 30, 0, 0, kImageStorageOneBlock, &black, 0));
  ASSERT_TRUE(image);
  Rc rc(CreateRC(image.get()));
  ASSERT_TRUE(rc);
  rc->SetColor(0x0000FF);
  EXPECT_EQ(rc->RectFill({0, 29, 39, 0}), 1);
  // Set after the fill, so the whole image is already red and the clip can only affect the
  // display.
  const RRECT small{5, 10, 9, 6};
  RIPSetClipRect(nullptr, image.get(), &small);
  HDC device = RIPCreateMemoryDevice(40, 30, 24, 96);
  ASSERT_NE(device, nullptr);
  _RDISPLAY* display = RIPInitializeDisplayEx(device);
  ASSERT_NE(display, nullptr);
  const RRECT destination{0, 0, 39, 29};
  EXPECT_NE(rc->Display(device, display, nullptr, &destination, nullptr), 0);
  // Far outside the clip rectangle, the image still shows.
  EXPECT_EQ(RIPGetDevicePixelColor(device, 35, 2), 0xFF0000u);
  // Columns 35 and 2 both lie outside the clip's columns 5 to 9, whichever way rows are counted.
  // The device reports red in the high byte, while SetColor takes it in the low one.
  EXPECT_EQ(RIPGetDevicePixelColor(device, 2, 27), 0xFF0000u);
  RRECT clip{};
  RIPGetClipRect(&clip, image.get());
  EXPECT_EQ(RIPIsRRectEqual(&clip, &small), 1);
  RIPShutdownDisplay(display);
  RIPDeleteDevice(device);
}

TEST_F(Rasterizer, UnsupportedImagesGiveNoContext) {
  EXPECT_EQ(CreateRC(nullptr), nullptr);
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  Image grey(RIPCreateImageEx(kImageGray8, 8, 8, 0, 0, kImageStorageOneBlock, &white, 0));
  ASSERT_TRUE(grey);
  EXPECT_EQ(CreateRC(grey.get()), nullptr);
  EXPECT_EQ(CRasterizerContext::IsSupportedImageType(grey.get()), 0);
  DeleteRC(nullptr);
}

}  // namespace
}  // namespace rip_test
