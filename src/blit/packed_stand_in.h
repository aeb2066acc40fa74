// 1- and 4-bit paletted images on either side of a blit: the row stages take one index a
// byte, so such an image is drawn through an 8-bit stand-in over the same palette, its
// indices copied in and back unchanged.
#ifndef RIP_BLIT_PACKED_STAND_IN_H
#define RIP_BLIT_PACKED_STAND_IN_H

#include "core/handles.h"
#include "core/image_types.h"
#include "rip/image.h"

namespace rip {

// Indices of 1 or 4 bits.
inline bool PackedPaletted(const _rimage& image) {
  return image.type == kImagePaletted && PixelBits(image) < 8;
}

// The indices of `part` from one paletted image into another of the same size, at the same
// place, each image at its own depth; the pixels around `part` keep theirs.
bool CopyIndices(_rimage& from, _rimage& into, const RRECT& part);

// An 8-bit paletted stand-in for a packed paletted image: its size, palette and clip, with the
// indices of `part` copied in; null when it cannot be made.
ImageHandle Unpacked(_rimage& image, const RRECT& part);

// Lends an image's mask and alpha image to its stand-in, which gives them back before it goes.
class LentCoverage {
 public:
  LentCoverage(const _rimage& owner, _rimage& stand_in) : stand_in_(stand_in) {
    stand_in.mask = owner.mask;
    stand_in.mask_rect = owner.mask_rect;
    stand_in.alpha = owner.alpha;
    stand_in.alpha_rect = owner.alpha_rect;
  }
  ~LentCoverage() {
    stand_in_.mask = nullptr;
    stand_in_.alpha = nullptr;
  }
  LentCoverage(const LentCoverage&) = delete;
  LentCoverage& operator=(const LentCoverage&) = delete;

 private:
  _rimage& stand_in_;
};

}  // namespace rip

#endif  // RIP_BLIT_PACKED_STAND_IN_H
