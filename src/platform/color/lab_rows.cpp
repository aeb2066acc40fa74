// Lab rows on the baseline processor, and the choice of the lanes that the processor allows.
// Both paths give the bytes of LabFromRgb.
#include "platform/color/lab_rows.h"

#include "platform/color/lab_row_lanes.h"
#include "platform/processor.h"

namespace rip::color {
namespace {

using BaseFloats = float __attribute__((vector_size(16)));
using BaseInts = std::int32_t __attribute__((vector_size(16)));

}  // namespace

LabRowFn LabRowOfPath(bool avx2) noexcept { return avx2 ? kAvx2LabRow : LabLanes<BaseFloats, BaseInts>::Row; }

void LabRowFromRgb(std::uint8_t* lab, const std::uint8_t* bgr, std::int32_t count) noexcept {
  static const LabRowFn row = LabRowOfPath(ProcessorHasAvx2());
  row(lab, bgr, count);
}

}  // namespace rip::color
