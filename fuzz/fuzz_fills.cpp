// Fill modes of every kind, fountains, pattern fills, flood fills and fills through stencils
// and masks, over small images of every type, with the arguments a host may pass: extreme
// rectangles and geometry, NaN, unknown kinds and flag bits. Every answer must be 0 or 1.
#include <cstddef>
#include <cstdint>

#include "input_reader.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/mask.h"
#include "rip/render_state.h"

namespace {

// One small image is the canvas for up to three fills, with a second, smaller image as the pattern
// and a render state that carries the fill mode, raster operation, opacity and stretch mode. The
// helpers above the entry point turn input bytes into arguments, mixing plausible values with
// extreme ones, and the entry point picks an operation and passes them on. The canvas and state
// persist from one operation to the next, while masks, stencils, contexts and extra fill modes
// live only within their own case.
constexpr int kMaxColors = 6;

bool ZeroOrOne(std::int32_t answer) { return answer == 0 || answer == 1; }

// Sides run from 1 to `most`, which must itself be at least 1 because it is the divisor. The
// caller owns the result, which may be null: the entry point tests the canvas for that but passes
// the pattern on as it comes.
_rimage* SmallImage(fuzz::Reader& in, std::int32_t most) {
  const IMAGETYPE type = in.Pick(fuzz::kImageTypes);
  const std::int32_t w = 1 + in.Byte() % most, h = 1 + in.Byte() % most;
  const CLR_COLORSPEC fill = in.Color();
  return RIPCreateImageEx(type, w, h, 0, 0, kImageStorageOneBlock, in.Bit() ? &fill : nullptr, 0);
}

FILLMODE* MakeFillMode(fuzz::Reader& in, _rimage* pattern) {
  // All six entries are filled whatever count is drawn later, so a count of up to kMaxColors never
  // reaches an unset colour or position.
  CLR_COLORSPEC colors[kMaxColors];
  std::uint32_t positions[kMaxColors];
  for (int i = 0; i < kMaxColors; ++i) {
    colors[i] = in.Color();
    // Positions are 0 to 100 for most draws, in no sorted order and with repeats possible. The
    // rest are any 32-bit value.
    positions[i] = in.Byte() < 200 ? in.Byte() % 101 : in.Raw<std::uint32_t>();
  }
  const CLR_COLORSPEC low = in.Color(), high = in.Color();
  // Counts past the colours given are refused at the door, so only the bound is tried.
  const std::uint32_t count = in.Byte() < 250 ? in.Byte() % (kMaxColors + 1) : RIP_FILL_MAX_COLORS + 1;
  const FILLKIND kind = FILLKIND(in.Byte() % 12);
  // The cast turns a negative draw into a very large step count, -1 becoming 4294967295.
  const std::uint32_t steps = in.Byte() < 200 ? in.Byte() : std::uint32_t(in.Int(70000));
  // Each array may be null while the count is not zero, as the bits for the pointers are drawn
  // apart from it.
  return RIPCreateFillMode(kind, steps, count, in.Bit() ? colors : nullptr, in.Bit() ? positions : nullptr,
                           in.Bit() ? &low : nullptr, in.Bit() ? &high : nullptr, in.Int(720), in.Int(100),
                           in.Int(100), std::uint32_t(in.Int(100)), pattern, nullptr,
                           FILLCONNECTIVITY(in.Byte() % 4));
}

QDV_FOUNTAINFILL Fountain(fuzz::Reader& in) {
  // Zeroing the whole record first matters because only the first kMaxColors colour entries are
  // set below, while the count may claim more.
  QDV_FOUNTAINFILL fill{};
  fill.kind = FOUNTAINKIND(in.Byte() % 6);
  fill.edge_pad = std::int16_t(in.Byte() < 220 ? in.Byte() % 60 : in.Raw<std::int16_t>());
  fill.angle = in.Int(360'000'000);
  // Held near the object for now: the square kind builds a ramp about a tenth as long as the
  // centre is far, so a centre millions of pixels off costs seconds on a tiny image.
  fill.center_x_offset = in.Near(100);
  fill.center_y_offset = in.Near(100);
  fill.steps = in.Raw<std::int16_t>();
  fill.blend = FOUNTAINBLEND(in.Byte() % 5);
  fill.midpoint_switch = std::int16_t(in.Byte() % 3);
  fill.midpoint = std::int16_t(in.Int(100));
  // Mostly 0 to 6, matching the entries filled below. Otherwise it is any 16-bit value, negative
  // ones included.
  fill.color_count = std::int16_t(in.Byte() < 240 ? in.Byte() % (kMaxColors + 1) : in.Raw<std::int16_t>());
  for (int i = 0; i < kMaxColors; ++i) {
    fill.colors[i].color = in.Color();
    fill.colors[i].position = std::uint16_t(in.Byte() < 220 ? in.Byte() % 101 : in.Raw<std::uint16_t>());
  }
  return fill;
}

MATRIX Matrix(fuzz::Reader& in) {
  MATRIX matrix{};
  if (in.Byte() < 128) {
    // Near a plain scale, rotated or sheared a little.
    const double s = 0.25 + in.Byte() / 32.0, t = (in.Byte() - 128) / 64.0;
    // The two by two part has determinant s * s + t * t, and s is at least 0.25, so this branch
    // always gives an invertible matrix. Bytes 24 and 160 give s = 1 and t = 0.5, hence 1.25.
    matrix = MATRIX{{s, t, -t, s, double(in.Near(40)), double(in.Near(40))}};
  } else {
    // Nothing ties the six values together here, so this branch may also yield a matrix that has
    // no inverse.
    for (double& m : matrix.m) m = in.Factor(8);
  }
  return matrix;
}

// The mask covers bits 0 to 6 and bit 9. Both ways of drawing a bitmap fill share it.
std::uint32_t BitmapFlags(fuzz::Reader& in) { return in.Flags(0x27F); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Start()) return 0;
  fuzz::Reader in(data, size);
  _rimage* image = SmallImage(in, 48);
  _rimage* pattern = SmallImage(in, 9);
  _tag_RS* rs = RIPCreateRS();
  if (image && rs) {
    // The state takes the new mode over and hands back the one it held, which is why the destroy
    // call wraps the set call.
    if (in.Bit()) RIPDestroyFillMode(RIPSetFillMode(rs, MakeFillMode(in, pattern)));
    RIPSetROP(rs, in.Byte() < 200 ? in.Byte() % 20 : in.Raw<std::uint32_t>());
    RIPSetOpacity(rs, in.Byte() < 128 ? 255 : in.Byte());
    RIPSetStretchMode(rs, STRETCHMODE(in.Byte() % 8));
    const std::int32_t w = image->width, h = image->height;
    for (int op = 0; op < 3 && in.Left() > 0; ++op) {
      // Bitmap fills (case 5) come one time in sixteen.
      const std::uint8_t pick = in.Byte() % 16;
      // Draws 5 and 13 both leave 5 modulo 8, but only 5 itself reaches the bitmap fill and 13
      // goes to case 0. So case 0 gets three draws in sixteen (0, 8 and 13), case 5 gets one, and
      // each other case gets two.
      switch (pick == 5 ? 5 : pick % 8 == 5 ? 0 : pick % 8) {
        case 0: {
          const RRECT fill_rect = in.Rect(w, h), draw_rect = in.Rect(w, h);
          const POINT centre{in.Int(w), in.Int(h)};
          const double e1 = in.Real(w), e2 = in.Real(h), angle = in.Real(360);
          // Each optional argument is dropped by its own bit, so null and given pointers meet in
          // every combination.
          fuzz::Check(ZeroOrOne(RIPDrawFill(rs, image, in.Bit() ? &fill_rect : nullptr,
                                            in.Bit() ? &draw_rect : nullptr, in.Bit() ? &centre : nullptr,
                                            in.Bit() ? &e1 : nullptr, in.Bit() ? &e2 : nullptr,
                                            in.Bit() ? &angle : nullptr)));
          break;
        }
        case 1:
          fuzz::Check(ZeroOrOne(RIPImageFill(rs, image)));
          break;
        case 2: {
          QDV_FOUNTAINFILL fountain = Fountain(in);
          const RRECT object = in.Rect(w, h), clip = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPFastFountainFill(in.Bit() ? rs : nullptr, &fountain, image, &object, &clip,
                                                    in.Flags(0x23), nullptr)));
          break;
        }
        case 3: {
          const POINT seed{in.Int(w), in.Int(h)};
          fuzz::Check(ZeroOrOne(RIPFloodFill(rs, image, &seed)));
          break;
        }
        case 4: {
          std::int32_t aborted = 0;
          const std::int32_t x = in.Int(w), y = in.Int(h);
          // This mode is only lent to the mask call. It never enters the render state, so it is
          // destroyed here, after the mask has been made.
          FILLMODE* mode = in.Bit() ? MakeFillMode(in, nullptr) : nullptr;
          RIPDestroyImage(in.Bit() ? RIPCreateBWFloodMask(rs, image, mode, x, y, &aborted)
                                   : RIPCreateAntialiasFloodMask(rs, image, mode, x, y, &aborted));
          RIPDestroyFillMode(mode);
          break;
        }
        case 5: {
          // Its device tile of up to 65 536 pixels is distorted whatever the size of the fill,
          // which would take most of the time if bitmap fills came as often as the others.
          const RRECT rect = in.NearRect(w, h);
          const MATRIX matrix = Matrix(in);
          // The same rectangle and matrix go either through the single call or through the three
          // steps of init, chunk and cleanup.
          if (in.Bit()) {
            const double stagger = in.Real(100);
            fuzz::Check(ZeroOrOne(RIPDrawBitmapFill(rs, image, &rect, pattern, &matrix,
                                                    in.Bit() ? &stagger : nullptr, BitmapFlags(in))));
            break;
          }
          BITMAPFILLCONTEXT* context =
              RIPBitmapFillInit(rs, pattern, &rect, &matrix, nullptr, BitmapFlags(in));
          const RRECT chunk = in.NearRect(w, h);
          const POINT offset{in.Near(w), in.Near(h)};
          // Init may refuse and return null. The chunk is then skipped, but cleanup is still
          // called with the null context.
          if (context) fuzz::Check(ZeroOrOne(RIPDrawBitmapFillChunk(rs, image, &chunk, &offset, context)));
          RIPBitmapFillCleanup(context);
          break;
        }
        case 6: {
          _rimage* stencil = RIPCreateImageEx(kImageBlackWhite1, 1 + in.Byte() % 40, 1 + in.Byte() % 40, 0, 0,
                                              kImageStorageOneBlock, nullptr, 0);
          const POINT corner{in.Int(w), in.Int(h)};
          const RRECT rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPFillWithBWImage(rs, image, stencil, &corner, &rect)));
          RIPDestroyImage(stencil);
          break;
        }
        case 7: {
          // The hard mask and the soft mask are drawn independently, so the fill sees either one,
          // both or neither.
          RMASK* mask = in.Bit() ? RIPCreateMask(1 + in.Byte() % 40, 1 + in.Byte() % 40) : nullptr;
          _rimage* soft = in.Bit() ? RIPCreateImageEx(kImageSoftMask8, 1 + in.Byte() % 40, 1 + in.Byte() % 40,
                                                      0, 0, kImageStorageOneBlock, nullptr, 0)
                                   : nullptr;
          if (soft) RIPSetSoftMaskRect(soft, in.Near(40), in.Near(40), in.Near(40), in.Near(40), in.Byte());
          const POINT corner{in.Int(w), in.Int(h)};
          const RRECT rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPFillWithMask(rs, image, mask, soft, &corner, &rect)));
          RIPDestroyMask(mask);
          RIPDestroyImage(soft);
          break;
        }
      }
    }
  }
  // The state goes first because its fill mode may have been made from the pattern, which must
  // outlive it.
  RIPDestroyRS(rs);
  RIPDestroyImage(pattern);
  RIPDestroyImage(image);
  return 0;
}
