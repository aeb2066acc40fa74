#include "display/tile_roads.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/lane_rows.h"
#include "effects/tint.h"
#include "rip/color_info.h"
#include "rip/image.h"
#include "tiles/tile_walk.h"

namespace rip::display {
namespace {

// Whether one of `count` bytes is above `bound`. Kept apart so that the compiler gives it its
// vector loop, which it does not inside the walk.
[[gnu::noinline]] bool AnyAbove(const std::uint8_t* bytes, std::int32_t count, std::uint8_t bound) {
  std::uint8_t above = 0;
  for (std::int32_t i = 0; i < count; ++i) above |= static_cast<std::uint8_t>(bytes[i] > bound);
  return above != 0;
}

// Whether an 8-bit or 1-bit bitmap of the plan's colour table shows its own indices on a device
// of its depth: its table is where the device's own starts, entry for entry, and is not empty.
bool KeepsIndices(const RDEVICE& device, const BandPlan& plan, const BitmapInfoHeader& header) {
  if ((plan.output_bits != 8 && plan.output_bits != 1) ||
      device.depth != static_cast<std::int32_t>(plan.output_bits) || header.colors_used < 1 ||
      header.colors_used > device.table.size()) {
    return false;
  }
  const auto* table = reinterpret_cast<const RgbQuad*>(&header + 1);
  for (std::uint32_t i = 0; i < header.colors_used; ++i) {
    if (!(device.table[i] == Bgr{table[i].blue, table[i].green, table[i].red})) return false;
  }
  return true;
}

// The reduction of the road from the tiles, chosen once a call: the lanes where they serve, else
// the row kernel; straight into the surface when the device keeps the bitmap's indices.
struct TileReduction {
  const Call& call;
  const BandPlan& plan;
  bool straight;
  std::uint8_t colors, black;  // the highest index the device shows, and what it shows past it
  LaneRows lanes;
  bool in_lanes = false;

  // `h` rows of `piece` from its row `bottom` up, whose lowest row shows at device row `low` from
  // column x: into the surface, or into `strip` (rows `stride` apart, the lowest first).
  bool Strip(const TilePiece& piece, std::int32_t bottom, std::int32_t h, std::int32_t x, std::int32_t low,
             std::uint8_t* strip, std::int32_t stride);
};

bool TileReduction::Strip(const TilePiece& piece, std::int32_t bottom, std::int32_t h, std::int32_t x,
                          std::int32_t low, std::uint8_t* strip, std::int32_t stride) {
  const RRECT& d = call.destination;
  const bool bits = plan.output_bits == 1;
  const std::int32_t w = piece.Width();
  // The surface row that shows the strip's row r, where the piece's pixels start.
  const auto surface_row = [&](std::int32_t r) {
    return call.device.surface.data() + std::size_t(low - r) * std::size_t(call.device.stride) +
           (bits ? x / 8 : x);
  };
  if (in_lanes) {
    // Row by row from the strip's lowest, so the surface is walked upwards.
    for (std::int32_t r = 0; r < h; ++r) {
      std::uint8_t* row = straight ? surface_row(r) : strip + std::size_t(r) * std::size_t(stride);
      lanes.Row(piece.Row(bottom + r), w, row, straight && bits ? x % 8 : 0, x - d.left, low - r - d.bottom);
    }
    return true;
  }
  const auto tile_stride = static_cast<std::int32_t>(piece.tile->bytes_per_row);
  if (!straight) {
    return plan.kernel({nullptr, call.record.dither_render_mode, nullptr, w, h, strip, stride,
                        call.record.palette, 0, piece.Row(bottom), tile_stride, nullptr, x - d.left,
                        low - d.bottom});
  }
  if (bits) {
    // The whole strip in one call, upwards on the surface; one-bit rows are laid from the pixel's
    // own bit, and the kernel leaves the bits beside them.
    return plan.kernel({nullptr, call.record.dither_render_mode, nullptr, w, h, surface_row(0),
                        -call.device.stride, call.record.palette, x % 8, piece.Row(bottom), tile_stride,
                        nullptr, x - d.left, low - d.bottom});
  }
  // Row by row from the strip's lowest, so that each row is still in the cache when its indices
  // are checked against the table.
  for (std::int32_t r = 0; r < h; ++r) {
    std::uint8_t* row = surface_row(r);
    if (!plan.kernel({nullptr, call.record.dither_render_mode, nullptr, w, 1, row, stride,
                      call.record.palette, 0, piece.Row(bottom + r), 0, nullptr, x - d.left,
                      low - r - d.bottom})) {
      return false;
    }
    if (colors != 255 && AnyAbove(row, w, colors)) {
      for (std::int32_t i = 0; i < w; ++i) row[i] = row[i] > colors ? black : row[i];
    }
  }
  return true;
}

}  // namespace

bool StraightFromTiles(const Call& call) {
  const RRECT& s = call.source;
  const RRECT& d = call.destination;
  const _RDISPLAY& record = call.record;
  const bool one_to_one = s.right - s.left == d.right - d.left && s.top - s.bottom == d.bottom - d.top;
  const bool inside =
      s.left >= 0 && s.bottom >= 0 && s.right < RIPGetWidth(call.image) && s.top < RIPGetHeight(call.image);
  const bool direct =
      record.depth == 24 || record.depth == 32 || (record.depth == 16 && RIPGetRenderMode(&record) == 1);
  return (!call.info || !call.info->IsDisplayTransformActive()) &&
         RIPGetImageType(call.image) == kImageRgb24 && one_to_one && inside && direct && !call.alpha &&
         ChannelMaskCoversAll(*call.image, record.channel_mask);
}

std::int32_t DrawTiles(const Call& call, const RRECT& visible) {
  const RRECT& d = call.destination;
  const RRECT& s = call.source;
  // Device pixel (u, v) shows image pixel (s.left + u - d.left, s.top - (v - d.top)).
  const RRECT area{s.left + visible.left - d.left, s.top - (visible.top - d.top),
                   s.left + visible.right - d.left, s.top - (visible.bottom - d.top)};
  const std::uint32_t rop = DeviceRop(call.rs);
  std::int32_t answer = 0;
  TileWalk walk(*call.image, area, kLockRead);
  for (const TilePiece& piece : walk) {
    const TILE& tile = *piece.tile;
    // The whole tile is the bitmap: its rows are the tile's rows, so its width is what the
    // tile's row stride holds.
    BitmapInfoHeader header{};
    header.size = sizeof header;
    header.width = static_cast<std::int32_t>(tile.bytes_per_row / 3);
    header.height = tile.rect.top - tile.rect.bottom + 1;
    header.planes = 1;
    header.bit_count = 24;
    header.image_size = tile.bytes_per_row * static_cast<std::uint32_t>(header.height);
    const RRECT& part = piece.rect;
    const std::int32_t x = visible.left + part.left - area.left, y = visible.top + area.top - part.top;
    const std::int32_t sx = part.left - tile.rect.left, sy = part.bottom - tile.rect.bottom;
    answer = rop == kSrcCopy ? SetDIBitsToDevice(call.device, x, y, piece.Width(), piece.Height(), sx, sy, 0,
                                                 header.height, tile.data, &header)
                             : StretchDIBits(call.device, x, y, piece.Width(), piece.Height(), sx, sy,
                                             piece.Width(), piece.Height(), tile.data, &header, rop);
    if (!answer) break;
  }
  return walk.Succeeded() ? answer : 0;
}

bool DitheredFromTiles(const Call& call, const BandPlan& plan, const RRECT& visible, std::int64_t budget) {
  const RRECT& s = call.source;
  const RRECT& d = call.destination;
  const bool one_to_one = s.right - s.left == d.right - d.left && s.top - s.bottom == d.bottom - d.top;
  const bool inside =
      s.left >= 0 && s.bottom >= 0 && s.right < RIPGetWidth(call.image) && s.top < RIPGetHeight(call.image);
  return (!call.info || !call.info->IsDisplayTransformActive()) &&
         RIPGetImageType(call.image) == kImageRgb24 && plan.band_type == kImageRgb24 && !plan.working &&
         plan.kernel && !plan.diffuses && !plan.kernel_in_place && one_to_one && inside && !call.alpha &&
         ChannelMaskCoversAll(*call.image, call.record.channel_mask) &&
         RowBytes(plan.output_bits, visible.right - visible.left + 1) <= budget;
}

std::int32_t DitherTiles(const Call& call, const BandPlan& plan, const RRECT& visible, std::int64_t budget) {
  const RRECT& d = call.destination;
  const RRECT& s = call.source;
  const RRECT area{s.left + visible.left - d.left, s.top - (visible.top - d.top),
                   s.left + visible.right - d.left, s.top - (visible.bottom - d.top)};
  const std::int32_t vw = visible.right - visible.left + 1;
  const std::int64_t widest = RowBytes(plan.output_bits, vw);
  const auto strip_rows = static_cast<std::int32_t>(
      std::min<std::int64_t>(budget / widest, std::int64_t{area.top} - area.bottom + 1));
  std::vector<std::uint8_t> info;
  if (!MakeBitmapInfo(call.record, plan, call.info, vw, strip_rows, info)) return 0;
  auto* header = reinterpret_cast<BitmapInfoHeader*>(info.data());
  const std::uint32_t rop = DeviceRop(call.rs);
  const bool straight = rop == kSrcCopy && KeepsIndices(call.device, plan, *header);
  std::vector<std::uint8_t> strip(straight ? 0 : static_cast<std::size_t>(widest * strip_rows));
  // Indices past the colour table show black, as the device shows them from a bitmap.
  TileReduction reduce{call,
                       plan,
                       straight,
                       static_cast<std::uint8_t>(header->colors_used - 1),
                       static_cast<std::uint8_t>(DeviceValueOf(call.device, {})),
                       {}};
  reduce.in_lanes = reduce.lanes.Take(plan, call.record, straight ? reduce.colors : 255);
  std::int32_t answer = 0;
  TileWalk walk(*call.image, area, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int32_t w = piece.Width();
    const auto out_stride = static_cast<std::int32_t>(RowBytes(plan.output_bits, w));
    const std::int32_t x = visible.left + piece.rect.left - area.left;
    // Strips from the piece's lowest row up: each one's lowest row is its bitmap's first.
    for (std::int32_t bottom = piece.rect.bottom; bottom <= piece.rect.top; bottom += strip_rows) {
      const std::int32_t h = std::min(strip_rows, piece.rect.top - bottom + 1);
      const std::int32_t y = visible.top + area.top - (bottom + h - 1);
      if (!reduce.Strip(piece, bottom, h, x, y + h - 1, strip.data(), out_stride)) return 0;
      if (straight) {
        answer = h;
        continue;
      }
      header->width = w;
      header->height = h;
      header->image_size = static_cast<std::uint32_t>(out_stride) * static_cast<std::uint32_t>(h);
      answer = rop == kSrcCopy
                   ? SetDIBitsToDevice(call.device, x, y, w, h, 0, 0, 0, h, strip.data(), header)
                   : StretchDIBits(call.device, x, y, w, h, 0, 0, w, h, strip.data(), header, rop);
      if (!answer) return 0;
    }
  }
  return walk.Succeeded() ? answer : 0;
}

}  // namespace rip::display
