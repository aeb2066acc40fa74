// The four-corner passes in tasks. The map works forward and a later cell wins a shared pixel,
// so every task maps the source in the one-task order and writes only its own rows of the
// destination; it walks only the source rows whose cells may reach them.
#pragma once

#include <cstdint>

#include "transform/quad_map.h"

namespace rip::quad {

// Whether a cell of the current source row may write a row of the task's band. A pixel is
// written only where the two row lines' values differ in sign or one is 0, so where the lines
// face one way it lies between them, and over the target's columns the lines' heights bound the
// rows between them; lines that face opposite ways bound none. The margin covers the rounding of
// the values in single precision, stepped along a box row.
bool RowMayReachBand(const QUADDISTORTCONTEXT& q, const QUADLINE& lower, const QUADLINE& upper);

// The rows [low, high] of every pixel of the target where a pass's stepped value of `line` may be
// 0 or of the other sign than its exact value: the line's heights at the target's two ends,
// widened by the rounding. False where the line is too steep to bound any rows.
bool RowLineReach(const QUADDISTORTCONTEXT& q, const QUADLINE& line, double& low, double& high);

// Paints the background on the rows of the band that the current row lines' cells may reach,
// and some rows on either side, where they are not painted yet; nothing without a colour to
// wait for. The painted rows stay one run, so that a row outside it was never written. False
// when a paint fails.
bool PaintRowsReached(QUADDISTORTCONTEXT& q);

// Paints the rows of the band not painted yet.
bool PaintRestOfBand(QUADDISTORTCONTEXT& q);

// A pass over rows `first` to `last` of the source (cell rows, for the smooth pass).
using QuadPass = bool (*)(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last);

// Runs `pass` over rows `first` to `last` as tasks, each with its own copy of `q` and its own
// band of destination rows: the task group's status, or kTaskNoPool when the work is too
// small to share and the caller runs it.
std::int32_t RunQuadTasks(const QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last, QuadPass pass);

}  // namespace rip::quad
