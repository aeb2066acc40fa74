// Where a u edge of a Coons patch runs backwards along its own chord. A patch whose u edges
// turn back folds over itself there; such ranges are cut off and drawn on a grid of their own
// so that the fold is painted in the patch's order.
#pragma once

#include "rip/types.h"

namespace rip {

struct TurningRange {
  double start;  // curve parameter, 0 to 1
  double end;
};

// The ranges of one edge, in rising order, each already widened a little towards both ends.
struct TurningPoints {
  int count = 0;  // 0 to 2
  TurningRange ranges[2]{};
};

// The ranges of both u edges of a patch joined into one rising list without overlaps.
struct MergedTurningRanges {
  int count = 0;  // 0 to 4
  TurningRange ranges[4]{};
};

// The turn-back ranges of the cubic q, read from q[3] to q[0] when `reversed`.
TurningPoints FindEdgeTurningPoints(const DPOINT q[4], bool reversed);

// The ranges of a and b in rising order of their starts (a's first on equal starts), every
// range that starts within the one before it swallowed by it.
MergedTurningRanges MergeTurningIntervals(const TurningPoints& a, const TurningPoints& b);

}  // namespace rip
