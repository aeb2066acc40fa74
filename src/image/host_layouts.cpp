// Plug-in planes and interleaved elements: host layouts copied to and from an image and
// its alpha image, tile by tile.
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/door.h"
#include "core/image_types.h"
#include "rip/host_buffers.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// Copied bytewise because a host may place a 16-bit sample at an odd address.
std::uint16_t Word(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void PutWord(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// The types with 16-bit samples, which need whole words moved and alpha widened to two bytes.
bool WideChannels(std::int32_t type) {
  return type == kImageRgb48 || type == kImageCmyk64 || type == kImageGray16;
}

// The alpha image's pixel over image pixel (x, y): its address, or null where it does not
// reach (such pixels count as opaque). Null too when a lock fails, which `failed` tells.
class AlphaReach {
 public:
  // (ax, ay) is the image pixel over which the alpha image's pixel (0, 0) lies. The cursor exists
  // only when there is an alpha image.
  AlphaReach(_rimage* alpha, std::int32_t ax, std::int32_t ay, std::uint32_t mode)
      : alpha_(alpha), ax_(ax), ay_(ay) {
    if (alpha) cursor_.emplace(*alpha, mode);
  }
  std::uint8_t* At(std::int32_t x, std::int32_t y) {
    if (!alpha_) return nullptr;
    // Subtracting in 64 bits keeps far-off offsets from overflowing. With ax = 10, image column 12
    // is alpha column 2, and column 9 gives -1 and so null.
    const std::int64_t u = std::int64_t{x} - ax_, v = std::int64_t{y} - ay_;
    if (u < 0 || v < 0 || u >= alpha_->width || v >= alpha_->height) return nullptr;
    std::uint8_t* p = cursor_->At(std::int32_t(u), std::int32_t(v));
    if (!p) failed_ = true;
    return p;
  }
  // To be called once, after the last At: it releases the cursor and reports a lock that failed at
  // any point, which At's null result alone does not tell apart from a pixel out of reach.
  bool Ended() { return (!cursor_ || cursor_->Release()) && !failed_; }

 private:
  _rimage* alpha_;
  std::int32_t ax_, ay_;
  std::optional<PixelCursor> cursor_;
  bool failed_ = false;
};

// ---- Plug-in planes ----

struct PluginLayout {
  // Distances in bits between rows, columns and planes. They are widened to 64 bits so that
  // products with row and column numbers do not overflow 32.
  std::int64_t row_bits, column_bits, plane_bits;
  RRECT rect;  // as the host gave it: the buffer's origin
  // The planes wanted, both ends included; `first` lies at plane offset 0 in the buffer.
  std::int32_t first, last;
  std::int32_t channels;
  // Set when plane `last` is the alpha image's rather than one of the pixel's channels.
  bool alpha_plane;
};

// Pixels smaller than a byte count as one channel. 48-bit RGB gives 48 / 16 = 3, and 24-bit RGB
// gives 24 / 8 = 3.
std::int32_t ChannelCount(const _rimage& image) {
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  if (bits < 8) return 1;
  return std::int32_t(WideChannels(image.type) ? bits / 16 : bits / 8);
}

// Copies plane c of the pixel at `pixel` (bit `pixel_bit`) to or from the buffer bit `at`.
void PluginPlane(bool out, const _rimage& image, std::uint8_t* pixel, int pixel_bit, std::int32_t c,
                 std::uint8_t* buffer, std::int64_t at) {
  // Only the black-and-white case uses the bit within this byte; the others treat it as the start
  // of a sample.
  std::uint8_t* b = buffer + at / 8;
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  switch (image.type) {
    // Host planes run red, green, blue while pixels are stored blue first, so plane 0 is byte 2.
    case kImageRgb24:
      if (out)
        *b = pixel[2 - c];
      else
        pixel[2 - c] = *b;
      return;
    // Host and image count ink in opposite senses here, so a byte is complemented both ways: 0 in
    // the image is 255 in the buffer.
    case kImageCmyk32:
      if (out)
        *b = std::uint8_t(255 - pixel[c]);
      else
        pixel[c] = std::uint8_t(255 - *b);
      return;
    // Pixel and buffer can sit at different bit positions, so one bit is moved from mask to mask
    // and the byte's other seven are kept. Bit 0 is the leftmost, 0x80.
    case kImageBlackWhite1: {
      const std::uint8_t from = std::uint8_t(0x80 >> pixel_bit), to = std::uint8_t(0x80 >> (at % 8));
      if (out)
        *b = (*pixel & from) ? (*b | to) : (*b & ~to);
      else
        *pixel = (*b & to) ? (*pixel | from) : (*pixel & ~from);
      return;
    }
    case kImageRgb48:
      if (out)
        PutWord(b, Word(pixel + 2 * (2 - c)));
      else
        PutWord(pixel + 2 * (2 - c), Word(b));
      return;
    // Words are copied in stored order and, unlike 32-bit CMYK, without complementing them.
    case kImageCmyk64:
    case kImageGray16:
      if (out)
        PutWord(b, Word(pixel + 2 * c));
      else
        PutWord(pixel + 2 * c, Word(b));
      return;
    default:
      // Pixels smaller than a byte keep their bit position in the buffer byte: going out, the
      // whole byte is copied, and coming in, the mask picks the pixel's bits. A 4-bit pixel at bit
      // 4 has the mask 15 << (8 - 4 - 4) = 0x0F.
      if (bits >= 8) {
        if (out)
          *b = pixel[c];
        else
          pixel[c] = *b;
      } else if (out) {
        *b = *pixel;
      } else {
        // Only the pixel's own bits change.
        const std::uint8_t mask = std::uint8_t(((1u << bits) - 1) << (8 - bits - pixel_bit));
        *pixel = std::uint8_t((*pixel & ~mask) | (*b & mask));
      }
  }
}

bool PluginCopy(bool out, std::uint8_t* buffer, const PluginLayout& layout, _rimage& image, _rimage* alpha,
                std::int32_t ax, std::int32_t ay) {
  const RRECT whole{0, image.height - 1, image.width - 1, 0};
  RRECT area;
  // A rectangle wholly outside the image is a success with nothing copied.
  if (!RIPIntersectRRect(&area, &layout.rect, &whole)) return true;
  // Writing locks for reading too, because a plane or a few bits may be replaced while the rest of
  // the pixel must survive.
  const std::uint32_t mode = out ? kLockRead : kLockReadWrite;
  AlphaReach reach(layout.alpha_plane ? alpha : nullptr, ax, ay, mode);
  const bool wide = WideChannels(image.type);
  TileWalk walk(image, area, mode);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      for (std::int32_t x = piece.rect.left; x <= piece.rect.right; ++x) {
        // Measured from the host's unclipped rectangle, so clipping never shifts the data, and its
        // top row comes first in the buffer. With top 9, left 0, 800 bits a row and 24 a column,
        // pixel (3, 7) starts at 2 x 800 + 3 x 24 = bit 1672, byte 209.
        const std::int64_t start = (layout.rect.top - std::int64_t{y}) * layout.row_bits +
                                   (x - std::int64_t{layout.rect.left}) * layout.column_bits;
        std::uint8_t* pixel = piece.At(x, y);
        const int pixel_bit = piece.BitOffset(x);
        // Leaves the alpha plane out of the colour loop, as it has no channel in the pixel.
        const std::int32_t colour_last = layout.alpha_plane ? layout.last - 1 : layout.last;
        for (std::int32_t p = layout.first; p <= colour_last; ++p) {
          // Planes beyond the pixel's channels are passed over, leaving the buffer or the image as
          // it was there.
          if (p < layout.channels)
            PluginPlane(out, image, pixel, pixel_bit, p, buffer,
                        start + (p - layout.first) * layout.plane_bits);
        }
        if (!layout.alpha_plane) continue;
        std::uint8_t* b = buffer + (start + (layout.last - layout.first) * layout.plane_bits) / 8;
        std::uint8_t* a = reach.At(x, y);
        if (out) {
          // Image pixels that the alpha image does not reach are given out as opaque.
          const std::uint8_t value = a ? *a : 255;
          b[0] = value;
          // Repeating the byte scales 8 bits to 16 exactly: 255 becomes 65535, and 128 becomes
          // 0x8080.
          if (wide) b[1] = value;
        } else if (a) {
          *a = wide ? b[1] : b[0];
        }
      }
    }
  }
  // Called on a line of its own so that the alpha cursor is released even when the walk has
  // failed; inside the && it could be skipped.
  const bool alpha_ok = reach.Ended();
  return walk.Succeeded() && alpha_ok;
}

std::int32_t Plugin(bool out, std::uint8_t* buffer, std::int32_t row_bits, std::int32_t column_bits,
                    std::int32_t plane_bits, _rimage* image, const RRECT* rect, _rimage* alpha,
                    std::int32_t ax, std::int32_t ay, std::int32_t first, std::int32_t last) {
  if (!buffer || !image || !rect || first < 0 || last < first) return 0;
  PluginLayout layout{row_bits, column_bits, plane_bits, *rect, first, last, ChannelCount(*image), false};
  // Alpha is the plane just past the channels: for 24-bit RGB, planes 0 to 2 are colours and plane
  // 3 is alpha. Asking for 3 to 3 therefore moves alpha alone, since the colour loop then ends
  // before it begins.
  layout.alpha_plane = alpha && image->planes * image->bits_per_plane >= 8 && last == layout.channels;
  return PluginCopy(out, buffer, layout, *image, alpha, ax, ay) ? 1 : 0;
}

// ---- Interleaved elements ----

struct Element {
  int bytes;        // the whole element
  int color_bytes;  // the pixel's bytes at its start
  int alpha_copies;
};

// A pixel of channel samples followed by one alpha sample of the same width; not soft masks.
bool ElementOf(std::int32_t type, Element& e) {
  // Types without channel samples are refused first, which is what lets the facts be dereferenced
  // unchecked.
  if (!HasChannelSamples(type) || type == kImageSoftMask8) return false;
  const ImageTypeFacts& facts = *FindImageType(type);
  // For 24-bit RGB this is a 4-byte element: 3 colour bytes and 1 alpha byte.
  e = {facts.byte_planes + facts.SampleBytes(), facts.byte_planes, facts.SampleBytes()};
  return true;
}

// Here (x0, y0) is the image pixel at the buffer's lower left corner. Only whole elements count: a
// row of 10 bytes holds two 4-byte elements, and its last 2 bytes are left alone.
std::int32_t Interleaved(bool out, std::uint8_t* buffer, std::int32_t row_bytes, std::int32_t rows,
                         std::int32_t x0, std::int32_t y0, _rimage* image, _rimage* alpha, std::int32_t ax,
                         std::int32_t ay, const RRECT* rect, bool top_down) {
  if (!buffer || !image || !rect || row_bytes < 1 || rows < 1) return 0;
  Element e;
  if (!ElementOf(image->type, e)) return 0;
  // The rectangle within the buffer's rows and whole elements, and within the image.
  const RRECT in_buffer{
      x0, std::int32_t(std::min<std::int64_t>(std::int64_t{y0} + rows - 1, INT32_MAX)),
      std::int32_t(std::min<std::int64_t>(std::int64_t{x0} + row_bytes / e.bytes - 1, INT32_MAX)), y0};
  const RRECT whole{0, image->height - 1, image->width - 1, 0};
  RRECT area, inside;
  // No overlap between the rectangle, the buffer and the image is a success with nothing moved; 0
  // is kept for bad arguments, unfit types and failed locks.
  if (!RIPIntersectRRect(&inside, rect, &in_buffer) || !RIPIntersectRRect(&area, &inside, &whole)) return 1;
  const std::uint32_t mode = out ? kLockRead : kLockReadWrite;
  AlphaReach reach(alpha, ax, ay, mode);
  // The top-down layout also differs in its colours: 24-bit RGB goes red first and 32-bit CMYK is
  // complemented. Other types, and the bottom-up layout, keep the stored bytes.
  const bool swap_rgb = top_down && image->type == kImageRgb24;
  const bool invert = top_down && image->type == kImageCmyk32;
  TileWalk walk(*image, area, mode);
  for (const TilePiece& piece : walk) {
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      // With 10 rows and y0 = 0, image row 0 is buffer row 9 when top-down and row 0 otherwise.
      const std::int64_t row = top_down ? (rows - 1) - (std::int64_t{y} - y0) : std::int64_t{y} - y0;
      std::uint8_t* element = buffer + row * row_bytes + (std::int64_t{piece.rect.left} - x0) * e.bytes;
      std::uint8_t* pixel = piece.Row(y);
      for (std::int32_t x = piece.rect.left; x <= piece.rect.right;
           ++x, element += e.bytes, pixel += e.color_bytes) {
        for (int i = 0; i < e.color_bytes; ++i) {
          // Swapping bytes 0 and 2 is its own inverse, so one index serves both directions.
          const int from = swap_rgb ? 2 - i : i;
          if (out) {
            element[i] = invert ? std::uint8_t(255 - pixel[from]) : pixel[from];
          } else {
            pixel[from] = invert ? std::uint8_t(255 - element[i]) : element[i];
          }
        }
        std::uint8_t* a = reach.At(x, y);
        if (out) {
          // Fills every byte of the alpha sample, so that a 16-bit one spans its full range, as in
          // PluginCopy.
          for (int k = 0; k < e.alpha_copies; ++k) element[e.color_bytes + k] = a ? *a : 255;
        } else if (a) {
          *a = element[e.color_bytes];
        }
      }
    }
  }
  // Kept apart from the && for the same reason as in PluginCopy: the cursor must be released
  // whatever the walk reports.
  const bool alpha_ok = reach.Ended();
  return walk.Succeeded() && alpha_ok ? 1 : 0;
}

}  // namespace
}  // namespace rip

using rip::Door;

// Copies from the image to the host's buffer, and answers 1 even if the rectangle misses the
// image.
extern "C" RIP_API int32_t RIPGetPluginData(uint8_t* buffer, int32_t row_bits, int32_t column_bits,
                                            int32_t plane_bits, _rimage* image, const RRECT* rect,
                                            _rimage* alpha, int32_t alpha_x, int32_t alpha_y,
                                            int32_t first_plane, int32_t last_plane) {
  return Door<int32_t>(0, [&] {
    return rip::Plugin(true, buffer, row_bits, column_bits, plane_bits, image, rect, alpha, alpha_x, alpha_y,
                       first_plane, last_plane);
  });
}

extern "C" RIP_API int32_t RIPSetPluginData(const uint8_t* buffer, int32_t row_bits, int32_t column_bits,
                                            int32_t plane_bits, _rimage* image, const RRECT* rect,
                                            _rimage* alpha, int32_t alpha_x, int32_t alpha_y,
                                            int32_t first_plane, int32_t last_plane) {
  return Door<int32_t>(0, [&] {
    // Read only: the copy runs toward the image.
    return rip::Plugin(false, const_cast<uint8_t*>(buffer), row_bits, column_bits, plane_bits, image, rect,
                       alpha, alpha_x, alpha_y, first_plane, last_plane);
  });
}

// Here the buffer is what gets written and the image is only read; RIPReadInterleavedBuffer runs
// the other way.
extern "C" RIP_API int32_t RIPWriteInterleavedBuffer(uint8_t* buffer, int32_t row_bytes, int32_t rows,
                                                     int32_t x0, int32_t y0, _rimage* image, _rimage* alpha,
                                                     int32_t alpha_x, int32_t alpha_y, const RRECT* rect,
                                                     int32_t top_down) {
  return Door<int32_t>(0, [&] {
    return rip::Interleaved(true, buffer, row_bytes, rows, x0, y0, image, alpha, alpha_x, alpha_y, rect,
                            top_down != 0);
  });
}

// Changes only the pixels inside the rectangle, the buffer and the image, and alpha only where the
// alpha image reaches.
extern "C" RIP_API int32_t RIPReadInterleavedBuffer(_rimage* image, const RRECT* rect, _rimage* alpha,
                                                    const uint8_t* buffer, int32_t row_bytes, int32_t rows,
                                                    int32_t x0, int32_t y0, int32_t alpha_x, int32_t alpha_y,
                                                    int32_t top_down) {
  return Door<int32_t>(0, [&] {
    return rip::Interleaved(false, const_cast<uint8_t*>(buffer), row_bytes, rows, x0, y0, image, alpha,
                            alpha_x, alpha_y, rect, top_down != 0);
  });
}
