// The cut of a transform's output into tasks: runs of whole rows, or of whole columns, each
// beginning on a tile edge of the image written, so that no two tasks write one tile.
#pragma once

#include <cstdint>

#include "core/task_split.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// The lines [first, last] that one task works, with its own render state.
using LinePieceWork = bool (*)(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs);

// Cuts the lines [first, first + count) of `image` (its columns when `columns`, else its rows),
// each `line_pixels` long, into pieces of at least `least_pixels` on the image's tile grid, and
// runs `work` for each as one task of a group; a false answer stops the others. The task's
// render state is a copy of `caller` (every field zero without one) that reports to the task's
// progress and holds the thread's colour context; the group reports to the caller's progress
// callback. Answers the group's status, or kTaskNoPool when the lines make one piece, which
// the caller then works whole. Each thread's run of lines is cut into up to `pieces_per_task`
// pieces (kPiecesPerTask at the least); with more than that, none takes above 1 /
// `largest_share` of the run (CutFineShrinkingOnGrid), so that the run of a thread that comes
// late is small pieces the others share.
std::int32_t RunLinePieces(const _rimage& image, std::int64_t first, std::int64_t count, bool columns,
                           std::int64_t line_pixels, std::int64_t least_pixels, const _tag_RS* caller,
                           LinePieceWork work, void* context, int pieces_per_task = kPiecesPerTask,
                           int largest_share = 2) noexcept;

}  // namespace rip
