// Lines of pixels through the tiles: the rows and columns that the soft-mask filters read and
// write one at a time, and the rows of 1-bit images that the edge operators work on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/row_progress.h"
#include "mask/soft_mask.h"
#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// `rect` widened by `by` on every side (in 64 bits, so that a huge width cannot wrap) and cut
// to the image; false when nothing is left.
bool WidenInImage(const _rimage& image, const RRECT& rect, std::int64_t by, RRECT& out);

// `count` bytes of row y from column x (horizontal), or of column x from row y upwards (line
// index 0 being row y), between the image and `line`. False when the line leaves the image or
// a tile lock fails.
bool ReadSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                  std::uint8_t* line);
bool WriteSoftLine(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, bool vertical,
                   const std::uint8_t* line);
// Row y, clamped into the image, from column x into line[pad .. pad + count - 1], with its
// first and last byte repeated over the `pad` bytes on either side.
bool ReadPaddedSoftRow(_rimage& image, std::int32_t y, std::int32_t x, std::int32_t count, std::int32_t pad,
                       std::uint8_t* line);

// `count` pixels of row y from column x, packed into `row` from its bit `first_bit` (0 for
// pixels of whole bytes), for pixels of any size; the other bits of `row` are left alone.
bool ReadPixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* row,
                  std::int32_t first_bit = 0);
bool WritePixelRow(_rimage& image, std::int32_t x, std::int32_t y, std::int32_t count,
                   const std::uint8_t* row);

// The answer of a filter export: the encoding is rebuilt whether or not the filter got through,
// since a filter stopped half-way has changed some lines already.
inline std::int32_t FilterAnswer(_rimage& soft_mask, bool filtered) {
  const bool encoded = RefreshSoftMaskEncoding(soft_mask, nullptr);
  return filtered && encoded ? 1 : 0;
}

// Runs filter(in, out, n, vertical) over every row of `area` (inside the image), bottom to top,
// and then over every column, left to right, each read bottom up: n bytes of the line in `in`
// become the n bytes of `out` written back. One progress step a line; false when a line access
// fails or the callback stops the work.
template <class Filter>
bool FilterRowsThenColumns(_tag_RS* rs, _rimage& soft_mask, const RRECT& area, Filter&& filter) {
  const std::int32_t w = area.right - area.left + 1, h = area.top - area.bottom + 1;
  const std::size_t longest = std::size_t(std::max(w, h));
  std::vector<std::uint8_t> in(longest), out(longest);
  RowProgress progress(rs, std::uint32_t(w) + std::uint32_t(h));
  auto one = [&](std::int32_t x, std::int32_t y, std::int32_t n, bool vertical) {
    if (!ReadSoftLine(soft_mask, x, y, n, vertical, in.data())) return false;
    filter(in.data(), out.data(), std::int64_t{n}, vertical);
    return WriteSoftLine(soft_mask, x, y, n, vertical, out.data()) && progress.Advance();
  };
  for (std::int32_t y = area.bottom; y <= area.top; ++y) {
    if (!one(area.left, y, w, false)) return false;
  }
  for (std::int32_t x = area.left; x <= area.right; ++x) {
    if (!one(x, area.bottom, h, true)) return false;
  }
  return true;
}

}  // namespace rip
