// The three-byte layouts: RGB (bytes blue, green, red) and Lab (L, a, b). Per-byte codes run
// over the packed bytes; lighten and darken choose whole pixels, by the largest byte on RGB
// and by L on Lab; RGB has the lightness and HSB codes, Lab its own multiply and screen.
#include <algorithm>
#include <cstring>

#include "core/tables.h"
#include "rip/color_info.h"
#include "rop/kernel_tables.h"
#include "rop/pixel_loops.h"
#include "rop/simd/byte_ops.h"

namespace rip {
namespace {

using Pixel = std::uint8_t*;
using ConstPixel = const std::uint8_t*;

std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }
std::uint8_t BlendByte(int d, int r, int c) { return Byte(Blend(d, r, c)); }
int Largest(ConstPixel p) { return std::max({p[0], p[1], p[2]}); }

// The pixel's blend toward the source, byte by byte.
void BlendPixel(std::uint8_t* e, ConstPixel d, ConstPixel s, int c) {
  for (int k = 0; k < 3; ++k) e[k] = BlendByte(d[k], s[k], c);
}

// Lighten by brightness: the source only when its largest byte is larger; ties keep.
struct RgbLighten {
  static void Plain(Pixel d, ConstPixel s) {
    if (Largest(d) < Largest(s)) std::memcpy(d, s, 3);
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    std::uint8_t e[3];
    BlendPixel(e, d, s, c);
    Plain(d, e);
  }
};
// Darken by brightness: ties take the source.
struct RgbDarken {
  static void Plain(Pixel d, ConstPixel s) {
    if (Largest(d) >= Largest(s)) std::memcpy(d, s, 3);
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    std::uint8_t e[3];
    BlendPixel(e, d, s, c);
    Plain(d, e);
  }
};

// Multiply by the source's lightness, the mean of its largest and smallest byte.
struct RgbLightness {
  static int Lightness(ConstPixel s) {
    return (std::max({s[0], s[1], s[2]}) + std::min({s[0], s[1], s[2]})) / 2;
  }
  static void Plain(Pixel d, ConstPixel s) {
    const int l = Lightness(s);
    for (int k = 0; k < 3; ++k) d[k] = Byte(Div255(d[k] * l));
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    const int l = Lightness(s);
    for (int k = 0; k < 3; ++k) d[k] = BlendByte(d[k], Div255(d[k] * l), c);
  }
};

CLR_COLORSPEC ToHsb(ConstPixel p) {
  CLR_COLORSPEC rgb{};
  rgb.model = kColorModelRgb;
  rgb.format = kColorSpecFormat;
  std::memcpy(rgb.components.bytes, p, 3);
  CLR_COLORSPEC hsb{};
  WClrConvert::ConvertRGBToHSB(&hsb, &rgb);
  return hsb;
}
void StoreHsb(Pixel d, const CLR_COLORSPEC& hsb) {
  CLR_COLORSPEC rgb{};
  WClrConvert::ConvertHSBToRGB(&rgb, &hsb);
  std::memcpy(d, rgb.components.bytes, 3);
}

// The HSB codes: parts of the destination's hue, saturation and brightness replaced by the
// source's. The pixel always goes through both conversions.
template <int kCode>
struct Hsb {
  static void Plain(Pixel d, ConstPixel s) { Apply(d, ToHsb(s).components.hsb, -1); }
  static void Cover(Pixel d, ConstPixel s, int c) { Apply(d, ToHsb(s).components.hsb, c); }
  // The destination pixel under the source's HSB record hs; c < 0 without coverage.
  static void Apply(Pixel d, const CLR_HSB& hs, int c) {
    CLR_COLORSPEC hd = ToHsb(d);
    CLR_HSB& h = hd.components.hsb;
    if (c < 0) {
      if constexpr (kCode == kRopHueSaturation || kCode == kRopHue) h.hue = hs.hue;
      if constexpr (kCode == kRopHueSaturation || kCode == kRopSaturation) h.saturation = hs.saturation;
      if constexpr (kCode == kRopBrightness) h.brightness = hs.brightness;
    } else {
      // The hue of code 14 comes in whole even at zero coverage, as stored pictures expect.
      if constexpr (kCode == kRopHueSaturation) h.hue = hs.hue;
      if constexpr (kCode == kRopHue) h.hue = BlendHue(h.hue, hs.hue, c);
      if constexpr (kCode == kRopHueSaturation || kCode == kRopSaturation)
        h.saturation = BlendByte(h.saturation, hs.saturation, c);
      if constexpr (kCode == kRopBrightness) h.brightness = BlendByte(h.brightness, hs.brightness, c);
    }
    StoreHsb(d, hd);
  }
  // The span kernels convert their colour once.
  static void Span(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
    const CLR_HSB hs = ToHsb(args.color.components.bytes).components.hsb;
    for (std::uint32_t i = 0; i < count; ++i) Apply(dst + 3 * i, hs, -1);
  }
  static void SpanCover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                        const std::uint8_t* coverage) {
    const CLR_HSB hs = ToHsb(args.color.components.bytes).components.hsb;
    for (std::uint32_t i = 0; i < count; ++i) Apply(dst + 3 * i, hs, coverage[i]);
  }
  static constexpr RopRowKernelPair kRow = PerPixel<Hsb, 3>::kRow;
  static constexpr RopSpanKernelPair kSpan{&Span, &SpanCover};
  // Along the shorter arc of the circle.
  static std::uint16_t BlendHue(int hd, int hs, int c) {
    if (hs - hd > 180)
      hd += 360;
    else if (hd - hs > 180)
      hs += 360;
    std::uint32_t h = FastDiv255(static_cast<std::uint32_t>((255 - c) * hd + c * hs)) & 0xFFFF;
    if (h >= 360) h -= 360;
    return static_cast<std::uint16_t>(h);
  }
};

// Lab's blend of the chroma bytes a and b for multiply and screen.
int LabChroma(int d, int s) { return d <= 127 ? d * s / 128 : 255 - (255 - d) * (255 - s) / 128; }

template <bool kScreen>
struct LabBlend {
  static void Result(std::uint8_t* r, ConstPixel d, ConstPixel s) {
    r[0] = Byte(kScreen ? OpScreen::Plain(int{d[0]}, int{s[0]}) : OpMultiply::Plain(int{d[0]}, int{s[0]}));
    r[1] = Byte(LabChroma(d[1], s[1]));
    r[2] = Byte(LabChroma(d[2], s[2]));
  }
  static void Plain(Pixel d, ConstPixel s) { Result(d, d, s); }
  static void Cover(Pixel d, ConstPixel s, int c) {
    std::uint8_t r[3];
    Result(r, d, s);
    for (int k = 0; k < 3; ++k) d[k] = BlendByte(d[k], r[k], c);
  }
};

// Lighter or darker by L alone; equal L keeps the destination either way.
template <bool kLighter>
struct LabChoose {
  static bool Takes(int d0, int e0) { return kLighter ? e0 > d0 : e0 < d0; }
  static void Plain(Pixel d, ConstPixel s) {
    if (Takes(d[0], s[0])) std::memcpy(d, s, 3);
  }
  static void Cover(Pixel d, ConstPixel s, int c) {
    std::uint8_t e[3];
    BlendPixel(e, d, s, c);
    if (Takes(d[0], e[0])) std::memcpy(d, e, 3);
  }
};

void RgbSolidCopy(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  const std::uint8_t* colour = args.color.components.bytes;
  FillRow24(dst, static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX)), colour[2], colour[1],
            colour[0]);
}

// The byte operation of a code on three-byte pixels; -1 where the layout has its own (lighten
// and darken choose whole pixels).
constexpr int ByteOperation(int code) {
  return IsByteOperation(code) && code != kRopLighten && code != kRopDarken ? code : -1;
}

// Both families of both layouts from one description: Row picks the row pair, else the span.
template <bool kLab, bool kRow, int kCode>
constexpr auto Slot() {
  using Pair = std::conditional_t<kRow, RopRowKernelPair, RopSpanKernelPair>;
  constexpr auto pick = [](auto holder) constexpr->Pair {
    using H = decltype(holder);
    if constexpr (kRow)
      return H::kRow;
    else
      return H::kSpan;
  };
  constexpr Pair nothing = [] {
    if constexpr (kRow)
      return kRowNothing;
    else
      return kSpanNothing;
  }();
  constexpr Pair none{};
  constexpr int op = ByteOperation(kCode);
  if constexpr (kLab && (kCode == kRopMultiply || kCode == kRopScreen)) {
    return pick(PerPixel<LabBlend<kCode == kRopScreen>, 3>{});
  } else if constexpr (kCode == kRopCopy) {
    if constexpr (kRow)
      return Pair{&CopyRow<3>, Packed<kRopCopy, 3>::kRow.coverage};
    else
      return Pair{&RgbSolidCopy, Packed<kRopCopy, 3>::kSpan.coverage};
  } else if constexpr (kCode == kRopCopyInvertedCoverage) {
    return CoverOnly(pick(Packed<op, 3>{}));
  } else if constexpr (op >= 0) {
    return pick(Packed<op, 3>{});
  } else if constexpr (kCode == kRopLighten) {
    if constexpr (kLab)
      return pick(PerPixel<LabChoose<true>, 3>{});
    else
      return pick(PerPixel<RgbLighten, 3>{});
  } else if constexpr (kCode == kRopDarken) {
    if constexpr (kLab)
      return pick(PerPixel<LabChoose<false>, 3>{});
    else
      return pick(PerPixel<RgbDarken, 3>{});
  } else if constexpr (kCode == kRopMultiplyLightness) {
    if constexpr (kLab)
      return none;
    else
      return pick(PerPixel<RgbLightness, 3>{});
  } else if constexpr (kCode == kRopBrightness && kLab) {
    return pick(PerPixel<ChannelPixel<0>, 3>{});
  } else if constexpr (kCode >= kRopHueSaturation && kCode <= kRopBrightness) {
    if constexpr (kLab)
      return none;
    else
      return pick(PerPixel<Hsb<kCode>, 3>{});
  } else if constexpr (kCode >= kRopChannel0 && kCode <= kRopChannel2) {
    return pick(PerPixel<ChannelPixel<kCode - kRopChannel0>, 3>{});
  } else if constexpr (kCode == kRopDissolve) {
    Pair pair = pick(PerPixel<DissolvePixel<3>, 3>{});
    if constexpr (kRow)
      pair.plain = &CopyRow<3>;
    else
      pair.solid = &RgbSolidCopy;
    return pair;
  } else {
    return nothing;  // channel 3 and the empty codes
  }
}

template <bool kLab, bool kRow>
constexpr auto MakeTable() {
  using Pair = std::conditional_t<kRow, RopRowKernelPair, RopSpanKernelPair>;
  return MakeKernelTable<Pair>([](auto code) { return Slot<kLab, kRow, decltype(code)::value>(); });
}

}  // namespace

constinit const RopRowTable kRgbRowKernels = MakeTable<false, true>();
constinit const RopSpanTable kRgbSpanKernels = MakeTable<false, false>();
constinit const RopRowTable kLabRowKernels = MakeTable<true, true>();
constinit const RopSpanTable kLabSpanKernels = MakeTable<true, false>();

void FillRow24(std::uint8_t* dst, std::int32_t count, std::uint8_t byte2, std::uint8_t byte1,
               std::uint8_t byte0) noexcept {
  if (count <= 0) return;
  const std::size_t n = 3 * std::size_t(count);
  // The run through 8-byte windows: phase[k] starts k bytes into a pixel. Every store lands at
  // a known distance from a pixel boundary (its start, or the run's end, is a multiple of 3),
  // so the ends overlap the middle instead of taking a byte loop.
  constexpr std::uint64_t kThrice = 1 + (std::uint64_t{1} << 24) + (std::uint64_t{1} << 48);
  const auto window = [](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return (a | b << 8 | c << 16) * kThrice;
  };
  const std::uint64_t phase[3] = {window(byte0, byte1, byte2), window(byte1, byte2, byte0),
                                  window(byte2, byte0, byte1)};
  const auto put = [dst](std::size_t at, const void* bytes, std::size_t size) {
    std::memcpy(dst + at, bytes, size);
  };
  if (count == 1) {
    put(0, &phase[0], 2);
    dst[2] = byte2;
  } else if (count == 2) {
    put(0, &phase[0], 4);
    put(2, &phase[2], 4);  // bytes 2 to 5
  } else if (n <= 16) {
    put(0, &phase[0], 8);
    put(n - 8, &phase[1], 8);  // n - 8 is one byte past a pixel boundary
  } else {
    // 48 bytes hold sixteen whole pixels; the pattern's 16-byte thirds start 0, 1 and 2 bytes
    // into a pixel. They are put together in registers: a 16-byte load of two 8-byte words just
    // stored would wait for both stores to land.
    using Third = std::uint64_t __attribute__((vector_size(16)));
    const Third first = {phase[0], phase[2]}, second = {phase[1], phase[0]}, third = {phase[2], phase[1]};
    if (n < 48) {
      put(0, &first, 16);
      if (n > 32) put(16, &second, 16);
      put(n - 16, &third, 16);  // n - 16 is two bytes past a pixel boundary
    } else {
      const auto put_block = [&](std::size_t at) {
        put(at, &first, 16);
        put(at + 16, &second, 16);
        put(at + 32, &third, 16);
      };
      for (std::size_t at = 0; at + 48 <= n; at += 48) put_block(at);
      put_block(n - 48);
    }
  }
}

}  // namespace rip
