/*
 * Lays a source row over a destination row and its alpha row, pixel by pixel. The Composite
 * template holds the arithmetic for the 8- and 16-bit layouts, and Channels gives it the sample
 * width and the rounded division. It is reached through named functions that take a stride, or
 * through Entries, whose functions fix the stride to the pixel size and are handed out as a table
 * by FindAlphaCompositeEntries. One-bit black and white images get a table that touches only the
 * alpha row.
 */
#include "rop/alpha_composite.h"

#include <cstring>

#include "core/image_types.h"
#include "core/tables.h"

namespace rip {
namespace {

// Channel values of 8 or 16 bits.
template <bool kWide>
struct Channels {
  static constexpr std::uint32_t kMax = kWide ? 65535 : 255;
  static constexpr int kBytes = kWide ? 2 : 1;
  static std::uint32_t Load(const std::uint8_t* p) {
    if constexpr (kWide) {
      std::uint16_t v;
      // Copied through memcpy because a row pointer need not be aligned for 16-bit access.
      std::memcpy(&v, p, 2);
      return v;
    } else {
      return *p;
    }
  }
  static void Store(std::uint8_t* p, std::uint32_t v) {
    if constexpr (kWide) {
      const std::uint16_t w = static_cast<std::uint16_t>(v);
      std::memcpy(p, &w, 2);
    } else {
      *p = static_cast<std::uint8_t>(v);
    }
  }
  // x / d where x is a channel value times d times 255 (8 bits) or 65535 (16 bits), rounded
  // the way the blends of this library are.
  static std::uint32_t Quotient(std::uint32_t x, std::uint32_t d) {
    // Taking one off in the upper half keeps full scale from rounding past kMax. With 8 bits, d =
    // 100 and x = 25500, x1 / 255 is 99 and the result 25599 / 100 = 255; without it, 25600 / 100
    // = 256 would be stored as 0. d must not be 0.
    const std::uint32_t x1 = x > kMax * d / 2 ? x - 1 : x;
    return (x + x1 / kMax) / d;
  }
};

template <int kChannels, bool kWide>
int Composite(std::uint8_t* dst, std::uint8_t* dst_alpha, const std::uint8_t* src, std::int32_t stride,
              const std::uint8_t* mask, const std::uint8_t* second, const std::uint8_t* coverage,
              std::uint32_t n) {
  using V = Channels<kWide>;
  constexpr int kPixel = kChannels * V::kBytes;
  if (!dst || !dst_alpha || !src) return 0;
  const std::uint8_t* t = Div255Table();
  // With nothing to weigh, the result is the source at full alpha whatever the destination held,
  // just as the loop below would give with mask and coverage at 255.
  if (!coverage && !second && !mask) {
    std::memset(dst_alpha, 255, n);
    for (std::uint32_t i = 0; i < n; ++i)
      std::memmove(dst + std::size_t{i} * kPixel, src + std::ptrdiff_t(i) * stride, kPixel);
    return 1;
  }
  for (std::uint32_t i = 0; i < n; ++i, dst += kPixel, src += stride) {
    const std::uint32_t c = coverage ? coverage[i] : 255;
    const std::uint32_t m = mask ? mask[i] : 255;
    // Colour and alpha both stay as they are; the loop header still advances dst and src.
    if (c == 0 || m == 0) continue;
    // Read before dst_alpha[i] is overwritten, since the colour weights below need the old alpha.
    const std::uint32_t a = dst_alpha[i];
    const std::uint8_t* x = second ? second + std::size_t{i} * kPixel : nullptr;
    std::uint32_t k_value[kChannels];
    std::uint32_t alpha = 255;
    // A full mask hides the destination colour. A second source takes the share a and the source
    // the rest, so over an alpha of 0 only the source counts.
    if (m == 255) {
      for (int k = 0; k < kChannels; ++k) {
        const std::uint32_t s = V::Load(src + k * V::kBytes);
        if (!x) {
          k_value[k] = s;
        } else if constexpr (kWide) {
          const std::uint32_t v = V::Load(x + k * V::kBytes) * a + s * (255 - a);
          // The same rounding as Quotient with d = 255: 8355712 is 65535 * 255 / 2.
          k_value[k] = (v + (v > 8355712 ? v - 1 : v) / 65535) / 255;
        } else {
          k_value[k] = t[s * (255 - a) + V::Load(x + k) * a];
        }
      }
    } else {
      // The joint alpha of mask and destination, scaled by 255 and at most 65025. For m = 128 and
      // a = 128 it is 32640 + 16256 = 48896, and the table gives alpha 192.
      const std::uint32_t d_weight = 255 * m + (255 - m) * a;
      alpha = t[d_weight];
      for (int k = 0; k < kChannels; ++k) {
        if (alpha == 0) {
          k_value[k] = 0;
          continue;
        }
        const std::uint32_t s = V::Load(src + k * V::kBytes), d = V::Load(dst + k * V::kBytes);
        // The weights in top add up to 255 * m, and with the destination's (255 - m) * a they make
        // d_weight, so the quotient is a weighted mean. The largest 16-bit sum, 65535 * 65025,
        // still fits in 32 bits.
        const std::uint32_t top = x ? (s * (255 - a) + V::Load(x + k * V::kBytes) * a) * m : s * m * 255;
        k_value[k] = V::Quotient(top + d * (255 - m) * a, d_weight);
      }
    }
    if (c == 255) {
      dst_alpha[i] = static_cast<std::uint8_t>(alpha);
      if (alpha != 0)
        for (int k = 0; k < kChannels; ++k) V::Store(dst + k * V::kBytes, k_value[k]);
      continue;
    }
    // Coverage mixes the old and new states, each colour weighted by its own alpha. With a = 0,
    // alpha = 255 and c = 51, w and e are both 13005: the colour becomes k_value in full and only
    // the alpha drops to 51.
    const std::uint32_t w = alpha * c, e = (255 - c) * a + w;
    dst_alpha[i] = t[e];
    // An alpha that rounds to 0 leaves the colour untouched, which also keeps a zero e out of the
    // division.
    if (t[e] == 0 || w == 0) continue;
    for (int k = 0; k < kChannels; ++k) {
      const std::uint32_t d = V::Load(dst + k * V::kBytes);
      V::Store(dst + k * V::kBytes, V::Quotient(k_value[k] * w + d * (255 - c) * a, e));
    }
  }
  return 1;
}

// Adapts Composite to the table's signatures; the Alone pair drops the second source by passing
// null.
template <int kChannels, bool kWide>
struct Entries {
  static constexpr std::int32_t kPixel = kChannels * (kWide ? 2 : 1);
  static int Plain(std::uint8_t* dst, const std::uint8_t* second, std::uint8_t* dst_alpha,
                   const std::uint8_t* src, std::uint32_t n, const std::uint8_t* coverage) {
    return Composite<kChannels, kWide>(dst, dst_alpha, src, kPixel, nullptr, second, coverage, n);
  }
  // Here src comes before dst_alpha, the reverse of Plain, as AlphaMaskedRowEntry requires.
  static int Masked(std::uint8_t* dst, const std::uint8_t* second, const std::uint8_t* src,
                    std::uint8_t* dst_alpha, const std::uint8_t* mask, std::uint32_t n,
                    const std::uint8_t* coverage) {
    return Composite<kChannels, kWide>(dst, dst_alpha, src, kPixel, mask, second, coverage, n);
  }
  static int PlainAlone(std::uint8_t* dst, const std::uint8_t*, std::uint8_t* dst_alpha,
                        const std::uint8_t* src, std::uint32_t n, const std::uint8_t* coverage) {
    return Composite<kChannels, kWide>(dst, dst_alpha, src, kPixel, nullptr, nullptr, coverage, n);
  }
  static int MaskedAlone(std::uint8_t* dst, const std::uint8_t*, const std::uint8_t* src,
                         std::uint8_t* dst_alpha, const std::uint8_t* mask, std::uint32_t n,
                         const std::uint8_t* coverage) {
    return Composite<kChannels, kWide>(dst, dst_alpha, src, kPixel, mask, nullptr, coverage, n);
  }
  // The order must follow the fields of AlphaCompositeEntries. Static storage keeps the pointer
  // returned by the lookup valid.
  static constexpr AlphaCompositeEntries kEntries{&Plain, &Masked, &PlainAlone, &MaskedAlone};
};

int FillAlpha(std::uint8_t* dst, const std::uint8_t* ignored, std::uint8_t* dst_alpha,
              const std::uint8_t* src, std::uint32_t n, const std::uint8_t* coverage) {
  return FillAlphaRow(dst, ignored, dst_alpha, src, n, coverage);
}
int CopyMask(std::uint8_t* dst, const std::uint8_t* ignored, const std::uint8_t* src, std::uint8_t* dst_alpha,
             const std::uint8_t* mask, std::uint32_t n, const std::uint8_t* coverage) {
  return CopyMaskToAlphaRow(dst, ignored, src, dst_alpha, mask, n, coverage);
}
// Neither function reads a second source, so both pairs of slots share them.
constexpr AlphaCompositeEntries kBitEntries{&FillAlpha, &CopyMask, &FillAlpha, &CopyMask};

}  // namespace

// The parameter list must match the macro of the same name in the header, which declares these
// functions.
#define RIP_ALPHA_CORE(name, channels, wide)                                                         \
  int name(std::uint8_t* dst, std::uint8_t* dst_alpha, const std::uint8_t* src, std::int32_t stride, \
           const std::uint8_t* mask, const std::uint8_t* second, const std::uint8_t* coverage,       \
           std::uint32_t n) noexcept {                                                               \
    return Composite<channels, wide>(dst, dst_alpha, src, stride, mask, second, coverage, n);        \
  }
RIP_ALPHA_CORE(AlphaCompositeRow8, 1, false)
RIP_ALPHA_CORE(AlphaCompositeRow24, 3, false)
RIP_ALPHA_CORE(AlphaCompositeRow32, 4, false)
RIP_ALPHA_CORE(AlphaCompositeRow16, 1, true)
RIP_ALPHA_CORE(AlphaCompositeRow48, 3, true)
RIP_ALPHA_CORE(AlphaCompositeRow64, 4, true)
#undef RIP_ALPHA_CORE

const AlphaCompositeEntries* FindAlphaCompositeEntries(IMAGETYPE type) noexcept {
  if (type == kImageBlackWhite1) return &kBitEntries;
  if (!HasChannelSamples(type)) return nullptr;
  return DispatchImageType(type, static_cast<const AlphaCompositeEntries*>(nullptr),
                           [](auto tag) -> const AlphaCompositeEntries* {
                             using Traits = PixelTraits<decltype(tag)::value>;
                             // Being a compile-time constant, it lets the lambda instantiate
                             // Entries for byte and word samples alone; other kinds yield null.
                             constexpr SampleKind kSample = Traits::kFacts.sample;
                             if constexpr (kSample == SampleKind::kByte || kSample == SampleKind::kWord)
                               return &Entries<Traits::kChannels, kSample == SampleKind::kWord>::kEntries;
                             else
                               return nullptr;
                           });
}

// Coverage is ignored too, so alpha becomes 255 even where coverage is 0.
int FillAlphaRow(std::uint8_t*, const std::uint8_t*, std::uint8_t* dst_alpha, const std::uint8_t*,
                 std::uint32_t n, const std::uint8_t*) noexcept {
  if (dst_alpha && n > 0) std::memset(dst_alpha, 255, n);
  return 1;
}

int CopyMaskToAlphaRow(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t* dst_alpha,
                       const std::uint8_t* mask, std::uint32_t n, const std::uint8_t*) noexcept {
  // Without a mask the alpha row keeps its contents, yet n is still returned; memmove allows the
  // two rows to overlap.
  if (dst_alpha && mask && n > 0) std::memmove(dst_alpha, mask, n);
  return static_cast<int>(n);
}

}  // namespace rip
