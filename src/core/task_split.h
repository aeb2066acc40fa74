// How a large piece of work is cut for the task pool: as many pieces as the pool lends
// threads, each run beginning on a tile edge, none below a least size.
#pragma once

#include <cstdint>

#include "core/task_group.h"
#include "rip/forward.h"

namespace rip {

// The most pieces one call is cut into, whatever the machine.
constexpr int kMostPieces = 64;

// The most pieces of a finer cut (more pieces a task than kPiecesPerTask, for work whose pieces
// cost little to start), whose pieces a thread that comes late leaves to the others are small.
constexpr int kMostFinePieces = 128;

// The least piece worth a task of its own for work of about a nanosecond a pixel or less
// (fills, copies, flips, byte conversions, thresholds). Lending a worker and waiting for it
// costs some 15 to 20 microseconds, about what a quarter of a million such pixels take; below
// that a call runs faster on fewer threads.
constexpr std::int64_t kLeastBytePiecePixels = std::int64_t{1} << 18;

// The most tasks one call may split into now: the calling thread and every worker the pool's
// thread limit lends (the processor count by default), no more than the tile store has room for;
// 1 without a pool.
int SplitTaskCount() noexcept;

// The tile blocks that one task of a split may hold locked at once: a source tile or two and the
// tile it writes, and one more.
constexpr std::uint64_t kBlocksATaskHolds = 4;

// Caps the tasks of every split, and the pieces of a balanced cut, at `tasks` (at least 1): a
// running tile store of a few blocks sets it, since more tasks than it can lend blocks to would
// find the store full of each other's tiles and fail their locks. ClearStoreTaskRoom lifts the
// cap when the store stops.
void SetStoreTaskRoom(std::uint64_t tasks) noexcept;
void ClearStoreTaskRoom() noexcept;

// The most pieces of at least `least_pixels` an area of `pixels` may be cut into, with at most
// SplitTaskCount() of them; at least 1.
int SplitPieceCount(std::int64_t pixels, std::int64_t least_pixels) noexcept;

// The pieces a task that the balanced cuts aim at. With more pieces than threads, the threads
// take the pieces in turn, so a thread that starts late (slow to wake, or sharing its processor
// with another program) leaves its share to the others, and the call ends with the work.
constexpr int kPiecesPerTask = 4;

// The pieces of at least `least_pixels` that an area of `pixels` is cut into for
// RunPieceTasks: up to kPiecesPerTask for each task SplitTaskCount() allows, at most
// kMostPieces and the tile store's cap; at least 1, and 1 whenever SplitTaskCount() is.
int BalancedPieceCount(std::int64_t pixels, std::int64_t least_pixels) noexcept;

// As BalancedPieceCount, with up to `per_task` pieces a task (at least kPiecesPerTask) and at
// most kMostFinePieces.
int FinePieceCount(std::int64_t pixels, std::int64_t least_pixels, int per_task) noexcept;

// Runs `count` pieces (at most kMostFinePieces) as one group on at most SplitTaskCount() threads, each thread
// taking a piece when it is free (first those of its own run of neighbours, the same run from call to call,
// then the last ones left in the others'), and answers the group's status (kTaskNoPool without a pool). A
// piece's task data carries its own user data and index.
std::int32_t RunPieceTasks(int count, const MTTASKDESC* tasks, RIPProgressFn progress, void* progress_data,
                           WAppColorInfo* color_info) noexcept;

namespace testing {
// Divides every least piece size by `divisor` (1 puts them back), so that tests of the cuts
// can work on small images.
void SetLeastPieceDivisor(std::int64_t divisor) noexcept;
}  // namespace testing

// Cuts the run [start, start + length) into at most `pieces` runs as even as the grid allows,
// every inner cut on a multiple of `step` (a tile's width or height on that axis, so that no
// two runs meet inside one tile). Writes the cuts into `bounds` (room for pieces + 1 entries:
// bounds[0] = start, the last = start + length) and answers the number of runs, at least 1.
int CutOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces,
              std::int64_t* bounds) noexcept;

// Cuts the run [start, start + length) into at most `pieces` runs for RunPieceTasks, whose
// threads first take their own runs of neighbouring pieces, then the last ones left in the
// others'. Each thread's run of pieces is an even share of the length, and its pieces shrink
// toward its end, each but the last taking half of what the run has left, so that the pieces
// left to take when the first threads run out of work are small and the threads end close
// together. Every inner cut lies on a multiple of `step`; `bounds` and the answer as for
// CutOnGrid.
int CutShrinkingOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces,
                       std::int64_t* bounds) noexcept;

// As CutShrinkingOnGrid, with up to kMostFinePieces runs (`bounds` with room for pieces + 1),
// and no piece above 1 / `share` of its thread's run (a power of two; 2 is the halving cut): the
// first share - 1 pieces of a run take that much, and each after them but the last takes half
// of what the run has left. A thread that comes late leaves its run's first piece to a thread
// that has ended its own, so the call ends no sooner than that piece can.
int CutFineShrinkingOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces, int share,
                           std::int64_t* bounds) noexcept;

// The grid step that cuts of `image` keep to along one axis: the tile's extent in a tiled
// image; in one block (whose rows never share bytes) every row, and never a column.
std::int64_t CutStep(const _rimage& image, bool columns) noexcept;

// Cuts `area` of `image` into at most `pieces` rectangles on the image's tile grid (CutOnGrid),
// across its longer side, or across the other where that side gives one piece; with
// `rows_only` (pixels of under a byte, which share bytes across a column cut) into runs of rows
// only. Writes them into `parts` (room for `pieces`) and answers how many, at least 1 (then
// parts[0] is `area`).
int CutAreaOnGrid(const _rimage& image, const RRECT& area, int pieces, bool rows_only, RRECT* parts) noexcept;

// The work of one piece: false stops the other pieces of its group.
using RectPieceWork = bool (*)(void* context, const RRECT& piece, _tag_RS& rs);

// Runs work(context, parts[i], rs) for each of the `count` parts (at most kMostFinePieces) as one
// task of a group; a false answer stops the others. The task's `rs` is its own: a copy of
// `caller` (every field zero without one) that reports to the task's progress and holds the
// thread's colour context; a part's share of the group's progress is its share of the pixels.
// Answers the group's status (kTaskNoPool without a pool).
std::int32_t RunRectPieces(int count, const RRECT* parts, const _tag_RS* caller, RectPieceWork work,
                           void* context) noexcept;

// Cuts `area` into runs of rows on `image`'s tile grid, pieces of at least `least_pixels`, and
// runs `work(context, piece, rs)` for each as one task of a group (a false answer stops the
// others). The task's `rs` is its own: a copy of `caller` (every field zero without one)
// that reports to the task's progress and holds the thread's colour context; the group reports
// to the caller's progress callback. Answers the group's status, or kTaskNoPool when the area
// makes one piece, which the caller then works whole.
std::int32_t RunRowPieces(const _rimage& image, const RRECT& area, std::int64_t least_pixels,
                          const _tag_RS* caller, RectPieceWork work, void* context) noexcept;

}  // namespace rip
