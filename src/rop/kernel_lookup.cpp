// Finding a kernel table by image type, and a slot by code.
#include "core/no_op.h"
#include "core/tables.h"
#include "rop/kernel_tables.h"

namespace rip {

const RopRowKernelPair* FindRopRowKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept {
  switch (type) {
    case kImageBlackWhite1:
      return kBlackWhiteRowKernels.data();
    case kImageCmyk32:
      return kCmykRowKernels.data();
    case kImageCmyk64:
      return kCmyk64RowKernels.data();
    case kImageGray8:
    case kImageSoftMask8:
      return kGrayRowKernels.data();
    case kImageLab24:
      return kLabRowKernels.data();
    case kImagePaletted:
      return bits_per_pixel == 8 ? kPalettedRowKernels.data() : nullptr;
    case kImageRgb24:
      return kRgbRowKernels.data();
    case kImageGray16:
      return kGray16RowKernels.data();
    case kImageRgb48:
      return kRgb48RowKernels.data();
    default:
      return nullptr;
  }
}

const RopSpanKernelPair* FindRopSpanKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept {
  switch (type) {
    case kImageBlackWhite1:
      return kBlackWhiteSpanKernels.data();
    case kImageCmyk32:
      return kCmykSpanKernels.data();
    case kImageCmyk64:
      return kCmyk64SpanKernels.data();
    case kImageGray8:
    case kImageSoftMask8:
      return kGraySpanKernels.data();
    case kImageLab24:
      return kLabSpanKernels.data();
    case kImagePaletted:
      return bits_per_pixel == 8 ? kPalettedSpanKernels.data() : nullptr;
    case kImageRgb24:
      return kRgbSpanKernels.data();
    case kImageGray16:
      return kGray16SpanKernels.data();
    case kImageRgb48:
      return kRgb48SpanKernels.data();
    default:
      return nullptr;
  }
}

const RopRowKernelPair* ChannelRopRowKernels() noexcept { return kChannelRowKernels.data(); }
const RopRowKernelPair* Channel16RopRowKernels() noexcept { return kChannel16RowKernels.data(); }

namespace {

template <class Fn>
RopSlot Resolve(Fn slot, Fn* out) {
  if (slot == nullptr) return RopSlot::kNotSupported;
  if (slot == NoOpSlot<Fn>) return RopSlot::kNothingToDo;
  *out = slot;
  return RopSlot::kKernel;
}

template <class Pair, class Fn>
RopSlot Lookup(const Pair* table, ROPCODE code, Fn Pair::*member, Fn* out) {
  if (table == nullptr || code >= kRopCodeCount) return RopSlot::kNotSupported;
  return Resolve(table[code].*member, out);
}

}  // namespace

RopSlot LookupRopRowKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                           RopRowKernel* plain) noexcept {
  return Lookup(FindRopRowKernels(type, bits_per_pixel), code, &RopRowKernelPair::plain, plain);
}
RopSlot LookupRopRowKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                           RopRowCoverageKernel* coverage) noexcept {
  return Lookup(FindRopRowKernels(type, bits_per_pixel), code, &RopRowKernelPair::coverage, coverage);
}
RopSlot LookupRopSpanKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                            RopSpanKernel* solid) noexcept {
  return Lookup(FindRopSpanKernels(type, bits_per_pixel), code, &RopSpanKernelPair::solid, solid);
}
RopSlot LookupRopSpanKernel(IMAGETYPE type, std::uint32_t bits_per_pixel, ROPCODE code,
                            RopSpanCoverageKernel* coverage) noexcept {
  return Lookup(FindRopSpanKernels(type, bits_per_pixel), code, &RopSpanKernelPair::coverage, coverage);
}

std::uint8_t Lerp255(std::uint8_t a, std::uint8_t b, std::uint8_t w) noexcept {
  return Div255Table()[b * 255 + (a - b) * w];
}

}  // namespace rip
