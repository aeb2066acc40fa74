// The 8-bit kernels of grey, RGB, CMYK and Lab against a model written here from the
// definitions of the codes, over random bytes, in both families and both forms, on the
// single-value path and on the vector path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "rip/color_info.h"
#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::ModelDiv255;
using testing_rop::RandomBytes;

int T(int x) { return ModelDiv255(x); }
// Weighs d by 255 - c and r by c under a single division. The sum stays within 0..65025 for byte
// inputs, also when r is below d. With d = 0, r = 1 and c = 128 it is T(128) = 0, so a small step
// can vanish.
int Blend(int d, int r, int c) { return T(d * 255 + (r - d) * c); }
int Sq(int v) { return T(v * v); }
// Counts up to the largest r with r * r <= 255 * v, so the root is rounded down. For v = 64 the
// limit is 16320: 127 * 127 = 16129 fits, 128 * 128 = 16384 does not.
int Rt(int v) {
  int r = 0;
  while ((r + 1) * (r + 1) <= 255 * v) ++r;
  return r;
}

int Plain8(int code, int d, int s) {
  switch (code) {
    case 0:
    case 18:
      return s;
    case 1:
      return d & s;
    case 2:
      return d | s;
    case 3:
      return d ^ s;
    case 4:
      return d & (255 - s);
    case 5:
      return 255 - d;
    case 6:
      return 255 - s;
    case 7:
      return std::min(d + s, 255);
    case 8:
      return std::max(d + s - 255, 0);
    case 9:
    case 13:
      return T(d * s);
    case 10:
      // A zero source gives 255 even over a zero destination. Otherwise the quotient is truncated
      // and capped: d = 100, s = 200 gives 25500 / 200 = 127.
      return s == 0 ? 255 : std::min(255 * d / s, 255);
    case 11:
      return std::max(d, s);
    case 12:
      return std::min(d, s);
    case 24:
      return std::abs(d - s);
    case 25:
      return std::max(d - s, 0);
    case 26:
      return T(d * (255 - s));
    case 28:
      return 255 - T((255 - d) * (255 - s));
    case 29:
      // The destination picks the branch here; in code 31 the source does. The split at 128 keeps
      // the doubled product at or below 2 * 127 * 255 = 64770.
      return d < 128 ? T(2 * d * s) : 255 - T(2 * (255 - d) * (255 - s));
    case 30: {
      if (s < 128) return T(2 * s * d + (255 - 2 * s) * Sq(d));
      // The weight a runs from 0 at s = 128 to 255 at s = 255 (129 * 127 / 64, truncated), moving
      // the result from d to its root.
      const int a = 129 * (s - 128) / 64;
      return T(a * Rt(d) + (255 - a) * d);
    }
    case 31:
      return s < 128 ? T(2 * s * d) : 255 - T(2 * (255 - s) * (255 - d));
    case 33:
      // The limit is 256, so a sum of 255 still goes through the division: d = 128, s = 127 gives
      // 32768 / 129 = 254.
      if (d + s >= 256) return 255;
      if (d == 0 || s == 0) return d;
      return 256 * d / (256 - s);
    case 34: {
      // Code 33 on the complements, turned back at the end: d = s = 155 gives 255 - 25600 / 156 =
      // 91.
      const int dd = 255 - d, ss = 255 - s;
      if (dd + ss >= 256) return 0;
      if (dd == 0 || ss == 0) return d;
      return 255 - 256 * dd / (256 - ss);
    }
    case 36:
      return T(s * (255 - d) + d * (255 - s));
    default:
      return d;  // 27 and the empty codes
  }
}

// Codes with a case here put coverage into the operation itself; the rest blend toward the result
// of Plain8. The two orders differ: for code 7, d = s = 200 and c = 128 add about 100 and saturate
// at 255, where a blend toward 255 would stop near 227.
int Cover8(int code, int d, int s, int c) {
  switch (code) {
    case 7:
      return std::min(d + T(s * c), 255);
    case 8:
      return std::max(d - T((255 - s) * c), 0);
    case 10:
      // Both branches divide the whole product with plain integer division, not T. At c = 255, d =
      // 100 and s = 200 the second adds 27 and meets the uncovered result, 127.
      if (s == 0) return d + (255 - d) * c / 255;
      return std::min(d + (255 - s) * c * d / (255 * s), 255);
    case 11:
      return std::max(d, Blend(d, s, c));
    case 12:
      return std::min(d, Blend(d, s, c));
    case 24:
      return std::abs(d - T(s * c));
    case 25:
      return std::max(d - T(s * c), 0);
    case 27:
      // The weights are reversed: zero coverage takes the source, 255 keeps the destination.
      return T(d * c + s * (255 - c));
    default:
      return Blend(d, Plain8(code, d, s), c);
  }
}

// One byte under a code, c < 0 meaning no coverage row.
int Byte8(int code, int d, int s, int c) { return c < 0 ? Plain8(code, d, s) : Cover8(code, d, s, c); }

enum class Model { kGray, kRgb, kCmyk, kLab };

struct Case {
  Model model;
  IMAGETYPE type;
  int bytes;
};

void Copy(std::uint8_t* d, const std::uint8_t* s, int n) { std::memcpy(d, s, n); }

CLR_HSB Hsb(const std::uint8_t* p) {
  CLR_COLORSPEC rgb{}, hsb{};
  rgb.model = kColorModelRgb;
  std::memcpy(rgb.components.bytes, p, 3);
  WClrConvert::ConvertRGBToHSB(&hsb, &rgb);
  return hsb.components.hsb;
}

// Changes the chosen components of the destination in HSB and converts back into d. The conversion
// back runs even when no component changed, so its rounding is part of the expected pixel.
void RgbHsb(int code, std::uint8_t* d, const std::uint8_t* s, int c) {
  CLR_HSB hd = Hsb(d);
  const CLR_HSB hs = Hsb(s);
  if (c < 0) {
    if (code == 14 || code == 15) hd.hue = hs.hue;
    if (code == 14 || code == 16) hd.saturation = hs.saturation;
    if (code == 17) hd.brightness = hs.brightness;
  } else {
    // Code 14 takes the source hue outright at any coverage and blends the saturation alone.
    if (code == 14)
      hd.hue = hs.hue, hd.saturation = static_cast<std::uint8_t>(Blend(hd.saturation, hs.saturation, c));
    if (code == 16) hd.saturation = static_cast<std::uint8_t>(Blend(hd.saturation, hs.saturation, c));
    if (code == 17) hd.brightness = static_cast<std::uint8_t>(Blend(hd.brightness, hs.brightness, c));
    if (code == 15) {
      int a = hd.hue, b = hs.hue;
      // Hues more than 180 apart are blended across zero by lifting the smaller one a full turn.
      // For 350 and 10 with c = 128: (127 * 350 + 128 * 370) / 255 = 360, which wraps to 0.
      if (std::abs(b - a) > 180) (b > a ? a : b) += 360;
      int h = static_cast<int>(FastDiv255((255 - c) * a + c * b));
      if (h >= 360) h -= 360;
      hd.hue = static_cast<std::uint16_t>(h);
    }
  }
  CLR_COLORSPEC in{}, out{};
  in.model = kColorModelHsb;
  in.components.hsb = hd;
  WClrConvert::ConvertHSBToRGB(&out, &in);
  std::memcpy(d, out.components.bytes, 3);
}

// Black adds to each ink and the sum saturates; the least inked colour then decides. {10, 20, 30,
// 40} gives 255 - 50 = 205, and black at 255 gives 0 whatever the other inks are.
int CmykBrightness(const std::uint8_t* p) {
  return std::max(
      {255 - std::min(p[0] + p[3], 255), 255 - std::min(p[1] + p[3], 255), 255 - std::min(p[2] + p[3], 255)});
}

// The expected pixel; nothing when the code is not supported by the layout.
bool ExpectedPixel(Model model, bool span, int code, std::uint8_t* d, const std::uint8_t* s, int c) {
  const int n = model == Model::kGray ? 1 : model == Model::kCmyk ? 4 : 3;
  if (code == 22 || code == 23 || code == 35 || (code == 27 && c < 0)) return true;
  if (code == 32) {
    // One draw per pixel, and none without coverage, because the condition short-circuits. An
    // extra or missing draw would put the later pixels out of step with the kernel.
    if (c < 0 || static_cast<int>(NextRandom() & 255) <= c) Copy(d, s, n);
    return true;
  }
  if (model == Model::kGray) {
    if ((code >= 14 && code <= 17) || (code >= 19 && code <= 21)) return true;
    d[0] = static_cast<std::uint8_t>(Byte8(code, d[0], s[0], c));
    return true;
  }
  if (code >= 18 && code <= 21) {
    const int k = code - 18;
    if (k < n) d[k] = static_cast<std::uint8_t>(c < 0 ? s[k] : Blend(d[k], s[k], c));
    return true;
  }
  std::uint8_t e[4];  // the source blended toward the destination
  // The whole-pixel codes compare this blend with d, not the raw source. RGB {200, 0, 0} and {0,
  // 210, 0} at c = 128 blend to about {99, 105, 0}, so lighten keeps d although the source is
  // brighter.
  for (int k = 0; k < n; ++k) e[k] = static_cast<std::uint8_t>(c < 0 ? s[k] : Blend(d[k], s[k], c));
  if (model == Model::kCmyk) {
    if (code >= 14 && code <= 17) return false;
    if (code == 11 || code == 12) {
      // Strict for code 11 and inclusive for code 12: equal brightness keeps the destination when
      // lightening and takes the blend when darkening.
      const bool takes =
          code == 11 ? CmykBrightness(e) > CmykBrightness(d) : CmykBrightness(e) <= CmykBrightness(d);
      if (takes) Copy(d, e, 4);
      return true;
    }
    if (code == 13) {
      // The midpoint of the largest and smallest ink goes through the screen formula, since
      // multiplying light adds ink: 0 keeps d, 255 fills the channel.
      const int l = (std::max({s[0], s[1], s[2], s[3]}) + std::min({s[0], s[1], s[2], s[3]})) / 2;
      for (int k = 0; k < 4; ++k) {
        const int r = 255 - T((255 - d[k]) * (255 - l));
        d[k] = static_cast<std::uint8_t>(c < 0 ? r : Blend(d[k], r, c));
      }
      return true;
    }
    for (int k = 0; k < 4; ++k) {
      // Codes 7 to 10, 26 and 28 act on light, so they are worked out on the complements dd and ss
      // or an equivalent on ink. Codes that reach default apply to the stored ink values directly.
      const int dk = d[k], sk = s[k], dd = 255 - dk, ss = 255 - sk;
      int r;
      switch (code) {
        case 7:
          r = c < 0 ? std::max(dk + sk - 255, 0) : 255 - std::min(dd + T(ss * c), 255);
          break;
        case 8:
          r = c < 0 ? std::min(dk + sk, 255) : 255 - std::max(dd - T(sk * c), 0);
          break;
        case 10:
          if (c < 0)
            r = ss == 0 ? 0 : 255 - std::min(255 * dd / ss, 255);
          else if (ss != 0)
            r = 255 - std::min(dd + (255 - ss) * c * dd / (255 * ss), 255);
          else
            r = 255 - (dd + (255 - dd) * c / 255);
          break;
        case 26:
          r = c < 0 ? 255 - T(dd * sk) : 255 - T(dd * 255 + (T(dd * sk) - dd) * c);
          break;
        case 9:
          // A covered span blends in light, a covered row in ink. The division remainder is lost
          // on opposite sides, so the results can differ and need separate formulas.
          if (span && c >= 0)
            r = 255 - T(dd * 255 + (T(dd * ss) - dd) * c);
          else
            r = Byte8(28, dk, sk, c);
          break;
        case 28:
          // Screen on light is multiply on ink, so codes 9 and 28 trade formulas.
          r = Byte8(9, dk, sk, c);
          break;
        default:
          r = Byte8(code, dk, sk, c);
      }
      d[k] = static_cast<std::uint8_t>(r);
    }
    return true;
  }
  if (model == Model::kLab) {
    if (code >= 13 && code <= 16) return false;
    if (code == 17) {
      d[0] = e[0];
      return true;
    }
    if (code == 9 || code == 28) {
      // The colour bytes have their middle at 128, and each half scales from its own end. With sk
      // = 128, dk = 100 stays 100, while dk = 200 gives 255 - 55 * 127 / 128 = 201.
      auto chroma = [](int dk, int sk) {
        return dk <= 127 ? dk * sk / 128 : 255 - (255 - dk) * (255 - sk) / 128;
      };
      const int r[3] = {code == 9 ? T(d[0] * s[0]) : 255 - T((255 - d[0]) * (255 - s[0])), chroma(d[1], s[1]),
                        chroma(d[2], s[2])};
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(c < 0 ? r[k] : Blend(d[k], r[k], c));
      return true;
    }
    if (code == 11 || code == 12) {
      // Lightness alone decides, and both comparisons are strict: a tie keeps the destination for
      // darken too, unlike in RGB and CMYK.
      if (code == 11 ? e[0] > d[0] : e[0] < d[0]) Copy(d, e, 3);
      return true;
    }
  } else {  // RGB
    auto largest = [](const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}); };
    if (code == 11 || code == 12) {
      if (code == 11 ? largest(d) < largest(e) : largest(d) >= largest(e)) Copy(d, e, 3);
      return true;
    }
    if (code == 13) {
      const int l = (largest(s) + std::min({s[0], s[1], s[2]})) / 2;
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<std::uint8_t>(c < 0 ? T(d[k] * l) : Blend(d[k], T(d[k] * l), c));
      return true;
    }
    if (code >= 14 && code <= 17) {
      RgbHsb(code, d, s, c);
      return true;
    }
  }
  for (int k = 0; k < n; ++k) d[k] = static_cast<std::uint8_t>(Byte8(code, d[k], s[k], c));
  return true;
}

class ByteModels : public KernelTest {};

// Runs a kernel over the whole buffer in one call, then applies the model to a copy pixel by
// pixel. Null slots are passed over here; the grids in kernel_tables_test.cpp fix which slots are
// null.
TEST_F(ByteModels, EveryCodeOfEveryLayoutFollowsTheModel) {
  const Case cases[] = {{Model::kGray, kImageGray8, 1},
                        {Model::kRgb, kImageRgb24, 3},
                        {Model::kCmyk, kImageCmyk32, 4},
                        {Model::kLab, kImageLab24, 3}};
  constexpr int kPixels = 300;
  std::mt19937 rng(5);
  for (bool vector : {false, true}) {
    vector ? UseVectorPath() : UsePlainPath();
    for (const Case& layout : cases) {
      const RopRowKernelPair* rows = FindRopRowKernels(layout.type, layout.bytes * 8);
      const RopSpanKernelPair* spans = FindRopSpanKernels(layout.type, layout.bytes * 8);
      const ROPROWARGS args = testing_rop::RowArgs(layout.bytes);
      for (int code = 0; code < kRopCodeCount; ++code) {
        for (int form = 0; form < 4; ++form) {
          const bool span = form >= 2, cover = form % 2 == 1;
          const std::vector<std::uint8_t> d0 = RandomBytes(rng, kPixels * layout.bytes);
          const std::vector<std::uint8_t> s0 = RandomBytes(rng, kPixels * layout.bytes);
          std::vector<std::uint8_t> cov = RandomBytes(rng, kPixels);
          cov[0] = 0, cov[1] = 255, cov[2] = 128;
          std::vector<std::uint8_t> got = d0, want = d0;
          // The same seed is set again before the model runs, so dissolve sees the same random
          // numbers on both sides.
          SeedRandom(code);
          bool supported = true;
          if (!span) {
            if (cover ? !rows[code].coverage : !rows[code].plain)
              supported = false;
            else if (cover)
              rows[code].coverage(args, kPixels, got.data(), s0.data(), cov.data());
            else
              rows[code].plain(args, kPixels, got.data(), s0.data());
          } else {
            const ROPSPANARGS sargs = testing_rop::SpanArgs(s0.data(), layout.bytes);
            if (cover ? !spans[code].coverage : !spans[code].solid)
              supported = false;
            else if (cover)
              spans[code].coverage(sargs, kPixels, got.data(), cov.data());
            else
              spans[code].solid(sargs, kPixels, got.data());
          }
          SeedRandom(code);
          for (int i = 0; i < kPixels && supported; ++i) {
            // A span has one colour, so the first pixel of s0 serves the whole run.
            const std::uint8_t* s = s0.data() + (span ? 0 : i * layout.bytes);
            const bool expected = ExpectedPixel(layout.model, span, code, want.data() + i * layout.bytes, s,
                                                cover ? cov[i] : -1);
            ASSERT_TRUE(expected) << "the model has no code " << code << " for layout " << layout.bytes;
          }
          if (supported) {
            ASSERT_EQ(got, want) << "type " << layout.type << " code " << code << (span ? " span" : " row")
                                 << (cover ? " coverage" : "") << (vector ? " vector" : " plain");
          }
        }
      }
    }
  }
}

// The division rule decides results where it is not rounding to nearest.
TEST_F(ByteModels, DivisionByTheTableIsNotRoundingToNearest) {
  // 128 / 255 is 0.502 and 1000 / 255 is 3.92; rounding to nearest would give 1 and 4.
  ASSERT_EQ(ModelDiv255(128), 0);
  ASSERT_EQ(ModelDiv255(1000), 3);
  for (int x = 0; x < kDiv255Entries; ++x) ASSERT_EQ(Div255Table()[x], ModelDiv255(x)) << x;
  const ROPROWARGS args = testing_rop::RowArgs(1);
  const RopRowKernelPair* grey = FindRopRowKernels(kImageGray8, 8);
  for (bool vector : {false, true}) {
    vector ? UseVectorPath() : UsePlainPath();
    // Copy with coverage 128 of 1 onto 0 is t[128]; multiply 128 by 1 is t[128]; 40 x 25 is
    // t[1000]. Eighteen of each, so the lanes see them too.
    std::vector<std::uint8_t> d(18, 0), s(18, 1), c(18, 128);
    grey[kRopCopy].coverage(args, 18, d.data(), s.data(), c.data());
    EXPECT_EQ(d, std::vector<std::uint8_t>(18, 0));
    d.assign(18, 128);
    grey[kRopMultiply].plain(args, 18, d.data(), s.data());
    EXPECT_EQ(d, std::vector<std::uint8_t>(18, 0));
    d.assign(18, 40), s.assign(18, 25);
    grey[kRopMultiply].plain(args, 18, d.data(), s.data());
    EXPECT_EQ(d, std::vector<std::uint8_t>(18, 3));
  }
}

TEST_F(ByteModels, WholePixelChoicesAndTheirTies) {
  const ROPROWARGS args = testing_rop::RowArgs(3);
  const RopRowKernelPair* rgb = FindRopRowKernels(kImageRgb24, 24);
  const RopRowKernelPair* lab = FindRopRowKernels(kImageLab24, 24);
  struct Row {
    const RopRowKernelPair* table;
    int code;
    std::uint8_t d[3], s[3], want[3];
  };
  // Lighten keeps {10, 200, 10} against {150, 150, 150} because 200 exceeds 150, although two of
  // its bytes are smaller. The lightness row multiplies by (200 + 50) / 2 = 125. Lab multiply
  // scales 255 to 128 and takes 100 and 201 from the chroma rule.
  const Row rows[] = {
      {rgb, kRopLighten, {10, 200, 10}, {150, 150, 150}, {10, 200, 10}},
      {rgb, kRopDarken, {10, 200, 10}, {150, 150, 150}, {150, 150, 150}},
      {rgb, kRopLighten, {200, 0, 0}, {0, 0, 200}, {200, 0, 0}},  // equal brightness keeps
      {rgb, kRopDarken, {200, 0, 0}, {0, 0, 200}, {0, 0, 200}},   // and darken takes
      {rgb, kRopMultiplyLightness, {255, 0, 255}, {200, 100, 50}, {125, 0, 125}},
      {rgb, kRopChannel0, {1, 2, 3}, {7, 8, 9}, {7, 2, 3}},
      {rgb, kRopChannel2, {1, 2, 3}, {7, 8, 9}, {1, 2, 9}},
      {rgb, kRopChannel3, {1, 2, 3}, {7, 8, 9}, {1, 2, 3}},
      {lab, kRopLighten, {100, 1, 2}, {100, 50, 60}, {100, 1, 2}},
      {lab, kRopDarken, {100, 1, 2}, {100, 50, 60}, {100, 1, 2}},
      {lab, kRopMultiply, {255, 100, 200}, {128, 128, 128}, {128, 100, 201}},
      {lab, kRopBrightness, {1, 2, 3}, {7, 8, 9}, {7, 2, 3}},
  };
  for (const Row& row : rows) {
    std::uint8_t d[3];
    std::memcpy(d, row.d, 3);
    row.table[row.code].plain(args, 1, d, row.s);
    EXPECT_EQ(std::vector<std::uint8_t>(d, d + 3), std::vector<std::uint8_t>(row.want, row.want + 3))
        << row.code;
  }
}

TEST_F(ByteModels, HueBlendsAlongTheShorterArcAndCodeFourteenSetsTheHueAtZeroCoverage) {
  const ROPROWARGS args = testing_rop::RowArgs(3);
  const RopRowKernelPair* rgb = FindRopRowKernels(kImageRgb24, 24);
  // Hue 350 and hue 10 (full saturation and brightness, bytes blue, green, red).
  std::uint8_t d[3] = {43, 0, 255}, s[3] = {0, 43, 255};
  ASSERT_EQ(Hsb(d).hue, 350);
  ASSERT_EQ(Hsb(s).hue, 10);
  const std::uint8_t half = 128, none = 0;
  rgb[kRopHue].coverage(args, 1, d, s, &half);
  EXPECT_EQ(Hsb(d).hue, 0);
  std::uint8_t grey_blue[3] = {200, 100, 100};
  // The pixel keeps its own saturation at zero coverage. It must not be a pure grey, which would
  // have no hue to read back.
  rgb[kRopHueSaturation].coverage(args, 1, grey_blue, s, &none);
  EXPECT_EQ(Hsb(grey_blue).hue, 10);
}

TEST_F(ByteModels, CmykLightValueRules) {
  const ROPROWARGS args = testing_rop::RowArgs(4);
  const RopRowKernelPair* cmyk = FindRopRowKernels(kImageCmyk32, 32);
  const RopSpanKernelPair* span = FindRopSpanKernels(kImageCmyk32, 32);
  struct Row {
    int code;
    std::uint8_t d[4], s[4], want[4];
  };
  // In the divide row, source ink 255 is zero light and gives ink 0, even where the destination
  // has no light. In the inverted multiply row, source ink 255 keeps the channel and ink 0 fills
  // it.
  const Row rows[] = {
      {kRopAdd, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}},
      {kRopAddMinus255, {200, 200, 200, 200}, {100, 100, 100, 100}, {255, 255, 255, 255}},
      {kRopDivide, {255, 0, 17, 255}, {255, 255, 255, 0}, {0, 0, 0, 255}},
      {kRopMultiplyInverted, {10, 20, 30, 40}, {255, 255, 0, 0}, {10, 20, 255, 255}},
      {kRopLighten, {0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {kRopDarken, {9, 9, 9, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},  // both brightness 0: a tie
      {kRopLighten, {9, 9, 9, 255}, {1, 2, 3, 255}, {9, 9, 9, 255}},
      {kRopMultiplyLightness, {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
      {kRopMultiplyLightness, {10, 20, 30, 40}, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {kRopChannel3, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 9}},
  };
  for (const Row& row : rows) {
    std::uint8_t d[4];
    std::memcpy(d, row.d, 4);
    cmyk[row.code].plain(args, 1, d, row.s);
    EXPECT_EQ(std::vector<std::uint8_t>(d, d + 4), std::vector<std::uint8_t>(row.want, row.want + 4))
        << row.code;
  }
  // On full ink the product is 255 * 128 / 255 = 128; the screen formula applied to the stored
  // bytes would give 255.
  std::uint8_t d[4] = {255, 255, 255, 255};
  const std::uint8_t colour[4] = {128, 128, 128, 128};
  span[kRopScreen].solid(testing_rop::SpanArgs(colour, 4), 1, d);
  EXPECT_EQ(std::vector<std::uint8_t>(d, d + 4), std::vector<std::uint8_t>(4, 128));
}

// Dissolve takes the source with probability (c + 1) / 256: even zero coverage takes about
// one pixel in 256.
TEST_F(ByteModels, DissolveAtZeroCoverageStillTakesSomePixels) {
  const ROPROWARGS args = testing_rop::RowArgs(1);
  constexpr int kPixels = 256 * 64;
  std::vector<std::uint8_t> d(kPixels, 0), s(kPixels, 1), c(kPixels, 0);
  FindRopRowKernels(kImageGray8, 8)[kRopDissolve].coverage(args, kPixels, d.data(), s.data(), c.data());
  const auto taken = std::count(d.begin(), d.end(), 1);
  // 16384 pixels at 1 in 256 average 64 with a standard deviation near 8, so the bounds lie four
  // or more deviations away.
  EXPECT_GT(taken, 64 / 2);
  EXPECT_LT(taken, 64 * 2);
}

}  // namespace
}  // namespace rip
