/*
 * Maps the progress of nested loops onto the caller's single progress callback. Pushing a scope
 * swaps it into the _tag_RS and saves the callback it replaces, so each report climbs from scope
 * to scope through the saved pointers. Scopes must therefore outlive their push and be popped
 * innermost first.
 */
#include "core/progress_scope.h"

#include <algorithm>

namespace rip {
namespace {

// steps x span / total of a scope, at least 1; products in 64 bits so that large spans never
// wrap to a smaller share.
std::uint32_t ShareOfReports(const PROGRESSSCOPE& scope) {
  if (scope.total == 0) return 1;
  // With steps 100, span 50 and total 200 the share is 25.
  const std::uint64_t share = std::uint64_t{scope.steps} * scope.span / scope.total;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(share, 1, UINT32_MAX));
}

}  // namespace

std::uint32_t ReportsFor(RIPProgressFn callback, const void* data) noexcept {
  if (callback != &ProgressScopeCallback || data == nullptr) return kReportsPerLoop;
  return ShareOfReports(*static_cast<const PROGRESSSCOPE*>(data));
}

void PushProgressScope(PROGRESSSCOPE& scope, _tag_RS* rs, std::uint32_t first_span,
                       std::uint32_t total) noexcept {
  if (rs == nullptr || rs->progress == nullptr) return;
  // Opening the scope that is already the innermost one changes nothing.
  if (rs->progress == &ProgressScopeCallback && rs->progress_data == &scope) return;
  // Read before the swap below, while rs still holds the outer callback.
  const std::uint32_t steps = ReportsFor(rs->progress, rs->progress_data);
  scope.base = 0;
  scope.span = first_span * kScopeUnit;
  scope.total = total * kScopeUnit;
  scope.steps = steps;
  scope.saved_data = rs->progress_data;
  scope.saved_callback = rs->progress;
  rs->progress = &ProgressScopeCallback;
  rs->progress_data = &scope;
}

void PopProgressScope(PROGRESSSCOPE& scope, _tag_RS* rs) noexcept {
  // A scope that is not the innermost, or was never pushed, is left alone.
  if (rs == nullptr || rs->progress == nullptr || rs->progress_data != &scope) return;
  rs->progress = scope.saved_callback;
  rs->progress_data = scope.saved_data;
}

void AdvanceProgressScope(PROGRESSSCOPE& scope, std::uint32_t next_span) noexcept {
  scope.base += scope.span;
  scope.span = next_span * kScopeUnit;
}

void FinishProgressScope(PROGRESSSCOPE& scope) noexcept {
  scope.base += scope.span;
  // The last part takes whatever remains: base 40 of total 100 leaves span 60.
  scope.span = scope.total - scope.base;
}

std::int32_t ProgressScopeCallback(std::uint32_t done, std::uint32_t total, void* data) {
  const auto& scope = *static_cast<const PROGRESSSCOPE*>(data);
  if (scope.saved_callback == nullptr || total == 0) return 1;
  // With base 100, span 50 and total 200, a report of 1 of 2 goes out as 125 of 200.
  const auto within = static_cast<std::uint32_t>(std::uint64_t{scope.span} * done / total);
  return scope.saved_callback(scope.base + within, scope.total, scope.saved_data);
}

}  // namespace rip
