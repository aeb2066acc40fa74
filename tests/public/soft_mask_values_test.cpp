// Soft-mask values written whole, by rectangle and through masks, with the encoding held to
// the pixels after each operation.
#include "mask_fixture.h"

namespace rip_test {
namespace {

using SoftMaskValues = ImageLibrary;

// A soft mask of 600 x 300 (three tile columns, two tile rows), encoded: random values in the
// lower left, solid 0 elsewhere.
Image EncodedSoftMask(std::vector<uint8_t>& model) {
  Image soft = NewSoftMask(600, 300, 0);
  EXPECT_TRUE(soft);
  const auto noise = RandomBytes(280 * 270, 5);
  WritePixels(soft.get(), 0, 0, 280, 270, noise);
  model.assign(600 * 300, 0);
  for (int32_t y = 0; y < 270; ++y)
    for (int32_t x = 0; x < 280; ++x) model[y * 600 + x] = noise[y * 280 + x];
  EXPECT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  return soft;
}

TEST_F(SoftMaskValues, ValuesWholeAndByRectangleKeepTheEncodingTrue) {
  std::vector<uint8_t> model;
  Image soft = EncodedSoftMask(model);
  ExpectEncodingMatches(soft.get(), model);

  struct Case {
    int32_t x, y, w, h;
    uint8_t value;
  } cases[] = {
      {100, 40, 300, 250, 255}, {-3, 5, 10, 4, 0},   {590, 290, 40, 40, 128},
      {-10, 0, 10, 300, 9},     {0, 299, 600, 1, 1}, {700, 0, 5, 5, 50},
      {5, 5, 0, 10, 60},        {5, 5, 10, -1, 70},  {0, 0, 600, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.w << " x " << c.h);
    ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), c.x, c.y, c.w, c.h, c.value), 1);
    for (int64_t y = std::max(c.y, 0); y < int64_t(c.y) + c.h && y < 300; ++y)
      for (int64_t x = std::max(c.x, 0); x < int64_t(c.x) + c.w && x < 600; ++x) model[y * 600 + x] = c.value;
    ASSERT_EQ(ReadPixels(soft.get()), model);
    ExpectEncodingMatches(soft.get(), model);
  }
  // The last rectangle covered the bottom tile row whole.
  EXPECT_TRUE(TileIsSolid(soft.get(), 1, 0));

  for (const uint8_t value : {uint8_t{0}, uint8_t{255}, uint8_t{17}}) {
    ASSERT_EQ(RIPSetValueToSoftMask(soft.get(), value), 1);
    model.assign(model.size(), value);
    EXPECT_EQ(ReadPixels(soft.get()), model);
    ExpectEncodingMatches(soft.get(), model);
  }
}

// The clip rectangle of the soft mask limits a rectangle, never the whole-image value.
TEST_F(SoftMaskValues, RectanglesStayInsideTheClipRectangle) {
  std::vector<uint8_t> model;
  Image soft = EncodedSoftMask(model);
  const RRECT clip{260, 280, 310, 20};
  ASSERT_EQ(RIPSetClipRect(nullptr, soft.get(), &clip), 1);
  ASSERT_EQ(RIPSetSoftMaskRect(soft.get(), 0, 0, 600, 300, 200), 1);
  for (int32_t y = 20; y <= 280; ++y)
    for (int32_t x = 260; x <= 310; ++x) model[y * 600 + x] = 200;
  EXPECT_EQ(ReadPixels(soft.get()), model);
  ExpectEncodingMatches(soft.get(), model);
  ASSERT_EQ(RIPSetValueToSoftMask(soft.get(), 3), 1);
  EXPECT_EQ(ReadPixels(soft.get()), std::vector<uint8_t>(600 * 300, 3));
}

TEST_F(SoftMaskValues, EncodingsAreHandedOverAndFreedOnce) {
  std::vector<uint8_t> model;
  Image soft = EncodedSoftMask(model);
  Image other = NewSoftMask(200, 100, 255);
  ASSERT_EQ(RIPEncodeSoftMask(other.get(), nullptr), 1);
  // Another soft mask's encoding describes other tiles and another size: refused.
  RLEMASK* foreign = RIPGetRLEMask(other.get());
  EXPECT_EQ(RIPSetSoftMaskEncoding(soft.get(), foreign), nullptr);
  EXPECT_NE(RIPGetRLEMask(soft.get()), foreign);
  // Taken away and given back.
  RLEMASK* own = RIPSetSoftMaskEncoding(soft.get(), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(RIPGetRLEMask(soft.get()), nullptr);
  EXPECT_EQ(RIPSetSoftMaskEncoding(soft.get(), own), nullptr);
  EXPECT_EQ(RIPGetRLEMask(soft.get()), own);
  // Its own encoding given as well is freed once.
  EXPECT_EQ(RIPFreeSoftMaskEncoding(soft.get(), own), 1);
  EXPECT_EQ(RIPGetRLEMask(soft.get()), nullptr);
  EXPECT_EQ(RIPFreeSoftMaskEncoding(nullptr, nullptr), 0);
  // A rectangle on a soft mask without an encoding encodes all of it.
  ASSERT_EQ(RIPEncodeSoftMask(soft.get(), nullptr), 1);
  ExpectEncodingMatches(soft.get(), model);
}

}  // namespace
}  // namespace rip_test
