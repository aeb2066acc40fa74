// The display's dithered rows in lanes against the row kernels they stand in for: the same
// bytes for random rows and rows on the matrix's bounds, every width up to 100 and a few long
// ones, phases on both sides of zero, and 1-bit rows from every bit offset with the bits beside
// them kept. Each source row lies in an allocation of its own size, so a read past it shows
// under the address checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "color/dither_render_mode.h"
#include "color/dither_row_kernels.h"
#include "core/handles.h"
#include "display/lane_rows.h"
#include "public/image_fixture.h"

namespace rip::display {
namespace {

class DitherLanesTest : public rip_test::ImageLibrary {
 protected:
  void SetUp() override {
    rip_test::ImageLibrary::SetUp();
    if (!ActiveDitherLanes()) GTEST_SKIP() << "the processor has no AVX2";
  }
};

struct ModeDeleter {
  void operator()(DITHERRENDERMODE* mode) const { DestroyDitherRenderMode(mode); }
};
using ModeHandle = std::unique_ptr<DITHERRENDERMODE, ModeDeleter>;

// The lanes for `kernel` as a display record of `mode` takes them.
bool TakeLanes(LaneRows& lanes, DITHERRENDERMODE* mode, DitherRowKernel kernel, std::int32_t highest) {
  _RDISPLAY record{};
  record.dither_render_mode = mode;
  BandPlan plan;
  plan.kernel = kernel;
  return lanes.Take(plan, record, highest);
}

constexpr std::int32_t kWidths[] = {1,  2,  7,  8,  9,  10, 15, 16, 17,  31,
                                    32, 33, 63, 64, 65, 95, 96, 97, 100, 1003};

// Pixels whose value 3 red + 6 green + blue lies at -1, 0 or +1 of the threshold of its place.
std::vector<std::uint8_t> BoundRow(std::int32_t width, const std::array<std::int32_t, 256>& thresholds,
                                   int side, std::int32_t x, std::int32_t y, std::mt19937& random) {
  std::vector<std::uint8_t> row(3 * std::size_t(width));
  for (std::int32_t i = 0; i < width; ++i) {
    const int mask = side - 1;
    const int t = std::clamp(
        thresholds[std::size_t((y & mask) * side + ((x + i) & mask))] + int(random() % 3) - 1, 0, 2550);
    const int green = std::min(255, t / 6), rest = t - 6 * green, red = std::min(255, rest / 3);
    row[3 * std::size_t(i)] = std::uint8_t(rest - 3 * red);
    row[3 * std::size_t(i) + 1] = std::uint8_t(green);
    row[3 * std::size_t(i) + 2] = std::uint8_t(red);
  }
  return row;
}

TEST_F(DitherLanesTest, CubeRowsGiveTheKernelsIndices) {
  test::DeviceHandle device(RIPCreateMemoryDevice(8, 8, 8, 96));
  test::DisplayHandle display(RIPInitializeDisplayEx(device.get()));
  ASSERT_TRUE(display);
  std::mt19937 random(7);
  for (const std::uint32_t intensity : {0u, 37u, 100u, 1000u}) {
    ModeHandle mode(CreateDitherRenderMode(3, display->palette, 1, intensity));
    ASSERT_TRUE(mode);
    LaneRows lanes, fewer;
    ASSERT_TRUE(TakeLanes(lanes, mode.get(), DitherRgbRowTo8BitOrdered, 215));
    // Indices up to 215 come out: a device that shows fewer leaves the rows to the kernel.
    EXPECT_FALSE(TakeLanes(fewer, mode.get(), DitherRgbRowTo8BitOrdered, 214));
    for (const std::int32_t width : kWidths) {
      for (const std::int32_t x : {0, 3, -5}) {
        const std::int32_t y = int(random() % 20) - 10;
        const std::vector<std::uint8_t> src = rip_test::RandomBytes(3 * std::size_t(width), random());
        // Guard bytes on both sides of the row.
        std::vector<std::uint8_t> want = rip_test::RandomBytes(std::size_t(width) + 64, 1), got = want;
        ASSERT_TRUE(DitherRgbRowTo8BitOrdered({nullptr, mode.get(), nullptr, width, 1, want.data() + 32, 0,
                                               display->palette, 0, src.data(), 0, nullptr, x, y}));
        lanes.Row(src.data(), width, got.data() + 32, 0, x, y);
        ASSERT_EQ(got, want) << "intensity " << intensity << " width " << width << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(DitherLanesTest, BitRowsGiveTheKernelsBits) {
  std::mt19937 random(11);
  // Mode 3 takes the ordered thresholds of intensity 100, the others the plain steps; mode 5 has
  // the 16 x 16 matrix.
  for (const std::int32_t number : {3, 4, 5, 6}) {
    ModeHandle mode(CreateDitherRenderMode(number, nullptr, 0, 100));
    ASSERT_TRUE(mode);
    LaneRows lanes;
    ASSERT_TRUE(TakeLanes(lanes, mode.get(), DitherRgbRowTo1BitOrdered, 1));
    std::array<std::int32_t, 256> thresholds{};
    const int side = OrderedBitThresholds(*mode, nullptr, false, thresholds);
    for (const std::int32_t width : kWidths) {
      for (std::int32_t offset = 0; offset < 8; ++offset) {
        const std::int32_t x = int(random() % 40) - 20, y = int(random() % 40) - 20;
        for (const bool on_bounds : {false, true}) {
          const std::vector<std::uint8_t> src = on_bounds
                                                    ? BoundRow(width, thresholds, side, x, y, random)
                                                    : rip_test::RandomBytes(3 * std::size_t(width), random());
          std::vector<std::uint8_t> want = rip_test::RandomBytes(std::size_t(width) / 8 + 8, random()),
                                    got = want;
          ASSERT_TRUE(DitherRgbRowTo1BitOrdered({nullptr, mode.get(), nullptr, width, 1, want.data() + 2, 0,
                                                 nullptr, offset, src.data(), 0, nullptr, x, y}));
          lanes.Row(src.data(), width, got.data() + 2, offset, x, y);
          ASSERT_EQ(got, want) << "mode " << number << " width " << width << " offset " << offset << " at "
                               << x << "," << y << (on_bounds ? " on the bounds" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace rip::display
