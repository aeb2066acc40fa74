// Finding a kernel table by image type, and a slot by code.
#include "core/no_op.h"
#include "core/tables.h"
#include "rop/kernel_tables.h"

namespace rip {

namespace {

// The tables of each image type that has kernels; `bits` 0 serves every size, else only that
// one (paletted images have kernels at 8 bits a pixel alone).
struct TypeKernels {
  IMAGETYPE type;
  std::uint32_t bits;
  const RopRowTable* rows;
  const RopSpanTable* spans;
};

// Only the addresses of the tables are stored. These are constant expressions although the tables
// are defined in other units, so the list itself can be constexpr. Soft masks share the grey
// kernels.
constexpr TypeKernels kTypeKernels[] = {
    {kImageBlackWhite1, 0, &kBlackWhiteRowKernels, &kBlackWhiteSpanKernels},
    {kImageCmyk32, 0, &kCmykRowKernels, &kCmykSpanKernels},
    {kImageCmyk64, 0, &kCmyk64RowKernels, &kCmyk64SpanKernels},
    {kImageGray8, 0, &kGrayRowKernels, &kGraySpanKernels},
    {kImageSoftMask8, 0, &kGrayRowKernels, &kGraySpanKernels},
    {kImageLab24, 0, &kLabRowKernels, &kLabSpanKernels},
    {kImagePaletted, 8, &kPalettedRowKernels, &kPalettedSpanKernels},
    {kImageRgb24, 0, &kRgbRowKernels, &kRgbSpanKernels},
    {kImageGray16, 0, &kGray16RowKernels, &kGray16SpanKernels},
    {kImageRgb48, 0, &kRgb48RowKernels, &kRgb48SpanKernels},
};

// The first entry of a matching type decides, even when its bit size does not fit: a paletted
// image at 4 bits gets null at once. A second entry for the same type would therefore never be
// reached.
const TypeKernels* FindTypeKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) {
  for (const TypeKernels& entry : kTypeKernels) {
    if (entry.type == type) return entry.bits == 0 || entry.bits == bits_per_pixel ? &entry : nullptr;
  }
  return nullptr;
}

}  // namespace

const RopRowKernelPair* FindRopRowKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept {
  const TypeKernels* entry = FindTypeKernels(type, bits_per_pixel);
  return entry ? entry->rows->data() : nullptr;
}

const RopSpanKernelPair* FindRopSpanKernels(IMAGETYPE type, std::uint32_t bits_per_pixel) noexcept {
  const TypeKernels* entry = FindTypeKernels(type, bits_per_pixel);
  return entry ? entry->spans->data() : nullptr;
}

// The channel tables have no entry in the type list, because they serve one channel of an
// interleaved image rather than an image type; the caller must choose between the two widths.
const RopRowKernelPair* ChannelRopRowKernels() noexcept { return kChannelRowKernels.data(); }
const RopRowKernelPair* Channel16RopRowKernels() noexcept { return kChannel16RowKernels.data(); }

namespace {

// Tells the three kinds of slot apart by address. NoOpSlot is a separate function for each kernel
// signature, so the comparison uses the one for Fn. Except for a real kernel, *out keeps its old
// value, and callers must test the result before using it.
template <class Fn>
RopSlot Resolve(Fn slot, Fn* out) {
  if (slot == nullptr) return RopSlot::kNotSupported;
  if (slot == NoOpSlot<Fn>) return RopSlot::kNothingToDo;
  *out = slot;
  return RopSlot::kKernel;
}

// One body serves rows and spans, plain and coverage: the member pointer picks the half of the
// pair. The null and range tests must come before the indexing, since the table has exactly
// kRopCodeCount entries.
template <class Pair, class Fn>
RopSlot Lookup(const Pair* table, ROPCODE code, Fn Pair::*member, Fn* out) {
  if (table == nullptr || code >= kRopCodeCount) return RopSlot::kNotSupported;
  return Resolve(table[code].*member, out);
}

}  // namespace

// The type of the output pointer selects the overload, and with it the plain or the coverage half
// of the pair.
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
  // The index equals a * w + b * (255 - w), so it stays within 0..65025 even when a is below b.
  // For a = 0, b = 200, w = 51 it is 51000 - 10200 = 40800, which is 160 * 255.
  return Div255Table()[b * 255 + (a - b) * w];
}

}  // namespace rip
