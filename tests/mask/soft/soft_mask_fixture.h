// Soft masks for the filter tests: a started library with a tile store, pictures held as plain
// arrays, and soft masks made from them whose tiles stay solid wherever the picture is plain.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/handles.h"
#include "mask/rle_encode.h"
#include "rip/rip.h"
#include "support/paint_fixture.h"
#include "tiles/tile_fixture.h"
#include "tiles/tile_walk.h"

namespace rip::test {

// One byte a pixel, rows bottom first.
struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> v;
  Picture() = default;
  Picture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0)
      : width(w), height(h), v(std::size_t(w) * std::size_t(h), fill) {}
  std::uint8_t& at(std::int32_t x, std::int32_t y) {
    return v[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  std::uint8_t at(std::int32_t x, std::int32_t y) const {
    return v[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  bool operator==(const Picture& other) const = default;
};

// Prints the first place where two pictures differ.
inline ::testing::AssertionResult SamePicture(const Picture& got, const Picture& want) {
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "sizes differ";
  for (std::int32_t y = 0; y < got.height; ++y) {
    for (std::int32_t x = 0; x < got.width; ++x) {
      if (got.at(x, y) != want.at(x, y))
        return ::testing::AssertionFailure()
               << "at (" << x << ", " << y << "): " << int(got.at(x, y)) << " against " << int(want.at(x, y));
    }
  }
  return ::testing::AssertionSuccess();
}

class SoftMaskTest : public ::testing::Test {
 protected:
  // The default colour context, for the conversions that need one.
  static WAppColorInfo* ColorInfo() {
    static WAppColorInfo info;
    return &info;
  }
  void SetUp() override {
    ASSERT_EQ(RIPInitializeEx(&ColorInfo), 1u);
    ASSERT_EQ(RIPInitializeTileManager(10, 0, 65536, 1, 0, swap_.path().c_str(), nullptr, nullptr), 1u);
  }
  void TearDown() override {
    RIPShutdownTileManager();
    RIPShutdown();
  }

  // A tiled image of `type` holding the picture: made in the background colour, so that
  // every tile where the picture holds only that value stays one solid colour.
  static ImageHandle MakeImage(const Picture& picture, std::uint8_t background = 0,
                               IMAGETYPE type = kImageSoftMask8) {
    CLR_COLORSPEC fill{};
    fill.model = kColorModelGray;
    fill.format = kColorSpecFormat;
    fill.components.bytes[0] = background;
    ImageHandle image(
        RIPCreateImageEx2(type, picture.width, picture.height, 0, 0, kImageStorageTiled, &fill, 0, nullptr));
    if (!image) return image;
    PixelCursor cursor(*image, kLockReadWrite);
    for (std::int32_t y = 0; y < picture.height; ++y) {
      for (std::int32_t x = 0; x < picture.width; ++x) {
        if (picture.at(x, y) == background) continue;
        std::uint8_t* p = cursor.At(x, y);
        if (!p) return nullptr;
        *p = picture.at(x, y);
      }
    }
    return image;
  }
  static Picture Read(_rimage& image) {
    Picture picture(image.width, image.height);
    picture.v = ReadAll(image);
    return picture;
  }

  TempDirectory swap_;
};

// Every run of the soft mask's encoding says what the pixels under it hold: an off run only
// 0, an on run only 255, a partial run naming the tile and offset of its pixels; the runs of a
// row cover its width.
inline void ExpectEncodingMatches(_rimage& soft_mask) {
  ASSERT_NE(soft_mask.rle_mask, nullptr);
  const RLEMASK& encoding = *soft_mask.rle_mask;
  ASSERT_EQ(encoding.width, soft_mask.width);
  ASSERT_EQ(encoding.rows, soft_mask.height);
  PixelCursor cursor(soft_mask, kLockRead);
  for (std::int32_t y = 0; y < encoding.rows; ++y) {
    const RLEROW& row = encoding.row_data[y];
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < row.count; ++i) {
      const RLERUN& run = row.runs[i];
      for (std::int32_t k = 0; k < run.length; ++k, ++x) {
        const std::uint8_t* pixel = cursor.At(x, y);
        ASSERT_NE(pixel, nullptr);
        if (run.value == kRleRunOff) {
          ASSERT_EQ(*pixel, 0) << "off run at (" << x << ", " << y << ")";
        } else if (run.value == kRleRunOn) {
          ASSERT_EQ(*pixel, 255) << "on run at (" << x << ", " << y << ")";
        } else {
          ASSERT_NE(run.source, nullptr);
          ASSERT_EQ(run.source->data + run.offset + k, pixel) << "partial run at (" << x << ", " << y << ")";
        }
      }
    }
    ASSERT_EQ(x, encoding.width) << "row " << y;
  }
}

// A soft picture with hard and soft edges: a ramp, a disc, a bar that reaches the left edge,
// specks and a hole; the top right stays 0.
inline Picture Shapes(std::int32_t w, std::int32_t h) {
  Picture p(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t dx = x - 150, dy = y - 120;
      std::uint8_t v = 0;
      if (dx * dx + dy * dy < 70 * 70) v = 255;
      if (dx * dx + dy * dy < 20 * 20) v = 0;                         // a hole
      if (x < 120 && y >= 20 && y < 40) v = std::uint8_t(x * 2);      // a ramp from the edge
      if (x >= 280 && x < 330 && y >= 200 && y < 270) v = 200;        // across a tile row
      if ((x * 7 + y * 13) % 97 == 0 && x < 400 && y < 250) v = 255;  // specks
      p.at(x, y) = v;
    }
  }
  return p;
}

}  // namespace rip::test
