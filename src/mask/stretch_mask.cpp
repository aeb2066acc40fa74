// Masks are scaled as 1-bit images: decoded, stretched by the blit, and encoded again.
#include "mask/stretch_mask.h"

#include <cstdint>

#include "mask/mask_images.h"
#include "mask/rle_encode.h"
#include "rip/blit.h"
#include "rip/image.h"
#include "rip/rop.h"

namespace rip {
namespace {

RRECT Moved(const RRECT& rect, std::int32_t dx, std::int32_t dy) {
  return RRECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

bool StretchMask(RMASK& out, const RRECT& target, const RRECT& dst_map, const RMASK& src,
                 const RRECT& src_part, const RRECT& src_map) {
  // The old encoding is freed before `src` is read, so `out` must not be the same mask as `src`.
  // From here each early return leaves `out` without data.
  FreeMaskData(out);
  ImageHandle source = NewScratchImage(kImageBlackWhite1, src_part);
  ImageHandle stretched = NewScratchImage(kImageBlackWhite1, target);
  if (!source || !stretched) return false;
  if (!DecodeMaskToBWImage(&src, &src_part, source.get())) return false;
  // The scratch images count their pixels from (0, 0), while the maps are given in the frames of
  // `target` and `src_part`, so each map is shifted by its own frame's corner. With target.left at
  // 10, a dst_map running from 12 to 20 becomes 2 to 10.
  const RRECT to = Moved(dst_map, -target.left, -target.bottom);
  const RRECT from = Moved(src_map, -src_part.left, -src_part.bottom);
  if (!RIPStretchBlitInContext(nullptr, stretched.get(), 0, 0, stretched->width, stretched->height, &to,
                               source.get(), 0, 0, 0, 0, &from, kRopCopy))
    return false;
  out.width = stretched->width;
  out.height = stretched->height;
  if (EncodeImageIntoMask(&out, stretched.get(), nullptr)) return true;
  FreeMaskData(out);
  return false;
}

}  // namespace rip
