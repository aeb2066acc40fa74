// The blit context: how it clips, and which pipeline it picks for a pair of types and a code.
#include "blit/stretch_blit_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "rip/blit.h"
#include "rip/library.h"
#include "rip/palette.h"
#include "support/blit_modes.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

using StretchBlitContextTest = StartedLibraryTest<5>;

// The mapped plan of a blit, or null when mapping fails or leaves nothing.
std::unique_ptr<BlitPlan> MakePlan(_rimage& dst, RRECT& area, const RRECT& dst_rect, _rimage& src,
                                   const RRECT& src_rect, std::uint32_t flags, bool& nothing_left) {
  // MapBlit answers through its pointers as well as its result: area comes back clipped, and
  // nothing_left tells an empty blit from a failed one, which a null plan alone does not.
  auto plan = std::make_unique<BlitPlan>();
  if (!MapBlit(*plan, &dst, &area, &dst_rect, &src, &src_rect, flags, &nothing_left)) return nullptr;
  return plan;
}

TEST_F(StretchBlitContextTest, ClipsTheAreaToBothImagesThroughTheMapping) {
  PixelImage src(kImageRgb24, 100, 80), dst(kImageRgb24, 300, 200);
  ASSERT_TRUE(src.created && dst.created);
  // Starts at the opposite of the expected answer, so the check below shows that MapBlit wrote the
  // flag.
  bool nothing_left = true;
  // 100 source columns onto 200: only destination cells wholly inside the source survive.
  const RRECT src_rect{-10, 59, 89, 0};
  // RRECT lists left, top, right, bottom, with both edges inside: 249 - 50 + 1 = 200 columns by
  // 120 rows, twice the source's 100 x 60. Source column 0 is column 10 of the mapping, so it
  // lands on 50 + 2 * 10 = 70.
  const RRECT dst_rect{50, 169, 249, 50};
  RRECT area{0, 199, 299, 0};
  const std::unique_ptr<BlitPlan> plan =
      MakePlan(dst.image, area, dst_rect, src.image, src_rect, 0, nothing_left);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(nothing_left);
  // Source columns 0 .. 89 are destination 70 .. 249, rows 0 .. 59 are 50 .. 169.
  EXPECT_EQ(area.left, 70);
  EXPECT_EQ(area.right, 249);
  EXPECT_EQ(area.bottom, 50);
  EXPECT_EQ(area.top, 169);
  EXPECT_EQ(plan->final_source_rect.left, 0);
  EXPECT_EQ(plan->final_source_rect.right, 89);
  // 249 - 70 + 1 = 180 columns survive the clipping, while destination_width keeps the 200 of the
  // unclipped rectangle, so the ratio of the mapping stays 2 to 1.
  EXPECT_EQ(plan->final_destination_width, 180);
  EXPECT_EQ(plan->source_width, 100);
  EXPECT_EQ(plan->destination_width, 200);

  // A mapping wholly off the source leaves nothing: no plan, and no failure.
  RRECT off{0, 199, 299, 0};
  const RRECT far_src{500, 579, 599, 500};
  // nothing_left is still false from the first mapping, so reading true afterwards shows that this
  // call set it.
  EXPECT_FALSE(MakePlan(dst.image, off, dst_rect, src.image, far_src, 0, nothing_left));
  EXPECT_TRUE(nothing_left);
}

// One expectation: ok is the answer of SetUpBlitPipeline, and conversion and working are compared
// only where ok is true, so they have no effect in the refused rows.
struct PipelineCase {
  IMAGETYPE src, dst;
  std::uint32_t code;
  std::uint32_t channels;
  bool ok;
  bool conversion;
  IMAGETYPE working;
};

TEST_F(StretchBlitContextTest, PicksKernelsConvertersAndStagesForEachPair) {
  const PipelineCase cases[] = {
      {kImageGray8, kImageSoftMask8, kRopCopy, 0, true, false, kImageGray8},
      {kImageRgb24, kImageRgb24, kRopMultiply, 0, true, false, kImageRgb24},
      {kImageGray8, kImageRgb24, kRopCopy, 0, true, true, kImageRgb24},
      {kImageRgb24, kImageGray8, kRopCopy, 0, true, true, kImageGray8},
      {kImageGray8, kImageCmyk32, kRopCopy, 0, true, true, kImageCmyk32},
      {kImageLab24, kImageGray8, kRopCopy, 0, true, true, kImageRgb24},
      // The HSB codes have no CMYK kernels: the diagonal record works in RGB.
      {kImageCmyk32, kImageCmyk32, kRopHue, 0, true, true, kImageRgb24},
      {kImageBlackWhite1, kImageBlackWhite1, kRopCopy, 0, true, false, kImageBlackWhite1},
      {kImageBlackWhite1, kImageRgb24, kRopCopy, 0, true, true, kImageRgb24},
      {kImageRgb24, kImageRgb24, kRopCopy, ChannelBits(1, 0), true, false, kImageRgb24},
      {kImageRgb24, kImageRgb24, kRopCopy, ChannelBits(2, -1), false, false, kImageRgb24},
      {kImageRgb24, kImageRgb24, kRopCopy, ChannelBits(3, 0), false, false, kImageRgb24},
      {kImageValue32, kImageRgb24, kRopCopy, 0, false, false, kImageRgb24},
  };
  for (const PipelineCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "types " << k.src << " -> " << k.dst << " code " << k.code
                                      << " channels " << std::hex << k.channels);
    PixelImage src(k.src, 40, 30), dst(k.dst, 40, 30);
    ASSERT_TRUE(src.created && dst.created);
    // One rectangle serves as area, destination and source, which maps 1 to 1 over the full 40 x
    // 30 image. Clipping therefore leaves it as it is, although area is passed by writable
    // reference and aliases the other two.
    RRECT area{0, 29, 39, 0};
    bool nothing_left = true;
    std::unique_ptr<BlitPlan> plan = MakePlan(dst.image, area, area, src.image, area, 0, nothing_left);
    ASSERT_TRUE(plan);
    const bool ok = SetUpBlitPipeline(*plan, k.code, k.channels);
    ASSERT_EQ(ok, k.ok);
    if (!ok) continue;
    // The plan moves into the context here; from now on it has to be read as ctx->plan.
    const BlitContextHandle ctx = MakeBlitContext(std::move(*plan));
    ASSERT_TRUE(ctx);
    const ROWCALLBACKS stages = BlitRowStages(*ctx);
    EXPECT_EQ(ctx->plan.Converts(), k.conversion);
    EXPECT_EQ(ctx->plan.working_type, k.working);
    ASSERT_NE(ctx->plan.kernel_pair, nullptr);
    // The stages refer to the context by plain pointer, so the handle must stay alive as long as
    // they are used.
    EXPECT_EQ(stages.ctx, ctx.get());
    // 1-bit images and conversions always take the converting stages; a plain copy of one
    // type works on whole rectangles.
    const bool converting = k.conversion || k.src == kImageBlackWhite1;
    // Compared as a truth value, so the case also fails when a pair that needs no conversion gets
    // the converting stage.
    EXPECT_EQ(stages.DoRow == BlitConvertedRow, converting);
    if (!converting && k.code == kRopCopy && !k.channels) {
      EXPECT_EQ(stages.DoRow, BlitWholeRectCopy);
    }
  }
}

// The palettes are two objects with equal entries, so the first pass shows that the match goes by
// content and not by pointer.
TEST_F(StretchBlitContextTest, PalettedPairsConvertUnlessThePalettesMatch) {
  PixelImage src(kImagePaletted, 40, 30), dst(kImagePaletted, 40, 30);
  ASSERT_TRUE(src.created && dst.created);
  RPALETTE* a = RIPCreatePalette(kPaletteColor, 4);
  RPALETTE* b = RIPCreatePalette(kPaletteColor, 4);
  ASSERT_TRUE(a && b);
  src.image.palette = a;
  dst.image.palette = b;
  EXPECT_TRUE(SamePaletteEntries(a, b));
  for (const bool same : {true, false}) {
    // The change stays in b, so the matching pass has to come first in the list.
    if (!same) b->entries[2].green = 77;
    RRECT area{0, 29, 39, 0};
    bool nothing_left = true;
    const std::unique_ptr<BlitPlan> plan = MakePlan(dst.image, area, area, src.image, area, 0, nothing_left);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(SetUpBlitPipeline(*plan, kRopCopy, 0));
    EXPECT_EQ(plan->Converts(), !same);
    EXPECT_EQ(SamePaletteEntries(a, b), same);
  }
  // The images let go of the palettes before these are destroyed, so neither is left holding a
  // freed pointer.
  src.image.palette = dst.image.palette = nullptr;
  RIPDestroyPalette(a);
  RIPDestroyPalette(b);
}

}  // namespace
}  // namespace rip::test
