// The working images of the deskew measurement: a grey copy, the copy reduced to at most 50 dots
// per inch, medians that wipe out specks, and a threshold.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/handles.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "core/task_split.h"
#include "rip/blit.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"
#include "transform/deskew/deskew_detector.h"

namespace rip {
namespace {

// Grey copies and medians are made a tile at a time: a TileWalk locks a piece of the destination,
// RIPGetImageData copies the same rectangle of the source into a plain buffer, and the pixels are
// computed from that buffer into the tile. The reduction leaves the pixel work to a bilinear
// stretch blit, and the threshold rewrites the tiles where they lie. A new image stays in an
// ImageHandle until the work has succeeded, so a failure frees it and the caller gets null. A walk
// is asked whether it succeeded after its loop, because the loop itself does not report a failed
// lock.
constexpr std::uint32_t kPixelsPerKmPerDpi = 39370;
constexpr std::uint32_t kMeasuringDpi = 50;

// Both ends are inclusive and row 0 is the bottom, hence the minus ones.
RRECT WholeImage(const _rimage& image) { return RRECT{0, image.height - 1, image.width - 1, 0}; }

// Rounds a row up to a multiple of four bytes: 5 pixels of 3 bytes take 15, and (15 + 3) with the
// low two bits cleared gives 16. The buffers handed to RIPGetImageData are stepped through with
// this stride.
std::size_t PaddedRowBytes(std::int32_t width, std::int32_t bytes_per_pixel) {
  return (std::size_t(width) * std::size_t(bytes_per_pixel) + 3) & ~std::size_t{3};
}

_rimage* NewTiledLike(const _rimage& image, IMAGETYPE type, std::int32_t width, std::int32_t height,
                      std::uint32_t hres, std::uint32_t vres) {
  return RIPCreateImageEx(type, width, height, hres, vres, kImageStorageTiled, nullptr, 0);
}

}  // namespace

// The caller owns the result in either case, since an image that is not RGB is duplicated rather
// than returned itself.
_rimage* MakeDeskewGrayImage(_rimage& image) {
  if (image.type != kImageRgb24) return RIPDuplicateImage(&image);
  ImageHandle grey(NewTiledLike(image, kImageGray8, image.width, image.height, image.horizontal_resolution,
                                image.vertical_resolution));
  if (!grey) return nullptr;
  std::vector<std::uint8_t> rgb;
  // Declared after the handle, so on an early return the walk is destroyed before the image it
  // walks.
  TileWalk walk(*grey, WholeImage(image), kLockWrite);
  for (const TilePiece& piece : walk) {
    const std::size_t stride = PaddedRowBytes(piece.Width(), 3);
    rgb.resize(stride * std::size_t(piece.Height()));
    if (!RIPGetImageData(&image, piece.rect.left, piece.rect.bottom, piece.Width(), piece.Height(),
                         rgb.data())) {
      return nullptr;
    }
    for (std::int32_t y = 0; y < piece.Height(); ++y) {
      const std::uint8_t* from = rgb.data() + stride * std::size_t(y);
      std::uint8_t* to = piece.Row(piece.rect.bottom + y);
      for (std::int32_t x = 0; x < piece.Width(); ++x, from += 3)
        to[x] = std::uint8_t(GrayOf(from[2], from[1], from[0]));
    }
  }
  return walk.Succeeded() ? grey.release() : nullptr;
}

namespace {

// The eight grey bytes of each byte of 1-bit pixels, the top bit first: 255 for a set bit.
constexpr std::array<std::uint64_t, 256> kGreyOfBits = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    for (std::uint32_t k = 0; k < 8; ++k) {
      // Pixel k goes to byte k counted from the low end: 0xA0 has bits for pixels 0 and 2, giving
      // 0x0000000000FF00FF, which lies in memory as 255, 0, 255 and five zeros.
      if (byte & (0x80u >> k)) table[byte] |= std::uint64_t{0xFF} << (8 * k);
    }
  }
  return table;
}();

// `count` grey pixels from the 1-bit row `bits`, whose first pixel is its first byte's top bit.
void GreyRowOfBits(std::uint8_t* grey, const std::uint8_t* bits, std::int32_t count) {
  std::int32_t x = 0;
  // Whole groups of eight only, so the eight-byte store never passes `count`; with 12 pixels, one
  // lookup writes 0 to 7 and the loop below takes 8 to 11 from the top four bits of the second
  // byte.
  for (; x + 8 <= count; x += 8) {
    // The table holds the bytes in memory order on a little-endian processor.
    const std::uint64_t eight = kGreyOfBits[bits[x / 8]];
    std::memcpy(grey + x, &eight, 8);
  }
  for (; x < count; ++x) grey[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
}

// Borrowed pointers, handed to every piece through the untyped task context.
struct GreyCopy {
  _rimage* bits;
  _rimage* grey;
};

// Rows `piece` of the grey copy, read from the 1-bit page a tile of the copy at a time.
bool GreyPieceOfBits(void* context, const RRECT& piece, _tag_RS&) {
  const GreyCopy& copy = *static_cast<const GreyCopy*>(context);
  // Local to the call, so pieces running in different tasks do not share a buffer.
  std::vector<std::uint8_t> bits;
  TileWalk walk(*copy.grey, piece, kLockWrite);
  for (const TilePiece& part : walk) {
    // Rows of 1-bit pixels are padded to 32 bits: 33 pixels take 8 bytes.
    const std::size_t stride = (std::size_t(part.Width()) + 31) / 32 * 4;
    bits.resize(stride * std::size_t(part.Height()));
    if (!RIPGetImageData(copy.bits, part.rect.left, part.rect.bottom, part.Width(), part.Height(),
                         bits.data()))
      return false;
    for (std::int32_t y = 0; y < part.Height(); ++y)
      GreyRowOfBits(part.Row(part.rect.bottom + y), bits.data() + stride * std::size_t(y), part.Width());
  }
  return walk.Succeeded();
}

}  // namespace

bool CopyBitsToGrey(_rimage& bits, _rimage& grey) {
  if (bits.type != kImageBlackWhite1 || grey.type != kImageGray8 || bits.width != grey.width ||
      bits.height != grey.height)
    return false;
  GreyCopy copy{&bits, &grey};
  const RRECT whole = WholeImage(bits);
  const std::int32_t status =
      RunRowPieces(grey, whole, kLeastBytePiecePixels, nullptr, GreyPieceOfBits, &copy);
  // Without a task pool the whole page is done here as a single piece; the piece function ignores
  // its render state, so an empty one will do.
  if (status != kTaskNoPool) return status == kTaskOk;
  _tag_RS unused{};
  return GreyPieceOfBits(&copy, whole, unused);
}

// The result may be `image` itself, so a caller must compare the pointers before freeing it.
_rimage* ReduceImageTo50Dpi(_rimage& image) {
  const std::uint32_t dpi_h = image.horizontal_resolution / kPixelsPerKmPerDpi;
  const std::uint32_t dpi_v = image.vertical_resolution / kPixelsPerKmPerDpi;
  if (dpi_h == 0 || dpi_v == 0) return nullptr;
  if (dpi_h <= kMeasuringDpi && dpi_v <= kMeasuringDpi) return &image;
  // The factor is the resolution over 50: 300 dots per inch gives 6, so 2550 pixels become 425.
  // When only one direction is finer than 50, the other has a factor of 1 or less: 40 gives 0.8,
  // which enlarges that side.
  const double f_h = dpi_h * 0.02, f_v = dpi_v * 0.02;
  const std::int32_t width = TruncToInt(image.width / f_h), height = TruncToInt(image.height / f_v);
  // A sliver can truncate to nothing: 5 pixels divided by 6 give 0.
  if (width < 1 || height < 1) return nullptr;
  ImageHandle reduced(NewTiledLike(image, IMAGETYPE(image.type), width, height,
                                   std::uint32_t(TruncToInt(image.horizontal_resolution / f_h)),
                                   std::uint32_t(TruncToInt(image.vertical_resolution / f_v))));
  RenderStateHandle rs(RIPCreateRS());
  if (!reduced || !rs) return nullptr;
  RIPSetStretchMode(rs.get(), kStretchBilinear);
  if (!RIPStretchBlitInContext(rs.get(), reduced.get(), 0, 0, width, height, nullptr, &image, 0, 0,
                               image.width, image.height, nullptr, kRopCopy)) {
    return nullptr;
  }
  return reduced.release();
}

// Strides are in bytes. The width must be at least 1, as the row ends on x + 1 == width, and the
// buffers must not overlap, because later rows still read source rows above and below them.
void MedianFilterRows(std::uint8_t* destination, std::ptrdiff_t destination_stride,
                      const std::uint8_t* source, std::ptrdiff_t source_stride, std::int32_t width,
                      std::int32_t height, std::int32_t radius) {
  const std::int32_t side = 2 * radius + 1;
  // The zero-based place of the median among the sorted values: radius 1 gives 9 values and rank
  // 4, the fifth smallest.
  const std::int32_t rank = (side * side - 1) / 2;
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(side));
  auto column = [&](std::int32_t x) { return std::clamp(x, 0, width - 1); };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t k = 0; k < side; ++k) {
      rows[std::size_t(k)] = source + std::clamp(y + k - radius, 0, height - 1) * source_stride;
    }
    // A histogram of the window, moved a column at a time; `below` counts the values under the
    // median, which moves by as many bins as the counts demand. A coarse histogram of sixteen
    // bins of sixteen lets it pass empty stretches a group at a time, so a window that flips
    // between dark and light costs little more than a smooth one.
    std::array<std::int32_t, 256> histogram{};
    std::array<std::int32_t, 16> coarse{};
    auto add = [&](std::uint8_t v, std::int32_t n) { histogram[v] += n, coarse[v >> 4] += n; };
    for (std::int32_t dx = -radius; dx <= radius; ++dx) {
      for (const std::uint8_t* row : rows) add(row[column(dx)], 1);
    }
    std::int32_t median = 0, below = 0;
    // Restores below <= rank < below + histogram[median]. With radius 1, three 0s and six 200s,
    // the upward loop passes twelve groups to reach 192 with below at 3, then single bins to 200,
    // where 3 + 6 exceeds 4. The median stays within 0 to 255, since nothing lies below 0 and the
    // full count exceeds the rank.
    auto settle = [&] {
      while (below > rank) {
        const std::int32_t group = (median >> 4) - 1;
        // A whole group may be passed only from its boundary, and only if too many values would
        // still lie below; otherwise the median could be inside it.
        if ((median & 15) == 0 && below - coarse[std::size_t(group)] > rank) {
          below -= coarse[std::size_t(group)], median -= 16;
        } else {
          below -= histogram[std::size_t(--median)];
        }
      }
      while (below + histogram[std::size_t(median)] <= rank) {
        const std::int32_t group = median >> 4;
        if ((median & 15) == 0 && below + coarse[std::size_t(group)] <= rank) {
          below += coarse[std::size_t(group)], median += 16;
        } else {
          below += histogram[std::size_t(median++)];
        }
      }
    };
    settle();
    std::uint8_t* out = destination + y * destination_stride;
    for (std::int32_t x = 0;; ++x) {
      out[x] = std::uint8_t(median);
      if (x + 1 == width) break;
      // Clamping keeps the repeated edge counted correctly: with radius 1, moving from x = 0 to 1
      // drops one of the two copies of column 0 and adds column 2.
      const std::int32_t leaving = column(x - radius), entering = column(x + radius + 1);
      for (const std::uint8_t* row : rows) {
        const std::uint8_t old_value = row[leaving], new_value = row[entering];
        add(old_value, -1);
        // `below` is kept against the old median for the whole column; the median moves only in
        // settle, once both histograms are complete.
        below -= old_value < median;
        add(new_value, 1);
        below += new_value < median;
      }
      settle();
    }
  }
}

_rimage* MedianFilterImage(_rimage& image, std::int32_t radius) {
  if (image.type != kImageGray8) return nullptr;
  ImageHandle filtered(NewTiledLike(image, kImageGray8, image.width, image.height,
                                    image.horizontal_resolution, image.vertical_resolution));
  if (!filtered) return nullptr;
  std::vector<std::uint8_t> window;
  TileWalk walk(*filtered, WholeImage(image), kLockWrite);
  for (const TilePiece& piece : walk) {
    const std::size_t stride = PaddedRowBytes(piece.Width(), 1);
    window.resize(stride * std::size_t(piece.Height()));
    if (!RIPGetImageData(&image, piece.rect.left, piece.rect.bottom, piece.Width(), piece.Height(),
                         window.data())) {
      return nullptr;
    }
    // Each piece is filtered alone from its own copy, so the window repeats the piece's edge
    // pixels instead of reading its neighbours.
    MedianFilterRows(piece.Row(piece.rect.bottom), piece.tile->bytes_per_row, window.data(),
                     std::ptrdiff_t(stride), piece.Width(), piece.Height(), radius);
  }
  return walk.Succeeded() ? filtered.release() : nullptr;
}

// A value equal to the threshold becomes 0: at 128, 128 turns to 0 and 129 to 255. After a false
// return some tiles may already be changed.
bool ThresholdGrayInPlace(_rimage& image, std::uint8_t threshold) {
  TileWalk walk(image, WholeImage(image), kLockReadWrite);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = piece.Row(y);
      for (std::int32_t x = 0; x < piece.Width(); ++x) row[x] = row[x] > threshold ? 255 : 0;
    }
  }
  return walk.Succeeded();
}

}  // namespace rip
