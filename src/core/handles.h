// Owning handles of the records a host gives back through an export: an image, a mask, a
// palette, a render state and a tile parser each go back the way the host would give them back.
#pragma once

#include <cstdint>
#include <memory>

#include "rip/image.h"
#include "rip/mask.h"
#include "rip/palette.h"
#include "rip/render_state.h"
#include "rip/tile_parser.h"

namespace rip {

struct ImageDeleter {
  void operator()(_rimage* image) const noexcept { RIPDestroyImage(image); }
};
struct PaletteDeleter {
  void operator()(RPALETTE* palette) const noexcept { RIPDestroyPalette(palette); }
};
struct MaskDeleter {
  void operator()(RMASK* mask) const noexcept { RIPDestroyMask(mask); }
};
struct RenderStateDeleter {
  void operator()(_tag_RS* rs) const noexcept { RIPDestroyRS(rs); }
};

struct TileParserRelease {
  void operator()(IRIPTileParser* parser) const noexcept { parser->Release(); }
};

using ImageHandle = std::unique_ptr<_rimage, ImageDeleter>;
using PaletteHandle = std::unique_ptr<RPALETTE, PaletteDeleter>;
using MaskHandle = std::unique_ptr<RMASK, MaskDeleter>;
using RenderStateHandle = std::unique_ptr<_tag_RS, RenderStateDeleter>;
using TileParserHandle = std::unique_ptr<IRIPTileParser, TileParserRelease>;

// Puts a render state's raster operation and opacity back when it goes out of scope, however
// the work between ends, for operations that paint through the caller's render state with
// settings of their own. Null is allowed.
class RenderStateSettingsGuard {
 public:
  explicit RenderStateSettingsGuard(_tag_RS* rs) noexcept
      : rs_(rs), rop_(rs ? rs->rop : 0), opacity_(rs ? rs->opacity : 255) {}
  explicit RenderStateSettingsGuard(_tag_RS& rs) noexcept : RenderStateSettingsGuard(&rs) {}
  ~RenderStateSettingsGuard() {
    if (rs_) rs_->rop = rop_, rs_->opacity = opacity_;
  }
  RenderStateSettingsGuard(const RenderStateSettingsGuard&) = delete;
  RenderStateSettingsGuard& operator=(const RenderStateSettingsGuard&) = delete;

 private:
  _tag_RS* rs_;
  std::uint32_t rop_;
  std::uint32_t opacity_;
};

}  // namespace rip
