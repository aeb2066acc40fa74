// Layouts of 16-bit channels: the channel-mode table (one, three or four channels a pixel,
// at any step), four channels (type 13, CMYK rules on 16-bit values), grey 16 and RGB 48.
// Channels are unsigned 16-bit values in the machine's byte order, read through memcpy since
// host rows need not be aligned. The per-channel codes are the byte operators at the 16-bit
// maximum, with the few rules of these layouts' own named below.
#include <algorithm>
#include <cstring>

#include "rop/kernel_tables.h"
#include "rop/pixel_loops.h"
#include "rop/simd/byte_ops.h"

namespace rip {
namespace {

// A 16-bit channel value, held in 32 bits so that products of two fit.
using Word = std::uint32_t;
constexpr Word kMax16 = kWordMax;

Word Load(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store(std::uint8_t* p, Word v) {
  const std::uint16_t w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}

// R weighed toward d by the coverage byte c.
constexpr Word Blend16(Word d, Word r, Word c) { return Blend<Word, kWordMax>(d, r, c); }

// The 16-bit layouts' own rules where they part from the byte operators, as stored pictures
// expect. Divide's coverage form blends the plain quotient.
struct Divide16 : SingleValues {
  template <class T, int kMax>
  static constexpr T Plain(T d, T s) {
    return OpDivide::Plain<T, kMax>(d, s);
  }
};
// Soft light clears the channel.
struct SoftLight16 : SingleValues {
  template <class T, int kMax>
  static constexpr T Plain(T, T) {
    return 0;
  }
};
// Exclusion weighs the destination and its inverse by the source's high byte alone.
struct Exclusion16 : SingleValues {
  template <class T, int kMax>
  static constexpr T Plain(T d, T s) {
    const T h = s >> 8;
    return DivCoverage<kMax>(d * (255 - h) + (K<T>(kMax) - d) * h);
  }
};

// The byte operator of a code on 16-bit channels: the channel layouts' operation, or one of
// the rules above.
template <int kCode>
struct Op16Of {
  using type = typename ByteOpOf<ChannelOperation(kCode)>::type;
};
template <>
struct Op16Of<kRopDivide> {
  using type = Divide16;
};
template <>
struct Op16Of<kRopSoftLight> {
  using type = SoftLight16;
};
template <>
struct Op16Of<kRopExclusion> {
  using type = Exclusion16;
};

// A byte operator on one 16-bit channel value.
template <class Op>
struct On16 {
  static constexpr bool kFirstChannelOnly = false;
  static constexpr Word Plain(Word d, Word s) { return Op::template Plain<Word, kWordMax>(d, s); }
  static constexpr Word Cover(Word d, Word s, Word c) { return Covered<Op, kWordMax>(d, s, c); }
};
template <int kCode>
using Op16 = On16<typename Op16Of<kCode>::type>;

// The copies of the channel table take the first channel alone.
struct Copy16 : On16<OpCopy> {
  static constexpr bool kFirstChannelOnly = true;
};

int ChannelsOfPixelSize(int bytes) {
  switch (bytes) {
    case 2:
      return 1;
    case 6:
      return 3;
    case 8:
      return 4;
    default:
      return 0;  // steps over the pixels, changing nothing
  }
}

// A channel operator over pixels at the steps of the arguments.
template <class Op>
struct Stepped16 {
  static void Row(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    const int channels = Op::kFirstChannelOnly ? 1 : ChannelsOfPixelSize(args.channel_count);
    for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
      for (int k = 0; k < channels; ++k) Store(dst + 2 * k, Op::Plain(Load(dst + 2 * k), Load(src + 2 * k)));
  }
  static void RowCover(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                       const std::uint8_t* src, const std::uint8_t* coverage) {
    const int channels = Op::kFirstChannelOnly ? 1 : ChannelsOfPixelSize(args.channel_count);
    for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
      for (int k = 0; k < channels; ++k)
        Store(dst + 2 * k, Op::Cover(Load(dst + 2 * k), Load(src + 2 * k), coverage[i]));
  }
  static constexpr RopRowKernelPair kRow{&Row, &RowCover};
};

// Dissolve draws once per channel here.
void SteppedDissolve16(const ROPROWARGS& args, std::uint32_t count, std::uint8_t* dst,
                       const std::uint8_t* src, const std::uint8_t* coverage) {
  const int channels = ChannelsOfPixelSize(args.channel_count);
  for (std::uint32_t i = 0; i < count; ++i, dst += args.destination_step, src += args.source_step)
    for (int k = 0; k < channels; ++k)
      if ((NextRandom() & 255) <= coverage[i]) std::memcpy(dst + 2 * k, src + 2 * k, 2);
}

// The codes of the channel layouts, as on bytes.
template <int kCode>
constexpr RopRowKernelPair Channel16Slot() {
  if constexpr (ChannelOperation(kCode) < 0)
    return kRowNothing;  // the colour codes and the empty ones
  else if constexpr (kCode == kRopDissolve)
    return {Stepped16<Copy16>::kRow.plain, &SteppedDissolve16};
  else if constexpr (ChannelOperation(kCode) == kRopCopy)
    return Stepped16<Copy16>::kRow;
  else if constexpr (kCode == kRopCopyInvertedCoverage)
    return CoverOnly(Stepped16<Op16<kCode>>::kRow);
  else
    return Stepped16<Op16<kCode>>::kRow;
}

// Packed pixels of kChannels 16-bit values, for the own kernels of types 12, 13 and 14.
template <int kChannels>
struct Wide {
  static constexpr int kBytes = 2 * kChannels;
  static void Copy(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    if (count > 0) std::memmove(dst, src, std::size_t{count} * kBytes);
  }
  static void CopyCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                        const std::uint8_t* coverage) {
    for (std::uint32_t i = 0; i < count; ++i)
      for (int k = 0; k < kChannels; ++k) {
        std::uint8_t* d = dst + i * kBytes + 2 * k;
        Store(d, Blend16(Load(d), Load(src + i * kBytes + 2 * k), coverage[i]));
      }
  }
  template <int kChannel>
  static void Channel(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
    for (std::uint32_t i = 0; i < count; ++i)
      std::memcpy(dst + i * kBytes + 2 * kChannel, src + i * kBytes + 2 * kChannel, 2);
  }
  template <int kChannel>
  static void ChannelCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                           const std::uint8_t* coverage) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* d = dst + i * kBytes + 2 * kChannel;
      Store(d, Blend16(Load(d), Load(src + i * kBytes + 2 * kChannel), coverage[i]));
    }
  }
  static constexpr RopRowKernelPair kCopy{&Copy, &CopyCover};
  template <int kIndex>
  static constexpr RopRowKernelPair kChannel{&Channel<kIndex>, &ChannelCover<kIndex>};
};

// Type 13 on light values M - x: an operator over the four channels of each pixel.
template <int kCode>
using Light64 = On16<OnLight<typename Op16Of<kCode>::type>>;

template <class Op>
void Light64Row(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < 4 * count; ++i)
    Store(dst + 2 * i, Op::Plain(Load(dst + 2 * i), Load(src + 2 * i)));
}
template <class Op>
void Light64RowCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                     const std::uint8_t* coverage) {
  for (std::uint32_t i = 0; i < 4 * count; ++i)
    Store(dst + 2 * i, Op::Cover(Load(dst + 2 * i), Load(src + 2 * i), coverage[i / 4]));
}

// The CMYK brightness from the high bytes of the four channels.
int Brightness64(const std::uint8_t* p) {
  const int k = static_cast<int>(Load(p + 6) >> 8);
  int bright = 0;
  for (int c = 0; c < 3; ++c)
    bright = std::max(bright, 255 - std::min(static_cast<int>(Load(p + 2 * c) >> 8) + k, 255));
  return bright;
}

template <bool kLighten>
void Choose64(std::uint8_t* d, const std::uint8_t* s) {
  const bool takes = kLighten ? Brightness64(s) > Brightness64(d) : Brightness64(s) <= Brightness64(d);
  if (takes) std::memcpy(d, s, 8);
}
template <bool kLighten>
void Choose64Row(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) Choose64<kLighten>(dst + 8 * i, src + 8 * i);
}
template <bool kLighten>
void Choose64RowCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                      const std::uint8_t* coverage) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t e[8];
    for (int k = 0; k < 4; ++k)
      Store(e + 2 * k, Blend16(Load(dst + 8 * i + 2 * k), Load(src + 8 * i + 2 * k), coverage[i]));
    Choose64<kLighten>(dst + 8 * i, e);
  }
}

std::uint32_t Lightness64(const std::uint8_t* s) {
  std::uint32_t high = 0, low = kMax16;
  for (int k = 0; k < 4; ++k) high = std::max(high, Load(s + 2 * k)), low = std::min(low, Load(s + 2 * k));
  return (high + low) / 2;
}
void Lightness64Row(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const Word l = Lightness64(src + 8 * i);
    for (int k = 0; k < 4; ++k) {
      std::uint8_t* d = dst + 8 * i + 2 * k;
      Store(d, kMax16 - FastDiv65535((kMax16 - Load(d)) * (kMax16 - l)));
    }
  }
}
void Lightness64RowCover(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                         const std::uint8_t* coverage) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const Word l = Lightness64(src + 8 * i);
    for (int k = 0; k < 4; ++k) {
      std::uint8_t* d = dst + 8 * i + 2 * k;
      const std::uint32_t dv = Load(d);
      Store(d, Blend16(dv, kMax16 - FastDiv65535((kMax16 - dv) * (kMax16 - l)), coverage[i]));
    }
  }
}

void Dissolve64(const ROPROWARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* src,
                const std::uint8_t* coverage) {
  for (std::uint32_t i = 0; i < count; ++i)
    if ((NextRandom() & 255) <= coverage[i]) std::memcpy(dst + 8 * i, src + 8 * i, 8);
}

template <int kCode>
constexpr RopRowKernelPair Cmyk64Slot() {
  if constexpr (kCode == kRopCopy)
    return Wide<4>::kCopy;
  else if constexpr (kCode == kRopDissolve)
    return {Wide<4>::kCopy.plain, &Dissolve64};
  else if constexpr (kCode == kRopMultiply)
    return Stepped16<Op16<kRopScreen>>::kRow;  // ink: multiply and screen exchanged
  else if constexpr (kCode == kRopScreen)
    return Stepped16<Op16<kRopMultiply>>::kRow;
  else if constexpr (kCode == kRopAdd || kCode == kRopAddMinus255 || kCode == kRopDivide)
    return {&Light64Row<Light64<kCode>>, &Light64RowCover<Light64<kCode>>};
  else if constexpr (kCode == kRopMultiplyInverted)
    return {Stepped16<Op16<kCode>>::kRow.plain, &Light64RowCover<Light64<kCode>>};
  else if constexpr (kCode == kRopMultiplyLightness)
    return {&Lightness64Row, &Lightness64RowCover};
  else if constexpr (kCode == kRopLighten || kCode == kRopDarken)
    return {&Choose64Row<kCode == kRopLighten>, &Choose64RowCover<kCode == kRopLighten>};
  else if constexpr (kCode >= kRopChannel0 && kCode <= kRopChannel3)
    return Wide<4>::kChannel<kCode - kRopChannel0>;
  else if constexpr (kCode >= kRopHueSaturation && kCode <= kRopBrightness)
    return kRowNull;
  else
    return Channel16Slot<kCode>();
}

template <int kCode>
constexpr RopRowKernelPair Gray16Slot() {
  if constexpr (kCode == kRopCopy || kCode == kRopChannel0)
    return Wide<1>::kCopy;
  else if constexpr ((kCode >= kRopChannel1 && kCode <= kRopNothing23) || kCode == kRopNothing35)
    return kRowNothing;
  else
    return kRowNull;
}

template <int kCode>
constexpr RopRowKernelPair Rgb48Slot() {
  if constexpr (kCode == kRopCopy)
    return Wide<3>::kCopy;
  else if constexpr (kCode >= kRopChannel0 && kCode <= kRopChannel2)
    return Wide<3>::kChannel<kCode - kRopChannel0>;
  else if constexpr ((kCode >= kRopChannel3 && kCode <= kRopNothing23) || kCode == kRopNothing35)
    return kRowNothing;
  else
    return kRowNull;
}

// Span kernels: the copy alone. Each reads its colour into channel values first.
template <int kChannels>
void WideFill(std::uint8_t* dst, std::uint32_t count, const std::uint32_t* value,
              const std::uint8_t* coverage) {
  for (std::uint32_t i = 0; i < count; ++i)
    for (int k = 0; k < kChannels; ++k) {
      std::uint8_t* d = dst + (i * kChannels + k) * 2;
      Store(d, coverage ? Blend16(Load(d), value[k], coverage[i]) : value[k]);
    }
}

// A solid run of whole pixels: 48 bytes hold a whole number of 2- and 6-byte pixels, so the
// run is laid a block at a time and ends in one block that overlaps the one before it.
template <int kChannels>
void WideSolid(std::uint8_t* dst, std::uint32_t count, const std::uint32_t* value) {
  constexpr std::size_t kPixel = 2 * kChannels, kBlock = 48;
  static_assert(kBlock % kPixel == 0);
  std::uint8_t block[kBlock];
  for (int k = 0; k < kChannels; ++k) Store(block + 2 * k, value[k]);
  for (std::size_t at = kPixel; at < kBlock; at += kPixel) std::memcpy(block + at, block, kPixel);
  const std::size_t n = std::size_t{count} * kPixel;
  if (n < kBlock) {
    if (n > 0) std::memcpy(dst, block, n);
    return;
  }
  for (std::size_t at = 0; at + kBlock <= n; at += kBlock) std::memcpy(dst + at, block, kBlock);
  std::memcpy(dst + n - kBlock, block, kBlock);  // n - 48 is a whole number of pixels
}

void Gray16Solid(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  const std::uint32_t v = args.color.components.words[0];
  WideSolid<1>(dst, count, &v);
}
void Gray16Cover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                 const std::uint8_t* coverage) {
  const std::uint32_t v = args.color.components.words[0];
  WideFill<1>(dst, count, &v, coverage);
}
void Rgb48Solid(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst) {
  const std::uint32_t v[3] = {args.color.rgb48_blue, args.color.components.words[0],
                              args.color.components.words[1]};
  WideSolid<3>(dst, count, v);
}
void Rgb48Cover(const ROPSPANARGS& args, std::uint32_t count, std::uint8_t* dst,
                const std::uint8_t* coverage) {
  const std::uint32_t v[3] = {args.color.rgb48_blue, args.color.components.words[0],
                              args.color.components.words[1]};
  WideFill<3>(dst, count, v, coverage);
}
// Type 13 paints full channels whatever the colour, as stored pictures expect.
void Cmyk64Solid(const ROPSPANARGS&, std::uint32_t count, std::uint8_t* dst) {
  if (count > 0) std::memset(dst, 0xFF, std::size_t{count} * 8);
}
void Cmyk64Cover(const ROPSPANARGS&, std::uint32_t count, std::uint8_t* dst, const std::uint8_t* coverage) {
  const std::uint32_t v[4] = {kMax16, kMax16, kMax16, kMax16};
  WideFill<4>(dst, count, v, coverage);
}

constexpr RopSpanKernelPair WideSpanSlot(int code, RopSpanKernelPair kCopy) {
  if (code == kRopCopy) return kCopy;
  if ((code >= kRopChannel0 && code <= kRopNothing23) || code == kRopNothing35) return kSpanNothing;
  return kSpanNull;
}

}  // namespace

constinit const RopRowTable kChannel16RowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return Channel16Slot<decltype(code)::value>(); });
constinit const RopRowTable kCmyk64RowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return Cmyk64Slot<decltype(code)::value>(); });
constinit const RopRowTable kGray16RowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return Gray16Slot<decltype(code)::value>(); });
constinit const RopRowTable kRgb48RowKernels =
    MakeKernelTable<RopRowKernelPair>([](auto code) { return Rgb48Slot<decltype(code)::value>(); });

constinit const RopSpanTable kGray16SpanKernels = MakeKernelTable<RopSpanKernelPair>([](auto code) {
  return WideSpanSlot(code, {&Gray16Solid, &Gray16Cover});
});
constinit const RopSpanTable kRgb48SpanKernels = MakeKernelTable<RopSpanKernelPair>([](auto code) {
  return WideSpanSlot(code, {&Rgb48Solid, &Rgb48Cover});
});
constinit const RopSpanTable kCmyk64SpanKernels = MakeKernelTable<RopSpanKernelPair>([](auto code) {
  return WideSpanSlot(code, {&Cmyk64Solid, &Cmyk64Cover});
});

}  // namespace rip
