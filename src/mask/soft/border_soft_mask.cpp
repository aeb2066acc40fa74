// A soft band along the outline of a mask: the ring of pixels just outside its on areas,
// feathered outwards.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "mask/edge_detect.h"
#include "mask/mask_images.h"
#include "mask/rle_encode.h"
#include "mask/soft/feather.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

// The soft mask becomes 255 where the 1-bit image (at its origin) is set, 0 elsewhere.
bool PaintBitsIntoSoftMask(_rimage& soft_mask, _rimage& bits) {
  const std::int32_t w = soft_mask.width, covered = std::min(w, bits.width);
  std::vector<std::uint8_t> packed(std::size_t(covered + 7) / 8), line(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < soft_mask.height; ++y) {
    std::fill(line.begin(), line.end(), std::uint8_t{0});
    if (y < bits.height) {
      if (!ReadPixelRow(bits, 0, y, covered, packed.data())) return false;
      for (std::int32_t x = 0; x < covered; ++x) {
        if ((packed[std::size_t(x >> 3)] >> (7 - (x & 7))) & 1) line[std::size_t(x)] = 255;
      }
    }
    if (!WriteSoftLine(soft_mask, 0, y, w, false, line.data())) return false;
  }
  return true;
}

// Takes the soft mask's encoding away for the time of the work, so that the steps do not
// rebuild it one by one, and gives it back built anew at the end.
class DetachedEncoding {
 public:
  explicit DetachedEncoding(_rimage& soft_mask) : soft_mask_(soft_mask), kept_(soft_mask.rle_mask) {
    soft_mask.rle_mask = nullptr;
  }
  // After a failure the pixels may have changed too, so the encoding is rebuilt all the same.
  ~DetachedEncoding() {
    if (kept_) Restore();
  }
  DetachedEncoding(const DetachedEncoding&) = delete;
  DetachedEncoding& operator=(const DetachedEncoding&) = delete;
  // Attaches and rebuilds it now; false (and no encoding) when that fails.
  bool Restore() {
    soft_mask_.rle_mask = kept_;
    kept_ = nullptr;
    return RefreshSoftMaskEncoding(soft_mask_, nullptr);
  }

 private:
  _rimage& soft_mask_;
  RLEMASK* kept_;
};

bool CreateBorderSoftMask(_tag_RS* rs, _rimage& soft_mask, const RMASK& mask, std::int32_t width,
                          std::int32_t kind) {
  DetachedEncoding encoding(soft_mask);
  ImageHandle shape = NewScratchImage(kImageBlackWhite1, mask.width, mask.height);
  ImageHandle edge = NewScratchImage(kImageBlackWhite1, mask.width, mask.height);
  if (!shape || !edge || !DecodeMaskToBWImage(&mask, nullptr, shape.get())) return false;
  if (!DetectEdges(*shape, *edge, nullptr, nullptr, kEdgeOuterRing | kEdgeReplace)) return false;
  // An even width feathers a line two pixels wide over one pixel less.
  if (width % 2 == 0) {
    if (!ThickenEdges(*edge, *shape)) return false;
    --width;
  }
  if (!PaintBitsIntoSoftMask(soft_mask, *edge)) return false;
  if (!FeatherSoftMask(rs, soft_mask, width, kFeatherOutwards, kind, false, nullptr)) return false;
  return encoding.Restore();
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPCreateBorderSoftMask(_tag_RS* rs, _rimage* soft_mask, const RMASK* mask,
                                                   int32_t width, FEATHERKIND kind) {
  return rip::Door<int32_t>(0, [&] {
    if (!rip::IsByteMask(soft_mask) || !mask || !mask->data || mask->width < 1 || mask->height < 1) return 0;
    if (width < 1) return 1;
    return rip::CreateBorderSoftMask(rs, *soft_mask, *mask, width, kind) ? 1 : 0;
  });
}
