// The skew of a scanned page in whole degrees (counter-clockwise, y upward), from two
// measurements on working images of at most 50 dots per inch: the corner measurement finds the
// frame of the content and the slope of its edge near a corner; the projection measurement
// counts dark runs along parallel lines at each angle from -45 to +45 degrees. A bounding-box
// estimate from the content's corners backs both. One detector serves one deskew call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rip/color.h"
#include "rip/forward.h"
#include "rip/types.h"

namespace rip {

// The frame of the content in a working image, inclusive, top being the larger y.
struct DeskewFrame {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// Where each side of the frame first meets the content, scanning from either end.
enum DeskewEdge : std::size_t {
  kBottomFromLeft,
  kBottomFromRight,
  kTopFromLeft,
  kTopFromRight,
  kLeftFromBottom,
  kLeftFromTop,
  kRightFromBottom,
  kRightFromTop,
  kEdgeCount,
};

// Reads rows, columns and single pixels of an 8-bit grey image through the host-buffer copy,
// one line at a time, so a working image of any size needs only a line of memory.
class GrayLineReader {
 public:
  explicit GrayLineReader(_rimage& image);
  // Pixels x0 .. x1 of row y (x0 <= x1, inside the image); empty when the read fails.
  std::span<const std::uint8_t> Row(std::int32_t y, std::int32_t x0, std::int32_t x1);
  // Pixels y0 .. y1 of column x, bottom first.
  std::span<const std::uint8_t> Column(std::int32_t x, std::int32_t y0, std::int32_t y1);
  // One pixel; 255 (page) outside the image or when the read fails.
  std::uint8_t At(std::int32_t x, std::int32_t y);
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

 private:
  _rimage& image_;
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint8_t> line_;
};

// Edge-angle answer of a scan that found no step.
constexpr std::int32_t kNoEdgeAngle = -360;

// The whole degree k in 1 .. 90 whose sine lies nearest to s (the first of equals): -k below
// 45 degrees, else 90 - k.
std::int32_t AngleOfSine(double s);

// Whether a line whose two largest and two smallest grey values are given holds dark content
// on a bright background.
bool IsContrastLine(std::int32_t largest, std::int32_t second_largest, std::int32_t smallest,
                    std::int32_t second_smallest);

struct CornerGeometry;

class DeskewDetector {
 public:
  DeskewDetector();

  // The colours that bound the empty page, in the working image's type; false when one cannot
  // be converted.
  bool SetPaperColours(_tag_RS& rs, _rimage& working, const CLR_COLORSPEC& low, const CLR_COLORSPEC& high);
  // The bounding-box estimate: the content's bounding rectangle and the content along each of
  // its sides give four corner angles, averaged. False only when a colour cannot be converted.
  bool EstimateFromBBox(_tag_RS& rs, _rimage& working, const CLR_COLORSPEC& low, const CLR_COLORSPEC& high);
  // The same with the paper colours already set.
  void EstimateFromBBox(_rimage& working);
  // Runs the measurements on the working image (RGB or grey), whose paper colours are set, and
  // writes the angle; false (the angle untouched) when they could not run.
  bool Detect(_rimage& working, std::int32_t& angle);

  // The steps, open to the tests.
  // The mean of the four corner angles of the bounding box, and whether they agree with it.
  void AverageCornerAngles(const std::int32_t (&angles)[4]);
  // The page measured `measured` and its mirror image `mirrored`: a mirror that measures about
  // the opposite angle confirms the projection, which then stands as measured (true).
  bool TakeMirroredProjection(std::int32_t measured, std::int32_t mirrored);
  bool Measure(_rimage& working);
  // The projection of the reduced page and of its mirror image, the page left as it was;
  // `confirmed` when the two agree and the projection decides. False when the mirroring fails.
  bool MeasureMirroredProjection(_rimage& reduced, bool& confirmed);
  // The corners of the median-filtered reduced page, else an agreed bounding-box estimate,
  // else 0, for a page whose projection decided nothing.
  bool DecideAngle(_rimage& filtered);
  bool FindFrame(GrayLineReader& image);
  void RefineFrame(GrayLineReader& image);
  void FindEdgePositions(GrayLineReader& image);
  std::int32_t EdgeAngleBottomLeft(GrayLineReader& image, std::int32_t y0, std::int32_t x0);
  std::int32_t EdgeAngleBottomRight(GrayLineReader& image, std::int32_t y0, std::int32_t x0);
  std::int32_t EdgeAngleTopRight(GrayLineReader& image, std::int32_t y0, std::int32_t x0);
  std::int32_t EdgeAngleTopLeft(GrayLineReader& image, std::int32_t y0, std::int32_t x0);
  bool MeasureCornerBottomLeft(GrayLineReader& image);
  bool MeasureCornerBottomRight(GrayLineReader& image);
  bool MeasureCornerTopRight(GrayLineReader& image);
  bool MeasureCornerTopLeft(GrayLineReader& image);

  // The projection measurement of a 1-bit or 8-bit grey image; stores projection_angle (0 when
  // it fails).
  bool MeasureProjectionAngle(_rimage& image);
  bool MeasureBWBlocks(_rimage& image, std::int32_t& angle);
  bool MeasureBWImage(_rimage& image, std::int32_t& angle);
  bool ScoreHorizontalLines(_rimage& image, std::int32_t& angle, double& ratio);
  bool ScoreVerticalLines(_rimage& image, std::int32_t& angle, double& ratio);

  std::int32_t corner_angle = 0;
  std::int32_t projection_angle = 0;
  std::int32_t bbox_angle = 0;
  bool use_corner_angle = false;
  bool bbox_agreed = false;
  DeskewFrame frame;
  std::array<std::int32_t, kEdgeCount> edges{};
  std::int32_t scan_x = 0;  // where the last edge-angle scan found its steps
  std::int32_t scan_y = 0;

 private:
  CLR_COLORSPEC paper_low_{}, paper_high_{};
  // One corner measurement, told by a table row of its geometry.
  bool MeasureCorner(GrayLineReader& image, const CornerGeometry& corner);
  bool MeasureGrayImage(_rimage& image, std::int32_t& angle);
};

// The skew of a page in whole degrees, measured on a grey or RGB copy of it (0 when nothing
// could be measured); false when a working image cannot be made or a colour converted.
bool MeasurePageSkew(_tag_RS& rs, _rimage& image, const CLR_COLORSPEC& low, const CLR_COLORSPEC& high,
                     std::int32_t& angle);

// The working images of the measurement.
// A grey copy of an RGB or grey image (RGB through the library's grey), or null.
_rimage* MakeDeskewGrayImage(_rimage& image);
// Copies a 1-bit page into a grey image of its size, 255 for a set pixel and 0 for a clear one
// (the library's own conversion), in tasks; false for other types or sizes or a failed lock.
bool CopyBitsToGrey(_rimage& bits, _rimage& grey);
// The image reduced to at most 50 dots per inch by a smooth stretch, the image itself when it is
// no finer, or null (a resolution below one dot per inch, no memory, a failed stretch).
_rimage* ReduceImageTo50Dpi(_rimage& image);
// A new image of an 8-bit grey image's size, each tile the (2r + 1)-square median of the same
// rectangle of the source, the window held to that rectangle at its edges; null on failure.
_rimage* MedianFilterImage(_rimage& image, std::int32_t radius);
// The (2r + 1)-square median of each pixel of a width x height grey buffer, edges repeated.
void MedianFilterRows(std::uint8_t* destination, std::ptrdiff_t destination_stride,
                      const std::uint8_t* source, std::ptrdiff_t source_stride, std::int32_t width,
                      std::int32_t height, std::int32_t radius);
// Each pixel of an 8-bit grey image becomes 255 above `threshold`, else 0; false when a tile
// lock fails.
bool ThresholdGrayInPlace(_rimage& image, std::uint8_t threshold);

}  // namespace rip
