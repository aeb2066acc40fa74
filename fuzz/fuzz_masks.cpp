// Masks and soft masks: run-length encodings a host builds and hands in, merges by any mode
// word, soft masks drawn, feathered, thresholded and multiplied, masks set on images and
// painted through. Every answer must be 0 or 1, and an encoding the library refuses stays the
// caller's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input_reader.h"
#include "rip/brush.h"
#include "rip/image.h"
#include "rip/library.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/tiles.h"

namespace {

// Two soft masks, two hard masks, an image and a render state are built from the input, and up to
// four operations then combine them. Their changes accumulate: an encoding set on the soft mask or
// a merge into the first hard mask is what later operations work from. Much of the care goes into
// ownership, since an encoding or a mask handed to the library may change hands, and each case
// frees just what is still its own.
bool ZeroOrOne(std::int32_t answer) { return answer == 0 || answer == 1; }

// An encoding of `rows` x `width` from the input, made as a host makes one: the header and
// its rows in one malloc block, each row's runs in another. Partial runs name the soft mask's
// only tile or none, at any offset.
RLEMASK* HostEncoding(fuzz::Reader& in, _rimage& soft) {
  // An encoding that fits has the soft mask's own rows and width. The others take 1 to 40 for
  // each, which may still match by chance.
  const bool fits = in.Byte() < 200;
  const std::int32_t rows = fits ? soft.height : 1 + in.Byte() % 40;
  const std::int32_t width = fits ? soft.width : 1 + in.Byte() % 40;
  // The rows follow the header in one allocation. Zeroed memory matters: a row skipped in the loop
  // below keeps a null run pointer and a count of 0.
  auto* encoding =
      static_cast<RLEMASK*>(std::calloc(1, sizeof(RLEMASK) + sizeof(RLEROW) * std::size_t(rows)));
  if (!encoding) return nullptr;
  encoding->kind = in.Byte() < 230 ? kRleMaskBytes : RLEMASKKIND(in.Byte());
  encoding->rows = rows;
  // The recorded width may differ from the local one, which still decides how the runs are shared
  // out.
  encoding->width = in.Byte() < 230 ? width : in.Int(width);
  encoding->threshold = in.Byte() < 230 ? 0 : in.Byte();
  encoding->row_data = reinterpret_cast<RLEROW*>(encoding + 1);
  TILE* tile = soft.tiles ? &soft.tiles[0][0] : nullptr;
  for (std::int32_t y = 0; y < rows; ++y) {
    RLEROW& row = encoding->row_data[y];
    const std::int16_t count = std::int16_t(in.Byte() % 6);
    if (count == 0) continue;
    // The capacity is the host's word for its own block, which nothing can check.
    const std::int16_t capacity = std::int16_t(count + in.Byte() % 2);
    row.runs = static_cast<RLERUN*>(std::calloc(std::size_t(capacity), sizeof(RLERUN)));
    // The count is stored only after the runs exist, so a failed allocation leaves a consistent
    // empty row.
    if (!row.runs) continue;
    row.count = count;
    row.capacity = capacity;
    std::int32_t covered = 0;
    for (std::int16_t i = 0; i < count; ++i) {
      RLERUN& run = row.runs[i];
      run.value = RLERUNVALUE(in.Byte() % 4);
      // Mostly runs that share out the width, now and then any length.
      const std::int32_t left = width - covered;
      // With width 10 and three runs, bytes 3 and 1 give lengths 4 and 2, and the last run takes
      // the remaining 4. Once one pixel or less is left, a middle run still takes 1, so many runs
      // in a narrow row can pass the width and the last length can be 0 or negative.
      run.length =
          std::int16_t(in.Byte() < 220 ? (i + 1 == count ? left : 1 + in.Byte() % (left > 1 ? left : 1))
                                       : in.Raw<std::int16_t>());
      covered += run.length;
      run.source = run.value == kRleRunPartial && in.Byte() < 220 ? tile : nullptr;
      // The sum already includes this run, so its length is taken off again to get the starting
      // column. In row 2 with 48 bytes a row, a run of 4 that brings the sum to 10 starts at 2 *
      // 48 + 6 = 102.
      run.offset = in.Byte() < 220 ? std::uint32_t(y) * (tile ? tile->bytes_per_row : 0) +
                                         std::uint32_t(covered - run.length)
                                   : in.Raw<std::uint32_t>();
    }
    // The stored total normally agrees with the runs, cut to 16 bits. Sometimes it is an unrelated
    // value.
    row.covered = std::uint16_t(in.Byte() < 230 ? covered : in.Raw<std::uint16_t>());
  }
  return encoding;
}

_rimage* SoftMask(fuzz::Reader& in) {
  _rimage* soft = RIPCreateImageEx(in.Byte() < 230 ? kImageSoftMask8 : kImageGray8, 1 + in.Byte() % 48,
                                   1 + in.Byte() % 40, 0, 0, kImageStorageOneBlock, nullptr, 0);
  if (!soft) return nullptr;
  // Zero to three rectangles are set, at full value 255 at least half the time. They may overlap
  // or reach outside the image.
  for (int i = in.Byte() % 4; i > 0; --i)
    RIPSetSoftMaskRect(soft, in.Near(48), in.Near(40), in.Near(48), in.Near(40),
                       in.Byte() < 128 ? 255 : in.Byte());
  return soft;
}

RMASK* Mask(fuzz::Reader& in) {
  RMASK* mask = RIPCreateMask(1 + in.Byte() % 48, 1 + in.Byte() % 40);
  if (mask && in.Bit()) RIPInvertMask(mask);
  return mask;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::Start()) return 0;
  fuzz::Reader in(data, size);
  _rimage* soft = SoftMask(in);
  _rimage* other = SoftMask(in);
  const CLR_COLORSPEC background = in.Color();
  _rimage* image = RIPCreateImageEx(in.Pick(fuzz::kImageTypes), 1 + in.Byte() % 48, 1 + in.Byte() % 40, 0, 0,
                                    kImageStorageOneBlock, &background, 0);
  RMASK* mask = Mask(in);
  RMASK* second = Mask(in);
  _tag_RS* rs = RIPCreateRS();
  // All six objects are required, as the cases use them without testing again.
  if (soft && other && image && mask && second && rs) {
    RIPSetROP(rs, in.Byte() < 200 ? in.Byte() % 20 : in.Raw<std::uint32_t>());
    RIPSetOpacity(rs, in.Byte() < 128 ? 255 : in.Byte());
    // Coordinates are scaled to the first soft mask, though the image, the other soft mask and the
    // hard masks have sizes of their own, so an area within one may lie partly outside another.
    const std::int32_t w = soft->width, h = soft->height;
    for (int op = 0; op < 4 && in.Left() > 0; ++op) {
      switch (in.Byte() % 12) {
        case 0: {
          RLEMASK* encoding = HostEncoding(in, *soft);
          if (!encoding) break;
          RLEMASK* previous = RIPSetSoftMaskEncoding(soft, encoding);
          // Taken, the one the image held is ours; refused, nothing changed and it is ours still.
          if (soft->rle_mask == encoding) {
            // The soft mask now owns the new encoding, so only the one it gave up is freed. That
            // may be null if it held none.
            RIPFreeSoftMaskEncoding(nullptr, previous);
          } else {
            // A refusal must answer null. A pointer returned here would leave it unclear who owns
            // the encoding the soft mask still holds.
            fuzz::Check(previous == nullptr);
            RIPFreeSoftMaskEncoding(nullptr, encoding);
          }
          break;
        }
        case 1: {
          const RRECT rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPEncodeSoftMask(soft, in.Bit() ? &rect : nullptr)));
          break;
        }
        case 2: {
          const CLR_COLORSPEC color = in.Color();
          fuzz::Check(ZeroOrOne(RIPDrawSoftMask(rs, image, in.Int(w), in.Int(h), in.Int(w), in.Int(h), soft,
                                                in.Int(w), in.Int(h), in.Bit() ? &color : nullptr)));
          break;
        }
        case 3: {
          const RRECT rect = in.Rect(w, h);
          // The amount is 0 to 11 for most draws, with wider values now and then. The mode and
          // kind each run from 0 to 4.
          fuzz::Check(ZeroOrOne(RIPFeatherSoftMask(
              in.Bit() ? rs : nullptr, soft, in.Byte() < 240 ? in.Byte() % 12 : in.Int(32),
              FEATHERMODE(in.Byte() % 5), FEATHERKIND(in.Byte() % 5), in.Bit(), in.Bit() ? &rect : nullptr)));
          break;
        }
        case 4:
          fuzz::Check(ZeroOrOne(
              RIPSoftMaskThreshold(nullptr, soft, in.Int(w), in.Int(h), in.Int(w), in.Int(h), in.Byte())));
          break;
        case 5:
          fuzz::Check(ZeroOrOne(RIPMultSoftMaskEx(nullptr, soft, in.Int(w), in.Int(h), other, in.Int(w),
                                                  in.Int(h), in.Int(w), in.Int(h), in.Bit())));
          break;
        case 6: {
          RRECT box{};
          fuzz::Check(ZeroOrOne(RIPGetSoftMaskBBox(&box, soft)));
          const RRECT rect = in.Rect(w, h);
          // The mask made here is wanted only for the making, so it is destroyed at once, whether
          // or not the call refused.
          RIPDestroyMask(RIPCreateMaskFromSoftMask(soft, in.Bit() ? &rect : nullptr, in.Byte()));
          const RRECT a = in.Rect(w, h), b = in.Rect(w, h), area = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPDoSoftmasksIntersect(
              soft, in.Bit() ? &a : nullptr, other, in.Bit() ? &b : nullptr, in.Bit() ? &area : nullptr)));
          break;
        }
        case 7:
          // The first mask is the destination and keeps the result for later operations. The flag
          // mask covers bits 0 to 19 and 28 to 31.
          fuzz::Check(ZeroOrOne(RIPMergeMask(mask, in.Int(w), in.Int(h), in.Int(w), in.Int(h), second,
                                             in.Int(w), in.Int(h), in.Flags(0xF00FFFFF))));
          break;
        case 8: {
          fuzz::Check(ZeroOrOne(RIPSetMaskToSoftMask(soft, mask, in.Int(w), in.Int(h), in.Int(w), in.Int(h),
                                                     in.Byte(), in.Bit())));
          RIPDestroyImage(RIPCreateSoftMaskFromMask(mask, in.Byte()));
          RIPDestroyImage(RIPCreateBWImageFromMask(mask));
          RRECT box{};
          fuzz::Check(ZeroOrOne(RIPGetMaskBBox(&box, mask)));
          break;
        }
        case 9: {
          // The stencil comes from the second mask and may be null. It is passed on untested, so
          // the call must also cope with having none.
          _rimage* stencil = RIPCreateBWImageFromMask(second);
          const CLR_COLORSPEC color = in.Color();
          fuzz::Check(ZeroOrOne(RIPStencilArea(rs, image, in.Int(w), in.Int(h), in.Int(w), in.Int(h), stencil,
                                               in.Int(w), in.Int(h), &color, in.Int(100))));
          RIPDestroyImage(stencil);
          break;
        }
        case 10: {
          // The image takes the mask over; what it held before is ours again.
          RMASK* copy = RIPDuplicateMask(mask);
          // A duplicate is handed over because `mask` is still used by later operations and
          // destroyed at the end. Giving the image the original would have both of them free it.
          RIPDestroyMask(RIPSetMask(image, copy));
          const CLR_COLORSPEC color = in.Color();
          fuzz::Check(ZeroOrOne(RIPDrawSoftMask(rs, image, in.Int(w), in.Int(h), in.Int(w), in.Int(h), soft,
                                                in.Int(w), in.Int(h), &color)));
          break;
        }
        case 11: {
          const RRECT rect = in.Rect(w, h);
          fuzz::Check(ZeroOrOne(RIPEncodeMask(mask, in.Bit() ? &rect : nullptr, soft, in.Int(w), in.Int(h))));
          break;
        }
      }
    }
  }
  RIPDestroyRS(rs);
  RIPDestroyMask(second);
  RIPDestroyMask(mask);
  // This also releases the mask the image took over, if any, which is separate from the two
  // destroyed above.
  RIPDestroyImage(image);
  RIPDestroyImage(other);
  RIPDestroyImage(soft);
  return 0;
}
