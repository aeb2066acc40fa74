/*
 * Converts runs of pixels between RGB, grey, CMYK, Lab, 1-bit and paletted rows, at 8 or 16 bits a
 * channel, and builds the table that picks converters for each pair of source and destination
 * families. Byte-level steps go through the loop table LoopsOf selects, and CMYK and Lab steps
 * through the colour context, so a row state can change both. Where two steps are needed, a
 * converter works in blocks through a small stack buffer. The table gives a direct converter where
 * one exists, and beside it a route from the source to a working type and between that type and
 * the destination. A null converter in the route means the pixels already have the form wanted.
 */
#include "color/row_converters.h"

#include <cstring>

#include "color/byte_rows.h"
#include "color/converter_frame.h"
#include "color/row_formats.h"
#include "core/color_info_registry.h"
#include "core/image_types.h"
#include "core/no_op.h"
#include "core/tables.h"

namespace rip {
namespace {

// The byte loops of the state's processor path, else of the path in force.
const ByteRowTable& LoopsOf(const ROWCONVERTSTATE* state) {
  // Only the state pointer is tested, so a state that is passed must have its byte_rows set; a
  // null state takes the loops ActiveByteRows returns.
  return state != nullptr ? *state->byte_rows : ActiveByteRows();
}
void Rgb24ToGray8Any(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                     const std::uint8_t* in) {
  LoopsOf(state).rgb24_to_gray8(count, out, in);
}
void Gray8ToRgb24Any(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                     const std::uint8_t* in) {
  LoopsOf(state).gray8_to_rgb24(count, out, in);
}
// The count is in samples, not pixels: callers multiply by the channels, 3 for RGB and 4 for CMYK.
// The output takes two bytes for each one read.
void WidenBytesAny(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                   const std::uint8_t* in) {
  LoopsOf(state).widen_bytes(count, out, in);
}
// The count is that of the bytes written; twice as many are read.
void HighBytesAny(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                  const std::uint8_t* in) {
  LoopsOf(state).high_bytes(count, out, in);
}

// The state's colour context, else the default one the host gave, else the library's own.
WAppColorInfo& ContextOf(const ROWCONVERTSTATE* state) {
  return ConversionColorInfo(state != nullptr ? state->color_info : nullptr);
}

// The product is a signed 32-bit number, so a run must be short enough for it: at 4 bytes a pixel,
// fewer than 536,870,912 pixels.
std::int32_t Bytes(std::uint32_t count, int per_pixel) {
  return static_cast<std::int32_t>(count) * per_pixel;
}

// The run is handed over as a single row, so the lengths passed are those of the run: 10 pixels
// give 40 bytes of CMYK from 30 bytes of RGB.
void RgbToCmyk(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  ContextOf(state).TransformRowsToCMYK(1, 0, out, Bytes(count, 4), in, Bytes(count, 3),
                                       static_cast<std::int32_t>(count), 1, 1);
}

void CmykToRgb(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) {
  // No state means flag 1, but a state's own value is used as it is, zero included, so a state
  // with a cleared flag does not act like a null state.
  const std::uint32_t flag = state ? state->conversion_flag : 1;
  ContextOf(state).TransformRowsFromCMYK(0, static_cast<std::int32_t>(flag), out, Bytes(count, 3), in,
                                         Bytes(count, 4), static_cast<std::int32_t>(count), 1, 1);
}

}  // namespace

namespace plain {

// Blue comes first in memory, so the red, green and blue arguments are bytes 2, 1 and 0.
void Rgb24ToGray8(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 3)
    out[i] = static_cast<std::uint8_t>(GrayOf(in[2], in[1], in[0]));
}

// The output grows faster than the input is read, so the two must not share a buffer: the first
// pixel would overwrite the next two grey values before they are read.
void Gray8ToRgb24(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
}

// Writing the byte twice multiplies it by 257, which maps the full 8-bit range onto the full
// 16-bit one: 0 stays 0, 128 becomes 32896 and 255 becomes 65535. It holds for either byte order.
// Input and output must not share a start.
void WidenBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, out += 2) out[0] = out[1] = in[i];
}

// Takes the second byte of each little-endian word, dropping the low byte without rounding: 0x80FF
// gives 0x80. This undoes WidenBytes exactly. The index is widened before doubling so that it does
// not wrap at 32 bits where size_t is wider.
void HighBytes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) out[i] = in[2 * std::size_t{i} + 1];
}

// Weights red, green and blue 3, 6 and 1 and scales by 257 before dividing by 10, so the fraction
// survives into the low byte. White gives 2550 * 257 / 10 = 65535, the top of the range; pure red
// gives 765 * 257 / 10 = 19660.
void Rgb24ToGray16(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 3, out += 2)
    StoreWord(out, (3u * in[2] + 6u * in[1] + in[0]) * 257 / 10);
}

// Reads just the high byte of each 16-bit channel, at offsets 5, 3 and 1 for red, green and blue;
// the low bytes have no effect.
void Rgb48ToGray8(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 6)
    out[i] = static_cast<std::uint8_t>(GrayOf(in[5], in[3], in[1]));
}

// Uses all 16 bits of each channel. The largest sum is 10 * 65535 = 655350, which fits 32 bits and
// divides back to 65535.
void Rgb48ToGray16(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 6, out += 2)
    StoreWord(out, (3u * LoadWord(in + 4) + 6u * LoadWord(in + 2) + LoadWord(in)) / 10);
}

// One fill covers three channels of two equal bytes, giving the same result as widening the grey
// and then repeating it.
void Gray8ToRgb48(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, out += 6) std::memset(out, in[i], 6);
}

void Gray16ToRgb48(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  for (std::uint32_t i = 0; i < count; ++i, in += 2, out += 6)
    for (int c = 0; c < 3; ++c) std::memcpy(out + 2 * c, in, 2);
}

// Works in place. A value equal to the threshold becomes 255: with 128, 127 turns to 0 and 128 to
// 255. A threshold of 0 turns the whole run to 255.
void ThresholdBytes(std::uint32_t count, std::uint8_t* row, std::uint8_t threshold) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) row[i] = row[i] >= threshold ? 255 : 0;
}

}  // namespace plain

// Gives the family's number, as used for the rows and columns of BlitConversionTable. A null image
// or a type without a family gives -1, which must be ruled out before indexing.
int BlitTypeClass(const _rimage* image) noexcept {
  const std::optional<PixelFamily> family = image ? BlitFamily(image->type) : std::nullopt;
  return family ? static_cast<int>(*family) : -1;
}

void ConvertRowRgb24ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  Rgb24ToGray8Any(state, count, out, in);
}

void ConvertRowGray8ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  Gray8ToRgb24Any(state, count, out, in);
}

// Passes three samples per pixel, since widening treats the channels alike and keeps their order.
void ConvertRowRgb24ToRgb48(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  WidenBytesAny(state, 3 * count, out, in);
}

void ConvertRowRgb48ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  HighBytesAny(state, 3 * count, out, in);
}

// Sixteen pixels at a time through a small buffer, so that the grey is made once.
void ConvertRowRgb24ToGray16(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Holds up to 256 grey pixels per pass, so 600 pixels go as 256, 256 and 88. Because the grey is
  // made at 8 bits and then widened, both bytes of each output word are equal;
  // plain::Rgb24ToGray16 keeps a finer low byte.
  std::uint8_t gray[256];
  while (count > 0) {
    const std::uint32_t n = count < 256 ? count : 256;
    Rgb24ToGray8Any(state, n, gray, in);
    WidenBytesAny(state, n, out, gray);
    count -= n, in += 3 * n, out += 2 * n;
  }
}

void ConvertRowGray16ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // The words are cut to 8 bits before being spread over three channels, so the low byte of the
  // grey is lost.
  std::uint8_t gray[256];
  while (count > 0) {
    const std::uint32_t n = count < 256 ? count : 256;
    HighBytesAny(state, n, gray, in);
    Gray8ToRgb24Any(state, n, out, gray);
    count -= n, in += 2 * n, out += 3 * n;
  }
}

void ConvertRowGray8ToGray16(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  WidenBytesAny(state, count, out, in);
}

void ConvertRowGray16ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  HighBytesAny(state, count, out, in);
}

void ConvertRowCmyk32To4x16(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  WidenBytesAny(state, 4 * count, out, in);
}

void ConvertRow4x16ToCmyk32(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  HighBytesAny(state, 4 * count, out, in);
}

// Through CMYK, so that an RGB working row of a four-channel image holds its colours.
void ConvertRow4x16ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                           const std::uint8_t* in) {
  // Room for 64 CMYK pixels at 8 bits. A full pass reads 512 bytes, fills these 256 and writes
  // 192.
  std::uint8_t cmyk[4 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    HighBytesAny(state, 4 * n, cmyk, in);
    CmykToRgb(state, n, out, cmyk);
    count -= n, in += 8 * n, out += 3 * n;
  }
}

void ConvertRowRgb24ToCmyk32(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  RgbToCmyk(state, count, out, in);
}

void ConvertRowCmyk32ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  CmykToRgb(state, count, out, in);
}

void ConvertRowRgb24ToLab24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ContextOf(state).TransformRGBRowsToLAB(1, out, Bytes(count, 3), in, Bytes(count, 3),
                                         static_cast<std::int32_t>(count), 1);
}

void ConvertRowLab24ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ContextOf(state).TransformLABRowsToRGB(1, out, Bytes(count, 3), in, Bytes(count, 3),
                                         static_cast<std::int32_t>(count), 1);
}

void ConvertRowGray8ToCmyk32(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Grey reaches CMYK as equal red, green and blue, so the colour context decides how it is split
  // between the inks. A block is at most 64 pixels.
  std::uint8_t rgb[3 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    Gray8ToRgb24Any(state, n, rgb, in);
    RgbToCmyk(state, n, out, rgb);
    count -= n, in += n, out += 4 * n;
  }
}

void ConvertRowCmyk32ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Goes through RGB, so the state's conversion flag and colour context affect the grey. 150
  // pixels run as 64, 64 and 22.
  std::uint8_t rgb[3 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    CmykToRgb(state, n, rgb, in);
    Rgb24ToGray8Any(state, n, out, rgb);
    count -= n, in += 4 * n, out += n;
  }
}

void ConvertRowRgb24To4x16(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                           const std::uint8_t* in) {
  // The context makes 8-bit CMYK, which is then widened, so the 16-bit channels carry 8 bits of
  // precision.
  std::uint8_t cmyk[4 * 64];
  while (count > 0) {
    const std::uint32_t n = count < 64 ? count : 64;
    RgbToCmyk(state, n, cmyk, in);
    WidenBytesAny(state, 4 * n, out, cmyk);
    count -= n, in += 3 * n, out += 8 * n;
  }
}

// The state says at which bit of the first output byte the run begins; without a state it begins
// at bit 0.
void ConvertRowRgb24ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ThresholdRgbRowToBits(out, state ? state->output_bit_offset : 0, in, count);
}

void ConvertRowGray8ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ThresholdGray8RowToBits(out, state ? state->output_bit_offset : 0, in, count);
}

// Here the offset is that of the input, since the 1-bit row is the source.
void ConvertRowMono1ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ExpandBitRowToRgb24(out, in, state ? state->input_bit_offset : 0, count);
}

void ConvertRowMono1ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                            const std::uint8_t* in) {
  ExpandBitRowToGray8(out, in, state ? state->input_bit_offset : 0, count);
}

void ConvertRowMono1ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Without a state or an output palette nothing is written and the output row keeps its old
  // contents; no error is reported.
  if (state && state->output_palette)
    ExpandBitRowToPal8(out, *state->output_palette, in, state->input_bit_offset, count);
}

void ConvertRowRgb24ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->output_palette) MapRgbRowToPal8(out, *state->output_palette, in, count);
}

void ConvertRowGray8ToIndex8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->output_palette) MapGray8RowToPal8(out, *state->output_palette, in, count);
}

void ConvertRowIndex8ToRgb24(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Indices mean nothing without the input palette, so without one the output is left untouched.
  if (state && state->input_palette) ExpandPal8RowToRgb24(out, in, *state->input_palette, count);
}

void ConvertRowIndex8ToGray8(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  if (state && state->input_palette) MapPal8RowToGray8(out, in, *state->input_palette, count);
}

void ConvertRowIndex8ToMono1(const ROWCONVERTSTATE* state, std::uint32_t count, std::uint8_t* out,
                             const std::uint8_t* in) {
  // Needs the input palette for the colours and the output bit offset for the packing; this is the
  // one converter here that uses both.
  if (state && state->input_palette)
    MapPal8RowToBits(out, state->output_bit_offset, in, *state->input_palette, count);
}

namespace {

using F = PixelFamily;
constexpr int kBlitFamilies = kBlitFamilyCount;

// Grey serves a grey or 1-bit destination of a source without more than grey to give; CMYK
// serves grey onto CMYK and the pairs of CMYK with four 16-bit channels; RGB serves the rest.
constexpr IMAGETYPE WorkingType(F s, F d) {
  // Each family named here other than grey needs a converter to grey that DirectConverter can
  // find. One added without it would get a null source step, which reads as being grey already.
  const bool gray_source =
      s == F::kRgb || s == F::kGray || s == F::kCmyk || s == F::kBlackWhite || s == F::kPaletted;
  // Lab, RGB at 48 bits, 16-bit grey and CMYK at 64 bits fall through to RGB even for a grey
  // destination: Lab to grey goes from Lab to RGB, then from RGB to grey.
  if ((d == F::kGray || d == F::kBlackWhite) && gray_source) return kImageGray8;
  if ((s == F::kGray && d == F::kCmyk) || (s == F::kGray && d == F::kCmyk64) ||
      (s == F::kCmyk && d == F::kCmyk64) || (s == F::kCmyk64 && d == F::kCmyk))
    return kImageCmyk32;
  return kImageRgb24;
}

// The row converters of each family to and from RGB.
struct RgbPair {
  F family;
  RowConverter to_rgb, from_rgb;
};
// RGB has no row of its own, so its lookup gives two nulls, which is right for a working type of
// RGB: nothing to convert.
constexpr RgbPair kRgbPairs[] = {
    {F::kGray, ConvertRowGray8ToRgb24, ConvertRowRgb24ToGray8},
    {F::kCmyk, ConvertRowCmyk32ToRgb24, ConvertRowRgb24ToCmyk32},
    {F::kBlackWhite, ConvertRowMono1ToRgb24, ConvertRowRgb24ToMono1},
    {F::kPaletted, ConvertRowIndex8ToRgb24, ConvertRowRgb24ToIndex8},
    {F::kLab, ConvertRowLab24ToRgb24, ConvertRowRgb24ToLab24},
    {F::kRgb48, ConvertRowRgb48ToRgb24, ConvertRowRgb24ToRgb48},
    {F::kGray16, ConvertRowGray16ToRgb24, ConvertRowRgb24ToGray16},
    {F::kCmyk64, ConvertRow4x16ToRgb24, ConvertRowRgb24To4x16},
};

constexpr RgbPair RgbPairOf(F family) {
  for (const RgbPair& pair : kRgbPairs) {
    if (pair.family == family) return pair;
  }
  // An unlisted family is not an error here; both converters come back null.
  return {family, nullptr, nullptr};
}

// The row converters between two families neither of which is RGB.
struct DirectPair {
  F source, destination;
  RowConverter convert;
};
// Pairs not listed have no one-step converter and rely on the working route: grey to 64-bit CMYK,
// for example, goes by way of 32-bit CMYK.
constexpr DirectPair kDirectPairs[] = {
    {F::kGray, F::kCmyk, ConvertRowGray8ToCmyk32},
    {F::kGray, F::kBlackWhite, ConvertRowGray8ToMono1},
    {F::kGray, F::kPaletted, ConvertRowGray8ToIndex8},
    {F::kCmyk, F::kGray, ConvertRowCmyk32ToGray8},
    {F::kCmyk, F::kCmyk64, ConvertRowCmyk32To4x16},
    {F::kBlackWhite, F::kGray, ConvertRowMono1ToGray8},
    {F::kBlackWhite, F::kPaletted, ConvertRowMono1ToIndex8},
    {F::kPaletted, F::kGray, ConvertRowIndex8ToGray8},
    {F::kPaletted, F::kBlackWhite, ConvertRowIndex8ToMono1},
    {F::kCmyk64, F::kCmyk, ConvertRow4x16ToCmyk32},
};

constexpr RowConverter DirectConverter(F s, F d) {
  // Equal families come first, so null here means no change of family, while the null at the end
  // means no single converter exists.
  if (s == d) return nullptr;
  if (s == F::kRgb) return RgbPairOf(d).from_rgb;
  if (d == F::kRgb) return RgbPairOf(s).to_rgb;
  for (const DirectPair& pair : kDirectPairs) {
    if (pair.source == s && pair.destination == d) return pair.convert;
  }
  return nullptr;
}

constexpr RowConverter SourceToWorking(IMAGETYPE working, F s) {
  // Gives null for an RGB source, which is already in the working form.
  if (working == kImageRgb24) return RgbPairOf(s).to_rgb;
  if (working == kImageGray8) return s == F::kGray ? nullptr : DirectConverter(s, F::kGray);
  // The working type is CMYK from here on, which WorkingType chooses for grey, CMYK and 64-bit
  // CMYK sources alone; the null is for a source that is CMYK already.
  if (s == F::kGray) return ConvertRowGray8ToCmyk32;
  return s == F::kCmyk64 ? ConvertRow4x16ToCmyk32 : nullptr;
}

struct DestinationPair {
  // Both directions are kept so that existing destination pixels can be brought to the working
  // type as well as written back from it.
  RowConverter to_working, from_working;
};

constexpr DestinationPair DestinationConverters(IMAGETYPE working, F d) {
  if (working == kImageRgb24) {
    const RgbPair pair = RgbPairOf(d);
    return {pair.to_rgb, pair.from_rgb};
  }
  // With a grey working type the destination is grey or 1-bit, and grey needs no step, hence the
  // empty pair.
  if (working == kImageGray8)
    return d == F::kBlackWhite ? DestinationPair{ConvertRowMono1ToGray8, ConvertRowGray8ToMono1}
                               : DestinationPair{};
  return d == F::kCmyk64 ? DestinationPair{ConvertRow4x16ToCmyk32, ConvertRowCmyk32To4x16}
                         : DestinationPair{};
}

// Must cover the types WorkingType can return; anything other than grey or CMYK counts as 24 bits.
constexpr int WorkingBits(IMAGETYPE working) {
  return working == kImageGray8 ? 8 : working == kImageCmyk32 ? 32 : 24;
}

// Fills the table row by row, the source family choosing the row and the destination the column.
// Grey to 64-bit CMYK, for instance, gets no direct converter, a 32-bit working row, a grey to
// CMYK source step and a widening step to the destination.
std::array<BLITCONVERSION, kBlitFamilies * kBlitFamilies> MakeTable() {
  std::array<BLITCONVERSION, kBlitFamilies * kBlitFamilies> table{};
  for (int si = 0; si < kBlitFamilies; ++si) {
    for (int di = 0; di < kBlitFamilies; ++di) {
      // The casts need the family values to run from 0 to kBlitFamilies - 1 without gaps.
      const F s = static_cast<F>(si), d = static_cast<F>(di);
      BLITCONVERSION& r = table[static_cast<std::size_t>(si * kBlitFamilies + di)];
      const IMAGETYPE working = WorkingType(s, d);
      r.working_type = working;
      // The working type is set before this, so these two entries still name it; their converters
      // stay null and their bit counts 0. Other equal pairs go on and get a working route with a
      // null direct converter: 1-bit to 1-bit works in 8-bit grey, CMYK to CMYK in RGB.
      if (s == d && (s == F::kRgb || s == F::kGray)) continue;  // no conversion, no bits
      r.direct = DirectConverter(s, d);
      r.source_to_working = SourceToWorking(working, s);
      const DestinationPair pair = DestinationConverters(working, d);
      r.destination_to_working = pair.to_working;
      r.working_to_destination = pair.from_working;
      r.destination_bits = FamilyPixelBits(d);
      r.working_bits = WorkingBits(working);
    }
  }
  return table;
}

}  // namespace

const std::array<BLITCONVERSION, kBlitFamilyCount * kBlitFamilyCount>& BlitConversionTable() noexcept {
  // Built on the first call, once even if threads race to it, and unchanged afterwards, so the
  // reference can be kept. The entry for a pair is at source * kBlitFamilyCount + destination.
  static const auto table = MakeTable();
  return table;
}

}  // namespace rip
