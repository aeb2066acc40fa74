// The reductions into 1-bit and paletted images, chosen by the render type: a threshold or the
// nearest entry (render type 1), or an ordered dither through a dither render mode made for the
// piece. Error diffusion never comes here: the conversion entry runs it over whole rows.
#include "convert/reductions.h"

#include <array>
#include <memory>
#include <vector>

#include "color/channel_converters.h"
#include "color/converter_args.h"
#include "color/converter_frame.h"
#include "color/dither_render_mode.h"
#include "color/dither_row_kernels.h"
#include "color/row_formats.h"
#include "core/bit_row.h"
#include "core/palette.h"
#include "core/palette_lookup.h"
#include "core/tables.h"
#include "rip/image.h"
#include "rip/tiles.h"

namespace rip {
namespace {

// Lets the smart pointer in RunKernel destroy the mode on each way out, including after a kernel
// that fails.
struct ModeDeleter {
  void operator()(DITHERRENDERMODE* mode) const { DestroyDitherRenderMode(mode); }
};

// Without a render state the type is threshold, so the dither branches of the conversions below
// are reached only when there is one.
RENDERTYPE TypeOf(const _tag_RS* rs) { return rs == nullptr ? kRenderTypeThreshold : rs->render_type; }

// The kernel's rows over the data of a piece's two sides, at the destination's position; the
// render state, mode and error row are filled in when the kernel runs.
DitherRows RowsOf(const ConvertPiece& p, RPALETTE* dst_palette, std::int32_t bit_offset) {
  // The null after the source stride is the source palette: the callers of this helper read RGB or
  // grey pixels, which have none. Conversions from indices build their rows themselves and fill it
  // in.
  return DitherRows{nullptr,     nullptr,    nullptr,    p.width,      p.height, p.dst.data, p.dst.stride,
                    dst_palette, bit_offset, p.src.data, p.src.stride, nullptr,  p.dst.x,    p.dst.y};
}

// Makes the render mode for the rows, runs the kernel over them, frees the mode.
bool RunKernel(DitherRowKernel kernel, std::int32_t mode, std::int32_t kind, _tag_RS* rs, DitherRows rows) {
  // The mode is made for the destination palette, null for 1-bit output; callers pass kind 0 for
  // bits and 1 for paletted images. Without a render state the intensity is 100.
  const std::unique_ptr<DITHERRENDERMODE, ModeDeleter> object(
      CreateDitherRenderMode(mode, rows.dst_palette, kind, rs == nullptr ? 100 : rs->dither_intensity));
  if (object == nullptr) return false;
  // `rows` is a copy, so filling it in leaves the caller's description as it was. The mode pointer
  // is borrowed and holds only until this function returns.
  rows.rs = rs;
  rows.mode = object.get();
  return kernel(rows);
}

// The kernels count their rows upwards from the row at `y` and an image's rows count the other
// way, so the 1-bit ones take a piece from its last row down: each pixel then meets the matrix at
// its own row, however the image is cut into pieces.
DitherRows LastRowFirst(DitherRows rows) {
  // An empty piece has no last row; going on would move the pointers one row before the data.
  if (rows.rows < 1) return rows;
  const std::int32_t last = rows.rows - 1;
  // With 5 rows, a stride of 64 and y = 10, the pointer moves on 256 bytes, the stride becomes -64
  // and y becomes 14. The kernel's first row is then the piece's last one. Source and destination
  // must turn together, or the picture would come out flipped.
  rows.dst += std::ptrdiff_t{last} * rows.dst_stride;
  rows.src += std::ptrdiff_t{last} * rows.src_stride;
  rows.dst_stride = -rows.dst_stride;
  rows.src_stride = -rows.src_stride;
  rows.y += last;
  return rows;
}

// The 1-bit ordered matrix of a render type: the 8 x 8 ordered one for type 3.
std::int32_t BitsMode(RENDERTYPE type) {
  // The other types use their own number as the mode.
  return type == kRenderTypeOrdered ? 6 : static_cast<std::int32_t>(type);
}
bool DithersToBits(RENDERTYPE type) {
  // This is a numeric range, so it relies on the order of the render type values: types numbered
  // between the two ends dither as well.
  return type >= kRenderTypeOrdered && type <= kRenderTypeOrdered16Colors;
}

// The ordered dither kernels into paletted images by render type, depth and palette; null where
// the combination is not served.
struct PalettedKernels {
  // `to4` serves both the ordered and the 16-colour type. `to8_16` writes the 16 colours one a
  // byte, `to8_cube` is for the display palette and `to8_lookup` for other 8-bit palettes.
  DitherRowKernel to4, to8_16, to8_cube, to8_lookup;
};
// There is one set for each kind of source, all in the same field order, so that a single
// selection rule serves RGB, grey and indices.
constexpr PalettedKernels kRgbKernels{DitherRgbRowTo4BitOrdered, DitherRgbRowTo8BitOrdered16,
                                      DitherRgbRowTo8BitOrdered, DitherRgbRowTo8BitOrderedLookup};
constexpr PalettedKernels kGrayKernels{DitherGrayRowTo4BitOrdered, DitherGrayRowTo8BitOrdered16,
                                       DitherGrayRowTo8BitOrdered, DitherGrayRowTo8BitOrderedLookup};
constexpr PalettedKernels kPalKernels{DitherPalRowTo4BitOrdered, DitherPalRowTo8BitOrdered16,
                                      DitherPalRowTo8BitOrdered, DitherPalRowTo8BitOrderedLookup};

DitherRowKernel ChoosePalettedKernel(const PalettedKernels& k, RENDERTYPE type, std::uint32_t depth,
                                     const RPALETTE* palette) {
  // A null palette stands in with the zero value of the type, so the comparisons below need no
  // null test of their own.
  const PALETTETYPE palette_type = palette == nullptr ? PALETTETYPE{} : palette->type;
  // The palette's type plays no part here, because RemapSixteenColors fits the 16 colours to the
  // destination afterwards.
  if (type == kRenderTypeOrdered16Colors) return depth == 4 ? k.to4 : depth == 8 ? k.to8_16 : nullptr;
  if (type != kRenderTypeOrdered) return nullptr;
  if (depth == 8) return palette_type == kPaletteDisplay ? k.to8_cube : k.to8_lookup;
  // Ordered output at 4 bits is served for the standard 16 colours alone; with another palette the
  // result is null and the conversion returns false.
  if (depth == 4 && palette_type == kPaletteStandard16) return k.to4;
  return nullptr;
}

// Ordered 16-colour output names the standard 16 colours; into another palette each of them
// becomes the destination's nearest entry, so that no index falls outside the palette.
void RemapSixteenColors(const DitherRows& c, std::uint32_t depth) {
  RPALETTE* palette = c.dst_palette;
  // With the standard palette the kernel's indices are already right, and with no palette there is
  // nothing to match them to.
  if (palette == nullptr || palette->type == kPaletteStandard16) return;
  std::array<std::uint8_t, 16> map{};
  for (int i = 0; i < 16; ++i) {
    const RPALETTEENTRY& e = Standard16Entries()[static_cast<std::size_t>(i)];
    // The 16 searches are done before the rows, so each pixel costs a table read and not a search
    // of the palette.
    map[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(RIPGetNearestPalIndex(palette, e.red, e.green, e.blue));
  }
  for (std::int32_t r = 0; r < c.rows; ++r) {
    std::uint8_t* row = c.dst + std::ptrdiff_t{r} * c.dst_stride;
    for (std::int32_t i = 0; i < c.width; ++i) {
      if (depth == 8) {
        // The mask keeps the read inside the 16-entry map whatever the byte holds.
        row[i] = map[row[i] & 15];
        continue;
      }
      // Counts nibbles from the start of the row's first byte. With a bit offset of 4, pixel 0 is
      // nibble 1, the low half of byte 0, and pixel 1 is nibble 2, the high half of byte 1.
      const std::int32_t nibble = (c.bit_offset == 4 ? 1 : 0) + i;
      std::uint8_t& byte = row[nibble / 2];
      // Only this pixel's half is replaced, so a neighbour outside the piece survives. Where 3
      // maps to 7, a high nibble turns 0x3A into 0x7A.
      if (nibble % 2 == 0)
        byte = static_cast<std::uint8_t>((byte & 0x0F) | map[byte >> 4] << 4);
      else
        byte = static_cast<std::uint8_t>((byte & 0xF0) | map[byte & 15]);
    }
  }
}

bool RunPalettedKernel(DitherRowKernel kernel, RENDERTYPE type, std::uint32_t depth, _tag_RS* rs,
                       const DitherRows& c) {
  // The remap reads the indices the kernel has just written, so it must come second, and it is
  // skipped when the kernel fails. It must also run only once, as a second pass would map indices
  // that are already mapped.
  if (!RunKernel(kernel, static_cast<std::int32_t>(type), 1, rs, c)) return false;
  if (type == kRenderTypeOrdered16Colors) RemapSixteenColors(c, depth);
  return true;
}

// The grey of a palette entry.
int EntryLuminance(const RPALETTEENTRY& e) { return GrayOf(e.red, e.green, e.blue); }

// For each index, 1 where its entry is white (luminance 128 and more); past the count, entry 0.
std::array<std::uint8_t, 256> WhiteFlags(const RPALETTE* palette) {
  // The flags start at zero, so with a missing or empty palette every index comes out as 0.
  std::array<std::uint8_t, 256> flags{};
  if (palette == nullptr || palette->count < 1) return flags;
  for (int i = 0; i < 256; ++i) {
    // An entry of 128, 128, 128 has luminance 128 and counts as white, while 127, 127, 127 stays
    // black. All 256 slots are set, so any index can be looked up.
    flags[static_cast<std::size_t>(i)] =
        EntryLuminance(palette->entries[i < palette->count ? i : 0]) >= 128 ? 1 : 0;
  }
  return flags;
}

// For each source index, the destination's nearest entry; past the source's count, entry 0's.
std::array<std::uint8_t, 256> IndexMap(const RPALETTE* src, RPALETTE* dst) {
  std::array<std::uint8_t, 256> map{};
  // With no source entries or no destination palette the map stays all zero, and each pixel
  // becomes index 0.
  if (src == nullptr || src->count < 1 || dst == nullptr) return map;
  for (int i = 0; i < 256; ++i) {
    const RPALETTEENTRY& e = src->entries[i < src->count ? i : 0];
    // The search runs once an index and not once a pixel, so its cost does not grow with the
    // piece.
    map[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(RIPGetNearestPalIndex(dst, e.red, e.green, e.blue));
  }
  return map;
}

// The piece's pixels in a paletted tile: address and bit offset.
struct PalettedPlace {
  // `data` points at the byte that holds the first pixel and may be null, which callers test
  // before use. `bit_offset` is 0 to 7 and counts from the byte's high bit.
  std::uint8_t* data;
  std::int32_t bit_offset;
};
PalettedPlace PlaceIn(const PieceSide& side) {
  // At 1 bit a pixel and x_offset 13 the bit offset is 5; at 8 bits a pixel it is 0 for any
  // x_offset.
  return PalettedPlace{
      RIPGetTileDataPtr(side.image, side.tile, side.x_offset, side.y_offset),
      static_cast<std::int32_t>(side.image->bits_per_plane * static_cast<std::uint32_t>(side.x_offset) % 8)};
}

// The rows of a reduction that indexes, with the progress step before each row.
template <class Row>
bool IndexRows(_tag_RS* rs, const PackedRows& dst, const std::uint8_t* src, std::int32_t src_stride,
               std::int32_t height, Row row) {
  // Only the address and stride of the destination are used here. The bit offset inside each row
  // is left to the callback, which has to apply it itself.
  return ForEachRow(rs, dst.data, dst.stride, src, src_stride, height, row, ProgressStep::kBeforeRow);
}

// Each source index through `table` (an entry for every index the source can hold) into the
// destination, at any pair of the depths 1, 4 and 8. From 1 bit into 1 bit the table's two
// entries choose for the run as a whole.
bool MapIndexRect(_tag_RS* rs, const PackedRows& dst, const PackedRows& src, std::int32_t width,
                  std::int32_t height, const std::uint8_t* table) {
  const auto count = static_cast<std::uint32_t>(width);
  return WithPackedDepth(src.bits, [&](auto from) {
    // The two nested choices give each pair of depths its own row loop, with both depths known at
    // compile time.
    return WithPackedDepth(dst.bits, [&](auto into) {
      return IndexRows(rs, dst, src.data, src.stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        if constexpr (from == 1 && into == 1)
          MapBitRowToBits(d, dst.bit_offset, s, src.bit_offset, count, table[0], table[1]);
        else
          MapIndexRow<from, into>(d, dst.bit_offset, s, src.bit_offset, count, table);
      });
    });
  });
}

// Each RGB pixel (blue, green, red) as the index `nearest(red, green, blue)` at `kBits` bits.
template <int kBits, class Nearest>
bool NearestIndexRows(_tag_RS* rs, const PackedRows& dst, const std::uint8_t* src, std::int32_t src_stride,
                      std::int32_t width, std::int32_t height, Nearest&& nearest) {
  const auto count = static_cast<std::uint32_t>(width);
  return IndexRows(rs, dst, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
    WritePackedRow<kBits>(d, dst.bit_offset, count, [&](std::uint32_t x) {
      // Pixels are stored blue first, so p[2] is red; the callback is handed red, green, blue.
      const std::uint8_t* p = s + std::size_t{x} * 3;
      // The cast also takes a bool, which the two-entry palette search returns: false writes 0 and
      // true writes 1.
      return static_cast<unsigned>(nearest(p[2], p[1], p[0]));
    });
  });
}

// Unpacks 1- or 4-bit indices into bytes, so that the 8-bit kernels can read them.
std::vector<std::uint8_t> UnpackIndices(const std::uint8_t* src, std::int32_t bit_offset, std::int32_t stride,
                                        std::uint32_t bits, std::int32_t width, std::int32_t height) {
  // One byte an index with no padding between rows, so the stride of the result is exactly
  // `width`. The first pixel sits at byte 0, so the source's bit offset no longer applies.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t r = 0; r < height; ++r) {
    const std::uint8_t* row = src + std::ptrdiff_t{r} * stride;
    for (std::int32_t i = 0; i < width; ++i) {
      // At 4 bits with a bit offset of 4, pixel 2 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0,
      // the low nibble. At 1 bit, bit 5 gives a shift of 2. The mask then drops the neighbouring
      // indices.
      const std::int64_t bit = bit_offset + std::int64_t{i} * bits;
      const std::uint8_t byte = row[bit / 8];
      const int shift = static_cast<int>(8 - bits - bit % 8);
      out[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>((byte >> shift) & ((1u << bits) - 1));
    }
  }
  return out;
}

// The palette's lookup for the call: kept when it had one, else made now and removed after.
class CallLookup {
 public:
  // The palette is read at once, so it must not be null and must outlive this object. The lookup
  // hangs on the palette; this class remembers only whether it made it.
  explicit CallLookup(RPALETTE* palette) : palette_(palette) {
    if (palette->lookup_kind == kPaletteLookupInverse && palette->lookup != nullptr) return;
    // The flag is set only when the creation succeeds, so the destructor never removes a lookup
    // that was there before or was not made.
    made_ = RIPCreatePalLookup(palette, kPaletteLookupInverse) != 0;
  }
  ~CallLookup() {
    if (made_) RIPDestroyPalLookup(palette_);
  }
  // A copy would carry the same flag, and the lookup would be destroyed twice.
  CallLookup(const CallLookup&) = delete;
  CallLookup& operator=(const CallLookup&) = delete;
  PALETTELOOKUP* get() const { return palette_->lookup; }

 private:
  RPALETTE* palette_;
  bool made_ = false;
};

// White where the grey is above 127, that is from 3R + 6G + B = 1280;
// the blits' row threshold (ThresholdRgbRowToBits) sets from 1275 and is not used here.
bool ConvertRgbToBWThreshold(_tag_RS* rs, std::uint8_t* dst, std::int32_t dst_stride, std::int32_t bit_offset,
                             const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                             std::int32_t height) {
  // One row of grey is enough, as each source row is thresholded before the next one overwrites
  // it.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width));
  return ForEachRow(
      rs, dst, dst_stride, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t* s) {
        for (std::int32_t i = 0; i < width; ++i) {
          const std::uint8_t* p = s + 3 * i;
          // Red 255, green 85, blue 5 sum to 765 + 510 + 5 = 1280, which is grey 128 and white;
          // with blue 4 the sum is 1279, the grey 127 and the pixel black.
          grey[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(GrayOf(p[2], p[1], p[0]));
        }
        ThresholdGray8RowToBits(d, bit_offset, grey.data(), static_cast<std::uint32_t>(width));
      });
}

bool ConvertRgbToPalettedNearest(_tag_RS* rs, _rimage* dst_image, const PackedRows& dst,
                                 const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                                 std::int32_t height) {
  RPALETTE* palette = dst_image->palette;
  if (palette == nullptr) return false;
  // For the display palette the index comes from the colour alone, so neither the entries nor a
  // lookup is read.
  if (dst.bits == 8 && palette->type == kPaletteDisplay) {
    return NearestIndexRows<8>(rs, dst, src, src_stride, width, height,
                               [](int r, int g, int b) { return MapRGBToSystemPaletteIndex(r, g, b); });
  }
  if (dst.bits == 4 && palette->type == kPaletteStandard16) {
    // Differences of two bytes run from -255 to 255, which makes 511 slots. The pointer passed on
    // is to the middle one, so a negative difference can be used as an index directly: -255
    // reaches slot 0.
    std::array<std::uint32_t, 511> squares;
    BuildSquaresTable(squares.data() + 255);
    return NearestIndexRows<4>(rs, dst, src, src_stride, width, height, [&](int r, int g, int b) {
      return FindNearest16ColorIndexByTable(squares.data() + 255, r, g, b);
    });
  }
  if (dst.bits == 8 || dst.bits == 4) {
    // The lookup has to stay alive until the last row is written. It is declared outside the row
    // callback for that reason, and is released as this block returns.
    const CallLookup lookup(palette);
    if (lookup.get() == nullptr) return false;
    const auto nearest = [&](int r, int g, int b) {
      return PalLookupNearestIndex(lookup.get(), r, g, b, palette->entries);
    };
    return dst.bits == 8 ? NearestIndexRows<8>(rs, dst, src, src_stride, width, height, nearest)
                         : NearestIndexRows<4>(rs, dst, src, src_stride, width, height, nearest);
  }
  if (dst.bits != 1) return false;
  // An empty palette counts as success and leaves the destination as it was.
  if (palette->count < 1) return true;
  // With one entry each pixel can only be index 0, so the run is cleared without reading the
  // source.
  if (palette->count == 1) {
    return ForEachRow(rs, dst.data, dst.stride, src, src_stride, height,
                      [&](std::uint8_t* d, const std::uint8_t*) {
                        SetBitRun(d, dst.bit_offset, static_cast<std::uint32_t>(width), false);
                      });
  }
  // One bit cannot name a third entry, so a larger palette is refused.
  if (palette->count > 2) return false;
  // A bit is 1 where entry 1 is strictly nearer than entry 0.
  const RPALETTEENTRY& e0 = palette->entries[0];
  const RPALETTEENTRY& e1 = palette->entries[1];
  const auto distance = [](int r, int g, int b, const RPALETTEENTRY& e) {
    // The squared distance has no channel weights. Its largest value is 3 * 255 * 255 = 195075,
    // well inside an int.
    return (b - e.blue) * (b - e.blue) + (g - e.green) * (g - e.green) + (r - e.red) * (r - e.red);
  };
  return NearestIndexRows<1>(rs, dst, src, src_stride, width, height, [&](int r, int g, int b) {
    // A tie goes to entry 0. With black as entry 0 and white as entry 1, grey 127 has distances
    // 48387 and 49152 and gives 0; grey 128 has them the other way round and gives 1.
    return distance(r, g, b, e1) < distance(r, g, b, e0);
  });
}

}  // namespace

// Treats each grey byte as an index into a table of nearest entries, so the index mapper does the
// rest. The palette must not be null; the conversions below test it before they call.
bool MapGrayToPaletted(_tag_RS* rs, const PackedRows& dst, RPALETTE* palette, const std::uint8_t* src,
                       std::int32_t src_stride, std::int32_t width, std::int32_t height) {
  std::array<std::uint8_t, 256> table;
  for (int g = 0; g < 256; ++g) {
    const auto v = static_cast<std::uint8_t>(g);
    table[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(RIPGetNearestPalIndex(palette, v, v, v));
  }
  // Grey pixels fill whole bytes, hence the offset 0 and depth 8. The const is cast away only
  // because the struct holds a mutable pointer; the mapper reads the source as const.
  const PackedRows grey{const_cast<std::uint8_t*>(src), 0, src_stride, 8};
  if (dst.bits == 8 || dst.bits == 4) return MapIndexRect(rs, dst, grey, width, height, table.data());
  if (dst.bits != 1 || palette->count > 2) return false;
  // With no entries there is no index to write, so the destination is left alone and the call
  // succeeds.
  if (palette->count <= 0) return true;
  if (palette->count == 1) {
    return IndexRows(rs, dst, src, src_stride, height, [&](std::uint8_t* d, const std::uint8_t*) {
      SetBitRun(d, dst.bit_offset, static_cast<std::uint32_t>(width), false);
    });
  }
  // At 1 bit and two entries the table holds 0 or 1 for each grey, which fits the destination's
  // single bit.
  return MapIndexRect(rs, dst, grey, width, height, table.data());
}

bool ConvertRgbToBW(const ConvertPiece& p) {
  const RENDERTYPE type = TypeOf(p.rs);
  if (type == kRenderTypeThreshold) {
    // The start bit comes from the destination's x: at x = 13 the first pixel is bit 5 of the byte
    // that `data` points to.
    return ConvertRgbToBWThreshold(p.rs, p.dst.data, p.dst.stride, p.dst.x % 8, p.src.data, p.src.stride,
                                   p.width, p.height);
  }
  // A type outside the dither range is refused before a mode is made, and nothing is written.
  if (!DithersToBits(type)) return false;
  return RunKernel(DitherRgbRowTo1BitOrdered, BitsMode(type), 0, p.rs,
                   LastRowFirst(RowsOf(p, nullptr, p.dst.x % 8)));
}

bool ConvertGrayToBW(const ConvertPiece& p) {
  const RENDERTYPE type = TypeOf(p.rs);
  if (type == kRenderTypeThreshold) {
    // This branch takes no progress step, so nothing can stop it between rows and it ends with
    // true.
    for (std::int32_t r = 0; r < p.height; ++r) {
      ThresholdGray8RowToBits(p.dst.data + std::ptrdiff_t{r} * p.dst.stride, p.dst.x % 8,
                              p.src.data + std::ptrdiff_t{r} * p.src.stride,
                              static_cast<std::uint32_t>(p.width));
    }
    return true;
  }
  if (!DithersToBits(type)) return false;
  // Bit output has no palette to search, so the mode gets null and kind 0. The rows go in last
  // first, so that the matrix lines up between pieces.
  return RunKernel(DitherGrayRowTo1BitOrdered, BitsMode(type), 0, p.rs,
                   LastRowFirst(RowsOf(p, nullptr, p.dst.x % 8)));
}

bool ConvertRgbToPaletted(const ConvertPiece& p) {
  _rimage* dst_image = p.dst.image;
  if (dst_image == nullptr) return false;
  const RENDERTYPE type = TypeOf(p.rs);
  if (type == kRenderTypeThreshold) {
    // Threshold means the nearest entry here, with the piece's own bit offset, as a 4-bit or 1-bit
    // destination can begin inside a byte.
    const PackedRows dst{p.dst.data, p.dst.bit_offset, p.dst.stride,
                         static_cast<std::int32_t>(dst_image->bits_per_plane)};
    return ConvertRgbToPalettedNearest(p.rs, dst_image, dst, p.src.data, p.src.stride, p.width, p.height);
  }
  const std::uint32_t depth = dst_image->bits_per_plane;
  const DitherRowKernel kernel = ChoosePalettedKernel(kRgbKernels, type, depth, dst_image->palette);
  if (kernel == nullptr) return false;
  // Paletted kernels take the rows in their given order, unlike the 1-bit ones, so the description
  // is not turned round.
  return RunPalettedKernel(kernel, type, depth, p.rs, RowsOf(p, dst_image->palette, p.dst.bit_offset));
}

bool ConvertPalettedToBW(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  _rimage* src_image = p.src.image;
  if (dst_tile == nullptr || src_image == nullptr || src_tile == nullptr) return false;
  // The x offset splits into whole bytes and a remainder: 13 moves the address on by 1 byte and
  // leaves bit 5 for dst_bit.
  std::uint8_t* dst =
      dst_tile->data + std::ptrdiff_t{dst_y_offset} * dst_tile->bytes_per_row + dst_x_offset / 8;
  const std::int32_t dst_bit = dst_x_offset % 8;
  const auto dst_stride = static_cast<std::int32_t>(dst_tile->bytes_per_row);
  const PalettedPlace s = PlaceIn(p.src);
  if (s.data == nullptr) return false;
  const auto src_stride = static_cast<std::int32_t>(src_tile->bytes_per_row);
  const std::uint32_t bits = src_image->bits_per_plane;
  const RENDERTYPE type = TypeOf(rs);
  // Sources of 1 and 4 bits become black or white by entry even when a dither type is set, because
  // the dither path below serves 8-bit indices only.
  if (type == kRenderTypeThreshold || bits == 1 || bits == 4) {
    // A 1-bit source uses just the first two flags, a 4-bit one the first 16.
    const auto flags = WhiteFlags(src_image->palette);
    return MapIndexRect(rs, PackedRows{dst, dst_bit, dst_stride, 1},
                        PackedRows{s.data, s.bit_offset, src_stride, static_cast<std::int32_t>(bits)}, width,
                        height, flags.data());
  }
  if (bits != 8 || !DithersToBits(type)) return false;
  // The tile's corner plus the offset inside the tile gives the position in the whole image. The
  // matrix is placed by that position, so the pattern runs on from tile to tile.
  return RunKernel(
      DitherPalRowTo1BitOrdered, BitsMode(type), 0, rs,
      LastRowFirst(DitherRows{nullptr, nullptr, nullptr, width, height, dst, dst_stride, nullptr, dst_bit,
                              s.data, src_stride, src_image->palette, dst_tile->rect.left + dst_x_offset,
                              dst_tile->rect.bottom + dst_y_offset}));
}

bool ConvertPalettedToPaletted(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t width = p.width, height = p.height;
  _rimage* dst_image = p.dst.image;
  _rimage* src_image = p.src.image;
  if (dst_image == nullptr || dst_tile == nullptr || src_image == nullptr || src_tile == nullptr)
    return false;
  RPALETTE* dst_palette = dst_image->palette;
  RPALETTE* src_palette = src_image->palette;
  // Only the destination palette is required at this point. A missing source palette is refused
  // later for 4 bits into 4; elsewhere the index map turns it into index 0.
  if (dst_palette == nullptr) return false;
  const PalettedPlace d = PlaceIn(p.dst);
  const PalettedPlace s = PlaceIn(p.src);
  if (d.data == nullptr || s.data == nullptr) return false;
  const auto dst_stride = static_cast<std::int32_t>(dst_tile->bytes_per_row);
  const auto src_stride = static_cast<std::int32_t>(src_tile->bytes_per_row);
  const std::uint32_t dst_bits = dst_image->bits_per_plane, src_bits = src_image->bits_per_plane;
  const RENDERTYPE type = TypeOf(rs);
  // Indices are mapped without dithering in three cases: the threshold type, a destination deeper
  // than the source unless 16 colours are asked for, and one palette object shared by both images.
  // The last test compares addresses, so equal palettes held apart do not count. Ordered 4 into 8
  // bits maps; 8 into 4 does not.
  const bool map = type == kRenderTypeThreshold ||
                   (type != kRenderTypeOrdered16Colors && src_bits < dst_bits) || dst_palette == src_palette;
  if (!map) {
    // Outside the 16-colour type only 8-bit sources are dithered, so ordered 4 into 4 bits between
    // two palettes ends here.
    if (type != kRenderTypeOrdered16Colors && src_bits != 8) return false;
    const DitherRowKernel kernel = ChoosePalettedKernel(kPalKernels, type, dst_bits, dst_palette);
    if (kernel == nullptr || (src_bits != 1 && src_bits != 4 && src_bits != 8)) return false;
    // The kernels read one index a byte: narrower sources are unpacked first.
    std::vector<std::uint8_t> unpacked;
    const std::uint8_t* src = s.data;
    std::int32_t stride = src_stride;
    // The vector is declared outside this block because `src` points into it until the kernel is
    // done. The stride changes with the pointer, since unpacked rows are `width` bytes apart.
    if (src_bits != 8) {
      unpacked = UnpackIndices(s.data, s.bit_offset, src_stride, src_bits, width, height);
      src = unpacked.data();
      stride = width;
    }
    return RunPalettedKernel(
        kernel, type, dst_bits, rs,
        DitherRows{nullptr, nullptr, nullptr, width, height, d.data, dst_stride, dst_palette, d.bit_offset,
                   src, stride, src_palette, dst_tile->rect.left + dst_x_offset,
                   dst_tile->rect.bottom + dst_y_offset});
  }
  const PackedRows into{d.data, d.bit_offset, dst_stride, static_cast<std::int32_t>(dst_bits)};
  const PackedRows from{s.data, s.bit_offset, src_stride, static_cast<std::int32_t>(src_bits)};
  if (src_bits == 4 && dst_bits == 4) {
    // The map builder is handed the palette by dereference, so null has to stop here.
    if (src_palette == nullptr) return false;
    // From here to the end of the block this array hides the bool of the same name above.
    std::uint8_t map[16];
    std::uint8_t high_map[16];
    BuildPal4IndexMaps(map, high_map, *src_palette, *dst_palette);
    return IndexRows(rs, into, s.data, src_stride, height, [&](std::uint8_t* row, const std::uint8_t* in) {
      // Both starts are given in pixels: a bit offset of 0 or 4 becomes 0 or 1.
      RemapPal4Row(row, into.bit_offset / 4, in, from.bit_offset / 4, static_cast<std::uint32_t>(width), map,
                   high_map);
    });
  }
  // Past the source palette's count every index maps as entry 0, so the 1-bit rows read the
  // map's first two entries as they stand.
  const auto m = IndexMap(src_palette, dst_palette);
  // Serves the remaining pairs of depths, a 1-bit destination among them, where the first two map
  // entries decide the bits.
  return MapIndexRect(rs, into, from, width, height, m.data());
}

bool ConvertGrayToPaletted(const ConvertPiece& p) {
  _tag_RS* rs = p.rs;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  const std::int32_t dst_x_offset = p.dst.x_offset, dst_y_offset = p.dst.y_offset;
  const std::int32_t src_x_offset = p.src.x_offset, src_y_offset = p.src.y_offset;
  const std::int32_t width = p.width, height = p.height;
  _rimage* dst_image = p.dst.image;
  if (dst_image == nullptr || dst_tile == nullptr || src_tile == nullptr) return false;
  const RENDERTYPE type = TypeOf(rs);
  if (type == kRenderTypeThreshold) {
    const auto bits = static_cast<std::int32_t>(dst_image->bits_per_plane);
    std::uint8_t* dst = RIPGetTileDataPtr(dst_image, dst_tile, dst_x_offset, dst_y_offset);
    // Both tests belong before the call: the mapper searches the palette for all 256 greys before
    // it looks at a row.
    if (dst == nullptr || dst_image->palette == nullptr) return false;
    return MapGrayToPaletted(
        rs,
        PackedRows{dst, static_cast<std::int32_t>((std::int64_t{bits} * dst_x_offset) % 8),
                   static_cast<std::int32_t>(dst_tile->bytes_per_row), bits},
        dst_image->palette, TilePixel(*src_tile, src_x_offset, src_y_offset, 1),
        static_cast<std::int32_t>(src_tile->bytes_per_row), width, height);
  }
  const std::uint32_t depth = dst_image->bits_per_plane;
  const DitherRowKernel kernel = ChoosePalettedKernel(kGrayKernels, type, depth, dst_image->palette);
  if (kernel == nullptr) return false;
  const PalettedPlace d = PlaceIn(p.dst);
  if (d.data == nullptr) return false;
  // The source palette slot stays null because the source bytes are grey values and not indices.
  // The position is that of the whole image, so the matrix carries on across tiles.
  return RunPalettedKernel(
      kernel, type, depth, rs,
      DitherRows{nullptr, nullptr, nullptr, width, height, d.data,
                 static_cast<std::int32_t>(dst_tile->bytes_per_row), dst_image->palette, d.bit_offset,
                 TilePixel(*src_tile, src_x_offset, src_y_offset, 1),
                 static_cast<std::int32_t>(src_tile->bytes_per_row), nullptr,
                 dst_tile->rect.left + dst_x_offset, dst_tile->rect.bottom + dst_y_offset});
}

// Narrows the piece to 8-bit grey in a temporary buffer, then takes the nearest entry. The render
// type is not consulted, so this conversion does not dither.
bool ConvertGray16ToPaletted(const ConvertPiece& p) {
  _rimage* dst_image = p.dst.image;
  TILE* dst_tile = p.dst.tile;
  TILE* src_tile = p.src.tile;
  if (dst_image == nullptr || dst_tile == nullptr || src_tile == nullptr) return false;
  const std::int32_t stride = IntermediateStride(p.width, 1);
  const MallocPtr<std::uint8_t> grey = AllocateIntermediate(stride, p.height);
  if (grey == nullptr) return false;
  // The source side is rebuilt as an address and stride, with 2 bytes a pixel: an x offset of 10
  // starts 20 bytes into the row.
  const PieceSide src = BufferSide(TilePixel(*src_tile, p.src.x_offset, p.src.y_offset, 2),
                                   static_cast<std::int32_t>(src_tile->bytes_per_row));
  if (!ConvertGray16ToGray8(WithSides(p, BufferSide(grey.get(), stride), src))) return false;
  const PalettedPlace d = PlaceIn(p.dst);
  if (d.data == nullptr || dst_image->palette == nullptr) return false;
  // The mapping reads the buffer from its start with the buffer's stride, not the tile's, since
  // the first pass already applied the source offsets.
  return MapGrayToPaletted(
      p.rs,
      PackedRows{d.data, d.bit_offset, static_cast<std::int32_t>(dst_tile->bytes_per_row),
                 static_cast<std::int32_t>(dst_image->bits_per_plane)},
      dst_image->palette, grey.get(), stride, p.width, p.height);
}

}  // namespace rip
