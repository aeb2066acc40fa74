// Which colour context each thread uses when no render state names one. Threads of a task group
// that runs on several threads each register a private copy of the group's context here for as
// long as they serve the group; everything else falls back to the host's default callback, and
// past it to the library's own context.
#pragma once

#include <cstdint>

#include "rip/color_info.h"

namespace rip {

// The context registered for the calling thread, or null.
WAppColorInfo* GetThreadAppColorInfo() noexcept;
// The context registered for `thread_id` (as CurrentThreadId gives it), or null.
WAppColorInfo* GetAppColorInfoForThread(std::uint64_t thread_id) noexcept;
// Registers `info` for `thread_id`, replacing an earlier entry; null removes the entry. False,
// with the registry unchanged, only when a new entry cannot be allocated.
bool SetAppColorInfoForThread(std::uint64_t thread_id, WAppColorInfo* info) noexcept;

// The calling thread's registered context; else what the callback given to RIPInitializeEx
// answers (asked anew each time) when that is not null; else the library's own context while
// the library runs, and null while it is stopped.
WAppColorInfo* GetDefaultAppColorInfo() noexcept;

}  // namespace rip
