/*
 * Turns integer points, flag bytes and colours into a CoonsMesh and paints it patch by patch.
 * ReadCoonsMesh builds the whole mesh first, so input it refuses fails before painting starts. The
 * walk hands out patches in stream order and remembers the last one, whose edge the next may
 * borrow. ToCoonsPatch then gives each the closed outline and parameters that the subdivider works
 * on.
 */
#include "raster/coons/coons_mesh.h"

#include <cmath>

#include "raster/coons/coons_stream.h"

namespace rip {

// The scan comes first because its counts size the arrays and bound how far `points` and `colors`
// are read. On false the mesh may be partly filled and must not be used.
bool ReadCoonsMesh(const _tag_RS* rs, const POINT* points, const std::uint8_t* flags,
                   const CLR_COLORSPEC* colors, std::uint32_t model, const WAppColorInfo* info,
                   CoonsMesh& mesh) {
  CoonsStreamShape shape;
  if (!ScanCoonsStream(flags, shape)) return false;
  mesh.model = model;
  mesh.flags.assign(flags, flags + shape.patches);
  mesh.points.resize(std::size_t(shape.points));
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    DPOINT p{double(points[i].x), double(points[i].y)};
    if (rs != nullptr) {
      // Only the magnitudes of the mapping apply: the axis directions are the mesh's own.
      p.x = (p.x - rs->logical_origin.x) * rs->device_per_logical_x + rs->device_origin.x;
      // With a logical origin of 50, a factor of 1.5 and a device origin of 10, a y of 70 becomes
      // 40.
      p.y = (p.y - rs->logical_origin.y) * rs->device_per_logical_y + rs->device_origin.y;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !IsCoonsCoordinate(p.x) || !IsCoonsCoordinate(p.y)) {
      return false;
    }
    mesh.points[i] = p;
  }
  mesh.colors.resize(std::size_t(shape.colors));
  for (std::size_t i = 0; i < mesh.colors.size(); ++i) {
    if (colors[i].model == model) {
      mesh.colors[i] = colors[i];
    } else if (!WClrConvert::ConvertToModel(&mesh.colors[i], model, &colors[i], info)) {
      return false;
    }
  }
  return true;
}

// Points and colours have counters of their own because a patch with a shared edge takes fewer of
// each from the stream. Such a patch needs another walked before it.
bool CoonsMeshWalk::Next(MeshPatch& patch) {
  if (patch_ == mesh_.flags.size()) return false;
  const DPOINT* points = mesh_.points.data() + point_;
  const CLR_COLORSPEC* colors = mesh_.colors.data() + color_;
  if (mesh_.flags[patch_] == kCoonsPatchOwnEdges) {
    for (int i = 0; i < kOwnPatchPoints; ++i) patch.points[i] = points[i];
    for (int i = 0; i < kOwnPatchColors; ++i) patch.colors[i] = colors[i];
    point_ += kOwnPatchPoints;
    color_ += kOwnPatchColors;
  } else {
    // The shared edge is the patch before's edge 2, run backwards.
    for (int i = 0; i < 4; ++i) patch.points[i] = previous_.points[9 - i];
    for (int i = 0; i < kSharedPatchPoints; ++i) patch.points[4 + i] = points[i];
    // The new P0 is the old P9 and the new P3 the old P6, so their colours are those of corners 3
    // and 2.
    patch.colors[0] = previous_.colors[3];
    patch.colors[1] = previous_.colors[2];
    patch.colors[2] = colors[0];
    patch.colors[3] = colors[1];
    point_ += kSharedPatchPoints;
    color_ += kSharedPatchColors;
  }
  ++patch_;
  previous_ = patch;
  return true;
}

PatchColor ToPatchColor(const CLR_COLORSPEC& color) {
  const std::uint8_t* bytes = color.components.bytes;
  if (color.model == kColorModelCmyk) return PatchColor{{bytes[0], bytes[1], bytes[2], bytes[3]}, 1};
  // RGB components lie blue, green, red.
  return PatchColor{{bytes[2], bytes[1], bytes[0], 0}, 0};
}

CLR_COLORSPEC ToColorSpec(const PatchColor& color) {
  CLR_COLORSPEC spec{};
  spec.format = kColorSpecFormat;
  std::uint8_t* bytes = spec.components.bytes;
  if (color.cmyk) {
    spec.model = kColorModelCmyk;
    for (int k = 0; k < 4; ++k) bytes[k] = color.channels[k];
  } else {
    spec.model = kColorModelRgb;
    bytes[0] = color.channels[2];
    bytes[1] = color.channels[1];
    bytes[2] = color.channels[0];
  }
  return spec;
}

CoonsPatch ToCoonsPatch(const MeshPatch& patch) {
  CoonsPatch out{};
  for (int i = 0; i < 12; ++i) out.points[i] = patch.points[i];
  // Repeating P0 lets edge 3 be read as four consecutive points from index 9, like the other
  // edges.
  out.points[12] = out.points[0];
  out.params[0] = {0.0, 1.0};
  out.params[1] = {0.0, 0.0};
  out.params[2] = {1.0, 0.0};
  out.params[3] = {1.0, 1.0};
  for (int k = 0; k < 4; ++k) out.colors[k] = ToPatchColor(patch.colors[k]);
  return out;
}

}  // namespace rip

namespace rip {

bool PaintCoonsMesh(_rimage& image, const RRECT& target, const CoonsMesh& mesh, CoonsCutDrawer* cuts) {
  std::unique_ptr<PolygonEnumerator> painter = MakePolygonEnumerator(image, target);
  if (painter == nullptr) return false;
  WCoonsSubdivider context;
  context.cut_drawer = cuts;
  CoonsMeshWalk walk(mesh);
  for (MeshPatch patch; walk.Next(patch);) {
    // The tree is run before the next patch is subdivided, which keeps the drawing order. After a
    // failure, patches already painted are not undone here.
    if (!SubdivideCoonsPatch(context, ToCoonsPatch(patch), target, CoonsMode::kFill, painter.get()) ||
        !RunPolygonEnumerator(context.tree, painter.get())) {
      return false;
    }
  }
  return true;
}

}  // namespace rip
