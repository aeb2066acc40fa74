// An image along a path: a straight path lays the source pixel for pixel on its band (bottom
// row on the right of the direction), frame and place lay it on part of the path only, and bad
// arguments change nothing.
#include "shapes_fixture.h"

namespace rip_test {
namespace {

constexpr int32_t kSw = 100, kSh = 20;

class ImagePath : public Shapes {
 protected:
  void SetUp() override {
    Shapes::SetUp();
    source_ = NewImage(kImageRgb24, kSw, kSh);
    source_alpha_ = NewImage(kImageGray8, kSw, kSh);
    target_ = NewImage(kImageRgb24, 300, 200);
    target_alpha_ = NewSoftMask(300, 200, 9);
    std::vector<uint8_t> rgb, grey;
    for (int y = 0; y < kSh; ++y)
      for (int x = 0; x < kSw; ++x) {
        rgb.insert(rgb.end(), {uint8_t(2 * x), uint8_t(10 * y), 77});
        grey.push_back(uint8_t(x + y));
      }
    WritePixels(source_.get(), 0, 0, kSw, kSh, rgb);
    WritePixels(source_alpha_.get(), 0, 0, kSw, kSh, grey);
  }
  // The images go before the library shuts down.
  void TearDown() override {
    source_.reset(), source_alpha_.reset(), target_.reset(), target_alpha_.reset();
    Shapes::TearDown();
  }
  int32_t Draw(const std::vector<POINT>& path, const RRECT* frame = nullptr, const RRECT* place = nullptr) {
    return RIPDrawImageToPath(nullptr, source_.get(), target_.get(), source_alpha_.get(), target_alpha_.get(),
                              path.data(), 0, int32_t(path.size()), kSh, frame, place);
  }
  Image source_, source_alpha_, target_, target_alpha_;
};

// Along +x from (50, 100) to (150, 100): control points a third of the way apart.
const std::vector<POINT> kStraight{{50, 100}, {83, 100}, {117, 100}, {150, 100}};

TEST_F(ImagePath, AStraightPathLaysTheSourcePixelForPixel) {
  // Control points a third apart keep the speed along the path constant.
  const std::vector<POINT> even{{0, 100}, {100, 100}, {200, 100}, {300, 100}};
  Image wide_source = NewImage(kImageRgb24, 300, kSh), wide_alpha = NewImage(kImageGray8, 300, kSh);
  std::vector<uint8_t> rgb, grey;
  for (int y = 0; y < kSh; ++y)
    for (int x = 0; x < 300; ++x)
      rgb.insert(rgb.end(), {uint8_t(x), uint8_t(10 * y), 77}), grey.push_back(uint8_t(x + y));
  WritePixels(wide_source.get(), 0, 0, 300, kSh, rgb);
  WritePixels(wide_alpha.get(), 0, 0, 300, kSh, grey);
  ASSERT_EQ(RIPDrawImageToPath(nullptr, wide_source.get(), target_.get(), wide_alpha.get(),
                               target_alpha_.get(), even.data(), 0, 4, kSh, nullptr, nullptr),
            kImagePathDone);
  const std::vector<uint8_t> out = ReadPixels(target_.get()), alpha = ReadPixels(target_alpha_.get());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      const uint8_t* px = &out[size_t(3 * (y * 300 + x))];
      const uint8_t a = alpha[size_t(y * 300 + x)];
      if (y >= 90 && y < 110) {
        // Source row 0 lies on the right of the direction, below the path.
        ASSERT_EQ(px[0], uint8_t(x)) << x << ", " << y;
        ASSERT_EQ(px[1], uint8_t(10 * (y - 90))) << x << ", " << y;
        ASSERT_EQ(px[2], 77);
        ASSERT_EQ(a, uint8_t(x + y - 90)) << x << ", " << y;
      } else {
        ASSERT_TRUE(px[0] == 255 && px[1] == 255 && px[2] == 255) << x << ", " << y;
        ASSERT_EQ(a, 0);
      }
    }
  }
}

TEST_F(ImagePath, FrameAndPlaceLayTheSourceOnPartOfThePath) {
  const RRECT frame{0, 10, 99, 0}, place{50, 10, 99, 0};
  ASSERT_EQ(Draw(kStraight, &frame, &place), kImagePathDone);
  const std::vector<uint8_t> out = ReadPixels(target_.get());
  const auto at = [&](int x, int y) { return &out[size_t(3 * (y * 300 + x))]; };
  EXPECT_EQ(at(70, 100)[2], 255);  // the first half keeps the background
  EXPECT_EQ(at(130, 100)[2], 77);  // the second half holds the source
  EXPECT_EQ(at(130, 91)[2], 77);
  // Across, the whole frame's height is the band: a place of the full frame fills it.
  const RRECT whole{0, 10, 99, 0};
  ASSERT_EQ(Draw(kStraight, &frame, &whole), kImagePathDone);
  const std::vector<uint8_t> full = ReadPixels(target_.get());
  EXPECT_EQ(full[size_t(3 * (100 * 300 + 70)) + 2], 77);
  EXPECT_EQ(full[size_t(3 * (109 * 300 + 70)) + 2], 77);
}

TEST_F(ImagePath, TooFewPointsOnlyClearTheTarget) {
  const std::vector<POINT> three{{50, 100}, {100, 100}, {150, 100}};
  ASSERT_EQ(Draw(three), kImagePathDone);
  for (uint8_t v : ReadPixels(target_.get())) ASSERT_EQ(v, 255);
  for (uint8_t v : ReadPixels(target_alpha_.get())) ASSERT_EQ(v, 0);
}

TEST_F(ImagePath, BadArgumentsChangeNothing) {
  const RRECT frame{0, 10, 99, 0}, empty{50, 10, 49, 0};
  EXPECT_EQ(Draw(std::vector<POINT>{{1, 1}}), kImagePathBadArguments);
  EXPECT_EQ(Draw(kStraight, &frame, nullptr), kImagePathBadArguments);
  EXPECT_EQ(Draw(kStraight, &frame, &empty), kImagePathBadArguments);
  EXPECT_EQ(Draw({{50, 100}, {50, 100}, {50, 100}, {50, 100}}), kImagePathBadArguments);  // no length
  EXPECT_EQ(RIPDrawImageToPath(nullptr, source_.get(), target_.get(), nullptr, target_alpha_.get(),
                               kStraight.data(), 0, 4, kSh, nullptr, nullptr),
            kImagePathBadArguments);
  EXPECT_EQ(RIPDrawImageToPath(nullptr, source_.get(), target_.get(), source_alpha_.get(),
                               source_alpha_.get(), kStraight.data(), 0, 4, kSh, nullptr, nullptr),
            kImagePathBadArguments);
  Image grey = NewImage(kImageGray8, kSw, kSh);
  EXPECT_EQ(RIPDrawImageToPath(nullptr, grey.get(), target_.get(), source_alpha_.get(), target_alpha_.get(),
                               kStraight.data(), 0, 4, kSh, nullptr, nullptr),
            kImagePathImageFailed);
  for (uint8_t v : ReadPixels(target_alpha_.get())) ASSERT_EQ(v, 9);
}

}  // namespace
}  // namespace rip_test
