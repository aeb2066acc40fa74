/*
 * Checks edge detection, edge thickening and the border soft mask on 1-bit images. Blobs draws a
 * picture, MakeBits turns it into an image, and ModelMark restates the edge operators for one
 * pixel at a time, from which tests build the picture they expect. The detection tests also cover
 * how a source rectangle is ordered, cut, placed and flipped, and whether marks replace or join
 * the bits already there. Rows count upwards: y - 1 is the row below, and the last row is the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "soft_mask_fixture.h"

namespace rip::test {
namespace {

using EdgeTest = SoftMaskTest;

// Blobs of set bits (0 or 1 a pixel), some touching the left and top edges.
Picture Blobs(std::int32_t w, std::int32_t h, std::uint32_t seed) {
  Picture p(w, h);
  std::mt19937 rng(seed);
  for (int i = 0; i < 60; ++i) {
    // Radii run from 3 to 42 and centres lie anywhere, so discs can overlap or reach past a
    // border, hence the clamped loops.
    const int cx = int(rng() % unsigned(w)), cy = int(rng() % unsigned(h)), r = 3 + int(rng() % 40);
    for (int y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y) {
      for (int x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.at(x, y) = 1;
      }
    }
  }
  // Assigned, not or-ed as in the next line, so discs that reached column 0 give way to bars of 20
  // set and 30 clear rows.
  for (int y = 0; y < h; ++y) p.at(0, y) = y % 50 < 20;                     // the left column
  for (int x = 0; x < w; ++x) p.at(x, h - 1) |= std::uint8_t(x % 70 < 30);  // the top row
  // Flipping makes dots in clear areas and one-pixel holes in filled ones; a pixel drawn twice
  // flips back.
  for (int i = 0; i < 300; ++i) p.at(int(rng() % unsigned(w)), int(rng() % unsigned(h))) ^= 1;  // specks
  return p;
}

class BitImages : public EdgeTest {
 protected:
  // A 1-bit image made black, its set bits written one by one: the tiles without any stay solid.
  static ImageHandle MakeBits(const Picture& p) {
    ImageHandle image(RIPCreateImageEx2(kImageBlackWhite1, p.width, p.height, 0, 0, kImageStorageTiled,
                                        nullptr, 0, nullptr));
    if (!image) return image;
    // Declared after the image and so destroyed before it, which matters on the early return,
    // where both go.
    PixelCursor cursor(*image, kLockReadWrite);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (!p.at(x, y)) continue;
        // This byte holds eight pixels, the leftmost in the highest bit: x = 10 has x & 7 = 2,
        // hence 0x80 >> 2 = 0x20. Or-ing keeps the other seven.
        std::uint8_t* byte = cursor.At(x, y);
        if (!byte) return nullptr;
        *byte = std::uint8_t(*byte | (0x80 >> (x & 7)));
      }
    }
    return image;
  }
};

// Pixels outside the picture count as clear, which ModelMark relies on at the borders. Any
// non-zero value counts as set, so it also reads rings drawn with 255.
bool Px(const Picture& p, int x, int y) {
  return x >= 0 && y >= 0 && x < p.width && y < p.height && p.at(x, y);
}

// Tells whether the operator chosen by flags marks (x, y). Flags with none of the tested bits fall
// through to the corner operator. Replacing and flipping are left to the caller, and
// starts_at_left matters only when borders are closed.
bool ModelMark(const Picture& p, int x, int y, std::uint8_t flags, bool starts_at_left) {
  const bool c = Px(p, x, y);
  bool any = false, differs = false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      any |= Px(p, x + dx, y + dy);
      differs |= Px(p, x + dx, y + dy) != c;
    }
  }
  // Marks both sides of an edge, whereas the ring below marks just the clear side.
  if (flags & 1) return differs;
  if (flags & (8 | 16)) return !c && any;
  // Compares the pixel with those to the right, below, and diagonally below right. A lone dot at
  // (500, 300) therefore marks itself, (499, 300), (500, 301) and (499, 301).
  bool mark = c != Px(p, x + 1, y) || c != Px(p, x, y - 1) || c != Px(p, x + 1, y - 1);
  // Looking right and down, the operator marks a left edge one column before the shape and a top
  // edge one row above it. For a shape touching column 0 or the top row those places do not exist,
  // so border pixels are marked instead. The right and bottom borders need nothing extra, as the
  // pixels beyond them count as clear.
  if (flags & 32) {
    if (starts_at_left && x == 0) mark |= Px(p, 0, y) || Px(p, 0, y - 1);
    if (y == p.height - 1) mark |= Px(p, x, y) || Px(p, x + 1, y);
  }
  return mark;
}

// A rect or at whose flag is false is not passed on; the call then gets null and takes the whole
// source or the destination's origin.
struct EdgeCase {
  std::uint8_t flags;
  bool has_rect;
  RRECT rect;
  bool has_at;
  POINT at;
};

TEST_F(BitImages, EdgeDetectionMatchesTheOperators) {
  // Two different pictures, so that marks joining the old bits can be told from marks replacing
  // them.
  const Picture source = Blobs(1000, 700, 3), before = Blobs(1000, 700, 4);
  const EdgeCase cases[] = {
      {kEdgeCorner, false, {}, false, {}},
      {kEdgeCorner | kEdgeReplace, true, {100, 600, 900, 50}, true, {37, 11}},
      {kEdgeCloseBorders, false, {}, false, {}},
      {kEdgeCloseBorders | kEdgeReplace, true, {0, 699, 500, 300}, true, {5, 0}},
      {kEdgeCloseBorders, true, {3, 699, 500, 300}, true, {0, 0}},
      {kEdgeAnyNeighbour | kEdgeReplace, false, {}, false, {}},
      {kEdgeAnyNeighbour, true, {900, 20, 10, 650}, true, {60, 3}},  // upside down: put in order
      {kEdgeOuterRing | kEdgeReplace, false, {}, false, {}},
      {kEdgeOuterRing | kEdgeUpsideDown, true, {200, 500, 777, 100}, true, {101, 90}},
      {kEdgeOuterRingAlt | kEdgeReplace | kEdgeUpsideDown, false, {}, true, {-15, -7}},
      {kEdgeCorner | kEdgeUpsideDown, true, {-20, 650, 900, -10}, true, {-3, 30}},   // beyond the source
      {kEdgeAnyNeighbour | kEdgeReplace, true, {500, 699, 999, 0}, true, {500, 0}},  // up to the far side
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "flags " << int(c.flags) << " rect " << c.has_rect << " at " << c.at.x << "," << c.at.y);
    ImageHandle src = MakeBits(source), dst = MakeBits(before);
    ASSERT_TRUE(src && dst);
    ASSERT_EQ(RIPEdgeDetectBWImage(src.get(), dst.get(), c.has_rect ? &c.rect : nullptr,
                                   c.has_at ? &c.at : nullptr, c.flags),
              1);
    RRECT r = c.has_rect ? c.rect : RRECT{0, 699, 999, 0};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.bottom > r.top) std::swap(r.bottom, r.top);
    const int dx = c.has_at ? c.at.x : 0, dy = c.has_at ? c.at.y : 0;
    // The first source column used is the largest of the rectangle's left side, 0, and the column
    // that lands on destination column 0. The left border is closed only if that is source column
    // 0; a rectangle starting at 3 and placed at 0 gives 3 and stays open.
    const bool starts_at_left = std::max(r.left, std::max(0, r.left - dx)) == 0;
    Picture want = before;
    for (int y = std::max(r.bottom, 0); y <= std::min(r.top, 699); ++y) {
      for (int x = std::max(r.left, 0); x <= std::min(r.right, 999); ++x) {
        // Positions count from the rectangle before it is cut to the source: with a left side of
        // -20 placed at -3, source column 0 lands on 17. When flipped, the top row lands first:
        // with top 500 placed at 90, row 500 goes to 90 and row 100 to 490.
        const int tx = dx + x - r.left, ty = (c.flags & kEdgeUpsideDown) ? dy + r.top - y : dy + y - r.bottom;
        // Pixels that land before the destination's start are dropped: the whole source placed at
        // x -15 loses columns 0 to 14.
        if (tx < 0 || ty < 0 || tx >= 1000 || ty >= 700) continue;
        const bool mark = ModelMark(source, x, y, c.flags, starts_at_left);
        want.at(tx, ty) = (c.flags & kEdgeReplace) ? mark : (want.at(tx, ty) | mark);
      }
    }
    ASSERT_TRUE(SamePicture(Read(*dst), want));
  }
  // A placed rectangle that ends a pixel beyond the destination, on either side, or far beyond
  // it: 0, nothing written.
  const EdgeCase beyond[] = {
      {kEdgeCorner, false, {}, true, {1, 0}},
      {kEdgeOuterRing | kEdgeUpsideDown, false, {}, true, {0, 1}},
      {kEdgeAnyNeighbour | kEdgeReplace, true, {500, 699, 999, 0}, true, {501, 0}},
      {kEdgeCorner | kEdgeReplace, true, {0, 0, 9, 9}, true, {-5, 691}},
      {kEdgeCloseBorders, true, {-20, 800, 990, -10}, true, {-3, 40}},
  };
  // Refused although much of the part would fit: at (1, 0) only source column 999 misses, landing
  // on 1000, and rows 0 to 9 placed at 691 end on 700. Unlike at the low sides, nothing is cut
  // here.
  for (const EdgeCase& c : beyond) {
    ImageHandle src = MakeBits(source), dst = MakeBits(before);
    ASSERT_TRUE(src && dst);
    EXPECT_EQ(RIPEdgeDetectBWImage(src.get(), dst.get(), c.has_rect ? &c.rect : nullptr, &c.at, c.flags), 0)
        << "at " << c.at.x << "," << c.at.y;
    EXPECT_TRUE(SamePicture(Read(*dst), before));
  }
}

TEST_F(BitImages, SinglePixelMarksByOperator) {
  Picture dot(1000, 700);
  dot.at(500, 300) = 1;
  struct Want {
    std::uint8_t flags;
    std::vector<POINT> marked;
  };
  // Written out by hand, so the operators are checked without ModelMark. The destination starts
  // clear, so joining and replacing would give the same picture.
  const Want wants[] = {
      {kEdgeOuterRing,
       {{499, 299}, {500, 299}, {501, 299}, {499, 300}, {501, 300}, {499, 301}, {500, 301}, {501, 301}}},
      {kEdgeAnyNeighbour,
       {{499, 299},
        {500, 299},
        {501, 299},
        {499, 300},
        {500, 300},
        {501, 300},
        {499, 301},
        {500, 301},
        {501, 301}}},
      {kEdgeCorner, {{500, 300}, {499, 300}, {500, 301}, {499, 301}}},
  };
  for (const Want& w : wants) {
    ImageHandle src = MakeBits(dot), dst = MakeBits(Picture(1000, 700));
    ASSERT_EQ(RIPEdgeDetectBWImage(src.get(), dst.get(), nullptr, nullptr, w.flags), 1);
    Picture want(1000, 700);
    for (const POINT& p : w.marked) want.at(p.x, p.y) = 1;
    EXPECT_TRUE(SamePicture(Read(*dst), want)) << int(w.flags);
  }
}

TEST_F(BitImages, ThickeningGrowsTheRingOutsideTheShape) {
  const Picture shape = Blobs(1000, 700, 8);
  // The outer ring of the shape, then thickened: every pixel within one of the ring and
  // outside the shape.
  Picture ring(1000, 700), want(1000, 700);
  for (int y = 0; y < 700; ++y) {
    for (int x = 0; x < 1000; ++x) ring.at(x, y) = ModelMark(shape, x, y, kEdgeOuterRing, false);
  }
  for (int y = 0; y < 700; ++y) {
    for (int x = 0; x < 1000; ++x) {
      // The pixel itself counts as near, so the ring survives; leaving out the shape's pixels lets
      // it grow only away from the shape.
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) near |= Px(ring, x + dx, y + dy);
      }
      want.at(x, y) = near && !shape.at(x, y);
    }
  }
  ImageHandle edge = MakeBits(ring), s = MakeBits(shape);
  // The edge image is both input and result; the shape tells where not to grow.
  ASSERT_EQ(RIPThickenEdgeImage(edge.get(), s.get()), 1);
  ASSERT_TRUE(SamePicture(Read(*edge), want));
}

TEST_F(BitImages, BorderSoftMaskFeathersTheRingOfTheMask) {
  const Picture shape = Blobs(600, 300, 9);
  ImageHandle bits = MakeBits(shape);
  MaskHandle mask(MaskFrom(*bits));
  ASSERT_TRUE(mask);
  // An odd width feathers the thin ring by that width; an even one thickens the ring first and
  // feathers by one less. So 7 and 8 both feather by 7 and differ in the ring.
  for (std::int32_t width : {1, 2, 7, 8}) {
    SCOPED_TRACE(width);
    // The ring, thickened for an even width, as a soft mask of 255 on 0, feathered outwards.
    Picture ring(600, 300);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 600; ++x) ring.at(x, y) = ModelMark(shape, x, y, kEdgeOuterRing, false) ? 255 : 0;
    }
    std::int32_t feather = width;
    if (width % 2 == 0) {
      // Neighbours are read from a copy, because pixels added during the scan would otherwise
      // count as ring and spread further.
      const Picture thin = ring;
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 600; ++x) {
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) near |= Px(thin, x + dx, y + dy);
          }
          ring.at(x, y) = near && !shape.at(x, y) ? 255 : 0;
        }
      }
      --feather;
    }
    ImageHandle want = MakeImage(ring);
    // The expected picture uses the feather export itself, so this test covers the ring and the
    // choice of width, not the feathering.
    ASSERT_EQ(
        RIPFeatherSoftMask(nullptr, want.get(), feather, kFeatherOutwards, kFeatherQuadratic, 0, nullptr), 1);
    // Starts with unrelated pixels and an encoding of them: neither may show in the result.
    ImageHandle soft = MakeImage(Shapes(600, 300));
    ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
    ASSERT_EQ(RIPCreateBorderSoftMask(nullptr, soft.get(), mask.get(), width, kFeatherQuadratic), 1);
    ASSERT_TRUE(SamePicture(Read(*soft), Read(*want)));
    ExpectEncodingMatches(*soft);
  }
}

}  // namespace
}  // namespace rip::test
