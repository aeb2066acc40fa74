// The working-plan chooser: which kernels paint an image under a code, and through which
// converters. A caller stacks the roads it may take, its own pixels first and a working type
// after, and the first road whose type has the code's kernels wins. A paint, a fountain fill
// and a blit all choose this way; only the roads they stack differ.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "color/row_converters.h"
#include "rip/image.h"
#include "rop/kernel_types.h"

namespace rip {

// One way to paint: the kernels of `type` at `bits` a pixel, on the image's own pixels or, when
// `converts`, on a row converted into `type` and back.
struct KernelRoad {
  IMAGETYPE type = kImageRgb24;
  std::int32_t bits = 0;
  bool converts = false;
  RowConverter source_to_working = nullptr;  // a blit's source; null: already of the type
  RowConverter to_working = nullptr;         // the image's pixels into the type; null: they are
  RowConverter to_image = nullptr;           // and back
};

// Which of a type's two kernel tables a caller calls.
enum class KernelForm : std::uint8_t { kRow, kSpan };

// The road chosen and the code's slot pair in its type's table of the asked form (the other
// pointer stays null).
struct WorkingPlan {
  KernelRoad road;
  const RopRowKernelPair* rows = nullptr;
  const RopSpanKernelPair* spans = nullptr;
};

// The image's own kernels.
constexpr KernelRoad OwnRoad(IMAGETYPE type, std::int32_t bits) { return KernelRoad{type, bits}; }

// The road of a blit from one family onto another: the working type of their conversion record
// and its converters. Within RGB and within grey the record holds no bits, and the working
// type's own serve.
KernelRoad BlitWorkingRoad(PixelFamily source, PixelFamily destination) noexcept;

// The road of a paint that converts the image's pixels into a working type and back: its
// family's record onto itself. Nothing for a type outside the conversion table, pixels of
// another size than the family's (paletted below 8 bits), a family with no type to work in
// (RGB, grey), four 16-bit channels (their kernels paint full channels whatever the colour, so
// they keep to their own), and a paletted image without entries, whose work row would hold
// nothing of the image.
std::optional<KernelRoad> PaintWorkingRoad(const _rimage& image) noexcept;

// The first road of `roads` (an empty entry is passed over) whose type has a kernel for `code`
// in `form`, and its coverage form too when `coverage`; nothing when no road has.
std::optional<WorkingPlan> ChooseWorkingPlan(std::span<const std::optional<KernelRoad>> roads,
                                             KernelForm form, std::uint32_t code, bool coverage) noexcept;

}  // namespace rip
