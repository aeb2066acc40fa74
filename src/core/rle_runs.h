// Reading the run-length encoding of masks and soft masks: what every floor that paints
// through a mask needs, without the encoders that make the runs.
#pragma once

#include <cstdint>

#include "rip/mask.h"

namespace rip {

// The run of `row` that holds pixel x, and in *remaining the pixels from x to its end; null
// for x outside the width the runs cover, or past the last run.
const RLERUN* FindRunAt(const RLEROW& row, std::int32_t x, std::int32_t* remaining) noexcept;

// Whether pixel (x, y) of a mask is on: only runs of value 1 are. False for a null encoding,
// a row outside it, a row without runs or an x past the last run.
bool IsRLEMaskPixelOn(const RLEMASK* encoding, std::int32_t x, std::int32_t y) noexcept;

// Frees an encoding with the run arrays of its rows; null is ignored.
void FreeRLEMask(RLEMASK* encoding) noexcept;

}  // namespace rip
