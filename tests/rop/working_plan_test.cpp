// The working-plan chooser: which road of a stack wins for a type, a code and the coverage
// form, and which working roads a paint of an image may take at all.
#include "rop/working_plan.h"

#include <gtest/gtest.h>

#include <optional>

#include "color/row_converters.h"
#include "rip/palette.h"

namespace rip {
namespace {

_rimage ImageOf(IMAGETYPE type, std::uint32_t bits, RPALETTE* palette = nullptr) {
  _rimage image{};
  image.type = type;
  image.planes = 1;
  image.bits_per_plane = bits;
  image.palette = palette;
  return image;
}

std::optional<WorkingPlan> ChoosePaint(const _rimage& image, KernelForm form, std::uint32_t code,
                                       bool coverage) {
  const std::optional<KernelRoad> roads[] = {
      OwnRoad(image.type, std::int32_t(image.planes * image.bits_per_plane)), PaintWorkingRoad(image)};
  return ChooseWorkingPlan(roads, form, code, coverage);
}

// The road a paint takes, against the slots of the kernel tables: where the image's type has
// the code's kernel (in the coverage form too, when asked) it paints its own pixels, else it
// works in the type its family's converters lead to.
TEST(WorkingPlan, PaintTakesOwnKernelsElseItsFamilysWorkingType) {
  RPALETTE palette{};
  palette.count = 1;
  struct Case {
    IMAGETYPE type;
    std::uint32_t bits;
    KernelForm form;
    ROPCODE code;
    bool coverage;
    bool converts;
    IMAGETYPE road_type;
    std::int32_t road_bits;
  };
  const Case cases[] = {
      {kImageRgb24, 24, KernelForm::kRow, kRopMultiply, true, false, kImageRgb24, 24},
      {kImageLab24, 24, KernelForm::kRow, ROPCODE(14), false, true, kImageRgb24, 24},
      {kImageCmyk32, 32, KernelForm::kRow, ROPCODE(14), false, true, kImageRgb24, 24},
      {kImageCmyk32, 32, KernelForm::kRow, kRopCopy, true, false, kImageCmyk32, 32},
      {kImageBlackWhite1, 1, KernelForm::kRow, ROPCODE(13), false, true, kImageGray8, 8},
      {kImageBlackWhite1, 1, KernelForm::kSpan, ROPCODE(13), false, true, kImageGray8, 8},
      {kImageRgb48, 48, KernelForm::kRow, ROPCODE(1), false, true, kImageRgb24, 24},
      {kImageGray16, 16, KernelForm::kSpan, ROPCODE(1), false, true, kImageRgb24, 24},
      // The paletted copy has no coverage form: only a plain copy keeps the indices.
      {kImagePaletted, 8, KernelForm::kRow, kRopCopy, false, false, kImagePaletted, 8},
      {kImagePaletted, 8, KernelForm::kRow, kRopCopy, true, true, kImageRgb24, 24},
      {kImagePaletted, 8, KernelForm::kSpan, ROPCODE(1), false, true, kImageRgb24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code << " coverage " << c.coverage
                                    << " span " << (c.form == KernelForm::kSpan));
    const _rimage image = ImageOf(c.type, c.bits, c.type == kImagePaletted ? &palette : nullptr);
    const std::optional<WorkingPlan> plan = ChoosePaint(image, c.form, c.code, c.coverage);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->road.converts, c.converts);
    EXPECT_EQ(plan->road.type, c.road_type);
    EXPECT_EQ(plan->road.bits, c.road_bits);
    EXPECT_EQ(plan->road.to_working != nullptr, c.converts);
    EXPECT_EQ(plan->road.to_image != nullptr, c.converts);
    // The pair handed back is the code's slot of the road type's own table.
    if (c.form == KernelForm::kRow) {
      EXPECT_EQ(plan->rows, FindRopRowKernels(c.road_type, std::uint32_t(c.road_bits)) + c.code);
      EXPECT_EQ(plan->spans, nullptr);
    } else {
      EXPECT_EQ(plan->spans, FindRopSpanKernels(c.road_type, std::uint32_t(c.road_bits)) + c.code);
      EXPECT_EQ(plan->rows, nullptr);
    }
  }
}

TEST(WorkingPlan, PaintWorkingRoadRefusesWhatCannotMakeTheTrip) {
  RPALETTE empty{};
  RPALETTE one{};
  one.count = 1;
  const _rimage refused[] = {
      ImageOf(kImageRgb24, 24),             // RGB is the working type itself
      ImageOf(kImageGray8, 8),              // and so is grey
      ImageOf(kImageSoftMask8, 8),          // which soft masks share
      ImageOf(kImageCmyk64, 64),            // four 16-bit channels keep to their kernels
      ImageOf(kImagePaletted, 8, nullptr),  // no palette
      ImageOf(kImagePaletted, 8, &empty),   // a palette without entries
      ImageOf(kImagePaletted, 4, &one),     // indices packed below a byte
      ImageOf(kImagePalettedShared8, 8),    // a shared palette the converters cannot read
      ImageOf(kImageFloat32, 32),           // outside the conversion table
  };
  for (const _rimage& image : refused) EXPECT_FALSE(PaintWorkingRoad(image).has_value()) << image.type;

  // Where the type's own kernels lack the code, a refused working road leaves no plan.
  EXPECT_FALSE(ChoosePaint(ImageOf(kImageCmyk64, 64), KernelForm::kSpan, ROPCODE(1), false).has_value());
  EXPECT_FALSE(
      ChoosePaint(ImageOf(kImagePaletted, 8, &empty), KernelForm::kSpan, ROPCODE(1), false).has_value());
  EXPECT_FALSE(ChoosePaint(ImageOf(kImagePaletted, 4, &one), KernelForm::kSpan, kRopCopy, false).has_value());
}

TEST(WorkingPlan, StackIsTakenInOrderAndPassesOverEmptyRoads) {
  const KernelRoad grey = OwnRoad(kImageGray8, 8);
  const KernelRoad rgb = OwnRoad(kImageRgb24, 24);
  const std::optional<KernelRoad> grey_first[] = {std::nullopt, grey, rgb};
  const std::optional<WorkingPlan> plan =
      ChooseWorkingPlan(grey_first, KernelForm::kRow, kRopMultiply, false);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->road.type, kImageGray8);

  // Codes past the tables and stacks without a road that has the kernel choose nothing.
  EXPECT_FALSE(ChooseWorkingPlan(grey_first, KernelForm::kRow, kRopCodeCount, false).has_value());
  EXPECT_FALSE(ChooseWorkingPlan(grey_first, KernelForm::kRow, 500, false).has_value());
  const std::optional<KernelRoad> none[] = {std::nullopt, OwnRoad(kImageFloat32, 32),
                                            OwnRoad(kImagePaletted, 4)};
  EXPECT_FALSE(ChooseWorkingPlan(none, KernelForm::kSpan, kRopCopy, false).has_value());
}

// A blit's working road is the conversion record of its two families; within RGB and within
// grey the record holds no bits, and the working type's own stand in.
TEST(WorkingPlan, BlitWorkingRoadFollowsTheConversionRecord) {
  const KernelRoad grey_to_cmyk = BlitWorkingRoad(PixelFamily::kGray, PixelFamily::kCmyk);
  EXPECT_TRUE(grey_to_cmyk.converts);
  EXPECT_EQ(grey_to_cmyk.type, kImageCmyk32);
  EXPECT_EQ(grey_to_cmyk.bits, 32);
  EXPECT_EQ(grey_to_cmyk.source_to_working, ConvertRowGray8ToCmyk32);
  EXPECT_EQ(grey_to_cmyk.to_working, nullptr);

  const KernelRoad lab_to_rgb = BlitWorkingRoad(PixelFamily::kLab, PixelFamily::kRgb);
  EXPECT_EQ(lab_to_rgb.type, kImageRgb24);
  EXPECT_EQ(lab_to_rgb.source_to_working, ConvertRowLab24ToRgb24);
  EXPECT_EQ(lab_to_rgb.to_working, nullptr);
  EXPECT_EQ(lab_to_rgb.to_image, nullptr);

  EXPECT_EQ(BlitWorkingRoad(PixelFamily::kRgb, PixelFamily::kRgb).bits, 24);
  EXPECT_EQ(BlitWorkingRoad(PixelFamily::kGray, PixelFamily::kGray).bits, 8);
  const KernelRoad bw_to_bw = BlitWorkingRoad(PixelFamily::kBlackWhite, PixelFamily::kBlackWhite);
  EXPECT_EQ(bw_to_bw.type, kImageGray8);
  EXPECT_EQ(bw_to_bw.to_working, ConvertRowMono1ToGray8);
  EXPECT_EQ(bw_to_bw.to_image, ConvertRowGray8ToMono1);
}

}  // namespace
}  // namespace rip
