// The compositing cores: the cases whose answers follow from the weights by hand, on every
// pixel format, and the entry points against the cores they wrap.
#include "rop/alpha_composite.h"

#include <cstring>

#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::RandomBytes;

using Core = int (*)(std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::int32_t, const std::uint8_t*,
                     const std::uint8_t*, const std::uint8_t*, std::uint32_t) noexcept;

// One row of the table that the tests loop over. The value in pixel sizes the random rows and is
// also passed as the source stride, so it must be the exact byte size of one pixel for that core.
struct Format {
  Core core;
  IMAGETYPE type;
  int pixel;  // bytes
  bool wide;
};

// Each core must stand beside the image type it serves, because the entry point test looks up
// entries by type and expects the same bytes as from this core.
const Format kFormats[] = {
    {&AlphaCompositeRow8, kImageGray8, 1, false},   {&AlphaCompositeRow24, kImageRgb24, 3, false},
    {&AlphaCompositeRow32, kImageCmyk32, 4, false}, {&AlphaCompositeRow16, kImageGray16, 2, true},
    {&AlphaCompositeRow48, kImageRgb48, 6, true},   {&AlphaCompositeRow64, kImageCmyk64, 8, true},
};

class AlphaComposite : public KernelTest {};

// An odd length: 37 pixels are two blocks of 16 and 5 left over, so a core that works in blocks
// also has a tail to get right.
constexpr int kPixels = 37;

TEST_F(AlphaComposite, OpaqueSourceReplacesAndZeroWeightsLeaveRowsAlone) {
  std::mt19937 rng(1);
  for (const Format& f : kFormats) {
    const std::vector<std::uint8_t> src = RandomBytes(rng, kPixels * f.pixel),
                                    dst0 = RandomBytes(rng, kPixels * f.pixel);
    // The old alpha is random because an opaque source has to give 255 whatever was there before.
    const std::vector<std::uint8_t> alpha0 = RandomBytes(rng, kPixels);
    // No mask, coverage or second source: a copy with opaque alpha, also through a full mask.
    for (bool with_mask : {false, true}) {
      std::vector<std::uint8_t> dst = dst0, alpha = alpha0, mask(kPixels, 255);
      // The row length is counted in pixels, and a return of 1 means the row was composited. A
      // null mask and a mask of 255 must give the same result.
      ASSERT_EQ(f.core(dst.data(), alpha.data(), src.data(), f.pixel, with_mask ? mask.data() : nullptr,
                       nullptr, nullptr, kPixels),
                1);
      EXPECT_EQ(dst, src) << f.type;
      EXPECT_EQ(alpha, std::vector<std::uint8_t>(kPixels, 255));
    }
    // Zero coverage, or zero mask, leaves both rows.
    const std::vector<std::uint8_t> zeros(kPixels, 0), full(kPixels, 255);
    // Only one weight is zero in each round: first the coverage under a full mask, then the mask
    // with no coverage row. Each one alone has to be enough to keep both the colour and the alpha.
    for (bool zero_mask : {false, true}) {
      std::vector<std::uint8_t> dst = dst0, alpha = alpha0;
      f.core(dst.data(), alpha.data(), src.data(), f.pixel, zero_mask ? zeros.data() : full.data(), nullptr,
             zero_mask ? nullptr : zeros.data(), kPixels);
      EXPECT_EQ(dst, dst0);
      EXPECT_EQ(alpha, alpha0);
    }
    // A stride of 0 repeats the first source pixel.
    std::vector<std::uint8_t> dst = dst0, alpha = alpha0;
    // The source pointer moves by the stride after each pixel, so a stride of 0 paints one solid
    // colour. All rows after the first pixel are compared with the first pixel of src.
    f.core(dst.data(), alpha.data(), src.data(), 0, nullptr, nullptr, nullptr, kPixels);
    for (int i = 0; i < kPixels; ++i)
      ASSERT_EQ(std::memcmp(dst.data() + i * f.pixel, src.data(), f.pixel), 0);
    // The destination, its alpha row and the source are required, and a null in any of them
    // returns 0. Mask, second source and coverage may be null, as the calls above show.
    EXPECT_EQ(f.core(nullptr, alpha.data(), src.data(), f.pixel, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(f.core(dst.data(), nullptr, src.data(), f.pixel, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(f.core(dst.data(), alpha.data(), nullptr, f.pixel, nullptr, nullptr, nullptr, 1), 0);
  }
}

// With an old alpha of 0 the old colour has no weight, so the random bytes in dst must vanish
// completely and the source colour must come through unscaled. The mask value of 128 shows up in
// the alpha only.
TEST_F(AlphaComposite, HalfMaskOverTransparentGivesTheSourceAtHalfAlpha) {
  std::mt19937 rng(2);
  for (const Format& f : kFormats) {
    const std::vector<std::uint8_t> src = RandomBytes(rng, kPixels * f.pixel);
    std::vector<std::uint8_t> dst = RandomBytes(rng, kPixels * f.pixel), alpha(kPixels, 0),
                              mask(kPixels, 128);
    f.core(dst.data(), alpha.data(), src.data(), f.pixel, mask.data(), nullptr, nullptr, kPixels);
    EXPECT_EQ(dst, src) << f.type;
    EXPECT_EQ(alpha, std::vector<std::uint8_t>(kPixels, 128));
  }
}

TEST_F(AlphaComposite, SecondSourceWeighsByTheOldAlpha) {
  std::mt19937 rng(3);
  for (const Format& f : kFormats) {
    const std::vector<std::uint8_t> src = RandomBytes(rng, kPixels * f.pixel),
                                    second = RandomBytes(rng, kPixels * f.pixel);
    // The old alpha chooses between the two colours: 255 gives the second source and 0 gives the
    // first. The previous dst bytes are random and match neither, so they must not take part when
    // a second source is passed.
    for (int old_alpha : {255, 0}) {
      std::vector<std::uint8_t> dst = RandomBytes(rng, kPixels * f.pixel), alpha(kPixels, old_alpha),
                                mask(kPixels, 255);
      f.core(dst.data(), alpha.data(), src.data(), f.pixel, mask.data(), second.data(), nullptr, kPixels);
      EXPECT_EQ(dst, old_alpha == 255 ? second : src) << f.type << " alpha " << old_alpha;
    }
  }
}

TEST_F(AlphaComposite, PartialCoverageMixesAlphaAndColour) {
  // Grey, opaque source at coverage 51 (one fifth) over 200 at alpha 255: E = 204 * 255 + 51 * 255
  // = 65025, so alpha stays 255 and the colour is Q(100 * 13005 + 200 * 52020, 65025) = 180.
  std::uint8_t dst = 200, alpha = 255;
  const std::uint8_t src = 100, coverage = 51;
  AlphaCompositeRow8(&dst, &alpha, &src, 1, nullptr, nullptr, &coverage, 1);
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(dst, 180);
  // Over a transparent destination the colour is the source's and the alpha the coverage's.
  dst = 200, alpha = 0;
  // Here the old weight is 204 * 0 = 0 and the source weight is 51 * 255 = 13005, so E = 13005.
  // The alpha is 13005 / 255 = 51 and the colour is 100 * 13005 / 13005 = 100.
  AlphaCompositeRow8(&dst, &alpha, &src, 1, nullptr, nullptr, &coverage, 1);
  EXPECT_EQ(alpha, 51);
  EXPECT_EQ(dst, 100);
}

TEST_F(AlphaComposite, EntryPointsAreTheCoresWithTheStrideOfAPixel) {
  std::mt19937 rng(4);
  for (const Format& f : kFormats) {
    const AlphaCompositeEntries* entries = FindAlphaCompositeEntries(f.type);
    ASSERT_NE(entries, nullptr);
    const std::vector<std::uint8_t> src = RandomBytes(rng, kPixels * f.pixel),
                                    second = RandomBytes(rng, kPixels * f.pixel),
                                    dst0 = RandomBytes(rng, kPixels * f.pixel),
                                    alpha0 = RandomBytes(rng, kPixels), mask = RandomBytes(rng, kPixels),
                                    cov = RandomBytes(rng, kPixels);
    // Forms 0 and 1 have a second source and forms 2 and 3 do not; the odd forms are masked.
    // Coverage is passed in all four.
    for (int form = 0; form < 4; ++form) {
      const bool masked = form % 2 == 1, with_second = form < 2;
      // Cores and entries write in place, so each gets its own copy of the same starting rows: a
      // and aa for the core, b and ba for the entry.
      std::vector<std::uint8_t> a = dst0, aa = alpha0, b = dst0, ba = alpha0;
      f.core(a.data(), aa.data(), src.data(), f.pixel, masked ? mask.data() : nullptr,
             with_second ? second.data() : nullptr, cov.data(), kPixels);
      const AlphaRowEntry plain = with_second ? entries->plain : entries->plain_no_second;
      const AlphaMaskedRowEntry with_mask = with_second ? entries->masked : entries->masked_no_second;
      // The two signatures order their rows differently: the masked one takes source before alpha,
      // the plain one alpha before source. The second row is passed even to the entries without
      // one, which must ignore it to match a core that was given null.
      if (masked)
        with_mask(b.data(), second.data(), src.data(), ba.data(), mask.data(), kPixels, cov.data());
      else
        plain(b.data(), second.data(), ba.data(), src.data(), kPixels, cov.data());
      EXPECT_EQ(a, b) << f.type << " form " << form;
      EXPECT_EQ(aa, ba);
    }
  }
}

// For 1-bit images the entries write the alpha row and leave the destination as it was: the plain
// one fills the alpha with 255, the masked one copies the mask into it.
TEST_F(AlphaComposite, BlackAndWhiteGetsOnlyItsAlphaRow) {
  const AlphaCompositeEntries* entries = FindAlphaCompositeEntries(kImageBlackWhite1);
  ASSERT_NE(entries, nullptr);
  std::vector<std::uint8_t> dst(4, 0x33), alpha(kPixels, 7), mask(kPixels, 0);
  // The largest value is 36 * 7 = 252, so the bytes do not wrap and each pixel has its own mask
  // value.
  for (int i = 0; i < kPixels; ++i) mask[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_NE(entries->plain(dst.data(), nullptr, alpha.data(), dst.data(), kPixels, nullptr), 0);
  EXPECT_EQ(alpha, std::vector<std::uint8_t>(kPixels, 255));
  // The alpha row still holds 255 from the plain call and no mask value reaches 255, so each byte
  // has to change. This entry returns the pixel count, not the 1 that the cores return.
  EXPECT_EQ(entries->masked(dst.data(), nullptr, dst.data(), alpha.data(), mask.data(), kPixels, nullptr),
            kPixels);
  EXPECT_EQ(alpha, mask);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(4, 0x33));
  // A type without entries gives null, so the result of the lookup must be checked before use.
  EXPECT_EQ(FindAlphaCompositeEntries(kImagePaletted), nullptr);
}

}  // namespace
}  // namespace rip
