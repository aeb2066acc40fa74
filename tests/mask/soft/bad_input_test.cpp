/*
 * Calls the soft mask, difference, merge and edge exports with arguments they must refuse, with
 * nothing to do, with a callback that stops them, and with widths of INT_MAX. The first test runs
 * a table of deferred calls on shared images and reads two of them back after each call. The
 * second gives each filter a fresh encoded mask, because a stopped filter may leave it half
 * written. The third chains filters on one image, so each result is the next input. In-place calls
 * answer 0 for a refusal or a stop and 1 for success, even when there was nothing to do.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "soft_mask_fixture.h"

namespace rip::test {
namespace {

using SoftMaskBadInputTest = SoftMaskTest;

// Each case calls one export with something wrong and names the answer it must give; the soft
// mask and the 1-bit image it may touch must keep their pixels.
TEST_F(SoftMaskBadInputTest, RefusedOrEmptyCallsWriteNothing) {
  // The soft mask is 600 x 300 and the 1-bit image 1000 x 700. The rectangles, offsets and sizes
  // in the table are chosen against these numbers, so a change of size here can turn a refused
  // case into a valid one.
  const Picture shapes = Shapes(600, 300);
  ImageHandle soft = MakeImage(shapes);
  ImageHandle bits(
      RIPCreateImageEx2(kImageBlackWhite1, 1000, 700, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ImageHandle grey16(
      RIPCreateImageEx2(kImageGray16, 600, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ImageHandle small_bits(
      RIPCreateImageEx2(kImageBlackWhite1, 50, 50, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  ImageHandle floats(
      RIPCreateImageEx2(kImageFloat32, 600, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  MaskHandle mask(MaskFrom(*bits));
  ASSERT_TRUE(soft && bits && grey16 && small_bits && floats && mask);
  const Picture bits_before = Read(*bits);
  // The order is left, top, right, bottom, with top the larger y. The first covers x 700 to 900
  // and y 350 to 400, beyond both the soft mask and the 50 x 50 edge source. The second has left
  // 400 over right 100 and bottom 200 over top 10; feathering must take it as empty, although edge
  // detection puts such a rectangle in order.
  const RRECT outside{700, 400, 900, 350}, upside_down{400, 10, 100, 200}, empty_rect{50, 10, 40, 20};
  // Zeroed but not null, so the merge cases that pass it are not refused for a missing table.
  const MERGERANGE ranges[4] = {};
  // Placed at x 5000 the small source starts beyond column 999, and placed at y -900 its 50 rows
  // end at -851, so no pixel lands in the destination.
  const POINT far_away{5000, 0}, below{0, -900};
  _rimage* s = soft.get();
  // The call is stored and runs later in the loop. It captures the handles above by reference, so
  // they must outlive the table. One return type serves both the status codes and the 0 or 1 that
  // image_answer makes.
  struct Case {
    std::string name;
    std::function<std::intptr_t()> call;
    std::intptr_t answer;
  };
  // Turns a constructor's result into 1 for an image and 0 for null, and frees the image here
  // because no handle takes it over.
  auto image_answer = [](_rimage* image) {
    RIPDestroyImage(image);
    return std::intptr_t(image != nullptr);
  };
  // For the in-place filters a null image, a wrong pixel type or an unknown mode gives 0, whereas
  // a zero or negative width or a rectangle that covers nothing gives 1. The constructors have no
  // such middle answer: an empty or fully outside area gives null. Edge detection also gives 0
  // when the part misses the source or the destination.
  const std::vector<Case> cases = {
      {"feather null",
       [&] { return RIPFeatherSoftMask(nullptr, nullptr, 5, kFeatherInwards, kFeatherLinear, 0, nullptr); },
       0},
      {"feather 1-bit",
       [&] {
         return RIPFeatherSoftMask(nullptr, bits.get(), 5, kFeatherOutwards, kFeatherLinear, 0, nullptr);
       },
       0},
      {"feather 16-bit",
       [&] {
         // Same 600 x 300 size as the soft mask, so it is the pixel type that sets this image
         // apart.
         return RIPFeatherSoftMask(nullptr, grey16.get(), 5, kFeatherOutwards, kFeatherLinear, 0, nullptr);
       },
       0},
      {"feather mode 4",
       [&] { return RIPFeatherSoftMask(nullptr, s, 5, FEATHERMODE(4), kFeatherLinear, 0, nullptr); }, 0},
      {"feather mode -1",
       [&] { return RIPFeatherSoftMask(nullptr, s, 5, FEATHERMODE(-1), kFeatherLinear, 0, nullptr); }, 0},
      {"feather width 0",
       [&] { return RIPFeatherSoftMask(nullptr, s, 0, kFeatherBothWays, kFeatherLinear, 1, nullptr); }, 1},
      {"feather negative width",
       [&] { return RIPFeatherSoftMask(nullptr, s, -40, kFeatherOutwards, kFeatherLinear, 1, nullptr); }, 1},
      {"feather outside",
       [&] { return RIPFeatherSoftMask(nullptr, s, 5, kFeatherInwards, kFeatherLinear, 0, &outside); }, 1},
      {"feather upside down",
       [&] { return RIPFeatherSoftMask(nullptr, s, 5, kFeatherBlur, kFeatherLinear, 0, &upside_down); }, 1},
      {"feather empty",
       [&] { return RIPFeatherSoftMask(nullptr, s, 5, kFeatherOutwards, kFeatherLinear, 0, &empty_rect); },
       1},
      {"border null mask", [&] { return RIPCreateBorderSoftMask(nullptr, s, nullptr, 5, kFeatherLinear); },
       0},
      {"border null soft",
       [&] { return RIPCreateBorderSoftMask(nullptr, nullptr, mask.get(), 5, kFeatherLinear); }, 0},
      {"border into 1-bit",
       [&] { return RIPCreateBorderSoftMask(nullptr, bits.get(), mask.get(), 5, kFeatherLinear); }, 0},
      {"border width 0", [&] { return RIPCreateBorderSoftMask(nullptr, s, mask.get(), 0, kFeatherLinear); },
       1},
      {"border negative width",
       [&] { return RIPCreateBorderSoftMask(nullptr, s, mask.get(), -3, kFeatherLinear); }, 1},
      {"expand null", [&] { return RIPExpandSoftMaskBorder(nullptr, nullptr, 3); }, 0},
      {"expand 1-bit", [&] { return RIPExpandSoftMaskBorder(nullptr, bits.get(), 3); }, 0},
      {"expand negative", [&] { return RIPExpandSoftMaskBorder(nullptr, s, -3); }, 1},
      {"reduce 16-bit", [&] { return RIPReduceSoftMaskBorder(nullptr, grey16.get(), 3); }, 0},
      {"reduce 0", [&] { return RIPReduceSoftMaskBorder(nullptr, s, 0); }, 1},
      {"average null", [&] { return RIPAverageSoftMask(nullptr, nullptr, 2); }, 0},
      {"average 1-bit", [&] { return RIPAverageSoftMask(nullptr, bits.get(), 2); }, 0},
      {"average negative", [&] { return RIPAverageSoftMask(nullptr, s, -7); }, 1},
      {"smooth null", [&] { return RIPSmoothSoftMask(nullptr, nullptr, 2); }, 0},
      {"smooth 1-bit", [&] { return RIPSmoothSoftMask(nullptr, bits.get(), 2); }, 0},
      {"holes null", [&] { return RIPRemoveSoftMaskHoles(nullptr, nullptr, 10); }, 0},
      {"holes 16-bit", [&] { return RIPRemoveSoftMaskHoles(nullptr, grey16.get(), 10); }, 0},
      {"difference null",
       [&] { return image_answer(RIPConstructDifferenceSoftmask(nullptr, 0, 0, s, 0, 0, 10, 10)); }, 0},
      {"difference types",
       [&] { return image_answer(RIPConstructDifferenceSoftmask(s, 0, 0, bits.get(), 0, 0, 10, 10)); }, 0},
      {"difference float",
       [&] {
         // Both sides are the same image, so the refusal is for the type itself, unlike the case
         // above, where the two types differ.
         return image_answer(RIPConstructDifferenceSoftmask(floats.get(), 0, 0, floats.get(), 0, 0, 10, 10));
       },
       0},
      {"difference outside",
       [&] { return image_answer(RIPConstructDifferenceSoftmask(s, 700, 0, s, 0, 0, 10, 10)); }, 0},
      {"difference partly outside",
       [&] { return image_answer(RIPConstructDifferenceSoftmask(s, 0, 0, s, 590, 0, 20, 10)); }, 1},
      {"difference empty",
       [&] { return image_answer(RIPConstructDifferenceSoftmask(s, 0, 0, s, 0, 0, 0, 10)); }, 0},
      {"difference huge",
       [&] {
         // INT_MIN + INT_MAX is -1, so A's area ends before pixel 0 and shares nothing with the
         // image. The distance from A's origin to B's, 0 - INT_MIN, does not fit in 32 bits, so
         // the bounds must be worked out in a way that does not depend on it fitting.
         return image_answer(RIPConstructDifferenceSoftmask(s, INT_MIN, INT_MIN, s, 0, 0, INT_MAX, INT_MAX));
       },
       0},
      {"merge null ranges",
       [&] {
         return image_answer(
             RIPCreateRangedMergeSoftmask(nullptr, s, 0, 0, 10, 10, s, 0, 0, s, 0, 0, nullptr));
       },
       0},
      {"merge 1-bit",
       [&] {
         return image_answer(RIPCreateRangedMergeSoftmask(nullptr, bits.get(), 0, 0, 10, 10, bits.get(), 0, 0,
                                                          s, 0, 0, ranges));
       },
       0},
      {"merge outside A",
       [&] {
         // A's part would span columns 595 to 604 of an image that ends at 599. The merge refuses
         // a part that sticks out, whereas the difference cuts it: above, 20 columns from 590 on
         // leave 10, and an image is returned.
         return image_answer(
             RIPCreateRangedMergeSoftmask(nullptr, s, 595, 0, 10, 10, s, 0, 0, s, 0, 0, ranges));
       },
       0},
      {"merge C short",
       [&] {
         // C's offset is counted in B's coordinates, so B's column 0 falls on C's column 0 - 1 =
         // -1. C does not cover the part, and the merge refuses instead of padding.
         return image_answer(
             RIPCreateRangedMergeSoftmask(nullptr, s, 0, 0, 10, 10, s, 0, 0, s, 1, 0, ranges));
       },
       0},
      {"merge empty",
       [&] {
         // A width of 0 gives null rather than an image without columns.
         return image_answer(RIPCreateRangedMergeSoftmask(nullptr, s, 0, 0, 0, 10, s, 0, 0, s, 0, 0, ranges));
       },
       0},
      {"edges null",
       [&] { return RIPEdgeDetectBWImage(nullptr, bits.get(), nullptr, nullptr, kEdgeOuterRing); }, 0},
      {"edges soft source",
       [&] { return RIPEdgeDetectBWImage(s, bits.get(), nullptr, nullptr, kEdgeOuterRing); }, 0},
      {"edges into soft",
       [&] { return RIPEdgeDetectBWImage(small_bits.get(), s, nullptr, nullptr, kEdgeOuterRing); }, 0},
      {"edges placed outside",
       [&] { return RIPEdgeDetectBWImage(small_bits.get(), bits.get(), nullptr, &far_away, kEdgeReplace); },
       0},
      {"edges placed below",
       [&] { return RIPEdgeDetectBWImage(small_bits.get(), bits.get(), nullptr, &below, kEdgeReplace); }, 0},
      {"edges rect outside",
       [&] { return RIPEdgeDetectBWImage(small_bits.get(), bits.get(), &outside, nullptr, kEdgeReplace); },
       0},
      {"thicken null", [&] { return RIPThickenEdgeImage(nullptr, bits.get()); }, 0},
      {"thicken sizes", [&] { return RIPThickenEdgeImage(bits.get(), small_bits.get()); }, 0},
      {"thicken soft", [&] { return RIPThickenEdgeImage(s, s); }, 0},
  };
  // The cases share both images, so a call that writes to one of them can fail the pixel checks of
  // later cases too; look at the first name reported.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.answer) << c.name;
    EXPECT_TRUE(SamePicture(Read(*soft), shapes)) << c.name;
    EXPECT_TRUE(SamePicture(Read(*bits), bits_before)) << c.name;
  }
}

// A progress callback that answers 0 stops every filter, which then answers 0.
TEST_F(SoftMaskBadInputTest, StoppedProgressAnswersZero) {
  const Picture shapes = Shapes(600, 300);
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  // The report with done at 0 is let through and the first one above 0 is answered with 0, so a
  // filter has already begun when it is told to stop.
  rs->progress = [](std::uint32_t done, std::uint32_t, void*) -> std::int32_t { return done == 0 ? 1 : 0; };
  ImageHandle bits = MakeImage(Picture(600, 300, 0));
  ImageHandle bw(
      RIPCreateImageEx2(kImageBlackWhite1, 600, 300, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  MaskHandle mask(MaskFrom(*bw));
  _tag_RS* r = rs.get();
  // Each entry takes the image as an argument instead of capturing it, so that every filter can be
  // given its own mask.
  const std::vector<std::pair<std::string, std::function<std::int32_t(_rimage*)>>> calls = {
      {"inwards",
       [&](_rimage* s) { return RIPFeatherSoftMask(r, s, 5, kFeatherInwards, kFeatherLinear, 0, nullptr); }},
      {"both ways",
       [&](_rimage* s) { return RIPFeatherSoftMask(r, s, 5, kFeatherBothWays, kFeatherLinear, 1, nullptr); }},
      {"outwards",
       [&](_rimage* s) { return RIPFeatherSoftMask(r, s, 5, kFeatherOutwards, kFeatherLinear, 0, nullptr); }},
      {"blur",
       [&](_rimage* s) { return RIPFeatherSoftMask(r, s, 5, kFeatherBlur, kFeatherLinear, 0, nullptr); }},
      {"border", [&](_rimage* s) { return RIPCreateBorderSoftMask(r, s, mask.get(), 4, kFeatherLinear); }},
      {"expand", [&](_rimage* s) { return RIPExpandSoftMaskBorder(r, s, 3); }},
      {"reduce", [&](_rimage* s) { return RIPReduceSoftMaskBorder(r, s, 3); }},
      {"average", [&](_rimage* s) { return RIPAverageSoftMask(r, s, 3); }},
      {"smooth", [&](_rimage* s) { return RIPSmoothSoftMask(r, s, 3); }},
      {"holes", [&](_rimage* s) { return RIPRemoveSoftMaskHoles(r, s, 100); }},
  };
  for (const auto& [name, call] : calls) {
    ImageHandle soft = MakeImage(shapes);
    // Attached before the call, since a filter that writes pixels and then stops could leave an
    // encoding of the old ones. Dropping the encoding is allowed too, hence the test on rle_mask
    // below.
    ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
    EXPECT_EQ(call(soft.get()), 0) << name;
    // Whatever was written by then, the encoding still tells the pixels.
    if (soft->rle_mask) ExpectEncodingMatches(*soft);
  }
}

// Widths far beyond the image reach no further than its far edge and cost no more.
TEST_F(SoftMaskBadInputTest, HugeWidthsAreBoundedByTheImage) {
  const Picture shapes = Shapes(600, 300);
  ImageHandle soft = MakeImage(shapes);
  // With the flat curve the full value reaches every pixel, so the whole picture becomes 255. At
  // this width even adding one overflows a 32-bit integer.
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), INT_MAX, kFeatherOutwards, kFeatherFlat, 0, nullptr), 1);
  EXPECT_TRUE(SamePicture(Read(*soft), Picture(600, 300, 255)));
  // Starts from the all-255 picture left by the call above. That picture has no edge inside it, so
  // the zeros can only come in from the image border, which counts as an edge in this call.
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, soft.get(), INT_MAX, kFeatherInwards, kFeatherFlat, 1, nullptr), 1);
  EXPECT_TRUE(SamePicture(Read(*soft), Picture(600, 300, 0)));
  ImageHandle other = MakeImage(shapes);
  // Three filters run in a row on this image. Their answers are checked one by one but the pixels
  // only at the end, so a wrong picture may stem from any of them.
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, other.get(), INT_MAX, kFeatherBothWays, kFeatherGaussian, 1, nullptr),
            1);
  ASSERT_EQ(RIPFeatherSoftMask(nullptr, other.get(), INT_MAX, kFeatherBlur, kFeatherLinear, 0, nullptr), 1);
  ASSERT_EQ(RIPAverageSoftMask(nullptr, other.get(), INT_MAX), 1);
  EXPECT_TRUE(SamePicture(Read(*other), Picture(600, 300, 0)));
  ImageHandle grown = MakeImage(shapes);
  // Growing and shrinking by the same width do not cancel out here: the end is a picture of zeros,
  // not the shapes.
  ASSERT_EQ(RIPExpandSoftMaskBorder(nullptr, grown.get(), INT_MAX), 1);
  ASSERT_EQ(RIPReduceSoftMaskBorder(nullptr, grown.get(), INT_MAX), 1);
  EXPECT_TRUE(SamePicture(Read(*grown), Picture(600, 300, 0)));
}

}  // namespace
}  // namespace rip::test
