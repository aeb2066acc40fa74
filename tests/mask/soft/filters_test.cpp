#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include "mask/soft/box_average.h"
#include "mask/soft/hump_lines.h"
#include "platform/processor.h"
#include "platform/simd/simd_kernels.h"
#include "soft_mask_fixture.h"

namespace rip::test {
namespace {

using SoftFilterTest = SoftMaskTest;

Picture Blocks(std::int32_t w, std::int32_t h) {
  Picture p(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (x >= 230 && x < 290 && y >= 240 && y < 275) p.at(x, y) = 180;  // across tile borders
      if (x >= 400 && x < 520 && y >= 30 && y < 90) p.at(x, y) = 255;
    }
  }
  return p;
}

TEST_F(SoftFilterTest, GrowingThenShrinkingAFlatBlockGivesTheBlock) {
  const Picture blocks = Blocks(600, 300);
  for (std::int32_t d : {1, 3, 8, 20}) {
    SCOPED_TRACE(d);
    ImageHandle soft = MakeImage(blocks);
    ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
    ASSERT_EQ(RIPExpandSoftMaskBorder(nullptr, soft.get(), d), 1);
    ExpectEncodingMatches(*soft);
    Picture grown = Read(*soft), want = blocks;
    // Each block grows into a larger block of its value.
    for (std::int32_t y = 0; y < 300; ++y) {
      for (std::int32_t x = 0; x < 600; ++x) {
        if (x >= 230 - d && x < 290 + d && y >= 240 - d && y < 275 + d) want.at(x, y) = 180;
        if (x >= 400 - d && x < 520 + d && y >= 30 - d && y < 90 + d) want.at(x, y) = 255;
      }
    }
    ASSERT_TRUE(SamePicture(grown, want));
    ASSERT_EQ(RIPReduceSoftMaskBorder(nullptr, soft.get(), d), 1);
    ASSERT_TRUE(SamePicture(Read(*soft), blocks));
    ExpectEncodingMatches(*soft);
  }
}

TEST_F(SoftFilterTest, GrowingMovesTheFlanksOfAHump) {
  // Every row: a hump rising 50, 100, 150 to 200 and falling back, so that the columns are
  // level and only the rows move.
  const std::uint8_t hump[] = {50, 100, 150, 200, 150, 100, 50};
  Picture rows(600, 300);
  for (int y = 0; y < 300; ++y) {
    for (int i = 0; i < 7; ++i) rows.at(250 + i, y) = hump[i];
  }
  ImageHandle soft = MakeImage(rows);
  ASSERT_EQ(RIPExpandSoftMaskBorder(nullptr, soft.get(), 5), 1);
  Picture want(600, 300);
  for (int y = 0; y < 300; ++y) {
    for (int i = 0; i < 3; ++i) want.at(245 + i, y) = hump[i], want.at(261 - i, y) = hump[6 - i];
    for (int x = 248; x <= 258; ++x) want.at(x, y) = 200;
  }
  ASSERT_TRUE(SamePicture(Read(*soft), want));
  // Shrinking moves them back in, and clears the rows along the top and bottom edges.
  ASSERT_EQ(RIPReduceSoftMaskBorder(nullptr, soft.get(), 5), 1);
  for (int y = 0; y < 300; ++y) {
    if (y >= 5 && y < 295) continue;
    for (int x = 0; x < 600; ++x) rows.at(x, y) = 0;
  }
  ASSERT_TRUE(SamePicture(Read(*soft), rows));
}

TEST_F(SoftFilterTest, SinglePixelGrowsToASquareAndShrinkingClearsTheEdges) {
  Picture dot(600, 300);
  dot.at(255, 255) = 90;
  ImageHandle soft = MakeImage(dot);
  ASSERT_EQ(RIPExpandSoftMaskBorder(nullptr, soft.get(), 4), 1);
  Picture want(600, 300);
  for (int y = 251; y <= 259; ++y) {
    for (int x = 251; x <= 259; ++x) want.at(x, y) = 90;
  }
  ASSERT_TRUE(SamePicture(Read(*soft), want));

  ImageHandle full = MakeImage(Picture(600, 300, 255), 255);
  ASSERT_EQ(RIPReduceSoftMaskBorder(nullptr, full.get(), 6), 1);
  Picture band(600, 300, 255);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 600; ++x) {
      if (x < 6 || x >= 594 || y < 6 || y >= 294) band.at(x, y) = 0;
    }
  }
  ASSERT_TRUE(SamePicture(Read(*full), band));
}

// Growing and shrinking a whole soft mask is the line filter over every row and then every
// column: the plain road worked line by line is the model for the export at every vector level,
// on a mask that crosses tile borders and ends in part blocks of the column turns both ways.
TEST_F(SoftFilterTest, GrowingAndShrinkingAreThePlainLineRoadOverRowsThenColumnsOnEveryVectorPath) {
  const std::int32_t w = 300, h = 270;
  Picture noisy = Shapes(w, h);
  std::mt19937 rng(9);
  for (std::uint8_t& v : noisy.v) v = rng() % 11 == 0 ? std::uint8_t(rng()) : v;
  const SimdLevel before = ActiveSimd().level;
  using LineFn = void (*)(const std::uint8_t*, std::uint8_t*, std::int64_t, std::int64_t);
  using ExportFn = int32_t (*)(_tag_RS*, _rimage*, int32_t);
  for (const auto& [name, line_filter, filter] :
       {std::tuple<const char*, LineFn, ExportFn>{"grow", GrowLinePlain, RIPExpandSoftMaskBorder},
        {"shrink", ShrinkLinePlain, RIPReduceSoftMaskBorder}}) {
    for (const std::int32_t d : {1, 8, 40}) {
      Picture want = noisy;
      std::vector<std::uint8_t> in(std::size_t(std::max(w, h))), out(in.size());
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) in[std::size_t(x)] = want.at(x, y);
        line_filter(in.data(), out.data(), w, d);
        for (std::int32_t x = 0; x < w; ++x) want.at(x, y) = out[std::size_t(x)];
      }
      for (std::int32_t x = 0; x < w; ++x) {
        for (std::int32_t y = 0; y < h; ++y) in[std::size_t(y)] = want.at(x, y);
        line_filter(in.data(), out.data(), h, d);
        for (std::int32_t y = 0; y < h; ++y) want.at(x, y) = out[std::size_t(y)];
      }
      for (const SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
        if (level == SimdLevel::kAvx2 && !ProcessorHasAvx2()) continue;
        SCOPED_TRACE(::testing::Message() << name << " by " << d << ", level " << int(level));
        UseSimdLevel(level);
        ImageHandle soft = MakeImage(noisy);
        ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
        const int32_t filtered = filter(nullptr, soft.get(), d);
        UseSimdLevel(before);
        ASSERT_EQ(filtered, 1);
        ASSERT_TRUE(SamePicture(Read(*soft), want));
        ExpectEncodingMatches(*soft);
      }
    }
  }
}

TEST_F(SoftFilterTest, AverageMatchesTheBoxSums) {
  const Picture shapes = Shapes(600, 300);
  for (std::int32_t r : {1, 4, 33, 127, 128}) {
    SCOPED_TRACE(r);
    ImageHandle soft = MakeImage(shapes);
    ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
    // Within the clip rectangle only.
    const RRECT clip{40, 280, 570, 10};
    ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
    ASSERT_EQ(RIPAverageSoftMask(nullptr, soft.get(), r), 1);
    Picture want = shapes;
    auto filter = [&](std::vector<int> line) {
      std::vector<int> out(line.size());
      const int n = int(line.size());
      for (int i = 0; i < n; ++i) {
        int sum = 0;
        for (int j = std::max(0, i - r); j <= std::min(n - 1, i + r); ++j) sum += line[std::size_t(j)];
        out[std::size_t(i)] = sum / (2 * r + 1);
      }
      return out;
    };
    for (int y = clip.bottom; y <= clip.top; ++y) {
      std::vector<int> line;
      for (int x = clip.left; x <= clip.right; ++x) line.push_back(want.at(x, y));
      line = filter(line);
      for (int x = clip.left; x <= clip.right; ++x)
        want.at(x, y) = std::uint8_t(line[std::size_t(x - clip.left)]);
    }
    for (int x = clip.left; x <= clip.right; ++x) {
      std::vector<int> line;
      for (int y = clip.bottom; y <= clip.top; ++y) line.push_back(want.at(x, y));
      line = filter(line);
      for (int y = clip.bottom; y <= clip.top; ++y)
        want.at(x, y) = std::uint8_t(line[std::size_t(y - clip.bottom)]);
    }
    ASSERT_TRUE(SamePicture(Read(*soft), want));
    ExpectEncodingMatches(*soft);
  }
  // A single pixel of 255 becomes a 3 x 3 block of 28: 255 / 3, then 85 / 3.
  Picture dot(600, 300);
  dot.at(300, 100) = 255;
  ImageHandle soft = MakeImage(dot);
  ASSERT_EQ(RIPAverageSoftMask(nullptr, soft.get(), 1), 1);
  const Picture got = Read(*soft);
  EXPECT_EQ(got.at(299, 99), 28);
  EXPECT_EQ(got.at(301, 101), 28);
  EXPECT_EQ(got.at(302, 100), 0);
}

// The box average divides its sums by a product and a shift: the quotient of every sum a
// window can hold, for small sizes every sum, for large ones a spread of them and the ends.
TEST(WindowDivisorTest, EverySumOfAWindowDividesExactly) {
  for (std::uint64_t d = 1; d <= 700; ++d) {
    const WindowDivisor divide(d);
    for (std::uint64_t sum = 0; sum <= 255 * d; ++sum) ASSERT_EQ(divide(sum), sum / d) << sum << " / " << d;
  }
  for (const std::uint64_t d : {4097ull, 65535ull, 1ull << 19, (1ull << 20) - 1, 1ull << 20, 3000001ull}) {
    const WindowDivisor divide(d);
    for (std::uint64_t sum = 0; sum <= 255 * d; sum += d / 7 + 1)
      ASSERT_EQ(divide(sum), sum / d) << sum << " / " << d;
    for (const std::uint64_t sum : {255 * d, 255 * d - 1, 254 * d + d - 1, 254 * d, d - 1, d})
      ASSERT_EQ(divide(sum), sum / d) << sum << " / " << d;
  }
}

// The lanes of the box average divide every sum a window of up to kLaneWindow places can hold.
TEST(LaneDivisorTest, EverySumOfAWindowDividesExactly) {
  for (std::int64_t d = 3; d <= kLaneWindow; d += 2) {
    const LaneDivisor divide(d);
    std::vector<std::uint16_t> sums(std::size_t(255 * d + 1));
    for (std::size_t s = 0; s < sums.size(); ++s) sums[s] = std::uint16_t(s);
    std::vector<std::uint8_t> got(sums.size());
    divide.Divide(sums.data(), got.data(), std::int64_t(sums.size()));
    for (std::size_t s = 0; s < sums.size(); ++s) ASSERT_EQ(got[s], s / std::size_t(d)) << s << " / " << d;
  }
}

TEST_F(SoftFilterTest, MedianEqualsASortOverTheDiscOnEveryVectorPath) {
  // Radius 1 works two rows a step: the odd height leaves it a last row of its own, and the
  // wide mask crosses stretches of columns and ends in a part lane.
  const SimdLevel before = ActiveSimd().level;
  for (const auto& [r, width, height] :
       {std::tuple{1, 300, 270}, {1, 300, 271}, {1, 1061, 41}, {2, 300, 270}, {5, 300, 270}, {8, 300, 270}}) {
    Picture noisy(width, height);
    std::mt19937 rng(5);
    const Picture shapes = Shapes(width, height);
    for (std::size_t i = 0; i < noisy.v.size(); ++i)
      noisy.v[i] = rng() % 7 == 0 ? std::uint8_t(rng()) : shapes.v[i];
    // The disc: half-width r on the middle row, else the rounded root, at least 1.
    std::vector<int> hw;
    for (int dy = -r; dy <= r; ++dy)
      hw.push_back(dy == 0 ? r : std::max(1, int(std::sqrt(double(r * r - dy * dy)) + 0.5)));
    Picture want(width, height);
    std::vector<std::uint8_t> window;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        window.clear();
        for (int dy = -r; dy <= r; ++dy) {
          const int h = hw[std::size_t(dy + r)];
          for (int dx = -h; dx <= h; ++dx)
            window.push_back(noisy.at(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1)));
        }
        std::sort(window.begin(), window.end());
        want.at(x, y) = window[window.size() / 2];
      }
    }
    for (const SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
      if (level == SimdLevel::kAvx2 && !ProcessorHasAvx2()) continue;
      SCOPED_TRACE(::testing::Message()
                   << "radius " << r << ", " << width << " x " << height << ", level " << int(level));
      UseSimdLevel(level);
      ImageHandle soft = MakeImage(noisy);
      ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
      const int smoothed = RIPSmoothSoftMask(nullptr, soft.get(), r);
      UseSimdLevel(before);
      ASSERT_EQ(smoothed, 1);
      ASSERT_TRUE(SamePicture(Read(*soft), want));
      ExpectEncodingMatches(*soft);
    }
  }
}

// What hole removal leaves: 0 on the low pixels that reach the edge through low pixels side by
// side, 255 elsewhere, found by a breadth-first walk.
Picture ModelHoleRemoval(const Picture& picture, std::uint8_t threshold) {
  const int w = picture.width, h = picture.height;
  Picture want(w, h, 255);
  std::vector<bool> seen(picture.v.size());
  std::deque<std::pair<int, int>> queue;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
    if (seen[i] || picture.v[i] >= threshold) return;
    seen[i] = true;
    queue.emplace_back(x, y);
  };
  for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
  for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    want.at(x, y) = 0;
    visit(x - 1, y), visit(x + 1, y), visit(x, y - 1), visit(x, y + 1);
  }
  return want;
}

TEST_F(SoftFilterTest, HoleRemovalMatchesABreadthFirstModel) {
  Picture picture = Shapes(600, 300);
  // A ring enclosing a low area, and a low channel that reaches the edge only diagonally.
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 600; ++x) {
      const int dx = x - 480, dy = y - 200, d2 = dx * dx + dy * dy;
      if (d2 < 60 * 60 && d2 >= 45 * 45) picture.at(x, y) = 230;
    }
  }
  for (std::uint8_t threshold : {0, 1, 100, 255}) {
    SCOPED_TRACE(int(threshold));
    ImageHandle soft = MakeImage(picture);
    ASSERT_TRUE(EncodeImageRLEMask(soft.get()));
    ASSERT_EQ(RIPRemoveSoftMaskHoles(nullptr, soft.get(), threshold), 1);
    ASSERT_TRUE(SamePicture(Read(*soft), ModelHoleRemoval(picture, threshold)));
    ExpectEncodingMatches(*soft);
  }
  // Noise about the threshold winds low paths across the words of 64 pixels a row is kept in,
  // at widths on either side of a word.
  std::mt19937 rng(7);
  for (const auto& [w, h] : {std::pair{1, 9}, {63, 20}, {64, 5}, {65, 33}, {130, 70}, {300, 2}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    Picture noise(w, h);
    for (std::uint8_t& v : noise.v) v = std::uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
    ImageHandle soft = MakeImage(noise);
    ASSERT_EQ(RIPRemoveSoftMaskHoles(nullptr, soft.get(), 110), 1);
    ASSERT_TRUE(SamePicture(Read(*soft), ModelHoleRemoval(noise, 110)));
  }
}

// Walls and holes laid on the tile grid of a picture three tiles wide and three high (the
// last word of a row only partly used): nested holes, holes of one pixel on each side of tile
// corners, a hole whose only way out is a diagonal step, low areas that reach the edge only
// along a tile edge or through the last column or the top row.
Picture WallsAndHoles() {
  struct Box {
    std::int32_t left, bottom, right, top;
    std::uint8_t v;
  };
  const Box boxes[] = {
      // Rings within rings about the tile corner (256, 256): wall, hole, island, hole, wall, hole.
      {200, 200, 320, 320, 250},
      {210, 210, 310, 310, 10},
      {230, 230, 290, 290, 128},
      {240, 240, 280, 280, 0},
      {250, 250, 270, 270, 200},
      {255, 255, 256, 256, 127},
      // One-pixel holes at the tile corner (512, 512), and one of two pixels across tile row 256.
      {500, 500, 524, 524, 255},
      {511, 511, 511, 511, 0},
      {512, 512, 512, 512, 0},
      {600, 250, 620, 262, 180},
      {610, 255, 610, 256, 3},
      // A walled area whose only way out is a diagonal of low pixels to the wall's corner (drawn
      // below), which touch one another only at their corners.
      {400, 60, 440, 100, 220},
      {405, 65, 435, 95, 1},
      // A low channel along tile row 256 out to the left edge, and walled areas open only to the
      // last column and to the top row.
      {0, 255, 150, 257, 200},
      {0, 256, 140, 256, 5},
      {600, 400, 699, 460, 200},
      {610, 410, 699, 450, 6},
      {100, 500, 180, 599, 200},
      {110, 510, 170, 599, 7}};
  Picture picture(700, 600, 40);
  for (const Box& box : boxes) {
    for (std::int32_t y = box.bottom; y <= box.top; ++y)
      for (std::int32_t x = box.left; x <= box.right; ++x) picture.at(x, y) = box.v;
  }
  for (std::int32_t i = 1; i <= 5; ++i) picture.at(435 + i, 95 + i) = 2;
  return picture;
}

// Each pass reads and writes a tile (or the one block) at a time, in pieces of tile rows.
TEST_F(SoftFilterTest, HoleRemovalOverTileEdgesMatchesTheModelTiledAndInOneBlock) {
  const Picture picture = WallsAndHoles();
  const Picture want = ModelHoleRemoval(picture, 128);
  // The model itself: each nested hole filled, the areas open to the edge cleared.
  for (const auto& [x, y] : {std::pair{215, 215}, {245, 245}, {255, 255}, {512, 512}, {420, 80}, {439, 99}})
    ASSERT_EQ(want.at(x, y), 255) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{440, 100}, {100, 256}, {650, 430}, {140, 550}, {5, 5}})
    ASSERT_EQ(want.at(x, y), 0) << x << ", " << y;
  for (const IMAGETYPE type : {kImageSoftMask8, kImageGray8}) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", storage " << storage);
      ImageHandle soft(RIPCreateImageEx(type, picture.width, picture.height, 0, 0, storage, nullptr, 0));
      ASSERT_TRUE(soft);
      WriteAll(*soft, picture.v);
      ASSERT_EQ(RIPRemoveSoftMaskHoles(nullptr, soft.get(), 128), 1);
      ASSERT_TRUE(SamePicture(Read(*soft), want));
    }
  }
}

// Under a clip rectangle the rectangle is worked as a picture of its own, its edges standing
// for the image's, and nothing outside it changes: edges inside words, a rectangle within one
// word, one on the tile grid.
TEST_F(SoftFilterTest, HoleRemovalKeepsToTheClipRectangle) {
  const Picture picture = WallsAndHoles();
  for (const RRECT clip : {RRECT{37, 580, 630, 20}, RRECT{70, 300, 100, 200}, RRECT{256, 511, 511, 256},
                           RRECT{205, 305, 699, 0}}) {
    Picture inside(clip.right - clip.left + 1, clip.top - clip.bottom + 1);
    for (std::int32_t y = 0; y < inside.height; ++y)
      for (std::int32_t x = 0; x < inside.width; ++x)
        inside.at(x, y) = picture.at(clip.left + x, clip.bottom + y);
    const Picture done = ModelHoleRemoval(inside, 128);
    Picture want = picture;
    for (std::int32_t y = 0; y < inside.height; ++y)
      for (std::int32_t x = 0; x < inside.width; ++x) want.at(clip.left + x, clip.bottom + y) = done.at(x, y);
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      SCOPED_TRACE(::testing::Message() << "clip " << clip.left << ".." << clip.right << " x " << clip.bottom
                                        << ".." << clip.top << ", storage " << storage);
      ImageHandle soft(
          RIPCreateImageEx(kImageSoftMask8, picture.width, picture.height, 0, 0, storage, nullptr, 0));
      ASSERT_TRUE(soft);
      WriteAll(*soft, picture.v);
      ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
      ASSERT_EQ(RIPRemoveSoftMaskHoles(nullptr, soft.get(), 128), 1);
      ASSERT_TRUE(SamePicture(Read(*soft), want));
    }
  }
}

// A one-colour tile stays one colour where the answer is one colour over it: a low tile the
// flood reaches whole is cleared, one inside a hole is covered, a high one is covered; tiles
// the walls cross get their pixels.
TEST_F(SoftFilterTest, HoleRemovalKeepsOneColourTilesOneColour) {
  constexpr std::int32_t kW = 900, kH = 800;  // four tile columns and four tile rows
  Picture walled(kW, kH, 40);
  for (std::int32_t y = 200; y <= 600; ++y) {
    for (std::int32_t x = 200; x <= 600; ++x) {
      if (x < 210 || x > 590 || y < 210 || y > 590) walled.at(x, y) = 250;  // the wall about a hole
    }
  }
  const struct {
    Picture picture;
    std::uint8_t background;
    std::vector<std::tuple<int, int, int>> tiles;  // column, row, colour (-1: pixels)
  } cases[] = {
      {walled, 40, {{1, 1, 255}, {3, 1, 0}, {0, 3, 0}, {3, 3, 0}, {0, 1, -1}, {2, 2, -1}}},
      {Picture(kW, kH, 200), 200, {{0, 0, 255}, {3, 3, 255}, {1, 2, 255}}},
      {Picture(kW, kH, 90), 90, {{0, 0, 0}, {3, 3, 0}, {2, 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.background));
    ImageHandle soft = MakeImage(c.picture, c.background);
    ASSERT_EQ(RIPRemoveSoftMaskHoles(nullptr, soft.get(), 128), 1);
    ASSERT_TRUE(SamePicture(Read(*soft), ModelHoleRemoval(c.picture, 128)));
    for (const auto& [column, row, want] : c.tiles) {
      TILE* tile = &soft->tiles[row][column];
      ASSERT_TRUE(RIPLockTileForColorSpecRead(tile));
      const CLR_COLORSPEC* spec = RIPGetTileColor(tile);
      EXPECT_EQ(spec ? spec->components.bytes[0] : -1, want) << "tile " << column << ", " << row;
      RIPUnlockTile(tile);
    }
  }
}

}  // namespace
}  // namespace rip::test
