#include "core/default_color_info.h"

#include <atomic>

namespace rip {
namespace {

std::atomic<RIPDefaultColorInfoFn> default_callback{nullptr};

}  // namespace

RIPDefaultColorInfoFn DefaultColorInfoCallback() noexcept {
  return default_callback.load(std::memory_order_acquire);
}

void OfferDefaultColorInfoCallback(RIPDefaultColorInfoFn callback) noexcept {
  RIPDefaultColorInfoFn empty = nullptr;
  if (callback) default_callback.compare_exchange_strong(empty, callback, std::memory_order_acq_rel);
}

void ForgetDefaultColorInfoCallback() noexcept { default_callback.store(nullptr, std::memory_order_release); }

}  // namespace rip
