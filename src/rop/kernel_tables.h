// The kernel tables of each pixel layout, 37 slots each, indexed by the code. Found by image
// type through FindRopRowKernels and FindRopSpanKernels.
#pragma once

#include <array>

#include "rop/kernel_types.h"

namespace rip {

using RopRowTable = std::array<RopRowKernelPair, kRopCodeCount>;
using RopSpanTable = std::array<RopSpanKernelPair, kRopCodeCount>;

extern const RopRowTable kBlackWhiteRowKernels;
extern const RopRowTable kChannelRowKernels;
extern const RopRowTable kCmykRowKernels;
extern const RopRowTable kCmyk64RowKernels;
extern const RopRowTable kGrayRowKernels;
extern const RopRowTable kLabRowKernels;
extern const RopRowTable kPalettedRowKernels;
extern const RopRowTable kRgbRowKernels;
extern const RopRowTable kChannel16RowKernels;
extern const RopRowTable kGray16RowKernels;
extern const RopRowTable kRgb48RowKernels;

extern const RopSpanTable kBlackWhiteSpanKernels;
extern const RopSpanTable kCmykSpanKernels;
extern const RopSpanTable kCmyk64SpanKernels;
extern const RopSpanTable kGraySpanKernels;
extern const RopSpanTable kLabSpanKernels;
extern const RopSpanTable kPalettedSpanKernels;
extern const RopSpanTable kRgbSpanKernels;
extern const RopSpanTable kGray16SpanKernels;
extern const RopSpanTable kRgb48SpanKernels;

}  // namespace rip
