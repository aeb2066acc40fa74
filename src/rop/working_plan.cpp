/*
 * Builds candidate roads from the blit conversion records and picks the first whose kernel table
 * can paint a code. The two road builders only copy types and converters out of a record; whether
 * kernels exist is decided later, in ChooseWorkingPlan, so a road returned here may still be
 * passed over.
 */
#include "rop/working_plan.h"

#include "core/image_types.h"

namespace rip {
namespace {

// A missing coverage kernel rules a pair out only when coverage is asked for.
bool HasKernels(const RopRowKernelPair* pair, bool coverage) {
  return pair && pair->plain && (!coverage || pair->coverage);
}
bool HasKernels(const RopSpanKernelPair* pair, bool coverage) {
  return pair && pair->solid && (!coverage || pair->coverage);
}

}  // namespace

KernelRoad BlitWorkingRoad(PixelFamily source, PixelFamily destination) noexcept {
  const BLITCONVERSION& record = FindBlitConversion(source, destination);
  KernelRoad road;
  road.type = record.working_type;
  // A record without bits falls back to 8 for grey and 24 for any other working type.
  road.bits = record.working_bits ? record.working_bits : (record.working_type == kImageGray8 ? 8 : 24);
  road.converts = true;
  road.source_to_working = record.source_to_working;
  road.to_working = record.destination_to_working;
  road.to_image = record.working_to_destination;
  return road;
}

std::optional<KernelRoad> PaintWorkingRoad(const _rimage& image) noexcept {
  const std::optional<PixelFamily> family = BlitFamily(image.type);
  // This test must come before the record lookup, which needs a family.
  if (!family || *family == PixelFamily::kCmyk64) return std::nullopt;
  const BLITCONVERSION& record = FindBlitConversion(*family, *family);
  if (!record.destination_to_working || !record.working_to_destination) return std::nullopt;
  if (record.destination_bits != PixelBits(image)) return std::nullopt;
  if (*family == PixelFamily::kPaletted && (!image.palette || image.palette->count <= 0)) return std::nullopt;
  KernelRoad road;
  road.type = record.working_type;
  road.bits = record.working_bits;
  road.converts = true;
  road.to_working = record.destination_to_working;
  road.to_image = record.working_to_destination;
  return road;
}

std::optional<WorkingPlan> ChooseWorkingPlan(std::span<const std::optional<KernelRoad>> roads,
                                             KernelForm form, std::uint32_t code, bool coverage) noexcept {
  // The code indexes the kernel tables below, so it is bounded first.
  if (code >= std::uint32_t(kRopCodeCount)) return std::nullopt;
  for (const std::optional<KernelRoad>& road : roads) {
    if (!road) continue;
    WorkingPlan plan{*road};
    const std::uint32_t bits = std::uint32_t(road->bits);
    if (form == KernelForm::kRow) {
      const RopRowKernelPair* table = FindRopRowKernels(road->type, bits);
      // A missing table stays null instead of being offset by the code, so that HasKernels can
      // reject it and the next road gets its turn.
      plan.rows = table ? table + code : nullptr;
      if (HasKernels(plan.rows, coverage)) return plan;
    } else {
      const RopSpanKernelPair* table = FindRopSpanKernels(road->type, bits);
      plan.spans = table ? table + code : nullptr;
      if (HasKernels(plan.spans, coverage)) return plan;
    }
  }
  return std::nullopt;
}

}  // namespace rip
