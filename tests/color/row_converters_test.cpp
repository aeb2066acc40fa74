// The blit conversion table against the grid of working types, and the converters against
// per-pixel formulas.
#include "color/row_converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "color/byte_rows.h"
#include "rip/library.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

class RowConvertersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(RIPInitialize(), 1u); }
  static void TearDownTestSuite() { RIPShutdown(); }
  std::mt19937 rng{11};
};

TEST_F(RowConvertersTest, WorkingTypesFollowTheGrid) {
  // Rows: source class, columns: destination class, in the order of the classes.
  constexpr int kGrid[9][9] = {
      {1, 5, 1, 5, 1, 1, 1, 1, 1}, {1, 5, 3, 5, 1, 1, 1, 1, 3}, {1, 5, 1, 5, 1, 1, 1, 1, 3},
      {1, 5, 1, 5, 1, 1, 1, 1, 1}, {1, 5, 1, 5, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 3, 1, 1, 1, 1, 1, 1}};
  constexpr int kBits[9] = {24, 8, 32, 1, 8, 24, 48, 16, 64};
  for (int s = 0; s < 9; ++s) {
    for (int d = 0; d < 9; ++d) {
      const BLITCONVERSION& r = FindBlitConversion(PixelFamily(s), PixelFamily(d));
      SCOPED_TRACE(::testing::Message() << "source " << s << " destination " << d);
      EXPECT_EQ(r.working_type, kGrid[s][d]);
      const bool plain_pair = (s == 0 && d == 0) || (s == 1 && d == 1);
      EXPECT_EQ(r.destination_bits, plain_pair ? 0 : kBits[d]);
      const int wbits = kGrid[s][d] == 5 ? 8 : kGrid[s][d] == 3 ? 32 : 24;
      EXPECT_EQ(r.working_bits, plain_pair ? 0 : wbits);
      // A class that is the working type's own needs no converter, any other needs one.
      const std::optional<PixelFamily> working_family = BlitFamily(kGrid[s][d]);
      if (!plain_pair) {
        EXPECT_EQ(r.source_to_working == nullptr, PixelFamily(s) == working_family);
        EXPECT_EQ(r.destination_to_working == nullptr, PixelFamily(d) == working_family);
        EXPECT_EQ(r.working_to_destination == nullptr, PixelFamily(d) == working_family);
      }
    }
  }
  EXPECT_EQ(FindBlitConversion(PixelFamily::kGray, PixelFamily::kCmyk).source_to_working,
            &ConvertRowGray8ToCmyk32);
  EXPECT_EQ(FindBlitConversion(PixelFamily::kRgb, PixelFamily::kCmyk).destination_to_working,
            &ConvertRowCmyk32ToRgb24);
  EXPECT_EQ(FindBlitConversion(PixelFamily::kLab, PixelFamily::kGray).working_to_destination,
            &ConvertRowRgb24ToGray8);
  EXPECT_EQ(BlitFamily(kImagePalettedShared8), std::nullopt);
  EXPECT_EQ(BlitFamily(kImageValue32), std::nullopt);
  EXPECT_EQ(BlitFamily(kImageSoftMask8), PixelFamily::kGray);
  // The classes the blit names: the families' places in the table.
  _rimage image{};
  for (const auto& [type, number] : {std::pair{kImageRgb24, 0},
                                     {kImageSoftMask8, 1},
                                     {kImageCmyk32, 2},
                                     {kImageBlackWhite1, 3},
                                     {kImagePaletted, 4},
                                     {kImageLab24, 5},
                                     {kImageRgb48, 6},
                                     {kImageGray16, 7},
                                     {kImageCmyk64, 8},
                                     {kImagePalettedShared8, -1},
                                     {kImageFloat32, -1},
                                     {kImageValue32, -1}}) {
    image.type = type;
    EXPECT_EQ(BlitTypeClass(&image), number) << type;
  }
  EXPECT_EQ(BlitTypeClass(nullptr), -1);
}

struct PlainCase {
  const char* name;
  RowConverter convert;
  int in_bytes, out_bytes;  // a pixel
  void (*model)(const std::uint8_t* in, std::uint8_t* out);
};

int Gray(const std::uint8_t* p) { return (3 * p[2] + 6 * p[1] + p[0]) * 3277 / 32768; }

const PlainCase kPlainCases[] = {
    {"rgb to grey", ConvertRowRgb24ToGray8, 3, 1,
     [](const std::uint8_t* i, std::uint8_t* o) { o[0] = std::uint8_t(Gray(i)); }},
    {"grey to rgb", ConvertRowGray8ToRgb24, 1, 3,
     [](const std::uint8_t* i, std::uint8_t* o) { o[0] = o[1] = o[2] = i[0]; }},
    {"rgb to rgb48", ConvertRowRgb24ToRgb48, 3, 6,
     [](const std::uint8_t* i, std::uint8_t* o) {
       for (int c = 0; c < 3; ++c) o[2 * c] = o[2 * c + 1] = i[c];
     }},
    {"rgb48 to rgb", ConvertRowRgb48ToRgb24, 6, 3,
     [](const std::uint8_t* i, std::uint8_t* o) {
       for (int c = 0; c < 3; ++c) o[c] = i[2 * c + 1];
     }},
    {"rgb to grey16", ConvertRowRgb24ToGray16, 3, 2,
     [](const std::uint8_t* i, std::uint8_t* o) { o[0] = o[1] = std::uint8_t(Gray(i)); }},
    {"grey16 to rgb", ConvertRowGray16ToRgb24, 2, 3,
     [](const std::uint8_t* i, std::uint8_t* o) { o[0] = o[1] = o[2] = i[1]; }},
    {"cmyk to 4x16", ConvertRowCmyk32To4x16, 4, 8,
     [](const std::uint8_t* i, std::uint8_t* o) {
       for (int c = 0; c < 4; ++c) o[2 * c] = o[2 * c + 1] = i[c];
     }},
    {"4x16 to cmyk", ConvertRow4x16ToCmyk32, 8, 4,
     [](const std::uint8_t* i, std::uint8_t* o) {
       for (int c = 0; c < 4; ++c) o[c] = i[2 * c + 1];
     }},
};

// Rows of 0 to 300 pixels at every start alignment against the model, and the
// byte after the row untouched.
TEST_F(RowConvertersTest, ByteConvertersMatchTheirFormula) {
  for (const PlainCase& c : kPlainCases) {
    SCOPED_TRACE(c.name);
    {
      for (int count : {0, 1, 15, 16, 17, 31, 33, 70, 300}) {
        for (int align = 0; align < 4; ++align) {
          const Bytes in = Random(rng, std::size_t(count) * c.in_bytes + align);
          Bytes out(std::size_t(count) * c.out_bytes + align + 1, 0x5A), want = out;
          c.convert(nullptr, count, out.data() + align, in.data() + align);
          for (int i = 0; i < count; ++i)
            c.model(in.data() + align + std::size_t(i) * c.in_bytes,
                    want.data() + align + std::size_t(i) * c.out_bytes);
          ASSERT_EQ(out, want) << "count " << count << " align " << align;
        }
      }
    }
  }
}

// The lanes of each processor path, with their stores into the caches and past them, against
// the plain loops: rows of every length up to a few groups of lanes, at every start alignment of
// a streamed store, and the bytes after the row untouched.
TEST_F(RowConvertersTest, ByteRowsOfEachProcessorPathMatchThePlainLoops) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
  const ByteRowTable& plain = ByteRowsFor(SimdLevel::kPlain);
  EXPECT_EQ(plain.streamed, &plain);
  for (const ByteRowTable* lanes : {&ByteRowsFor(SimdLevel::kAvx2), ByteRowsFor(SimdLevel::kAvx2).streamed}) {
    SCOPED_TRACE(lanes->order_stores ? "streamed" : "cached");
    struct Loop {
      const char* name;
      ByteRowFn plain, lanes;
      int in_bytes, out_bytes;  // a sample
    };
    const Loop loops[] = {{"rgb to grey", plain.rgb24_to_gray8, lanes->rgb24_to_gray8, 3, 1},
                          {"grey to rgb", plain.gray8_to_rgb24, lanes->gray8_to_rgb24, 1, 3},
                          {"widen", plain.widen_bytes, lanes->widen_bytes, 1, 2},
                          {"high bytes", plain.high_bytes, lanes->high_bytes, 2, 1},
                          {"rgb to grey 16", plain.rgb24_to_gray16, lanes->rgb24_to_gray16, 3, 2},
                          {"rgb 48 to grey", plain.rgb48_to_gray8, lanes->rgb48_to_gray8, 6, 1},
                          {"rgb 48 to grey 16", plain.rgb48_to_gray16, lanes->rgb48_to_gray16, 6, 2},
                          {"grey to rgb 48", plain.gray8_to_rgb48, lanes->gray8_to_rgb48, 1, 6},
                          {"grey 16 to rgb 48", plain.gray16_to_rgb48, lanes->gray16_to_rgb48, 2, 6}};
    for (const Loop& loop : loops) {
      SCOPED_TRACE(loop.name);
      for (std::uint32_t count = 0; count <= 140; ++count) {
        const std::size_t align = count % 37;
        const Bytes in = Random(rng, count * loop.in_bytes + align);
        Bytes want(count * loop.out_bytes + align + 8, 0x5A), got = want;
        loop.plain(count, want.data() + align, in.data() + align);
        loop.lanes(count, got.data() + align, in.data() + align);
        if (lanes->order_stores) lanes->order_stores();
        ASSERT_EQ(got, want) << "count " << count;
      }
    }
  }
  const ByteRowTable& lanes = ByteRowsFor(SimdLevel::kAvx2);
  // Every colour once: the lanes' sums and multiplies-high against floor((3R + 6G + B) / 10)
  // and floor(257 (3R + 6G + B) / 10).
  Bytes all(3u << 24), grey(1u << 24), grey16(2u << 24);
  for (std::uint32_t c = 0; c < (1u << 24); ++c) std::memcpy(&all[3 * std::size_t{c}], &c, 3);
  lanes.rgb24_to_gray8(1u << 24, grey.data(), all.data());
  lanes.rgb24_to_gray16(1u << 24, grey16.data(), all.data());
  for (std::uint32_t c = 0; c < (1u << 24); ++c) {
    const std::uint32_t b = c & 255, g = c >> 8 & 255, r = c >> 16;
    ASSERT_EQ(grey[c], (3 * r + 6 * g + b) / 10) << "colour " << c;
    ASSERT_EQ(grey16[2 * c] | grey16[2 * c + 1] << 8, (3 * r + 6 * g + b) * 257 / 10) << "colour " << c;
  }
  // RGB 48: the grey of the high bytes for every colour of them, a red at a time under low bytes
  // of all ones; and the 16-bit grey depends only on the sum 3R + 6G + B, so one colour of each
  // sum from 0 to 655350 covers it: green takes what it can, then red, then blue.
  Bytes words(6u << 16), grey8(1u << 16);
  for (std::uint32_t r = 0; r < 256; ++r) {
    for (std::uint32_t c = 0; c < (1u << 16); ++c) {
      const std::uint8_t pixel[6] = {0xFF, std::uint8_t(c), 0xFF, std::uint8_t(c >> 8),
                                     0xFF, std::uint8_t(r)};
      std::memcpy(&words[6 * std::size_t{c}], pixel, 6);
    }
    lanes.rgb48_to_gray8(1u << 16, grey8.data(), words.data());
    for (std::uint32_t c = 0; c < (1u << 16); ++c)
      ASSERT_EQ(grey8[c], (3 * r + 6 * (c >> 8) + (c & 255)) / 10) << "red " << r << " colour " << c;
  }
  constexpr std::uint32_t kSums = 655351;
  Bytes sums(6 * std::size_t{kSums}), grey_of_sums(2 * std::size_t{kSums});
  for (std::uint32_t sum = 0; sum < kSums; ++sum) {
    const std::uint32_t g = std::min(sum / 6, 65535u), r = std::min((sum - 6 * g) / 3, 65535u);
    const std::uint32_t b = sum - 6 * g - 3 * r;
    const std::uint16_t pixel[3] = {std::uint16_t(b), std::uint16_t(g), std::uint16_t(r)};
    std::memcpy(&sums[6 * std::size_t{sum}], pixel, 6);
  }
  lanes.rgb48_to_gray16(kSums, grey_of_sums.data(), sums.data());
  for (std::uint32_t sum = 0; sum < kSums; ++sum)
    ASSERT_EQ(grey_of_sums[2 * sum] | grey_of_sums[2 * sum + 1] << 8, sum / 10) << "sum " << sum;
}

// The threshold row of each table against the formula: every byte value under every threshold,
// then rows of every length across a few registers at every start within one, with the bytes
// around the row untouched.
TEST_F(RowConvertersTest, ThresholdRowsOfEachPathMatchTheFormula) {
  std::vector<const ByteRowTable*> tables = {&ByteRowsFor(SimdLevel::kPlain)};
  if (__builtin_cpu_supports("avx2")) {
    tables.push_back(&ByteRowsFor(SimdLevel::kAvx2));
    tables.push_back(ByteRowsFor(SimdLevel::kAvx2).streamed);
  }
  tables.push_back(&ActiveByteRows());
  for (const ByteRowTable* table : tables) {
    for (int t = 0; t < 256; ++t) {
      Bytes row(256);
      for (int b = 0; b < 256; ++b) row[b] = static_cast<std::uint8_t>(b);
      table->threshold_bytes(256, row.data(), static_cast<std::uint8_t>(t));
      for (int b = 0; b < 256; ++b) ASSERT_EQ(row[b], b >= t ? 255 : 0) << "byte " << b << " threshold " << t;
    }
    for (std::uint32_t count = 0; count <= 200; ++count) {
      const std::size_t align = count % 33;
      const std::uint8_t t = static_cast<std::uint8_t>(rng());
      const Bytes in = Random(rng, align + count + 40);
      Bytes want = in, got = in;
      for (std::size_t i = align; i < align + count; ++i) want[i] = in[i] >= t ? 255 : 0;
      table->threshold_bytes(count, got.data() + align, t);
      ASSERT_EQ(got, want) << "count " << count << " threshold " << int(t);
    }
  }
}

TEST_F(RowConvertersTest, GrayOfPrimaries) {
  const std::uint8_t rgb[] = {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};
  std::uint8_t gray[4];
  ConvertRowRgb24ToGray8(nullptr, 4, gray, rgb);
  EXPECT_EQ(gray[0], 255);
  EXPECT_EQ(gray[1], 76);
  EXPECT_EQ(gray[2], 153);
  EXPECT_EQ(gray[3], 25);
}

// The CMYK and Lab converters need no context from the host: the default serves. A
// four-channel row read as RGB is converted through CMYK, never left as it was.
TEST_F(RowConvertersTest, ColourManagedConvertersWorkWithoutAHostContext) {
  const std::uint8_t rgb[] = {0, 0, 0, 255, 255, 255, 10, 200, 30};
  std::uint8_t cmyk[12], back[9], four[24], from_four[9] = {};
  ConvertRowRgb24ToCmyk32(nullptr, 3, cmyk, rgb);
  EXPECT_EQ(cmyk[3], 255);  // black is all black ink
  EXPECT_EQ(cmyk[4] + cmyk[5] + cmyk[6] + cmyk[7], 0);
  ConvertRowCmyk32ToRgb24(nullptr, 3, back, cmyk);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], rgb[i], 1);
  ConvertRowRgb24To4x16(nullptr, 3, four, rgb);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(four[2 * i], four[2 * i + 1]);
  ConvertRow4x16ToRgb24(nullptr, 3, from_four, four);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(from_four[i], back[i]);

  const std::uint8_t gray[] = {0, 128, 255};
  std::uint8_t from_gray[12], to_gray[3];
  ConvertRowGray8ToCmyk32(nullptr, 3, from_gray, gray);
  ConvertRowCmyk32ToGray8(nullptr, 3, to_gray, from_gray);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(to_gray[i], gray[i], 1);

  std::uint8_t lab[9], rgb_again[9];
  ConvertRowRgb24ToLab24(nullptr, 3, lab, rgb);
  ConvertRowLab24ToRgb24(nullptr, 3, rgb_again, lab);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(rgb_again[i], rgb[i], 5);  // 8-bit Lab is coarse
}

TEST_F(RowConvertersTest, OneBitConvertersHonourTheBitOffsets) {
  ROWCONVERTSTATE state{};
  state.input_bit_offset = 3;
  state.output_bit_offset = 5;
  const std::uint8_t bits[] = {0x16, 0x80};  // from bit 3: 1 0 1 1
  std::uint8_t gray[4];
  ConvertRowMono1ToGray8(&state, 4, gray, bits);
  EXPECT_EQ(gray[0], 255);
  EXPECT_EQ(gray[1], 0);
  EXPECT_EQ(gray[2], 255);
  EXPECT_EQ(gray[3], 255);
  std::uint8_t out[2] = {0, 0xFF};
  ConvertRowGray8ToMono1(&state, 4, out, gray);
  EXPECT_EQ(out[0], 0x05);  // 1 0 1 in bits 5 to 7
  EXPECT_EQ(out[1], 0xFF);  // the fourth pixel set, the rest kept
}

}  // namespace
}  // namespace rip
