// CMYK rows on the baseline processor, and the choice of the lanes that the processor allows.
// Both paths give the bytes of CmykFromRgb.
#include "platform/color/cmyk_rows.h"

#include "platform/color/cmyk_row_lanes.h"
#include "platform/processor.h"

namespace rip::color {
namespace {

using BaseFloats = float __attribute__((vector_size(16)));
using BaseInts = std::int32_t __attribute__((vector_size(16)));

}  // namespace

CmykRowFn CmykRowOfPath(bool avx2) noexcept {
  return avx2 ? kAvx2CmykRow : CmykLanes<BaseFloats, BaseInts>::Row;
}

void CmykRowFromRgb(std::uint8_t* cmyk, const std::uint8_t* bgr, std::int32_t count) noexcept {
  static const CmykRowFn row = CmykRowOfPath(ProcessorHasAvx2());
  row(cmyk, bgr, count);
}

}  // namespace rip::color
