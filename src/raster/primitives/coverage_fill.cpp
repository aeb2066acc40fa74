#include "raster/primitives/coverage_fill.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"

namespace rip {

namespace {

// What a thread keeps between figures: rows enough for a large image, two million cells
// (48 MB: a thick polyline of a thousand segments across a 1024 x 1024 image takes 1.9
// million) and the bytes of 4096 x 4096 pixels. A larger figure's are let go after it.
constexpr std::size_t kKeptRows = 8192, kKeptCells = std::size_t(1) << 21, kKeptBytes = std::size_t(16) << 20;

}  // namespace

CoverageRaster::CoverageRaster(const RRECT& area)
    : area_(area), store_([this]() -> Store& {
        thread_local Store kept;
        return kept.busy ? own_.emplace() : kept;
      }()) {
  const std::size_t rows = std::size_t(std::int64_t(area.top) - area.bottom + 1);
  if (store_.rows.size() < rows) store_.rows.resize(rows);
  rows_ = std::span(store_.rows).first(rows);
  store_.busy = true;
}

CoverageRaster::~CoverageRaster() {
  for (std::vector<Cell>& cells : rows_) cells.clear();
  std::size_t cells_kept = 0;
  for (const std::vector<Cell>& cells : store_.rows) cells_kept += cells.capacity();
  if (store_.rows.size() > kKeptRows || cells_kept > kKeptCells) store_.rows = {};
  if (store_.bytes.capacity() > kKeptBytes) store_.bytes = {};
  store_.busy = false;
}

void CoverageRaster::AddRing(std::span<const DPOINT> ring) {
  for (std::size_t i = 0; i < ring.size(); ++i) AddEdge(ring[i], ring[(i + 1) % ring.size()]);
}

void CoverageRaster::AddEdge(DPOINT a, DPOINT b) {
  if (a.y == b.y) return;
  const double sign = b.y > a.y ? 1.0 : -1.0;
  if (b.y < a.y) std::swap(a, b);
  // Only the rows of the area: an edge reaching far beyond it costs nothing there.
  const double low = std::max(a.y, double(area_.bottom));
  const double high = std::min(b.y, double(area_.top) + 1.0);
  if (low >= high) return;
  const double slope = (b.x - a.x) / (b.y - a.y);
  for (std::int64_t row = std::int64_t(std::floor(low)); double(row) < high; ++row) {
    const double ya = std::max(low, double(row)), yb = std::min(high, double(row) + 1.0);
    if (ya >= yb) continue;
    const double xa = ya == a.y ? a.x : a.x + (ya - a.y) * slope;
    const double xb = yb == b.y ? b.x : a.x + (yb - a.y) * slope;
    AddRowPiece(row, xa, ya, xb, yb, sign);
  }
}

// A piece within one row. Whatever lies left of the area counts as a vertical piece on its
// left side (it covers every pixel to its right alike); whatever lies right of it counts for
// nothing.
void CoverageRaster::AddRowPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign) {
  const double left = area_.left, right = double(area_.right) + 1.0;
  const auto y_at = [&](double x) { return ya + (x - xa) * (yb - ya) / (xb - xa); };
  // Cut at the two sides, then handle each part.
  double xs[4] = {xa, 0, 0, xb}, ys[4] = {ya, 0, 0, yb};
  int n = 1;
  const double lo = std::min(xa, xb), hi = std::max(xa, xb);
  double cuts[2];
  int cut_count = 0;
  if (lo < left && hi > left) cuts[cut_count++] = left;
  if (lo < right && hi > right) cuts[cut_count++] = right;
  if (cut_count == 2 && xa > xb) std::swap(cuts[0], cuts[1]);
  for (int i = 0; i < cut_count; ++i) xs[n] = cuts[i], ys[n] = y_at(cuts[i]), ++n;
  xs[n] = xb, ys[n] = yb;
  for (int i = 0; i < n; ++i) {
    const double x0 = xs[i], x1 = xs[i + 1], y0 = ys[i], y1 = ys[i + 1];
    const double mid = (x0 + x1) / 2;
    if (mid >= right) continue;
    if (mid <= left) {
      AddCellPiece(row, left, y0, left, y1, sign);
    } else {
      AddCellPiece(row, x0, y0, x1, y1, sign);
    }
  }
}

// A piece within one row and within the area's columns, cut at every column it crosses.
void CoverageRaster::AddCellPiece(std::int64_t row, double xa, double ya, double xb, double yb, double sign) {
  std::vector<Cell>& cells = rows_[std::size_t(row - area_.bottom)];
  const auto add = [&](double x0, double y0, double x1, double y1) {
    const double column = std::floor((x0 + x1) / 2);
    const double height = (y1 - y0) * sign;
    cells.push_back(
        {std::int32_t(std::min(column, double(area_.right))), height, height * ((x0 + x1) / 2 - column)});
  };
  if (xa == xb) {
    add(xa, ya, xb, yb);
    return;
  }
  const double step = xb > xa ? 1.0 : -1.0;
  double x = xa, y = ya;
  while (x != xb) {
    // The next column side in the direction of travel.
    double side = step > 0 ? std::floor(x) + 1.0 : std::ceil(x) - 1.0;
    if ((step > 0 && side >= xb) || (step < 0 && side <= xb)) side = xb;
    const double ny = side == xb ? yb : ya + (side - xa) * (yb - ya) / (xb - xa);
    add(x, y, side, ny);
    x = side;
    y = ny;
  }
}

std::span<const std::uint8_t> CoverageRaster::Coverage(FillRule rule) {
  const std::int64_t width = std::int64_t(area_.right) - area_.left + 1;
  std::vector<std::uint8_t>& out = store_.bytes;
  out.assign(std::size_t(width) * rows_.size(), 0);
  const auto fold = [rule](double a) {
    a = std::fabs(a);
    if (rule == FillRule::kNonZeroWinding) return std::min(a, 1.0);
    a = std::fmod(a, 2.0);
    return a > 1.0 ? 2.0 - a : a;
  };
  const auto byte = [](double c) { return std::uint8_t(FloorToInt(c * 255.0 + 0.5)); };
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    // Sorted where they lie: a row is read once.
    std::vector<Cell>& cells = rows_[r];
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
    std::uint8_t* row = out.data() + r * std::size_t(width);
    double winding = 0;
    std::size_t i = 0;
    while (i < cells.size()) {
      const std::int32_t x = cells[i].x;
      double cover = 0, area = 0;
      for (; i < cells.size() && cells[i].x == x; ++i) cover += cells[i].cover, area += cells[i].area;
      row[x - area_.left] = byte(fold(winding + cover - area));
      winding += cover;
      // The pixels up to the next cell lie wholly on one side of every edge.
      const std::int32_t next = i < cells.size() ? cells[i].x : area_.right + 1;
      const std::uint8_t fill = byte(fold(winding));
      if (fill) std::fill(row + (x + 1 - area_.left), row + (next - area_.left), fill);
    }
  }
  return out;
}

bool CoverageBounds(std::span<const DPOINT> points, RRECT& out) {
  if (points.empty()) return false;
  double l = points[0].x, r = l, b = points[0].y, t = b;
  for (const DPOINT& p : points)
    l = std::min(l, p.x), r = std::max(r, p.x), b = std::min(b, p.y), t = std::max(t, p.y);
  out = RRECT{FloorToInt(l), CeilToInt(t) - 1, CeilToInt(r) - 1, FloorToInt(b)};
  if (out.right < out.left) out.right = out.left;
  if (out.top < out.bottom) out.top = out.bottom;
  return true;
}

}  // namespace rip
