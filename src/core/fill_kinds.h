// The fill kinds in one table: the road that paints each, the fields of a fill mode it reads,
// and whether the shapes fill with it. A new kind is one row here; a new fountain adds its
// set-up beside the others in fill/dispatch.
#pragma once

#include <cstdint>

#include "rip/fill.h"

namespace rip {

// How a fill of a kind is painted.
enum class FillRoad : std::uint8_t {
  kOutline,        // nothing is filled: closed shapes draw their outline
  kSolid,          // the first colour through the ROP paint
  kFountain,       // a ramp through the tile-walking fountain driver
  kPatternImage,   // the fill mode's image, repeated by the stretch blit
  kCallbackImage,  // a pattern made by the host's callback, then repeated
  kFlood,          // the first colour over the region a flood from a seed reaches
};

struct FillKindFacts {
  FILLKIND kind = kFillKindNone;
  FillRoad road = FillRoad::kOutline;
  bool angle = false;       // keeps `angle`
  bool centre = false;      // keeps the centre offsets, clamped to -100 ... 100
  bool kind_value = false;  // keeps `kind_value`
  bool image = false;       // keeps `image`
  bool drawable = true;     // the shapes fill with it; a flood needs a seed, which they do not give
};

inline constexpr FillKindFacts kFillKinds[] = {
    {.kind = kFillKindNone, .road = FillRoad::kOutline},
    {.kind = kFillKindSolid, .road = FillRoad::kSolid},
    {.kind = kFillKindLinear, .road = FillRoad::kFountain, .angle = true, .kind_value = true},
    {.kind = kFillKindRadial, .road = FillRoad::kFountain, .centre = true, .kind_value = true},
    {.kind = kFillKindRectEdges, .road = FillRoad::kFountain, .centre = true, .kind_value = true},
    {.kind = kFillKindRectCentred, .road = FillRoad::kFountain, .centre = true, .kind_value = true},
    {.kind = kFillKindConical, .road = FillRoad::kFountain, .angle = true, .centre = true},
    {.kind = kFillKindImage, .road = FillRoad::kPatternImage, .image = true},
    {.kind = kFillKindCallbackImage, .road = FillRoad::kCallbackImage, .image = true},
    {.kind = kFillKindFlood, .road = FillRoad::kFlood, .drawable = false},
};

// The row of `kind`, or null for a value that names no kind.
constexpr const FillKindFacts* FindFillKind(FILLKIND kind) {
  for (const FillKindFacts& facts : kFillKinds) {
    if (facts.kind == kind) return &facts;
  }
  return nullptr;
}

}  // namespace rip
