// The colour layer against double-precision models of the published formulas, written out
// here, over every 8-bit RGB colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rip/color_info.h"

namespace {

// Nearest integer, a half going up. The margin absorbs the rounding of the double
// arithmetic, far below the distance of any other fraction these formulas produce.
int Round(double x) { return static_cast<int>(std::floor(x + 0.5 + 1e-9)); }

// Components are stored blue, green, red. Everything else in the record is zeroed, which lets the
// tests below compare whole records with memcmp.
CLR_COLORSPEC Rgb(int r, int g, int b) {
  CLR_COLORSPEC s{};
  s.model = kColorModelRgb;
  s.format = kColorSpecFormat;
  s.components.bytes[0] = static_cast<uint8_t>(b);
  s.components.bytes[1] = static_cast<uint8_t>(g);
  s.components.bytes[2] = static_cast<uint8_t>(r);
  return s;
}

// Takes the bytes in the model's own storage order, so an RGB colour would have to be passed blue
// first. Values outside 0 to 255 would wrap in the cast.
CLR_COLORSPEC Spec(COLORMODEL model, std::array<int, 4> bytes) {
  CLR_COLORSPEC s{};
  s.model = model;
  s.format = kColorSpecFormat;
  for (int i = 0; i < 4; ++i) s.components.bytes[i] = static_cast<uint8_t>(bytes[i]);
  return s;
}

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
// value. After a failed conversion the test goes on with whatever `out` holds.
CLR_COLORSPEC To(uint32_t model, const CLR_COLORSPEC& in) {
  CLR_COLORSPEC out{};
  EXPECT_TRUE(WClrConvert::ConvertToModel(&out, model, &in, nullptr));
  return out;
}

// The colour of an RGB record; a record of another model answers an impossible colour.
std::array<int, 3> RgbOf(const CLR_COLORSPEC& s) {
  // No expected colour has a negative channel, so a result in the wrong model fails the comparison
  // instead of passing by its bytes.
  if (s.model != kColorModelRgb) return {-1, -1, -1};
  return {s.components.bytes[2], s.components.bytes[1], s.components.bytes[0]};
}

// The weights add up to 1, so a grey v comes out as v.
int GrayModel(int r, int g, int b) { return Round(0.299 * r + 0.587 * g + 0.114 * b); }

std::array<int, 3> HsbModel(int r, int g, int b) {
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  const double d = max - min;
  double h = 0;
  if (d > 0) {
    // When two channels share the maximum, either branch gives the same hue: for (255, 255, 0) red
    // gives 60 * 255 / 255 = 60 and green 120 - 60 = 60.
    if (max == r) {
      h = 60.0 * (g - b) / d;
      if (h < 0) h += 360.0;
    } else if (max == g) {
      h = 120.0 + 60.0 * (b - r) / d;
    } else {
      h = 240.0 + 60.0 * (r - g) / d;
    }
  }
  // Rounding can reach 360, which has to wrap: (255, 0, 1) has hue 359.76, rounded to 360 and
  // stored as 0. Black has no saturation to divide out, so it gets 0.
  return {Round(h) % 360, max == 0 ? 0 : Round(255.0 * d / max), max};
}

// Expects a hue from 0 to 359. For hue 210 with s and v at 255, c is 255, x is 127.5 and m is 0;
// sector 3 puts x in green and c in blue, giving (0, 128, 255).
std::array<int, 3> HsbToRgbModel(int hue, int s, int v) {
  const double c = v * s / 255.0;
  const double hp = hue / 60.0;
  const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  const double m = v - c;
  double r1 = 0, g1 = 0, b1 = 0;
  switch (hue / 60) {
    case 0:
      r1 = c, g1 = x;
      break;
    case 1:
      r1 = x, g1 = c;
      break;
    case 2:
      g1 = c, b1 = x;
      break;
    case 3:
      g1 = x, b1 = c;
      break;
    case 4:
      r1 = x, b1 = c;
      break;
    default:
      r1 = c, b1 = x;
      break;
  }
  return {Round(r1 + m), Round(g1 + m), Round(b1 + m)};
}

std::array<int, 4> CmykModel(int r, int g, int b) {
  const double rp = r / 255.0, gp = g / 255.0, bp = b / 255.0;
  const double k = 1.0 - std::max({rp, gp, bp});
  // Black would divide 0 by 0 below, so it is defined as black ink alone.
  if (k >= 1.0) return {0, 0, 0, 255};
  // For (100, 50, 25) k is 155 / 255, and the inks are 0, 127.5 rounded up to 128, 191.25 rounded
  // to 191, and black 155.
  return {Round(255.0 * (1.0 - rp - k) / (1.0 - k)), Round(255.0 * (1.0 - gp - k) / (1.0 - k)),
          Round(255.0 * (1.0 - bp - k) / (1.0 - k)), Round(255.0 * k)};
}

// Ink and black each let a share of the light through, and the shares multiply: ink 128 under
// black 155 leaves 127 * 100 / 255 = 49.8, so 50.
int CmykToRgbModel(int ink, int k) { return Round(255.0 * (1.0 - ink / 255.0) * (1.0 - k / 255.0)); }

// sRGB under D65.
const double kWhite[3] = {0.95047, 1.0, 1.08883};

double SrgbToLinear(int c) {
  const double v = c / 255.0;
  // The straight segment near black covers codes 0 to 10, as 10 / 255 = 0.0392 and 11 / 255 =
  // 0.0431.
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LabF(double t) {
  const double d = 6.0 / 29.0;
  // The cube root and the straight line meet at t = (6/29)^3, where both give 6/29, so the choice
  // at the boundary itself does not matter.
  return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
}

int Clamp255(int v) { return std::min(255, std::max(0, v)); }

std::array<int, 3> LabModel(const std::array<double, 256>& linear, int r, int g, int b) {
  const double lr = linear[r], lg = linear[g], lb = linear[b];
  // Each row of the matrix sums to its component of kWhite, so equal channels give equal fx, fy
  // and fz, and greys land on a = b = 128. `linear` holds SrgbToLinear for each code, which spares
  // three powers per colour.
  const double x = 0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb;
  const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
  const double z = 0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb;
  const double fx = LabF(x / kWhite[0]), fy = LabF(y / kWhite[1]), fz = LabF(z / kWhite[2]);
  return {Clamp255(Round((116.0 * fy - 16.0) * 255.0 / 100.0)), Clamp255(Round(500.0 * (fx - fy) + 128.0)),
          Clamp255(Round(200.0 * (fy - fz) + 128.0))};
}

std::array<int, 3> LabToRgbModel(int lb, int ab, int bb) {
  const double d = 6.0 / 29.0;
  // The inverse of LabF switches at 6/29, the value LabF takes at its own threshold.
  const auto finv = [d](double t) { return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0); };
  const double fy = (lb * 100.0 / 255.0 + 16.0) / 116.0;
  const double fx = fy + (ab - 128.0) / 500.0;
  const double fz = fy - (bb - 128.0) / 200.0;
  const double x = kWhite[0] * finv(fx), y = kWhite[1] * finv(fy), z = kWhite[2] * finv(fz);
  const double lin[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                         -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                         0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  std::array<int, 3> out{};
  for (int i = 0; i < 3; ++i) {
    // Many Lab codes lie outside sRGB and give light below 0 or above 1. Each channel is clipped
    // on its own, before the gamma curve, and the converter is expected to do likewise.
    const double c = std::min(1.0, std::max(0.0, lin[i]));
    out[i] = Clamp255(Round(255.0 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055)));
  }
  return out;
}

// Runs `check(a, b, c)` for every a below `first_count` and b, c below 256, on a few threads,
// and answers the first failures it met.
std::vector<std::string> ForAll(int first_count, const std::function<std::string(int, int, int)>& check) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const int stride = 7;  // the sanitizers' builds take every seventh plane of the cube
#else
  const int stride = 1;
#endif
  // hardware_concurrency may answer 0 when the count is unknown; the clamp turns that into one
  // thread.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  // One list per thread, created before any thread starts, so the workers need no lock.
  std::vector<std::vector<std::string>> failures(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop changes it while the workers run. The references
    // stay valid since the threads are joined before this function returns.
    workers.emplace_back([&, t] {
      // The planes are dealt out in turn: with four threads and stride 1, thread 1 takes 1, 5, 9
      // and so on, and no plane is visited twice.
      for (int a = t * stride; a < first_count; a += threads * stride)
        for (int b = 0; b < 256; ++b)
          for (int c = 0; c < 256 && failures[t].size() < 5; ++c) {
            // Called from several threads at once, so `check` reports through its string and
            // should only read what it captures.
            std::string failure = check(a, b, c);
            if (!failure.empty())
              failures[t].push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
                                    ": " + failure);
          }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::vector<std::string> all;
  // Joined in thread order, each list holding at most five, so the first failure shown need not be
  // the lowest colour.
  for (const auto& list : failures) all.insert(all.end(), list.begin(), list.end());
  return all;
}

TEST(ClrConvert, EveryRgbColourMatchesTheModels) {
  std::array<double, 256> linear{};
  for (int c = 0; c < 256; ++c) linear[c] = SrgbToLinear(c);
  const auto failures = ForAll(256, [&](int r, int g, int b) -> std::string {
    const CLR_COLORSPEC in = Rgb(r, g, b);
    CLR_COLORSPEC out;
    std::string wrong;
    const int gray = GrayModel(r, g, b);

    WClrConvert::ConvertToModel(&out, kColorModelGray, &in, nullptr);
    // Compares the full 32-bit value, so the bytes beside the grey level must be 0.
    if (out.model != kColorModelGray || out.components.value != uint32_t(gray)) wrong += " grey";
    WClrConvert::ConvertToModel(&out, kColorModelBlackWhite, &in, nullptr);
    // The threshold applies to the rounded grey: (127, 127, 132) weighs 127.57, becomes 128 and
    // counts as white.
    if (out.components.value != (gray >= 128 ? 0xFFFFFFFFu : 0u)) wrong += " black-and-white";

    WClrConvert::ConvertRGBToHSB(&out, &in);
    const auto hsb = HsbModel(r, g, b);
    if (out.model != kColorModelHsb || out.components.hsb.hue != hsb[0] ||
        out.components.hsb.saturation != hsb[1] || out.components.hsb.brightness != hsb[2])
      wrong += " hsb";

    WClrConvert::ConvertToModel(&out, kColorModelCmyk, &in, nullptr);
    const auto cmyk = CmykModel(r, g, b);
    for (int i = 0; i < 4; ++i)
      if (out.model != kColorModelCmyk || out.components.bytes[i] != cmyk[i]) wrong += " cmyk";

    WClrConvert::ConvertToModel(&out, kColorModelLab, &in, nullptr);
    const auto lab = LabModel(linear, r, g, b);
    for (int i = 0; i < 3; ++i)
      if (out.model != kColorModelLab || out.components.bytes[i] != lab[i]) wrong += " lab";

    WClrConvert::ConvertToModel(&out, kColorModelRgb48, &in, nullptr);
    CLR_COLORSPEC back;
    WClrConvert::ConvertToModel(&back, kColorModelRgb, &out, nullptr);
    // Multiplying by 257 repeats the byte in both halves of the word, so 255 becomes 65535. The
    // memcmp spans the whole record, so the way back to 8 bits must also clear rgb48_blue.
    if (out.rgb48_blue != b * 257 || out.components.words[0] != g * 257 ||
        out.components.words[1] != r * 257 || std::memcmp(&back, &in, sizeof in) != 0)
      wrong += " 16-bit";
    return wrong;
  });
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(ClrConvert, EveryHsbAndLabCodeMatchesTheModels) {
  // The first coordinate is the hue, hence 360 planes instead of 256.
  const auto hsb_failures = ForAll(360, [](int hue, int s, int v) -> std::string {
    CLR_COLORSPEC in{};
    in.model = kColorModelHsb;
    in.format = kColorSpecFormat;
    in.components.hsb = {static_cast<uint16_t>(hue), static_cast<uint8_t>(s), static_cast<uint8_t>(v)};
    CLR_COLORSPEC out;
    WClrConvert::ConvertHSBToRGB(&out, &in);
    return RgbOf(out) == HsbToRgbModel(hue, s, v) ? "" : "hsb";
  });
  EXPECT_TRUE(hsb_failures.empty()) << hsb_failures.front();
  const auto lab_failures = ForAll(256, [](int l, int a, int b) -> std::string {
    const CLR_COLORSPEC in = Spec(kColorModelLab, {l, a, b, 0});
    CLR_COLORSPEC out;
    WClrConvert::ConvertLAB255ToRGB(&out, &in, nullptr);
    return RgbOf(out) == LabToRgbModel(l, a, b) ? "" : "lab";
  });
  EXPECT_TRUE(lab_failures.empty()) << lab_failures.front();
}

TEST(ClrConvert, CmykInksMatchTheModel) {
  for (int ink = 0; ink < 256; ++ink)
    for (int k = 0; k < 256; ++k) {
      // The factor 7 is odd, so ink * 7 modulo 256 takes each value once as ink runs through 0 to
      // 255, and so does 255 - ink. All three channels therefore meet every pair of ink and black.
      const int m = 255 - ink, y = (ink * 7) & 0xFF;
      const CLR_COLORSPEC in = Spec(kColorModelCmyk, {ink, m, y, k});
      CLR_COLORSPEC out;
      WClrConvert::ConvertCMYK255ToRGB(&out, &in, nullptr);
      const std::array<int, 3> expected = {CmykToRgbModel(ink, k), CmykToRgbModel(m, k),
                                           CmykToRgbModel(y, k)};
      ASSERT_EQ(RgbOf(out), expected) << ink << "," << k;
    }
  // Model 2 holds the inks in percent: 100 % black is black, 50 % cyan is half the red.
  EXPECT_EQ(RgbOf(To(kColorModelRgb, Spec(kColorModelFourChannel, {0, 0, 0, 100}))),
            (std::array<int, 3>{0, 0, 0}));
  // The red is 127, not 128: half of 255 is 127.5, which makes an 8-bit ink of 128 and leaves 255
  // - 128.
  EXPECT_EQ(RgbOf(To(kColorModelRgb, Spec(kColorModelFourChannel, {50, 0, 0, 0}))),
            (std::array<int, 3>{127, 255, 255}));
  const CLR_COLORSPEC percent = To(kColorModelFourChannel, Rgb(0, 255, 255));
  EXPECT_EQ(percent.components.bytes[0], 100);
  EXPECT_EQ(percent.components.bytes[3], 0);
}

TEST(ClrConvert, GraysAndPrimariesSurviveRoundTrips) {
  std::vector<std::array<int, 3>> colours = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                             {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
  for (int v = 0; v < 256; ++v) colours.push_back({v, v, v});
  for (const auto& [r, g, b] : colours) {
    const CLR_COLORSPEC in = Rgb(r, g, b);
    const bool grey = r == g && g == b;
    for (COLORMODEL model :
         {kColorModelHsb, kColorModelCmyk, kColorModelGray, kColorModelRgb48, kColorModelGray16}) {
      // The grey models keep no hue, so only colours with equal channels can come back from them.
      if (!grey && (model == kColorModelGray || model == kColorModelGray16)) continue;
      const CLR_COLORSPEC back = To(kColorModelRgb, To(model, in));
      EXPECT_EQ(std::memcmp(&back, &in, sizeof in), 0) << r << "," << g << "," << b << " through " << model;
    }
  }
  // Lab keeps L in 256 steps, too coarse for the darkest greys, which come back one level
  // off at most. (Its whole a and b steps are coarser still at the corners of the RGB cube,
  // so the primaries are not asked to come back at all.)
  for (int v = 0; v < 256; ++v) {
    const auto back = RgbOf(To(kColorModelRgb, To(kColorModelLab, Rgb(v, v, v))));
    // The level may drift, but a grey has to stay neutral, with its three channels exactly equal.
    EXPECT_TRUE(back[0] == back[1] && back[1] == back[2]) << v;
    EXPECT_LE(std::abs(back[0] - v), 1) << v;
  }
}

TEST(ClrConvert, RecordsHaveTheSharedLayout) {
  // Blue (0, 128, 255): hue 240 - 60 * 128 / 255 = 209.9, full saturation and brightness.
  const CLR_COLORSPEC in = Rgb(0, 128, 255);
  CLR_COLORSPEC out;
  ASSERT_TRUE(WClrConvert::ConvertRGBToHSB(&out, &in));
  uint8_t bytes[12];
  std::memcpy(bytes, &out, sizeof bytes);
  // The hue is a 16-bit field stored low byte first, so 210 is followed by 0, then saturation and
  // brightness. `out` was not initialised, so the conversion itself has to write the zero bytes.
  const uint8_t expected[12] = {kColorModelHsb, 0, kColorSpecFormat, 0, 0, 0, 0, 0, 210, 0, 255, 255};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

  // 48-bit RGB keeps blue in bytes 6 and 7; 16-bit grey from it takes the grey formula on the
  // 16-bit values.
  const CLR_COLORSPEC wide = To(kColorModelRgb48, Rgb(1, 2, 3));
  std::memcpy(bytes, &wide, sizeof bytes);
  const uint8_t wide_bytes[12] = {kColorModelRgb48, 0, kColorSpecFormat, 0, 0, 0, 3, 3, 2, 2, 1, 1};
  EXPECT_EQ(std::memcmp(bytes, wide_bytes, sizeof bytes), 0);
  CLR_COLORSPEC deep{};
  deep.model = kColorModelRgb48;
  deep.rgb48_blue = 1000;
  deep.components.words[0] = 30000;
  deep.components.words[1] = 65535;
  // 19594.965 + 17610 + 114 = 37318.965, so 37319. The sample values are not multiples of 257, so
  // a detour through 8 bits would lose part of them.
  EXPECT_EQ(To(kColorModelGray16, deep).components.words[0],
            Round(0.299 * 65535 + 0.587 * 30000 + 0.114 * 1000));
  const CLR_COLORSPEC grey16 = To(kColorModelRgb48, To(kColorModelGray16, deep));
  // Grey spreads to all channels, and blue lies in a field apart from the other two, so it is
  // compared with red here.
  EXPECT_EQ(grey16.rgb48_blue, grey16.components.words[1]);

  // A conversion into its own record, and a palette index, which converts only to itself.
  CLR_COLORSPEC same = Rgb(10, 20, 30);
  ASSERT_TRUE(WClrConvert::ConvertToModel(&same, kColorModelCmyk, &same, nullptr));
  EXPECT_EQ(same.model, kColorModelCmyk);
  CLR_COLORSPEC index{};
  index.model = kColorModelPaletteIndex;
  index.components.words[0] = 77;
  EXPECT_EQ(To(kColorModelPaletteIndex, index).components.words[0], 77);
}

}  // namespace
