/*
 * Keeps a locked table from thread ids to borrowed colour contexts, and picks a thread's default
 * context from it, the host's callback or the library, in that order. The mutex guards the table
 * alone, not the contexts. A registered context must therefore outlive both its entry and the use
 * of pointers already handed out.
 */
#include "core/color_info_registry.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "core/default_color_info.h"
#include "platform/threads.h"

namespace rip {
namespace {

// Never owns the contexts it maps, and never maps an id to null.
class ColorInfoRegistry {
 public:
  WAppColorInfo* Find(std::uint64_t thread_id) {
    std::lock_guard lock(mutex_);
    const auto entry = map_.find(thread_id);
    return entry == map_.end() ? nullptr : entry->second;
  }

  bool Set(std::uint64_t thread_id, WAppColorInfo* info) {
    std::lock_guard lock(mutex_);
    if (info == nullptr) {
      map_.erase(thread_id);
      return true;
    }
    try {
      map_.insert_or_assign(thread_id, info);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, WAppColorInfo*> map_;
};

ColorInfoRegistry registry;

}  // namespace

WAppColorInfo* GetThreadAppColorInfo() noexcept { return registry.Find(CurrentThreadId()); }

WAppColorInfo* GetAppColorInfoForThread(std::uint64_t thread_id) noexcept { return registry.Find(thread_id); }

bool SetAppColorInfoForThread(std::uint64_t thread_id, WAppColorInfo* info) noexcept {
  return registry.Set(thread_id, info);
}

WAppColorInfo* GetDefaultAppColorInfo() noexcept {
  if (WAppColorInfo* own = GetThreadAppColorInfo()) return own;
  // The registry lock is already released here, so the callback may itself register or look up a
  // context without deadlock.
  if (const RIPDefaultColorInfoFn callback = DefaultColorInfoCallback())
    if (WAppColorInfo* given = callback()) return given;
  return LibraryColorInfoInForce();
}

}  // namespace rip
