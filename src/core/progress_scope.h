// Nested progress. An operation made of steps that each report through one render state opens a
// scope around them; while it is open the render state's callback is ProgressScopeCallback, which
// maps each step's done/total into the step's share of the range the scope reports into, and
// passes it on to the callback that was there before. The outer callback sees totals of
// 128 x the scope's units.
#pragma once

#include <cstdint>

#include "rip/progress.h"
#include "rip/render_state.h"

namespace rip {

// Reports a loop under a foreign callback makes in all.
inline constexpr std::uint32_t kReportsPerLoop = 20;
// A step unit in the scope's positions.
inline constexpr std::uint32_t kScopeUnit = 128;

// Opens a scope of `total` units on `rs` whose first step is `first_span` units long. Without a
// render state or a callback nothing happens, and the scope record stays untouched.
void PushProgressScope(PROGRESSSCOPE& scope, _tag_RS* rs, std::uint32_t first_span,
                       std::uint32_t total) noexcept;
// Closes the scope when it is the innermost one on `rs`; else leaves everything alone.
void PopProgressScope(PROGRESSSCOPE& scope, _tag_RS* rs) noexcept;
// The current step is done; the next one is `next_span` units long.
void AdvanceProgressScope(PROGRESSSCOPE& scope, std::uint32_t next_span) noexcept;
// The current step is done; the next one reaches to the end of the scope.
void FinishProgressScope(PROGRESSSCOPE& scope) noexcept;

// The callback a render state holds while a scope is open; `scope` is the PROGRESSSCOPE.
std::int32_t ProgressScopeCallback(std::uint32_t done, std::uint32_t total, void* scope);

// The reports that a loop running under `callback` with `data` makes in all: 20 under a
// foreign callback; under a scope, the scope's share of the reports of the loop around it.
std::uint32_t ReportsFor(RIPProgressFn callback, const void* data) noexcept;

// A scope that opens on construction and closes when it goes out of scope.
class ScopedProgress {
 public:
  ScopedProgress(_tag_RS* rs, std::uint32_t first_span, std::uint32_t total) noexcept : rs_(rs) {
    PushProgressScope(scope_, rs_, first_span, total);
  }
  ~ScopedProgress() { PopProgressScope(scope_, rs_); }
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;

  void Advance(std::uint32_t next_span = 1) noexcept { AdvanceProgressScope(scope_, next_span); }
  void Finish() noexcept { FinishProgressScope(scope_); }

 private:
  PROGRESSSCOPE scope_{};
  _tag_RS* rs_;
};

}  // namespace rip
