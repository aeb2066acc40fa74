// The empty function of the dispatch tables: a slot that holds it means "nothing to do for
// this combination", as opposed to a null slot, which means "not supported". Callers may call
// it like any kernel, or compare a slot with it to skip the work. One instance exists per
// signature, so a slot of any function type can hold it without a cast.
#pragma once

#include <type_traits>

namespace rip {

template <class Result, class... Args>
Result NoOpSlotFor(Args...) noexcept {
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// NoOpSlot<Fn> is the empty function of the function-pointer type Fn.
template <class Fn>
struct NoOpSlotOf;
template <class Result, class... Args>
struct NoOpSlotOf<Result (*)(Args...)> {
  static constexpr Result (*value)(Args...) = &NoOpSlotFor<Result, Args...>;
};
template <class Result, class... Args>
struct NoOpSlotOf<Result (*)(Args...) noexcept> {
  static constexpr Result (*value)(Args...) noexcept = &NoOpSlotFor<Result, Args...>;
};
template <class Fn>
inline constexpr Fn NoOpSlot = NoOpSlotOf<Fn>::value;

}  // namespace rip
