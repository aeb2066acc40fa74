// The blocks of a filtered resampling: what a call works out once (its plan), what a task
// keeps from block to block (its scratch), the locks that keep two tasks out of one row of
// tiles, and the rows of blocks resampled one after another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/row_progress.h"
#include "core/task_split.h"
#include "platform/allocation.h"
#include "resample/box_picks.h"
#include "resample/resample_lane_table.h"
#include "resample/resample_passes.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {

// Cuts a to b; false when nothing is left.
inline bool CutTo(RRECT& a, const RRECT& b) {
  a.left = std::max(a.left, b.left), a.bottom = std::max(a.bottom, b.bottom);
  a.right = std::min(a.right, b.right), a.top = std::min(a.top, b.top);
  return a.left <= a.right && a.bottom <= a.top;
}

// The whole of an image.
inline RRECT WholeOf(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

inline bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

// The arguments of a call, checked.
struct Request {
  _tag_RS* rs;
  _rimage* dst;
  RRECT dst_clip, dst_rect;
  _rimage* dst_alpha;
  RRECT dst_alpha_rect;
  _rimage* src;
  RRECT src_rect;
  _rimage* src_alpha;
  RRECT src_alpha_rect;
  std::int32_t filter;
  bool composite;
};

// A block of bytes, kept and grown as blocks need more.
class Scratch {
 public:
  bool Reserve(std::int64_t bytes) {
    if (bytes <= size_) return true;
    data_.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(bytes))));
    size_ = data_ ? bytes : 0;
    return data_ != nullptr;
  }
  std::uint8_t* get() const { return data_.get(); }

 private:
  MallocPtr<std::uint8_t> data_;
  std::int64_t size_ = 0;
};

// What a call works out once: the working type, the filter, the mappings and the blocks.
struct Plan {
  Request q;
  IMAGETYPE working;
  std::int32_t layout;
  bool compositing;
  float support;
  ResampleWeightFn weight;
  RRECT area;
  ResampleAxis ax, ay;
  std::int32_t bw, bh;
  std::int64_t bpp;
  bool box_direct;
  bool pick_from_image;
  bool pick_into_image;
  bool read_in_place;
  bool alpha_in_place;
  bool pass_into_image;
  bool alpha_into_image;
  RRECT readable;
};

// The blocks of one task: what it reads and writes, grown as blocks need more.
struct BlockScratch {
  Scratch block, block_alpha, result, result_alpha, span, span_alpha, middle, middle_alpha;
  PassWorkspace workspace;
  AxisPicks picks_x, picks_y;
};

// Keeps two tasks from writing one tile at once: a lock for each row of tiles of the
// destination and of its alpha image. A block takes the rows it writes, the destination's
// first and each image's in rising order, so that no two tasks wait on each other. Images in
// one block share no bytes between rows and need none.
class WriteGate {
 public:
  WriteGate(const _rimage& dst, const _rimage* alpha)
      : dst_(Rows(dst)), alpha_(alpha ? Rows(*alpha) : Locks{}) {}

  // Whether any image it writes has rows of tiles to keep to.
  bool Gates() const { return !dst_.rows.empty() || !alpha_.rows.empty(); }

  // Holds, until the answer goes, the rows of tiles of the destination's rows bottom..top and
  // of the alpha image's rows alpha_bottom..alpha_top.
  std::vector<std::unique_lock<std::mutex>> Hold(std::int32_t bottom, std::int32_t top,
                                                 std::int32_t alpha_bottom, std::int32_t alpha_top) {
    std::vector<std::unique_lock<std::mutex>> held;
    Take(dst_, bottom, top, held);
    Take(alpha_, alpha_bottom, alpha_top, held);
    return held;
  }

 private:
  struct Locks {
    std::int64_t step = 0;
    std::vector<std::mutex> rows;
  };
  static Locks Rows(const _rimage& image) {
    Locks locks;
    locks.step = CutStep(image, false);
    if (locks.step > 1)
      locks.rows = std::vector<std::mutex>(std::size_t((image.height - 1) / locks.step + 1));
    return locks;
  }
  static void Take(Locks& locks, std::int64_t bottom, std::int64_t top,
                   std::vector<std::unique_lock<std::mutex>>& held) {
    if (locks.rows.empty() || bottom > top) return;
    const std::int64_t last = std::int64_t(locks.rows.size()) - 1;
    for (std::int64_t r = std::clamp<std::int64_t>(bottom / locks.step, 0, last);
         r <= std::clamp<std::int64_t>(top / locks.step, 0, last); ++r)
      held.emplace_back(locks.rows[std::size_t(r)]);
  }
  Locks dst_, alpha_;
};

// Resamples the blocks whose bottom row lies in [y_begin, y_end), answering RIPResample's codes;
// `gate`, when the rows are one task's piece, keeps it out of the rows of tiles another writes.
std::int32_t RunBlockRows(const Plan& p, std::int32_t y_begin, std::int32_t y_end, RowProgress& progress,
                          WriteGate* gate, BlockScratch& scratch);

}  // namespace rip
