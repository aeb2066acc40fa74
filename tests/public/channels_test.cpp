// One channel at a time: splitting into and combining from single-channel images, and the
// channel transfers through host buffers, against a model of the pixel bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_fixture.h"

namespace rip_test {
namespace {

class Channels : public ImageLibrary {};

// One multi-channel type with the single-channel type that its channels split into. Sizes are in
// bytes, so a pixel takes channels x sample: 3 x 2 = 6 for RGB 48.
struct MultiType {
  IMAGETYPE type;
  IMAGETYPE single;      // the type that holds one of its channels
  int32_t channels;      // channels a pixel
  uint32_t sample;       // bytes of one channel
  IMAGESTORAGE storage;  // of the multi-channel image; the single-channel one takes the other
};

// Both storages appear, so splits read from tiled images as well as from one-block ones. One test
// picks entries 0 and 4 by index, as three channels of one byte and four of two; keep that
// contrast when reordering.
const MultiType kMultiTypes[] = {
    {kImageRgb24, kImageGray8, 3, 1, kImageStorageTiled},
    {kImageCmyk32, kImageGray8, 4, 1, kImageStorageOneBlock},
    {kImageLab24, kImageGray8, 3, 1, kImageStorageTiled},
    {kImageRgb48, kImageGray16, 3, 2, kImageStorageTiled},
    {kImageCmyk64, kImageGray16, 4, 2, kImageStorageOneBlock},
};

IMAGESTORAGE Other(IMAGESTORAGE storage) {
  return storage == kImageStorageTiled ? kImageStorageOneBlock : kImageStorageTiled;
}

// Pixels of an image as the host holds them: rows of `stride` bytes, bottom row first.
struct Pixels {
  int32_t width, height;
  uint32_t bytes;  // of one pixel
  uint32_t stride;
  std::vector<uint8_t> data;

  // The buffer's size is worked out from the member `stride`, so `stride` has to stay declared
  // before `data`: members are initialised in the order of their declaration.
  Pixels(int32_t w, int32_t h, uint32_t pixel_bytes)
      : width(w), height(h), bytes(pixel_bytes), stride(Stride(8 * pixel_bytes, w)), data(stride * h) {}
  uint8_t* At(int32_t x, int32_t y) { return data.data() + std::size_t(y) * stride + std::size_t(x) * bytes; }
  // Sample `channel` of a pixel, of `sample` bytes in the machine's order.
  uint32_t Sample(int32_t x, int32_t y, int32_t channel, uint32_t sample) {
    // Copied rather than read through a cast pointer, which would need an aligned address. The
    // word has room for two bytes, so `sample` may be 1 or 2. A single byte is returned directly,
    // because on a big-endian machine the copy would put it in the word's high half.
    uint16_t word = 0;
    std::memcpy(&word, At(x, y) + channel * sample, sample);
    return sample == 1 ? At(x, y)[channel] : word;
  }
};

// The library is given no stride here, so the rows it writes have to be as long as those `Pixels`
// works out with Stride. Dividing the bits by 8 limits this to types with whole bytes a pixel.
Pixels Read(_rimage* image) {
  Pixels out(RIPGetWidth(image), RIPGetHeight(image), RIPGetBitsPerPlane(image) / 8);
  EXPECT_EQ(RIPGetImageData(image, 0, 0, out.width, out.height, out.data.data()), 1);
  return out;
}

Image Filled(IMAGETYPE type, int32_t w, int32_t h, IMAGESTORAGE storage, uint32_t seed) {
  Image image(RIPCreateImageEx(type, w, h, 0, 0, storage, nullptr, 0));
  // A failed creation is handed back as null, for the ASSERT_TRUE in the caller to report.
  if (!image) return image;
  Pixels pixels(w, h, RIPGetBitsPerPlane(image.get()) / 8);
  // The random bytes also fill any padding at the ends of rows, so the tests take their expected
  // pixels from a later Read and not from this buffer.
  pixels.data = RandomBytes(pixels.data.size(), seed);
  EXPECT_EQ(RIPSetImageData(image.get(), 0, 0, w, h, pixels.stride, pixels.data.data(), kRopCopy), 1);
  return image;
}

// Sizes that cross tile borders of every type here, both ways; whole-image blits of this
// size run as two tasks.
constexpr int32_t kWidth = 301, kHeight = 311;

TEST_F(Channels, SplitThenCombineEveryChannelGivesBackTheImage) {
  for (const MultiType& t : kMultiTypes) {
    SCOPED_TRACE(testing::Message() << "type " << t.type);
    Image source = Filled(t.type, kWidth, kHeight, t.storage, 40 + t.type);
    // Takes the other storage than the source and is filled one channel a turn by the loop below,
    // so it can match the source only after the last channel.
    Image rebuilt(RIPCreateImageEx(t.type, kWidth, kHeight, 0, 0, Other(t.storage), nullptr, 0));
    ASSERT_TRUE(source && rebuilt);
    Pixels want = Read(source.get());
    for (int32_t c = 0; c < t.channels; ++c) {
      Image grey(RIPCreateImageEx(t.single, kWidth, kHeight, 0, 0, Other(t.storage), nullptr, 0));
      ASSERT_TRUE(grey);
      ASSERT_EQ(RIPSplitImage(nullptr, grey.get(), 0, 0, kWidth, kHeight, source.get(), 0, 0, c, 0), 1);
      Pixels split = Read(grey.get());
      int wrong = 0;
      // Both loops stop after three wrong samples, so a broken channel does not flood the log.
      for (int32_t y = 0; y < kHeight && wrong < 3; ++y) {
        for (int32_t x = 0; x < kWidth && wrong < 3; ++x) {
          if (split.Sample(x, y, 0, t.sample) != want.Sample(x, y, c, t.sample)) {
            ADD_FAILURE() << "channel " << c << " at " << x << ", " << y;
            ++wrong;
          }
        }
      }
      // Puts back the channel just split off. Channels combined in earlier turns must survive
      // this, or the comparison after the loop fails.
      ASSERT_EQ(RIPCombineImage(nullptr, rebuilt.get(), 0, 0, kWidth, kHeight, grey.get(), 0, 0, c, 0), 1);
    }
    EXPECT_TRUE(Read(rebuilt.get()).data == want.data);
  }
}

TEST_F(Channels, SplitAndCombineMoveOnlyTheRectangleCutToBothImages) {
  struct Case {
    int32_t dx, dy, sx, sy, w, h;
  };
  // In the second case columns 0 to 24 of the rectangle fall off the destination's left, and
  // source rows 100 to 310 leave 211 of the 400 rows, so destination columns 0 to 94 and rows 4 to
  // 214 change. In the third, source columns 290 to 300 and rows 250 to 310 remain, an area of 11
  // x 61 at (250, 200).
  const Case cases[] = {{17, 9, 40, 33, 200, 150},       // inside both, at offsets
                        {-25, 4, 0, 100, 120, 400},      // cut on the destination's left and the source's top
                        {250, 200, 290, 250, 100, 100},  // only a corner lies inside
                        {0, 0, kWidth, 0, 10, 10}};      // wholly beside the source: nothing moves
  for (const MultiType& t : {kMultiTypes[0], kMultiTypes[4]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " dx " << c.dx);
      // The last channel lies furthest into the pixel: at byte 2 for RGB 24, and at byte 3 x 2 = 6
      // for CMYK 64.
      const int32_t channel = t.channels - 1;
      Image source = Filled(t.type, kWidth, kHeight, kImageStorageTiled, 7);
      // The grey image and the target start with pixels of their own, so a write outside the cut
      // rectangle shows up as a difference.
      Image grey = Filled(t.single, kWidth, kHeight, kImageStorageTiled, 8);
      Image target = Filled(t.type, kWidth, kHeight, kImageStorageTiled, 9);
      ASSERT_TRUE(source && grey && target);
      Pixels from = Read(source.get()), grey_want = Read(grey.get()), target_want = Read(target.get());
      for (int32_t y = 0; y < c.h; ++y) {
        for (int32_t x = 0; x < c.w; ++x) {
          const int32_t dx = c.dx + x, dy = c.dy + y, sx = c.sx + x, sy = c.sy + y;
          // A pixel moves only if both its ends lie inside their images. Cutting one side
          // therefore cuts the other by as much: with dx = -25 the first pixel moved is x = 25,
          // from source column 25 to destination column 0.
          if (dx < 0 || dy < 0 || dx >= kWidth || dy >= kHeight || sx < 0 || sy < 0 || sx >= kWidth ||
              sy >= kHeight)
            continue;
          std::memcpy(grey_want.At(dx, dy), from.At(sx, sy) + channel * t.sample, t.sample);
          // Replaces a single sample; the target's other channels keep their own values.
          std::memcpy(target_want.At(dx, dy) + channel * t.sample, from.At(sx, sy) + channel * t.sample,
                      t.sample);
        }
      }
      // The answer is 1 even for the rectangle beside the source, where nothing moves.
      EXPECT_EQ(
          RIPSplitImage(nullptr, grey.get(), c.dx, c.dy, c.w, c.h, source.get(), c.sx, c.sy, channel, 0), 1);
      EXPECT_TRUE(Read(grey.get()).data == grey_want.data);
      // Combining the source's channel, split to a grey image of the source's size, puts it where
      // the split put it in the grey image.
      Image whole(RIPCreateImageEx(t.single, kWidth, kHeight, 0, 0, kImageStorageTiled, nullptr, 0));
      // The grey copy has the source's size, so the combine can use the same source offsets and is
      // cut in the same way as the split.
      ASSERT_EQ(RIPSplitImage(nullptr, whole.get(), 0, 0, kWidth, kHeight, source.get(), 0, 0, channel, 0),
                1);
      EXPECT_EQ(
          RIPCombineImage(nullptr, target.get(), c.dx, c.dy, c.w, c.h, whole.get(), c.sx, c.sy, channel, 0),
          1);
      EXPECT_TRUE(Read(target.get()).data == target_want.data);
    }
  }
}

TEST_F(Channels, InvertComplementsInkChannelsOnly) {
  // One pixel a case; the expected sample is worked out from the pixel's bytes by hand.
  const CLR_COLORSPEC rgb = Spec(kColorModelRgb, 10, 20, 30);  // blue 10, green 20, red 30
  // Four different ink values, so a sample taken from the wrong channel cannot pass for the right
  // one.
  const CLR_COLORSPEC cmyk = Spec(kColorModelCmyk, 11, 22, 33, 44);
  struct Case {
    const char* what;
    IMAGETYPE type;
    const CLR_COLORSPEC* fill;
    // `invert` asks for the complement, 255 minus the sample; for CMYK it turns 11 into 244, for
    // RGB it has no effect.
    int32_t channel, invert;
    uint8_t want;
  } cases[] = {{"RGB channel 2 is red", kImageRgb24, &rgb, 2, 0, 30},
               {"RGB channel 0 is blue", kImageRgb24, &rgb, 0, 0, 10},
               {"RGB ignores invert", kImageRgb24, &rgb, 1, 1, 20},
               {"CMYK channel 0", kImageCmyk32, &cmyk, 0, 0, 11},
               {"CMYK channel 0 inverted", kImageCmyk32, &cmyk, 0, 1, 255 - 11},
               {"CMYK channel 3 inverted", kImageCmyk32, &cmyk, 3, 1, 255 - 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image source(RIPCreateImageEx(c.type, 20, 20, 0, 0, kImageStorageOneBlock, c.fill, 0));
    Image grey(RIPCreateImageEx(kImageGray8, 20, 20, 0, 0, kImageStorageOneBlock, nullptr, 0));
    ASSERT_TRUE(source && grey);
    ASSERT_EQ(RIPSplitImage(nullptr, grey.get(), 0, 0, 20, 20, source.get(), 0, 0, c.channel, c.invert), 1);
    // Four bytes leave room for padding after the one grey byte, and only the first is compared.
    // The images are filled with a single colour, so one pixel in the corner stands for the rest.
    uint8_t sample[4] = {};
    ASSERT_EQ(RIPGetImageData(grey.get(), 19, 19, 1, 1, sample), 1);
    EXPECT_EQ(sample[0], c.want);
  }
  // Combining inverted into CMYK: a grey of 200 becomes 55 of ink; the other inks stay.
  Image target(RIPCreateImageEx(kImageCmyk32, 20, 20, 0, 0, kImageStorageOneBlock, &cmyk, 0));
  const CLR_COLORSPEC light = Spec(kColorModelGray, 200);
  Image grey(RIPCreateImageEx(kImageGray8, 20, 20, 0, 0, kImageStorageOneBlock, &light, 0));
  ASSERT_TRUE(target && grey);
  // The last two arguments are channel 1 and the invert flag: 255 - 200 = 55 replaces the 22 of
  // that ink.
  ASSERT_EQ(RIPCombineImage(nullptr, target.get(), 0, 0, 20, 20, grey.get(), 0, 0, 1, 1), 1);
  uint8_t pixel[4] = {};
  ASSERT_EQ(RIPGetImageData(target.get(), 5, 5, 1, 1, pixel), 1);
  EXPECT_EQ(pixel[0], 11);
  EXPECT_EQ(pixel[1], 55);
  EXPECT_EQ(pixel[2], 33);
  EXPECT_EQ(pixel[3], 44);
}

TEST_F(Channels, PairsAndChannelsOutsideTheTableAreRefusedWithNothingWritten) {
  const CLR_COLORSPEC mid = Spec(kColorModelGray, 77);
  Image rgb = Filled(kImageRgb24, 30, 30, kImageStorageOneBlock, 1);
  Image rgb48 = Filled(kImageRgb48, 30, 30, kImageStorageOneBlock, 2);
  Image cmyk = Filled(kImageCmyk32, 30, 30, kImageStorageOneBlock, 3);
  Image grey(RIPCreateImageEx(kImageGray8, 30, 30, 0, 0, kImageStorageOneBlock, &mid, 0));
  Image grey16(RIPCreateImageEx(kImageGray16, 30, 30, 0, 0, kImageStorageOneBlock, nullptr, 0));
  Image soft(RIPCreateImageEx(kImageSoftMask8, 30, 30, 0, 0, kImageStorageOneBlock, &mid, 0));
  Image other_grey(RIPCreateImageEx(kImageGray8, 30, 30, 0, 0, kImageStorageOneBlock, &mid, 0));
  ASSERT_TRUE(rgb && rgb48 && cmyk && grey && grey16 && soft && other_grey);
  struct Case {
    const char* what;
    // Borrowed from the Image objects above, which own the images and outlive the loop.
    _rimage *single, *multi;
    int32_t channel;
  } cases[] = {{"RGB channel 3", grey.get(), rgb.get(), 3},
               {"CMYK channel 4", grey.get(), cmyk.get(), 4},
               {"channel -1", grey.get(), rgb.get(), -1},
               {"channel 16 would wrap the field", grey.get(), rgb.get(), 16},
               {"grey 16 for RGB", grey16.get(), rgb.get(), 0},
               {"grey 8 for RGB 48", grey.get(), rgb48.get(), 0},
               {"a soft mask", soft.get(), rgb.get(), 0},
               {"grey with grey", grey.get(), other_grey.get(), 0},
               {"null single", nullptr, rgb.get(), 0},
               {"null multi", grey.get(), nullptr, 0}};
  // Taken once before the loop and compared after it, so a write into either image by any of the
  // refused calls is noticed.
  const Pixels rgb_before = Read(rgb.get()), grey_before = Read(grey.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pair is tried in both directions. The destination comes first in both calls, so the
    // single-channel image leads in the split and the multi-channel one in the combine.
    EXPECT_EQ(RIPSplitImage(nullptr, c.single, 0, 0, 30, 30, c.multi, 0, 0, c.channel, 0), 0);
    EXPECT_EQ(RIPCombineImage(nullptr, c.multi, 0, 0, 30, 30, c.single, 0, 0, c.channel, 0), 0);
  }
  EXPECT_TRUE(Read(rgb.get()).data == rgb_before.data);
  EXPECT_TRUE(Read(grey.get()).data == grey_before.data);
}

TEST_F(Channels, HostBufferChannelsRoundTripAndLeaveTheOtherChannels) {
  // The rectangle ends at column 262 and row 230, inside the 301 x 311 image, which leaves pixels
  // on all four sides that must stay as they were.
  const int32_t x = 33, y = 41, w = 230, h = 190;
  for (const MultiType& t : kMultiTypes) {
    SCOPED_TRACE(testing::Message() << "type " << t.type);
    Image image = Filled(t.type, kWidth, kHeight, t.storage, 60 + t.type);
    ASSERT_TRUE(image);
    // The stride is 233 or 463 bytes, so every second row starts at an odd offset and its two-byte
    // samples are unaligned.
    const uint32_t stride = w * t.sample + 3;  // rows at odd addresses
    for (int32_t c = 0; c < t.channels; ++c) {
      // Read again in each turn, because the turn before has complemented another channel.
      Pixels before = Read(image.get());
      std::vector<uint8_t> buffer(std::size_t(stride) * h);
      ASSERT_EQ(RIPGetImageDataChannel(image.get(), x, y, w, h, buffer.data(), stride, c), 1);
      // Write the complement back: the image's channel c is complemented in the rectangle, the
      // other channels and the rest of the image as before.
      Pixels want = before;
      for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
          uint8_t* sample = buffer.data() + std::size_t(j) * stride + std::size_t(i) * t.sample;
          ASSERT_EQ(std::memcmp(sample, before.At(x + i, y + j) + c * t.sample, t.sample), 0)
              << "channel " << c << " at " << i << ", " << j;
          // Flipping every bit changes each byte, so a write that did nothing could not pass. Done
          // byte by byte it also gives the complement of a 16-bit sample, whatever the byte order.
          for (uint32_t b = 0; b < t.sample; ++b) sample[b] = uint8_t(~sample[b]);
          std::memcpy(want.At(x + i, y + j) + c * t.sample, sample, t.sample);
        }
      }
      // Here the stride comes before the buffer, the reverse of the order in
      // RIPGetImageDataChannel.
      ASSERT_EQ(RIPSetImageDataChannel(image.get(), x, y, w, h, stride, buffer.data(), c, kRopCopy), 1);
      EXPECT_TRUE(Read(image.get()).data == want.data);
    }
  }
}

TEST_F(Channels, ChannelReadsAreCutToTheClipRectangleOrElseTheImage) {
  Image image = Filled(kImageRgb48, 100, 80, kImageStorageTiled, 5);
  ASSERT_TRUE(image);
  Pixels pixels = Read(image.get());
  // Fills the buffer before each read, so that samples the call must leave alone can be told from
  // those it writes.
  const uint16_t kUntouched = 0xA5A5;
  // Left, top, right, bottom, with both ends included: columns 10 to 70 and rows 20 to 60.
  const RRECT clip = {10, 60, 70, 20};
  const RRECT beside = {200, 300, 250, 250};  // meets nothing of the image
  struct Case {
    const char* what;
    const RRECT* clip;
    int32_t x, y, w, h;
    // 1 when at least one sample is read, 0 when the cut leaves nothing.
    int32_t answer;
    // The first case asks for columns 0 to 49 and rows 10 to 39, which the clip cuts to 10 to 49
    // and 20 to 39. The rectangle {1, 0, 0, 1} has its left beyond its right, so no pixel counts
    // as inside.
    RRECT inside;  // where samples are read, in image pixels
  } cases[] = {{"cut to the clip", &clip, 0, 10, 50, 30, 1, {10, 39, 49, 20}},
               {"no clip: cut to the image", nullptr, -7, -5, 20, 10, 1, {0, 4, 12, 0}},
               {"a clip beside the image: cut to the image", &beside, 90, 70, 20, 20, 1, {90, 79, 99, 70}},
               {"wholly above the clip", &clip, 10, 61, 5, 5, 0, {1, 0, 0, 1}},
               {"wholly outside the image", nullptr, 100, 0, 5, 5, 0, {1, 0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the clip of the case before; null takes it away.
    ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), c.clip), 1);
    // The stride is in bytes while the buffer holds 16-bit samples. With no padding between rows,
    // sample (i, j) is element j x w + i.
    const uint32_t stride = uint32_t(c.w) * 2;
    std::vector<uint16_t> buffer(std::size_t(c.w) * c.h, kUntouched);
    EXPECT_EQ(RIPGetImageDataChannel(image.get(), c.x, c.y, c.w, c.h,
                                     reinterpret_cast<uint8_t*>(buffer.data()), stride, 2),
              c.answer);
    for (int32_t j = 0; j < c.h; ++j) {
      for (int32_t i = 0; i < c.w; ++i) {
        // Cutting does not shift the samples: in the first case pixel (10, 20) still lands in
        // column 10 of buffer row 10, and the elements before it stay untouched.
        const int32_t px = c.x + i, py = c.y + j;
        const bool inside =
            px >= c.inside.left && px <= c.inside.right && py >= c.inside.bottom && py <= c.inside.top;
        const uint32_t want = inside ? pixels.Sample(px, py, 2, 2) : kUntouched;
        ASSERT_EQ(buffer[std::size_t(j) * c.w + i], want) << i << ", " << j;
      }
    }
  }
  // Refused: another type, a channel beyond the image's (also on writing, where it would spill
  // into the mode word's source field), and an empty size.
  Image grey(RIPCreateImageEx(kImageGray8, 10, 10, 0, 0, kImageStorageOneBlock, nullptr, 0));
  // Room for ten rows of 20 bytes, which is ten 16-bit samples a row; the grey calls would need
  // only half of it.
  uint8_t buffer[200] = {};
  EXPECT_EQ(RIPGetImageDataChannel(grey.get(), 0, 0, 10, 10, buffer, 10, 0), 0);
  EXPECT_EQ(RIPSetImageDataChannel(grey.get(), 0, 0, 10, 10, 10, buffer, 0, kRopCopy), 0);
  EXPECT_EQ(RIPGetImageDataChannel(image.get(), 0, 0, 10, 10, buffer, 20, 3), 0);
  // With no clip set, the refusals that follow can come only from the channel or the size and not
  // from an empty cut.
  ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), nullptr), 1);
  for (int32_t channel : {3, 15, -1})
    EXPECT_EQ(RIPSetImageDataChannel(image.get(), 0, 0, 10, 10, 20, buffer, channel, kRopCopy), 0);
  EXPECT_EQ(RIPSetImageDataChannel(image.get(), 0, 0, 0, 10, 20, buffer, 0, kRopCopy), 0);
  EXPECT_EQ(RIPGetImageDataChannel(image.get(), 0, 0, 10, 0, buffer, 20, 0), 0);
  // Neither the channel reads nor the refused writes may have changed the image.
  EXPECT_TRUE(Read(image.get()).data == pixels.data);
}

}  // namespace
}  // namespace rip_test
