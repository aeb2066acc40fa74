// Making and giving back render states, through a pool of ten released ones. A pooled render
// state keeps its fill-mode record, which the next creation re-initialises in place.
#include <array>

#include "core/critical_section.h"
#include "core/door.h"
#include "core/render_state.h"
#include "platform/allocation.h"
#include "rip/fill.h"

namespace rip {
namespace {

constexpr int kPoolSlots = 10;

struct RenderStatePool {
  WCriticalSection lock;
  bool live = false;  // between InitRSCache and FreeRSCache
  std::array<_tag_RS*, kPoolSlots> slots{};
};

RenderStatePool& Pool() {
  static RenderStatePool pool;
  return pool;
}

BrushReleasers brush_releasers;

// A render state from the pool, lowest slot first, or null.
_tag_RS* TakePooled() {
  RenderStatePool& pool = Pool();
  CriticalSectionLock guard(pool.lock);
  if (!pool.live) return nullptr;
  for (_tag_RS*& slot : pool.slots) {
    if (slot) {
      _tag_RS* rs = slot;
      slot = nullptr;
      return rs;
    }
  }
  return nullptr;
}

// Pools a released render state, keeping its fill mode; false when the pool is full or
// absent. A render state that is pooled already stays in its one slot.
bool PutInPool(_tag_RS& rs) {
  RenderStatePool& pool = Pool();
  CriticalSectionLock guard(pool.lock);
  if (!pool.live) return false;
  _tag_RS** free_slot = nullptr;
  for (_tag_RS*& slot : pool.slots) {
    if (slot == &rs) return true;
    if (!slot && !free_slot) free_slot = &slot;
  }
  if (!free_slot) return false;
  *free_slot = &rs;
  FILLMODE* kept = rs.fill_mode;
  rs.fill_mode = nullptr;
  ReleaseRSContents(rs);
  rs.fill_mode = kept;
  return true;
}

_tag_RS* CreateRenderState() {
  _tag_RS* rs = TakePooled();
  const bool reused = rs != nullptr;
  if (!rs) rs = static_cast<_tag_RS*>(Calloc(1, sizeof(_tag_RS)));
  if (!rs) return nullptr;
  SetRenderStateDefaults(*rs, reused);
  return rs;
}

}  // namespace

void SetBrushReleasers(BrushReleasers releasers) { brush_releasers = releasers; }

void ReleaseRSContents(_tag_RS& rs) {
  if (rs.soft_brush && brush_releasers.soft) brush_releasers.soft(rs.soft_brush);
  if (rs.effect_brush && brush_releasers.effect) brush_releasers.effect(rs.effect_brush);
  if (rs.fill_mode) RIPDestroyFillMode(rs.fill_mode);
  rs.soft_brush = nullptr;
  rs.effect_brush = nullptr;
  rs.fill_mode = nullptr;
}

void FreeRS(_tag_RS* rs) {
  if (!rs) return;
  ReleaseRSContents(*rs);
  Free(rs);
}

void InitRSCache() {
  RenderStatePool& pool = Pool();
  CriticalSectionLock guard(pool.lock);
  if (pool.live) return;
  pool.slots.fill(nullptr);
  pool.live = true;
}

void FreeRSCache() {
  RenderStatePool& pool = Pool();
  CriticalSectionLock guard(pool.lock);
  if (!pool.live) return;
  for (_tag_RS*& slot : pool.slots) {
    FreeRS(slot);
    slot = nullptr;
  }
  pool.live = false;
}

int PooledRenderStates() {
  RenderStatePool& pool = Pool();
  CriticalSectionLock guard(pool.lock);
  int count = 0;
  for (const _tag_RS* slot : pool.slots) count += slot != nullptr;
  return count;
}

}  // namespace rip

extern "C" RIP_API _tag_RS* RIPCreateRS(void) {
  return rip::Door<_tag_RS*>(nullptr, [] { return rip::CreateRenderState(); });
}

extern "C" RIP_API _tag_RS* RIPCreateRSEx(WAppColorInfo* color_info) {
  return rip::Door<_tag_RS*>(nullptr, [&] {
    _tag_RS* rs = rip::CreateRenderState();
    if (rs) rs->color_info = color_info;
    return rs;
  });
}

extern "C" RIP_API int32_t RIPDestroyRS(_tag_RS* rs) {
  return rip::Door<int32_t>(1, [&] {
    if (rs && !rip::PutInPool(*rs)) rip::FreeRS(rs);
    return 1;
  });
}
