// What the library compares of two image records before it copies pixels unconverted.
#pragma once

#include "rip/image.h"

namespace rip {

// True when both images exist and hold pixels of one kind: equal comparison classes, equal
// value ranges for float images, and palettes with the same entries (or none on both).
bool ImageTypesCompatible(const _rimage* a, const _rimage* b);

}  // namespace rip
