// Masks over 1-bit images of a few tiles (768 x 682 pixels a tile), some tiles loaded and some
// one colour, against models that work on arrays of bits.
#include <algorithm>

#include "mask_fixture.h"

namespace rip_test {
namespace {

using Masks = ImageLibrary;

// With tiles of 768 x 682 the last column is 1600 - 1536 = 64 pixels wide and the upper row 700 -
// 682 = 18 high, so partly filled edge tiles are covered as well.
constexpr int32_t kW = 1600, kH = 700;  // three tile columns, two tile rows

// Random stretches of bits in the lower left part, the rest of the image one colour.
std::vector<uint8_t> MixedBits(uint32_t seed, uint8_t rest) {
  // A fixed seed gives the same bits on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::vector<uint8_t> bits(std::size_t(kW) * kH, rest);
  for (int32_t y = 0; y < 500; ++y) {
    // The step is missing from the loop head because each run moves x by its own length, 1 to 40
    // pixels.
    for (int32_t x = 0; x < 900;) {
      const int32_t n = int32_t(rng() % 40) + 1;
      const uint8_t bit = rng() & 1;
      // The last run of a row is cut at column 900. Starting at 890 with a length of 25 it fills
      // 890 to 899, and x becomes 915, which ends the row.
      for (int32_t k = x; k < std::min(x + n, 900); ++k) bits[std::size_t(y) * kW + k] = bit;
      x += n;
    }
  }
  return bits;
}

// Creates the image in one colour and writes just the 900 x 500 block, so tiles the block does not
// touch stay without pixels. The caller's bits must therefore equal `rest` everywhere outside that
// block, as MixedBits makes them, or image and model disagree.
Image BitImage(const std::vector<uint8_t>& bits, uint8_t rest) {
  const CLR_COLORSPEC fill = Spec(kColorModelBlackWhite);
  CLR_COLORSPEC colour = fill;
  colour.components.value = rest;
  Image image = NewImage(kImageBlackWhite1, kW, kH, &colour);
  EXPECT_TRUE(image);
  WriteBits(image.get(), bits, 900, 500);
  return image;
}

// The image is released on return, so the mask has to keep its bits without it.
Mask MaskOf(const std::vector<uint8_t>& bits, uint8_t rest) {
  Image image = BitImage(bits, rest);
  return Mask(RIPCreateMaskFromBWImage(image.get()));
}

// Starts inside out, so the first set bit fixes all four sides. Without a set bit it returns {w,
// -1, -1, h}, which is not the empty box RIPGetMaskBBox reports, so use it only on bits with at
// least one set.
RRECT BoxOf(const std::vector<uint8_t>& bits, int32_t w, int32_t h) {
  RRECT box{w, -1, -1, h};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (bits[std::size_t(y) * w + x]) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y), box.top = std::max(box.top, y);
      }
  return box;
}

void ExpectRect(const RRECT& a, const RRECT& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

TEST_F(Masks, BitsRoundTripThroughAMask) {
  for (const uint8_t rest : {uint8_t{0}, uint8_t{1}}) {
    const auto bits = MixedBits(11 + rest, rest);
    Image image = BitImage(bits, rest);
    // Makes sure the one-colour path is really taken: the block ends at column 899 and row 499,
    // short of tile (2, 1), which starts at column 1536 and row 682.
    ASSERT_TRUE(TileIsSolid(image.get(), 2, 1));
    Mask mask(RIPCreateMaskFromBWImage(image.get()));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, kW);
    EXPECT_EQ(mask->height, kH);
    Image back(RIPCreateBWImageFromMask(mask.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(ReadBits(back.get()), bits);
    // The points are the corners where an index slips: the first pixel, the last of the random
    // block and its right neighbour, the last of the image, and the last of the first tile.
    for (const POINT p : {POINT{0, 0}, POINT{899, 499}, POINT{900, 499}, POINT{1599, 699}, POINT{767, 681}})
      EXPECT_EQ(RIPIsMaskPixelON(mask.get(), p.x, p.y), bits[std::size_t(p.y) * kW + p.x]);
    // Outside the mask the answer is 0 even in the round where `rest` is 1.
    EXPECT_EQ(RIPIsMaskPixelON(mask.get(), kW, 0), 0);
    EXPECT_EQ(RIPIsMaskPixelON(mask.get(), 0, -1), 0);

    RRECT box{}, bw_box{};
    const RRECT model = BoxOf(bits, kW, kH);
    EXPECT_EQ(RIPGetMaskBBox(&box, mask.get()), 1);
    ExpectRect(box, model);
    EXPECT_EQ(RIPGetBWImageBoundingRect(&bw_box, image.get()), 1);
    ExpectRect(bw_box, model);
  }
  Mask all(RIPCreateMask(kW, kH));
  ASSERT_TRUE(all);
  EXPECT_EQ(RIPIsMaskPixelON(all.get(), 1234, 567), 1);
  // A new mask is all on, so inverting it is the way to an empty one.
  ASSERT_EQ(RIPInvertMask(all.get()), 1);
  RRECT box{};
  EXPECT_EQ(RIPGetMaskBBox(&box, all.get()), 0);
  // The empty box has right = left - 1, a width of 0. It comes with the result 0, which sets it
  // apart from a found box.
  ExpectRect(box, RRECT{0, 0, -1, 0});
  // Clearing turns the pixels on, not off, as the next line shows on a mask that was empty just
  // before.
  ASSERT_EQ(RIPClearMask(all.get()), 1);
  EXPECT_EQ(RIPIsMaskPixelON(all.get(), 0, 0), 1);
}

// The block is cut to both masks; inside it each code combines the bits as the model does.
TEST_F(Masks, MergeCombinesBlocksAndExclusiveOrTwiceIsTheIdentity) {
  // The surroundings differ, 0 in a and 1 in b, so the codes also give different results in the
  // parts of one colour.
  const auto a = MixedBits(21, 0), b = MixedBits(22, 1);
  struct Case {
    ROPCODE code;
    int32_t x, y, w, h, sx, sy;
  } cases[] = {
      {kRopXor, 100, 50, 1000, 600, 300, 20},
      {kRopOr, -100, -50, 800, 700, 0, 0},
      {kRopAnd, 1000, 400, 1000, 1000, 10, 10},
      {kRopCopy, 0, 0, kW, kH, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Made anew for each case, because the merge changes the destination.
    Mask dst = MaskOf(a, 0), src = MaskOf(b, 1);
    ASSERT_TRUE(dst && src);
    ASSERT_EQ(RIPMergeMask(dst.get(), c.x, c.y, c.w, c.h, src.get(), c.sx, c.sy, c.code), 1);
    std::vector<uint8_t> model = a;
    for (int32_t j = 0; j < c.h; ++j)
      for (int32_t i = 0; i < c.w; ++i) {
        const int32_t x = c.x + i, y = c.y + j, sx = c.sx + i, sy = c.sy + j;
        // Destination and source are cut together, pixel by pixel. In the kRopOr case the first
        // pixel kept is i = 100, j = 50, which lands on (0, 0) but reads the source at (100, 50),
        // not at its corner. In the kRopAnd case 600 x 300 pixels remain.
        if (x < 0 || y < 0 || x >= kW || y >= kH || sx < 0 || sy < 0 || sx >= kW || sy >= kH) continue;
        uint8_t& d = model[std::size_t(y) * kW + x];
        const uint8_t s = b[std::size_t(sy) * kW + sx];
        d = c.code == kRopXor ? d ^ s : c.code == kRopOr ? d | s : c.code == kRopAnd ? d & s : s;
      }
    Image out(RIPCreateBWImageFromMask(dst.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(ReadBits(out.get()), model);
    if (c.code == kRopXor) {
      // This works as an undo only because the kRopXor case leaves the source untouched and
      // repeats exactly the same block.
      ASSERT_EQ(RIPMergeMask(dst.get(), c.x, c.y, c.w, c.h, src.get(), c.sx, c.sy, c.code), 1);
      Image twice(RIPCreateBWImageFromMask(dst.get()));
      EXPECT_EQ(ReadBits(twice.get()), a);
    }
  }
}

// A grey image's mask covers its clip rectangle and is on where the pixel is light.
TEST_F(Masks, MaskFromAnImageCoversItsClipRectangle) {
  const int32_t w = 600, h = 300;
  const CLR_COLORSPEC light = Spec(kColorModelGray, 230);
  Image grey = NewImage(kImageGray8, w, h, &light);
  ASSERT_TRUE(grey);
  auto noise = RandomBytes(400 * 200, 31);
  // Odd bytes become 200 to 255 and even ones 0 to 99, which keeps the samples well away from the
  // threshold between 127 and 128.
  for (uint8_t& v : noise) v = v & 1 ? uint8_t(200 + v % 56) : uint8_t(v % 100);
  WritePixels(grey.get(), 0, 0, 400, 200, noise);
  // Edges included, this is 590 - 150 + 1 = 441 columns and 280 - 20 + 1 = 261 rows, the size the
  // mask must have.
  const RRECT clip{150, 280, 590, 20};
  ASSERT_EQ(RIPSetClipRect(nullptr, grey.get(), &clip), 1);
  Mask mask(RIPCreateMaskFromImage(grey.get()));
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->width, 441);
  ASSERT_EQ(mask->height, 261);
  Image bits(RIPCreateBWImageFromMask(mask.get()));
  const auto got = ReadBits(bits.get());
  for (int32_t y = 0; y < 261; ++y)
    for (int32_t x = 0; x < 441; ++x) {
      // The mask's origin is the clip's lower left corner, so its pixel (0, 0) is the image's
      // (150, 20).
      const int32_t ix = x + 150, iy = y + 20;
      const uint8_t v = ix < 400 && iy < 200 ? noise[std::size_t(iy) * 400 + ix] : 230;
      ASSERT_EQ(got[std::size_t(y) * 441 + x], v > 127) << ix << ", " << iy;
    }
}

TEST_F(Masks, StencilPaintsWhereItsBitsAreSetAndEncodeMaskReplacesAPart) {
  const auto bits = MixedBits(41, 1);
  Image stencil = BitImage(bits, 1);
  const CLR_COLORSPEC dark = Spec(kColorModelGray, 5);
  Image grey = NewImage(kImageGray8, 700, 400, &dark);
  ASSERT_TRUE(grey);
  _tag_RS* rs = RIPCreateRS();
  const CLR_COLORSPEC colour = Spec(kColorModelGray, 250);
  // The block reaches past the stencil's right edge: nothing is painted there.
  ASSERT_EQ(RIPStencilArea(rs, grey.get(), 10, 20, 650, 300, stencil.get(), 1300, 100, &colour, 0), 1);
  std::vector<uint8_t> model(700 * 400, 5);
  // 300 columns and not the 650 asked for: from column 1300 the stencil has just 1600 - 1300 left.
  for (int32_t j = 0; j < 300; ++j)
    for (int32_t i = 0; i < 300; ++i)
      if (bits[std::size_t(100 + j) * kW + 1300 + i]) model[std::size_t(20 + j) * 700 + 10 + i] = 250;
  EXPECT_EQ(ReadPixels(grey.get()), model);
  // The call may use the render state's opacity but has to leave it as it was.
  EXPECT_EQ(RIPGetOpacity(rs), 255);
  EXPECT_EQ(RIPStencilArea(rs, grey.get(), 0, 0, 10, 10, stencil.get(), 0, 0, &colour, 100), 0);
  // With an opacity of 0 nothing could be painted either, and the call is refused as it is at 100
  // percent.
  RIPSetOpacity(rs, 0);
  EXPECT_EQ(RIPStencilArea(rs, grey.get(), 0, 0, 10, 10, stencil.get(), 0, 0, &colour, 0), 0);
  EXPECT_EQ(RIPGetOpacity(rs), 0);
  EXPECT_EQ(ReadPixels(grey.get()), model);

  // Without a render state the transparency still weakens the paint, as through a fresh one.
  Image through_fresh = NewImage(kImageGray8, 700, 400, &dark),
        through_none = NewImage(kImageGray8, 700, 400, &dark);
  // Back to full opacity, or the paint through rs would not match the one without a render state.
  RIPSetOpacity(rs, 255);
  ASSERT_EQ(RIPStencilArea(rs, through_fresh.get(), 0, 0, 600, 300, stencil.get(), 0, 0, &colour, 60), 1);
  ASSERT_EQ(RIPStencilArea(nullptr, through_none.get(), 0, 0, 600, 300, stencil.get(), 0, 0, &colour, 60), 1);
  const auto weak = ReadPixels(through_none.get());
  EXPECT_EQ(weak, ReadPixels(through_fresh.get()));
  // At 60 percent transparency no pixel may reach the full 250, so the two images cannot agree
  // merely by both ignoring the value.
  EXPECT_EQ(std::count(weak.begin(), weak.end(), uint8_t{250}), 0);
  RIPDestroyRS(rs);

  // RIPEncodeMask: a block ending on the image's last column is taken, one more is refused.
  Mask mask(RIPCreateMask(800, 600));
  // 200 columns by 501 rows, so starting at 1400 the block ends exactly at the stencil's 1600th
  // column, and at 1401 it would need one more.
  const RRECT part{100, 550, 299, 50};
  EXPECT_EQ(RIPEncodeMask(mask.get(), &part, stencil.get(), kW - 200, 0), 1);
  EXPECT_EQ(RIPEncodeMask(mask.get(), &part, stencil.get(), kW - 199, 0), 0);
  Image out(RIPCreateBWImageFromMask(mask.get()));
  const auto got = ReadBits(out.get());
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 800; ++x) {
      const bool inside = x >= 100 && x <= 299 && y >= 50 && y <= 550;
      // The part's corner (100, 50) takes the stencil's pixel (1400, 0). Outside the part the mask
      // keeps the 1 it was created with, and the refused second call must not have changed
      // anything.
      const uint8_t want = inside ? bits[std::size_t(y - 50) * kW + kW - 200 + x - 100] : 1;
      ASSERT_EQ(got[std::size_t(y) * 800 + x], want) << x << ", " << y;
    }
}

}  // namespace
}  // namespace rip_test
