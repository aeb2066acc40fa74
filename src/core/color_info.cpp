/*
 * Duplicates a colour context on the heap, null when allocation fails.
 */
#include "rip/color_info.h"

#include <new>

WAppColorInfo::~WAppColorInfo() = default;

WAppColorInfo* WAppColorInfo::CopyACI() const { return new (std::nothrow) WAppColorInfo(*this); }
