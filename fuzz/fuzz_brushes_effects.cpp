// Soft and effect brushes of every shape, stamped anywhere, and the effects: histograms,
// compositing, mattes, defringing, halftones, colour extraction and tints, on small images of
// every type with coordinates from the extremes. Every answer keeps to its header's values.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input_reader.h"
#include "rip/brush.h"
#include "rip/color_info.h"
#include "rip/effects.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/mask.h"
#include "rip/render_state.h"

namespace {

bool ZeroOrOne(std::int32_t answer) { return answer == 0 || answer == 1; }
// The effect codes, and the tile parser's statuses beyond them.
bool EffectAnswer(std::int32_t answer) { return answer >= kEffectOk; }

// Copies the source block into the holder, as a host's effect would.
std::int32_t CopyEffect(_rimage* src, const RRECT* src_rect, _rimage* holder, const POINT* origin, void*) {
  // Touches no pixel: the answer is 1 only when all four pointers arrived.
  return src && src_rect && holder && origin ? 1 : 0;
}

// A tip's diameter: small, or one of the sizes a tip cannot have. Large tips are left out: a tip
// costs its area, a billion pixels at the largest diameter.
std::int16_t TipSize(fuzz::Reader& in) {
  static constexpr std::int16_t kRefused[] = {0, -1, -40, -32768};
  // 230 of the 256 byte values lead to a diameter of 0 to 39, so most stamps get past the size
  // check and reach the drawing code.
  return in.Byte() < 230 ? std::int16_t(in.Byte() % 40) : in.Pick(kRefused);
}

// Each side is 1 to `most` pixels, never zero. The fill is read before the bit that decides
// whether it is passed, and a null pointer stands in when it is not.
_rimage* SmallImage(fuzz::Reader& in, IMAGETYPE type, std::int32_t most) {
  const CLR_COLORSPEC fill = in.Color();
  return RIPCreateImageEx(type, 1 + in.Byte() % most, 1 + in.Byte() % most, 0, 0, kImageStorageOneBlock,
                          in.Bit() ? &fill : nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Start()) return 0;
  fuzz::Reader in(data, size);
  static WAppColorInfo colors;
  _rimage* image = SmallImage(in, in.Pick(fuzz::kImageTypes), 40);
  _rimage* other = SmallImage(in, in.Pick(fuzz::kImageTypes), 40);
  // 36 of the 256 byte values make this a gray image instead, so the calls that take a mask also
  // meet one of another type.
  _rimage* soft = SmallImage(in, in.Byte() < 220 ? kImageSoftMask8 : kImageGray8, 40);
  _rimage* tip = SmallImage(in, kImageSoftMask8, 12);
  _tag_RS* rs = RIPCreateRS();
  // If a creation fails, the operations are skipped but the teardown at the end still runs, and
  // the destroy calls then receive the null pointers.
  if (image && other && soft && tip && rs) {
    // Mostly one of the codes 0 to 19, otherwise any 32-bit value.
    RIPSetROP(rs, in.Byte() < 200 ? in.Byte() % 20 : in.Raw<std::uint32_t>());
    RIPSetOpacity(rs, in.Byte() < 128 ? 255 : in.Byte());
    // The size of `image` also bounds the positions drawn for `other` and `soft`, whose own sizes
    // differ, so blocks can reach past those two even when they fit `image`.
    const std::int32_t w = image->width, h = image->height;
    // At most three operations, fewer when the input runs out. They share the images and the
    // render state, so each one starts from what the one before it left.
    for (int op = 0; op < 3 && in.Left() > 0; ++op) {
      switch (in.Byte() % 9) {
        case 0: {
          const CLR_COLORSPEC color = in.Color();
          SOFTBRUSH* brush = RIPCreateSoftBrush(
              TipSize(in), BRUSHSHAPE(in.Byte() % 4), std::uint16_t(in.Int(200)), std::int16_t(in.Int(360)),
              std::uint16_t(in.Int(100)), std::uint16_t(in.Int(100)), BRUSHFALLOFF(in.Byte() % 5),
              in.Bit() ? &color : nullptr, in.Bit() ? tip : nullptr);
          if (!brush) break;
          if (in.Bit()) RIPChangeSoftBrushSize(brush, TipSize(in));
          if (in.Bit()) RIPFadeSoftBrush(brush, in.Real(100));
          // RIPSetSoftBrush hands back the brush it replaces, and that one is destroyed here. From
          // now on the state holds `brush`.
          RIPDestroySoftBrush(RIPSetSoftBrush(rs, brush));
          // Counts down to 0 inclusive, so a remainder of 2 gives three stamps and 0 still gives
          // one.
          for (int i = in.Byte() % 3; i >= 0; --i)
            fuzz::Check(ZeroOrOne(RIPDrawSoftBrushAt(rs, image, in.Int(w), in.Int(h))));
          // Takes the brush out of the state before freeing it, so that no later operation finds a
          // dangling pointer there.
          RIPDestroySoftBrush(RIPSetSoftBrush(rs, nullptr));
          break;
        }
        case 1: {
          RMASK* mask = in.Bit() ? RIPCreateMask(1 + in.Byte() % 12, 1 + in.Byte() % 12) : nullptr;
          EFFECTBRUSH* brush =
              RIPCreateEffectBrush(TipSize(in), BRUSHSHAPE(in.Byte() % 4), std::uint16_t(in.Int(200)),
                                   std::int16_t(in.Int(360)), mask, nullptr, in.Bit() ? CopyEffect : nullptr);
          // The mask goes before the brush is ever stamped, so a brush that still read it would
          // show up as a use after free under the address sanitizer. It may be null here.
          RIPDestroyMask(mask);
          if (!brush) break;
          RIPDestroyEffectBrush(RIPSetEffectBrush(rs, brush));
          // The source side gets either the same render state as the target or none at all, and
          // its pixels come from `other`.
          fuzz::Check(ZeroOrOne(RIPDrawEffectBrushAt(rs, image, in.Int(w), in.Int(h), in.Bit() ? rs : nullptr,
                                                     other, in.Int(w), in.Int(h))));
          RIPDestroyEffectBrush(RIPSetEffectBrush(rs, nullptr));
          break;
        }
        case 2: {
          HISTOGRAM histogram;
          std::uint32_t count = 0;
          const RRECT rect = in.Rect(w, h), c1 = in.Rect(w, h), c2 = in.Rect(w, h);
          // Both masks may be the same image, each with its own rectangle, or either may be
          // absent.
          _rimage* first = in.Bit() ? soft : nullptr;
          _rimage* second = in.Bit() ? soft : nullptr;
          switch (in.Byte() % 4) {
            case 0:
              fuzz::Check(ZeroOrOne(RIPHistogram(image, rect, first, c1, second, c2, &histogram, &count)));
              break;
            case 1:
              fuzz::Check(ZeroOrOne(
                  RIPHistogramEx(image, rect, first, c1, second, c2, &histogram, &count, in.Int(128))));
              break;
            case 2:
              fuzz::Check(ZeroOrOne(RIPHistogramHSB(image, rect, first, c1, second, c2, &histogram, &count,
                                                    in.Bit() ? &colors : nullptr)));
              break;
            default:
              fuzz::Check(ZeroOrOne(RIPHistogramLAB(image, rect, first, c1, second, c2, &histogram, &count)));
              break;
          }
          break;
        }
        case 3:
          // One soft mask can serve source and target at once. The answer may be a status above
          // kEffectOk, so the zero-or-one check would be too strict here.
          fuzz::Check(EffectAnswer(
              RIPCompositeImages(rs, image, in.Int(w), in.Int(h), in.Bit() ? soft : nullptr, in.Int(w),
                                 in.Int(h), other, in.Int(w), in.Int(h), in.Bit() ? soft : nullptr, in.Int(w),
                                 in.Int(h), in.Int(w), in.Int(h), PORTERDUFFOP(in.Byte() % 16))));
          break;
        case 4:
          fuzz::Check(ZeroOrOne(RIPObjectMatte(image, soft, in.Bit())));
          break;
        case 5: {
          // The mask is sized on its own, so it can be smaller or larger than the image. A failed
          // creation passes null on to RIPDefringe.
          RMASK* mask = RIPCreateMask(1 + in.Byte() % 40, 1 + in.Byte() % 40);
          if (mask && in.Bit()) RIPInvertMask(mask);
          fuzz::Check(ZeroOrOne(RIPDefringe(image, mask, in.Byte())));
          RIPDestroyMask(mask);
          break;
        }
        case 6:
          fuzz::Check(ZeroOrOne(RIPSetBWFromGrayWithHalftone(
              other, in.Int(w), in.Int(h), soft, in.Int(w), in.Int(h), in.Int(w), in.Int(h),
              HALFTONESCREEN(in.Byte() % 6), in.Int(360), in.Int(32))));
          break;
        case 7: {
          const RRECT rect = in.Rect(w, h);
          _rimage* mask = nullptr;
          RRECT found{};
          const CLR_COLORSPEC target = in.Color();
          // The call may put a new image in `mask`, which the caller then destroys; it starts as
          // null so that the destroy call has a defined value either way. The answer is not
          // checked.
          RIPExtractColour(rs, image, in.Bit() ? &rect : nullptr, &mask, &found, &target, in.Int(100));
          RIPDestroyImage(mask);
          break;
        }
        case 8: {
          const CLR_COLORSPEC color = in.Color();
          fuzz::Check(
              ZeroOrOne(RIPTintImageWithGRAYImage(rs, image, in.Int(w), in.Int(h), soft, in.Int(w), in.Int(h),
                                                  in.Int(w), in.Int(h), &color, in.Byte(), in.Bit())));
          // Works on the image the tint above has just changed.
          fuzz::Check(ZeroOrOne(RIPTintInPlace(image, in.Raw<std::uint32_t>())));
          break;
        }
      }
    }
  }
  // Both brush slots were emptied by the operations that filled them, so the state goes without a
  // brush of theirs.
  RIPDestroyRS(rs);
  RIPDestroyImage(tip);
  RIPDestroyImage(soft);
  RIPDestroyImage(other);
  RIPDestroyImage(image);
  return 0;
}
