// Dither brushes and the palette layout they take for granted on paletted devices.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "rip/display.h"

namespace rip::display {

// The usable palette size of a device (0 without a palette of at least 32 entries), the side of
// the colour cube at its start and the count of greys after it.
struct PaletteGeometry {
  std::int32_t size, side, greys;
};
PaletteGeometry DevicePaletteGeometry(const RDEVICE& device);

// The largest k with k cubed at most n (0 below 1).
std::int32_t IntegerCubeRoot(std::int32_t n);

// The ordered pattern of palette indices for colour (r, g, b); null for a grey without grey
// entries.
RBRUSH* PalettePatternBrush(int r, int g, int b, const PaletteGeometry& geometry);

RBRUSH* CreateDitherBrush(const _RDISPLAY* record, RDEVICE& device, const CLR_COLORSPEC& color,
                          std::int32_t mode, WAppColorInfo& info);

}  // namespace rip::display
