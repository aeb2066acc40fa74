// The transparency blits through the shared library.
#include <gtest/gtest.h>

#include <vector>

#include "image_fixture.h"

namespace rip_test {
namespace {

// Checks the transparency blits on two points: paletted pixels are composited through their
// colours, and a call with no transparency image gives the stretch blit's pixels. Each test makes
// its images, loads them with Fill, runs the blit and compares whole buffers fetched with Read.
// Fill and Read take size and row stride from the image itself, so they serve the 8-bit and the
// 24-bit images alike.
class TransBlits : public ImageLibrary {};

// Wider and taller than one 8-bit tile, so the blits have to cross tile borders.
constexpr int32_t kW = 300, kH = 270;

// A failed fetch is only recorded, and the zeros of the new buffer are returned.
std::vector<uint8_t> Read(_rimage* image) {
  const int32_t w = RIPGetWidth(image), h = RIPGetHeight(image);
  std::vector<uint8_t> out(std::size_t(Stride(RIPGetBitsPerPlane(image), w)) * std::size_t(h));
  EXPECT_EQ(RIPGetImageData(image, 0, 0, w, h, out.data()), 1);
  return out;
}

// A failed ASSERT leaves this helper only; the calling test is marked failed but runs on. The
// buffer must hold stride times height bytes.
void Fill(_rimage* image, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(RIPSetImageData(image, 0, 0, RIPGetWidth(image), RIPGetHeight(image),
                            Stride(RIPGetBitsPerPlane(image), RIPGetWidth(image)), bytes.data(), 0),
            1);
}

Image Make(IMAGETYPE type) {
  return Image(RIPCreateImageEx2(type, kW, kH, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
}

// Palette indices do not blend: a paletted pair composites through colours. Entry 1 (white)
// laid at half weight over entry 0 (black) is the grey of entry 2, where blending the
// indices would give entry 0.
TEST_F(TransBlits, PalettedImagesCompositeColours) {
  // Declared before the images made from it, so it is destroyed after them.
  rip::test::PaletteHandle palette(RIPCreatePalette(kPaletteGray, 3));
  ASSERT_TRUE(palette);
  RIPSetPaletteEntry(palette.get(), 0, 0, 0, 0);
  RIPSetPaletteEntry(palette.get(), 1, 255, 255, 255);
  RIPSetPaletteEntry(palette.get(), 2, 128, 128, 128);
  // Comes after the three entries are set, so that colours are matched against the new ones.
  RIPResetPalLookup(palette.get());
  auto make = [&] {
    return Image(RIPCreatePalettedImageEx2(palette.get(), kW, kH, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0,
                                           nullptr));
  };
  Image dst = make(), src = make(), trans = Make(kImageSoftMask8), src_trans = Make(kImageSoftMask8);
  ASSERT_TRUE(dst && src && trans && src_trans);
  const std::size_t bytes = std::size_t(Stride(8, kW)) * kH;
  Fill(dst.get(), std::vector<uint8_t>(bytes, 0));
  Fill(src.get(), std::vector<uint8_t>(bytes, 1));
  Fill(trans.get(), std::vector<uint8_t>(bytes, 255));
  // White at 128 of 255 over black gives 255 * 128 / 255 = 128, exactly entry 2.
  Fill(src_trans.get(), std::vector<uint8_t>(bytes, 128));
  ASSERT_EQ(RIPBlitTransEx(nullptr, dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0,
                           src_trans.get(), 0, kRopCopy),
            1);
  const std::vector<uint8_t> got = Read(dst.get());
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(got[std::size_t(y) * Stride(8, kW) + x], 2) << x << " " << y;
  // The destination was opaque already, so compositing must leave its transparency at 255.
  EXPECT_EQ(Read(trans.get()), std::vector<uint8_t>(bytes, 255));
}

// Without any transparency image the call is the stretch blit at one size.
TEST_F(TransBlits, WithoutTransparencyItIsTheStretchBlit) {
  const std::size_t bytes = std::size_t(Stride(24, kW)) * kH;
  const auto src_pixels = RandomBytes(bytes, 5), dst_pixels = RandomBytes(bytes, 6);
  Image src = Make(kImageRgb24), by_trans = Make(kImageRgb24), by_stretch = Make(kImageRgb24);
  ASSERT_TRUE(src && by_trans && by_stretch);
  Fill(src.get(), src_pixels);
  Fill(by_trans.get(), dst_pixels);
  Fill(by_stretch.get(), dst_pixels);
  _tag_RS* rs = RIPCreateRS();
  // Opacity 150 and the difference operation make both calls depend on the render state and the
  // old pixels.
  RIPSetOpacity(rs, 150);
  ASSERT_EQ(
      RIPBlitTrans(rs, by_trans.get(), 20, 10, 250, 240, nullptr, nullptr, src.get(), 3, 7, kRopDifference),
      1);
  // The source extent repeats the destination's 250 x 240, which makes the scale 1.
  ASSERT_EQ(RIPStretchBlitInContext(rs, by_stretch.get(), 20, 10, 250, 240, nullptr, src.get(), 3, 7, 250,
                                    240, nullptr, kRopDifference),
            1);
  RIPDestroyRS(rs);
  EXPECT_EQ(Read(by_trans.get()), Read(by_stretch.get()));
  // Without this, two calls that both painted nothing would pass as equal.
  EXPECT_NE(Read(by_trans.get()), dst_pixels);
}

}  // namespace
}  // namespace rip_test
