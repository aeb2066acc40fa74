// A mesh as the fill reads it: checked and brought into device pixels and the image's colour
// model whole, before anything is drawn, and then walked patch by patch.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/coons/coons_patch.h"
#include "raster/coons/coons_subdivision.h"
#include "rip/color.h"
#include "rip/color_info.h"
#include "rip/render_state.h"

namespace rip {

struct CoonsMesh {
  std::vector<std::uint8_t> flags;       // one a patch, without the end flag
  std::vector<DPOINT> points;            // device pixels
  std::vector<CLR_COLORSPEC> colors;     // in `model`
  std::uint32_t model = kColorModelRgb;  // kColorModelRgb or kColorModelCmyk
};

// Reads the mesh: the points through the render state's origins and scale factors (null: as
// they stand), the colours converted into `model` unless they are in it. False for a stream
// the flag scan refuses, a mapped point that is not finite or lies beyond the coordinate
// limit, or a colour that cannot be converted.
bool ReadCoonsMesh(const _tag_RS* rs, const POINT* points, const std::uint8_t* flags,
                   const CLR_COLORSPEC* colors, std::uint32_t model, const WAppColorInfo* info,
                   CoonsMesh& mesh);

// The control points and colours of one patch.
struct MeshPatch {
  DPOINT points[12];
  CLR_COLORSPEC colors[4];  // of the corners P0, P3, P6, P9
};

// Walks the patches in drawing order, each taking its shared edge from the one before.
class CoonsMeshWalk {
 public:
  explicit CoonsMeshWalk(const CoonsMesh& mesh) : mesh_(mesh) {}
  // The next patch; false after the last.
  bool Next(MeshPatch& patch);

 private:
  const CoonsMesh& mesh_;
  std::size_t patch_ = 0, point_ = 0, color_ = 0;
  MeshPatch previous_{};
};

// The colour of a corner for the painters, and back for the border curves.
PatchColor ToPatchColor(const CLR_COLORSPEC& color);
CLR_COLORSPEC ToColorSpec(const PatchColor& color);

// The working record of a patch: device points closed by P12 and the whole parameter square.
CoonsPatch ToCoonsPatch(const MeshPatch& patch);

}  // namespace rip

namespace rip {

// The fill pass: every patch subdivided and its triangles painted into the image inside
// `target`, later patches over earlier ones; `cuts` (or null) draws the seams of cut patches.
// False when memory runs out or a tile cannot be reached.
bool PaintCoonsMesh(_rimage& image, const RRECT& target, const CoonsMesh& mesh, CoonsCutDrawer* cuts);

}  // namespace rip
