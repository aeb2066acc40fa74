// The two codes that paint over an image with a transparency image beside it without the
// compositing pipeline of their callers: the dissolve, which first draws a random pattern of
// whole pixels and then copies through it, and the clearing code, which makes the
// transparency 0 where the coverage lies. The colour raster operation over a transparency and
// the transparency blit both hand these codes here.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/image.h"
#include "rip/mask.h"
#include "rip/render_state.h"

namespace rip {

// Lends an image another mask and alpha image for one call, and gives it back its own on
// every exit, rectangles exactly as they were.
class BorrowedCoverage {
 public:
  explicit BorrowedCoverage(_rimage& image)
      : image_(image),
        alpha_(image.alpha),
        alpha_rect_(image.alpha_rect),
        mask_(image.mask),
        mask_rect_(image.mask_rect) {}
  ~BorrowedCoverage() {
    image_.alpha = alpha_;
    image_.alpha_rect = alpha_rect_;
    image_.mask = mask_;
    image_.mask_rect = mask_rect_;
  }
  BorrowedCoverage(const BorrowedCoverage&) = delete;
  BorrowedCoverage& operator=(const BorrowedCoverage&) = delete;

  void Alpha(_rimage* alpha, const RRECT& rect) {
    image_.alpha = alpha;
    image_.alpha_rect = rect;
  }
  void Mask(RMASK* mask, const RRECT& rect) {
    image_.mask = mask;
    image_.mask_rect = rect;
  }

 private:
  _rimage& image_;
  _rimage* alpha_;
  RRECT alpha_rect_;
  RMASK* mask_;
  RRECT mask_rect_;
};

// Fills `out` (8-bit, type 5 or 99) with a pattern of 0 and 255. Where `opacity` and the
// two optional alpha images cover a pixel by c, it becomes 255 with probability (c + 1) / 256
// (DissolveThreshold). An alpha image lies at its rectangle (null: its whole size) moved by
// (ax, ay) or (bx, by), with its pixel (0, 0) at the rectangle's corner; pixels outside either
// rectangle stay 0. False for a missing or unfit `out`, exhausted memory, an alpha image that
// does not hold its rectangle or a failed tile lock.
bool BuildDissolveAlpha(_rimage* out, std::uint8_t opacity, _rimage* alpha_a, std::int32_t ax,
                        std::int32_t ay, const RRECT* alpha_a_rect, _rimage* alpha_b, std::int32_t bx,
                        std::int32_t by, const RRECT* alpha_b_rect);

// The pattern's threshold: one draw of the calling thread's generator (core/random.h) a
// pixel; the byte becomes 255 when the draw's low byte is at most the coverage byte, else 0.
// Seeding the thread's generator repeats the pattern.
void DissolveThreshold(std::uint8_t* out, const std::uint8_t* coverage, std::int32_t count);

// The dissolve of the colour raster operation over a transparency: `area` (already cut to the
// image's clip rectangle) is painted by copying `color` through a pattern built from the
// opacity, the image's own alpha (`alpha_a`) and the caller's (`alpha_b`); `flags` are the
// mode's coverage bits. The image's alpha image and rectangle are put back on every exit.
std::int32_t DissolveScanTrans(_rimage* image, const RRECT& area, _rimage* alpha_a, const RRECT* alpha_a_rect,
                               _rimage* transparency, const RRECT* transparency_rect, RMASK* mask_b,
                               const RRECT* mask_b_rect, _rimage* alpha_b, const RRECT* alpha_b_rect,
                               const CLR_COLORSPEC* color, std::uint8_t opacity, std::uint32_t flags);

// Sets the transparency to 0 (blended by partial coverage) where the given mask and alpha
// (as `flags` enable them), the image's own mask and alpha (unless `flags` ignore them) and
// the render state's opacity cover the rectangle of columns x .. x + w - 1 and rows
// y .. y + h - 1, within the image's clip rectangle; the image's pixels are not touched.
// `transparency_rect`, when given, places the transparency image with its pixel (0, 0) at
// (left, bottom) of the image; every rectangle given is in image pixels. The transparency
// image's own mask and alpha are put back on every exit. 1 when done or nothing to do, 0 on
// failure.
std::int32_t ClearTransparencyThroughSource(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y,
                                            std::int32_t w, std::int32_t h, _rimage* transparency,
                                            const RRECT* transparency_rect, RMASK* mask,
                                            const RRECT* mask_rect, _rimage* alpha, const RRECT* alpha_rect,
                                            std::uint32_t flags);

}  // namespace rip
