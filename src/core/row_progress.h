// The progress of one loop over rows (or spans, tiles, row pairs: any unit a loop counts) through
// a render state's callback. The loop reports a fixed number of times whatever its length: 20
// under a host's callback, and under a progress scope that scope's share of the reports around
// it. The units are counted off in equal batches, any remainder making the first batch longer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/progress_scope.h"
#include "rip/render_state.h"

namespace rip {

class RowProgress {
 public:
  // A loop of `units` units under `rs` (null for none). The callback first hears (0, units); what
  // it answers then does not count.
  RowProgress(const _tag_RS* rs, std::uint32_t units) noexcept : units_(units) {
    if (rs == nullptr || rs->progress == nullptr) return;
    callback_ = rs->progress;
    data_ = rs->progress_data;
    const std::uint32_t reports = ReportsFor(callback_, data_);
    batch_ = std::max<std::uint32_t>(units / reports, 1);
    const std::uint64_t in_batches = std::uint64_t{batch_} * reports;
    countdown_ = in_batches < units ? static_cast<std::uint32_t>(units - in_batches) : batch_;
    next_batch_ = countdown_;
    callback_(0, units_, data_);
  }

  // `count` more units are done. False when the callback answered 0: the loop stops there, and
  // the operation fails. Several batches finished by one call make one report, of the last.
  bool Advance(std::uint32_t count = 1) noexcept {
    if (callback_ == nullptr) return true;
    bool due = false;
    while (count >= countdown_) {
      count -= countdown_;
      done_ += next_batch_;
      next_batch_ = countdown_ = batch_;
      due = true;
    }
    countdown_ -= count;
    return !due || callback_(done_, units_, data_) != 0;
  }

  // Whether the loop reports at all.
  bool Active() const { return callback_ != nullptr; }

 private:
  RIPProgressFn callback_ = nullptr;
  void* data_ = nullptr;
  std::uint32_t units_;
  std::uint32_t batch_ = 1;
  std::uint32_t next_batch_ = 1;  // the length of the batch now counting down
  std::uint32_t countdown_ = 1;
  std::uint32_t done_ = 0;
};

}  // namespace rip
