/*
 * Copies a rectangle between an image's tiles and packed rows, converting the pixel type where the
 * two differ. Each direction settles on its row converters first, so a refused pair of types
 * returns before a tile walk starts. The walk then yields one piece per tile, and each row of a
 * piece is copied or converted at its own place in the packed rows. Positions are counted in bits,
 * because pixels may be narrower than a byte.
 */
#include "resample/read_converted.h"

#include <algorithm>
#include <cstring>

#include "color/row_converters.h"
#include "core/bit_row.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/palette.h"
#include "tiles/tile_walk.h"

namespace rip {

std::int32_t PackedBitsOf(IMAGETYPE type) noexcept {
  // These bits come from the type alone; the copies below compare them with the image's own planes
  // x bits_per_plane.
  const ImageTypeFacts* facts = FindImageType(type);
  return facts && facts->in_records ? facts->bits : 0;
}

namespace {

std::int32_t WriteRect(_rimage& image, const RRECT& rect, const PackedRows& in) {
  const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
  RowConverter convert = nullptr;
  if (image.type != in.type) {
    const std::optional<PixelFamily> s = BlitFamily(in.type), d = BlitFamily(image.type);
    // Only a one-step conversion is taken here; the detour through RGB exists in ReadRect alone.
    if (!s || !d || !(convert = FindBlitConversion(*s, *d).direct)) return kReadConversionFailed;
  } else if (bits != in.bits) {
    // Rows of the image's own type are copied bit for bit, so paletted indices must already refer
    // to the image's palette.
    return kReadConversionFailed;
  }
  ROWCONVERTSTATE state{};
  state.input_palette = in.palette;
  state.output_palette = image.palette;
  state.conversion_flag = 1;
  TileWalk walk(image, rect, kLockReadWrite);
  for (const TilePiece& piece : walk) {
    // A bit offset into the packed row. At 1 bit a pixel, a piece starting 13 columns into the
    // rectangle begins at byte 1, bit 5.
    const std::int64_t x0 = std::int64_t(piece.rect.left - rect.left) * in.bits;
    const auto count = std::uint32_t(piece.Width());
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      const std::uint8_t* from = in.data + (y - rect.bottom) * in.stride + x0 / 8;
      if (convert) {
        state.output_bit_offset = piece.BitOffset(piece.rect.left);
        convert(&state, count, piece.Row(y), from);
      } else if (bits % 8 == 0) {
        std::memcpy(piece.Row(y), from, std::size_t(count) * std::size_t(bits / 8));
      } else {
        CopyBitRow(piece.Row(y), piece.BitOffset(piece.rect.left), from, int(x0 % 8),
                   std::uint32_t(count * bits));
      }
    }
  }
  // Pieces copied before a lock failed stay written, so a failure can leave the rectangle partly
  // changed.
  return walk.Succeeded() ? kReadOk : kReadLockFailed;
}

std::int32_t ReadRect(_rimage& image, const RRECT& rect, const PackedRows& out) {
  const std::int64_t bits = std::int64_t(image.planes) * image.bits_per_plane;
  RowConverter first = nullptr, second = nullptr;
  const std::optional<PixelFamily> s = BlitFamily(image.type), d = BlitFamily(out.type);
  // Indices over another palette are colours to map, not numbers to copy.
  const bool same = (image.type == out.type &&
                     (image.type != kImagePaletted || PalettesEqual(image.palette, out.palette))) ||
                    (s == PixelFamily::kGray && d == PixelFamily::kGray);
  if (!same) {
    if (!s || !d) return kReadConversionFailed;
    first = FindBlitConversion(*s, *d).direct;
    if (!first) {  // through RGB
      first = FindBlitConversion(*s, PixelFamily::kRgb).direct;
      second = FindBlitConversion(PixelFamily::kRgb, *d).direct;
      if (!first || !second) return kReadConversionFailed;
    }
  }
  // Without a converter the bits are copied as they are, so both sides must have the same pixel
  // size, even for equal types.
  if (!first && bits != out.bits) return kReadConversionFailed;
  // Paletted sources read 8-bit indices; narrower ones are not read here.
  if (image.type == kImagePaletted && bits != 8 && first) return kReadConversionFailed;

  // The buffer below holds one chunk at 3 bytes a pixel. As 256 is a multiple of 8, each chunk of
  // a row starts at the same bit within its byte as the first.
  constexpr std::uint32_t kChunk = 256;
  std::uint8_t rgb[3 * kChunk];
  ROWCONVERTSTATE state{};
  state.input_palette = image.palette;
  state.output_palette = out.palette;
  state.conversion_flag = 1;
  TileWalk walk(image, rect, kLockRead);
  for (const TilePiece& piece : walk) {
    const std::int64_t x0 = piece.rect.left - rect.left;
    for (std::int32_t y = piece.rect.bottom; y <= piece.rect.top; ++y) {
      std::uint8_t* row = out.data + (y - rect.bottom) * out.stride;
      const std::uint8_t* from = piece.Row(y);
      if (!first) {
        if (bits % 8 == 0) {
          // Row(y) already points at the piece's left column, so only the packed side needs moving
          // by x0.
          std::memcpy(row + x0 * bits / 8, from, std::size_t(piece.Width()) * std::size_t(bits / 8));
        } else {
          CopyBitRow(row + x0 * bits / 8, int(x0 * bits % 8), from, piece.BitOffset(piece.rect.left),
                     std::uint32_t(std::int64_t(piece.Width()) * bits));
        }
        continue;
      }
      // In chunks so that a two-step conversion needs only a small buffer.
      for (std::int64_t done = 0; done < piece.Width(); done += kChunk) {
        const auto n = std::uint32_t(std::min<std::int64_t>(kChunk, piece.Width() - done));
        // Counted from Row(y): with a bit offset of 3 at 1 bit a pixel, the second chunk starts at
        // bit 259, which is byte 32, bit 3.
        const std::int64_t in_bits = (std::int64_t(piece.BitOffset(piece.rect.left)) + done * bits);
        const std::int64_t out_pos = (x0 + done) * out.bits;
        state.input_bit_offset = int(in_bits % 8);
        state.output_bit_offset = int(out_pos % 8);
        const std::uint8_t* in = from + in_bits / 8;
        std::uint8_t* to = row + out_pos / 8;
        if (second) {
          // The RGB buffer starts on a whole byte, so the offset on its side is 0 in both steps.
          // Separate copies keep the real input offset for the first step and the real output
          // offset for the second.
          ROWCONVERTSTATE to_rgb = state;
          to_rgb.output_bit_offset = 0;
          first(&to_rgb, n, rgb, in);
          ROWCONVERTSTATE from_rgb = state;
          from_rgb.input_bit_offset = 0;
          second(&from_rgb, n, to, rgb);
        } else {
          first(&state, n, to, in);
        }
      }
    }
  }
  return walk.Succeeded() ? kReadOk : kReadLockFailed;
}

}  // namespace

// A tile whose lock cannot find memory fails the copy, whichever way the failure comes.
std::int32_t ReadRectConverted(_rimage& image, const RRECT& rect, const PackedRows& out) noexcept {
  return Door(kReadLockFailed, [&] { return ReadRect(image, rect, out); });
}

std::int32_t WriteRectConverted(_rimage& image, const RRECT& rect, const PackedRows& in) noexcept {
  return Door(kReadLockFailed, [&] { return WriteRect(image, rect, in); });
}

}  // namespace rip
