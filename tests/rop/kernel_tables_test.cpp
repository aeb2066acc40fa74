// The layout of every kernel table, slot by slot, and what the lookup answers for each kind
// of slot.
#include <string>

#include "core/no_op.h"
#include "rop/kernel_types.h"
#include "rop_fixture.h"

namespace rip {
namespace {

// Per code, one character a table: k both slots kernels, p plain only, c coverage only
// (plain does nothing), n nothing to do, - not supported.
// Row tables: 1-bit, 8-bit channel, CMYK, 4x16, grey, Lab, paletted 8, RGB, 16-bit channel,
// grey 16, RGB 48.
constexpr const char* kRowGrid[kRopCodeCount] = {
    "kkkkkkpkkkk", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--",
    "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "-kkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "-kkkk--kk--",
    "nn--n--kn--", "nn--n--kn--", "nn--n--kn--", "kn--nk-kn--", "kkkkkkpkkkk", "nnkknknknnk", "nnkknknknnk",
    "nnkknnnnnnn", "nnnnnnnnnnn", "nnnnnnnnnnn", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "-ccccc-cc--",
    "kkkkkk-kk--", "nkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--", "kkkkkk-kk--",
    "nnnnnn-nnnn", "kkkkkk-kk--",
};
// Span tables: 1-bit, CMYK, 4x16, grey, Lab, paletted 8, RGB, grey 16, RGB 48.
constexpr const char* kSpanGrid[kRopCodeCount] = {
    "kkkkkkkkk", "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "kk-kk-k--",
    "kk-kk-k--", "kk-kk-k--", "-k-kk-k--", "kk-kk-k--", "kk-kk-k--", "-k-k--k--", "n--n--k--", "n--n--k--",
    "n--n--k--", "n--nk-k--", "kknkkkknn", "nknnknknn", "nknnknknn", "nknnnnnnn", "nnnnnnnnn", "nnnnnnnnn",
    "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "-c-cc-c--", "kk-kk-k--", "nk-kk-k--", "kk-kk-k--", "kk-kk-k--",
    "kk-kk-k--", "kk-kk-k--", "kk-kk-k--", "nnnnnnnnn", "kk-kk-k--",
};

// Sorts a slot by pointer alone, without calling it: null, the no-op of the same signature, or
// anything else, which counts as a kernel.
template <class Fn>
char Kind(Fn slot) {
  if (slot == nullptr) return '-';
  return slot == NoOpSlot<Fn> ? 'n' : 'k';
}

// Folds the two slots of a pair into one grid letter. Equal kinds give k, n or -, and two mixed
// pairs have their own: p for a kernel beside null, c for a no-op beside a kernel. Any other mix
// gives ?, which neither grid contains, so the comparison fails.
template <class Pair>
char Symbol(const Pair& pair) {
  const char a = Kind(pair.plain_or_solid), b = Kind(pair.coverage);
  if (a == b) return a;
  if (a == 'k' && b == '-') return 'p';
  if (a == 'n' && b == 'k') return 'c';
  return '?';
}

// Row pairs call their first slot plain and span pairs call it solid; the two views give it one
// name so that Symbol can serve both.
struct RowView {
  RopRowKernel plain_or_solid;
  RopRowCoverageKernel coverage;
};
struct SpanView {
  RopSpanKernel plain_or_solid;
  RopSpanCoverageKernel coverage;
};

TEST(KernelTables, EverySlotHoldsTheKindOfEntryItsLayoutGives) {
  // The order here is the column order of kRowGrid, so a table added or moved needs the same
  // change in each grid string. The two channel tables come from functions of their own, not from
  // an image type.
  const RopRowKernelPair* rows[] = {
      FindRopRowKernels(kImageBlackWhite1, 1),
      ChannelRopRowKernels(),
      FindRopRowKernels(kImageCmyk32, 32),
      FindRopRowKernels(kImageCmyk64, 64),
      FindRopRowKernels(kImageGray8, 8),
      FindRopRowKernels(kImageLab24, 24),
      FindRopRowKernels(kImagePaletted, 8),
      FindRopRowKernels(kImageRgb24, 24),
      Channel16RopRowKernels(),
      FindRopRowKernels(kImageGray16, 16),
      FindRopRowKernels(kImageRgb48, 48),
  };
  const RopSpanKernelPair* spans[] = {
      FindRopSpanKernels(kImageBlackWhite1, 1), FindRopSpanKernels(kImageCmyk32, 32),
      FindRopSpanKernels(kImageCmyk64, 64),     FindRopSpanKernels(kImageGray8, 8),
      FindRopSpanKernels(kImageLab24, 24),      FindRopSpanKernels(kImagePaletted, 8),
      FindRopSpanKernels(kImageRgb24, 24),      FindRopSpanKernels(kImageGray16, 16),
      FindRopSpanKernels(kImageRgb48, 48),
  };
  // One string per code, so a mismatch shows all the tables at once and the position of the odd
  // letter tells which one differs. The seventh letter of row code 0 is p: paletted 8 has a plain
  // copy but no covered one. Tables are indexed without a null check, so the lookups above must
  // succeed.
  for (int code = 0; code < kRopCodeCount; ++code) {
    std::string row_kinds, span_kinds;
    for (const RopRowKernelPair* table : rows)
      row_kinds += Symbol(RowView{table[code].plain, table[code].coverage});
    for (const RopSpanKernelPair* table : spans)
      span_kinds += Symbol(SpanView{table[code].solid, table[code].coverage});
    EXPECT_EQ(row_kinds, kRowGrid[code]) << "row code " << code;
    EXPECT_EQ(span_kinds, kSpanGrid[code]) << "span code " << code;
  }
}

TEST(KernelTables, TypesFindTheirTables) {
  // Compares pointers: a soft mask shares the grey table itself.
  EXPECT_EQ(FindRopRowKernels(kImageSoftMask8, 8), FindRopRowKernels(kImageGray8, 8));
  EXPECT_EQ(FindRopSpanKernels(kImageSoftMask8, 8), FindRopSpanKernels(kImageGray8, 8));
  // These types have no row table even at 8 bits. The paletted checks that follow show that the
  // depth matters as well as the type.
  for (IMAGETYPE type : {kImageFloat32, kImageValue32, kImagePalettedShared8, kImageCreatePaletted8})
    EXPECT_EQ(FindRopRowKernels(type, 8), nullptr) << type;
  EXPECT_EQ(FindRopRowKernels(kImagePaletted, 4), nullptr);
  EXPECT_EQ(FindRopSpanKernels(kImagePaletted, 1), nullptr);
}

TEST(KernelTables, LookupAnswersEachKindOfSlot) {
  // The outputs start as null so the checks after the refused lookups can show they were left
  // alone. Those checks must stay ahead of the successful lookups, which fill cover and
  // span_cover. The type of the output pointer selects the slot.
  RopRowKernel plain = nullptr;
  RopRowCoverageKernel cover = nullptr;
  RopSpanKernel solid = nullptr;
  RopSpanCoverageKernel span_cover = nullptr;
  // Null slots: Lab has no HSB codes, 1-bit no divide, paletted no coverage row kernel.
  EXPECT_EQ(LookupRopRowKernel(kImageLab24, 24, kRopHue, &plain), RopSlot::kNotSupported);
  EXPECT_EQ(LookupRopRowKernel(kImageBlackWhite1, 1, kRopDivide, &cover), RopSlot::kNotSupported);
  EXPECT_EQ(LookupRopRowKernel(kImagePaletted, 8, kRopCopy, &cover), RopSlot::kNotSupported);
  EXPECT_EQ(LookupRopSpanKernel(kImageCmyk32, 32, kRopHue, &solid), RopSlot::kNotSupported);
  EXPECT_EQ(LookupRopSpanKernel(kImageCmyk64, 64, kRopAdd, &span_cover), RopSlot::kNotSupported);
  EXPECT_EQ(plain, nullptr);
  EXPECT_EQ(cover, nullptr);
  EXPECT_EQ(solid, nullptr);
  EXPECT_EQ(span_cover, nullptr);
  // Outside the tables.
  EXPECT_EQ(LookupRopRowKernel(kImageRgb24, 24, kRopNone, &plain), RopSlot::kNotSupported);
  // 500 is past the last code, so it has to be refused before a table is indexed with it.
  EXPECT_EQ(LookupRopRowKernel(kImageRgb24, 24, static_cast<ROPCODE>(500), &plain), RopSlot::kNotSupported);
  EXPECT_EQ(LookupRopSpanKernel(kImageFloat32, 32, kRopCopy, &solid), RopSlot::kNotSupported);
  // Nothing to do, then a kernel.
  EXPECT_EQ(LookupRopRowKernel(kImageRgb24, 24, kRopNothing22, &plain), RopSlot::kNothingToDo);
  // The two slots of one pair answer differently here: nothing to do without coverage, a kernel
  // with it. This is the letter c in the grid.
  EXPECT_EQ(LookupRopRowKernel(kImageGray8, 8, kRopCopyInvertedCoverage, &plain), RopSlot::kNothingToDo);
  EXPECT_EQ(LookupRopRowKernel(kImageGray8, 8, kRopCopyInvertedCoverage, &cover), RopSlot::kKernel);
  EXPECT_NE(cover, nullptr);
  EXPECT_EQ(LookupRopSpanKernel(kImageRgb24, 24, kRopHue, &span_cover), RopSlot::kKernel);
  EXPECT_NE(span_cover, nullptr);
}

}  // namespace
}  // namespace rip
