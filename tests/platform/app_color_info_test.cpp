// The default colour context's row transforms agree, pixel for pixel, with the single-colour
// conversions, keep the bytes between rows, and work in place where the callers ask for it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/random.h"
#include "rip/color_info.h"

namespace {

// Checks the row transforms of WAppColorInfo byte by byte against WClrConvert::ConvertToModel,
// which supplies the expected colours. RandomRows fills a source buffer, a transform writes a
// second one, and ExpectPerPixel walks both by the same x and y, converting each source pixel on
// its own. The random bytes come from a shared generator, so the tests that draw from it seed it
// first and repeat exactly. Where source and target overlap, a copy of the source is kept, because
// the call overwrites it. The last test covers the single-colour queries, the gamut flags and
// copying a derived context.
constexpr int kWidth = 37, kHeight = 3;
// Fills a whole new buffer, so a spare byte that no longer reads 0xA5 was written by a transform.
constexpr uint8_t kPad = 0xA5;

CLR_COLORSPEC Spec(COLORMODEL model, const uint8_t* bytes, int count) {
  // Zeroed first, so a three-byte pixel leaves the fourth component byte at 0.
  CLR_COLORSPEC s{};
  s.model = model;
  s.format = kColorSpecFormat;
  std::memcpy(s.components.bytes, bytes, static_cast<std::size_t>(count));
  return s;
}

// Rows of `bytes` per pixel with two spare bytes after each row.
struct Rows {
  int bytes;
  // In bytes: 3 * 37 + 2 = 113 for three-byte pixels, which is no multiple of four, so a transform
  // has to step by the stride it is given. Must stay declared before `data`, whose initialiser
  // uses it.
  int stride;
  std::vector<uint8_t> data;
  explicit Rows(int pixel_bytes)
      : bytes(pixel_bytes),
        stride(pixel_bytes * kWidth + 2),
        data(static_cast<std::size_t>(stride * kHeight), kPad) {}
  uint8_t* Pixel(int x, int y) { return data.data() + y * stride + x * bytes; }
  bool PaddingKept() const {
    for (int y = 0; y < kHeight; ++y)
      if (data[y * stride + stride - 1] != kPad || data[y * stride + stride - 2] != kPad) return false;
    return true;
  }
};

// Writes the pixel bytes alone and leaves the spare ones at kPad, so PaddingKept also holds for a
// copy of these rows converted in place.
Rows RandomRows(int pixel_bytes) {
  Rows rows(pixel_bytes);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int i = 0; i < pixel_bytes; ++i) rows.Pixel(x, y)[i] = static_cast<uint8_t>(rip::NextRandom());
  return rows;
}

// What ConvertToModel makes of each pixel, as pixel bytes of the target model.
void ExpectPerPixel(Rows& in, COLORMODEL from, Rows& out, COLORMODEL to, const char* name) {
  // A fatal assertion leaves just this function, hence its void return; the calling test carries
  // on with its next block.
  ASSERT_TRUE(out.PaddingKept()) << name;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const CLR_COLORSPEC source = Spec(from, in.Pixel(x, y), in.bytes);
      CLR_COLORSPEC expected;
      ASSERT_TRUE(WClrConvert::ConvertToModel(&expected, to, &source, nullptr));
      // Compares as many bytes as the target model has, 4 for CMYK and 3 for RGB or Lab, so the
      // rest of the record plays no part.
      ASSERT_EQ(std::memcmp(out.Pixel(x, y), expected.components.bytes, static_cast<std::size_t>(out.bytes)),
                0)
          << name << " pixel " << x << "," << y;
    }
}

TEST(AppColorInfo, RowTransformsAgreeWithSingleColours) {
  rip::SeedRandom(7);
  WAppColorInfo info;
  // The three are drawn in this order from one seed, so adding a draw before them changes the
  // colours of all that follow.
  Rows rgb = RandomRows(3), lab = RandomRows(3), cmyk = RandomRows(4);
  {
    Rows out(4);
    ASSERT_EQ(info.TransformRowsToCMYK(1, 0, out.data.data(), out.stride, rgb.data.data(), rgb.stride, kWidth,
                                       kHeight, 1),
              1);
    ExpectPerPixel(rgb, kColorModelRgb, out, kColorModelCmyk, "RGB to CMYK");
  }
  {
    Rows out(4);
    // With 1 as second argument the source bytes are read as Lab; the call above passes 0 for RGB.
    ASSERT_EQ(info.TransformRowsToCMYK(1, 1, out.data.data(), out.stride, lab.data.data(), lab.stride, kWidth,
                                       kHeight, 1),
              1);
    ExpectPerPixel(lab, kColorModelLab, out, kColorModelCmyk, "Lab to CMYK");
  }
  {
    Rows out(3);
    // Here the first argument picks the result: 0 gives RGB, and 1 in the later call gives Lab.
    ASSERT_EQ(info.TransformRowsFromCMYK(0, 1, out.data.data(), out.stride, cmyk.data.data(), cmyk.stride,
                                         kWidth, kHeight, 1),
              1);
    ExpectPerPixel(cmyk, kColorModelCmyk, out, kColorModelRgb, "CMYK to RGB");
    Rows direct(3);
    ASSERT_EQ(info.TransformCMYKRowsToRGB(1, direct.data.data(), direct.stride, cmyk.data.data(), cmyk.stride,
                                          kWidth, kHeight, 1),
              1);
    // Compares the whole buffers, spare bytes included, so the padding of `direct` is checked here
    // too.
    EXPECT_EQ(direct.data, out.data);
  }
  {
    Rows out(3);
    ASSERT_EQ(info.TransformRowsFromCMYK(1, 1, out.data.data(), out.stride, cmyk.data.data(), cmyk.stride,
                                         kWidth, kHeight, 1),
              1);
    ExpectPerPixel(cmyk, kColorModelCmyk, out, kColorModelLab, "CMYK to Lab");
  }
  {
    Rows out(3);
    ASSERT_EQ(info.TransformRGBRowsToLAB(1, out.data.data(), out.stride, rgb.data.data(), rgb.stride, kWidth,
                                         kHeight),
              1);
    ExpectPerPixel(rgb, kColorModelRgb, out, kColorModelLab, "RGB to Lab");
  }
  // Three entry points turn the same Lab rows into RGB, and in the default context the two display
  // ones must match the plain conversion.
  for (int display = 0; display < 3; ++display) {
    Rows out(3);
    const int32_t result =
        display == 0 ? info.TransformLABRowsToRGB(1, out.data.data(), out.stride, lab.data.data(), lab.stride,
                                                  kWidth, kHeight)
        : display == 1 ? info.TransformRowsToDisplay(1, out.data.data(), out.stride, lab.data.data(),
                                                     lab.stride, kWidth, kHeight)
                       : info.TransformRowsToDisplayEx(0, 1, out.data.data(), out.stride, lab.data.data(),
                                                       lab.stride, kWidth, kHeight, 0);
    ASSERT_EQ(result, 1);
    ExpectPerPixel(lab, kColorModelLab, out, kColorModelRgb, "Lab to RGB");
  }
}

TEST(AppColorInfo, InPlaceAndOverlappingRows) {
  rip::SeedRandom(8);
  WAppColorInfo info;
  // The proof of a CMYK result, in place over RGB rows: RGB to CMYK and back.
  Rows rgb = RandomRows(3);
  Rows proof = rgb;
  // Source and target are the same memory. The first argument 0 asks for RGB back instead of inks,
  // so the result still fits the three-byte pixels.
  ASSERT_EQ(info.TransformRowsToCMYK(0, 0, proof.data.data(), proof.stride, proof.data.data(), proof.stride,
                                     kWidth, kHeight, 0),
            1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      CLR_COLORSPEC cmyk, back;
      const CLR_COLORSPEC source = Spec(kColorModelRgb, rgb.Pixel(x, y), 3);
      WClrConvert::ConvertToModel(&cmyk, kColorModelCmyk, &source, nullptr);
      // The expected colour takes the same two steps through an 8-bit ink record, so the proof is
      // held to the converter's round trip rather than to the source.
      WClrConvert::ConvertToModel(&back, kColorModelRgb, &cmyk, nullptr);
      ASSERT_EQ(std::memcmp(proof.Pixel(x, y), back.components.bytes, 3), 0) << x << "," << y;
    }
  EXPECT_TRUE(proof.PaddingKept());

  // One row of RGB placed to end where its CMYK result ends, converted forward into it.
  std::vector<uint8_t> buffer(4 * kWidth);
  // Pixel x is read from 37 + 3x and written from 4x, so a forward pass does not reach a pixel
  // still unread. They meet at x = 36, read from bytes 145 to 147 and written to 144 to 147, so a
  // pixel must be loaded before it is stored.
  for (int i = 0; i < 3 * kWidth; ++i) buffer[kWidth + i] = rgb.data[i];
  ASSERT_EQ(info.TransformRowsToCMYK(1, 0, buffer.data(), 4 * kWidth, buffer.data() + kWidth, 3 * kWidth,
                                     kWidth, 1, 1),
            1);
  for (int x = 0; x < kWidth; ++x) {
    CLR_COLORSPEC cmyk;
    const CLR_COLORSPEC source = Spec(kColorModelRgb, rgb.Pixel(x, 0), 3);
    WClrConvert::ConvertToModel(&cmyk, kColorModelCmyk, &source, nullptr);
    ASSERT_EQ(std::memcmp(&buffer[4 * x], cmyk.components.bytes, 4), 0) << x;
  }

  // CMYK to Lab in place over a row long enough to go through RGB in several runs.
  constexpr int kLong = 150;
  std::vector<uint8_t> cmyk_row(4 * kLong);
  for (auto& b : cmyk_row) b = static_cast<uint8_t>(rip::NextRandom());
  std::vector<uint8_t> lab_row = cmyk_row;
  ASSERT_EQ(
      info.TransformRowsFromCMYK(1, 1, lab_row.data(), 4 * kLong, lab_row.data(), 4 * kLong, kLong, 1, 1), 1);
  for (int x = 0; x < kLong; ++x) {
    CLR_COLORSPEC lab;
    const CLR_COLORSPEC source = Spec(kColorModelCmyk, &cmyk_row[4 * x], 4);
    WClrConvert::ConvertToModel(&lab, kColorModelLab, &source, nullptr);
    // The results are packed three bytes apart although the source pixels were four apart;
    // `cmyk_row` still holds the inks that the call overwrote.
    ASSERT_EQ(std::memcmp(&lab_row[3 * x], lab.components.bytes, 3), 0) << x;
  }
}

TEST(AppColorInfo, QueriesAndCopies) {
  WAppColorInfo info;
  EXPECT_EQ(info.IsDisplayTransformActive(), 0);
  EXPECT_EQ(info.IsColorManaged(), 0);
  EXPECT_EQ(info.GetDisplayTransformKind(), 0);
  const uint8_t orange[3] = {0, 128, 255};  // blue, green, red
  const CLR_COLORSPEC colour = Spec(kColorModelRgb, orange, 3);
  // Red sits in the low byte: 255 + (128 << 8) + (0 << 16) = 0x0080FF.
  EXPECT_EQ(info.PackRGB(&colour, 0), 0x0080FFu);
  EXPECT_EQ(info.GetDeviceColor(nullptr, &colour, 0), 0x0080FFu);
  CLR_COLORSPEC grey;
  ASSERT_EQ(info.ConvertColor(&grey, kColorModelGray, &colour), 1);
  EXPECT_EQ(grey.components.bytes[0], 151);  // 0.299 * 255 + 0.587 * 128 = 151.4

  // White is inside sRGB; L 50 with a at its largest is not.
  const uint8_t lab[6] = {255, 128, 128, 128, 255, 128};
  // Starting from 7, the first flag can read 0 only if the call wrote it.
  uint32_t flags[2] = {7, 7};
  ASSERT_EQ(info.TestRowColors(flags, lab, 1, 2, 1), 1);
  EXPECT_EQ(flags[0], 0u);
  EXPECT_NE(flags[1], 0u);

  // A host's own context answers through the base class, and copies as itself.
  struct Managed : WAppColorInfo {
    int32_t IsColorManaged() override { return 1; }
    WAppColorInfo* CopyACI() const override { return new Managed(*this); }
  };
  Managed managed;
  // Called through the base type, so the override must be found by virtual dispatch. The caller
  // owns the copy, and the unique_ptr deletes it through the base pointer.
  std::unique_ptr<WAppColorInfo> copy(static_cast<WAppColorInfo&>(managed).CopyACI());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->IsColorManaged(), 1);
  std::unique_ptr<WAppColorInfo> plain(info.CopyACI());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->IsColorManaged(), 0);
}

}  // namespace
