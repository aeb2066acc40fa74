// Fill-mode records for the library's own callers: the render state makes and resets one.
#pragma once

#include <cstdint>

#include "rip/fill.h"

namespace rip {

// The arguments of a fill mode's creation or change.
struct FillModeSettings {
  FILLKIND kind = kFillKindNone;
  std::uint32_t steps = 0;
  std::uint32_t count = 0;
  const CLR_COLORSPEC* colors = nullptr;     // null: count zeroed colours
  const std::uint32_t* positions = nullptr;  // null: 0, 1, 2, ...
  const CLR_COLORSPEC* lower_tolerance = nullptr;
  const CLR_COLORSPEC* upper_tolerance = nullptr;
  std::int32_t angle = 0;
  std::int32_t center_x_offset = 0;
  std::int32_t center_y_offset = 0;
  std::uint32_t kind_value = 0;
  _rimage* image = nullptr;
  RIPFillImageFn callback = nullptr;
  FILLCONNECTIVITY connectivity = kFillFourConnected;
};

// Resets every field, then applies the settings. False (the record unchanged) for a count
// above the maximum or an unknown kind.
bool InitFillMode(FILLMODE& fill_mode, const FillModeSettings& settings);
// Applies the settings to the fields the kind reads; the same refusals.
bool ChangeFillMode(FILLMODE& fill_mode, const FillModeSettings& settings);
// A new record with the settings, or null.
FILLMODE* CreateFillMode(const FillModeSettings& settings);

}  // namespace rip
