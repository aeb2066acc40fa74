// The 16-bit kernels against a model written from their definitions, the quirks that stored
// pictures depend on, and the two division approximations.
#include <algorithm>
#include <cstring>

#include "rop_fixture.h"

namespace rip {
namespace {

using testing_rop::KernelTest;
using testing_rop::RandomBytes;

// Unsigned, so that the product M * M = 4294836225 still fits in 32 bits.
constexpr std::uint32_t M = 65535;

std::uint32_t Div255(std::uint32_t x) { return x / 255; }  // exact; FastDiv255 is held to it below
std::uint32_t Div65535(std::uint32_t x) { return x / 65535; }
// FastDiv255 may land one above the exact quotient, so putting Div255 here could change expected
// values. It is exact at multiples of 255, which makes c = 0 return d and c = 255 return r
// unchanged.
std::uint32_t B16(std::uint32_t d, std::uint32_t r, std::uint32_t c) {
  return FastDiv255(d * (255 - c) + r * c);
}

// Codes 0 and 18 have no case because the table test treats them as a copy of the first channel
// and does not come here for them.
std::uint32_t Plain16(int code, std::uint32_t d, std::uint32_t s) {
  switch (code) {
    case 1:
      return d & s;
    case 2:
      return d | s;
    case 3:
      return d ^ s;
    case 4:
      return d & ~s & M;
    case 5:
      return M - d;
    case 6:
      return M - s;
    case 7:
      return std::min(d + s, M);
    case 8:
      return d + s > M ? d + s - M : 0;
    case 9:
    case 13:
      return FastDiv65535(d * s);
    case 10:
      return s == 0 ? M : std::min(M * d / s, M);
    case 11:
      return std::max(d, s);
    case 12:
      return std::min(d, s);
    case 24:
      // Ordered before subtracting, since a negative unsigned difference would wrap.
      return d > s ? d - s : s - d;
    case 25:
      return d > s ? d - s : 0;
    case 26:
      return FastDiv65535(d * (M - s));
    case 28:
      return M - FastDiv65535((M - d) * (M - s));
    case 29:
      // The split at 32768 keeps the doubled product within 32 bits: 2 * 32767 * 65535 =
      // 4294770690, below 4294967296.
      return d < 32768 ? FastDiv65535(2 * d * s) : M - FastDiv65535(2 * (M - d) * (M - s));
    case 30:
      // Zero for any input, so under coverage this code fades the channel toward 0.
      return 0;
    case 31:
      return s < 32768 ? FastDiv65535(2 * s * d) : M - FastDiv65535(2 * (M - s) * (M - d));
    case 33:
      // Past the first two checks d is at most 65534, so 65536 * d fits in 32 bits and the divisor
      // is at least 1.
      return d + s >= 65536 ? M : (d == 0 || s == 0) ? d : 65536 * d / (65536 - s);
    case 34: {
      const std::uint32_t dd = M - d, ss = M - s;
      return dd + ss >= 65536 ? 0 : (dd == 0 || ss == 0) ? d : M - 65536 * dd / (65536 - ss);
    }
    case 36:
      // The source counts by its high byte alone, as a weight between d and its inverse.
      return FastDiv255(d * (255 - (s >> 8)) + (M - d) * (s >> 8));
    default:
      return d;
  }
}

// Codes 7, 8, 24 and 25 scale their source term by coverage before combining it. Codes without a
// case blend toward the plain result, and divide is among them, unlike in the 8-bit model.
std::uint32_t Cover16(int code, std::uint32_t d, std::uint32_t s, std::uint32_t c) {
  switch (code) {
    case 7:
      return std::min(d + FastDiv255(s * c), M);
    case 8:
      return d > FastDiv255((M - s) * c) ? d - FastDiv255((M - s) * c) : 0;
    case 11:
      return std::max(d, B16(d, s, c));
    case 12:
      return std::min(d, B16(d, s, c));
    case 24:
      return d > FastDiv255(s * c) ? d - FastDiv255(s * c) : FastDiv255(s * c) - d;
    case 25:
      return d > FastDiv255(s * c) ? d - FastDiv255(s * c) : 0;
    case 27:
      return FastDiv255(d * c + s * (255 - c));
    default:
      return B16(d, Plain16(code, d, s), c);
  }
}

// memcpy allows p to be unaligned, as the odd offsets of the span test need from Put.
std::uint32_t Get(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Put(std::uint8_t* p, std::uint32_t v) {
  const std::uint16_t w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}

class Kernels16 : public KernelTest {};

TEST_F(Kernels16, ChannelTableFollowsTheModelForEveryPixelSize) {
  const RopRowKernelPair* table = Channel16RopRowKernels();
  std::mt19937 rng(4);
  constexpr int kPixels = 200;
  for (int pixel_bytes : {2, 6, 8, 4}) {
    ROPROWARGS args{};
    // Pixels lie 8 bytes apart at every size tried, so with smaller pixels the bytes between them
    // must stay unchanged; the comparison covers the whole buffer.
    args.source_step = args.destination_step = 8;
    // This field receives the pixel size in bytes. A size of 4 matches no channel layout: the
    // arithmetic codes then change nothing, while the copies still write one channel.
    args.channel_count = pixel_bytes;
    const int channels = pixel_bytes == 2 ? 1 : pixel_bytes == 6 ? 3 : pixel_bytes == 8 ? 4 : 0;
    for (int code = 0; code < kRopCodeCount; ++code) {
      if (code == kRopDissolve) continue;  // drawn at random; tested below
      for (bool cover : {false, true}) {
        const std::vector<std::uint8_t> d0 = RandomBytes(rng, kPixels * 8), s = RandomBytes(rng, kPixels * 8);
        std::vector<std::uint8_t> c = RandomBytes(rng, kPixels);
        c[0] = 0, c[1] = 255;
        std::vector<std::uint8_t> got = d0, want = d0;
        // No null check is needed: this table has no dash in its column of the row grid.
        if (cover)
          table[code].coverage(args, kPixels, got.data(), s.data(), c.data());
        else
          table[code].plain(args, kPixels, got.data(), s.data());
        // Both codes write the first channel alone, also in pixels of three or four channels.
        const bool copy = code == kRopCopy || code == kRopChannel0;
        const bool nothing = (code >= 14 && code <= 23 && code != 18) || code == 35 || (code == 27 && !cover);
        for (int i = 0; i < kPixels; ++i)
          for (int k = 0; k < (copy ? 1 : channels); ++k) {
            if (nothing) continue;
            std::uint8_t* w = want.data() + i * 8 + 2 * k;
            const std::uint32_t dv = Get(w), sv = Get(s.data() + i * 8 + 2 * k);
            Put(w, copy    ? (cover ? B16(dv, sv, c[i]) : sv)
                   : cover ? Cover16(code, dv, sv, c[i])
                           : Plain16(code, dv, sv));
          }
        ASSERT_EQ(got, want) << "code " << code << " pixel bytes " << pixel_bytes << " coverage " << cover;
      }
    }
  }
}

TEST_F(Kernels16, EdgeValuesOfTheirOwnRules) {
  struct Case {
    int code;
    std::uint32_t d, s, want;
  };
  // Dodge of 40000 by 100 is 65536 * 40000 / 65436 = 40061. Overlay is tried on both sides of its
  // switch at 32768. The exclusion source 0x80FF weighs 128, since its low byte is dropped.
  const Case cases[] = {
      {kRopColorDodge, 40000, 100, 40061},
      {kRopColorDodge, 0, 100, 0},
      {kRopColorDodge, 30000, 40000, M},
      {kRopColorBurn, M, 5, M},
      {kRopColorBurn, 1000, 0, 0},
      {kRopOverlay, 32767, 2, FastDiv65535(2 * 32767 * 2)},
      {kRopOverlay, 32768, 2, M - FastDiv65535(2u * 32767u * 65533u)},
      {kRopSoftLight, 12345, 54321, 0},
      {kRopExclusion, 1000, 0x80FF, FastDiv255(1000 * 127 + (M - 1000) * 128)},
  };
  const RopRowKernelPair* table = Channel16RopRowKernels();
  ROPROWARGS args{};
  args.source_step = args.destination_step = args.channel_count = 2;
  for (const Case& c : cases) {
    std::uint8_t d[2], s[2];
    Put(d, c.d), Put(s, c.s);
    table[c.code].plain(args, 1, d, s);
    EXPECT_EQ(Get(d), c.want) << c.code;
  }
  // Soft light with coverage 128 onto white: the blend toward 0.
  std::uint8_t d[2], s[2];
  const std::uint8_t half = 128;
  Put(d, M), Put(s, 7);
  table[kRopSoftLight].coverage(args, 1, d, s, &half);
  // 65535 is 255 * 257, so the blend is exactly 257 * 127 = 32639.
  EXPECT_EQ(Get(d), 32639u);
}

TEST_F(Kernels16, FourChannelAndRgb48Rules) {
  ROPROWARGS args{};
  args.source_step = args.destination_step = args.channel_count = 8;
  const RopRowKernelPair* cmyk = FindRopRowKernels(kImageCmyk64, 64);
  std::mt19937 rng(8);
  const std::vector<std::uint8_t> d0 = RandomBytes(rng, 8), s = RandomBytes(rng, 8);
  std::vector<std::uint8_t> d = d0;
  cmyk[kRopMultiply].plain(args, 1, d.data(), s.data());  // the screen formula
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(Get(d.data() + 2 * k),
              M - FastDiv65535((M - Get(d0.data() + 2 * k)) * (M - Get(s.data() + 2 * k))));
  // The span copy paints full channels whatever the colour.
  ROPSPANARGS span{};
  span.color.components.value = 0x12345678;
  std::vector<std::uint8_t> painted(24, 0);
  FindRopSpanKernels(kImageCmyk64, 64)[kRopCopy].solid(span, 3, painted.data());
  EXPECT_EQ(painted, std::vector<std::uint8_t>(24, 0xFF));
  // RGB 48 code 20 writes bytes 4 and 5 of each pixel alone.
  const std::vector<std::uint8_t> rgb_d = RandomBytes(rng, 12), rgb_s = RandomBytes(rng, 12);
  std::vector<std::uint8_t> rgb = rgb_d, want = rgb_d;
  FindRopRowKernels(kImageRgb48, 48)[kRopChannel2].plain(args, 2, rgb.data(), rgb_s.data());
  // The third channel of two pixels lying 6 bytes apart, although args still carries steps of 8.
  for (int i : {4, 5, 10, 11}) want[i] = rgb_s[i];
  EXPECT_EQ(rgb, want);
  // Type 13 lighten by brightness of the high bytes: a tie keeps the destination.
  std::uint8_t a[8], b[8];
  // Full black makes both brightnesses 0, while the different inks show which pixel ended up in a.
  for (int k = 0; k < 4; ++k) Put(a + 2 * k, k == 3 ? M : 0x1200), Put(b + 2 * k, k == 3 ? M : 0x3400);
  std::uint8_t keep[8];
  std::memcpy(keep, a, 8);
  cmyk[kRopLighten].plain(args, 1, a, b);
  EXPECT_EQ(std::memcmp(a, keep, 8), 0);
  // Depends on lighten having left a unchanged; the same tie now takes the source.
  cmyk[kRopDarken].plain(args, 1, a, b);
  EXPECT_EQ(std::memcmp(a, b, 8), 0);
}

// The solid spans lay whole pixels through blocks whose last one overlaps: every channel of every
// pixel of the run, at any length and start, and not a byte beside it.
TEST_F(Kernels16, SolidSpansPaintWholePixelsAndNothingBeside) {
  ROPSPANARGS span{};
  // No byte repeats across the three words, so swapped channels or swapped bytes show up. Grey
  // uses words[0] alone.
  span.color.rgb48_blue = 0x0102;
  span.color.components.words[0] = 0x0304;
  span.color.components.words[1] = 0x0506;
  struct Layout {
    IMAGETYPE type;
    int bits;
    std::vector<std::uint32_t> channels;
  };
  const Layout layouts[] = {{kImageGray16, 16, {0x0304}}, {kImageRgb48, 48, {0x0102, 0x0304, 0x0506}}};
  std::vector<std::uint32_t> counts;
  for (std::uint32_t n = 0; n <= 60; ++n) counts.push_back(n);
  for (std::uint32_t n : {1000u, 1001u, 1023u}) counts.push_back(n);
  for (const Layout& layout : layouts) {
    const std::size_t pixel = 2 * layout.channels.size();
    for (std::uint32_t count : counts)
      for (std::size_t offset = 0; offset < 8; ++offset) {
        // The 24 spare bytes leave offset bytes of 0xEE before the run and at least 17 after it,
        // so a write on either side is noticed.
        std::vector<std::uint8_t> row(count * pixel + 24, 0xEE), want = row;
        for (std::size_t i = 0; i < count; ++i)
          for (std::size_t k = 0; k < layout.channels.size(); ++k)
            Put(want.data() + offset + i * pixel + 2 * k, layout.channels[k]);
        FindRopSpanKernels(layout.type, layout.bits)[kRopCopy].solid(span, count, row.data() + offset);
        ASSERT_EQ(row, want) << layout.type << " " << count << " " << offset;
      }
  }
}

TEST_F(Kernels16, DissolveDrawsOncePerChannel) {
  ROPROWARGS args{};
  args.source_step = args.destination_step = args.channel_count = 8;
  constexpr int kPixels = 64;
  std::vector<std::uint8_t> d(kPixels * 8, 0), s(kPixels * 8, 0xFF), c(kPixels, 127);
  SeedRandom(3);
  Channel16RopRowKernels()[kRopDissolve].coverage(args, kPixels, d.data(), s.data(), c.data());
  SeedRandom(3);
  // Runs over 256 channels, not 64 pixels, which fixes the order of the draws as channel by
  // channel within each pixel. Coverage 127 takes the source for draws 0 to 127.
  for (int i = 0; i < kPixels * 4; ++i) {
    const bool taken = (NextRandom() & 255) <= 127;
    ASSERT_EQ(Get(d.data() + 2 * i), taken ? M : 0) << i;
  }
}

TEST(FastDivisions, WithinOneAndExactAtMultiples) {
  // The limit is the largest sum a blend of two channel values can reach, so the whole input range
  // of B16 is tried.
  for (std::uint32_t x = 0; x <= 255u * 65535u; ++x) {
    const std::uint32_t q = FastDiv255(x);
    ASSERT_TRUE(q == Div255(x) || q == Div255(x) + 1) << x;
    if (x % 255 == 0) {
      ASSERT_EQ(q, x / 255) << x;
    }
  }
  // The products of two channel values, the range the kernels give it.
  for (std::uint64_t x = 0; x <= 65535ull * 65535ull; x += 65521) {
    const std::uint32_t q = FastDiv65535(static_cast<std::uint32_t>(x));
    ASSERT_TRUE(q == Div65535(static_cast<std::uint32_t>(x)) ||
                q == Div65535(static_cast<std::uint32_t>(x)) + 1)
        << x;
  }
  // Exact multiples mean that multiplying a channel by 65535 gives it back unchanged.
  for (std::uint64_t k = 0; k <= 65535; ++k)
    ASSERT_EQ(FastDiv65535(static_cast<std::uint32_t>(k * 65535)), k);
}

}  // namespace
}  // namespace rip
