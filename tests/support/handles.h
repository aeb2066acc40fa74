// Owning handles of what the exports give back, each released the way a host releases it. The
// public tests see only the exported headers; the other tests take the library's own handles
// of images, masks, palettes and render states under the same names.
#pragma once

#include <cstdlib>
#include <memory>

#include "rip/rip.h"

#if __has_include("core/handles.h")
#include "core/handles.h"
#endif

namespace rip::test {

template <auto kRelease>
struct Release {
  template <class T>
  void operator()(T* record) const noexcept {
    kRelease(record);
  }
};
template <class T, auto kRelease>
using Owned = std::unique_ptr<T, Release<kRelease>>;

#if __has_include("core/handles.h")
using rip::ImageHandle;
using rip::MaskHandle;
using rip::PaletteHandle;
using rip::RenderStateHandle;
#else
using ImageHandle = Owned<_rimage, RIPDestroyImage>;
using MaskHandle = Owned<RMASK, RIPDestroyMask>;
using PaletteHandle = Owned<RPALETTE, RIPDestroyPalette>;
using RenderStateHandle = Owned<_tag_RS, RIPDestroyRS>;
#endif

// A block from malloc, given back to free (a record a test lays out itself).
inline void FreeBlock(void* block) noexcept { std::free(block); }
template <class T>
using MallocHandle = Owned<T, FreeBlock>;

using FillModeHandle = Owned<FILLMODE, RIPDestroyFillMode>;
using DeviceHandle = Owned<RDEVICE, RIPDeleteDevice>;
using DisplayHandle = Owned<_RDISPLAY, RIPShutdownDisplay>;
using BrushHandle = Owned<RBRUSH, RIPDeleteBrush>;
using SoftBrushHandle = Owned<SOFTBRUSH, RIPDestroySoftBrush>;
using CurveHandle = Owned<DEVRCURVE, RIPDestroyDevRCurve>;
using RasterizerHandle = Owned<CRasterizerContext, DeleteRC>;
using BitmapFillHandle = Owned<BITMAPFILLCONTEXT, RIPBitmapFillCleanup>;

}  // namespace rip::test
