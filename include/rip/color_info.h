/* The colour-management context of the host, and the colour conversions of the colour layer.
 * C++ only: a C host sees WAppColorInfo as an opaque pointer. */
#ifndef RIP_COLOR_INFO_H
#define RIP_COLOR_INFO_H

#include "rip/color.h"
#include "rip/forward.h"

#ifdef __cplusplus

/* A colour-management context. The library's default one converts by the published formulas
 * (see color.h); a host derives from it to manage colour its own way, overriding any virtual
 * operation. The library refers to a context and never owns it, except for the per-thread
 * copies that a task group makes with CopyACI and deletes when the group ends. */
class RIP_API WAppColorInfo {
 public:
  WAppColorInfo() = default;
  virtual ~WAppColorInfo();

  /* A copy of this context for a worker thread, owned by the caller and deleted through the
   * virtual destructor; null when no copy can be made. */
  virtual WAppColorInfo* CopyACI() const;
};

#endif /* __cplusplus */

#endif /* RIP_COLOR_INFO_H */
