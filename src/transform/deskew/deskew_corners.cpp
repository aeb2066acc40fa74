// The corner measurement: the frame of the content in a grey working image, where the content
// first meets each side of it, and the slope of the content's edge from points near a corner.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rip/image.h"
#include "transform/deskew/deskew_detector.h"

namespace rip {

GrayLineReader::GrayLineReader(_rimage& image)
    : image_(image),
      width_(image.width),
      height_(image.height),
      line_(std::size_t(std::max(image.width, image.height)) + 10) {}

std::span<const std::uint8_t> GrayLineReader::Row(std::int32_t y, std::int32_t x0, std::int32_t x1) {
  const std::int32_t n = x1 - x0 + 1;
  if (!RIPGetImageDataEx(&image_, x0, y, n, 1, std::uint32_t(n), line_.data())) return {};
  return {line_.data(), std::size_t(n)};
}

std::span<const std::uint8_t> GrayLineReader::Column(std::int32_t x, std::int32_t y0, std::int32_t y1) {
  const std::int32_t n = y1 - y0 + 1;
  if (!RIPGetImageDataEx(&image_, x, y0, 1, n, 1, line_.data())) return {};
  return {line_.data(), std::size_t(n)};
}

std::uint8_t GrayLineReader::At(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
  std::uint8_t value = 255;
  return RIPGetImageDataEx(&image_, x, y, 1, 1, 1, &value) ? value : std::uint8_t{255};
}

std::int32_t AngleOfSine(double s) {
  constexpr double kDegree = 0.017453277777777776;  // one degree with pi taken as 3.14159
  double angle = 0.0;
  double best = 2.0;
  std::int32_t nearest = 0;
  for (std::int32_t k = 1; k <= 90; ++k) {
    angle += kDegree;
    const double distance = std::fabs(std::sin(angle) - s);
    if (distance < best) best = distance, nearest = k;
  }
  return nearest < 45 ? -nearest : 90 - nearest;
}

bool IsContrastLine(std::int32_t largest, std::int32_t second_largest, std::int32_t smallest,
                    std::int32_t second_smallest) {
  const std::int32_t high = largest - second_largest < 51 ? (largest + second_largest) / 2 : second_largest;
  const std::int32_t bright = std::max(high - 30, 0);
  std::int32_t dark = second_smallest - smallest < 51 ? smallest + second_smallest : 2 * second_smallest;
  dark = std::max(dark - 60, 0);
  // The brighter the background, the darker pair of pixels still counts as content.
  struct Band {
    std::int32_t above;
    std::int32_t dark_below;
  };
  static constexpr Band kBands[] = {{208, 320}, {192, 280}, {176, 256}, {160, 160},
                                    {144, 128}, {128, 96},  {112, 90},  {96, 80}};
  for (const Band& band : kBands) {
    if (bright > band.above) return dark < band.dark_below;
  }
  return bright >= 33 && dark < 64;
}

namespace {

// The two largest and two smallest values of a line, each pair kept as a new extreme leaves
// the runner-up where it was.
struct LineStats {
  std::int32_t largest = 0, second_largest = 0, smallest = 255, second_smallest = 255;

  explicit LineStats(std::span<const std::uint8_t> line) {
    for (const std::int32_t v : line) {
      if (v < smallest) {
        smallest = v;
      } else if (v < second_smallest) {
        second_smallest = v;
      }
      if (v > largest) {
        largest = v;
      } else if (v > second_largest) {
        second_largest = v;
      }
    }
  }
  bool Contrast() const { return IsContrastLine(largest, second_largest, smallest, second_smallest); }
};

bool RowHasContrast(GrayLineReader& image, std::int32_t y, std::int32_t x0, std::int32_t x1) {
  if (x1 < x0) return LineStats({}).Contrast();
  return LineStats(image.Row(y, x0, x1)).Contrast();
}
bool ColumnHasContrast(GrayLineReader& image, std::int32_t x, std::int32_t y0, std::int32_t y1) {
  if (y1 < y0) return LineStats({}).Contrast();
  return LineStats(image.Column(x, y0, y1)).Contrast();
}

// Scans a line from its start toward its end: the first fall below the value before gives its
// coordinate; a rise on the way sets the start's coordinate; neither leaves `position`.
void ScanToFirstFall(std::span<const std::uint8_t> line, std::int32_t start, std::int32_t step,
                     std::int32_t& position) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    const std::size_t at = step > 0 ? i : line.size() - 1 - i;
    const std::size_t before = step > 0 ? i - 1 : at + 1;
    if (line[at] < line[before]) {
      position = start + step * std::int32_t(i);
      return;
    }
    if (line[at] > line[before]) position = start;
  }
}

}  // namespace

DeskewDetector::DeskewDetector() = default;

bool DeskewDetector::FindFrame(GrayLineReader& image) {
  const std::int32_t w = image.Width(), h = image.Height();
  bool found_bottom = false, found_top = false, found_left = false, found_right = false;
  std::int32_t bottom = h, top = 0, left = w, right = 0;
  if (h - 8 > 8) {
    for (std::int32_t y = 8; y < h - 8; ++y) {
      if (RowHasContrast(image, y, 20, w - 1) && RowHasContrast(image, y + 3, 20, w - 1)) {
        bottom = y, found_bottom = true;
        break;
      }
    }
  }
  for (std::int32_t y = h - 9; y > 8; --y) {
    if (RowHasContrast(image, y, 20, w - 1) && RowHasContrast(image, y - 3, 20, w - 1)) {
      top = y, found_top = true;
      break;
    }
  }
  if (w - 8 > 20) {
    for (std::int32_t x = 20; x < w - 8; ++x) {
      if (ColumnHasContrast(image, x, bottom, top) && ColumnHasContrast(image, x + 3, bottom, top)) {
        left = x, found_left = true;
        break;
      }
    }
  }
  for (std::int32_t x = w - 1; x > 20; --x) {
    if (ColumnHasContrast(image, x, bottom, top) && ColumnHasContrast(image, x - 3, bottom, top)) {
      right = x, found_right = true;
      break;
    }
  }
  frame = found_bottom && found_top && found_left && found_right
              ? DeskewFrame{left + 2, right - 2, top - 2, bottom + 2}
              : DeskewFrame{};
  return found_bottom || found_top || found_left || found_right;
}

void DeskewDetector::RefineFrame(GrayLineReader& image) {
  const DeskewFrame old = frame;
  for (std::int32_t y = old.bottom; y <= old.top; ++y) {
    if (RowHasContrast(image, y, old.left, old.right)) {
      frame.bottom = y;
      break;
    }
  }
  for (std::int32_t y = old.top; y >= old.bottom; --y) {
    if (RowHasContrast(image, y, old.left, old.right)) {
      frame.top = y;
      break;
    }
  }
  for (std::int32_t x = old.left; x <= old.right; ++x) {
    if (ColumnHasContrast(image, x, old.bottom, old.top)) {
      frame.left = x;
      break;
    }
  }
  for (std::int32_t x = old.right; x >= old.left; --x) {
    if (ColumnHasContrast(image, x, old.bottom, old.top)) {
      frame.right = x;
      break;
    }
  }
}

void DeskewDetector::FindEdgePositions(GrayLineReader& image) {
  edges.fill(0);
  const DeskewFrame f = frame;
  if (f.right < f.left || f.top < f.bottom) return;
  // Each side read once and scanned from both ends.
  auto scan_row = [&](std::int32_t y, DeskewEdge from_left, DeskewEdge from_right) {
    const auto row = image.Row(y, f.left, f.right);
    ScanToFirstFall(row, f.left, 1, edges[from_left]);
    ScanToFirstFall(row, f.right, -1, edges[from_right]);
  };
  auto scan_column = [&](std::int32_t x, DeskewEdge from_bottom, DeskewEdge from_top) {
    const auto column = image.Column(x, f.bottom, f.top);
    ScanToFirstFall(column, f.bottom, 1, edges[from_bottom]);
    ScanToFirstFall(column, f.top, -1, edges[from_top]);
  };
  scan_row(f.bottom, kBottomFromLeft, kBottomFromRight);
  scan_row(f.top, kTopFromLeft, kTopFromRight);
  scan_column(f.left, kLeftFromBottom, kLeftFromTop);
  scan_column(f.right, kRightFromBottom, kRightFromTop);
}

namespace {

// The first coordinate from `from` toward `limit` (inclusive, moving by `step`) whose value
// lies below the one before it, reading pixel values through `at`; `from - step` when none.
template <class At>
std::int32_t FirstFall(At at, std::int32_t from, std::int32_t limit, std::int32_t step) {
  for (std::int32_t i = from; step > 0 ? i <= limit : i >= limit; i += step) {
    if (at(i) < at(i - step)) return i;
  }
  return from - step;
}

}  // namespace

// The four scans differ in which way they run along the row and the column from the corner,
// and in the sign of the answer.
std::int32_t DeskewDetector::EdgeAngleBottomLeft(GrayLineReader& image, std::int32_t y0, std::int32_t x0) {
  scan_x = FirstFall([&](std::int32_t x) { return image.At(x, y0); }, x0,
                     std::min(edges[kBottomFromLeft] + 4, frame.right), 1);
  scan_y = FirstFall([&](std::int32_t y) { return image.At(x0, y); }, y0,
                     std::min(edges[kLeftFromBottom] + 4, frame.top), 1);
  const std::int32_t dx = scan_x - x0 + 1, dy = scan_y - y0 + 1;
  if (dx == 0 || dy == 0) return kNoEdgeAngle;
  return AngleOfSine(dy / std::sqrt(double(dx) * dx + double(dy) * dy));
}

std::int32_t DeskewDetector::EdgeAngleBottomRight(GrayLineReader& image, std::int32_t y0, std::int32_t x0) {
  scan_x = FirstFall([&](std::int32_t x) { return image.At(x, y0); }, x0,
                     std::max(edges[kBottomFromRight] - 4, frame.left), -1);
  scan_y = FirstFall([&](std::int32_t y) { return image.At(x0, y); }, y0,
                     std::min(edges[kRightFromBottom] + 4, frame.top), 1);
  const std::int32_t dx = x0 - scan_x + 1, dy = scan_y - y0 + 1;
  if (dx == 0 || dy == 0) return kNoEdgeAngle;
  return -AngleOfSine(dy / std::sqrt(double(dx) * dx + double(dy) * dy));
}

std::int32_t DeskewDetector::EdgeAngleTopRight(GrayLineReader& image, std::int32_t y0, std::int32_t x0) {
  scan_x = FirstFall([&](std::int32_t x) { return image.At(x, y0); }, x0,
                     std::max(edges[kTopFromRight] - 4, frame.left), -1);
  scan_y = FirstFall([&](std::int32_t y) { return image.At(x0, y); }, y0,
                     std::max(edges[kRightFromTop] - 4, frame.bottom), -1);
  const std::int32_t dx = x0 - scan_x + 1, dy = y0 - scan_y + 1;
  if (dx == 0 || dy == 0) return kNoEdgeAngle;
  return AngleOfSine(dy / std::sqrt(double(dx) * dx + double(dy) * dy));
}

std::int32_t DeskewDetector::EdgeAngleTopLeft(GrayLineReader& image, std::int32_t y0, std::int32_t x0) {
  scan_x = FirstFall([&](std::int32_t x) { return image.At(x, y0); }, x0,
                     std::min(edges[kTopFromLeft] + 4, frame.right), 1);
  scan_y = FirstFall([&](std::int32_t y) { return image.At(x0, y); }, y0,
                     std::max(edges[kLeftFromTop] - 4, frame.bottom), -1);
  const std::int32_t dx = scan_x - x0 + 1, dy = y0 - scan_y + 1;
  if (dx == 0 || dy == 0) return kNoEdgeAngle;
  return -AngleOfSine(dy / std::sqrt(double(dx) * dx + double(dy) * dy));
}

// A corner: the distances along its column and its row from the frame's corner to where the
// content meets them, the points each set of scans starts from, and the scan.
struct CornerGeometry {
  std::int32_t (DeskewDetector::*scan)(GrayLineReader&, std::int32_t, std::int32_t);
  std::int32_t column_x, row_y;        // the frame's corner
  std::int32_t column_reach;           // V: along the column to the content
  std::int32_t row_reach;              // H: along the row to the content
  std::int32_t column_step, row_step;  // +1 up or right from the corner, -1 down or left
};

namespace {

// The mean of six scans when they lie within 3 degrees of each other; false in `found` when the
// spread is wider; false as the answer when a scan found no step.
template <class Scan>
bool SixScans(Scan scan, bool& found, std::int32_t& mean) {
  std::int32_t angles[6];
  for (std::int32_t k = 1; k <= 6; ++k) {
    angles[k - 1] = scan(k);
    if (angles[k - 1] == kNoEdgeAngle) return false;
  }
  const auto [lo, hi] = std::minmax_element(std::begin(angles), std::end(angles));
  found = *hi - *lo <= 3;
  std::int32_t sum = 0;
  for (const std::int32_t a : angles) sum += a;
  mean = sum / 6;
  return true;
}

}  // namespace

bool DeskewDetector::MeasureCorner(GrayLineReader& image, const CornerGeometry& c) {
  corner_angle = 0;
  use_corner_angle = false;
  if (c.column_reach < 4) return false;
  bool have_a = false, have_b = false;
  std::int32_t a = 0, b = 0;
  const std::int32_t d = c.column_reach / 8;
  if (d >= 2) {
    auto scan = [&](std::int32_t k) {
      return (this->*c.scan)(image, c.row_y + c.column_step * k * d, c.column_x);
    };
    if (!SixScans(scan, have_a, a)) return false;
  }
  if (c.row_reach < 4) return false;
  const std::int32_t e = c.row_reach / 8;
  if (e >= 2) {
    auto scan = [&](std::int32_t k) {
      return (this->*c.scan)(image, c.row_y, c.column_x + c.row_step * k * e);
    };
    if (!SixScans(scan, have_b, b)) return false;
  }
  if (!have_a && !have_b) return false;
  std::int32_t angle = have_a ? a : b;
  if (have_a && have_b) {
    if (std::abs(a - b) >= 4) return false;
    angle = (a + b) / 2;
  }
  corner_angle = angle;
  use_corner_angle = true;
  return true;
}

bool DeskewDetector::MeasureCornerBottomLeft(GrayLineReader& image) {
  return MeasureCorner(image,
                       {&DeskewDetector::EdgeAngleBottomLeft, frame.left, frame.bottom,
                        edges[kLeftFromBottom] - frame.bottom, edges[kBottomFromLeft] - frame.left, 1, 1});
}
bool DeskewDetector::MeasureCornerBottomRight(GrayLineReader& image) {
  return MeasureCorner(
      image, {&DeskewDetector::EdgeAngleBottomRight, frame.right, frame.bottom,
              edges[kRightFromBottom] - frame.bottom, frame.right - edges[kBottomFromRight], 1, -1});
}
bool DeskewDetector::MeasureCornerTopRight(GrayLineReader& image) {
  return MeasureCorner(image, {&DeskewDetector::EdgeAngleTopRight, frame.right, frame.top,
                               frame.top - edges[kRightFromTop], frame.right - edges[kTopFromRight], -1, -1});
}
bool DeskewDetector::MeasureCornerTopLeft(GrayLineReader& image) {
  return MeasureCorner(image, {&DeskewDetector::EdgeAngleTopLeft, frame.left, frame.top,
                               frame.top - edges[kLeftFromTop], edges[kTopFromLeft] - frame.left, -1, 1});
}

}  // namespace rip
