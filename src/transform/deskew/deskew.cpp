// Deskew: measures by how many whole degrees a scanned page's content is turned and answers a
// copy of the page turned back by that angle, on white, of the same size.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/door.h"
#include "core/handles.h"
#include "core/rgb_spec.h"
#include "rip/convert.h"
#include "rip/image.h"
#include "rip/pixels.h"
#include "rip/render_state.h"
#include "rip/transform.h"
#include "transform/deskew/deskew_detector.h"

namespace rip {
namespace {

// The content's bounding rectangle inside a region; false when the region holds none.
bool ContentBox(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                const CLR_COLORSPEC& low, const CLR_COLORSPEC& high, RRECT& box) {
  return RIPGetImageBBox(&image, &box, x, y, width, height, &low, &high) != 0;
}

// The angle of a corner of the content from the two distances at which its sides leave the
// bounding rectangle; content that meets both sides at the corner itself stands upright.
std::int32_t CornerAngle(std::int32_t along, std::int32_t across) {
  if (along == 0 && across == 0) return 0;
  return AngleOfSine(along / std::sqrt(double(along) * along + double(across) * across));
}

// Holds a render state's stretch mode while the call sets its own.
class StretchModeGuard {
 public:
  StretchModeGuard(_tag_RS& rs, STRETCHMODE mode) : rs_(rs), old_(RIPSetStretchMode(&rs, mode)) {}
  ~StretchModeGuard() { RIPSetStretchMode(&rs_, old_); }
  StretchModeGuard(const StretchModeGuard&) = delete;
  StretchModeGuard& operator=(const StretchModeGuard&) = delete;

 private:
  _tag_RS& rs_;
  STRETCHMODE old_;
};

// The image the measurement reads: RGB and grey images as they are; colour images of other
// models as RGB, everything else as grey.
_rimage* WorkingImage(_tag_RS& rs, _rimage& image, ImageHandle& made) {
  if (image.type == kImageRgb24 || image.type == kImageGray8) return &image;
  const bool colour = image.type == kImageCmyk32 || image.type == kImageLab24 || image.type == kImageRgb48 ||
                      image.type == kImageCmyk64;
  made.reset(RIPCreateImageEx2(colour ? kImageRgb24 : kImageGray8, image.width, image.height,
                               image.horizontal_resolution, image.vertical_resolution, kImageStorageTiled,
                               nullptr, 0, rs.color_info));
  if (!made) return nullptr;
  // A 1-bit page, the commonest scan, is widened without the general conversion's per-pixel work.
  const bool copied =
      image.type == kImageBlackWhite1
          ? CopyBitsToGrey(image, *made)
          : RIPConvertImageToImage(&rs, made.get(), 0, 0, &image, 0, 0, image.width, image.height) != 0;
  if (!copied) return nullptr;
  return made.get();
}

_rimage* DeskewImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* low, const CLR_COLORSPEC* high) {
  if (!rs || !image || !low || !high) return nullptr;
  // Bilinear sampling for the turn; the caller's mode comes back afterwards.
  StretchModeGuard stretch(*rs, kStretchBilinear);
  std::int32_t angle = 0;
  if (!MeasurePageSkew(*rs, *image, *low, *high, angle)) return nullptr;
  const CLR_COLORSPEC white = RgbSpec(255, 255, 255);
  return RIPRotateImageWithClr(rs, image, -angle * 1000000, 1, &white);
}

}  // namespace

bool MeasurePageSkew(_tag_RS& rs, _rimage& image, const CLR_COLORSPEC& low, const CLR_COLORSPEC& high,
                     std::int32_t& angle) {
  ImageHandle converted;
  _rimage* working = WorkingImage(rs, image, converted);
  if (!working) return false;
  const auto detector = std::make_unique<DeskewDetector>();
  if (!detector->SetPaperColours(rs, *working, low, high)) return false;
  angle = 0;
  detector->Detect(*working, angle);
  return true;
}

bool DeskewDetector::SetPaperColours(_tag_RS& rs, _rimage& working, const CLR_COLORSPEC& low,
                                     const CLR_COLORSPEC& high) {
  return RIPConvertCLRToImageType(rs.color_info, &paper_low_, &working, &low) &&
         RIPConvertCLRToImageType(rs.color_info, &paper_high_, &working, &high);
}

bool DeskewDetector::EstimateFromBBox(_tag_RS& rs, _rimage& working, const CLR_COLORSPEC& low,
                                      const CLR_COLORSPEC& high) {
  if (!SetPaperColours(rs, working, low, high)) return false;
  EstimateFromBBox(working);
  return true;
}

void DeskewDetector::EstimateFromBBox(_rimage& working) {
  const CLR_COLORSPEC &lo = paper_low_, &hi = paper_high_;
  RRECT b, left, top, right, bottom;
  if (!ContentBox(working, 0, 0, working.width, working.height, lo, hi, b)) return;
  const std::int32_t width = b.right - b.left + 1, height = b.top - b.bottom + 1;
  if (!ContentBox(working, b.left, b.bottom, 1, height, lo, hi, left) ||
      !ContentBox(working, b.left, b.top, width, 1, lo, hi, top) ||
      !ContentBox(working, b.right, b.bottom, 1, height, lo, hi, right) ||
      !ContentBox(working, b.left, b.bottom, width, 1, lo, hi, bottom)) {
    return;
  }
  // Distances from the content's own bounding rectangle, so that margins weigh nothing.
  const std::int32_t angles[4] = {
      CornerAngle(left.bottom - b.bottom, bottom.left - b.left),     // bottom-left
      CornerAngle(b.right - bottom.right, right.bottom - b.bottom),  // bottom-right
      CornerAngle(b.top - right.top, b.right - top.right),           // top-right
      CornerAngle(top.left - b.left, b.top - left.top),              // top-left
  };
  AverageCornerAngles(angles);
}

void DeskewDetector::AverageCornerAngles(const std::int32_t (&angles)[4]) {
  bbox_angle = (angles[0] + angles[1] + angles[2] + angles[3]) / 4;
  std::int32_t spread = 0;
  for (const std::int32_t a : angles) spread += std::abs(bbox_angle - a);
  bbox_agreed = spread <= 8;
}

bool DeskewDetector::TakeMirroredProjection(std::int32_t measured, std::int32_t mirrored) {
  // Lines of text read the opposite angle in the mirror to within a degree; a page without
  // them (a photograph, say) reads much the same angle both ways. The mirrored page is cut into
  // blocks from its other side, so its reading is the weaker of the two: it confirms the angle
  // but does not move it.
  if (std::abs(measured + mirrored) > 1) return false;
  use_corner_angle = false;
  projection_angle = measured;
  return true;
}

bool DeskewDetector::Detect(_rimage& working, std::int32_t& angle) {
  if (!Measure(working)) return false;
  angle = use_corner_angle ? corner_angle : projection_angle;
  return true;
}

bool DeskewDetector::Measure(_rimage& working) {
  // A grey page is reduced straight from itself; it is copied only when it is measured at its
  // own resolution, since the measurement mirrors what it reads.
  ImageHandle grey;
  _rimage* page = &working;
  if (working.type != kImageGray8) {
    grey.reset(MakeDeskewGrayImage(working));
    if (!grey) return false;
    page = grey.get();
  }
  _rimage* reduced_image = ReduceImageTo50Dpi(*page);
  if (!reduced_image) return false;
  ImageHandle reduced;
  if (reduced_image != page) {
    reduced.reset(reduced_image);
  } else if (grey) {
    reduced = std::move(grey);
  } else {
    reduced.reset(RIPDuplicateImage(&working));
    if (!reduced) return false;
  }
  // On a page of text the corners and the bounding box are those of letters and of lines of
  // uneven length, and they misread by a degree or more where the lines of text themselves
  // measure exactly. So a projection that the mirrored page confirms decides, and the corners
  // and the bounding box are measured only for a page whose projection is not confirmed.
  bool confirmed = false;
  if (!MeasureMirroredProjection(*reduced, confirmed)) return false;
  if (confirmed) return true;
  EstimateFromBBox(working);
  ImageHandle filtered(MedianFilterImage(*reduced, 1));
  if (!filtered) return false;
  GrayLineReader lines(*filtered);
  FindFrame(lines);
  return DecideAngle(*filtered);
}

bool DeskewDetector::MeasureMirroredProjection(_rimage& reduced, bool& confirmed) {
  confirmed = false;
  if (!MeasureProjectionAngle(reduced)) return true;
  const std::int32_t measured = projection_angle;
  RenderStateHandle rs(RIPCreateRS());
  if (!rs || !RIPMirrorImage(rs.get(), &reduced, nullptr)) return false;
  confirmed = MeasureProjectionAngle(reduced) && TakeMirroredProjection(measured, projection_angle);
  // The page back the right way round for the corners.
  return RIPMirrorImage(rs.get(), &reduced, nullptr) != 0;
}

bool DeskewDetector::DecideAngle(_rimage& filtered) {
  projection_angle = 0;
  if (!ThresholdGrayInPlace(filtered, 190)) return false;
  ImageHandle smoothed(MedianFilterImage(filtered, 2));
  if (smoothed) {
    GrayLineReader lines(*smoothed);
    RefineFrame(lines);
    FindEdgePositions(lines);
    if (MeasureCornerBottomLeft(lines) || MeasureCornerBottomRight(lines) || MeasureCornerTopRight(lines) ||
        MeasureCornerTopLeft(lines)) {
      // A bounding box whose own corners disagree is no better than the corner measured.
      if (bbox_agreed && std::abs(bbox_angle - corner_angle) < 3) corner_angle = bbox_angle;
      return true;
    }
  }
  // Without the smoothed page nothing is measured and the page stays as it is.
  use_corner_angle = true;
  corner_angle = smoothed && bbox_agreed ? bbox_angle : 0;
  return true;
}

}  // namespace rip

extern "C" RIP_API _rimage* RIPDeskewImage(_tag_RS* rs, _rimage* image, const CLR_COLORSPEC* low,
                                           const CLR_COLORSPEC* high) {
  return rip::Door<_rimage*>(nullptr, [&] { return rip::DeskewImage(rs, image, low, high); });
}
