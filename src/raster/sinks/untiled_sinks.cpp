/*
 * Paints the sink's gathered records straight into the memory of RGB, soft-mask and CMYK images
 * held as a single block. Each flush here builds a view of the image, a Frame for RGB or a plain
 * Block for the other two, and gives its clip rectangle and the records to a loop helper that
 * calls back for pixels or stretches. Nothing may be written through a view whose ok is false, yet
 * the flush still ends in Clear(), so an unpaintable batch is not kept for the next one. RectFill
 * and the dotted lines paint at once from their arguments and use no records.
 */
#include "raster/sinks/untiled_sinks.h"

#include <algorithm>
#include <cstring>

#include "raster/sinks/flush_loops.h"
#include "rip/color.h"
#include "rip/draw.h"
#include "rip/tiles.h"

namespace rip {
namespace {

// The one block of an image and the rectangle that may be written, fixed once a flush.
struct Block {
  std::uint8_t* data = nullptr;
  std::int64_t stride = 0;
  int pixel_bytes = 1;
  RRECT clip{};
  bool ok = false;

  Block(const _rimage& image, const RRECT& area, bool usable) : clip(area), ok(usable) {
    // Pointers are tested from the outside in, each before it is followed. On failure data stays
    // null, so At() may be called only while ok holds.
    if (!ok || !RIPIsSingleTileImage(&image) || !image.tiles || !image.tiles[0] || !image.tiles[0][0].data) {
      ok = false;
      return;
    }
    data = image.tiles[0][0].data;
    stride = image.tiles[0][0].bytes_per_row;
    pixel_bytes = int(image.bits_per_plane / 8);
  }
  // Checks no bounds: callers pass positions already cut to clip. The 64-bit operands keep y *
  // stride from overflowing on large images.
  std::uint8_t* At(std::int64_t x, std::int64_t y) const { return data + y * stride + x * pixel_bytes; }
};

}  // namespace

// The destination and, when the image has one, its alpha image: a pixel's alpha byte is 255
// without one.
struct CRIP24Bitmap::Frame {
  Block pixels;
  // Must stay declared before alpha, whose initialiser reads it: members are initialised in
  // declaration order.
  const _rimage* alpha_image;
  Block alpha;
  RRECT alpha_rect;

  // Without an alpha image, alpha is built on the sink's own image merely to have something to
  // refer to; it is marked unusable and Alpha() never reads it.
  explicit Frame(CRIP24Bitmap& sink)
      : pixels(sink.image_, Clip(sink), true),
        alpha_image(sink.image_.alpha),
        alpha(alpha_image ? *alpha_image : sink.image_, RRECT{}, alpha_image != nullptr),
        alpha_rect(sink.image_.alpha_rect) {
    // An alpha image smaller than its rectangle could be read past its end: paint nothing.
    if (alpha_image &&
        (!alpha.ok ||
         std::int64_t(alpha_image->width) < std::int64_t(alpha_rect.right) - alpha_rect.left + 1 ||
         std::int64_t(alpha_image->height) < std::int64_t(alpha_rect.top) - alpha_rect.bottom + 1)) {
      // The flushes test pixels.ok alone, so a bad alpha image has to be reported there. Edges are
      // inclusive: an alpha_rect from 10 to 19 needs a width of at least 10.
      pixels.ok = false;
    }
  }
  static RRECT Clip(const CRIP24Bitmap& sink) {
    RRECT r{};
    // In left, top, right, bottom order this is an empty rectangle: left 0 lies beyond right -1
    // and bottom 0 above top -1, so no position is inside it.
    if (!sink.ClipRect(r)) r = RRECT{0, -1, -1, 0};
    return r;
  }
  bool HasAlpha() const { return alpha_image != nullptr; }
  // Takes image coordinates and shifts them to the alpha image's own origin: with alpha_rect.left
  // at 10, x = 12 reads column 2.
  int Alpha(std::int64_t x, std::int64_t y) const {
    return alpha_image ? *alpha.At(x - alpha_rect.left, y - alpha_rect.bottom) : 255;
  }
  void Set(std::int64_t x, std::int64_t y, const std::uint8_t* bgr) const {
    std::memcpy(pixels.At(x, y), bgr, 3);
  }
  void Mix(std::int64_t x, std::int64_t y, const std::uint8_t* bgr, int w) const {
    std::uint8_t* p = pixels.At(x, y);
    for (int b = 0; b < 3; ++b) p[b] = Blend(p[b], bgr[b], w);
  }
  // A solid pixel under the alpha rule of the runs: left at 0, set at 255, else blended.
  void Solid(std::int64_t x, std::int64_t y, const std::uint8_t* bgr) const {
    const int a = Alpha(x, y);
    if (a == 255) {
      Set(x, y, bgr);
    } else if (a != 0) {
      Mix(x, y, bgr, a);
    }
  }
};

void CRIP24Bitmap::FlushCoveragePixels() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachPixelRecord(f.pixels.clip, Records(), count_, [&](const SINKRECORD& r) {
      const int cov = CoverageWeight(r.value);
      if (!f.HasAlpha()) {
        f.Mix(r.x, r.y, pattern_, cov);
      } else if (const int a = f.Alpha(r.x, r.y); a != 0) {
        // The shift divides by 256 and rounds down: weights 128 and 128 give 64, and 255 with 255
        // gives 254, not 255.
        f.Mix(r.x, r.y, pattern_, (cov * a) >> 8);
      }
    });
  }
  Clear();
}

void CRIP24Bitmap::FlushSolidPixels() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachPixelRecord(f.pixels.clip, Records(), count_, [&](const SINKRECORD& r) {
      if (!f.HasAlpha()) {
        f.Set(r.x, r.y, pattern_);
      } else if (const int a = f.Alpha(r.x, r.y); a != 0) {
        // Alpha 255 is blended at weight 255 here, where the runs copy the colour through Solid();
        // exchanging the two can change the painted bytes.
        f.Mix(r.x, r.y, pattern_, a);
      }
    });
  }
  Clear();
}

void CRIP24Bitmap::FlushSolidRuns() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachRowRun(f.pixels.clip, Records(), count_, [&](const SINKRECORD& r, std::int64_t x0, std::int64_t x1) {
      if (!f.HasAlpha()) {
        SetRun3(f.pixels.At(x0, r.y), x1 - x0 + 1, pattern_);
      } else {
        for (std::int64_t x = x0; x <= x1; ++x) f.Solid(x, r.y, pattern_);
      }
    });
  }
  Clear();
}

void CRIP24Bitmap::FlushCoverageRuns() {
  const Frame f(*this);
  if (f.pixels.ok) {
    // The colour held apart from the pixels, so that no store to them makes it read again.
    const std::uint8_t c0 = pattern_[0], c1 = pattern_[1], c2 = pattern_[2];
    // count_ counts COVERAGERUNs here and SINKRECORDs in the other flushes, so one batch must hold
    // a single kind.
    EachRowRun(f.pixels.clip, Runs(), count_, [&](const COVERAGERUN& r, std::int64_t x0, std::int64_t x1) {
      const bool full = r.coverage >= 255;
      const int cov = CoverageWeight(r.coverage);
      if (!f.HasAlpha()) {
        std::uint8_t* p = f.pixels.At(x0, r.y);
        if (full) {
          SetRun3(p, x1 - x0 + 1, pattern_);
          // Leaves the callback for this run only; the remaining runs are still painted.
          return;
        }
        for (std::uint8_t* end = p + 3 * (x1 - x0 + 1); p != end; p += 3) {
          p[0] = Blend(p[0], c0, cov + 1);
          p[1] = Blend(p[1], c1, cov + 1);
          p[2] = Blend(p[2], c2, cov + 1);
        }
        return;
      }
      for (std::int64_t x = x0; x <= x1; ++x) {
        // The added 1 makes up for dividing by 256: alpha 200 with cov 127 gives 200 * 128 >> 8 =
        // 100. Full coverage uses the alpha unchanged.
        if (const int a = f.Alpha(x, r.y); a != 0) f.Mix(x, r.y, pattern_, full ? a : (a * (cov + 1)) >> 8);
      }
    });
  }
  Clear();
}

void CRIP24Bitmap::FlushVerticalRuns() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachColumnRun(f.pixels.clip, Records(), count_,
                  [&](const SINKRECORD& r, std::int64_t y0, std::int64_t y1) {
                    for (std::int64_t y = y0; y <= y1; ++y) {
                      if (f.HasAlpha()) {
                        f.Solid(r.x, y, pattern_);
                      } else {
                        f.Set(r.x, y, pattern_);
                      }
                    }
                  });
  }
  Clear();
}

void CRIP24Bitmap::FlushPatternRuns() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachRowRun(f.pixels.clip, Records(), count_, [&](const SINKRECORD& r, std::int64_t x0, std::int64_t x1) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        // The pattern is placed by absolute position against url_origin_, so cutting a run at the
        // clip does not shift it. Partial alpha is skipped here, not blended.
        if (InUrlPattern(x, r.y, url_origin_.x, url_origin_.y) && f.Alpha(x, r.y) == 255)
          f.Set(x, r.y, pattern_);
      }
    });
  }
  Clear();
}

void CRIP24Bitmap::FlushColorPixels() {
  const Frame f(*this);
  if (f.pixels.ok) {
    EachPixelRecord(f.pixels.clip, Records(), count_, [&](const SINKRECORD& r) {
      std::uint8_t bytes[4];
      std::memcpy(bytes, &r.value, 4);
      // The value's first three bytes in memory order are the pixel; the fourth is dropped and the
      // alpha byte is not consulted.
      f.Set(r.x, r.y, bytes);
    });
  }
  Clear();
}

int CRIP24Bitmap::RectFill(const RRECT& rect) {
  RRECT clip{}, part{};
  RRECT ordered{};
  // Puts the edges in order first, so a rectangle given with swapped corners still intersects
  // properly. Nothing left to paint counts as success, 1.
  RIPMakeGoodRRect(&ordered, &rect);
  if (!ClipRect(clip) || !RIPIntersectRRect(&part, &ordered, &clip)) return 1;
  if (!image_.alpha) {
    CLR_COLORSPEC spec{};
    spec.model = kColorModelRgb;
    spec.format = kColorSpecFormat;
    std::memcpy(spec.components.bytes, pattern_, 3);
    return RIPFastSolidRect(nullptr, &image_, &part, &spec);
  }
  // The fill in one block ignores the alpha image: paint it here, row by row, as solid runs.
  const Frame f(*this);
  if (!f.pixels.ok) return 0;
  for (std::int64_t y = part.bottom; y <= part.top; ++y) {
    for (std::int64_t x = part.left; x <= part.right; ++x) f.Solid(x, y, pattern_);
  }
  return 1;
}

int CRIP24Bitmap::DottedLine(const POINT& a, const POINT& b) {
  RRECT clip{};
  if (!ClipRect(clip)) return 1;
  // Any difference in y makes the line vertical at a.x, and b.x is then ignored. A single point
  // falls to the horizontal case with length 1.
  if (a.y != b.y) {
    const std::int64_t x = a.x;
    std::int64_t lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (x < clip.left || x > clip.right || lo > clip.top || hi < clip.bottom) return 1;
    // Cutting before the call keeps the length within the clip: y from 10 to 4 under a clip of 6
    // to 20 becomes a start of 6 and a length of 5. DottedRun takes its phase from that start, so
    // the dots stay in place.
    lo = std::max<std::int64_t>(lo, clip.bottom);
    hi = std::min<std::int64_t>(hi, clip.top);
    return DottedRun(int(x), int(lo), int(hi - lo + 1), false);
  }
  const std::int64_t y = a.y;
  std::int64_t lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
  if (y < clip.bottom || y > clip.top || lo > clip.right || hi < clip.left) return 1;
  lo = std::max<std::int64_t>(lo, clip.left);
  hi = std::min<std::int64_t>(hi, clip.right);
  return DottedRun(int(lo), int(y), int(hi - lo + 1), true);
}

int CRIP24Bitmap::DottedRun(int x, int y, int length, bool horizontal) {
  const Frame f(*this);
  if (!f.pixels.ok) return 0;
  const std::int64_t phase = horizontal ? std::int64_t(x) - dotted_ref_.x : std::int64_t(y) - dotted_ref_.y;
  for (std::int64_t i = 0; i < length; ++i) {
    const std::int64_t px = horizontal ? x + i : x, py = horizontal ? y : y + i;
    // Skipped pixels still advance i, which keeps the dots beyond them in step. The test matters
    // when the run was not cut by DottedLine beforehand.
    if (!InsideRect(f.pixels.clip, px, py)) continue;
    if (DottedOn(phase, i) && f.Alpha(px, py) == 255) f.Set(px, py, pattern_);
  }
  return 1;
}

namespace {

// The soft-mask block under the image's clip rectangle.
Block MaskBlock(const _rimage& image) {
  // An empty clip rectangle makes the block unusable, so callers need only test ok.
  const bool usable = RIPIsRRectEmpty(&image.clip_rect) == 0;
  return Block(image, image.clip_rect, usable);
}

void SetRow(const Block& b, std::int64_t x0, std::int64_t x1, std::int64_t y, std::uint8_t value) {
  // Both ends are included and a mask pixel is one byte. x1 must not fall below x0 - 1, or the
  // negative length becomes a huge size.
  std::memset(b.At(x0, y), value, std::size_t(x1 - x0 + 1));
}

}  // namespace

void CRIPSoftMaskBitmap::FlushCoveragePixels() {
  const Block b = MaskBlock(image_);
  if (b.ok) {
    EachPixelRecord(b.clip, Records(), count_, [&](const SINKRECORD& r) {
      // Moves the byte part of the way to 255, so records on one pixel add up: weight 128 takes 0
      // to 127, and a second one takes 127 to 191.
      std::uint8_t* m = b.At(r.x, r.y);
      *m = std::uint8_t(*m + (((255 - *m) * CoverageWeight(r.value)) >> 8));
    });
  }
  Clear();
}

void CRIPSoftMaskBitmap::FlushSolidPixels() {
  const Block b = MaskBlock(image_);
  if (b.ok) EachPixelRecord(b.clip, Records(), count_, [&](const SINKRECORD& r) { *b.At(r.x, r.y) = 255; });
  Clear();
}

void CRIPSoftMaskBitmap::FlushSolidRuns() {
  const Block b = MaskBlock(image_);
  if (b.ok) {
    EachRowRun(b.clip, Records(), count_,
               [&](const SINKRECORD& r, std::int64_t x0, std::int64_t x1) { SetRow(b, x0, x1, r.y, 255); });
  }
  Clear();
}

// A run never lowers what an earlier edge set: the mask keeps the larger coverage.
void CRIPSoftMaskBitmap::FlushCoverageRuns() {
  const Block b = MaskBlock(image_);
  if (b.ok) {
    EachRowRun(b.clip, Runs(), count_, [&](const COVERAGERUN& r, std::int64_t x0, std::int64_t x1) {
      const auto cov = std::uint8_t(CoverageWeight(r.coverage));
      // Taking the maximum makes repeated runs harmless, unlike the accumulating pixel records:
      // 200 under a coverage of 120 stays 200.
      for (std::uint8_t *m = b.At(x0, r.y), *end = m + (x1 - x0 + 1); m != end; ++m) *m = std::max(*m, cov);
    });
  }
  Clear();
}

void CRIPSoftMaskBitmap::FlushVerticalRuns() {
  const Block b = MaskBlock(image_);
  if (b.ok) {
    EachColumnRun(b.clip, Records(), count_, [&](const SINKRECORD& r, std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y <= y1; ++y) *b.At(r.x, y) = 255;
    });
  }
  Clear();
}

int CRIPSoftMaskBitmap::RectFill(const RRECT& rect) {
  const Block b = MaskBlock(image_);
  RRECT ordered{}, part{};
  RIPMakeGoodRRect(&ordered, &rect);
  // An unusable block and an empty intersection both answer 1 with nothing written.
  if (!b.ok || !RIPIntersectRRect(&part, &ordered, &b.clip)) return 1;
  for (std::int64_t y = part.bottom; y <= part.top; ++y) SetRow(b, part.left, part.right, y, 255);
  return 1;
}

void CRIPCMYKBitmap::FlushColorPixels() {
  const Block b = MaskBlock(image_);
  if (b.ok) {
    // At() steps by the image's own pixel size while four bytes are copied, so the image must have
    // 32 bits a pixel.
    EachPixelRecord(b.clip, Records(), count_,
                    [&](const SINKRECORD& r) { std::memcpy(b.At(r.x, r.y), &r.value, 4); });
  }
  Clear();
}

}  // namespace rip
