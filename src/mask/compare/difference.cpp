// A soft mask of where two images differ.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "mask/mask_images.h"
#include "mask/soft_lines.h"
#include "rip/mask.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The comparison works on stored pixel data, so it suits types whose equal pixels have equal bits.
// Paletted images are compared by index and not by the colours behind the indices.
bool ComparableType(std::int32_t type) {
  constexpr IMAGETYPE kTypes[] = {kImageRgb24,    kImageCmyk32,   kImageGray8, kImageBlackWhite1,
                                  kImagePaletted, kImageLab24,    kImageRgb48, kImageCmyk64,
                                  kImageGray16,   kImageSoftMask8};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The rectangle at (x, y) cut to the image and its clip rectangle.
bool CutToImage(const _rimage& image, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                RRECT& out) {
  if (w < 1 || h < 1) return false;
  // The sums are made in 64 bits because x + w may pass the 32-bit range. After the cut to the
  // image, the edges fit into 32 bits again.
  const std::int64_t right = x + w - 1, top = y + h - 1;
  RRECT cut;
  if (!IntersectRect(WholeImageRect(image), image.clip_rect, cut)) return false;
  const std::int64_t l = std::max<std::int64_t>(x, cut.left), r = std::min<std::int64_t>(right, cut.right);
  const std::int64_t b = std::max<std::int64_t>(y, cut.bottom), t = std::min<std::int64_t>(top, cut.top);
  if (l > r || b > t) return false;
  out = RRECT{std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
  return true;
}

bool PixelDiffers(const std::uint8_t* a, const std::uint8_t* b, std::int64_t i, std::int32_t bits) {
  // Pixels of whole bytes are compared as raw memory, so a difference in any channel counts,
  // however small.
  if (bits % 8 == 0) return std::memcmp(a + i * (bits / 8), b + i * (bits / 8), std::size_t(bits / 8)) != 0;
  const std::int64_t at = i * bits;
  // Smaller pixels are packed from the high bit down. For 1-bit pixels and i = 10, the pixel is in
  // byte 1 and the shift is 8 - 1 - 2 = 5.
  const int shift = int(8 - bits - at % 8);
  const std::uint32_t mask = (1u << bits) - 1;
  return ((a[at / 8] >> shift) & mask) != ((b[at / 8] >> shift) & mask);
}

_rimage* DifferenceSoftMask(_rimage& first, std::int32_t x1, std::int32_t y1, _rimage& second,
                            std::int32_t x2, std::int32_t y2, std::int32_t width, std::int32_t height) {
  RRECT one, two;
  if (!CutToImage(first, x1, y1, width, height, one) || !CutToImage(second, x2, y2, width, height, two))
    return nullptr;
  // The offset from the first image to the second. It brings both cut rectangles into the first
  // image's coordinates, where they are intersected. With x1 = 10 and x2 = 50, dx is 40, so a
  // second rectangle cut to start at 55 moves the common left edge to 15.
  const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
  const std::int64_t left = std::max<std::int64_t>(one.left, two.left - dx);
  const std::int64_t right = std::min<std::int64_t>(one.right, two.right - dx);
  const std::int64_t bottom = std::max<std::int64_t>(one.bottom, two.bottom - dy);
  const std::int64_t top = std::min<std::int64_t>(one.top, two.top - dy);
  if (left > right || bottom > top) return nullptr;
  // The mask is as large as the common part, which can be smaller than the size asked for. Its
  // pixel (0, 0) stands for (left, bottom) in the first image.
  const auto w = std::int32_t(right - left + 1), h = std::int32_t(top - bottom + 1);
  ImageHandle out = NewScratchImage(kImageSoftMask8, w, h);
  if (!out) return nullptr;
  const std::int32_t bits = PixelBits(first);
  // Rounds up to whole bytes: ten 1-bit pixels need 2 bytes.
  const std::size_t row_bytes = std::size_t((std::int64_t(w) * bits + 7) / 8);
  // Each row stands alone: runs of rows on the new soft mask's tile grid, one task each.
  auto compare = [&](const RRECT& part, _tag_RS*) {
    // The buffers belong to the call, so pieces handled at the same time do not share them.
    std::vector<std::uint8_t> a(row_bytes), b(row_bytes), line(static_cast<std::size_t>(w));
    for (std::int32_t y = part.bottom; y <= part.top; ++y) {
      // y counts rows of the mask, so bottom is added to reach the row in the first image, and dy
      // on top of that for the second.
      const auto y_first = std::int32_t(bottom + y);
      if (!ReadPixelRow(first, std::int32_t(left), y_first, w, a.data()) ||
          !ReadPixelRow(second, std::int32_t(left + dx), std::int32_t(y_first + dy), w, b.data()))
        return false;
      for (std::int32_t x = 0; x < w; ++x)
        line[std::size_t(x)] = PixelDiffers(a.data(), b.data(), x, bits) ? 255 : 0;
      if (!WriteSoftLine(*out, 0, y, w, false, line.data())) return false;
    }
    return true;
  };
  RRECT parts[kMostPieces];
  const int count = CutLinePieces(*out, WholeImageRect(*out), false, parts);
  // One failed piece discards the whole mask, so the caller does not get a partly compared one.
  if (!ForLinePieces(nullptr, count, parts, compare)) return nullptr;
  return out.release();
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPConstructDifferenceSoftmask(_rimage* first, int32_t x1, int32_t y1,
                                                           _rimage* second, int32_t x2, int32_t y2,
                                                           int32_t width, int32_t height) {
  return rip::Door<_rimage*>(nullptr, [&]() -> _rimage* {
    if (!first || !second || first->type != second->type || !rip::ComparableType(first->type)) return nullptr;
    // A single pixel size is used for both rows, so equal types are not enough and the depths must
    // match too.
    if (rip::PixelBits(*first) != rip::PixelBits(*second) || rip::PixelBits(*first) < 1) return nullptr;
    return rip::DifferenceSoftMask(*first, x1, y1, *second, x2, y2, width, height);
  });
}
