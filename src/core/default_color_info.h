// Where the default colour context comes from: the host's source given to RIPInitializeEx, kept
// until the last shutdown, and the library's own context, which answers while the library runs
// whenever the host gives none.
#pragma once

#include "rip/color_info.h"
#include "rip/library.h"

namespace rip {

RIPDefaultColorInfoFn DefaultColorInfoCallback() noexcept;
// Stores `callback` unless one is stored already; a null callback stores nothing.
void OfferDefaultColorInfoCallback(RIPDefaultColorInfoFn callback) noexcept;
void ForgetDefaultColorInfoCallback() noexcept;

// The library's own context: the published formulas, correcting nothing for a display. It holds
// no state, so every thread may share it; it exists for the whole process.
WAppColorInfo& LibraryColorInfo() noexcept;
// The library's own context from the first start-up (`running` true) to the last shutdown
// (false); null while the library is stopped.
void SetLibraryColorInfoInForce(bool running) noexcept;
WAppColorInfo* LibraryColorInfoInForce() noexcept;

}  // namespace rip
