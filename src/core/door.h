// The door through which every export runs its body: nothing thrown inside the library ever
// leaves it. Exhausted memory, and the library's own exhaustion exceptions, become the
// export's failure answer; owners inside the body have cleaned up by the time it returns.
#pragma once

#include <atomic>
#include <exception>
#include <new>
#include <type_traits>

namespace rip {

namespace detail {
// Raised by a start-up that made everything, lowered by the last shutdown once all is freed.
inline std::atomic<bool> library_running{false};
}  // namespace detail

// Whether the library is started: before the first start-up and after the last shutdown its
// tables, pools and buffers do not exist, and every export through the door answers failure
// without touching anything.
inline bool LibraryRunning() noexcept { return detail::library_running.load(std::memory_order_acquire); }
inline void SetLibraryRunning(bool running) noexcept {
  detail::library_running.store(running, std::memory_order_release);
}

// Base of the library's internal exceptions (work stacks or pools exhausted).
struct LibraryException : std::exception {
  const char* what() const noexcept override { return "rip: out of resources"; }
};

// The door of start-up and shutdown themselves, open whether or not the library runs.
template <class Result, class Body>
Result LifetimeDoor(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
  }
  return failure;
}

template <class Result, class Body>
Result Door(Result failure, Body&& body) noexcept {
  if (!LibraryRunning()) return failure;
  try {
    if constexpr (std::is_void_v<Result>) {
      body();
    } else {
      return body();
    }
  } catch (...) {
    // Every exception is a failure of this call; none may cross into the host.
  }
  if constexpr (!std::is_void_v<Result>) return failure;
}

// For exports without a result.
template <class Body>
void Door(Body&& body) noexcept {
  if (!LibraryRunning()) return;
  try {
    body();
  } catch (...) {
  }
}

}  // namespace rip
