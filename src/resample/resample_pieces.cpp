#include "resample/resample_pieces.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/resample.h"
#include "rip/tasks.h"

namespace rip {
namespace {

// Resampling is cut into tasks by rows of blocks only when it is large enough, and never when
// it writes what it reads (the order of the blocks then shapes the result).
constexpr std::int64_t kLeastPiecePixels = 65536;

// The answer of a piece whose task never ran.
constexpr std::int32_t kNotRun = -1;

// The scratch of one call's pieces: a piece takes one that no running piece holds and gives it
// back, so that the buffers and the plans of one piece's blocks serve the next piece's.
class ScratchShelf {
 public:
  std::unique_ptr<BlockScratch> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<BlockScratch> taken = std::move(free_.back());
        free_.pop_back();
        return taken;
      }
    }
    return std::make_unique<BlockScratch>();
  }
  void Give(std::unique_ptr<BlockScratch> scratch) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(scratch));
  }
  void Reserve(std::size_t count) { free_.reserve(count); }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<BlockScratch>> free_;
};

struct BlockRowsPiece {
  const Plan* plan;
  std::int32_t y_begin, y_end;
  std::uint32_t blocks;
  WriteGate* gate;
  ScratchShelf* shelf;
  std::int32_t answer;
};

std::int32_t BlockRowsTask(const MTTASKFNDATA* d) {
  auto& piece = *static_cast<BlockRowsPiece*>(d->user_data);
  piece.answer = Door<std::int32_t>(kResampleNoMemory, [&]() -> std::int32_t {
    RenderStateHandle reporter(RIPCreateRS());  // the group's share of the host's progress
    if (!reporter) return kResampleNoMemory;
    reporter->progress = d->progress;
    reporter->progress_data = d->progress_data;
    RowProgress progress(reporter.get(), piece.blocks);
    std::unique_ptr<BlockScratch> scratch = piece.shelf->Take();
    const std::int32_t answer =
        RunBlockRows(*piece.plan, piece.y_begin, piece.y_end, progress, piece.gate, *scratch);
    piece.shelf->Give(std::move(scratch));
    return answer;
  });
  if (piece.answer == kResampleOk) return kTaskOk;
  MTAbortTasks(d);
  return kTaskFailed;
}

}  // namespace

bool Aliased(const Request& q) {
  const _rimage* written[] = {q.dst, q.dst_alpha};
  const _rimage* read[] = {q.src, q.src_alpha};
  for (const _rimage* w : written)
    for (const _rimage* r : read)
      if (w && w == r) return true;
  return false;
}

bool RunPieces(const Plan& p, std::int64_t columns, std::int64_t block_rows, std::int32_t& answer) {
  if (Aliased(p.q) || block_rows < 2) return false;
  const std::int64_t pixels =
      (std::int64_t(p.area.right) - p.area.left + 1) * (std::int64_t(p.area.top) - p.area.bottom + 1);
  // Several pieces a thread, taken in turn, so that a thread that starts late leaves its rows to
  // the others; but where neighbouring pieces share rows of tiles, whose locks they would wait on
  // while both run, one a thread, so that neighbours meet only at their ends.
  WriteGate gate(*p.q.dst, p.q.dst_alpha);
  const int wanted = int(std::min<std::int64_t>(gate.Gates() ? SplitPieceCount(pixels, kLeastPiecePixels)
                                                             : BalancedPieceCount(pixels, kLeastPiecePixels),
                                                block_rows));
  if (wanted < 2) return false;
  ScratchShelf shelf;
  shelf.Reserve(std::size_t(wanted));  // so that giving back never allocates
  BlockRowsPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  std::int64_t first = 0;
  for (int i = 0; i < wanted; ++i) {
    const std::int64_t last = block_rows * (i + 1) / wanted;
    const auto y = [&](std::int64_t row) {
      return std::int32_t(
          std::min<std::int64_t>(std::int64_t(p.area.bottom) + row * p.bh, std::int64_t(p.area.top) + 1));
    };
    pieces[i] = {
        &p,    y(first), y(last), std::uint32_t(std::min<std::int64_t>((last - first) * columns, UINT32_MAX)),
        &gate, &shelf,   kNotRun};
    tasks[i] = {BlockRowsTask, &pieces[i], pieces[i].blocks};
    first = last;
  }
  WAppColorInfo* info = p.q.rs && p.q.rs->color_info ? p.q.rs->color_info : GetDefaultAppColorInfo();
  const std::int32_t status = RunPieceTasks(wanted, tasks, p.q.rs ? p.q.rs->progress : nullptr,
                                            p.q.rs ? p.q.rs->progress_data : nullptr, info);
  if (status == kTaskNoPool) return false;
  // A stop anywhere is the call's stop; else the first failure in the order of the rows; a
  // piece that never ran (the group failed, or stopped it for another's failure) fails the call.
  answer = kResampleOk;
  bool all_ran = true;
  for (int i = 0; i < wanted; ++i) {
    const std::int32_t a = pieces[i].answer;
    if (a == 1) {
      answer = 1;
      return true;
    }
    if (a == kNotRun) all_ran = false;
    if (answer == kResampleOk && a != kNotRun) answer = a;
  }
  // The host's stop can reach the group before any piece hears it: nothing failed, so it is a stop.
  if (answer == kResampleOk && status == kTaskStopped) {
    answer = 1;
    return true;
  }
  if (answer == kResampleOk && (!all_ran || status != kTaskOk)) answer = kResampleNoMemory;
  return true;
}

}  // namespace rip
