// The Lab and CMYK rows on the baseline processor, and the loops of each path.
// Both paths give the bytes of LabFromRgb and CmykFromRgb.
#include "platform/color/cmyk_rows.h"
#include "platform/color/lab_rows.h"
#include "platform/simd/cmyk_row_lanes.h"
#include "platform/simd/lab_row_lanes.h"
#include "platform/simd/simd_kernels.h"

namespace rip {
namespace {

using BaseFloats = float __attribute__((vector_size(16)));
using BaseInts = std::int32_t __attribute__((vector_size(16)));

}  // namespace

constinit const ColorRowLoops kBaseColorRowLoops = {color::LabLanes<BaseFloats, BaseInts>::Row,
                                                    color::CmykLanes<BaseFloats, BaseInts>::Row};

namespace color {

LabRowFn LabRowOfPath(bool avx2) noexcept {
  return SimdKernelsFor(avx2 ? SimdLevel::kAvx2 : SimdLevel::kSse2).color_rows->lab;
}

CmykRowFn CmykRowOfPath(bool avx2) noexcept {
  return SimdKernelsFor(avx2 ? SimdLevel::kAvx2 : SimdLevel::kSse2).color_rows->cmyk;
}

}  // namespace color
}  // namespace rip
