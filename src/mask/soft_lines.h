// Lines of pixels through the tiles: the rows and columns that the soft-mask filters read and
// write one at a time, the rows of 1-bit images that the edge operators work on, and the
// encoding that a filtered soft mask carries.
#pragma once

#include <cstdint>

#include "rip/image.h"
#include "rip/types.h"

namespace rip {

// An image the soft-mask filters work on: one byte a pixel, a soft mask or grey.
bool IsSoftMaskImage(const _rimage* image);

inline RRECT WholeImageRect(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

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

// Builds the soft mask's encoding anew when it carries one. On failure the encoding is freed,
// since a stale one would skip changed runs, and the answer is false.
bool RefreshSoftMaskEncoding(_rimage& soft_mask);

}  // namespace rip
