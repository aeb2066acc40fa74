// Plots single pixels of one colour with a coverage value, through the image's clip
// rectangle, mask and alpha image: what the drawing primitives and fills use for their
// scattered pixels.
#pragma once

#include <cstdint>

#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/image.h"
#include "rop/kernel_types.h"

namespace rip {

// Holds at most one tile of the image locked for writing and one of the alpha image locked
// for reading between plots. Belongs to one thread; destroy it before the image changes hands.
class PixelPainter {
 public:
  ~PixelPainter();
  PixelPainter(const PixelPainter&) = delete;
  PixelPainter& operator=(const PixelPainter&) = delete;

  // Plots (x, y) with `spec` (null: the creation colour) weighed by `coverage`: true when
  // painted or left alone by the mask or alpha image; false outside the image or its clip
  // rectangle, for a coverage of 0, a colour that cannot be converted or a failed lock.
  bool Plot(std::int32_t x, std::int32_t y, const CLR_COLORSPEC* spec, std::uint8_t coverage);

 private:
  friend PixelPainter* CreatePixelPainter(_rimage*, const CLR_COLORSPEC&, std::uint32_t, WAppColorInfo*);
  PixelPainter() = default;
  bool Hold(TILE*& held, TILE* wanted, std::uint32_t mode);

  _rimage* image_ = nullptr;
  ROPSPANARGS args_{};
  CLR_COLORSPEC color_{};
  bool use_mask_ = false;
  bool use_alpha_ = false;
  RopSpanKernel solid_ = nullptr;
  RopSpanCoverageKernel coverage_ = nullptr;
  TILE* tile_ = nullptr;
  TILE* alpha_tile_ = nullptr;
  WAppColorInfo* info_ = nullptr;
};

// A painter of `spec` with the code in the low 16 bits of `mode` (kBlitIgnoreDestinationMask
// and kBlitIgnoreDestinationAlpha leave those out); null for a null image, a colour that
// cannot be converted, a type without kernels for the code, or exhausted memory.
PixelPainter* CreatePixelPainter(_rimage* image, const CLR_COLORSPEC& spec, std::uint32_t mode,
                                 WAppColorInfo* info);
void DestroyPixelPainter(PixelPainter* painter);

}  // namespace rip
