/*
 * Tests blits that composite a source image onto a destination whose transparency is held in a
 * separate soft-mask image. A per-pixel model, written with plain integer arithmetic, predicts the
 * colour and transparency bytes for equal-type blits, and other cases build their expected bytes
 * directly or compare two blits that must agree. Test data is flat byte vectors, rows of kW pixels
 * without padding, written into images before a blit and read back after it. Generators start from
 * fixed seeds, so the order of the draws is part of each test's data. Images refer to masks and
 * soft masks by raw pointer, so a test attaches them before the blit and detaches them afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/handles.h"
#include "core/image_types.h"
#include "core/random.h"
#include "rip/blit.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/kernel_types.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using TransBlitTest = PaintTest;

constexpr std::int32_t kW = 300, kH = 270;  // both cross tile borders
// The cast comes before the multiplication so that the product, 81000 pixels, is formed as a
// size_t, the type the index arithmetic uses throughout.
constexpr std::size_t kCount = std::size_t(kW) * kH;

// The defaults give a tiled image of the common size. Tests override the storage to compare
// layouts, or the width to get an image that does not match the others.
ImageHandle Make(IMAGETYPE type, IMAGESTORAGE storage = kImageStorageTiled, std::int32_t w = kW,
                 std::int32_t h = kH) {
  return ImageHandle(RIPCreateImageEx2(type, w, h, 0, 0, storage, nullptr, 0, nullptr));
}

// Types below 8 bits per pixel divide to 0 and are raised to 1, matching the one byte per pixel
// that the tests use for 1-bit images. The type must be a known one, since the lookup result is
// dereferenced directly.
std::int32_t Bytes(IMAGETYPE type) { return std::max<std::int32_t>(FindImageType(type)->bits / 8, 1); }

// Keeps the low byte of one generator draw per element, so a call advances the generator by
// exactly n draws and shifts all data drawn after it.
std::vector<std::uint8_t> Random(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = std::uint8_t(rng());
  return v;
}

// Transparency bytes with whole stretches of 0 and 255 among the partial ones.
std::vector<std::uint8_t> Transparency(std::mt19937& rng) {
  return Stretches(rng, kCount, 7, [&] {
    // One draw in four picks 0, one picks 255, and the other half take a fresh random byte. The
    // two extremes need this weight because the compositing has separate paths for them, which
    // uniform bytes would reach only once in 256 draws.
    const unsigned pick = rng() % 4;
    return std::uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : rng());
  });
}

// Where two byte rows first differ, with both bytes; "same" when they do not.
std::string Difference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  // The size check must come first, as the loop indexes both vectors by the length of the first.
  // Reporting one position keeps a failure readable where comparing the vectors directly could
  // print thousands of bytes.
  if (got.size() != want.size()) return "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " not " + std::to_string(want[i]);
  return "same";
}

// Owns a render state for the length of a test scope. The handle's initialiser runs before the
// constructor body, so the opacity is set on a state already created. Opacities run from 0,
// nothing drawn, to 255, full strength.
struct RenderState {
  RenderStateHandle rs{RIPCreateRS()};
  explicit RenderState(std::uint32_t opacity) { RIPSetOpacity(rs.get(), opacity); }
};

// The compositing of one pixel as the cores define it, written out apart from them: a the old
// transparency, m the source's (255 without), c the coverage, X the code's result (null for a
// copy). 16-bit channels when `wide`.
struct CoreModel {
  // Selects the unit of the colour channels, 65535 or 255. Transparency, source transparency and
  // coverage stay 8-bit in either case.
  bool wide;

  // Divides a weighted sum x, at most unit * d, by its total weight d and spreads the results
  // evenly over 0 to unit. The upper half uses x - 1 so that the top value stays in range: for x =
  // 255 * d and unit 255, the inner quotient is d - 1 and the result (256 * d - 1) / d = 255.
  // Without the step it would be 256, which wraps to 0 in a byte. d must not be 0.
  static std::uint64_t Q(std::uint64_t x, std::uint64_t d, std::uint64_t unit) {
    const std::uint64_t xp = x > unit * d / 2 ? x - 1 : x;
    return (x + xp / unit) / d;
  }
  std::uint64_t Div(std::uint64_t x, std::uint64_t d) const { return Q(x, d, wide ? 65535 : 255); }

  // Updates one pixel and its transparency in place. The source is first laid over the old pixel
  // at full coverage, giving k and new_alpha, and then the coverage blends that result with the
  // old pixel. Up to four channels are supported, and the old transparency is saved first because
  // alpha is overwritten before the colours are finished.
  void Pixel(std::uint64_t* dst, std::uint8_t& alpha, const std::uint64_t* src, const std::uint64_t* x,
             std::uint32_t m, std::uint32_t c, int channels) const {
    // No coverage or a fully transparent source leaves both colour and transparency as they were.
    // Past this point m is at least 1, so the divisor 255 * m + (255 - m) * a is at least 255.
    if (c == 0 || m == 0) return;
    const std::uint64_t a = alpha;
    std::uint64_t s[4], k[4];
    for (int i = 0; i < channels; ++i) {
      s[i] = src[i];
      // With an opaque source the code's result counts only as far as the destination was opaque:
      // a = 255 gives x, a = 0 gives the plain source. For a partial m the same mix is folded into
      // n below, so that rounding happens once.
      if (x && m == 255) {
        const std::uint64_t v = x[i] * a + src[i] * (255 - a);
        // The constant 8355712 is 65535 * 255 / 2 rounded down, so the wide branch equals Q with d
        // = 255 and unit 65535.
        s[i] = wide ? (v + (v > 8355712 ? v - 1 : v) / 65535) / 255 : ModelDiv255(std::uint32_t(v));
      }
    }
    std::uint64_t new_alpha = 255;
    if (m == 255) {
      std::memcpy(k, s, sizeof k);
    } else {
      // d is the combined transparency scaled by 255. For m = 128 and a = 100 it is 32640 + 12700
      // = 45340, or about 177.8 after the division. The colours divide by d itself and not by the
      // rounded new_alpha, so the rounding error of the transparency does not reach them.
      const std::uint64_t d = 255 * m + (255 - m) * a;
      new_alpha = ModelDiv255(std::uint32_t(d));
      for (int i = 0; i < channels; ++i) {
        // Both forms share the weights 255 * m for the new colour and (255 - m) * a for the old
        // one, which add up to d. That keeps n within unit * d, as Q requires.
        const std::uint64_t n = x ? (src[i] * (255 - a) + x[i] * a) * m + dst[i] * (255 - m) * a
                                  : src[i] * m * 255 + dst[i] * (255 - m) * a;
        k[i] = new_alpha == 0 ? 0 : Div(n, d);
      }
    }
    // Full coverage needs no second blend. When the resulting transparency is 0 the colour bytes
    // are left alone, since no weight stands behind them.
    if (c == 255) {
      alpha = std::uint8_t(new_alpha);
      if (new_alpha != 0)
        for (int i = 0; i < channels; ++i) dst[i] = k[i];
      return;
    }
    // w is the weight of the composited pixel, and e adds that of the old one. For a = 0,
    // new_alpha = 255 and c = 170 both are 43350: the transparency becomes 170 and the colour is
    // exactly k. Partial coverage over an empty destination therefore shows in the transparency
    // and never dilutes the colour.
    const std::uint64_t w = new_alpha * c, e = (255 - c) * a + w;
    alpha = std::uint8_t(ModelDiv255(std::uint32_t(e)));
    // A zero w means the new pixel adds nothing, so the old colour stays even though the
    // transparency has already been rescaled. The test on alpha also keeps e, the divisor, from
    // being 0.
    if (alpha != 0 && w != 0)
      for (int i = 0; i < channels; ++i) dst[i] = Div(k[i] * w + dst[i] * (255 - c) * a, e);
  }
};

// The model's road for a whole blit of equal types at (dx, dy) from (sx, sy): the code by its
// kernel on a copy of each destination pixel, the coverage from a destination soft mask and
// the opacity, the rest by the model.
struct BlitModel {
  IMAGETYPE type;
  // Copies of the starting bytes, turned by Run into the expected result. The members after them
  // refer to the caller's vectors, which must outlive the model.
  std::vector<std::uint8_t> dst, alpha;
  const std::vector<std::uint8_t>& src;
  // Null stands for a source that is opaque everywhere.
  const std::vector<std::uint8_t>* src_alpha;
  // Indexed by destination pixel, so it corresponds to a soft mask placed over the whole
  // destination. Null stands for 255 everywhere.
  const std::vector<std::uint8_t>* soft;
  std::uint32_t opacity;

  // Applies the blit once and changes dst and alpha, so a second call would composite onto the
  // first result. Nothing is clipped: both rectangles must lie inside kW by kH. Except for the
  // copy code, the type must have a plain kernel for the code, which the caller checks.
  void Run(std::uint32_t code, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
           std::int32_t sx, std::int32_t sy) {
    const std::int32_t bytes = Bytes(type);
    const bool wide = type == kImageGray16 || type == kImageRgb48 || type == kImageCmyk64;
    const int channels = wide ? bytes / 2 : bytes;
    const RopRowKernelPair& pair = FindRopRowKernels(type, std::uint32_t(bytes * 8))[code];
    ROPROWARGS args{};
    args.source_step = args.destination_step = bytes;
    args.channel_count = bytes;  // channels of 8-bit kernels, the pixel size of 16-bit ones
    const CoreModel core{wide};
    for (std::int32_t y = dy; y < dy + h; ++y) {
      for (std::int32_t x = dx; x < dx + w; ++x) {
        const std::size_t d = std::size_t(y) * kW + std::size_t(x);
        const std::size_t s = std::size_t(y - dy + sy) * kW + std::size_t(x - dx + sx);
        // Soft mask and opacity multiply into one coverage. A mask byte of 255 at opacity 170
        // gives 170, and a mask byte of 0 gives 0, which leaves the pixel untouched.
        const std::uint32_t c = ModelDiv255((soft ? (*soft)[d] : 255u) * opacity);
        // This case cannot go through Pixel, which skips a source transparency of 0. Here such a
        // pixel still overwrites the colour and sets the destination transparency to 0.
        if (code == kRopCopy && !soft && opacity == 255) {
          // A plain copy replaces the pixel and its transparency alike.
          std::memcpy(&dst[d * bytes], &src[s * bytes], std::size_t(bytes));
          alpha[d] = src_alpha ? (*src_alpha)[s] : 255;
          continue;
        }
        // Eight bytes hold the largest pixel, four 16-bit channels. The kernel combines source and
        // destination in place, so it runs on a copy and the old destination pixel remains
        // available for the blend.
        std::uint8_t rop[8];
        std::memcpy(rop, &dst[d * bytes], std::size_t(bytes));
        if (code != kRopCopy) pair.plain(args, 1, rop, &src[s * bytes]);
        std::uint64_t dv[4], sv[4], xv[4];
        for (int i = 0; i < channels; ++i) {
          auto value = [&](const std::uint8_t* p) {
            // 16-bit samples are stored low byte first. The store after the blend splits them in
            // the same order.
            return wide ? std::uint64_t(p[2 * i] | p[2 * i + 1] << 8) : std::uint64_t(p[i]);
          };
          dv[i] = value(&dst[d * bytes]), sv[i] = value(&src[s * bytes]), xv[i] = value(rop);
        }
        core.Pixel(dv, alpha[d], sv, code != kRopCopy ? xv : nullptr, src_alpha ? (*src_alpha)[s] : 255u, c,
                   channels);
        for (int i = 0; i < channels; ++i) {
          if (wide) {
            dst[d * bytes + 2 * i] = std::uint8_t(dv[i]);
            dst[d * bytes + 2 * i + 1] = std::uint8_t(dv[i] >> 8);
          } else {
            dst[d * bytes + i] = std::uint8_t(dv[i]);
          }
        }
      }
    }
  }
};

// Every pixel against the model, on tiled and single-block images alike, with and without a
// source transparency, coverage from a soft mask and the opacity.
TEST_F(TransBlitTest, CompositesEveryPixelAsTheModel) {
  std::mt19937 rng(71);
  const auto soft = Stretches(rng, kCount, 9, [&] { return std::uint8_t(rng() % 3 ? rng() : 255); });
  const auto dst_alpha = Transparency(rng), src_alpha = Transparency(rng);
  for (const IMAGETYPE type :
       {kImageGray8, kImageRgb24, kImageCmyk32, kImageGray16, kImageRgb48, kImageCmyk64}) {
    const std::size_t bytes = std::size_t(Bytes(type));
    const auto dst_pixels = Random(rng, kCount * bytes), src_pixels = Random(rng, kCount * bytes);
    for (const ROPCODE code : {kRopCopy, kRopMultiply, kRopDifference, kRopNothing22}) {
      // A code without this type's kernel goes through another working type: not this model.
      const RopRowKernelPair& pair = FindRopRowKernels(type, std::uint32_t(bytes * 8))[code];
      // Without coverage the opacity is 255 and no soft mask is set, so the copy code takes the
      // model's plain path. With coverage it is composited like the other codes.
      for (const bool masked : {false, true}) {
        for (const bool covered : {false, true}) {
          if (!pair.plain || (covered && !pair.coverage)) continue;
          SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code << " masked " << masked
                                            << " covered " << covered);
          BlitModel model{type,
                          dst_pixels,
                          dst_alpha,
                          src_pixels,
                          masked ? &src_alpha : nullptr,
                          covered ? &soft : nullptr,
                          covered ? 170u : 255u};
          // The model runs once and serves both storage layouts, which must therefore agree with
          // each other as well. The offsets differ between source and destination, so that tile
          // borders fall at different places in the two images.
          model.Run(code, 21, 13, 250, 240, 7, 19);
          for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
            ImageHandle dst = Make(type, storage), src = Make(type, storage),
                        trans = Make(kImageSoftMask8, storage), src_trans = Make(kImageSoftMask8, storage),
                        mask = Make(kImageSoftMask8, storage);
            ASSERT_TRUE(dst && src && trans && src_trans && mask);
            WriteAll(*dst, dst_pixels);
            WriteAll(*src, src_pixels);
            WriteAll(*trans, dst_alpha);
            WriteAll(*src_trans, src_alpha);
            WriteAll(*mask, soft);
            RenderState state(covered ? 170 : 255);
            // The rectangle spans the whole image, so soft-mask pixels and destination pixels
            // coincide, as the model's indexing assumes.
            if (covered) dst->alpha = mask.get(), dst->alpha_rect = RRECT{0, kH - 1, kW - 1, 0};
            const std::int32_t done =
                RIPBlitTransEx(state.rs.get(), dst.get(), 21, 13, 250, 240, trans.get(), nullptr, src.get(),
                               7, 19, masked ? src_trans.get() : nullptr, 0, code);
            // Detached before the assertion, because a failing ASSERT returns from the test and
            // the mask handle, declared after dst, is destroyed first.
            dst->alpha = nullptr;
            ASSERT_EQ(done, 1);
            EXPECT_EQ(Difference(ReadAll(*dst), model.dst), "same");
            EXPECT_EQ(Difference(ReadAll(*trans), model.alpha), "same");
          }
        }
      }
    }
  }
}

// A mask of either image limits the blit to where it is on and changes nothing else: the
// masked blit equals the unmasked one there, and the untouched images elsewhere.
TEST_F(TransBlitTest, MasksLimitTheBlit) {
  std::mt19937 rng(109);
  const auto dst_pixels = Random(rng, kCount * 3), src_pixels = Random(rng, kCount * 3);
  const auto dst_alpha = Transparency(rng), src_alpha = Transparency(rng);
  std::vector<std::uint8_t> bits(kCount);
  // Cells of 9 by 5 pixels form a diagonal pattern with two cells of three switched on. Cell
  // widths that are not multiples of 8 make the edges fall inside bytes of the 1-bit image.
  for (std::size_t i = 0; i < kCount; ++i) bits[i] = ((i % kW) / 9 + (i / kW) / 5) % 3 != 0;
  ImageHandle bit_image = Make(kImageBlackWhite1);
  WriteAll(*bit_image, bits);
  MaskHandle mask(MaskFrom(*bit_image));
  ASSERT_TRUE(mask);
  const std::int32_t dx = 12, dy = 20, w = 270, h = 230, sx = 25, sy = 6;
  for (const bool on_source : {false, true}) {
    for (const ROPCODE code : {kRopCopy, kRopMultiply}) {
      SCOPED_TRACE(::testing::Message() << on_source << " " << code);
      std::vector<std::uint8_t> pixels[2], alphas[2];
      // The unmasked pass runs first into slot 0 and supplies the values expected where the mask
      // is on. Images are made anew for each pass, so no result carries over.
      for (const bool masked : {false, true}) {
        ImageHandle dst = Make(kImageRgb24), src = Make(kImageRgb24), trans = Make(kImageSoftMask8),
                    src_trans = Make(kImageSoftMask8);
        WriteAll(*dst, dst_pixels);
        WriteAll(*src, src_pixels);
        WriteAll(*trans, dst_alpha);
        WriteAll(*src_trans, src_alpha);
        _rimage& holder = on_source ? *src : *dst;
        if (masked) holder.mask = mask.get(), holder.mask_rect = RRECT{0, kH - 1, kW - 1, 0};
        // A destination mask applies by itself, while a source mask has to be requested in the
        // mode.
        const std::uint32_t mode = std::uint32_t{code} | (on_source ? std::uint32_t{kBlitUseSourceMask} : 0u);
        const std::int32_t done =
            RIPBlitTransEx(nullptr, dst.get(), dx, dy, w, h, trans.get(), nullptr, src.get(), sx, sy,
                           code == kRopCopy ? nullptr : src_trans.get(), 0, mode);
        holder.mask = nullptr;
        ASSERT_EQ(done, 1);
        pixels[masked] = ReadAll(*dst), alphas[masked] = ReadAll(*trans);
      }
      std::vector<std::uint8_t> want = dst_pixels, want_alpha = dst_alpha;
      for (std::int32_t y = dy; y < dy + h; ++y) {
        for (std::int32_t x = dx; x < dx + w; ++x) {
          const std::size_t d = std::size_t(y) * kW + std::size_t(x);
          // A source mask is read at the source position. Destination pixel (12, 20) comes from
          // source (25, 6), where the pattern gives (2 + 1) % 3 = 0, off. As a destination mask
          // the same pixel gives (1 + 4) % 3 = 2, on.
          const std::size_t at = on_source ? std::size_t(y - dy + sy) * kW + std::size_t(x - dx + sx) : d;
          if (!bits[at]) continue;
          std::memcpy(&want[3 * d], &pixels[0][3 * d], 3);
          want_alpha[d] = alphas[0][d];
        }
      }
      EXPECT_EQ(Difference(pixels[1], want), "same");
      EXPECT_EQ(Difference(alphas[1], want_alpha), "same");
    }
  }
}

// The plain copy writes the source and makes the destination opaque, or takes the source's
// transparency bytes; over an empty destination any code gives the source itself.
TEST_F(TransBlitTest, CopiesAndEmptyDestinationsTakeTheSource) {
  std::mt19937 rng(73);
  const auto src_pixels = Random(rng, kCount * 3), dst_pixels = Random(rng, kCount * 3);
  const auto src_alpha = Random(rng, kCount);
  ImageHandle dst = Make(kImageRgb24), src = Make(kImageRgb24), trans = Make(kImageSoftMask8),
              src_trans = Make(kImageSoftMask8);
  WriteAll(*src, src_pixels);
  WriteAll(*src_trans, src_alpha);
  // Builds the expected images for a 280 by 200 blit from (3, 0) to (10, 50). Outside it the old
  // pixels and the starting transparency remain, which also catches writes beyond the rectangle.
  auto want = [&](std::uint8_t alpha_outside, const std::vector<std::uint8_t>* alpha_inside) {
    std::vector<std::uint8_t> pixels = dst_pixels, alpha(kCount, alpha_outside);
    for (std::int32_t y = 0; y < 200; ++y) {
      for (std::int32_t x = 0; x < 280; ++x) {
        const std::size_t d = std::size_t(y + 50) * kW + std::size_t(x + 10), s = std::size_t(y) * kW + x + 3;
        std::memcpy(&pixels[d * 3], &src_pixels[s * 3], 3);
        alpha[d] = alpha_inside ? (*alpha_inside)[s] : 255;
      }
    }
    return std::pair{pixels, alpha};
  };
  for (const bool masked : {false, true}) {
    WriteAll(*dst, dst_pixels);
    // A partial starting value tells replacing from compositing: the result must be the source's
    // byte itself, with no trace of the 40.
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, 40));
    ASSERT_EQ(RIPBlitTransEx(nullptr, dst.get(), 10, 50, 280, 200, trans.get(), nullptr, src.get(), 3, 0,
                             masked ? src_trans.get() : nullptr, 0, kRopCopy),
              1);
    const auto [pixels, alpha] = want(40, masked ? &src_alpha : nullptr);
    EXPECT_EQ(ReadAll(*dst), pixels);
    EXPECT_EQ(ReadAll(*trans), alpha);
  }
  for (const ROPCODE code :
       {kRopInvertDestination, kRopDifference, kRopNothing22, kRopExclusion, kRopScreen}) {
    SCOPED_TRACE(code);
    WriteAll(*dst, dst_pixels);
    // With a destination transparency of 0 the code's result has weight 0, so codes with quite
    // different arithmetic must give the same bytes.
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, 0));
    ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), 10, 50, 280, 200, trans.get(), nullptr, src.get(), 3, 0, code),
              1);
    const auto [pixels, alpha] = want(0, nullptr);
    EXPECT_EQ(ReadAll(*dst), pixels);
    EXPECT_EQ(ReadAll(*trans), alpha);
  }
}

// What the blit refuses draws nothing and answers 1.
TEST_F(TransBlitTest, RefusedCallsDrawNothing) {
  std::mt19937 rng(79);
  const auto dst_pixels = Random(rng, kCount), src_pixels = Random(rng, kCount);
  ImageHandle dst = Make(kImageGray8), src = Make(kImageGray8), trans = Make(kImageSoftMask8),
              small = Make(kImageSoftMask8, kImageStorageTiled, kW - 1, kH), rgb = Make(kImageRgb24);
  WriteAll(*dst, dst_pixels);
  WriteAll(*src, src_pixels);
  WriteAll(*trans, std::vector<std::uint8_t>(kCount, 9));
  const RRECT placed{0, kH - 1, kW - 1, 0};
  struct Case {
    _rimage* transparency;
    const RRECT* rect;
    _rimage* src_transparency;
    std::uint32_t mode;
  };
  // In order: a transparency image one pixel too narrow, one of the wrong type, a placement
  // rectangle even though it covers the whole image, a source transparency without a destination
  // one, and a source transparency of the wrong size.
  for (const Case& c :
       {Case{small.get(), nullptr, nullptr, kRopCopy}, Case{rgb.get(), nullptr, nullptr, kRopCopy},
        Case{trans.get(), &placed, nullptr, kRopCopy}, Case{nullptr, nullptr, trans.get(), kRopCopy},
        Case{trans.get(), nullptr, small.get(), kRopCopy}}) {
    EXPECT_EQ(RIPBlitTransEx(nullptr, dst.get(), 0, 0, kW, kH, c.transparency, c.rect, src.get(), 0, 0,
                             c.src_transparency, 0, c.mode),
              1);
  }
  // Zero opacity is the one case here with otherwise valid arguments.
  RenderState transparent(0);
  EXPECT_EQ(RIPBlitTrans(transparent.rs.get(), dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0,
                         kRopCopy),
            1);
  // A refused call returns 1 just as a completed one does, so only the untouched bytes prove the
  // refusal. The accepted blit that follows shows that these same images can be changed.
  EXPECT_EQ(ReadAll(*dst), dst_pixels);
  EXPECT_EQ(ReadAll(*trans), std::vector<std::uint8_t>(kCount, 9));
  // The last code is accepted.
  EXPECT_EQ(
      RIPBlitTrans(nullptr, dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0, kRopExclusion),
      1);
  EXPECT_NE(ReadAll(*dst), dst_pixels);
}

// A progress callback that answers 0 stops the blit with 0, and gets its render state's own
// callback back: every scope the walks opened is closed.
TEST_F(TransBlitTest, AStoppingProgressCallbackFailsTheBlit) {
  ImageHandle dst = Make(kImageGray8), src = Make(kImageGray8), trans = Make(kImageSoftMask8);
  WriteAll(*trans, std::vector<std::uint8_t>(kCount, 100));
  RenderState state(200);
  int calls = 0;
  // Answers 1 for the first two calls and 0 from the third on, so the stop comes after work has
  // begun. Without captures the lambda converts to a plain function pointer, which is why the
  // counter travels through the data pointer.
  const RIPProgressFn stop = [](std::uint32_t, std::uint32_t, void* data) -> std::int32_t {
    return ++*static_cast<int*>(data) < 3;
  };
  state.rs->progress = stop;
  state.rs->progress_data = &calls;
  EXPECT_EQ(
      RIPBlitTrans(state.rs.get(), dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0, kRopAdd),
      0);
  // A lower bound, since the test does not fix how often the callback may still be asked after it
  // has said stop.
  EXPECT_GE(calls, 3);
  EXPECT_EQ(state.rs->progress, stop);
  EXPECT_EQ(state.rs->progress_data, &calls);
}

// A grey source onto an RGB destination goes through the working type; grey widens into RGB
// exactly, so it must give what the same blit gives from the source widened beforehand.
TEST_F(TransBlitTest, ConvertedSourceMatchesTheSameTypeBlit) {
  std::mt19937 rng(83);
  const auto grey = Random(rng, kCount), dst_pixels = Random(rng, kCount * 3), alpha = Transparency(rng);
  std::vector<std::uint8_t> widened(kCount * 3);
  for (std::size_t i = 0; i < kCount; ++i) widened[3 * i] = widened[3 * i + 1] = widened[3 * i + 2] = grey[i];
  ImageHandle grey_src = Make(kImageGray8), rgb_src = Make(kImageRgb24);
  WriteAll(*grey_src, grey);
  WriteAll(*rgb_src, widened);
  for (const ROPCODE code : {kRopCopy, kRopMultiply}) {
    SCOPED_TRACE(code);
    std::vector<std::uint8_t> results[2], alphas[2];
    int i = 0;
    // Slot 0 receives the result from the grey source and slot 1 that from the widened one. The
    // destination and its transparency are rebuilt for each, so the source type is the only
    // difference.
    for (_rimage* src : {grey_src.get(), rgb_src.get()}) {
      ImageHandle dst = Make(kImageRgb24), trans = Make(kImageSoftMask8);
      WriteAll(*dst, dst_pixels);
      WriteAll(*trans, alpha);
      ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), 5, 5, 290, 260, trans.get(), nullptr, src, 0, 3, code), 1);
      results[i] = ReadAll(*dst), alphas[i] = ReadAll(*trans), ++i;
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(alphas[0], alphas[1]);
  }
}

// An image blitted onto itself where the rectangles overlap reads as from an untouched copy.
TEST_F(TransBlitTest, OverlappingSelfBlitReadsTheOriginal) {
  std::mt19937 rng(89);
  const auto pixels = Random(rng, kCount * 3), alpha = Transparency(rng);
  ImageHandle image = Make(kImageRgb24), copy = Make(kImageRgb24), trans = Make(kImageSoftMask8);
  std::vector<std::uint8_t> results[2];
  for (const bool self : {true, false}) {
    WriteAll(*image, pixels);
    WriteAll(*copy, pixels);
    WriteAll(*trans, alpha);
    // The destination lies 30 pixels right of and 25 below the source, so a walk from the top left
    // would overwrite pixels it still has to read: (40, 30) is written first and is later the
    // source of (70, 55).
    ASSERT_EQ(RIPBlitTrans(nullptr, image.get(), 40, 30, 250, 230, trans.get(), nullptr,
                           self ? image.get() : copy.get(), 10, 5, kRopAdd),
              1);
    results[self] = ReadAll(*image);
  }
  EXPECT_EQ(results[0], results[1]);
}

// Channel mode writes one channel of the source into a copy of the destination pixel, which
// is then laid over the destination.
TEST_F(TransBlitTest, ChannelModeChangesOneChannel) {
  std::mt19937 rng(97);
  const auto src_pixels = Random(rng, kCount * 3), dst_pixels = Random(rng, kCount * 3);
  ImageHandle dst = Make(kImageRgb24), src = Make(kImageRgb24), trans = Make(kImageSoftMask8);
  WriteAll(*src, src_pixels);
  // At both extremes the laid-over pixel comes out unmixed and the transparency ends at 255. The
  // two other channels keep their values even at 0, because the pixel being laid over is itself a
  // copy of the destination's.
  for (const std::uint8_t empty : {std::uint8_t{0}, std::uint8_t{255}}) {
    WriteAll(*dst, dst_pixels);
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, empty));
    // Source channel 0 into destination channel 2.
    const std::uint32_t mode = (1u << kBlitSourceChannelShift) | (3u << kBlitDestinationChannelShift);
    ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0, mode), 1);
    std::vector<std::uint8_t> want = dst_pixels;
    for (std::size_t i = 0; i < kCount; ++i) want[3 * i + 2] = src_pixels[3 * i];
    EXPECT_EQ(ReadAll(*dst), want);
    EXPECT_EQ(ReadAll(*trans), std::vector<std::uint8_t>(kCount, 255));
  }
}

// Between channels of different widths the sample is widened by repeating its byte, or cut
// to its high byte, before it is laid over the destination.
TEST_F(TransBlitTest, ChannelModeConvertsBetweenChannelWidths) {
  std::mt19937 rng(98);
  const auto narrow = Random(rng, kCount * 3), wide = Random(rng, kCount * 6);
  ImageHandle rgb24 = Make(kImageRgb24), rgb48 = Make(kImageRgb48), trans = Make(kImageSoftMask8);
  // Source channel 1 into destination channel 0, both ways.
  const std::uint32_t mode = (2u << kBlitSourceChannelShift) | (1u << kBlitDestinationChannelShift);
  for (const std::uint8_t empty : {std::uint8_t{0}, std::uint8_t{255}}) {
    WriteAll(*rgb24, narrow);
    WriteAll(*rgb48, wide);
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, empty));
    ASSERT_EQ(RIPBlitTrans(nullptr, rgb48.get(), 0, 0, kW, kH, trans.get(), nullptr, rgb24.get(), 0, 0, mode),
              1);
    std::vector<std::uint8_t> want = wide;
    // Repeating the byte multiplies it by 257: 0xAB becomes 0xABAB, and 255 becomes 65535, so full
    // scale maps to full scale.
    for (std::size_t i = 0; i < kCount; ++i) want[6 * i] = want[6 * i + 1] = narrow[3 * i + 1];
    EXPECT_EQ(ReadAll(*rgb48), want);

    // The first blit changed the 48-bit image, so it is restored before it serves as the source.
    // The 24-bit image was only read and still holds its starting bytes.
    WriteAll(*rgb48, wide);
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, empty));
    ASSERT_EQ(RIPBlitTrans(nullptr, rgb24.get(), 0, 0, kW, kH, trans.get(), nullptr, rgb48.get(), 0, 0, mode),
              1);
    want = narrow;
    // Channel 1 occupies bytes 2 and 3 of the six-byte pixel, low byte first, so byte 3 is the
    // high one. The low byte is dropped without rounding: 0x12FF gives 0x12.
    for (std::size_t i = 0; i < kCount; ++i) want[3 * i] = wide[6 * i + 3];
    EXPECT_EQ(ReadAll(*rgb24), want);
  }
}

// The dissolve takes whole source pixels, opaque, by one draw of the thread's generator each.
TEST_F(TransBlitTest, DissolveTakesPixelsByTheOpacity) {
  std::mt19937 rng(101);
  const auto src_pixels = Random(rng, kCount), dst_pixels = Random(rng, kCount);
  ImageHandle dst = Make(kImageGray8), src = Make(kImageGray8), trans = Make(kImageSoftMask8);
  WriteAll(*src, src_pixels);
  // Restores both images and reseeds on every call, so the result depends on the opacity and the
  // seed alone. The repeat comparison further down relies on this.
  auto blit = [&](std::uint32_t opacity, std::uint64_t seed) {
    WriteAll(*dst, dst_pixels);
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, 60));
    RenderState state(opacity);
    SeedRandom(seed);
    EXPECT_EQ(RIPBlitTrans(state.rs.get(), dst.get(), 0, 0, kW, kH, trans.get(), nullptr, src.get(), 0, 0,
                           kRopDissolve),
              1);
    return std::pair{ReadAll(*dst), ReadAll(*trans)};
  };
  auto taken = [&](const std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>& result) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
      // The transparency starts at 60 everywhere, so 255 marks a taken pixel without doubt. Any
      // third value fails, and the colour must agree with the mark, which rules out blending.
      const bool picked = result.second[i] == 255;
      EXPECT_EQ(result.second[i], picked ? 255 : 60);
      EXPECT_EQ(result.first[i], picked ? src_pixels[i] : dst_pixels[i]);
      n += picked;
    }
    return n;
  };
  EXPECT_EQ(taken(blit(255, 1)), kCount);
  EXPECT_EQ(dst->alpha, nullptr);  // the pattern is lent for the call only
  const auto half = blit(128, 3);
  // Opacity 128 takes a pixel with a chance of 129 / 256, just as 255 gives 256 / 256 and takes
  // all. The expected count is about 40816 of 81000, and four standard deviations allow about 569
  // either way.
  const double mean = double(kCount) * 129 / 256, spread = 4 * std::sqrt(mean * 127 / 256);
  const double n = double(taken(half));
  EXPECT_GT(n, mean - spread);
  EXPECT_LT(n, mean + spread);
  EXPECT_EQ(blit(128, 3), half);

  // The source's alpha, placed by the blit's offset: only where it is 255 is anything taken,
  // and there all is.
  std::vector<std::uint8_t> stripes(kCount);
  // The row length 300 is a multiple of 10, so the runs of five line up into vertical stripes.
  for (std::size_t i = 0; i < kCount; ++i) stripes[i] = (i / 5) % 2 ? 255 : 0;
  ImageHandle alpha = Make(kImageSoftMask8);
  WriteAll(*alpha, stripes);
  src->alpha = alpha.get(), src->alpha_rect = RRECT{0, kH - 1, kW - 1, 0};
  WriteAll(*dst, dst_pixels);
  WriteAll(*trans, std::vector<std::uint8_t>(kCount, 60));
  ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), 10, 20, 250, 200, trans.get(), nullptr, src.get(), 3, 4,
                         std::uint32_t{kRopDissolve} | kBlitUseSourceAlpha),
            1);
  src->alpha = nullptr;
  const auto got = ReadAll(*trans);
  for (std::int32_t y = 0; y < kH; ++y) {
    for (std::int32_t x = 0; x < kW; ++x) {
      const bool inside = x >= 10 && x < 260 && y >= 20 && y < 220;
      // The offsets follow from the blit: x - 10 + 3 and y - 20 + 4. The test for inside must come
      // first, since outside the rectangle the subtraction can go negative before the conversion
      // to an unsigned index.
      const bool on = inside && stripes[std::size_t(y - 16) * kW + std::size_t(x - 7)] == 255;
      ASSERT_EQ(got[std::size_t(y) * kW + std::size_t(x)], on ? 255 : 60) << x << " " << y;
    }
  }
}

// The clearing code empties the destination's transparency under the coverage, pixels kept.
TEST_F(TransBlitTest, ClearingCodeEmptiesTheTransparency) {
  std::mt19937 rng(103);
  const auto src_pixels = Random(rng, kCount * 3), dst_pixels = Random(rng, kCount * 3);
  const auto soft = Stretches(rng, kCount, 9, [&] { return std::uint8_t(rng()); });
  ImageHandle dst = Make(kImageRgb24), src = Make(kImageRgb24), trans = Make(kImageSoftMask8),
              alpha = Make(kImageSoftMask8);
  WriteAll(*src, src_pixels);
  WriteAll(*alpha, soft);
  // The source's alpha, in source pixels, weighs the clearing where the mode asks for it.
  src->alpha = alpha.get(), src->alpha_rect = RRECT{0, kH - 1, kW - 1, 0};
  // The soft mask stays attached to the source in both passes, so the first one also shows that it
  // has no effect unless the mode asks for it.
  for (const bool weighed : {false, true}) {
    SCOPED_TRACE(weighed);
    WriteAll(*dst, dst_pixels);
    WriteAll(*trans, std::vector<std::uint8_t>(kCount, 200));
    const std::uint32_t mode =
        std::uint32_t{kRopNothing35} | (weighed ? std::uint32_t{kBlitUseSourceAlpha} : 0u);
    ASSERT_EQ(RIPBlitTrans(nullptr, dst.get(), 20, 10, 200, 100, trans.get(), nullptr, src.get(), 5, 3, mode),
              1);
    EXPECT_EQ(ReadAll(*dst), dst_pixels);
    std::vector<std::uint8_t> want(kCount, 200);
    for (std::int32_t y = 10; y < 110; ++y) {
      for (std::int32_t x = 20; x < 220; ++x) {
        const std::uint32_t c = weighed ? soft[std::size_t(y - 7) * kW + std::size_t(x - 15)] : 255u;
        // What remains is the old transparency times the uncovered share: full coverage leaves 0,
        // none leaves 200, and a coverage of 51 leaves 200 * 204 / 255 = 160.
        want[std::size_t(y) * kW + std::size_t(x)] = std::uint8_t(ModelDiv255(200 * (255 - c)));
      }
    }
    EXPECT_EQ(Difference(ReadAll(*trans), want), "same");
  }
  src->alpha = nullptr;
}

// 1-bit images take the code's bits whole; only their transparency is composited: 255, or
// the source transparency's bytes.
TEST_F(TransBlitTest, BitImagesTakeTheBitsAndTheTransparency) {
  std::mt19937 rng(107);
  std::vector<std::uint8_t> src_bits(kCount), dst_bits(kCount);
  for (std::size_t i = 0; i < kCount; ++i) src_bits[i] = rng() & 1, dst_bits[i] = rng() & 1;
  const auto src_alpha = Random(rng, kCount);
  ImageHandle dst = Make(kImageBlackWhite1), src = Make(kImageBlackWhite1), trans = Make(kImageSoftMask8),
              src_trans = Make(kImageSoftMask8);
  WriteAll(*src, src_bits);
  WriteAll(*src_trans, src_alpha);
  for (const bool masked : {false, true}) {
    // The expected bytes do not depend on the opacity: at 200 the bits and the transparency must
    // come out just as at 255.
    for (const std::uint32_t opacity : {255u, 200u}) {
      SCOPED_TRACE(::testing::Message() << masked << " " << opacity);
      WriteAll(*dst, dst_bits);
      WriteAll(*trans, std::vector<std::uint8_t>(kCount, 17));
      RenderState state(opacity);
      ASSERT_EQ(RIPBlitTransEx(state.rs.get(), dst.get(), 3, 9, 290, 250, trans.get(), nullptr, src.get(), 5,
                               1, masked ? src_trans.get() : nullptr, 0, kRopCopy),
                1);
      std::vector<std::uint8_t> bits = dst_bits, alpha(kCount, 17);
      for (std::int32_t y = 9; y < 259; ++y) {
        for (std::int32_t x = 3; x < 293; ++x) {
          const std::size_t d = std::size_t(y) * kW + std::size_t(x);
          // Source (5, 1) lands on destination (3, 9), hence x + 2 and y - 8. The starting
          // transparency of 17 must survive outside the rectangle and leave no trace inside it.
          const std::size_t s = std::size_t(y - 8) * kW + std::size_t(x + 2);
          bits[d] = src_bits[s];
          alpha[d] = masked ? src_alpha[s] : 255;
        }
      }
      EXPECT_EQ(Difference(ReadAll(*dst), bits), "same");
      EXPECT_EQ(Difference(ReadAll(*trans), alpha), "same");
    }
  }
}

}  // namespace
}  // namespace rip::test
