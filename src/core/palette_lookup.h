// The nearest-colour lookup of a palette: for each cell of 8 x 8 x 8 colours, the short list
// of entries that can be nearest to a colour of the cell, found once with an octree over the
// colour cube and kept until a reset. A query in a built cell takes no lock; building a cell
// (and the octree it needs) is serialised by the one palette-lookup lock of the process.
#pragma once

#include <cstdint>

#include "rip/palette.h"

namespace rip {

// The process-wide lock under which lookups build their cells. The first start-up creates
// it and the last shutdown deletes it; while it does not exist, no cell can be built.
bool CreatePaletteLookupLock() noexcept;
void DeletePaletteLookupLock() noexcept;
bool PaletteLookupLockExists() noexcept;

// The largest palette a lookup serves.
inline constexpr int kMaxLookupEntries = 256;

// A lookup for a palette of `entry_count` entries (1 to 256); null for another count or when
// memory runs out. The caller owns it and frees it with DestroyPalLookupObject.
PALETTELOOKUP* CreatePalLookupObject(int entry_count) noexcept;
// Frees the lookup; nothing for null. Must not run while another thread queries it.
void DestroyPalLookupObject(PALETTELOOKUP* lookup) noexcept;
// Forgets every built cell (after the palette's entries changed). False for null, without
// the lock, or when memory runs out. Like destruction, it must not run while another thread
// queries the same lookup.
bool ResetPalLookupObject(PALETTELOOKUP* lookup) noexcept;

// The index of the entry of `entries` nearest to (red, green, blue) by squared distance; a tie
// goes to the lower index. `entries` are the palette's, read on every call. 0 for a null
// lookup or entries. A cell that is still missing and cannot be built is answered by a search
// of every entry, so the answer is always the nearest entry.
std::uint16_t PalLookupNearestIndex(PALETTELOOKUP* lookup, int red, int green, int blue,
                                    const RPALETTEENTRY* entries) noexcept;

// A squared distance that no distance between two colours reaches (the largest is 3 x 255^2).
inline constexpr std::int32_t kNoDistanceBound = 0x30000;

// An upper bound of the squared distance from any colour to its nearest entry. Without the
// lock, for a null lookup or entries, or when memory runs out, kNoDistanceBound, which bounds
// every distance.
std::int32_t GetPalLookupErrorBound(PALETTELOOKUP* lookup, const RPALETTEENTRY* entries) noexcept;

}  // namespace rip
