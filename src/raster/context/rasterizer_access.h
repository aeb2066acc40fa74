// What the library reads and sets inside a CRasterizerContext: its flags and its parts. The
// host has no setter for the flags; the library's own tests reach the other roads here.
#pragma once

#include "rip/rasterizer.h"

namespace rip {

struct RasterizerContextAccess {
  static CRasterizerContext* Make(_rimage& image);
  static bool NonZeroWinding(const CRasterizerContext& rc) { return rc.fill_rule_flag_ != 0; }
  static bool Smooth(const CRasterizerContext& rc) { return rc.smooth_flag_ != 0; }
  static void SetFlags(CRasterizerContext& rc, bool antialiased, bool smooth, bool nonzero) {
    rc.antialiased_flag_ = antialiased;
    rc.smooth_flag_ = smooth;
    rc.fill_rule_flag_ = nonzero;
  }
  static CRIPBitmap* Sink(const CRasterizerContext& rc) { return rc.sink_; }
  static CBmpRCBase* Antialiased(const CRasterizerContext& rc) { return rc.antialiased_; }
  static CBmpRCBase* Aliased(const CRasterizerContext& rc) { return rc.aliased_; }
};

}  // namespace rip
