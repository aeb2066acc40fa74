// Scaled masks against a brute-force nearest-pixel model of the blit's mapping.
#include "mask/stretch_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/rle_runs.h"
#include "mask/rle_encode.h"
#include "rip/library.h"
#include "support/paint_fixture.h"
#include "support/started_library.h"

namespace rip::test {
namespace {

// Large stretches run as two tasks, so the library is started as well as the tile store.
using StretchMaskTest = StartedLibraryTest<2>;

// A mask of random runs with its bits, row after row from the bottom.
struct SourceMask {
  std::int32_t width, height;
  std::vector<std::uint8_t> bits;
  RMASK* mask = nullptr;

  SourceMask(std::int32_t w, std::int32_t h, std::uint32_t seed) : width(w), height(h) {
    std::mt19937 rng(seed);
    bits = Stretches(rng, std::size_t(w) * std::size_t(h), 9, [&] { return std::uint8_t(rng() & 1); });
    TestImage image(kImageBlackWhite1, w, h);
    if (!CreateImageTiles(image.image, kStorageTiled, nullptr, 0)) return;
    WriteAll(image.image, bits);
    mask = MaskFrom(image.image);
  }
  ~SourceMask() { RIPDestroyMask(mask); }
  SourceMask(const SourceMask&) = delete;
  SourceMask& operator=(const SourceMask&) = delete;
  bool On(std::int32_t x, std::int32_t y) const {
    return bits[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

std::int32_t Width(const RRECT& r) { return r.right - r.left + 1; }
std::int32_t Height(const RRECT& r) { return r.top - r.bottom + 1; }

// The nearest pixel of the blit for upright maps that the source map lies inside: column j
// of the destination map takes source column ceil((j + 1) S / D) - 1 and row i takes source
// row floor(i S / D), counted from the source map's corner. Target pixels outside the
// destination map are off. Indexed from the target's bottom-left corner.
std::vector<std::uint8_t> Model(const SourceMask& source, const RRECT& target, const RRECT& dst_map,
                                const RRECT& src_map) {
  std::vector<std::uint8_t> on(std::size_t(Width(target)) * std::size_t(Height(target)));
  const std::int64_t sw = Width(src_map), sh = Height(src_map), dw = Width(dst_map), dh = Height(dst_map);
  for (std::int32_t y = target.bottom; y <= target.top; ++y) {
    for (std::int32_t x = target.left; x <= target.right; ++x) {
      if (x < dst_map.left || x > dst_map.right || y < dst_map.bottom || y > dst_map.top) continue;
      const std::int64_t j = x - dst_map.left, i = y - dst_map.bottom;
      const std::int64_t sx = src_map.left + ((j + 1) * sw + dw - 1) / dw - 1;
      const std::int64_t sy = src_map.bottom + i * sh / dh;
      on[std::size_t(y - target.bottom) * std::size_t(Width(target)) + std::size_t(x - target.left)] =
          source.On(std::int32_t(sx), std::int32_t(sy));
    }
  }
  return on;
}

TEST_F(StretchMaskTest, ScaledMasksTakeTheNearestSourcePixel) {
  SourceMask small(37, 23, 1);
  SourceMask large(801, 700, 2);  // crosses the 768 x 682 tiles of a 1-bit image
  ASSERT_TRUE(small.mask && large.mask);
  struct Case {
    const char* what;
    const SourceMask& source;
    RRECT src_part, src_map, target, dst_map;
  } cases[] = {
      {"enlarged", small, {0, 22, 36, 0}, {0, 22, 36, 0}, {0, 60, 99, 0}, {0, 60, 99, 0}},
      {"shrunk, as two tasks", large, {0, 699, 800, 0}, {0, 699, 800, 0}, {0, 299, 399, 0}, {0, 299, 399, 0}},
      {"a map inside the part, onto part of the target",
       large,
       {20, 680, 790, 10},
       {40, 650, 700, 30},
       {0, 99, 149, 0},
       {10, 90, 139, 5}},
      {"a destination map past the target's edges",
       large,
       {0, 699, 800, 0},
       {700, 699, 800, 600},
       {0, 49, 49, 0},
       {-20, 70, 60, -10}},
      {"equal sizes, the target away from the origin",
       large,
       {300, 500, 799, 400},
       {300, 500, 799, 400},
       {1000, 600, 1499, 500},
       {1000, 600, 1499, 500}},
      {"one pixel spread over a block", small, {5, 9, 5, 9}, {5, 9, 5, 9}, {0, 4, 6, 0}, {0, 4, 6, 0}},
  };
  // One mask takes every result: its old encoding, of another size, goes each time.
  RMASK* out = AllocMask(13, 7);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(ResetMaskData(*out));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StretchMask(*out, c.target, c.dst_map, *c.source.mask, c.src_part, c.src_map));
    ASSERT_EQ(out->width, Width(c.target));
    ASSERT_EQ(out->height, Height(c.target));
    ASSERT_NE(out->data, nullptr);
    const std::vector<std::uint8_t> want = Model(c.source, c.target, c.dst_map, c.src_map);
    int wrong = 0;
    for (std::int32_t y = 0; y < out->height && wrong < 5; ++y) {
      for (std::int32_t x = 0; x < out->width && wrong < 5; ++x) {
        if (IsRLEMaskPixelOn(out->data, x, y) != (want[std::size_t(y) * std::size_t(out->width) + x] != 0)) {
          ADD_FAILURE() << "at " << x << ", " << y;
          ++wrong;
        }
      }
    }
  }
  RIPDestroyMask(out);
}

TEST_F(StretchMaskTest, AMaskWithoutPixelsOrAPartOutsideItFails) {
  SourceMask source(40, 30, 3);
  ASSERT_TRUE(source.mask);
  RMASK* empty = AllocMask(40, 30);
  RMASK* out = AllocMask(0, 0);
  ASSERT_TRUE(empty && out);
  const RRECT whole{0, 29, 39, 0}, target{0, 9, 9, 0};
  EXPECT_FALSE(StretchMask(*out, target, target, *empty, whole, whole));
  EXPECT_EQ(out->data, nullptr);
  EXPECT_FALSE(StretchMask(*out, target, target, *source.mask, RRECT{30, 35, 45, 0}, whole));
  EXPECT_FALSE(StretchMask(*out, RRECT{0, -1, 9, 0}, target, *source.mask, whole, whole));
  EXPECT_EQ(out->data, nullptr);
  RIPDestroyMask(empty);
  RIPDestroyMask(out);
}

}  // namespace
}  // namespace rip::test
