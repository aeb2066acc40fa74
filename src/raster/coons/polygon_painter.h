// The triangles of a Coons patch in the patch's painting order, and the painters that shade
// them into an image.
//
// The tree orders the triangles by the sum of their vertices' v, then of their u, so that where
// a patch folds over itself the part with the larger v, then the larger u, is painted last and
// stays on top; triangles with equal keys keep the order they came in. A painter writes each
// triangle with colours stepped in integers between its vertices: no raster operation, no
// opacity, no anti-aliasing, and only inside the rectangle it was given.
#pragma once

#include <cstdint>
#include <memory>

#include "core/avl_tree.h"
#include "raster/coons/coons_patch.h"
#include "rip/image.h"

namespace rip {

class PolygonTree : public WBTreeNA {
 public:
  // Never equal: a triangle whose key ties with one already in the tree goes after it.
  int Compare(const WBTreeNode& a, const WBTreeNode& b) const override;
};

class PolygonEnumerator {
 public:
  virtual ~PolygonEnumerator() = default;
  // Paints one triangle; false when a tile inside the rectangle could not be reached, which
  // also becomes Status().
  virtual bool Enumerate(const CoonsPolygon& polygon) = 0;
  // The answer of the last Enumerate; true before the first.
  bool Status() const { return status_; }
  _rimage& Image() const { return image_; }

 protected:
  explicit PolygonEnumerator(_rimage& image) : image_(image) {}
  bool status_ = true;

 private:
  _rimage& image_;
};

// A painter for an RGB (kImageRgb24) or CMYK (kImageCmyk32) image that writes only inside
// `clip` (itself cut to the image); null for any other type. It keeps the tile of the last
// pixel locked until a pixel lies elsewhere or the painter goes. Throws std::bad_alloc when
// memory runs out.
std::unique_ptr<PolygonEnumerator> MakePolygonEnumerator(_rimage& image, const RRECT& clip);

// Paints the tree's triangles in its order; false for a null painter or when one failed.
bool RunPolygonEnumerator(const PolygonTree& tree, PolygonEnumerator* enumerator);

}  // namespace rip
