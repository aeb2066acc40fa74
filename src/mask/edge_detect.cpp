// Edges of the shapes in 1-bit images, eight pixels a step: each destination byte is worked
// out from byte windows of the rows below, at and above, shifted so that one window holds the
// eight pixels and another each of their left and right neighbours.
#include "mask/edge_detect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bit_row.h"
#include "core/door.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"

namespace rip {
namespace {

enum class EdgeOperator { kCorner, kAnyNeighbour, kOuterRing, kDilate };

// A source row as bits: bit i holds column first_column + i, clear outside the image. Two
// spare bytes let a window read past the last pixel.
class BitRow {
 public:
  explicit BitRow(std::int32_t pixels) : bits_(std::size_t(pixels + 7) / 8 + 2) {}
  bool Read(_rimage& image, std::int32_t first_column, std::int32_t pixels, std::int32_t y) {
    std::fill(bits_.begin(), bits_.end(), std::uint8_t{0});
    if (y < 0 || y >= image.height) return true;
    const std::int32_t from = std::max(first_column, 0);
    const std::int32_t to = std::min(first_column + pixels - 1, image.width - 1);
    if (from > to) return true;
    return ReadPixelRow(image, from, y, to - from + 1, bits_.data(), from - first_column);
  }
  // Pixels k .. k + 7.
  std::uint8_t Window(std::int64_t k) const {
    const std::size_t byte = std::size_t(k >> 3);
    const int shift = int(k & 7);
    return std::uint8_t((bits_[byte] << shift) | (shift ? bits_[byte + 1] >> (8 - shift) : 0));
  }
  std::uint8_t* Data() { return bits_.data(); }

 private:
  std::vector<std::uint8_t> bits_;
};

// The three rows around the current one, rolled upwards.
struct RowWindow {
  RowWindow(std::int32_t pixels) : below(pixels), current(pixels), above(pixels) {}
  void Roll() {
    std::swap(below, current);
    std::swap(current, above);
  }
  BitRow below, current, above;
};

// The marks of `count` pixels whose column c stands at bit c + 1 of the rows, packed into
// `out` from its first bit.
void MarkRow(EdgeOperator op, const RowWindow& rows, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t j = 0; j * 8 < count; ++j) {
    const std::int64_t k = std::int64_t(j) * 8;
    const std::uint8_t c = rows.current.Window(k + 1);
    const std::uint8_t right = rows.current.Window(k + 2), below = rows.below.Window(k + 1),
                       below_right = rows.below.Window(k + 2);
    std::uint8_t marks;
    if (op == EdgeOperator::kCorner) {
      marks = std::uint8_t((c ^ right) | (c ^ below) | (c ^ below_right));
    } else {
      const std::uint8_t around =
          std::uint8_t(rows.current.Window(k) | right | rows.below.Window(k) | below | below_right |
                       rows.above.Window(k) | rows.above.Window(k + 1) | rows.above.Window(k + 2));
      switch (op) {
        case EdgeOperator::kAnyNeighbour: {
          // Some neighbour differs unless all eight equal the pixel.
          const std::uint8_t all_set =
              std::uint8_t(rows.current.Window(k) & right & rows.below.Window(k) & below & below_right &
                           rows.above.Window(k) & rows.above.Window(k + 1) & rows.above.Window(k + 2));
          marks = std::uint8_t((c & ~all_set) | (~c & around));
          break;
        }
        case EdgeOperator::kOuterRing:
          marks = std::uint8_t(~c & around);
          break;
        default:
          marks = std::uint8_t(c | around);
          break;
      }
    }
    out[j] = marks;
  }
}

struct Placement {
  RRECT source;         // the pixels that are marked, within the source
  std::int32_t dx, dy;  // where source.left and the first row go
  bool upside_down;
};

// The given rectangle put in order, cut to the source and, through the placement, to the
// destination.
bool Place(const _rimage& source, const _rimage& destination, const RRECT* rect, const POINT* at,
           bool upside_down, Placement& out) {
  RRECT r = rect ? *rect : WholeImageRect(source);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  const std::int64_t dx = at ? at->x : 0, dy = at ? at->y : 0;
  // The placed rectangle must end inside the destination; one that starts left of or below it
  // is cut there.
  if (dx + (std::int64_t(r.right) - r.left) >= destination.width ||
      dy + (std::int64_t(r.top) - r.bottom) >= destination.height)
    return false;
  // Destination column of source column x: dx + x - r.left; its row: dy + y - r.bottom, or
  // dy + r.top - y upside down.
  std::int64_t left = std::max<std::int64_t>({r.left, 0, r.left - dx});
  std::int64_t right =
      std::min<std::int64_t>({r.right, source.width - 1, r.left - dx + destination.width - 1});
  std::int64_t bottom, top;
  if (upside_down) {
    bottom = std::max<std::int64_t>({r.bottom, 0, r.top + dy - (destination.height - 1)});
    top = std::min<std::int64_t>({r.top, source.height - 1, r.top + dy});
  } else {
    bottom = std::max<std::int64_t>({r.bottom, 0, r.bottom - dy});
    top = std::min<std::int64_t>({r.top, source.height - 1, r.bottom - dy + destination.height - 1});
  }
  if (left > right || bottom > top) return false;
  out.source = RRECT{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
  out.dx = std::int32_t(dx + left - r.left);
  out.dy = std::int32_t(upside_down ? dy + r.top - top : dy + bottom - r.bottom);
  out.upside_down = upside_down;
  return true;
}

EdgeOperator OperatorOf(std::uint8_t flags) {
  if (flags & kEdgeAnyNeighbour) return EdgeOperator::kAnyNeighbour;
  if (flags & (kEdgeOuterRing | kEdgeOuterRingAlt)) return EdgeOperator::kOuterRing;
  return EdgeOperator::kCorner;
}

}  // namespace

bool DetectEdges(_rimage& source, _rimage& destination, const RRECT* rect, const POINT* at,
                 std::uint8_t flags) {
  Placement place;
  if (!Place(source, destination, rect, at, (flags & kEdgeUpsideDown) != 0, place)) return false;
  const EdgeOperator op = OperatorOf(flags);
  const bool close = op == EdgeOperator::kCorner && (flags & kEdgeCloseBorders) != 0;
  const bool replace = (flags & kEdgeReplace) != 0;
  const RRECT& r = place.source;
  const std::int32_t count = r.right - r.left + 1;
  const std::int32_t first = r.left - 1, pixels = count + 2;
  RowWindow rows(pixels);
  std::vector<std::uint8_t> marks(std::size_t(count + 7) / 8 + 1), old(marks.size());
  if (!rows.current.Read(source, first, pixels, r.bottom - 1) ||
      !rows.above.Read(source, first, pixels, r.bottom))
    return false;
  for (std::int32_t y = r.bottom; y <= r.top; ++y) {
    rows.Roll();
    if (!rows.above.Read(source, first, pixels, y + 1)) return false;
    MarkRow(op, rows, count, marks.data());
    if (close && r.left == 0 && ((rows.current.Window(1) | rows.below.Window(1)) & 0x80))
      marks[0] |= 0x80;  // the virtual column left of the image
    if (close && y == source.height - 1) {
      // The virtual row above the image: a pixel is marked where it or its right neighbour
      // is set.
      for (std::int32_t j = 0; j * 8 < count; ++j)
        marks[std::size_t(j)] |=
            std::uint8_t(rows.current.Window(j * 8 + 1) | rows.current.Window(j * 8 + 2));
    }
    const std::int32_t dy = place.upside_down ? place.dy + (r.top - y) : place.dy + (y - r.bottom);
    if (!replace) {
      if (!ReadPixelRow(destination, place.dx, dy, count, old.data())) return false;
      for (std::size_t i = 0; i < marks.size(); ++i) marks[i] |= old[i];
    }
    if (!WritePixelRow(destination, place.dx, dy, count, marks.data())) return false;
  }
  return true;
}

bool IsBitImage(const _rimage* image) {
  return image && image->type == kImageBlackWhite1 && image->bits_per_plane * image->planes == 1 &&
         image->width > 0 && image->height > 0;
}

// E becomes E with its eight-neighbour ring, kept only where S is clear. Row y is written only
// after row y + 1 was read, so every row is worked from the old pixels.
bool ThickenEdges(_rimage& edge, _rimage& shape) {
  const std::int32_t width = edge.width, pixels = width + 2;
  RowWindow rows(pixels);
  std::vector<std::uint8_t> marks(std::size_t(width + 7) / 8 + 1), blocked(marks.size());
  if (!rows.above.Read(edge, -1, pixels, 0)) return false;
  for (std::int32_t y = 0; y < edge.height; ++y) {
    rows.Roll();
    if (!rows.above.Read(edge, -1, pixels, y + 1)) return false;
    if (!ReadPixelRow(shape, 0, y, width, blocked.data())) return false;
    MarkRow(EdgeOperator::kDilate, rows, width, marks.data());
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] &= std::uint8_t(~blocked[i]);
    if (!WritePixelRow(edge, 0, y, width, marks.data())) return false;
  }
  return true;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPEdgeDetectBWImage(_rimage* source, _rimage* destination, const RRECT* rect,
                                                const POINT* at, uint8_t flags) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!rip::IsBitImage(source) || !rip::IsBitImage(destination)) return 0;
    return rip::DetectEdges(*source, *destination, rect, at, flags) ? 1 : 0;
  });
}

extern "C" RIP_API int32_t RIPThickenEdgeImage(_rimage* edge, const _rimage* shape) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (!rip::IsBitImage(edge) || !rip::IsBitImage(shape)) return 0;
    if (edge->width != shape->width || edge->height != shape->height) return 0;
    return rip::ThickenEdges(*edge, *const_cast<_rimage*>(shape)) ? 1 : 0;
  });
}
