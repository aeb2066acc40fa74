// The library's own entry to task groups: tasks that each bring their function, data and weight.
#pragma once

#include <cstdint>

#include "rip/color_info.h"
#include "rip/tasks.h"

namespace rip {

struct MTTASKDESC {
  RIPTaskFn function;
  void* data;            // the task's MTTASKFNDATA::user_data
  std::uint32_t weight;  // its share of the progress; 0 counts as 1
};

// Runs `count` tasks as one group, as MTRunTasks does, and answers the group's MTSTATUS.
std::int32_t RunTaskArray(int count, const MTTASKDESC* tasks, RIPProgressFn progress, void* progress_data,
                          std::uint32_t flags, WAppColorInfo* color_info) noexcept;

}  // namespace rip
