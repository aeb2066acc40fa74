// The cut of a large piece of work into tasks.
#include "core/task_split.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <mutex>

#include "core/door.h"
#include "core/task_group.h"
#include "core/task_pool.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/tasks.h"

namespace rip {

namespace {
constexpr int kNoStoreCap = std::numeric_limits<int>::max();
std::atomic<int> store_task_room{kNoStoreCap};
}  // namespace

void SetStoreTaskRoom(std::uint64_t tasks) noexcept {
  store_task_room.store(int(std::clamp<std::uint64_t>(tasks, 1, kNoStoreCap)), std::memory_order_relaxed);
}

void ClearStoreTaskRoom() noexcept { store_task_room.store(kNoStoreCap, std::memory_order_relaxed); }

int SplitTaskCount() noexcept {
  TaskPool* pool = CurrentTaskPool();
  if (!pool) return 1;
  int limit;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    limit = pool->thread_limit;
  }
  // The limit may be set above the processors; more tasks than twice as many only wait.
  const int tasks = std::clamp(limit + 1, 1, 2 * std::max(pool->processor_count, 1));
  return std::min(tasks, store_task_room.load(std::memory_order_relaxed));
}

namespace {
std::atomic<std::int64_t> least_piece_divisor{1};
}  // namespace

namespace {

// How many least pieces `pixels` holds (the whole count where there is no least piece).
std::int64_t PiecesBySize(std::int64_t pixels, std::int64_t least_pixels) {
  const std::int64_t least = least_pixels / least_piece_divisor.load(std::memory_order_relaxed);
  return least > 0 ? pixels / least : pixels;
}

}  // namespace

int SplitPieceCount(std::int64_t pixels, std::int64_t least_pixels) noexcept {
  return int(std::clamp<std::int64_t>(PiecesBySize(pixels, least_pixels), 1, SplitTaskCount()));
}

namespace {

int PieceCountOf(std::int64_t pixels, std::int64_t least_pixels, int per_task, int most_pieces) {
  const int tasks = SplitTaskCount();
  if (tasks < 2) return 1;
  // The pool runs every piece as a task of its own, so a store's cap counts pieces, not tasks.
  const std::int64_t most = std::min({std::int64_t{per_task} * tasks, std::int64_t{most_pieces},
                                      std::int64_t{store_task_room.load(std::memory_order_relaxed)}});
  return int(std::clamp<std::int64_t>(PiecesBySize(pixels, least_pixels), 1, most));
}

}  // namespace

int BalancedPieceCount(std::int64_t pixels, std::int64_t least_pixels) noexcept {
  return PieceCountOf(pixels, least_pixels, kPiecesPerTask, kMostPieces);
}

int FinePieceCount(std::int64_t pixels, std::int64_t least_pixels, int per_task) noexcept {
  return PieceCountOf(pixels, least_pixels, std::max(per_task, kPiecesPerTask), kMostFinePieces);
}

namespace {

// Each thread that runs pieces keeps a number while it lives: the lowest free one when it first
// runs a piece, so that the threads that serve calls keep small numbers, the same from call to
// call. A thread beyond the last number has none.
constexpr int kHomeWords = 4;
std::atomic<std::uint64_t> taken_homes[kHomeWords];

int TakeHomeNumber() {
  for (int word = 0; word < kHomeWords; ++word) {
    std::uint64_t bits = taken_homes[word].load(std::memory_order_relaxed);
    while (bits != ~std::uint64_t{0}) {
      const int bit = std::countr_one(bits);
      if (taken_homes[word].compare_exchange_weak(bits, bits | std::uint64_t{1} << bit,
                                                  std::memory_order_relaxed))
        return word * 64 + bit;
    }
  }
  return -1;
}

struct PieceHome {
  const int number = TakeHomeNumber();
  ~PieceHome() {
    if (number >= 0)
      taken_homes[number / 64].fetch_and(~(std::uint64_t{1} << number % 64), std::memory_order_relaxed);
  }
};

int CurrentHomeNumber() {
  thread_local const PieceHome home;
  return home.number;
}

// The pieces of one call, claimed by the threads that run its tasks. The pieces are dealt into
// as many runs of neighbours as the call may have threads, and a thread works the run of its
// number, in order: from one call to the next the same rows go to the same thread, whose
// processor may still hold them in its caches, where pieces taken in turn would land on another
// processor each call. A thread whose run another thread works already (their numbers share a
// run) takes up a run nobody works; once none is left, it takes the last pieces left in the
// others' runs, so a thread that comes late leaves its run to the others, and a run whose thread
// never comes is worked from its start, its largest pieces first.
struct PieceCall {
  const MTTASKDESC* pieces;
  int count;
  int runs;
  std::atomic<bool> claimed[kMostFinePieces] = {};
  std::atomic<int> worker[kMostFinePieces];  // of each run: the number of the thread working it, or kNobody

  static constexpr int kNobody = std::numeric_limits<int>::min();

  PieceCall(const MTTASKDESC* call_pieces, int call_count, int call_runs)
      : pieces(call_pieces), count(call_count), runs(call_runs) {
    for (std::atomic<int>& w : worker) w.store(kNobody, std::memory_order_relaxed);
  }

  int RunStart(int run) const { return int(std::int64_t{count} * run / runs); }

  bool Take(int piece) {
    return !claimed[piece].load(std::memory_order_relaxed) && !claimed[piece].exchange(true);
  }

  // Whether the thread of `number` works `run`, taking it up when nobody does.
  bool Works(int run, int number) {
    int current = worker[run].load(std::memory_order_relaxed);
    if (current == kNobody && worker[run].compare_exchange_strong(current, number)) return true;
    return current == number;
  }

  // The first piece left in `run`, from its start; -1 when none is.
  int FirstLeft(int run) {
    for (int piece = RunStart(run); piece < RunStart(run + 1); ++piece) {
      if (Take(piece)) return piece;
    }
    return -1;
  }

  // The piece for a thread of `number`; -1 when every piece is claimed.
  int Claim(int number) {
    const int own = number < 0 ? 0 : number % runs;
    for (int step = 0; step < runs; ++step) {
      const int run = (own + step) % runs;
      if (!Works(run, number)) continue;
      if (const int piece = FirstLeft(run); piece >= 0) return piece;
    }
    // Its own run last: another thread may work it.
    for (int step = 1; step <= runs; ++step) {
      const int other = (own + step) % runs;
      for (int piece = RunStart(other + 1) - 1; piece >= RunStart(other); --piece) {
        if (Take(piece)) return piece;
      }
    }
    return -1;
  }
};

// A task of the call runs the piece its thread claims, as that piece's own task would.
std::int32_t ClaimedPieceTask(const MTTASKFNDATA* d) {
  PieceCall& call = *static_cast<PieceCall*>(d->user_data);
  const int piece = call.Claim(CurrentHomeNumber());
  if (piece < 0) return kTaskOk;
  MTTASKFNDATA own = *d;
  own.task_index = piece;
  own.user_data = call.pieces[piece].data;
  return call.pieces[piece].function(&own);
}

}  // namespace

std::int32_t RunPieceTasks(int count, const MTTASKDESC* tasks, RIPProgressFn progress, void* progress_data,
                           WAppColorInfo* color_info) noexcept {
  const TaskPool* pool = CurrentTaskPool();
  if (!pool) return kTaskNoPool;
  // An oversubscribing group of more tasks than processors runs them on twice as many threads;
  // only a limit set above the processors asks for that.
  const int threads = SplitTaskCount();
  const std::uint32_t flags = threads > pool->processor_count ? std::uint32_t{kTaskOversubscribe} : 0u;
  if (count < 2 || count > kMostFinePieces)
    return RunTaskArray(count, tasks, progress, progress_data, flags, color_info);
  // Every task claims one piece, so each piece runs once; a task keeps its own piece's weight,
  // and the pieces of one call are cut about even.
  PieceCall call(tasks, count, std::min(count, threads));
  MTTASKDESC claims[kMostFinePieces];
  for (int i = 0; i < count; ++i) claims[i] = {ClaimedPieceTask, &call, tasks[i].weight};
  return RunTaskArray(count, claims, progress, progress_data, flags, color_info);
}

void testing::SetLeastPieceDivisor(std::int64_t divisor) noexcept {
  least_piece_divisor.store(std::max<std::int64_t>(divisor, 1), std::memory_order_relaxed);
}

namespace {

// The first multiple of `step` at or above `value`.
std::int64_t CeilToStep(std::int64_t value, std::int64_t step) {
  const std::int64_t r = value % step;
  return r == 0 ? value : r > 0 ? value + (step - r) : value - r;
}

}  // namespace

int CutOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces,
              std::int64_t* bounds) noexcept {
  const std::int64_t end = start + length;
  bounds[0] = start;
  if (step < 1) step = 1;
  int runs = 0;
  for (int i = 1; i < pieces; ++i) {
    // The even cut moved up to the next grid line, kept only when it leaves a run each side.
    const std::int64_t cut = CeilToStep(start + length * i / pieces, step);
    if (cut <= bounds[runs] || cut >= end) continue;
    bounds[++runs] = cut;
  }
  bounds[++runs] = end;
  return runs;
}

namespace {

// Where the even cut of [start, start + length) into `runs` runs would put cut `run`.
std::int64_t RunBound(std::int64_t start, std::int64_t length, int run, int runs) {
  return start + length * run / runs;
}

}  // namespace

namespace {

// The shrinking cut whose pieces take at most 1 / `share` of their run each (a power of two, 2
// at the least): the first share - 1 pieces of a run take that much, and each after them but
// the last takes half of what the run has left.
int CutShrinking(std::int64_t start, std::int64_t length, std::int64_t step, int pieces, int most, int share,
                 std::int64_t* bounds) {
  pieces = std::clamp(pieces, 1, most);
  share = int(std::bit_floor(unsigned(std::clamp(share, 2, 1 << 16))));
  const int share_bits = std::countr_zero(unsigned(share));
  // The runs of neighbours that RunPieceTasks deals the pieces into.
  const int runs = std::min(pieces, SplitTaskCount());
  const std::int64_t end = start + length;
  bounds[0] = start;
  if (step < 1) step = 1;
  int count = 0;
  for (int run = 0; run < runs; ++run) {
    const int first = int(std::int64_t{pieces} * run / runs),
              k = int(std::int64_t{pieces} * (run + 1) / runs) - first;
    const std::int64_t low = RunBound(start, length, run, runs);
    const std::int64_t span = RunBound(start, length, run + 1, runs) - low;
    // The run in `total` parts: `even` pieces of a share each, then halvings of the rest.
    const int even = std::min(share - 1, k - 1);
    const int halvings = std::min(k - 1 - even, 30 - share_bits);
    const std::int64_t total = std::int64_t{share} << halvings, part = total / share;
    const std::int64_t rest = total - even * part;
    // A run's first cut is its start; the first run's is `start` itself.
    for (int j = run == 0 ? 1 : 0; j < k; ++j) {
      const std::int64_t before =
          j <= even ? j * part : even * part + rest - (rest >> std::min(j - even, halvings));
      const std::int64_t cut = CeilToStep(low + span * before / total, step);
      if (cut <= bounds[count] || cut >= end) continue;
      bounds[++count] = cut;
    }
  }
  bounds[++count] = end;
  return count;
}

}  // namespace

int CutShrinkingOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces,
                       std::int64_t* bounds) noexcept {
  return CutShrinking(start, length, step, pieces, kMostPieces, 2, bounds);
}

int CutFineShrinkingOnGrid(std::int64_t start, std::int64_t length, std::int64_t step, int pieces, int share,
                           std::int64_t* bounds) noexcept {
  return CutShrinking(start, length, step, pieces, kMostFinePieces, share, bounds);
}

std::int64_t CutStep(const _rimage& image, bool columns) noexcept {
  if (image.memory_type == kMemoryTiled) return columns ? image.tile_width : image.tile_height;
  return columns ? std::int64_t{image.width} + 1 : 1;
}

int CutAreaOnGrid(const _rimage& image, const RRECT& area, int pieces, bool rows_only,
                  RRECT* parts) noexcept {
  const std::int64_t w = std::int64_t(area.right) - area.left + 1,
                     h = std::int64_t(area.top) - area.bottom + 1;
  pieces = std::clamp(pieces, 1, kMostPieces);
  std::int64_t bounds[kMostPieces + 1];
  const auto cut = [&](bool columns) {
    return columns ? CutOnGrid(area.left, w, CutStep(image, true), pieces, bounds)
                   : CutOnGrid(area.bottom, h, CutStep(image, false), pieces, bounds);
  };
  bool by_columns = !rows_only && w > h;
  int count = pieces < 2 ? 1 : cut(by_columns);
  if (count < 2 && pieces >= 2 && !rows_only) count = cut(by_columns = !by_columns);
  if (count < 2) {
    parts[0] = area;
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    RRECT& part = parts[i];
    part = area;
    if (by_columns) {
      part.left = std::int32_t(bounds[i]), part.right = std::int32_t(bounds[i + 1] - 1);
    } else {
      part.bottom = std::int32_t(bounds[i]), part.top = std::int32_t(bounds[i + 1] - 1);
    }
  }
  return count;
}

namespace {

struct RectPiece {
  RectPieceWork work;
  void* context;
  const _tag_RS* caller;
  RRECT rect;
};

std::int32_t RectPieceTask(const MTTASKFNDATA* d) {
  const RectPiece& piece = *static_cast<const RectPiece*>(d->user_data);
  _tag_RS own{};
  if (piece.caller) own = *piece.caller;
  own.progress = d->progress;
  own.progress_data = d->progress_data;
  own.color_info = MTGetAppColorInfo(d);
  if (Door<bool>(false, [&] { return piece.work(piece.context, piece.rect, own); })) return kTaskOk;
  MTAbortTasks(d);
  return kTaskFailed;
}

}  // namespace

std::int32_t RunRectPieces(int count, const RRECT* parts, const _tag_RS* caller, RectPieceWork work,
                           void* context) noexcept {
  RectPiece pieces[kMostFinePieces];
  MTTASKDESC tasks[kMostFinePieces];
  count = std::min(count, kMostFinePieces);
  // Every weight within a share of 32 bits, so that their sum is too.
  const std::int64_t most_weight = UINT32_MAX / std::max(count, kMostPieces);
  for (int i = 0; i < count; ++i) {
    const RRECT& rect = parts[i];
    pieces[i] = {work, context, caller, rect};
    // In units of 64 pixels, so that the largest parts' weights still add up within 32 bits.
    const std::int64_t area =
        (std::int64_t(rect.right) - rect.left + 1) * (std::int64_t(rect.top) - rect.bottom + 1);
    tasks[i] = {RectPieceTask, &pieces[i], std::uint32_t(std::min<std::int64_t>(area / 64 + 1, most_weight))};
  }
  return RunPieceTasks(count, tasks, caller ? caller->progress : nullptr,
                       caller ? caller->progress_data : nullptr, caller ? caller->color_info : nullptr);
}

std::int32_t RunRowPieces(const _rimage& image, const RRECT& area, std::int64_t least_pixels,
                          const _tag_RS* caller, RectPieceWork work, void* context) noexcept {
  const std::int64_t w = std::int64_t(area.right) - area.left + 1,
                     h = std::int64_t(area.top) - area.bottom + 1;
  const int wanted = BalancedPieceCount(w * h, least_pixels);
  if (wanted < 2) return kTaskNoPool;
  std::int64_t bounds[kMostPieces + 1];
  const int count = CutShrinkingOnGrid(area.bottom, h, CutStep(image, false), wanted, bounds);
  if (count < 2) return kTaskNoPool;
  RRECT parts[kMostPieces];
  for (int i = 0; i < count; ++i) {
    parts[i] = area;
    parts[i].bottom = std::int32_t(bounds[i]);
    parts[i].top = std::int32_t(bounds[i + 1] - 1);
  }
  return RunRectPieces(count, parts, caller, work, context);
}

}  // namespace rip
