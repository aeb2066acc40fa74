// The display record's inner calls, shared by the display's units.
#pragma once

#include "rip/device.h"
#include "rip/display.h"
#include "rip/palette.h"

namespace rip::display {

// True for devices of 4 or 8 bits, whose colours come from a palette.
inline bool Paletted(const _RDISPLAY& record) { return record.depth == 4 || record.depth == 8; }

// A device palette of the library palette's entries; null when it cannot be made.
DEVICEPALETTE* DevicePaletteOf(const RPALETTE& palette);

// The default library palette of the record's depth, corrected through `info` (when given);
// null when it cannot be made or corrected.
RPALETTE* DefaultPalette(const _RDISPLAY& record, WAppColorInfo* info);

}  // namespace rip::display
