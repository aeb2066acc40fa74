// Start-up and shut-down: the one place that knows every floor. The host starts and stops
// the library under a count, from one thread at a time; the first start-up makes the
// process-wide buffers, every start-up builds what is missing of the shared tables, and the
// shutdown that brings the count to 0 frees it all again.
#include "rip/library.h"

#include <mutex>

#include "core/cpu_features.h"
#include "core/default_color_info.h"
#include "core/door.h"
#include "core/palette_lookup.h"
#include "core/render_state.h"
#include "core/tables.h"
#include "core/task_pool.h"
#include "core/work_buffer_pool.h"
#include "raster/buffers.h"
#include "rip/brush.h"

namespace rip {
namespace {

constexpr int kStartupWorkBuffers = 2;
constexpr std::size_t kStartupWorkBufferBytes = 0x18000;

std::mutex lifetime_mutex;
int startup_count = 0;
// The library holds one reference to the task pool while it runs. A start-up that could not
// make the pool goes on without it, and a later start-up tries again.
bool holds_task_pool = false;

// What only the first start-up makes; on failure everything it made is undone.
bool FirstStartup() {
  SetCpuFeatureFlags(DetectCpuFeatures(MachineCpuProbe()));
  if (!InitRasterizerBuffers()) {
    FreeRasterizerBuffers();  // a failed start-up leaves nothing behind
    return false;
  }
  if (!WorkBufferPool().Acquire(kStartupWorkBuffers, kStartupWorkBufferBytes)) {
    FreeRasterizerBuffers();
    return false;
  }
  if (!CreatePaletteLookupLock()) {
    WorkBufferPool().Release();
    FreeRasterizerBuffers();
    return false;
  }
  SetLibraryColorInfoInForce(true);
  return true;
}

// What the last shutdown frees, in the reverse order of making it.
void LastShutdown() {
  if (holds_task_pool) ReleaseTaskPool();  // stops every group and ends every worker
  holds_task_pool = false;
  FreeSharedTables();
  FreeRSCache();
  DeletePaletteLookupLock();
  WorkBufferPool().Release();
  FreeRasterizerBuffers();
  ForgetDefaultColorInfoCallback();
  SetLibraryColorInfoInForce(false);
}

std::uint32_t Startup() {
  std::lock_guard lock(lifetime_mutex);
  if (startup_count == 0 && !FirstStartup()) return 0;
  // The count is raised, and the task pool taken with it, before the tables are built: a
  // start-up that fails there still owes its shutdown, which then frees what was built.
  ++startup_count;
  if (!holds_task_pool) holds_task_pool = AcquireTaskPool();
  if (!BuildDivide255Tables()) return 0;
  if (!BuildFalloffTables()) return 0;
  InitRSCache();
  // A render state owns the brushes it holds and destroys them with itself.
  SetBrushReleasers({[](SOFTBRUSH* brush) { RIPDestroySoftBrush(brush); },
                     [](EFFECTBRUSH* brush) { RIPDestroyEffectBrush(brush); }});
  SetLibraryRunning(true);
  return 1;
}

std::uint32_t Shutdown() {
  std::lock_guard lock(lifetime_mutex);
  // A shutdown without a start-up is ignored, so the count never goes below 0.
  if (startup_count == 0) return 1;
  if (--startup_count == 0) {
    LastShutdown();  // its own calls of the exports still find the library running
    SetLibraryRunning(false);
  }
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API uint32_t RIPInitialize(void) {
  return rip::LifetimeDoor<std::uint32_t>(0, [] { return rip::Startup(); });
}

extern "C" RIP_API uint32_t RIPInitializeEx(RIPDefaultColorInfoFn callback) {
  return rip::LifetimeDoor<std::uint32_t>(0, [callback] {
    rip::OfferDefaultColorInfoCallback(callback);
    return rip::Startup();
  });
}

extern "C" RIP_API uint32_t RIPShutdown(void) {
  return rip::LifetimeDoor<std::uint32_t>(1, [] { return rip::Shutdown(); });
}
