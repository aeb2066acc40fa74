#include "core/default_color_info.h"

#include <atomic>

namespace rip {
namespace {

std::atomic<RIPDefaultColorInfoFn> default_callback{nullptr};
std::atomic<WAppColorInfo*> library_context_in_force{nullptr};

}  // namespace

RIPDefaultColorInfoFn DefaultColorInfoCallback() noexcept {
  return default_callback.load(std::memory_order_acquire);
}

void OfferDefaultColorInfoCallback(RIPDefaultColorInfoFn callback) noexcept {
  RIPDefaultColorInfoFn empty = nullptr;
  if (callback) default_callback.compare_exchange_strong(empty, callback, std::memory_order_acq_rel);
}

void ForgetDefaultColorInfoCallback() noexcept { default_callback.store(nullptr, std::memory_order_release); }

WAppColorInfo& LibraryColorInfo() noexcept {
  // Made on first use and never destroyed before the process ends, so that a conversion racing
  // with the last shutdown never meets a deleted object.
  static WAppColorInfo own;
  return own;
}

void SetLibraryColorInfoInForce(bool running) noexcept {
  library_context_in_force.store(running ? &LibraryColorInfo() : nullptr, std::memory_order_release);
}

WAppColorInfo* LibraryColorInfoInForce() noexcept {
  return library_context_in_force.load(std::memory_order_acquire);
}

}  // namespace rip
