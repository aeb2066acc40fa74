// Flips, mirrors, rotations, affine and four-corner distortions, distortion by decomposition
// and deskewing, on small images of every type, with NaN, infinite and huge matrices, any
// angle and rectangles across and outside the images. Every answer keeps to its header's
// values, and what a call makes is freed.
#include <cstddef>
#include <cstdint>

#include "input_reader.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/render_state.h"
#include "rip/resample.h"
#include "rip/transform.h"

namespace {

// Runs up to three image operations per input on one small source, one small destination and one
// render state, all made from the input's bytes. The three objects are shared, so whatever one
// operation leaves in them is what the next one meets. Some answers are checked with a trap, while
// the other calls are only run for crashes and leaks. Images that an operation makes are destroyed
// within its own case, and the shared objects after the loop.
bool ZeroOrOne(std::int32_t answer) { return answer == 0 || answer == 1; }

// Sides run from 1 to `most`, since the remainder alone could give 0. The answer may be null, and
// the caller must test it; the clip rectangle is read only for an image that was made.
_rimage* SmallImage(fuzz::Reader& in, IMAGETYPE type, std::int32_t most) {
  const std::int32_t w = 1 + in.Byte() % most, h = 1 + in.Byte() % most;
  const CLR_COLORSPEC fill = in.Color();
  _rimage* image = RIPCreateImageEx(type, w, h, in.Byte() < 200 ? 2835 : in.Raw<std::uint32_t>(), 2835,
                                    kImageStorageOneBlock, in.Bit() ? &fill : nullptr, 0);
  if (image && in.Bit()) {
    const RRECT clip = in.NearRect(w, h);
    RIPSetClipRect(nullptr, image, &clip);
  }
  return image;
}

// Below 160 the first four entries form a turn with uneven scaling that can't collapse: s is at
// least 0.2 and its multiplier at least 0.5, so s * s * k + t * t stays above 0. Bytes 32, 128 and
// 64 give s = 1, t = 0 and k = 1, the identity. The last two entries may still be NaN or infinite.
// Otherwise every entry is drawn freely.
MATRIX Matrix(fuzz::Reader& in) {
  MATRIX matrix{};
  if (in.Byte() < 160) {
    const double s = 0.2 + in.Byte() / 40.0, t = (in.Byte() - 128) / 48.0;
    matrix = MATRIX{{s, t, -t, s * (0.5 + in.Byte() / 128.0), in.Real(30), in.Real(30)}};
  } else {
    for (double& m : matrix.m) m = in.Real(4);
  }
  return matrix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Start()) return 0;
  fuzz::Reader in(data, size);
  const IMAGETYPE type = in.Pick(fuzz::kImageTypes);
  _rimage* src = SmallImage(in, type, 40);
  // Mostly the source's type, so that pairs of one type are common and mixed pairs still occur.
  _rimage* dst = SmallImage(in, in.Byte() < 200 ? type : in.Pick(fuzz::kImageTypes), 40);
  _tag_RS* rs = RIPCreateRS();
  if (src && dst && rs) {
    RIPSetStretchMode(rs, STRETCHMODE(in.Byte() % 8));
    const CLR_COLORSPEC background = in.Color();
    RIPSetBackgroundClr(nullptr, rs, &background);
    const std::int32_t w = src->width, h = src->height;
    // Stops when the input is used up, because further bytes would read as 0 and only repeat case
    // 0.
    for (int op = 0; op < 3 && in.Left() > 0; ++op) {
      switch (in.Byte() % 8) {
        case 0: {
          const RRECT rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(in.Bit() ? RIPFlipImage(rs, src, in.Bit() ? &rect : nullptr)
                                         : RIPMirrorImage(rs, src, in.Bit() ? &rect : nullptr)));
          break;
        }
        case 1: {
          // Both rectangles are drawn before the bits that decide whether they are passed, each
          // about the size of its own image.
          const RRECT dst_rect = in.Rect(dst->width, dst->height), src_rect = in.Rect(w, h);
          fuzz::Check(
              ZeroOrOne(RIPAffineDistortEx(in.Bit() ? rs : nullptr, src, dst, in.Bit() ? &dst_rect : nullptr,
                                           in.Bit() ? &src_rect : nullptr, Matrix(in))));
          break;
        }
        case 2: {
          std::int32_t out_w = 0, out_h = 0;
          // One angle serves both the size calculation and the rotation, but the calculation gets
          // a width and height of its own, unrelated to the source.
          const std::int32_t angle = in.Int(360'000'000);
          RIPCalcRotationImageSize(&out_w, &out_h, in.Int(w), in.Int(h), angle, in.Bit());
          const CLR_COLORSPEC color = in.Color();
          RIPDestroyImage(RIPRotateImageWithClr(rs, src, angle, in.Bit(), in.Bit() ? &color : nullptr));
          break;
        }
        case 3:
          RIPDestroyImage(RIPRotateImage(rs, src, in.Int(360), in.Bit()));
          break;
        case 4: {
          const RRECT src_rect = in.Rect(w, h);
          // Without a destination the call makes one as large as the quadrilateral's bounds, so
          // a quadrilateral across the whole range is drawn onto a given destination only.
          _rimage* onto = in.Bit() ? dst : nullptr;
          std::int32_t quad[8];
          for (int i = 0; i < 8; ++i) {
            // Even entries are x and odd ones y, about twice the source's size: for w = 20,
            // Near(40) gives -10 to 50.
            const std::int32_t near = i % 2 ? 2 * h : 2 * w;
            quad[i] = onto ? in.Int(near) : in.Near(near);
          }
          _rimage* made =
              RIPMasterLinearDistort(rs, onto, src, in.Bit() ? &src_rect : nullptr, quad, in.Byte() % 3);
          // The answer may be the given destination itself, which later operations still use and
          // which is destroyed at the end; freeing it here would free it twice.
          if (made != dst) RIPDestroyImage(made);
          break;
        }
        case 5: {
          _rimage* result = nullptr;
          DPOINT point{in.Real(w), in.Real(h)};
          const double a = in.Factor(2), b = in.Factor(1), c = in.Factor(1), d = in.Factor(2);
          static constexpr std::int32_t kFilters[] = {
              0, kResampleBox, kResampleTriangle, kResampleTriangleFiltered, kResampleCubic, 5, -1};
          const std::int32_t answer = RIPAffineDistort2(rs, src, a, b, c, d, &result, in.Byte() % 4,
                                                        in.Pick(kFilters), in.Bit() ? &point : nullptr);
          // A nonzero answer must leave no image behind; result starts as null, so a call that
          // never writes it passes too.
          fuzz::Check(answer == 0 || result == nullptr);
          RIPDestroyImage(result);
          break;
        }
        case 6: {
          const CLR_COLORSPEC low = in.Color(), high = in.Color();
          RIPDestroyImage(RIPDeskewImage(rs, src, &low, &high));
          break;
        }
        case 7: {
          // The levels are built on a copy, which keeps the source out of the reductions. Once
          // made, they own the copy, so it is destroyed separately only when making them failed.
          _rimage* copy = RIPDuplicateImage(src);
          RESIMAGE* levels = RIPCreateResImage(copy);
          if (!levels) RIPDestroyImage(copy);
          for (int i = in.Byte() % 4; i > 0; --i)
            in.Bit() ? RIPReduceResImage(levels) : RIPReconstructResImage(levels);
          RIPDestroyResImage(levels);
          break;
        }
      }
    }
  }
  // Also reached when one of the three could not be made, so these calls must accept null.
  RIPDestroyRS(rs);
  RIPDestroyImage(dst);
  RIPDestroyImage(src);
  return 0;
}
