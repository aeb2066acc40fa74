#include "mask/soft/box3x3.h"

#include <algorithm>
#include <vector>

#include "core/row_progress.h"
#include "mask/soft_lines.h"

namespace rip {
namespace {

// The 3 x 3 average of the rows of `strip`, a run of rows of `area`. The rows of `area` next to
// the strip come from `below` and `above`, read before any strip was written, so that strips
// worked side by side give the bytes of one pass; edge rows and columns of `area` are repeated
// outwards, so that a uniform area keeps its value.
bool Box3x3Strip(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, const RRECT& strip,
                 const std::vector<std::uint8_t>& below_strip, const std::vector<std::uint8_t>& above_strip) {
  const std::int32_t w = area.right - area.left + 1;
  // Each row's sums of three along it, made once as the row is read; a pixel adds the sums of
  // the rows below, at and above it.
  std::vector<std::uint16_t> below(static_cast<std::size_t>(w)), current(below.size()), above(below.size());
  std::vector<std::uint8_t> line(std::size_t(w) + 2);
  // Rows are read ahead of the row written, and no row is read again once written.
  BandedRowReader reader(soft_mask, area.left, area.right, strip.top);
  BandedRowWriter writer(soft_mask, area.left, area.right);
  auto read = [&](std::vector<std::uint16_t>& sums, std::int32_t y) {
    y = std::clamp(y, area.bottom, area.top);
    const std::uint8_t* row = line.data();
    if (y < strip.bottom || y > strip.top) {
      row = y < strip.bottom ? below_strip.data() : above_strip.data();
    } else if (!reader.Read(y, 1, line.data())) {
      return false;
    }
    SumsOfThree(row, w, sums.data());
    return true;
  };
  if (!read(below, strip.bottom - 1) || !read(current, strip.bottom) || !read(above, strip.bottom + 1))
    return false;
  RowProgress progress(rs, std::uint32_t(strip.top - strip.bottom + 1));
  for (std::int32_t y = strip.bottom; y <= strip.top; ++y) {
    if (y > strip.bottom) {
      std::swap(below, current);
      std::swap(current, above);
      if (!read(above, y + 1)) return false;
    }
    std::uint8_t* out = writer.Next(y);
    if (!out) return false;
    for (std::size_t x = 0; x < std::size_t(w); ++x) {
      out[x] = AverageOfNine(std::uint32_t(below[x]) + current[x] + above[x]);
    }
    if (!progress.Advance()) return false;
  }
  return writer.Flush();
}

}  // namespace

bool Box3x3SoftMask(_tag_RS* rs, _rimage& soft_mask, const RRECT& area) {
  RRECT strips[kMostPieces];
  const int count = CutLinePieces(soft_mask, area, false, strips);
  const std::size_t padded = std::size_t(area.right - area.left + 1) + 2;
  // The rows just outside each strip, as they are before any strip changes them.
  std::vector<std::vector<std::uint8_t>> margins(2 * std::size_t(count), std::vector<std::uint8_t>(padded));
  for (int i = 0; i < count; ++i) {
    const RRECT& strip = strips[i];
    const std::int32_t w = area.right - area.left + 1;
    if (strip.bottom > area.bottom &&
        !ReadPaddedSoftRow(soft_mask, strip.bottom - 1, area.left, w, 1, margins[2 * std::size_t(i)].data()))
      return false;
    if (strip.top < area.top &&
        !ReadPaddedSoftRow(soft_mask, strip.top + 1, area.left, w, 1, margins[2 * std::size_t(i) + 1].data()))
      return false;
  }
  return ForLinePieces(rs, count, strips, [&](const RRECT& strip, _tag_RS* own) {
    const std::size_t i = std::size_t(
        std::find_if(strips, strips + count, [&](const RRECT& s) { return s.bottom == strip.bottom; }) -
        strips);
    return Box3x3Strip(own, soft_mask, area, strip, margins[2 * i], margins[2 * i + 1]);
  });
}

}  // namespace rip
