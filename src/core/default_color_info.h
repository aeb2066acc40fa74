// The host's source of a default colour context, given to RIPInitializeEx and kept until the
// last shutdown.
#pragma once

#include "rip/library.h"

namespace rip {

RIPDefaultColorInfoFn DefaultColorInfoCallback() noexcept;
// Stores `callback` unless one is stored already; a null callback stores nothing.
void OfferDefaultColorInfoCallback(RIPDefaultColorInfoFn callback) noexcept;
void ForgetDefaultColorInfoCallback() noexcept;

}  // namespace rip
