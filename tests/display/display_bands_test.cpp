// The band loop: sizes fitted to the budget, and bands of any size giving the same pixels as
// one pass of the blit and the row kernel done here.
#include "display/display_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "color/dither_row_kernels.h"
#include "display/dither_lane_table.h"
#include "platform/device.h"
#include "platform/simd/simd_kernels.h"
#include "public/image_fixture.h"

namespace rip::display {
namespace {

TEST(DisplayBandSize, ShrinksByTheBudgetThenHalvesTheWidth) {
  std::int32_t w = 0, h = 0;
  const auto four_mb = [](std::int32_t width, std::int32_t height) {
    return std::int64_t{width} * height * 4194304 / 1000000;
  };
  ASSERT_TRUE(FitBandSize(1000, 1000, kBandBudget, four_mb, w, h));
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 59);  // 256 KB / 4 MB x 0.95 x 1000 rows
  // When one row does not fit, the width halves with two rows, which shrink again: 4000 bytes a
  // row of 1000 need widths 500 and 250 before one row fits 1000 bytes.
  const auto four_kb_a_row = [](std::int32_t width, std::int32_t height) {
    return std::int64_t{width} * 4 * height;
  };
  ASSERT_TRUE(FitBandSize(1000, 1000, 1000, four_kb_a_row, w, h));
  EXPECT_EQ(w, 250);
  EXPECT_EQ(h, 1);
  ASSERT_TRUE(FitBandSize(1000, 1, 1000, four_kb_a_row, w, h));
  EXPECT_EQ(h, 1);
  EXPECT_FALSE(FitBandSize(10, 10, 3, four_kb_a_row, w, h));
}

class DisplayBandsTest : public rip_test::ImageLibrary {};

TEST_F(DisplayBandsTest, OneRowBandsGiveTheOnePassPixels) {
  constexpr std::int32_t kW = 260, kH = 140;
  rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, nullptr, 0));
  const std::uint32_t stride = rip_test::Stride(24, kW);
  std::vector<std::uint8_t> rgb = rip_test::RandomBytes(std::size_t(stride) * kH, 5);
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, kH, stride, rgb.data(), 0), 1);
  test::DeviceHandle device(RIPCreateMemoryDevice(kW, kH, 8, 96));
  _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
  ASSERT_TRUE(record);
  ASSERT_EQ(RIPRealizePalette(record, device.get(), nullptr), 236);
  // One pass of the ordered kernel over the whole image, bottom row first.
  const std::uint32_t out_stride = rip_test::Stride(8, kW);
  std::vector<std::uint8_t> want(std::size_t(out_stride) * kH);
  std::vector<std::int16_t> errors(3 * kW + 12);
  ASSERT_TRUE(DitherRgbRowTo8BitOrdered({nullptr, record->dither_render_mode, errors.data(), kW, kH,
                                         want.data(), static_cast<std::int32_t>(out_stride), record->palette,
                                         0, rgb.data(), static_cast<std::int32_t>(stride), nullptr, 0, 0}));
  const RRECT dst{0, 0, kW - 1, kH - 1};
  for (std::int64_t budget : {kBandBudget, std::int64_t{3 * kW + 100}, std::int64_t{800}}) {
    std::memset(device->surface.data(), 0, device->surface.size());
    ASSERT_NE(Display(nullptr, *record, *device, image.get(), nullptr, nullptr, dst, nullptr, budget), 0)
        << budget;
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        ASSERT_EQ(ReadDeviceValue(*device, x, y), want[std::size_t(kH - 1 - y) * out_stride + x])
            << budget << " " << x << "," << y;
      }
    }
  }
  // A budget too small for a band of one pixel fails.
  EXPECT_EQ(Display(nullptr, *record, *device, image.get(), nullptr, nullptr, dst, nullptr, 2), 0);
  RIPShutdownDisplay(record);
}

// A colour context whose display transform is active but changes nothing: RGB then takes the
// banded road, whose pixels the road straight from the tiles must give.
class ActiveIdentity : public WAppColorInfo {
 public:
  int32_t IsDisplayTransformActive() override { return 1; }
  int32_t GetDisplayTransformKind() override { return 0; }
  int32_t TransformRowsToDisplay(int32_t source_is_lab, uint8_t* dst, int32_t dst_stride, const uint8_t* src,
                                 int32_t src_stride, int32_t width, int32_t height) override {
    for (int32_t y = 0; y < height && dst != src; ++y)
      std::memcpy(dst + y * dst_stride, src + y * src_stride, 3 * std::size_t(width));
    return source_is_lab ? 0 : 1;
  }
};

// The surface shown from `start` by the road from the tiles under `plain_rs` with
// `plain_budget`, then by the banded road under `banded_rs`.
void ShowBothRoads(_tag_RS* plain_rs, _tag_RS* banded_rs, _RDISPLAY& record, RDEVICE& device, _rimage* image,
                   const RRECT& clip, const RRECT& destination, const RRECT& source,
                   std::int64_t plain_budget, const std::vector<std::uint8_t>& start,
                   std::vector<std::uint8_t> (&shown)[2]) {
  for (int banded = 0; banded < 2; ++banded) {
    device.surface = start;
    const std::int64_t budget = banded ? kBandBudget : plain_budget;
    ASSERT_NE(Display(banded ? banded_rs : plain_rs, record, device, image, nullptr, &clip, destination,
                      &source, budget),
              0)
        << banded;
    shown[banded] = device.surface;
  }
}

TEST_F(DisplayBandsTest, RgbStraightFromTheTilesGivesTheBandedPixels) {
  // Written rows below, the solid fill colour above, over tiles of either kind of storage.
  constexpr std::int32_t kW = 300, kH = 200;
  const CLR_COLORSPEC fill = rip_test::Spec(kColorModelRgb, 10, 200, 90);
  const std::uint32_t stride = rip_test::Stride(24, kW);
  std::vector<std::uint8_t> rgb = rip_test::RandomBytes(std::size_t(stride) * 120, 9);
  ActiveIdentity identity;
  _tag_RS* plain_rs = RIPCreateRS();
  _tag_RS* banded_rs = RIPCreateRSEx(&identity);
  struct Case {
    std::int32_t depth;
    IMAGESTORAGE storage;
    RRECT clip, destination, source;  // device rectangles; the source in image pixels
    std::uint32_t rop;
  };
  const Case cases[] = {
      {32, kImageStorageTiled, {0, 0, 319, 239}, {0, 0, 299, 199}, {0, 199, 299, 0}, kRopCopy},
      {24, kImageStorageTiled, {0, 0, 319, 239}, {13, 21, 262, 200}, {37, 190, 286, 11}, kRopCopy},
      {16, kImageStorageOneBlock, {5, 30, 200, 150}, {13, 21, 262, 200}, {37, 190, 286, 11}, kRopCopy},
      {32, kImageStorageTiled, {0, 0, 319, 239}, {-40, -7, 259, 192}, {0, 199, 299, 0}, kRopXor},
  };
  for (const Case& c : cases) {
    rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, c.storage, &fill, 0));
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, 120, stride, rgb.data(), 0), 1);
    test::DeviceHandle device(RIPCreateMemoryDevice(320, 240, c.depth, 96));
    _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
    ASSERT_EQ(RIPSetRenderMode(record, 1), 1);
    RIPSetROP(plain_rs, c.rop);
    RIPSetROP(banded_rs, c.rop);
    const std::vector<std::uint8_t> start = rip_test::RandomBytes(device->surface.size(), 3);
    std::vector<std::uint8_t> shown[2];
    SCOPED_TRACE(c.depth);
    // The road from the tiles needs no scratch, so no budget can stop it.
    ShowBothRoads(plain_rs, banded_rs, *record, *device, image.get(), c.clip, c.destination, c.source, 0,
                  start, shown);
    EXPECT_NE(shown[0], start) << c.depth;
    EXPECT_EQ(shown[0], shown[1]) << c.depth;
    RIPShutdownDisplay(record);
  }
  RIPDestroyRS(plain_rs);
  RIPDestroyRS(banded_rs);
}

// RGB at one to one onto a paletted device under a dither of colour and place only is reduced
// straight from the tiles; it must give what the banded road gives (taken here through a
// colour context whose display transform is active but changes nothing), whatever the tiles,
// the dither's phase, the clip, the raster operation, and whether the device keeps the bitmap's
// indices (a realized palette) or maps them.
TEST_F(DisplayBandsTest, DitheredStraightFromTheTilesGivesTheBandedPixels) {
  constexpr std::int32_t kW = 300, kH = 200;
  const CLR_COLORSPEC fill = rip_test::Spec(kColorModelRgb, 10, 200, 90);
  const std::uint32_t stride = rip_test::Stride(24, kW);
  std::vector<std::uint8_t> rgb = rip_test::RandomBytes(std::size_t(stride) * 120, 21);
  ActiveIdentity identity;
  _tag_RS* plain_rs = RIPCreateRS();
  _tag_RS* banded_rs = RIPCreateRSEx(&identity);
  struct Case {
    std::int32_t depth, mode;
    bool realize;
    IMAGESTORAGE storage;
    RRECT clip, destination, source;  // device rectangles; the source in image pixels
    std::uint32_t rop;
  };
  const RRECT all{0, 0, 319, 239}, inset{13, 21, 262, 200}, part{37, 190, 286, 11};
  const Case cases[] = {
      {8, 3, true, kImageStorageTiled, all, {0, 0, 299, 199}, {0, 199, 299, 0}, kRopCopy},
      {8, 3, true, kImageStorageTiled, all, inset, part, kRopCopy},
      {8, 3, true, kImageStorageOneBlock, {5, 30, 200, 150}, inset, part, kRopCopy},
      {8, 6, true, kImageStorageTiled, {5, 30, 200, 150}, inset, part, kRopCopy},
      {8, 3, false, kImageStorageTiled, all, inset, part, kRopCopy},
      {8, 3, true, kImageStorageTiled, all, {-40, -7, 259, 192}, {0, 199, 299, 0}, kRopXor},
      {4, 3, false, kImageStorageTiled, {5, 30, 200, 150}, inset, part, kRopCopy},
      {4, 3, false, kImageStorageOneBlock, all, {3, 9, 252, 188}, part, kRopAnd},
      {1, 3, false, kImageStorageTiled, {5, 30, 200, 150}, inset, part, kRopCopy},
      {1, 6, false, kImageStorageOneBlock, all, {-40, -7, 259, 192}, {0, 199, 299, 0}, kRopXor},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.depth) + " " + std::to_string(c.mode) + " " +
                             std::to_string(c.realize) + " " + std::to_string(c.destination.left);
    rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, c.storage, &fill, 0));
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, 120, stride, rgb.data(), 0), 1);
    test::DeviceHandle device(RIPCreateMemoryDevice(320, 240, c.depth, 96));
    _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
    ASSERT_EQ(RIPSetRenderMode(record, c.mode), 1) << name;
    if (c.realize) {
      ASSERT_GT(RIPRealizePalette(record, device.get(), nullptr), 0) << name;
    }
    RIPSetROP(plain_rs, c.rop);
    RIPSetROP(banded_rs, c.rop);
    const std::vector<std::uint8_t> start = rip_test::RandomBytes(device->surface.size(), 3);
    std::vector<std::uint8_t> shown[2];
    SCOPED_TRACE(name);
    // A budget of a few rows cuts the road from the tiles into strips.
    ShowBothRoads(plain_rs, banded_rs, *record, *device, image.get(), c.clip, c.destination, c.source, 1500,
                  start, shown);
    EXPECT_NE(shown[0], start) << name;
    const auto differ = std::mismatch(shown[0].begin(), shown[0].end(), shown[1].begin());
    EXPECT_TRUE(differ.first == shown[0].end())
        << name << ": first differs at byte " << (differ.first - shown[0].begin());
    RIPShutdownDisplay(record);
  }
  RIPDestroyRS(plain_rs);
  RIPDestroyRS(banded_rs);
}

// On a black-and-white device each pixel meets the ordered matrix at its own place on the
// destination, counted from its lower-left corner: whatever the budget cuts into bands, strips or
// columns, on the road from the tiles and on the banded one, the bytes are those of the model.
TEST_F(DisplayBandsTest, OneBitDeviceMeetsTheMatrixAtEachPixelsOwnPlace) {
  constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  constexpr std::int32_t kW = 300, kH = 200, kWritten = 120;
  // Written rows below, solid tiles of one colour above, which lies between thresholds.
  const CLR_COLORSPEC fill = rip_test::Spec(kColorModelRgb, 10, 120, 90);
  const std::uint32_t stride = rip_test::Stride(24, kW);
  const std::vector<std::uint8_t> written = rip_test::RandomBytes(std::size_t(stride) * kWritten, 31);
  rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, &fill, 0));
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, kWritten, stride, written.data(), 0), 1);
  std::vector<std::uint8_t> rgb(std::size_t(stride) * kH);
  ASSERT_EQ(RIPGetImageData(image.get(), 0, 0, kW, kH, rgb.data()), 1);
  const auto sum = [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &rgb[std::size_t(y) * stride + 3 * std::size_t(x)];
    return 3 * p[2] + 6 * p[1] + p[0];
  };
  ActiveIdentity identity;
  _tag_RS* from_tiles = RIPCreateRS();
  _tag_RS* banded = RIPCreateRSEx(&identity);
  struct Place {
    RRECT destination, source;
  };
  const Place places[] = {{{0, 0, 299, 199}, {0, 199, 299, 0}},
                          {{13, 21, 262, 200}, {37, 190, 286, 11}},
                          {{-37, -5, 262, 194}, {0, 199, 299, 0}}};
  const RRECT clip{0, 0, 319, 239};
  test::DeviceHandle device(RIPCreateMemoryDevice(320, 240, 1, 96));
  _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
  for (const std::int32_t mode : {3, 6}) {
    ASSERT_EQ(RIPSetRenderMode(record, mode), 1);
    // Without a render state, mode 3 takes the ordered thresholds at full intensity and mode 6
    // the plain steps of 2560 / 63.
    const auto threshold = [&](int m) { return mode == 3 ? m * 100 * 2540 / 63 / 100 : 2560 / 63 * m; };
    for (const Place& p : places) {
      const RRECT& d = p.destination;
      for (_tag_RS* rs : {from_tiles, banded}) {
        for (const std::int64_t budget : {kBandBudget, std::int64_t{1500}, std::int64_t{700}}) {
          const std::string name = std::to_string(mode) + " " + std::to_string(d.left) + " " +
                                   std::to_string(rs == banded) + " " + std::to_string(budget);
          std::memset(device->surface.data(), 0, device->surface.size());
          ASSERT_NE(Display(rs, *record, *device, image.get(), nullptr, &clip, d, &p.source, budget), 0)
              << name;
          int wrong = 0;
          for (std::int32_t v = std::max(d.top, 0); v <= std::min(d.bottom, 239) && wrong < 5; ++v) {
            for (std::int32_t u = std::max(d.left, 0); u <= std::min(d.right, 319) && wrong < 5; ++u) {
              const int t = threshold(kBayer[(v - d.bottom) & 7][(u - d.left) & 7]);
              const bool white = sum(p.source.left + u - d.left, p.source.top - (v - d.top)) > t;
              if ((RIPGetDevicePixelColor(device.get(), u, v) == 0xFFFFFFu) != white) {
                ADD_FAILURE() << name << " at " << u << "," << v;
                ++wrong;
              }
            }
          }
        }
      }
    }
  }
  RIPShutdownDisplay(record);
  RIPDestroyRS(from_tiles);
  RIPDestroyRS(banded);
}

// The road from the tiles reduces rows in vector lanes where the processor has them and through
// the row kernel elsewhere; both must show the same surface on every depth that road takes,
// whatever cuts the strips and tiles and wherever the rows start within a byte.
TEST_F(DisplayBandsTest, DitheredRoadFromTheTilesIsTheSameAtEveryProcessorLevel) {
  if (!ActiveDitherLanes()) GTEST_SKIP() << "the processor has no AVX2";
  constexpr std::int32_t kW = 301, kH = 200;
  const std::uint32_t stride = rip_test::Stride(24, kW);
  const std::vector<std::uint8_t> rgb = rip_test::RandomBytes(std::size_t(stride) * kH, 41);
  struct Case {
    std::int32_t depth, mode;
    bool realize;
  };
  const Case cases[] = {{1, 3, false}, {1, 6, false}, {4, 3, false}, {8, 3, true}, {8, 3, false}};
  struct Place {
    RRECT destination, source;
  };
  const Place places[] = {{{0, 0, 300, 199}, {0, 199, 300, 0}},
                          {{13, 21, 263, 200}, {37, 190, 287, 11}},
                          {{-37, -5, 262, 194}, {1, 199, 300, 0}}};
  const RRECT clip{0, 0, 319, 239};
  _tag_RS* rs = RIPCreateRS();
  const SimdLevel before = ActiveSimd().level;
  for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, storage, nullptr, 0));
    ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, kH, stride, rgb.data(), 0), 1);
    for (const Case& c : cases) {
      test::DeviceHandle device(RIPCreateMemoryDevice(320, 240, c.depth, 96));
      test::DisplayHandle record(RIPInitializeDisplayEx(device.get()));
      ASSERT_EQ(RIPSetRenderMode(record.get(), c.mode), 1);
      if (c.realize) {
        ASSERT_GT(RIPRealizePalette(record.get(), device.get(), nullptr), 0);
      }
      const std::vector<std::uint8_t> start = rip_test::RandomBytes(device->surface.size(), 3);
      for (const Place& p : places) {
        for (const std::int64_t budget : {kBandBudget, std::int64_t{1500}}) {
          std::vector<std::uint8_t> shown[2];
          for (int plain = 0; plain < 2; ++plain) {
            UseSimdLevel(plain ? SimdLevel::kSse2 : before);
            device->surface = start;
            ASSERT_NE(
                Display(rs, *record, *device, image.get(), nullptr, &clip, p.destination, &p.source, budget),
                0);
            shown[plain] = device->surface;
          }
          UseSimdLevel(before);
          EXPECT_NE(shown[0], start);
          EXPECT_TRUE(shown[0] == shown[1])
              << "depth " << c.depth << " mode " << c.mode << " realized " << c.realize << " at "
              << p.destination.left << " budget " << budget << " storage " << storage;
        }
      }
    }
  }
  RIPDestroyRS(rs);
}

// Enlarged bands work on their share of the source and stretch it last; on a direct device they
// must show what one stretch of the whole source onto the destination gives, whatever the bands.
TEST_F(DisplayBandsTest, EnlargedBandsShowTheWholeStretch) {
  constexpr std::int32_t kW = 150, kH = 90;
  const std::uint32_t stride = rip_test::Stride(24, kW);
  const std::vector<std::uint8_t> rgb = rip_test::RandomBytes(std::size_t(stride) * 60, 11);
  const CLR_COLORSPEC fill = rip_test::Spec(kColorModelRgb, 200, 30, 120);
  rip_test::Image image(RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, &fill, 0));
  ASSERT_EQ(RIPSetImageData(image.get(), 0, 0, kW, 60, stride, rgb.data(), 0), 1);
  const RRECT source{7, 83, 136, 3};         // 130 x 81 image pixels
  const RRECT destination{11, 5, 439, 271};  // 429 x 267 device pixels: about 3.3 times
  const std::int32_t dw = 429, dh = 267;
  _tag_RS* rs = RIPCreateRS();
  // A 24-bit device takes the rows as they are; a 16-bit one under ordered dither reduces them
  // after the stretch, with the pattern fixed to the destination.
  for (std::int32_t depth : {24, 16}) {
    test::DeviceHandle device(RIPCreateMemoryDevice(450, 280, depth, 96));
    _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
    if (depth == 16) {
      ASSERT_EQ(RIPSetRenderMode(record, 3), 1);
    }
    for (STRETCHMODE stretch : {kStretchNearest, kStretchBilinear}) {
      RIPSetStretchMode(rs, stretch);
      // The model: the whole source stretched once onto an image of the destination's size.
      rip_test::Image model(RIPCreateImageEx(kImageRgb24, dw, dh, 72, 72, kImageStorageOneBlock, nullptr, 0));
      const RRECT onto{0, dh - 1, dw - 1, 0};
      ASSERT_NE(
          RIPStretchBlitInContext(rs, model.get(), 0, 0, dw, dh, &onto, image.get(), 0, 0, 0, 0, &source,
                                  std::uint32_t{kRopCopy} | std::uint32_t{kBlitIgnoreDestinationCoverage}),
          0);
      const std::uint32_t model_stride = rip_test::Stride(24, dw);
      std::vector<std::uint8_t> want(std::size_t(model_stride) * dh);
      ASSERT_EQ(RIPGetImageData(model.get(), 0, 0, dw, dh, want.data()), 1);
      if (depth == 16) {
        ASSERT_TRUE(DitherRgbRowTo16BitOrdered({nullptr, record->dither_render_mode, nullptr, dw, dh,
                                                want.data(), std::int32_t(model_stride), nullptr, 0,
                                                want.data(), std::int32_t(model_stride), nullptr, 0, 0}));
      }
      // The first budget takes the whole destination in a few bands; the others cut it into
      // narrow and short ones, cut again at the right and the bottom.
      for (std::int64_t budget : {kBandBudget, std::int64_t{40000}, std::int64_t{9000}}) {
        std::memset(device->surface.data(), 0, device->surface.size());
        ASSERT_NE(Display(rs, *record, *device, image.get(), nullptr, nullptr, destination, &source, budget),
                  0)
            << depth << " " << stretch << " " << budget;
        int wrong = 0;
        for (std::int32_t v = 0; v < dh && wrong < 5; ++v)
          for (std::int32_t u = 0; u < dw && wrong < 5; ++u) {
            const std::uint8_t* p = &want[std::size_t(dh - 1 - v) * model_stride + 3 * std::size_t(u)];
            if (ReadDeviceValue(*device, destination.left + u, destination.top + v) !=
                DeviceValueOf(*device, {p[0], p[1], p[2]})) {
              ADD_FAILURE() << depth << " " << stretch << " " << budget << " at " << u << "," << v;
              ++wrong;
            }
          }
      }
    }
    RIPShutdownDisplay(record);
  }
  RIPDestroyRS(rs);
}

// Four-bit indices are widened band by band, each band reading only its share: from an odd
// column on, at one to one and enlarged, whatever the bands, they must show what the same
// indices show from an 8-bit image, and at one to one the palette's own colours.
TEST_F(DisplayBandsTest, FourBitIndicesWidenBandByBand) {
  constexpr std::int32_t kW = 150, kH = 90;
  RPALETTE* palette = RIPCreatePalette(kPaletteColor, 16);
  for (int i = 0; i < 16; ++i)
    palette->entries[i] = {std::uint8_t(15 * i), std::uint8_t(200 - 9 * i), std::uint8_t(i * i)};
  rip_test::Image four(
      RIPCreatePalettedImageEx(palette, kW, kH, 4, 1, 72, 72, kImageStorageTiled, nullptr, 0));
  rip_test::Image eight(
      RIPCreatePalettedImageEx(palette, kW, kH, 8, 1, 72, 72, kImageStorageTiled, nullptr, 0));
  const std::uint32_t stride = rip_test::Stride(4, kW), wide_stride = rip_test::Stride(8, kW);
  const std::vector<std::uint8_t> indices = rip_test::RandomBytes(std::size_t(stride) * kH, 17);
  std::vector<std::uint8_t> bytes(std::size_t(wide_stride) * kH);
  const auto index_at = [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t b = indices[std::size_t(y) * stride + std::size_t(x / 2)];
    return static_cast<std::uint8_t>(x % 2 ? b & 15 : b >> 4);
  };
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x)
      bytes[std::size_t(y) * wide_stride + std::size_t(x)] = index_at(x, y);
  ASSERT_EQ(RIPSetImageData(four.get(), 0, 0, kW, kH, stride, indices.data(), 0), 1);
  ASSERT_EQ(RIPSetImageData(eight.get(), 0, 0, kW, kH, wide_stride, bytes.data(), 0), 1);
  const RRECT source{3, 83, 136, 3};      // 134 x 81 from an odd column
  const RRECT same{11, 5, 144, 85};       // one to one
  const RRECT enlarged{11, 5, 439, 271};  // about 3.3 times
  for (std::int32_t depth : {24, 8}) {
    test::DeviceHandle device(RIPCreateMemoryDevice(450, 280, depth, 96));
    _RDISPLAY* record = RIPInitializeDisplayEx(device.get());
    if (depth == 8) {
      ASSERT_EQ(RIPRealizePalette(record, device.get(), nullptr), 236);
    }
    for (const RRECT& destination : {same, enlarged}) {
      std::memset(device->surface.data(), 0, device->surface.size());
      ASSERT_NE(Display(nullptr, *record, *device, eight.get(), nullptr, nullptr, destination, &source,
                        kBandBudget),
                0);
      const std::vector<std::uint8_t> want = device->surface;
      if (depth == 24 && destination.right == same.right) {
        for (std::int32_t v = 0; v < 81; ++v)
          for (std::int32_t u = 0; u < 134; ++u) {
            const RPALETTEENTRY& e = palette->entries[index_at(3 + u, 83 - v)];
            ASSERT_EQ(ReadDeviceValue(*device, 11 + u, 5 + v),
                      DeviceValueOf(*device, {e.blue, e.green, e.red}))
                << u << "," << v;
          }
      }
      for (std::int64_t budget : {kBandBudget, std::int64_t{9000}}) {
        std::memset(device->surface.data(), 0, device->surface.size());
        ASSERT_NE(
            Display(nullptr, *record, *device, four.get(), nullptr, nullptr, destination, &source, budget),
            0);
        EXPECT_EQ(device->surface, want) << depth << " " << destination.right << " " << budget;
      }
    }
    RIPShutdownDisplay(record);
  }
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip::display
