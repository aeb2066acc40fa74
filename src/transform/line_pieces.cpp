// Runs of rows or columns as tasks.
#include "transform/line_pieces.h"

#include "core/door.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/tasks.h"

namespace rip {
namespace {

struct LinePiece {
  LinePieceWork work;
  void* context;
  const _tag_RS* caller;
  std::int64_t first, last;
};

std::int32_t LinePieceTask(const MTTASKFNDATA* d) {
  const LinePiece& piece = *static_cast<const LinePiece*>(d->user_data);
  _tag_RS own{};
  if (piece.caller) own = *piece.caller;
  own.progress = d->progress;
  own.progress_data = d->progress_data;
  own.color_info = MTGetAppColorInfo(d);
  if (Door<bool>(false, [&] { return piece.work(piece.context, piece.first, piece.last, own); }))
    return kTaskOk;
  MTAbortTasks(d);
  return kTaskFailed;
}

}  // namespace

std::int32_t RunLinePieces(const _rimage& image, std::int64_t first, std::int64_t count, bool columns,
                           std::int64_t line_pixels, std::int64_t least_pixels, const _tag_RS* caller,
                           LinePieceWork work, void* context) noexcept {
  const int wanted = BalancedPieceCount(count * line_pixels, least_pixels);
  if (wanted < 2) return kTaskNoPool;
  std::int64_t bounds[kMostPieces + 1];
  const int pieces = CutOnGrid(first, count, CutStep(image, columns), wanted, bounds);
  if (pieces < 2) return kTaskNoPool;
  LinePiece lines[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < pieces; ++i) {
    lines[i] = {work, context, caller, bounds[i], bounds[i + 1] - 1};
    tasks[i] = {LinePieceTask, &lines[i], std::uint32_t(bounds[i + 1] - bounds[i])};
  }
  return RunPieceTasks(pieces, tasks, caller ? caller->progress : nullptr,
                       caller ? caller->progress_data : nullptr, caller ? caller->color_info : nullptr);
}

}  // namespace rip
