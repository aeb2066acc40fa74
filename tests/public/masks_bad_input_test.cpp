// Every export of the mask floor given null records, 1-bit images where bytes are needed,
// unknown codes, and rectangles outside, upside down or empty: each answers its failure result
// (or, where there is simply nothing to do, its success) and writes nothing. The sanitizer
// build checks that nothing leaks.
#include <functional>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using MasksBadInput = ImageLibrary;

// Every case runs against the same few images, masks and render states, so the comparisons after
// the loop cover all the calls at once. A stray write shows up there without saying which case
// made it; running the table in halves narrows it down.
TEST_F(MasksBadInput, EveryExportAnswersItsFailureAndWritesNothing) {
  Image soft = NewSoftMask(300, 280, 0);
  Image grey = NewImage(kImageGray8, 300, 280);
  Image bits = NewImage(kImageBlackWhite1, 300, 280);
  Image rgb = NewImage(kImageRgb24, 300, 280);
  // Float samples stand for a pixel type that the value, colour-mask and tolerance calls have to
  // turn down.
  Image floats = NewImage(kImageFloat32, 30, 30);
  // The cases hand out raw pointers from these handles, so a failed creation has to stop the test
  // here instead of passing as a refusal of null.
  ASSERT_TRUE(soft && grey && bits && rgb && floats);
  // Noise rather than a flat fill: a stray write of the 5 or 9 used in the cases could go unseen
  // on a plane already holding that value.
  WritePixels(soft.get(), 0, 0, 300, 280, RandomBytes(300 * 280, 1));
  WritePixels(grey.get(), 0, 0, 300, 280, RandomBytes(300 * 280, 2));
  // The soft mask carries an encoding while the cases run, so the check at the end can tell
  // whether a refused or empty call dropped it or let it go stale.
  ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  Image header(RIPCreateImageHeader(kImageSoftMask8, 10, 10, 0, 0, nullptr));
  // As large as the images, so that where this mask is passed its size is not the reason for a
  // refusal. A new mask starts with its pixels on, which the last check relies on.
  Mask mask(RIPCreateMask(300, 280));
  // Ten pixels wide, which puts the encode cases right at the limit: from column 291 the block
  // would need columns 291 to 300, and the image ends at 299. It also serves as the mask of the
  // wrong size for the grow case.
  Mask small(RIPCreateMask(10, 10));
  _tag_RS* rs = RIPCreateRS();
  _tag_RS* bare = RIPCreateRS();
  // Setting a null fill mode hands back a fill mode that the caller then has to destroy. What
  // stays behind is a render state without one, needed by the tolerance and grow cases that must
  // fail for that reason alone.
  RIPDestroyFillMode(RIPSetFillMode(bare, nullptr));
  ASSERT_TRUE(header && mask && small && rs && bare);
  // Copied after the noise is in and before the first case runs; a later copy would already
  // contain whatever a case had written.
  const auto soft_before = ReadPixels(soft.get()), grey_before = ReadPixels(grey.get());

  const CLR_COLORSPEC grey_spec = Spec(kColorModelGray, 9);
  // A valid grey range of one entry, to go with the count of 1. Cases that pass it must be refused
  // for their other arguments.
  CLR_COLORSPEC lows[1] = {Spec(kColorModelGray, 0)}, highs[1] = {Spec(kColorModelGray, 9)};
  // Takes the place of the middle colour array in one chroma case, while the arrays on either side
  // of it stay grey.
  CLR_COLORSPEC wrong_model[1] = {Spec(kColorModelCmyk, 1, 2, 3, 4)};
  // All zero to begin with, so that one nonzero entry in t0 after the loop betrays a write by a
  // refused tolerance call.
  uint32_t t0[256] = {}, t1[256] = {};
  // One table is enough for a grey image, so the cases using it fail on the missing fill mode or
  // the float samples. Two tables fall one short of the three channels of an RGB image.
  COLORTOLERANCE one_table{{t0, nullptr, nullptr, nullptr}}, two_tables{{t0, t1, nullptr, nullptr}};
  // The members are left, top, right, bottom, and the edges belong to the rectangle. The first
  // starts at column 400 of a 300 wide image, the second has its top at 0 below its bottom at 10,
  // and the third is 4 - 5 + 1 = 0 columns wide.
  const RRECT outside{400, 10, 500, 0}, upside_down{10, 0, 20, 10}, empty{5, 5, 4, 5};
  RRECT box{};

  // The lambdas capture by reference and run only in the loop below, not while the table is built.
  // What counts as the right answer differs by export: for the same outside rectangle
  // RIPFastSolidRect must return 1, having nothing to paint, while RIPEncodeSoftMask must return
  // 0.
  const struct {
    // Printed when the case does not hold, since the line number reported is the loop's and the
    // same for all cases.
    const char* call;
    // True when the export answered as expected. Despite the name this includes the calls with
    // nothing to do, which are compared with 1 and not negated.
    std::function<bool()> failed;
  } cases[] = {
      // Solid rectangles.
      {"solid rectangle on null", [&] { return !RIPSolidRectangle(rs, nullptr, 0, 0, 5, 5, &grey_spec); }},
      {"solid rectangle without colour",
       [&] { return !RIPSolidRectangle(rs, grey.get(), 0, 0, 5, 5, nullptr); }},
      {"solid rectangle on a header",
       [&] { return !RIPSolidRectangle(rs, header.get(), 0, 0, 5, 5, &grey_spec); }},
      {"solid rectangle of width 0",
       [&] { return RIPSolidRectangle(rs, grey.get(), 0, 0, 0, 5, &grey_spec) == 1; }},
      {"fast rectangle on null", [&] { return !RIPFastSolidRect(nullptr, nullptr, nullptr, &grey_spec); }},
      {"fast rectangle without colour",
       [&] { return !RIPFastSolidRect(nullptr, grey.get(), nullptr, nullptr); }},
      {"fast rectangle outside",
       [&] { return RIPFastSolidRect(nullptr, grey.get(), &outside, &grey_spec) == 1; }},
      {"fast rectangle upside down",
       [&] { return RIPFastSolidRect(nullptr, grey.get(), &upside_down, &grey_spec) == 1; }},
      // Masks.
      {"mask of width 0", [] { return !RIPCreateMask(0, 5); }},
      {"mask of height -1", [] { return !RIPCreateMask(5, -1); }},
      {"mask too wide", [] { return !RIPCreateMask(40000, 1); }},
      {"clear null", [] { return !RIPClearMask(nullptr); }},
      {"pixel of null", [] { return !RIPIsMaskPixelON(nullptr, 0, 0); }},
      {"pixel outside", [&] { return !RIPIsMaskPixelON(mask.get(), 300, 0); }},
      {"box into null", [&] { return !RIPGetMaskBBox(nullptr, mask.get()); }},
      {"box of null", [&] { return !RIPGetMaskBBox(&box, nullptr); }},
      {"merge into null", [&] { return !RIPMergeMask(nullptr, 0, 0, 5, 5, mask.get(), 0, 0, kRopCopy); }},
      {"merge from null", [&] { return !RIPMergeMask(mask.get(), 0, 0, 5, 5, nullptr, 0, 0, kRopCopy); }},
      {"merge with no code",
       [&] { return !RIPMergeMask(mask.get(), 0, 0, 5, 5, small.get(), 0, 0, kRopNone); }},
      {"mask from null", [] { return !RIPCreateMaskFromImage(nullptr); }},
      {"mask from grey as 1-bit", [&] { return !RIPCreateMaskFromBWImage(grey.get()); }},
      {"1-bit image from null", [] { return !RIPCreateBWImageFromMask(nullptr); }},
      {"1-bit box of grey", [&] { return !RIPGetBWImageBoundingRect(&box, grey.get()); }},
      {"stencil on null",
       [&] { return !RIPStencilArea(rs, nullptr, 0, 0, 5, 5, bits.get(), 0, 0, &grey_spec, 0); }},
      {"grey stencil",
       [&] { return !RIPStencilArea(rs, grey.get(), 0, 0, 5, 5, soft.get(), 0, 0, &grey_spec, 0); }},
      {"stencil at 100 percent",
       [&] { return !RIPStencilArea(rs, grey.get(), 0, 0, 5, 5, bits.get(), 0, 0, &grey_spec, 100); }},
      {"stencil at -1 percent",
       [&] { return !RIPStencilArea(rs, grey.get(), 0, 0, 5, 5, bits.get(), 0, 0, &grey_spec, -1); }},
      {"encode null", [&] { return !RIPEncodeMask(nullptr, nullptr, bits.get(), 0, 0); }},
      {"encode from grey", [&] { return !RIPEncodeMask(small.get(), nullptr, grey.get(), 0, 0); }},
      {"encode past the image", [&] { return !RIPEncodeMask(small.get(), nullptr, bits.get(), 291, 0); }},
      {"encode at -1", [&] { return !RIPEncodeMask(small.get(), nullptr, bits.get(), -1, 0); }},
      {"encode outside the mask", [&] { return !RIPEncodeMask(small.get(), &outside, bits.get(), 0, 0); }},
      {"encode upside down", [&] { return !RIPEncodeMask(small.get(), &upside_down, bits.get(), 0, 0); }},
      // Soft-mask values and queries.
      {"value into null", [] { return !RIPSetValueToSoftMask(nullptr, 5); }},
      {"value into 1-bit", [&] { return !RIPSetValueToSoftMask(bits.get(), 5); }},
      {"value into floats", [&] { return !RIPSetValueToSoftMask(floats.get(), 5); }},
      {"rectangle into 1-bit", [&] { return !RIPSetSoftMaskRect(bits.get(), 0, 0, 5, 5, 5); }},
      {"rectangle outside", [&] { return RIPSetSoftMaskRect(soft.get(), 300, 0, 5, 5, 5) == 1; }},
      {"rectangle left of the image", [&] { return RIPSetSoftMaskRect(soft.get(), -10, 0, 10, 5, 5) == 1; }},
      {"rectangle of height -3", [&] { return RIPSetSoftMaskRect(soft.get(), 0, 0, 5, -3, 5) == 1; }},
      {"null mask into soft", [&] { return !RIPSetMaskToSoftMask(soft.get(), nullptr, 0, 0, 5, 5, 5, 1); }},
      {"mask into 1-bit", [&] { return !RIPSetMaskToSoftMask(bits.get(), mask.get(), 0, 0, 5, 5, 5, 1); }},
      {"soft mask from null", [] { return !RIPCreateSoftMaskFromMask(nullptr, 5); }},
      {"pixel test of 1-bit", [&] { return !RIPIsSoftMaskPixelON(bits.get(), 0, 0, 0); }},
      {"soft box into null", [&] { return !RIPGetSoftMaskBBox(nullptr, soft.get()); }},
      {"soft box of 1-bit", [&] { return !RIPGetSoftMaskBBox(&box, bits.get()); }},
      {"threshold mask of 1-bit", [&] { return !RIPCreateMaskFromSoftMask(bits.get(), nullptr, 9); }},
      {"threshold mask outside", [&] { return !RIPCreateMaskFromSoftMask(soft.get(), &outside, 9); }},
      {"threshold mask upside down", [&] { return !RIPCreateMaskFromSoftMask(soft.get(), &upside_down, 9); }},
      {"threshold of 1-bit", [&] { return !RIPSoftMaskThreshold(nullptr, bits.get(), 0, 0, 5, 5, 9); }},
      {"threshold of nothing", [&] { return RIPSoftMaskThreshold(nullptr, soft.get(), 0, 0, 0, 5, 9) == 1; }},
      {"product with 1-bit",
       [&] { return !RIPMultSoftMaskEx(nullptr, soft.get(), 0, 0, bits.get(), 0, 0, 5, 5, 0); }},
      {"product with grey",
       [&] { return !RIPMultSoftMaskEx(nullptr, soft.get(), 0, 0, grey.get(), 0, 0, 5, 5, 0); }},
      {"product outside",
       [&] { return !RIPMultSoftMaskEx(nullptr, soft.get(), 300, 0, soft.get(), 0, 0, 5, 5, 0); }},
      {"product of width 0",
       [&] { return !RIPMultSoftMaskEx(nullptr, soft.get(), 0, 0, soft.get(), 0, 0, 0, 5, 0); }},
      {"overlap with null",
       [&] { return !RIPDoSoftmasksIntersect(nullptr, nullptr, soft.get(), nullptr, nullptr); }},
      {"overlap with 1-bit",
       [&] { return !RIPDoSoftmasksIntersect(bits.get(), nullptr, soft.get(), nullptr, nullptr); }},
      {"overlap in an empty area",
       [&] { return !RIPDoSoftmasksIntersect(soft.get(), nullptr, soft.get(), nullptr, &empty); }},
      // Encodings.
      {"encode 1-bit", [&] { return !RIPEncodeSoftMask(bits.get(), nullptr); }},
      {"encode outside", [&] { return !RIPEncodeSoftMask(soft.get(), &outside); }},
      {"encoding of null", [] { return !RIPSetSoftMaskEncoding(nullptr, nullptr); }},
      {"free nothing", [] { return !RIPFreeSoftMaskEncoding(nullptr, nullptr); }},
      // Colour masks.
      {"colour mask without render state",
       [&] { return !RIPCreateColorMask(nullptr, grey.get(), lows, highs, 1, 1); }},
      {"colour mask of count 0", [&] { return !RIPCreateColorMask(rs, grey.get(), lows, highs, 0, 1); }},
      {"colour mask of floats", [&] { return !RIPCreateColorMask(rs, floats.get(), lows, highs, 1, 1); }},
      {"colour mask of 1-bit", [&] { return !RIPCreateColorMask(rs, bits.get(), lows, highs, 1, 1); }},
      {"tolerance without tables",
       [&] { return !RIPGenerateColorTolerance(grey.get(), mask.get(), rs, nullptr); }},
      {"tolerance without fill mode",
       [&] { return !RIPGenerateColorTolerance(grey.get(), mask.get(), bare, &one_table); }},
      {"tolerance lacking a table",
       [&] { return !RIPGenerateColorTolerance(rgb.get(), mask.get(), rs, &two_tables); }},
      {"tolerance of floats",
       [&] { return !RIPGenerateColorTolerance(floats.get(), mask.get(), rs, &one_table); }},
      {"similar without tables", [&] { return !RIPCreateSimilarColorMask(nullptr, grey.get(), nullptr); }},
      {"similar lacking a table",
       [&] { return !RIPCreateSimilarColorMask(nullptr, rgb.get(), &two_tables); }},
      {"grow a mask of another size", [&] { return !RIPGrowSimilarColorMask(rs, grey.get(), small.get()); }},
      {"grow without fill mode", [&] { return !RIPGrowSimilarColorMask(bare, grey.get(), mask.get()); }},
      // Chroma keys.
      {"chroma into 1-bit",
       [&] {
         // Source, ranges, count and mode agree with each other here, which leaves the 1-bit
         // destination as the thing to refuse.
         return !RIPSetChromaSoftMask(nullptr, bits.get(), grey.get(), lows, lows, highs, 1, 0, 0,
                                      kChromaGray);
       }},
      {"chroma of mode 0",
       [&] {
         // The cast is needed to get a bare number through the enum parameter; the same is done
         // for 99 below, so a code under and one far over the usual ones are both tried.
         return !RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), lows, lows, highs, 1, 0, 0,
                                      CHROMAMODE(0));
       }},
      {"chroma of mode 99",
       [&] {
         return !RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), lows, lows, highs, 1, 0, 0,
                                      CHROMAMODE(99));
       }},
      {"chroma of count 0",
       [&] {
         // The arrays are valid and only the count is 0, so success here would mean that an empty
         // list of ranges was taken as a key.
         return !RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), lows, lows, highs, 0, 0, 0,
                                      kChromaGray);
       }},
      {"chroma of another model",
       [&] {
         // The low and high ranges match the grey source, so it takes a look at the middle array
         // to notice the CMYK entry.
         return !RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), lows, wrong_model, highs, 1, 0, 0,
                                      kChromaGray);
       }},
      {"chroma of RGB on grey",
       [&] {
         // The reverse of the case above: the colours fit the source, but the mode asks for RGB
         // where image and ranges are grey.
         return !RIPSetChromaSoftMask(nullptr, soft.get(), grey.get(), lows, lows, highs, 1, 0, 0,
                                      kChromaRgb);
       }},
      // Anti-aliased edges.
      {"edges of null",
       [&] { return !RIPAntialiasMask(nullptr, nullptr, nullptr, grey.get(), 0, 0, 5, 5, 9); }},
      {"edges over 1-bit colours",
       [&] { return !RIPAntialiasMask(nullptr, soft.get(), mask.get(), bits.get(), 0, 0, 5, 5, 9); }},
      {"edges outside",
       [&] { return !RIPAntialiasMask(nullptr, soft.get(), mask.get(), grey.get(), 300, 0, 5, 5, 9); }},
      {"edges upside down",
       [&] { return !RIPAntialiasMask(nullptr, soft.get(), mask.get(), grey.get(), 0, 0, 5, -5, 9); }},
  };
  // EXPECT and not ASSERT, so one wrong answer does not hide the cases after it.
  for (const auto& c : cases) EXPECT_TRUE(c.failed()) << c.call;

  EXPECT_EQ(ReadPixels(soft.get()), soft_before);
  EXPECT_EQ(ReadPixels(grey.get()), grey_before);
  // Compared with the pixels from before the cases, and it fails on a missing encoding too, so the
  // refused encode and free calls must have left the first encoding in place.
  ExpectEncodingMatches(soft.get(), soft_before);
  for (uint32_t v : t0) EXPECT_EQ(v, 0u);
  // The ranges are passed as writable arrays; a call that converted them to another model before
  // refusing would show here.
  EXPECT_EQ(lows[0].model, kColorModelGray);
  // Still on, as it was when created: a refused tolerance or grow call must not have cleared the
  // mask on its way out.
  EXPECT_EQ(RIPIsMaskPixelON(mask.get(), 5, 5), 1);
  // The render states are plain pointers and need destroying by hand, unlike the images and masks,
  // which their handles release.
  RIPDestroyRS(rs);
  RIPDestroyRS(bare);
}

}  // namespace
}  // namespace rip_test
