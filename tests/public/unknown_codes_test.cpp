// A code or mode word that names nothing gets the function's failure answer, with nothing
// written, wherever a host may pass one.
#include <cstring>
#include <functional>
#include <memory>

#include "image_fixture.h"

namespace rip_test {
namespace {

using UnknownCodes = ImageLibrary;

// Hands the library codes, modes and flag bits that name nothing, and checks that each call gives
// its own failure answer. Both tests walk a table of named lambdas that share images and a render
// state by reference. The first test compares the destination's pixels from before and after the
// whole walk, so a refused call may not paint. The second runs every case twice, with the
// undefined bit and without it, so that a refusal can be put down to the bit alone.
constexpr uint32_t kNoSuchCode = 999;
constexpr int32_t kResampleRefused = 6;  // RIPResample's answer for a bad argument

TEST_F(UnknownCodes, AreAnsweredWithFailure) {
  constexpr int32_t kSide = 96;  // tiled: more than a quarter of a tile block
  const CLR_COLORSPEC grey = Spec(kColorModelRgb, 90, 90, 90);
  Image dst(RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageTiled, &grey, 0));
  // The destination is grey 90 while the source, the scan colour and both buffers are 255, so a
  // call that painted in spite of its code would show in the pixels.
  const CLR_COLORSPEC white = Spec(kColorModelRgb, 255, 255, 255);
  Image src(RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageTiled, &white, 0));
  const CLR_COLORSPEC opaque = Spec(kColorModelGray, 255);
  Image trans(RIPCreateImageEx(kImageGray8, kSide, kSide, 0, 0, kImageStorageTiled, &opaque, 0));
  ASSERT_TRUE(dst && src && trans);
  const uint32_t stride = Stride(24, kSide);
  const std::vector<uint8_t> buffer(std::size_t(stride) * kSide, 255),
      channel(std::size_t(kSide) * kSide, 255);
  const RRECT whole{0, kSide - 1, kSide - 1, 0};
  rip::test::RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);

  // One snapshot serves all the cases, because none of them may change the destination.
  std::vector<uint8_t> before(buffer.size());
  ASSERT_EQ(RIPGetImageData(dst.get(), 0, 0, kSide, kSide, before.data()), 1);

  struct Case {
    const char* what;
    // Returns true when the call gave its failure answer, whatever that is for the call: 0, -1,
    // nullptr or kResampleRefused.
    std::function<bool()> fails;
  };
  const std::vector<Case> cases = {
      {"RIPStretchBlitInContext kBlitRopMask",
       [&] {
         // This code and kRopNone below have names of their own, yet the stretch blit must refuse
         // them as operations just like an unnamed number.
         return RIPStretchBlitInContext(nullptr, dst.get(), 0, 0, kSide, kSide, nullptr, src.get(), 0, 0,
                                        kSide, kSide, nullptr, kBlitRopMask) == 0;
       }},
      {"RIPStretchBlitInContext kRopNone",
       [&] {
         return RIPStretchBlitInContext(nullptr, dst.get(), 0, 0, kSide, kSide, nullptr, src.get(), 0, 0,
                                        kSide, kSide, nullptr, kRopNone) == 0;
       }},
      {"RIPSetImageData",
       [&] {
         // Extent, stride and buffer all fit the image, which leaves the last argument as the only
         // ground for refusal.
         return RIPSetImageData(dst.get(), 0, 0, kSide, kSide, stride, buffer.data(), kNoSuchCode) == 0;
       }},
      {"RIPSetImageDataChannel",
       [&] {
         return RIPSetImageDataChannel(dst.get(), 0, 0, kSide, kSide, kSide, channel.data(), 0,
                                       kNoSuchCode) == 0;
       }},
      {"RIPScanlineROP",
       [&] {
         return RIPScanlineROP(nullptr, dst.get(), 0, 0, kSide, kSide, nullptr, nullptr, nullptr, nullptr,
                               &white, kNoSuchCode) == 0;
       }},
      {"RIPScanTrans",
       [&] {
         return RIPScanTrans(nullptr, dst.get(), trans.get(), nullptr, 0, 0, kSide, kSide, nullptr, nullptr,
                             nullptr, nullptr, &white, kNoSuchCode) == 0;
       }},
      {"RIPBlitTrans",
       [&] {
         return RIPBlitTrans(nullptr, dst.get(), 0, 0, kSide, kSide, trans.get(), nullptr, src.get(), 0, 0,
                             kNoSuchCode) == 0;
       }},
      {"RIPBlitTransEx without transparency",
       [&] {
         // With no transparency image the call amounts to a stretch blit, so the code has to be
         // refused on that road as well.
         return RIPBlitTransEx(nullptr, dst.get(), 0, 0, kSide, kSide, nullptr, nullptr, src.get(), 0, 0,
                               nullptr, 0, kNoSuchCode) == 0;
       }},
      {"RIPResample filter",
       [&] {
         // The refusal here is 6, not 0, so a plain test for zero would not do.
         return RIPResample(nullptr, dst.get(), &whole, &whole, nullptr, nullptr, src.get(), &whole, nullptr,
                            nullptr, kNoSuchCode, 0) == kResampleRefused;
       }},
      {"RIPTileLock past the modes",
       [&] { return RIPTileLock(&dst->tiles[0][0], TILELOCKMODE(kLockColorSpecWrite + 1)) == 0; }},
      {"RIPTileLock every bit", [&] { return RIPTileLock(&dst->tiles[0][0], TILELOCKMODE(~0u)) == 0; }},
      {"RIPCreateImageEx type",
       [&] {
         // The temporary Image owns whatever comes back, so an image made by mistake is released
         // and not leaked.
         return Image(RIPCreateImageEx(IMAGETYPE(kNoSuchCode), 4, 4, 0, 0, kImageStorageTiled, nullptr, 0)) ==
                nullptr;
       }},
      {"RIPCreateImageEx storage",
       [&] {
         return Image(RIPCreateImageEx(kImageRgb24, 4, 4, 0, 0, IMAGESTORAGE(kNoSuchCode), nullptr, 0)) ==
                nullptr;
       }},
      {"RIPSetStretchMode", [&] { return RIPSetStretchMode(rs.get(), STRETCHMODE(kNoSuchCode)) == 0; }},
      {"RIPSetRenderType", [&] { return RIPSetRenderType(rs.get(), RENDERTYPE(kNoSuchCode)) == -1; }},
      {"RIPCreatePalette", [&] { return RIPCreatePalette(PALETTETYPE(kNoSuchCode), 4) == nullptr; }},
  };
  // EXPECT lets the walk go on after a failure, and the label tells which call it was.
  for (const Case& c : cases) EXPECT_TRUE(c.fails()) << c.what;

  std::vector<uint8_t> after(buffer.size());
  ASSERT_EQ(RIPGetImageData(dst.get(), 0, 0, kSide, kSide, after.data()), 1);
  EXPECT_EQ(after, before);
  // Two of the cases tried to lock this very tile; a refused lock must not leave it held.
  EXPECT_EQ(RIPIsTileLocked(&dst->tiles[0][0]), 0u);
}

// Bits that no flag or mode word names: each call answers as refused with the bit, and does
// its work without it, so that the bit alone makes the difference.
TEST_F(UnknownCodes, UndefinedFlagBitsAreRefused) {
  constexpr int32_t kSide = 40;
  const CLR_COLORSPEC grey = Spec(kColorModelRgb, 90, 90, 90), white = Spec(kColorModelRgb, 255, 255, 255);
  Image dst(RIPCreateImageEx(kImageRgb24, kSide, kSide, 72, 72, kImageStorageTiled, &grey, 0));
  Image src(RIPCreateImageEx(kImageRgb24, kSide, kSide, 72, 72, kImageStorageTiled, &white, 0));
  rip::test::RenderStateHandle rs(RIPCreateRS());
  // A raw handle onto dst. It is deleted by hand at the end of the test, before dst goes out of
  // scope.
  CRasterizerContext* context = CreateRC(dst.get());
  RMASK* to = RIPCreateMask(kSide, kSide);
  RMASK* from = RIPCreateMask(kSide, kSide);
  ASSERT_TRUE(dst && src && rs && context && to && from);
  // make_unique zeroes the whole record, so the fields not set below are 0.
  auto fountain = std::make_unique<QDV_FOUNTAINFILL>();
  fountain->kind = kFountainLinear;
  fountain->color_count = 2;
  fountain->colors[0].color = grey;
  fountain->colors[1].color = white;
  // Edges are inclusive and top is the larger y: 39 down to 0 covers all 40 rows.
  const RRECT whole{0, kSide - 1, kSide - 1, 0};
  const MATRIX identity{{1, 0, 0, 0, 1, 0}};

  struct Case {
    const char* what;
    // The wide return type lets counts, flags and pointer tests be compared in one way.
    std::function<int64_t(uint32_t)> call;  // called with the undefined bit, then with none
    int64_t refused;
  };
  const std::vector<Case> cases = {
      {"RIPFastFountainFill",
       [&](uint32_t bit) {
         // The shift binds tighter than the or: bit 1 adds 64 to the flags, bit 0 adds nothing.
         return RIPFastFountainFill(rs.get(), fountain.get(), dst.get(), &whole, &whole,
                                    kFountainSmooth | bit << 6, nullptr);
       },
       0},
      {"RIPBitmapFillInit",
       [&](uint32_t bit) {
         BITMAPFILLCONTEXT* fill = RIPBitmapFillInit(rs.get(), src.get(), &whole, &identity, nullptr,
                                                     kBitmapFillMirrorX | (bit << 7));
         // Runs for both outcomes, so it is handed null when the fill was refused and the real
         // context otherwise.
         RIPBitmapFillCleanup(fill);
         return int64_t{fill != nullptr};
       },
       0},
      {"RIPDrawBitmapFill",
       [&](uint32_t bit) {
         return RIPDrawBitmapFill(rs.get(), dst.get(), &whole, src.get(), &identity, nullptr, bit << 8);
       },
       0},
      {"RIPMergeMask",
       [&](uint32_t bit) { return RIPMergeMask(to, 0, 0, 8, 8, from, 0, 0, kRopAnd | bit << 21); }, 0},
      {"RIPDisplayToImage",
       [&](uint32_t bit) {
         return RIPDisplayToImage(rs.get(), nullptr, dst.get(), 0, 0, kSide, kSide, &whole, src.get(), &whole,
                                  kRopCopy | bit << 22);
       },
       0},
      {"CRasterizerContext::BitBlt",
       [&](uint32_t bit) {
         return context->BitBlt(nullptr, src.get(), &whole, &whole, &identity, kRopCopy | bit << 16, 255,
                                nullptr);
       },
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(1), c.refused) << c.what;
    // The same arguments must work once the bit is gone; otherwise the refusal above could have
    // had another cause.
    EXPECT_NE(c.call(0), c.refused) << c.what << " without the bit";
  }
  RIPDestroyMask(to);
  RIPDestroyMask(from);
  // The masks and the context are raw handles and need freeing here; the images, the render state
  // and the fountain free themselves.
  DeleteRC(context);
}

}  // namespace
}  // namespace rip_test
