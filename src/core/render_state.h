// Render states for the library's own callers: defaults, the pool that start-up makes and
// shut-down empties, and the release of what a render state owns.
#pragma once

#include <cstdint>

#include "rip/render_state.h"

namespace rip {

// The dither intensity in percent; 100 for a null render state.
std::uint32_t GetDitherIntensity(const _tag_RS* rs);

// Sets every field but the fill mode to its default. The fill mode is re-initialised when
// the render state keeps one, else made anew (left null when memory runs out).
void SetRenderStateDefaults(_tag_RS& rs, bool reused);

// The pool of released render states. InitRSCache makes it (once, until FreeRSCache);
// FreeRSCache frees every pooled render state with what it owns. Without a pool, render
// states are made and freed one by one.
void InitRSCache();
void FreeRSCache();
// Render states pooled now, for tests.
int PooledRenderStates();

// Destroys the brushes and the fill mode of a render state and clears their pointers.
void ReleaseRSContents(_tag_RS& rs);
// ReleaseRSContents, then frees the record; a null one is accepted.
void FreeRS(_tag_RS* rs);

// The functions that destroy the two kinds of brush. Until the brushes' floor provides
// them, a brush pointer stored in a render state is never destroyed by the library.
struct BrushReleasers {
  void (*soft)(SOFTBRUSH*) = nullptr;
  void (*effect)(EFFECTBRUSH*) = nullptr;
};
void SetBrushReleasers(BrushReleasers releasers);

}  // namespace rip
