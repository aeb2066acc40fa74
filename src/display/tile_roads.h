// The roads of a display call straight from the image's tiles, with no band and no scratch
// image: RGB at one to one onto a device that takes it as it stands, and RGB reduced for a
// 1-, 4- or 8-bit device by a dither of colour and place only.
#pragma once

#include <cstdint>

#include "display/band_plan.h"
#include "display/display_call.h"

namespace rip::display {

// Whether the image can go to the device straight from its tiles: RGB at one to one, onto a
// device that takes RGB as it stands, with nothing to tint, correct, dither or compose.
bool StraightFromTiles(const Call& call);

// Each tile's part under the visible rectangle goes to the device from the tile's own rows.
// Answers the last device call's rows, 0 when a lock or a device call fails.
std::int32_t DrawTiles(const Call& call, const RRECT& visible);

// Whether the image can be reduced for a paletted device straight from its tiles: RGB at one to
// one, nothing to tint, correct or compose, and a kernel whose output depends on the colour and
// the place only, so the tiles can be taken in any order and cut anywhere. The rows go through a
// strip of the budget's size, so a budget of less than one row takes the band loop.
bool DitheredFromTiles(const Call& call, const BandPlan& plan, const RRECT& visible, std::int64_t budget);

// Each tile's part under the visible rectangle reduced by the row kernel or its lanes, straight
// into the surface when the device keeps the bitmap's indices, else into a strip of rows that
// goes to the device. Answers the last device call's rows, 0 on failure.
std::int32_t DitherTiles(const Call& call, const BandPlan& plan, const RRECT& visible, std::int64_t budget);

}  // namespace rip::display
