/*
 * Totals the points and colours a flag stream calls for, and range-checks single coordinates.
 */
#include "raster/coons/coons_stream.h"

#include <cmath>

#include "raster/coons/coons_patch.h"

namespace rip {

bool ScanCoonsStream(const std::uint8_t* flags, CoonsStreamShape& shape) {
  shape = {};
  for (const std::uint8_t* flag = flags; *flag != kCoonsMeshEnd; ++flag) {
    if (*flag == kCoonsPatchOwnEdges) {
      shape.points += kOwnPatchPoints;
      shape.colors += kOwnPatchColors;
    } else if (*flag == kCoonsPatchSharesEdge && shape.patches > 0) {
      shape.points += kSharedPatchPoints;
      shape.colors += kSharedPatchColors;
    } else {
      // The shape keeps the counts of the patches before the bad flag.
      return false;
    }
    ++shape.patches;
  }
  return true;
}

// NaN compares false and so is refused, as are infinities; the limit itself passes.
bool IsCoonsCoordinate(double value) { return std::fabs(value) <= kCoonsCoordinateLimit; }

}  // namespace rip
