// Every effect given null or mismatched images, unknown codes and sizes out of range answers its
// failure and writes nothing.
#include <cstring>
#include <functional>

#include "image_fixture.h"

namespace rip_test {
namespace {

using EffectsBadInput = ImageLibrary;

// Copies every pixel of an image into a fresh byte buffer, so that two calls around some work can
// be compared with ==. The buffer starts as zeros and the read is checked with EXPECT, since a
// function that returns a value cannot use ASSERT; a failed read is therefore reported and zeros
// come back.
std::vector<uint8_t> Contents(_rimage* image) {
  const uint32_t stride = Stride(RIPGetBitsPerPlane(image), RIPGetWidth(image));
  // The stride is widened before it is multiplied, so the byte count is formed in size_t and not
  // in 32 bits.
  std::vector<uint8_t> out(size_t(stride) * size_t(RIPGetHeight(image)));
  EXPECT_EQ(RIPGetImageDataEx(image, 0, 0, RIPGetWidth(image), RIPGetHeight(image), stride, out.data()), 1);
  return out;
}

// The images are built and snapshotted once, a table of bad calls is run over them, and the
// snapshots are compared at the end. All cases share the same images, so a new case must be one
// that is refused; a call that succeeds would change what the later ones see.
TEST_F(EffectsBadInput, EveryEffectAnswersItsFailureAndWritesNothing) {
  const CLR_COLORSPEC rgb = Spec(kColorModelRgb, 10, 20, 30), grey_value = Spec(kColorModelGray, 100);
  Image rgb_image(RIPCreateImageEx(kImageRgb24, 300, 200, 0, 0, kImageStorageTiled, &rgb, 0));
  Image other_rgb(RIPCreateImageEx(kImageRgb24, 300, 200, 0, 0, kImageStorageTiled, &rgb, 0));
  Image cmyk(RIPCreateImageEx(kImageCmyk32, 300, 200, 0, 0, kImageStorageTiled, nullptr, 0));
  Image grey(RIPCreateImageEx(kImageGray8, 300, 200, 0, 0, kImageStorageTiled, &grey_value, 0));
  Image alpha(RIPCreateImageEx(kImageSoftMask8, 300, 200, 0, 0, kImageStorageTiled, &grey_value, 0));
  Image bits(RIPCreateImageEx(kImageBlackWhite1, 300, 200, 0, 0, kImageStorageTiled, nullptr, 0));
  // This one is 30 x 20, still larger than the 10 x 10 areas that the cases ask for, so the area
  // is not what makes a float case fail.
  Image floats(RIPCreateImageEx(kImageFloat32, 30, 20, 0, 0, kImageStorageTiled, nullptr, 0));
  Image lab(RIPCreateImageEx(kImageLab24, 300, 200, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(rgb_image && other_rgb && cmyk && grey && alpha && bits && floats && lab);
  RMASK* no_mask = nullptr;
  // Rectangles run left, top, right, bottom with both ends included: some covers columns and rows
  // 0 to 9, while none has its right and top at -1, before its left and bottom at 0, and so holds
  // no pixel.
  const RRECT none{0, -1, -1, 0}, some{0, 9, 9, 0};
  HISTOGRAM h;
  uint32_t count = 0;
  _rimage* out_mask = nullptr;
  RRECT out_rect{};
  // The order of this list is the index used by the comparisons at the end of the test: 0
  // rgb_image, 1 other_rgb, 2 grey, 3 alpha, 4 bits.
  const std::vector<std::vector<uint8_t>> before = {Contents(rgb_image.get()), Contents(other_rgb.get()),
                                                    Contents(grey.get()), Contents(alpha.get()),
                                                    Contents(bits.get())};
  // These three are borrowed pointers that keep the table short. The Image objects above own the
  // images and outlive the table, so the pointers hold for every case.
  _rimage* const d = rgb_image.get();
  _rimage* const s = other_rgb.get();
  _rimage* const a = alpha.get();

  const struct {
    const char* call;
    // The call is stored and not made while the table is built. It runs inside the loop, under the
    // trace that names it, and because the lambdas capture by reference it sees the value out_mask
    // has at that moment.
    std::function<int32_t()> answer;
    // Kept for each case because the effects do not share one failure code: compositing and colour
    // extraction answer kEffectBadArgument, the others here answer 0.
    int32_t failure;
  } cases[] = {
      {"histogram of null",
       [&] { return RIPHistogram(nullptr, some, nullptr, none, nullptr, none, &h, &count); }, 0},
      {"histogram without counters",
       [&] { return RIPHistogram(d, some, nullptr, none, nullptr, none, nullptr, &count); }, 0},
      {"histogram without count",
       [&] { return RIPHistogram(d, some, nullptr, none, nullptr, none, &h, nullptr); }, 0},
      {"histogram of float",
       [&] { return RIPHistogram(floats.get(), some, nullptr, none, nullptr, none, &h, &count); }, 0},
      {"histogram of nothing",
       [&] { return RIPHistogram(d, none, nullptr, none, nullptr, none, &h, &count); }, 0},
      {"coarse histogram of null",
       [&] { return RIPHistogramEx(nullptr, some, nullptr, none, nullptr, none, &h, &count, 64); }, 0},
      {"HSB histogram of 1-bit",
       [&] { return RIPHistogramHSB(bits.get(), some, nullptr, none, nullptr, none, &h, &count, nullptr); },
       0},
      {"Lab histogram of null",
       [&] { return RIPHistogramLAB(nullptr, some, nullptr, none, nullptr, none, &h, &count); }, 0},
      {"composite without destination",
       [&] {
         return RIPCompositeImages(nullptr, nullptr, 0, 0, a, 0, 0, s, 0, 0, nullptr, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite without destination alpha",
       [&] {
         return RIPCompositeImages(nullptr, d, 0, 0, nullptr, 0, 0, s, 0, 0, nullptr, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite without source",
       [&] {
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite of two types",
       [&] {
         // Both alpha images are present and valid, which leaves the RGB destination against the
         // CMYK source as the only mismatch.
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, cmyk.get(), 0, 0, a, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite of float",
       [&] {
         // Destination and source are the same image, so their types agree and the refusal has to
         // come from the float type itself.
         return RIPCompositeImages(nullptr, floats.get(), 0, 0, a, 0, 0, floats.get(), 0, 0, a, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite with an RGB alpha",
       [&] {
         // The Lab image stands in the place of the destination alpha, where the other cases pass
         // a soft mask.
         return RIPCompositeImages(nullptr, d, 0, 0, lab.get(), 0, 0, s, 0, 0, a, 0, 0, 10, 10,
                                   kPorterDuffSource);
       },
       kEffectBadArgument},
      {"composite without source alpha",
       [&] {
         // Source-over weighs the destination by 255 minus the source alpha, so this operator
         // cannot be worked out without that image. Everything else in the call is valid.
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, s, 0, 0, nullptr, 0, 0, 10, 10,
                                   kPorterDuffSourceOver);
       },
       kEffectBadArgument},
      {"composite by operator 13",
       [&] {
         // The cast is what lets a number with no named operator reach the call; the next two
         // cases do the same with -1 and 99.
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, s, 0, 0, a, 0, 0, 10, 10, PORTERDUFFOP(13));
       },
       kEffectBadArgument},
      {"composite by operator -1",
       [&] {
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, s, 0, 0, a, 0, 0, 10, 10, PORTERDUFFOP(-1));
       },
       kEffectBadArgument},
      {"composite of size 0 by operator 99",
       [&] {
         // Width and height are 0, so there would be nothing to composite. The expected failure
         // means the operator has to be judged before any early return for an empty area.
         return RIPCompositeImages(nullptr, d, 0, 0, a, 0, 0, s, 0, 0, a, 0, 0, 0, 0, PORTERDUFFOP(99));
       },
       kEffectBadArgument},
      {"matte of null", [&] { return RIPObjectMatte(nullptr, a, 1); }, 0},
      {"matte by a grey image", [&] { return RIPObjectMatte(d, grey.get(), 1); }, 0},
      {"matte of 1-bit", [&] { return RIPObjectMatte(bits.get(), a, 1); }, 0},
      {"defringe of null", [&] { return RIPDefringe(nullptr, no_mask, 3); }, 0},
      {"defringe without mask", [&] { return RIPDefringe(d, nullptr, 3); }, 0},
      {"defringe of float", [&] { return RIPDefringe(floats.get(), nullptr, 3); }, 0},
      {"halftone of null",
       [&] {
         return RIPSetBWFromGrayWithHalftone(nullptr, 0, 0, grey.get(), 0, 0, 10, 10, kHalftoneSquareDot, 0,
                                             8);
       },
       0},
      {"halftone into RGB",
       [&] {
         return RIPSetBWFromGrayWithHalftone(d, 0, 0, grey.get(), 0, 0, 10, 10, kHalftoneSquareDot, 0, 8);
       },
       0},
      {"halftone from RGB",
       [&] {
         return RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, s, 0, 0, 10, 10, kHalftoneSquareDot, 0, 8);
       },
       0},
      {"halftone from a soft mask",
       [&] {
         // The soft mask has 8 bits a pixel just as the grey image has, so depth alone cannot tell
         // them apart; the image type decides.
         return RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, a, 0, 0, 10, 10, kHalftoneSquareDot, 0, 8);
       },
       0},
      {"halftone of screen 5",
       [&] {
         return RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, grey.get(), 0, 0, 10, 10, HALFTONESCREEN(5), 0,
                                             8);
       },
       0},
      {"halftone of cell 65536",
       [&] {
         // 65536 is the first value that does not fit in 16 bits, and narrowed to 16 bits it would
         // become 0. With the cell of 1 in the next case it tries both ends of the range.
         return RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, grey.get(), 0, 0, 10, 10, kHalftoneSquareDot,
                                             0, 65536);
       },
       0},
      {"halftone of cell 1",
       [&] {
         return RIPSetBWFromGrayWithHalftone(bits.get(), 0, 0, grey.get(), 0, 0, 10, 10, kHalftoneSquareDot,
                                             0, 1);
       },
       0},
      {"extract without out mask",
       [&] { return RIPExtractColour(nullptr, d, nullptr, nullptr, &out_rect, &rgb, 50); },
       kEffectBadArgument},
      {"extract of null",
       [&] { return RIPExtractColour(nullptr, nullptr, nullptr, &out_mask, &out_rect, &rgb, 50); },
       kEffectBadArgument},
      {"extract without target",
       [&] { return RIPExtractColour(nullptr, d, nullptr, &out_mask, &out_rect, nullptr, 50); },
       kEffectBadArgument},
      {"extract of 1-bit",
       [&] { return RIPExtractColour(nullptr, bits.get(), nullptr, &out_mask, &out_rect, &rgb, 50); },
       kEffectBadArgument},
      {"extract of a palette index",
       [&] {
         // The target colour is present but names a palette entry and not a colour, which is
         // refused separately from a null target.
         CLR_COLORSPEC index = Spec(kColorModelPaletteIndex);
         return RIPExtractColour(nullptr, d, nullptr, &out_mask, &out_rect, &index, 50);
       },
       kEffectBadArgument},
      {"tint of null",
       [&] {
         return RIPTintImageWithGRAYImage(nullptr, nullptr, 0, 0, grey.get(), 0, 0, 10, 10, &rgb, 255, 1);
       },
       0},
      {"tint by null",
       [&] { return RIPTintImageWithGRAYImage(nullptr, d, 0, 0, nullptr, 0, 0, 10, 10, &rgb, 255, 1); }, 0},
      {"tint by RGB",
       [&] { return RIPTintImageWithGRAYImage(nullptr, d, 0, 0, s, 0, 0, 10, 10, &rgb, 255, 1); }, 0},
      {"tint without colour",
       [&] { return RIPTintImageWithGRAYImage(nullptr, d, 0, 0, grey.get(), 0, 0, 10, 10, nullptr, 255, 0); },
       0},
      {"tint in place of null", [&] { return RIPTintInPlace(nullptr, 1); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // A known non-null value is put in before every call, so that a pointer left alone can be told
    // from one that was cleared. It is only a marker: out_mask owns nothing here.
    out_mask = rgb_image.get();
    EXPECT_EQ(c.answer(), c.failure);
    // A failed extraction may leave the pointer as it was or set it to null. Any other value would
    // mean that a mask was handed out together with a failure.
    if (out_mask != rgb_image.get()) {
      EXPECT_EQ(out_mask, nullptr);
    }
  }
  // The comparison is made once, after all the cases, so a difference here says which image was
  // written to but not by which call. To find the call, compare inside the loop.
  EXPECT_EQ(Contents(rgb_image.get()), before[0]);
  EXPECT_EQ(Contents(other_rgb.get()), before[1]);
  EXPECT_EQ(Contents(grey.get()), before[2]);
  EXPECT_EQ(Contents(alpha.get()), before[3]);
  EXPECT_EQ(Contents(bits.get()), before[4]);
}

}  // namespace
}  // namespace rip_test
