// Reading the flag stream of a Coons patch mesh.
#pragma once

#include <cstdint>

#include "rip/coons.h"
#include "rip/types.h"

namespace rip {

// Points and colours that a patch of each flag reads from the mesh's arrays.
inline constexpr int kOwnPatchPoints = 12;
inline constexpr int kSharedPatchPoints = 8;
inline constexpr int kOwnPatchColors = 4;
inline constexpr int kSharedPatchColors = 2;

struct CoonsStreamShape {
  std::int64_t patches = 0;
  std::int64_t points = 0;
  std::int64_t colors = 0;
};

// Counts the mesh up to its end flag. False for a flag that is no COONSPATCHFLAG and for a first
// patch that would share an edge with a patch before it, which does not exist.
bool ScanCoonsStream(const std::uint8_t* flags, CoonsStreamShape& shape);

// Whether the device coordinate lies within the range a mesh may use.
bool IsCoonsCoordinate(double value);

}  // namespace rip
