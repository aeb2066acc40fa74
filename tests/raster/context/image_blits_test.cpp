// The context's image blits: the stretch road against a plain copy, quarter turns against
// the pixels moved by hand, the composited road leaving everything outside the turned source
// alone, and the source handed back as it came.
#include <gtest/gtest.h>

#include <cmath>

#include "raster/context/rasterizer_access.h"
#include "rip/rop.h"
#include "support/handles.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using ImageBlitTest = test::StartedLibraryTest<5>;

using Context = test::RasterizerHandle;

// An RGB image in one block whose pixel (x, y) is a colour of its own.
struct Card : PixelImage {
  Card(int w, int h, int seed) : PixelImage(kImageRgb24, w, h, kStorageOneBlock) {
    Fill([seed](int x, int y, int b) { return std::uint8_t((x * 37 + y * 11 + b * 5 + seed) & 255); });
  }
  const std::uint8_t* At(int x, int y) {
    pixels = Pixels();
    return &pixels[std::size_t(y * PackedRow() + x * 3)];
  }
  std::vector<std::uint8_t> pixels;
};

bool Same(const std::uint8_t* a, const std::uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

constexpr MATRIX kIdentity{{1, 0, 0, 0, 1, 0}};

TEST_F(ImageBlitTest, IdentityCopiesPixelForPixel) {
  Card source(24, 18, 1), destination(24, 18, 99);
  Context rc(CreateRC(&destination.image));
  ASSERT_NE(rc, nullptr);
  const RRECT all{0, 17, 23, 0};
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &all, &all, &kIdentity, kRopCopy, 255, nullptr), 1);
  EXPECT_EQ(destination.Pixels(), source.Pixels());
  // An update wholly outside the clip draws nothing and succeeds.
  Card untouched(24, 18, 99);
  const RRECT away{100, 140, 130, 120};
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &away, &away, &kIdentity, kRopCopy, 255, nullptr), 1);
  EXPECT_EQ(destination.Pixels(), source.Pixels());
}

TEST_F(ImageBlitTest, QuarterTurnMovesPixelsAndNothingElse) {
  constexpr int w = 20, h = 12;
  Card source(w, h, 3), destination(40, 40, 200), before(40, 40, 200);
  Context rc(CreateRC(&destination.image));
  ASSERT_NE(rc, nullptr);
  RasterizerContextAccess::SetFlags(*rc, true, false, false);
  // Counter-clockwise about the origin, then 5 right and 2 up: source pixel (i, j) lands on
  // (5 + h - 1 - j, 2 + i).
  const MATRIX turn{{0, -1, 5.0 + h, 1, 0, 2}};
  const RRECT placement{0, h, w, 0};
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &placement, &placement, &turn, kRopCopy, 255, nullptr), 1);
  const auto got = destination.Pixels(), old = before.Pixels(), src = source.Pixels();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const int i = y - 2, j = 5 + h - 1 - x;
      const std::uint8_t* want = (i >= 0 && i < w && j >= 0 && j < h)
                                     ? &src[std::size_t(j * source.PackedRow() + i * 3)]
                                     : &old[std::size_t(y * before.PackedRow() + x * 3)];
      ASSERT_TRUE(Same(&got[std::size_t(y * destination.PackedRow() + x * 3)], want)) << x << "," << y;
    }
}

TEST_F(ImageBlitTest, TurnedSourceIsCompositedOnlyWhereItLies) {
  constexpr int w = 16, h = 16;
  Card source(w, h, 7), destination(48, 48, 50), before(48, 48, 50);
  Context rc(CreateRC(&destination.image));
  ASSERT_NE(rc, nullptr);
  // Forty-five degrees about the destination's centre, half opaque, smooth edges.
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  const MATRIX turn{{c, -s, 24 - c * 8 + s * 8, s, c, 24 - s * 8 - c * 8}};
  const RRECT placement{0, h, w, 0};
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &placement, &placement, &turn, kRopCopy, 128, nullptr), 1);
  EXPECT_EQ(source.image.alpha, nullptr);  // the temporary alpha image is gone
  const auto got = destination.Pixels(), old = before.Pixels();
  int changed = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const std::size_t at = std::size_t(y * destination.PackedRow() + x * 3);
      const bool differs = !Same(&got[at], &old[at]);
      // Turned by 45 degrees, the square's points lie within |dx| + |dy| <= 16 of the centre.
      const double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
      if (std::abs(dx) + std::abs(dy) > 16 + 1.5) {
        ASSERT_FALSE(differs) << x << "," << y;
      }
      changed += differs;
    }
  EXPECT_GT(changed, 200);  // about 16 * 16 pixels
}

TEST_F(ImageBlitTest, NullArgumentsAreRefused) {
  Card source(4, 4, 1), destination(4, 4, 2);
  Context rc(CreateRC(&destination.image));
  ASSERT_NE(rc, nullptr);
  const RRECT all{0, 3, 3, 0};
  EXPECT_EQ(rc->BitBlt(nullptr, nullptr, &all, &all, &kIdentity, kRopCopy, 255, nullptr), 0);
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, nullptr, &all, &kIdentity, kRopCopy, 255, nullptr), 0);
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &all, nullptr, &kIdentity, kRopCopy, 255, nullptr), 0);
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &all, &all, nullptr, kRopCopy, 255, nullptr), 0);
  EXPECT_EQ(CRasterizerContext::BitBlt(nullptr, nullptr, &destination.image, &source.image, &all, &all,
                                       &kIdentity, kRopCopy, 255, nullptr),
            0);
  const MATRIX bad{{std::nan(""), 0, 0, 0, 1, 0}};
  EXPECT_EQ(rc->BitBlt(nullptr, &source.image, &all, &all, &bad, kRopCopy, 255, nullptr), 0);
}

}  // namespace
}  // namespace rip
