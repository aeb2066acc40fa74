/*
 * Checks the difference and the ranged merge of two images against results computed pixel by pixel
 * in plain code. The difference test builds B as a shifted copy of A with a few altered pixels and
 * expects 255 exactly where the two disagree, for each listed type. The merge test scales a soft
 * mask C by how well the pixels of A and B fit given trapezoids, as worked out by ModelMembership,
 * which is itself checked at the end. Both tests use areas away from the origin, so that offsets
 * mixed up between the images show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "soft_mask_fixture.h"

namespace rip::test {
namespace {

using CompareTest = SoftMaskTest;

// The pixels come row by row without padding, in ReadAll's layout, so the vector must hold w * h
// times the type's bytes. The handle is empty when the image cannot be created; callers assert on
// it.
ImageHandle MakeTyped(IMAGETYPE type, std::int32_t w, std::int32_t h,
                      const std::vector<std::uint8_t>& pixels) {
  ImageHandle image(RIPCreateImageEx2(type, w, h, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (image) WriteAll(*image, pixels);
  return image;
}

TEST_F(CompareTest, DifferenceMarksThePixelsThatDiffer) {
  struct TypeCase {
    IMAGETYPE type;
    int bytes;  // of ReadAll's layout
  };
  const TypeCase types[] = {{kImageRgb24, 3},       {kImageCmyk32, 4},          {kImageGray8, 1},
                            {kImageBlackWhite1, 1}, {kImageCreatePaletted8, 1}, {kImageLab24, 3},
                            {kImageRgb48, 6},       {kImageCmyk64, 8},          {kImageGray16, 2},
                            {kImageSoftMask8, 1}};
  const std::int32_t w = 600, h = 300;
  for (const TypeCase& t : types) {
    SCOPED_TRACE(int(t.type));
    // Seeded anew for each type, so its pixels do not depend on which types ran before.
    std::mt19937 rng(11);
    std::vector<std::uint8_t> a(std::size_t(w) * h * t.bytes);
    for (std::uint8_t& v : a)
      v = t.type == kImageBlackWhite1 ? std::uint8_t(rng() & 1) : std::uint8_t(rng() % 3);
    // B is A moved right by 7 and up by 5, with some pixels changed in one byte.
    std::vector<std::uint8_t> b(a.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int sx = x - 7, sy = y - 5;
        for (int k = 0; k < t.bytes; ++k) {
          const std::size_t at = (std::size_t(y) * w + x) * t.bytes + k;
          b[at] = sx >= 0 && sy >= 0 ? a[(std::size_t(sy) * w + sx) * t.bytes + k] : 0;
          // Flips the lowest bit of the last byte alone, so a comparison that skips that byte or
          // tolerates small differences fails. For 1-bit pixels this swaps 0 and 1. B's pixel (7,
          // 112) is one of them: 7 * 31 + 112 * 17 = 2121 = 21 * 101.
          if ((x * 31 + y * 17) % 101 == 0 && k == t.bytes - 1) b[at] ^= 1;
        }
      }
    }
    ImageHandle ia = MakeTyped(t.type, w, h, a), ib = MakeTyped(t.type, w, h, b);
    ASSERT_TRUE(ia && ib);
    // B's origin lies (7, 5) from A's, exactly as far as B was shifted, so equal pixels meet and
    // only the altered ones are marked.
    ImageHandle diff(RIPConstructDifferenceSoftmask(ia.get(), -10, 20, ib.get(), -3, 25, 650, 200));
    ASSERT_TRUE(diff);
    // A's rectangle cut: x 0 .. 599, y 20 .. 219; B's: x 0 .. 599, y 25 .. 224, moved by
    // (-7, -5): x -7 .. 592, y 20 .. 219. Common: x 0 .. 592, y 20 .. 219.
    ASSERT_EQ(diff->width, 593);
    ASSERT_EQ(diff->height, 200);
    // The result is as large as the common part, not the 650 x 200 asked for. Its pixel (0, 0)
    // stands for A's (0, 20) and B's (7, 25), so B's altered pixel (7, 112) shows at (0, 87).
    Picture want(593, 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 593; ++x) {
        const std::size_t pa = (std::size_t(y + 20) * w + x) * t.bytes,
                          pb = (std::size_t(y + 25) * w + x + 7) * t.bytes;
        want.at(x, y) = std::equal(a.begin() + std::ptrdiff_t(pa), a.begin() + std::ptrdiff_t(pa + t.bytes),
                                   b.begin() + std::ptrdiff_t(pb))
                            ? 0
                            : 255;
      }
    }
    ASSERT_TRUE(SamePicture(Read(*diff), want));
    // An image against itself differs nowhere.
    ImageHandle same(RIPConstructDifferenceSoftmask(ia.get(), 0, 0, ia.get(), 0, 0, w, h));
    ASSERT_TRUE(same);
    EXPECT_TRUE(SamePicture(Read(*same), Picture(w, h)));
  }
}

// How far v lies in the trapezoid, by the rule of each of its parts.
int ModelMembership(int v, const MERGERANGETRAPEZOID& t) {
  const int r0 = t.rise_start, r1 = t.top_start, r2 = t.fall_end, r3 = t.top_end;
  if (r1 <= v && v <= r3) return 255;
  // The trapezoid is in one piece here. The tests on v come before each division and keep the
  // divisor from being 0, even for a ramp without width. With a fall from 150 to 200, v = 175
  // gives (175 - 200) * 255 / (150 - 200) = 127.
  if (r2 >= r0) {
    const int rise = v >= r1 ? 255 : v <= r0 ? 0 : (v - r0) * 255 / (r1 - r0);
    const int fall = v <= r3 ? 255 : v >= r2 ? 0 : (v - r2) * 255 / (r3 - r2);
    return int(ModelDiv255(std::uint32_t(fall * rise)));
  }
  // Otherwise the range wraps round: full at both ends of the scale, empty in the middle. With a
  // fall from 10 to 20, v = 15 gives 5 * 255 / 10 = 127.
  if (v <= r3 || v >= r1) return 255;
  if (v < r2) return r2 == r3 ? 0 : (r2 - v) * 255 / (r2 - r3);
  return v <= r0 || r0 == r1 ? 0 : (v - r0) * 255 / (r1 - r0);
}

TEST_F(CompareTest, RangedMergeWeighsTheSoftMaskByTheRanges) {
  const std::int32_t w = 600, h = 300;
  // Grey images: A a ramp over x, B a ramp over y; C a soft picture larger than B's part.
  std::vector<std::uint8_t> a(std::size_t(w) * h), b(a.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      a[std::size_t(y) * w + x] = std::uint8_t(x % 256), b[std::size_t(y) * w + x] = std::uint8_t(y);
  }
  ImageHandle ia = MakeTyped(kImageGray8, w, h, a), ib = MakeTyped(kImageGray8, w, h, b);
  const Picture c = Shapes(560, 280);
  ImageHandle ic = MakeImage(c);
  // The values are rise start, top start, fall end, top end: normal climbs from 50 to 100, holds
  // to 150 and is back at 0 at 200.
  const MERGERANGETRAPEZOID all{0, 0, 255, 255}, normal{50, 100, 200, 150}, wrapped{200, 250, 20, 10};
  struct RangeCase {
    MERGERANGETRAPEZOID for_a, for_b;
  };
  for (const RangeCase& rc : {RangeCase{all, all}, RangeCase{normal, all}, RangeCase{wrapped, normal}}) {
    // B's trapezoid comes before A's. Both entries are equal, so the same weight is applied twice.
    const MERGERANGE ranges[2] = {{rc.for_b, rc.for_a}, {rc.for_b, rc.for_a}};
    // A's part at (20, 10), B's at (30, 15), C at (5, 2) of B: C covers B's part.
    ImageHandle out(RIPCreateRangedMergeSoftmask(nullptr, ia.get(), 20, 10, 500, 250, ib.get(), 30, 15,
                                                 ic.get(), 5, 2, ranges));
    ASSERT_TRUE(out);
    Picture want(560, 280);
    for (int i = 0; i < 250; ++i) {
      for (int k = 0; k < 500; ++k) {
        // C's column is B's column less C's offset, so the part covers columns 25 to 524 and rows
        // 13 to 262 of C. The result has C's size and is 0 elsewhere.
        const int cx = 30 - 5 + k, cy = 15 - 2 + i;
        std::uint32_t v = c.at(cx, cy);
        const int va = a[std::size_t(10 + i) * w + 20 + k], vb = b[std::size_t(15 + i) * w + 30 + k];
        // Each range scales what the one before left. With normal for A and all for B, a 75 in A
        // weighs 127, so a 255 in C becomes 127 and then 63.
        for (int pass = 0; pass < 2 && v; ++pass) {
          const int f =
              int(ModelDiv255(std::uint32_t(ModelMembership(va, rc.for_a) * ModelMembership(vb, rc.for_b))));
          v = ModelDiv255(std::uint32_t(f) * v);
        }
        want.at(cx, cy) = std::uint8_t(v);
      }
    }
    ASSERT_TRUE(SamePicture(Read(*out), want));
  }
  // Ranges that take every value copy C's part, whatever the type's luminance.
  for (IMAGETYPE type : {kImageRgb24, kImageCreatePaletted8, kImageLab24}) {
    const int bytes = type == kImageCreatePaletted8 ? 1 : 3;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * bytes);
    std::mt19937 rng(2);
    for (std::uint8_t& v : pixels)
      v = type == kImageCreatePaletted8 ? std::uint8_t(rng() % 200) : std::uint8_t(rng());
    ImageHandle ta = MakeTyped(type, w, h, pixels), tb = MakeTyped(type, w, h, pixels);
    // Membership is 255 for every value of both images, so each weight is 255 / 255 and C's pixels
    // stay as they are.
    const MERGERANGE pass[4] = {{all, all}, {all, all}, {all, all}, {all, all}};
    ImageHandle out(RIPCreateRangedMergeSoftmask(nullptr, ta.get(), 0, 0, 500, 250, tb.get(), 30, 15,
                                                 ic.get(), 5, 2, pass));
    ASSERT_TRUE(out) << int(type);
    Picture want(560, 280);
    for (int y = 13; y < 13 + 250; ++y) {
      for (int x = 25; x < 25 + 500; ++x) want.at(x, y) = c.at(x, y);
    }
    EXPECT_TRUE(SamePicture(Read(*out), want)) << int(type);
  }
  // Checks the model by hand: (75 - 50) * 255 / 50 is 127.5, cut to 127; 5 lies in the full low
  // part, and at 20 the fall has reached 0.
  EXPECT_EQ(ModelMembership(75, normal), 127);
  EXPECT_EQ(ModelMembership(5, wrapped), 255);
  EXPECT_EQ(ModelMembership(20, wrapped), 0);
}

}  // namespace
}  // namespace rip::test
