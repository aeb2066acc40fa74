#include "raster/sinks/tiled_sinks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/simd/stream_stores.h"
#include "raster/sinks/flush_loops.h"
#include "rip/color.h"
#include "rip/draw.h"
#include "rip/tiles.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

using I64 = std::int64_t;

// What a tiled sink may write: its clip rectangle, cut to the image. False when empty.
bool WritableRect(const CRIPBitmap& sink, RRECT& out) {
  RRECT clip{};
  if (!sink.ClipRect(clip)) return false;
  const _rimage& image = sink.Image();
  const RRECT bounds{0, image.height - 1, image.width - 1, 0};
  return RIPIntersectRRect(&out, &clip, &bounds) != 0;
}

// The pixels of a flush. Runs keep the tiles of their tile row locked until the runs move to
// another tile row or the flush ends, so that the runs of one flush, lying in the rows of few
// tiles, lock each tile once; scattered pixels and columns go through a cursor.
class Pixels {
 public:
  Pixels(_rimage& image, int pixel_bytes)
      : image_(image), cursor_(image, kLockReadWrite), pixel_bytes_(pixel_bytes) {}
  ~Pixels() { ReleaseRow(); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  // Calls piece(p, x, n) for each part of the run [x0, x1] of row y that lies in one tile, p
  // the byte of pixel x; false when a tile cannot be locked.
  template <class Piece>
  bool Row(I64 x0, I64 x1, I64 y, Piece&& piece) {
    for (I64 x = x0; x <= x1;) {
      TILE* tile = RowTile(x, y);
      if (!tile) return false;
      const I64 n = std::min<I64>(x1 - x + 1, I64(tile->rect.right) - x + 1);
      piece(tile->data + (y - tile->rect.bottom) * I64(tile->bytes_per_row) +
                (x - tile->rect.left) * pixel_bytes_,
            x, n);
      x += n;
    }
    return true;
  }
  // The run [x0, x1] on each of the rows y .. y + rows - 1: where the run covers whole rows of
  // a tile whose rows lie end to end, its rows there are one piece, piece(p, x, n) with n the
  // pixels of all of them; elsewhere a piece a row, as Row.
  template <class Piece>
  bool Rows(I64 x0, I64 x1, I64 y, I64 rows, Piece&& piece) {
    const I64 last = y + rows - 1;
    for (I64 x = x0; x <= x1;) {
      I64 n = 0;
      for (I64 row = y; row <= last;) {
        TILE* tile = RowTile(x, row);
        if (!tile) return false;
        n = std::min<I64>(x1 - x + 1, I64(tile->rect.right) - x + 1);
        const bool whole_rows = x == tile->rect.left && n * pixel_bytes_ == I64(tile->bytes_per_row);
        const I64 here = whole_rows ? std::min<I64>(last, tile->rect.top) - row + 1 : 1;
        piece(tile->data + (row - tile->rect.bottom) * I64(tile->bytes_per_row) +
                  (x - tile->rect.left) * pixel_bytes_,
              x, n * here);
        row += here;
      }
      x += n;
    }
    return true;
  }
  // The same upwards over [y0, y1] of column x: piece(p, y, n, stride).
  template <class Piece>
  bool Column(I64 x, I64 y0, I64 y1, Piece&& piece) {
    for (I64 y = y0; y <= y1;) {
      std::uint8_t* p = cursor_.At(std::int32_t(x), std::int32_t(y));
      if (!p) return false;
      const TILE* tile = cursor_.Held();
      const I64 n = std::min<I64>(y1 - y + 1, I64(tile->rect.top) - y + 1);
      piece(p, y, n, I64(tile->bytes_per_row));
      y += n;
    }
    return true;
  }
  std::uint8_t* At(I64 x, I64 y) { return cursor_.At(std::int32_t(x), std::int32_t(y)); }

 private:
  static constexpr int kHeldColumns = 64;

  // The tile of (x, y), locked and held with the others of its tile row.
  TILE* RowTile(I64 x, I64 y) {
    TILE* tile = GetTileRecordAt(&image_, std::int32_t(x), std::int32_t(y));
    if (!tile) return nullptr;
    if (tile->rect.bottom != held_bottom_) {
      if (!ReleaseRow()) return nullptr;
      held_bottom_ = tile->rect.bottom;
    }
    TILE*& slot = held_[(tile->rect.left / std::max(image_.tile_width, 1)) % kHeldColumns];
    if (slot == tile) return tile;
    TILE* old = std::exchange(slot, nullptr);
    if (old && RIPUnlockTile(old) == 0) return nullptr;
    if (!LockTileWithMode(tile, kLockReadWrite)) return nullptr;
    slot = tile;
    return tile;
  }
  bool ReleaseRow() {
    bool ok = true;
    for (TILE*& tile : held_) {
      if (tile && RIPUnlockTile(tile) == 0) ok = false;
      tile = nullptr;
    }
    return ok;
  }

  _rimage& image_;
  PixelCursor cursor_;
  int pixel_bytes_;
  TILE* held_[kHeldColumns] = {};
  std::int32_t held_bottom_ = -1;
};

// The alpha bytes under an image's pixels, read through the alpha image's tiles under colour
// locks, so that a tile of one value is read as that value and never expanded.
class AlphaCursor {
 public:
  explicit AlphaCursor(const _rimage& image)
      : alpha_(image.alpha), dx_(image.alpha_rect.left), dy_(image.alpha_rect.bottom) {}
  ~AlphaCursor() { Release(); }
  AlphaCursor(const AlphaCursor&) = delete;
  AlphaCursor& operator=(const AlphaCursor&) = delete;

  bool Present() const { return alpha_ != nullptr; }
  // The alpha byte under image pixel (x, y): 255 without an alpha image, 0 outside it, and
  // -1 when its tile cannot be locked.
  int At(I64 x, I64 y) {
    if (!alpha_) return 255;
    const I64 ax = x - dx_, ay = y - dy_;
    if (!tile_ || !InsideRect(tile_->rect, ax, ay)) {
      if (const int moved = Move(ax, ay); moved <= 0) return moved;
    }
    if (solid_ >= 0) return solid_;
    return tile_->data[(ay - tile_->rect.bottom) * I64(tile_->bytes_per_row) + (ax - tile_->rect.left)];
  }
  bool Release() {
    if (!tile_) return true;
    TILE* tile = tile_;
    tile_ = nullptr;
    return RIPUnlockTile(tile) != 0;
  }

 private:
  // 1 when the tile of (ax, ay) is held, 0 when there is none, -1 when it cannot be locked.
  int Move(I64 ax, I64 ay) {
    if (!Release()) return -1;
    constexpr I64 kMax = std::numeric_limits<std::int32_t>::max();
    if (ax < 0 || ay < 0 || ax > kMax || ay > kMax) return 0;
    TILE* tile = GetTileRecordAt(alpha_, std::int32_t(ax), std::int32_t(ay));
    if (!tile) return 0;
    if (!LockTileWithMode(tile, kLockColorSpecRead)) return -1;
    tile_ = tile;
    const CLR_COLORSPEC* color = RIPGetTileColor(tile);
    solid_ = color ? color->components.bytes[0] : -1;
    return 1;
  }

  const _rimage* alpha_;
  I64 dx_, dy_;
  TILE* tile_ = nullptr;
  int solid_ = -1;
};

void Set3(std::uint8_t* p, const std::uint8_t* bgr) { std::memcpy(p, bgr, 3); }

void Mix3(std::uint8_t* p, const std::uint8_t* bgr, int w) {
  for (int b = 0; b < 3; ++b) p[b] = Blend(p[b], bgr[b], w);
}

// n pixels from p set to the colour past the caches: one by one up to a 16-byte boundary,
// then sixteen at a time streamed, then as SetRun3.
void StreamRun3(std::uint8_t* p, I64 n, const std::uint8_t* pattern) {
  I64 i = 0;
  for (; i < n && reinterpret_cast<std::uintptr_t>(p + 3 * i) % 16 != 0; ++i) Set3(p + 3 * i, pattern);
  std::uint8_t wide[48];
  for (int k = 0; k < 4; ++k) std::memcpy(wide + 12 * k, pattern, 12);
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 3; ++k) StreamStore16(p + 3 * i + 16 * k, wide + 16 * k);
  SetRun3(p + 3 * i, n - i, pattern);
}

// An image of this many bytes or more is far larger than the caches: its long runs are stored
// past them.
constexpr I64 kLeastStreamedImageBytes = I64{32} << 20;

// A solid pixel under its alpha byte: left at 0, set at 255, else blended by it.
void Solid3(std::uint8_t* p, const std::uint8_t* bgr, int a) {
  if (a == 255) {
    Set3(p, bgr);
  } else if (a > 0) {
    Mix3(p, bgr, a);
  }
}

}  // namespace

namespace {

// The flush loops of the tiled sinks, built on those of flush_loops.h: each locks the tiles
// under what it paints through one Pixels of the flush, and answers false on a failed lock.

// write(p, r) for each pixel record, p its pixel.
template <class Write>
bool WriteEachPixel(CRIPBitmap& sink, int pixel_bytes, const SINKRECORD* records, int count, Write&& write) {
  RRECT area{};
  if (!WritableRect(sink, area)) return true;
  Pixels pixels(sink.Image(), pixel_bytes);
  return EachPixelRecord(area, records, count, [&](const SINKRECORD& r) {
    std::uint8_t* p = pixels.At(r.x, r.y);
    if (p) write(p, r);
    return p != nullptr;
  });
}

// piece(p, r, n) for each part of a row run that lies in one tile, p its first pixel.
template <class Record, class Piece>
bool WriteEachRowRun(CRIPBitmap& sink, int pixel_bytes, const Record* records, int count, Piece&& piece) {
  RRECT area{};
  if (!WritableRect(sink, area)) return true;
  Pixels pixels(sink.Image(), pixel_bytes);
  return EachRowRun(area, records, count, [&](const Record& r, I64 x0, I64 x1) {
    return pixels.Row(x0, x1, r.y, [&](std::uint8_t* p, I64, I64 n) { piece(p, r, n); });
  });
}

// piece(p, r, n, stride) for each part of a column run that lies in one tile.
template <class Piece>
bool WriteEachColumnRun(CRIPBitmap& sink, int pixel_bytes, const SINKRECORD* records, int count,
                        Piece&& piece) {
  RRECT area{};
  if (!WritableRect(sink, area)) return true;
  Pixels pixels(sink.Image(), pixel_bytes);
  return EachColumnRun(area, records, count, [&](const SINKRECORD& r, I64 y0, I64 y1) {
    return pixels.Column(r.x, y0, y1,
                         [&](std::uint8_t* p, I64, I64 n, I64 stride) { piece(p, r, n, stride); });
  });
}

// The 24-bit flushes read the alpha image beside the pixels.

// paint(p, r, a) for each pixel record whose alpha byte a is above 0; a pixel under alpha 0
// is not locked.
template <class Paint>
bool PaintPixels24(CRIPBitmap& sink, const SINKRECORD* records, int count, Paint&& paint) {
  RRECT area{};
  if (!WritableRect(sink, area)) return true;
  Pixels pixels(sink.Image(), 3);
  AlphaCursor alpha(sink.Image());
  return EachPixelRecord(area, records, count, [&](const SINKRECORD& r) {
    const int a = alpha.At(r.x, r.y);
    if (a == 0) return true;
    std::uint8_t* p = a > 0 ? pixels.At(r.x, r.y) : nullptr;
    if (p) paint(p, r, a);
    return p != nullptr;
  });
}

// paint(r, x0, x1, alpha, pixels) for the part [x0, x1] of each row run.
template <class Record, class Paint>
bool PaintRuns24(CRIPBitmap& sink, const Record* records, int count, Paint&& paint) {
  RRECT area{};
  if (!WritableRect(sink, area)) return true;
  Pixels pixels(sink.Image(), 3);
  AlphaCursor alpha(sink.Image());
  return EachRowRun(area, records, count,
                    [&](const Record& r, I64 x0, I64 x1) { return paint(r, x0, x1, alpha, pixels); });
}

// Calls each(p, a) for every pixel of [x0, x1] on row y with its alpha byte a > 0; false on a
// failed lock.
template <class Each>
bool EachWithAlpha(Pixels& pixels, AlphaCursor& alpha, I64 x0, I64 x1, I64 y, Each&& each) {
  bool ok = true;
  const bool painted = pixels.Row(x0, x1, y, [&](std::uint8_t* p, I64 x, I64 n) {
    for (I64 i = 0; ok && i < n; ++i) {
      const int a = alpha.At(x + i, y);
      if (a < 0) ok = false;
      if (a > 0) each(p + 3 * i, a);
    }
  });
  return painted && ok;
}

}  // namespace

void CRIPTiled24Bitmap::FlushCoveragePixels() {
  const bool ok = PaintPixels24(*this, Records(), count_, [&](std::uint8_t* p, const SINKRECORD& r, int a) {
    Mix3(p, pattern_, image_.alpha ? (CoverageWeight(r.value) * a) >> 8 : CoverageWeight(r.value));
  });
  if (!ok) NoteFailure();
  Clear();
}

void CRIPTiled24Bitmap::FlushSolidPixels() {
  const bool ok = PaintPixels24(*this, Records(), count_, [&](std::uint8_t* p, const SINKRECORD&, int a) {
    if (image_.alpha) {
      Mix3(p, pattern_, a);
    } else {
      Set3(p, pattern_);
    }
  });
  if (!ok) NoteFailure();
  Clear();
}

void CRIPTiled24Bitmap::FlushColorPixels() {
  if (!WriteEachPixel(*this, 3, Records(), count_,
                      [](std::uint8_t* p, const SINKRECORD& r) { std::memcpy(p, &r.value, 3); })) {
    NoteFailure();
  }
  Clear();
}

void CRIPTiled24Bitmap::FlushSolidRuns() {
  const std::uint8_t* c = pattern_;
  RRECT area{};
  if (!image_.alpha && WritableRect(*this, area)) {
    // Runs of one colour may be painted in any order: a column of tiles at a time, so that
    // the rows written one after the other lie in one tile.
    const I64 tile_width = std::max(image_.tile_width, 1);
    I64 lo = area.right, hi = area.left;
    EachRowRun(area, Records(), count_,
               [&](const SINKRECORD&, I64 x0, I64 x1) { lo = std::min(lo, x0), hi = std::max(hi, x1); });
    Pixels pixels(image_, 3);
    bool ok = true;
    const bool streamed = I64(image_.width) * image_.height * 3 >= kLeastStreamedImageBytes;
    const auto set = [&](std::uint8_t* p, I64, I64 n) {
      if (streamed && n >= 64) {
        StreamRun3(p, n, c);
      } else {
        SetRun3(p, n, c);
      }
    };
    const SINKRECORD* records = Records();
    for (I64 left = lo / tile_width * tile_width; ok && left <= hi; left += tile_width) {
      // The part of record i in this column of tiles.
      const auto cut = [&](int i, I64& x0, I64& x1) {
        const SINKRECORD& r = records[i];
        if (!CutRowRun(area, r.x, r.y, RunLength(r), x0, x1)) return false;
        x0 = std::max(x0, left), x1 = std::min(x1, left + tile_width - 1);
        return x0 <= x1;
      };
      for (int i = 0; ok && i < count_;) {
        I64 x0, x1;
        if (!cut(i, x0, x1)) {
          ++i;
          continue;
        }
        // The same run on the rows just above, as a filled figure gives them, is painted with
        // this one: a tile's whole rows then take one store loop.
        int k = 1;
        for (I64 a, b; i + k < count_ && records[i + k].y == records[i].y + k && cut(i + k, a, b) &&
                       a == x0 && b == x1;)
          ++k;
        ok = pixels.Rows(x0, x1, records[i].y, k, set);
        i += k;
      }
    }
    if (streamed) StreamFence();
    if (!ok) NoteFailure();
    Clear();
    return;
  }
  const bool ok = PaintRuns24(
      *this, Records(), count_, [&](const SINKRECORD& r, I64 x0, I64 x1, AlphaCursor& alpha, Pixels& pixels) {
        return EachWithAlpha(pixels, alpha, x0, x1, r.y, [&](std::uint8_t* p, int a) { Solid3(p, c, a); });
      });
  if (!ok) NoteFailure();
  Clear();
}

void CRIPTiled24Bitmap::FlushCoverageRuns() {
  const std::uint8_t* c = pattern_;
  const bool ok = PaintRuns24(
      *this, Runs(), count_, [&](const COVERAGERUN& r, I64 x0, I64 x1, AlphaCursor& alpha, Pixels& pixels) {
        const bool full = r.coverage >= 255;
        const int cov = CoverageWeight(r.coverage);
        if (!alpha.Present()) {
          return pixels.Row(x0, x1, r.y, [&](std::uint8_t* p, I64, I64 n) {
            if (full) {
              SetRun3(p, n, c);
            } else {
              for (I64 i = 0; i < n; ++i) Mix3(p + 3 * i, c, cov + 1);
            }
          });
        }
        return EachWithAlpha(pixels, alpha, x0, x1, r.y,
                             [&](std::uint8_t* p, int a) { Mix3(p, c, full ? a : (a * (cov + 1)) >> 8); });
      });
  if (!ok) NoteFailure();
  Clear();
}

void CRIPTiled24Bitmap::FlushPatternRuns() {
  const std::uint8_t* c = pattern_;
  const POINT origin = url_origin_;
  const bool ok = PaintRuns24(
      *this, Records(), count_, [&](const SINKRECORD& r, I64 x0, I64 x1, AlphaCursor& alpha, Pixels& pixels) {
        bool locked = true;
        const bool painted = pixels.Row(x0, x1, r.y, [&](std::uint8_t* p, I64 x, I64 n) {
          for (I64 i = 0; locked && i < n; ++i) {
            if (!InUrlPattern(x + i, r.y, origin.x, origin.y)) continue;
            const int a = alpha.At(x + i, r.y);
            if (a < 0) locked = false;
            if (a == 255) Set3(p + 3 * i, c);
          }
        });
        return painted && locked;
      });
  if (!ok) NoteFailure();
  Clear();
}

void CRIPTiled24Bitmap::FlushVerticalRuns() {
  RRECT area{};
  if (WritableRect(*this, area)) {
    Pixels pixels(image_, 3);
    AlphaCursor alpha(image_);
    const bool ok = EachColumnRun(area, Records(), count_, [&](const SINKRECORD& r, I64 y0, I64 y1) {
      bool locked = true;
      const bool painted = pixels.Column(r.x, y0, y1, [&](std::uint8_t* p, I64 y, I64 n, I64 stride) {
        for (I64 j = 0; locked && j < n; ++j) {
          const int a = alpha.At(r.x, y + j);
          if (a < 0) locked = false;
          Solid3(p + j * stride, pattern_, std::max(a, 0));
        }
      });
      return painted && locked;
    });
    if (!ok) NoteFailure();
  }
  Clear();
}

int CRIPTiled24Bitmap::RectFill(const RRECT& rect) {
  if (!image_.alpha) return CRIP24Bitmap::RectFill(rect);
  // The fill of the tile store ignores the alpha image: paint the rows here as solid runs.
  RRECT area{}, ordered{}, part{};
  RIPMakeGoodRRect(&ordered, &rect);
  if (!WritableRect(*this, area) || !RIPIntersectRRect(&part, &ordered, &area)) return 1;
  Pixels pixels(image_, 3);
  AlphaCursor alpha(image_);
  for (I64 y = part.bottom; y <= part.top; ++y) {
    if (!EachWithAlpha(pixels, alpha, part.left, part.right, y,
                       [&](std::uint8_t* p, int a) { Solid3(p, pattern_, a); })) {
      NoteFailure();
      return 0;
    }
  }
  return 1;
}

int CRIPTiled24Bitmap::DottedRun(int x, int y, int length, bool horizontal) {
  RRECT area{};
  if (!WritableRect(*this, area)) return 1;
  const I64 phase = horizontal ? I64(x) - dotted_ref_.x : I64(y) - dotted_ref_.y;
  Pixels pixels(image_, 3);
  AlphaCursor alpha(image_);
  bool locked = true;
  const auto dot = [&](std::uint8_t* p, I64 i, I64 px, I64 py) {
    if (!DottedOn(phase, i)) return;
    const int a = alpha.At(px, py);
    if (a < 0) locked = false;
    if (a == 255) Set3(p, pattern_);
  };
  bool painted = true;
  if (horizontal) {
    I64 x0, x1;
    if (CutRowRun(area, x, y, length, x0, x1)) {
      painted = pixels.Row(x0, x1, y, [&](std::uint8_t* p, I64 px, I64 n) {
        for (I64 i = 0; locked && i < n; ++i) dot(p + 3 * i, px + i - x, px + i, y);
      });
    }
  } else {
    I64 y0, y1;
    if (CutColumnRun(area, x, y, length, y0, y1)) {
      painted = pixels.Column(x, y0, y1, [&](std::uint8_t* p, I64 py, I64 n, I64 stride) {
        for (I64 j = 0; locked && j < n; ++j) dot(p + j * stride, py + j - y, x, py + j);
      });
    }
  }
  if (painted && locked) return 1;
  NoteFailure();
  return 0;
}

// Soft masks in tiles.

void CRIPTiledSoftMaskBitmap::FlushCoveragePixels() {
  if (!WriteEachPixel(*this, 1, Records(), count_, [](std::uint8_t* m, const SINKRECORD& r) {
        *m = std::uint8_t(*m + (((255 - *m) * CoverageWeight(r.value)) >> 8));
      })) {
    NoteFailure();
  }
  Clear();
}

void CRIPTiledSoftMaskBitmap::FlushSolidPixels() {
  if (!WriteEachPixel(*this, 1, Records(), count_, [](std::uint8_t* m, const SINKRECORD&) { *m = 255; })) {
    NoteFailure();
  }
  Clear();
}

void CRIPTiledSoftMaskBitmap::FlushSolidRuns() {
  if (!WriteEachRowRun(*this, 1, Records(), count_, [](std::uint8_t* p, const SINKRECORD&, I64 n) {
        std::memset(p, 255, std::size_t(n));
      })) {
    NoteFailure();
  }
  Clear();
}

// A run never lowers what an earlier edge set: the mask keeps the larger coverage.
void CRIPTiledSoftMaskBitmap::FlushCoverageRuns() {
  if (!WriteEachRowRun(*this, 1, Runs(), count_, [](std::uint8_t* p, const COVERAGERUN& r, I64 n) {
        const auto cov = std::uint8_t(CoverageWeight(r.coverage));
        for (I64 k = 0; k < n; ++k) p[k] = std::max(p[k], cov);
      })) {
    NoteFailure();
  }
  Clear();
}

void CRIPTiledSoftMaskBitmap::FlushVerticalRuns() {
  if (!WriteEachColumnRun(*this, 1, Records(), count_,
                          [](std::uint8_t* p, const SINKRECORD&, I64 n, I64 stride) {
                            for (I64 j = 0; j < n; ++j) p[j * stride] = 255;
                          })) {
    NoteFailure();
  }
  Clear();
}

int CRIPTiledSoftMaskBitmap::RectFill(const RRECT& rect) {
  RRECT area{}, ordered{}, part{};
  RIPMakeGoodRRect(&ordered, &rect);
  if (!WritableRect(*this, area) || !RIPIntersectRRect(&part, &ordered, &area)) return 1;
  CLR_COLORSPEC full{};
  full.model = kColorModelGray;
  full.format = kColorSpecFormat;
  full.components.bytes[0] = 255;
  return RIPFastSolidRect(nullptr, &image_, &part, &full);
}

void CRIPTiledCMYKBitmap::FlushColorPixels() {
  if (!WriteEachPixel(*this, 4, Records(), count_,
                      [](std::uint8_t* p, const SINKRECORD& r) { std::memcpy(p, &r.value, 4); })) {
    NoteFailure();
  }
  Clear();
}

}  // namespace rip
