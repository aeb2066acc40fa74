// The door through which every export runs its body: nothing thrown inside the library ever
// leaves it. Exhausted memory, and the library's own exhaustion exceptions, become the
// export's failure answer; owners inside the body have cleaned up by the time it returns.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

namespace rip {

// Base of the library's internal exceptions (work stacks or pools exhausted).
struct LibraryException : std::exception {
  const char* what() const noexcept override { return "rip: out of resources"; }
};

template <class Result, class Body>
Result Door(Result failure, Body&& body) noexcept {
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
  try {
    body();
  } catch (...) {
  }
}

}  // namespace rip
