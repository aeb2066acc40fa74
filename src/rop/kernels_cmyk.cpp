// CMYK (bytes C, M, Y, K, each an amount of ink). Add, subtract, divide and the inverted
// multiply work on the amount of light, 255 - x, so that they lighten and darken as they do
// on RGB; multiply and screen are exchanged for the same reason; lighten and darken choose
// whole pixels by brightness.
#include <algorithm>
#include <cstring>

#include "rop/kernel_tables.h"
#include "rop/pixel_loops.h"
#include "rop/simd/byte_ops.h"

namespace rip {
namespace {

using Pixel = std::uint8_t*;
using ConstPixel = const std::uint8_t*;

// The light that the pixel lets through at its brightest ink: K darkens every other ink.
int Brightness(ConstPixel p) {
  int bright = 0;
  for (int k = 0; k < 3; ++k) bright = std::max(bright, 255 - std::min(p[k] + p[3], 255));
  return bright;
}

template <bool kLighten>
struct CmykChoose {
  // Lighten keeps the destination on a tie; darken takes the source.
  static bool Takes(ConstPixel d, ConstPixel s) {
    return kLighten ? Brightness(s) > Brightness(d) : Brightness(s) <= Brightness(d);
  }
  static void Plain(Pixel d, ConstPixel s) {
    if (Takes(d, s)) std::memcpy(d, s, 4);
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    std::uint8_t e[4];
    for (int k = 0; k < 4; ++k) e[k] = static_cast<std::uint8_t>(Blend(int{d[k]}, int{s[k]}, c));
    Plain(d, e);
  }
};

// Multiply by the source's lightness, on light values: the mean of the largest and the
// smallest of all four bytes.
struct CmykLightness {
  static int Lightness(ConstPixel s) {
    return (std::max({s[0], s[1], s[2], s[3]}) + std::min({s[0], s[1], s[2], s[3]})) / 2;
  }
  static int Result(int d, int l) { return 255 - Div255((255 - d) * (255 - l)); }
  static void Plain(Pixel d, ConstPixel s) {
    const int l = Lightness(s);
    for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(Result(d[k], l));
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    const int l = Lightness(s);
    for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(Blend(int{d[k]}, Result(d[k], l), c));
  }
};

void CmykSolidCopy(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  const std::uint8_t* c = args.color.components.bytes;
  FillRow32(dst, static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX)), c[0], c[1], c[2],
            c[3]);
}

// The byte operation of each code; -1 where CMYK has a whole-pixel kernel or none.
template <bool kRow>
constexpr int ByteOperation(int code) {
  switch (code) {
    case kRopAdd:
      return kLightAdd;
    case kRopAddMinus255:
      return kLightAddMinus255;
    case kRopDivide:
      return kLightDivide;
    case kRopMultiplyInverted:
      return kLightMultiplyInverted;
    // The span kernel's coverage form of multiply blends on light values; the row's blends the
    // screen result itself.
    case kRopMultiply:
      return kRow ? kRopScreen : kLightMultiply;
    case kRopScreen:
      return kRopMultiply;
    case kRopLighten:
    case kRopDarken:
      return -1;
    default:
      return IsByteOperation(code) ? code : -1;
  }
}

template <bool kRow, int kCode>
constexpr auto Slot() {
  using Pair = std::conditional_t<kRow, RopRowKernelPair, RopSpanKernelPair>;
  constexpr auto pick = [](auto holder) constexpr->Pair {
    using H = decltype(holder);
    if constexpr (kRow)
      return H::kRow;
    else
      return H::kSpan;
  };
  constexpr int op = ByteOperation<kRow>(kCode);
  if constexpr (kCode == kRopCopy) {
    if constexpr (kRow)
      return Pair{&CopyRow<4>, Packed<kRopCopy, 4>::kRow.coverage};
    else
      return Pair{&CmykSolidCopy, Packed<kRopCopy, 4>::kSpan.coverage};
  } else if constexpr (kCode == kRopCopyInvertedCoverage) {
    return CoverOnly(pick(Packed<op, 4>{}));
  } else if constexpr (op >= 0) {
    return pick(Packed<op, 4>{});
  } else if constexpr (kCode == kRopLighten || kCode == kRopDarken) {
    return pick(PerPixel<CmykChoose<kCode == kRopLighten>, 4>{});
  } else if constexpr (kCode == kRopMultiplyLightness) {
    return pick(PerPixel<CmykLightness, 4>{});
  } else if constexpr (kCode >= kRopChannel0 && kCode <= kRopChannel3) {
    return pick(PerPixel<ChannelPixel<kCode - kRopChannel0>, 4>{});
  } else if constexpr (kCode == kRopDissolve) {
    Pair pair = pick(PerPixel<DissolvePixel<4>, 4>{});
    if constexpr (kRow)
      pair.plain = &CopyRow<4>;
    else
      pair.solid = &CmykSolidCopy;
    return pair;
  } else if constexpr (kCode >= kRopHueSaturation && kCode <= kRopBrightness) {
    return Pair{};  // no HSB on ink
  } else if constexpr (kRow) {
    return kRowNothing;
  } else {
    return kSpanNothing;
  }
}

}  // namespace

constinit const RopRowTable kCmykRowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return Slot<true, decltype(code)::value>(); });
constinit const RopSpanTable kCmykSpanKernels =
    MakeKernelTable<RopSpanKernelPair>([](auto code) { return Slot<false, decltype(code)::value>(); });

void FillRow32(std::uint8_t* dst, std::int32_t count, std::uint8_t byte0, std::uint8_t byte1,
               std::uint8_t byte2, std::uint8_t byte3) noexcept {
  if (count <= 0) return;
  const std::size_t n = 4 * std::size_t(count);
  const std::uint8_t pixel[8] = {byte0, byte1, byte2, byte3, byte0, byte1, byte2, byte3};
  std::uint64_t pair;
  std::memcpy(&pair, pixel, 8);
  // Every 4-byte boundary starts the same pattern, so the ends overlap the middle instead of
  // taking a pixel loop.
  const auto put = [dst](std::size_t at, const void* bytes, std::size_t size) {
    std::memcpy(dst + at, bytes, size);
  };
  if (count == 1) {
    put(0, pixel, 4);
  } else if (n <= 16) {
    put(0, &pair, 8);
    put(n - 8, &pair, 8);
  } else {
    const std::uint64_t block[4] = {pair, pair, pair, pair};
    if (n < 32) {
      put(0, block, 16);
      put(n - 16, block, 16);
    } else {
      for (std::size_t at = 0; at + 32 <= n; at += 32) put(at, block, 32);
      put(n - 32, block, 32);
    }
  }
}

}  // namespace rip
