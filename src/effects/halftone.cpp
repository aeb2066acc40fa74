// Halftone screening of a grey image into a 1-bit image through a turned threshold cell; a
// large one as runs of the destination's tile rows, one task each.
#include <cmath>
#include <vector>

#include "core/bit_row.h"
#include "core/block_clip.h"
#include "core/door.h"
#include "core/saturate.h"
#include "core/task_split.h"
#include "effects/halftone_cell.h"
#include "rip/effects.h"
#include "rip/pixels.h"
#include "rip/tasks.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

constexpr std::int64_t kOne = 16384;  // the screen position's fixed-point unit

// Where the cell lies under destination pixel (x, y): the cell's column u and row v, in
// fixed point, both taken from the pixel's own coordinates so that every piece of the
// destination meets the screen where any other walk would.
class ScreenPosition {
 public:
  ScreenPosition(std::int32_t angle, std::int32_t side) : wrap_(side * kOne) {
    const double a = angle * 3.14159265 * 0.005555555555555556;
    cos_ = TruncToInt(double(kOne) * std::cos(a));
    sin_ = TruncToInt(-double(kOne) * std::sin(a));
  }
  void Start(std::int32_t x, std::int32_t y) {
    u_ = Wrap(std::int64_t{x} * cos_ - std::int64_t{y} * sin_);
    v_ = Wrap(std::int64_t{x} * sin_ + std::int64_t{y} * cos_);
  }
  void Next() {
    u_ = Step(u_ + cos_);
    v_ = Step(v_ + sin_);
  }
  // Whether the fixed-point steps leave the cell square to the grid: no turn at all.
  bool Unturned() const { return cos_ == kOne && sin_ == 0; }
  std::int32_t Row() const { return std::int32_t(v_ / kOne); }
  std::int32_t Column() const { return std::int32_t(u_ / kOne); }

 private:
  std::int64_t Wrap(std::int64_t value) const {
    const std::int64_t r = value % wrap_;
    return r < 0 ? r + wrap_ : r;
  }
  std::int64_t Step(std::int64_t value) const {
    if (value < 0) return value + wrap_;
    if (value >= wrap_) return value - wrap_;
    return value;
  }
  std::int64_t wrap_;
  std::int64_t cos_ = kOne, sin_ = 0;
  std::int64_t u_ = 0, v_ = 0;
};

struct Screen {
  const HalftoneCell& cell;
  ScreenPosition origin;  // the turn, worked out once a call
  bool unturned;          // the cell's rows lie along the destination's rows
};

// Packs `width` results of above(i) into bits from the top bit of `out` on.
template <class Above>
void PackBits(std::uint8_t* out, std::int32_t width, Above&& above) {
  std::int32_t i = 0;
  for (; i + 8 <= width; i += 8) {
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte = byte << 1 | unsigned(above(i + b));
    out[i >> 3] = std::uint8_t(byte);
  }
  if (i < width) {
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte = byte << 1 | unsigned(i + b < width && above(i + b));
    out[i >> 3] = std::uint8_t(byte);
  }
}

// One row of `width` pixels from destination pixel (x, y) into `packed`: a bit is set where
// the grey is above the threshold under it. `grey` is null for a solid source of value `solid`.
void ScreenRow(const Screen& screen, std::uint8_t* packed, const std::uint8_t* grey, std::uint8_t solid,
               std::int32_t x, std::int32_t y, std::int32_t width) {
  const HalftoneCell& cell = screen.cell;
  const auto value = [&](std::int32_t i) { return grey ? grey[i] : solid; };
  if (screen.unturned) {
    // The row of the cell stays; its column steps one a pixel.
    const std::int32_t side = cell.side;
    const std::uint8_t* thresholds =
        &cell.thresholds[std::size_t((y % side + side) % side) * std::size_t(side)];
    std::int32_t column = (x % side + side) % side;
    PackBits(packed, width, [&](std::int32_t i) {
      const bool above = value(i) > thresholds[column];
      column = column + 1 == side ? 0 : column + 1;
      return above;
    });
    return;
  }
  ScreenPosition at = screen.origin;
  at.Start(x, y);
  PackBits(packed, width, [&](std::int32_t i) {
    const bool above = value(i) > cell.At(at.Row(), at.Column());
    at.Next();
    return above;
  });
}

bool ScreenInto(_rimage& dst, _rimage& src, const ClippedPair& clip, const Screen& screen) {
  const std::int32_t shift_x = clip.src_x - clip.dst.left, shift_y = clip.src_y - clip.dst.bottom;
  std::vector<std::uint8_t> packed(std::size_t(clip.dst.right - clip.dst.left + 1) / 8 + 2);
  return WalkTilePairs(dst, clip.dst, kLockReadWrite, src, shift_x, shift_y,
                       [&](const TilePiece& dst_piece, const TilePiece& src_piece) {
                         const std::int32_t left = src_piece.rect.left - shift_x;
                         const std::int32_t width = src_piece.Width();
                         std::uint8_t solid[8] = {};
                         const CLR_COLORSPEC* color = RIPGetTileColor(src_piece.tile);
                         if (color != nullptr) RIPGetPixelFromColorSpec(solid, color);
                         for (std::int32_t y = src_piece.rect.bottom; y <= src_piece.rect.top; ++y) {
                           const std::int32_t dst_y = y - shift_y;
                           ScreenRow(screen, packed.data(), color ? nullptr : src_piece.Row(y), solid[0],
                                     left, dst_y, width);
                           CopyBitRow(dst_piece.At(left, dst_y), dst_piece.BitOffset(left), packed.data(), 0,
                                      std::uint32_t(width));
                         }
                         return true;
                       });
}

// Below this many pixels a piece is not worth a thread.
constexpr std::int64_t kLeastPiecePixels = 1 << 17;

struct ScreenCall {
  _rimage* dst;
  _rimage* src;
  ClippedPair clip;
  Screen screen;
};

// One run of the destination's rows: the screen's place comes from each pixel's own
// coordinates, so a run meets its neighbours as one walk would.
bool ScreenRows(void* context, const RRECT& rows, _tag_RS&) {
  const ScreenCall& call = *static_cast<const ScreenCall*>(context);
  ClippedPair part = call.clip;
  part.dst = rows;
  part.src_y = std::int32_t(call.clip.src_y + (std::int64_t(rows.bottom) - call.clip.dst.bottom));
  return ScreenInto(*call.dst, *call.src, part, call.screen);
}

bool Halftone(_rimage& dst, _rimage& src, const ClippedPair& clip, const Screen& screen) {
  ScreenCall call{&dst, &src, clip, screen};
  if (const std::int32_t status = RunRowPieces(dst, clip.dst, kLeastPiecePixels, nullptr, ScreenRows, &call);
      status != kTaskNoPool)
    return status == kTaskOk;
  return ScreenInto(dst, src, clip, screen);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPSetBWFromGrayWithHalftone(_rimage* destination, int32_t dx, int32_t dy,
                                                        _rimage* source, int32_t sx, int32_t sy,
                                                        int32_t width, int32_t height, HALFTONESCREEN screen,
                                                        int32_t angle_degrees, int32_t cell_size) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (destination == nullptr || source == nullptr || destination->type != kImageBlackWhite1 ||
        source->type != kImageGray8) {
      return 0;
    }
    const rip::HalftoneCell cell = rip::BuildHalftoneCell(screen, cell_size);
    if (cell.side == 0) return 0;
    rip::ClippedPair clip;
    if (!rip::ClipToBoth(*destination, dx, dy, *source, sx, sy, width, height, clip)) return 1;
    const rip::ScreenPosition origin(angle_degrees, cell.side);
    return rip::Halftone(*destination, *source, clip, {cell, origin, origin.Unturned()}) ? 1 : 0;
  });
}
