// Runs of rows or columns as tasks.
#include "transform/line_pieces.h"

#include "core/task_split.h"
#include "rip/tasks.h"

namespace rip {
namespace {

struct LineWork {
  LinePieceWork work;
  void* context;
  bool columns;
};

bool RunLines(void* context, const RRECT& piece, _tag_RS& rs) {
  const LineWork& lines = *static_cast<const LineWork*>(context);
  return lines.columns ? lines.work(lines.context, piece.left, piece.right, rs)
                       : lines.work(lines.context, piece.bottom, piece.top, rs);
}

// The grid the cuts keep to. In one block, columns of whole-byte pixels never share a byte,
// so they may be cut too: in runs of 64, so that two tasks seldom share a cache line.
std::int64_t LineStep(const _rimage& image, bool columns) {
  const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
  if (columns && image.memory_type != kMemoryTiled && bits >= 8 && bits % 8 == 0) return 64;
  return CutStep(image, columns);
}

}  // namespace

std::int32_t RunLinePieces(const _rimage& image, std::int64_t first, std::int64_t count, bool columns,
                           std::int64_t line_pixels, std::int64_t least_pixels, const _tag_RS* caller,
                           LinePieceWork work, void* context, int pieces_per_task,
                           int largest_share) noexcept {
  const bool fine = pieces_per_task > kPiecesPerTask;
  const int wanted = fine ? FinePieceCount(count * line_pixels, least_pixels, pieces_per_task)
                          : BalancedPieceCount(count * line_pixels, least_pixels);
  if (wanted < 2) return kTaskNoPool;
  std::int64_t bounds[kMostFinePieces + 1];
  const std::int64_t step = LineStep(image, columns);
  const int pieces = fine ? CutFineShrinkingOnGrid(first, count, step, wanted, largest_share, bounds)
                          : CutShrinkingOnGrid(first, count, step, wanted, bounds);
  if (pieces < 2) return kTaskNoPool;
  // Each piece as a rectangle one line across, so that its share of the progress is its lines.
  RRECT parts[kMostFinePieces];
  for (int i = 0; i < pieces; ++i) {
    const auto low = std::int32_t(bounds[i]), high = std::int32_t(bounds[i + 1] - 1);
    parts[i] = columns ? RRECT{low, 0, high, 0} : RRECT{0, high, 0, low};
  }
  LineWork lines{work, context, columns};
  return RunRectPieces(pieces, parts, caller, RunLines, &lines);
}

}  // namespace rip
