// The mesh fill: the mesh read and checked whole, then the borders of every patch drawn as
// bands along their curves, then every patch subdivided and its triangles painted over them,
// all inside the target rectangle, which stands in for the image's clip rectangle meanwhile.
#include <cstdint>
#include <memory>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "raster/context/coons_border.h"
#include "raster/coons/coons_mesh.h"
#include "rip/coons.h"
#include "rip/image.h"

namespace rip {
namespace {

// Puts the image's clip rectangle back when the fill is done, however it ends.
class ClipSwap {
 public:
  ClipSwap(_rimage& image, const RRECT& clip) : image_(image), saved_(image.clip_rect) {
    image.clip_rect = clip;
  }
  ~ClipSwap() { image_.clip_rect = saved_; }
  ClipSwap(const ClipSwap&) = delete;
  ClipSwap& operator=(const ClipSwap&) = delete;

 private:
  _rimage& image_;
  RRECT saved_;
};

// The four edges of every patch, each from the colour of its first corner to that of its last:
// the outline of the whole mesh stands before any inside is filled, and where triangles do not
// reach (a thin sliver, a seam) the border shows.
bool DrawCoonsPatchBorders(_rimage& image, const CoonsMesh& mesh, std::int32_t border_width) {
  std::unique_ptr<WCoonsBorderRC> border = CreateCoonsBorderRC(&image);
  if (border == nullptr) return false;
  CoonsMeshWalk walk(mesh);
  for (MeshPatch patch; walk.Next(patch);) {
    const DPOINT* p = patch.points;
    const CLR_COLORSPEC* c = patch.colors;
    const DPOINT edge1[4] = {p[3], p[4], p[5], p[6]};
    const DPOINT edge0[4] = {p[3], p[2], p[1], p[0]};
    const DPOINT edge2[4] = {p[6], p[7], p[8], p[9]};
    const DPOINT edge3[4] = {p[0], p[11], p[10], p[9]};
    if (!border->DrawBorderCurve(edge1, c[1], c[2], border_width) ||
        !border->DrawBorderCurve(edge0, c[1], c[0], border_width) ||
        !border->DrawBorderCurve(edge2, c[2], c[3], border_width) ||
        !border->DrawBorderCurve(edge3, c[0], c[3], border_width)) {
      return false;
    }
  }
  return true;
}

// Draws the curve along which a patch was cut across v in the colours of its corners, through
// a border context made on the first cut.
class CutBorders final : public CoonsCutDrawer {
 public:
  explicit CutBorders(_rimage& image) : image_(image) {}
  void DrawCut(const CoonsPatch& upper_piece) override {
    if (!border_ && !tried_) {
      tried_ = true;
      border_ = CreateCoonsBorderRC(&image_);
    }
    if (!border_) return;
    const DPOINT* p = upper_piece.points;
    const DPOINT curve[4] = {p[3], p[4], p[5], p[6]};
    border_->DrawBorderCurve(curve, ToColorSpec(upper_piece.colors[1]), ToColorSpec(upper_piece.colors[2]),
                             0);
  }

 private:
  _rimage& image_;
  std::unique_ptr<WCoonsBorderRC> border_;
  bool tried_ = false;
};

std::int32_t DrawCoonsPatchFill(_tag_RS* rs, _rimage* image, const RRECT* rect, const POINT* points,
                                const std::uint8_t* flags, const CLR_COLORSPEC* colors,
                                std::int32_t border_width) {
  if (image == nullptr || points == nullptr || flags == nullptr || colors == nullptr) return 0;
  if (image->type != kImageRgb24 && image->type != kImageCmyk32) return 0;
  if (image->tiles == nullptr) return 0;
  RRECT target{0, image->height - 1, image->width - 1, 0};
  if (rect != nullptr && !RIPIntersectRRect(&target, &target, rect)) return 1;
  if (!RIPIntersectRRect(&target, &target, &image->clip_rect)) return 1;
  if (*flags == kCoonsMeshEnd) return 1;
  const WAppColorInfo* info =
      rs != nullptr && rs->color_info != nullptr ? rs->color_info : GetDefaultAppColorInfo();
  if (info == nullptr) return 0;
  CoonsMesh mesh;
  const std::uint32_t model = image->type == kImageCmyk32 ? kColorModelCmyk : kColorModelRgb;
  if (!ReadCoonsMesh(rs, points, flags, colors, model, info, mesh)) return 0;

  const ClipSwap clip(*image, target);
  if (!DrawCoonsPatchBorders(*image, mesh, border_width)) return 0;
  CutBorders cuts(*image);
  return PaintCoonsMesh(*image, target, mesh, &cuts) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPDrawCoonsPatchFill(_tag_RS* rs, _rimage* image, const RRECT* rect,
                                                 const POINT* points, const uint8_t* flags,
                                                 const CLR_COLORSPEC* colors, int32_t border_width) {
  return rip::Door(
      0, [&] { return rip::DrawCoonsPatchFill(rs, image, rect, points, flags, colors, border_width); });
}
