/*
 * Chains two piece converters through a temporary buffer that holds the whole piece, then stamps
 * out one named converter for each pair of stages. The first stage sees the buffer as its
 * destination and the second sees the same memory as its source, so their order is fixed. The
 * buffer lives only for the call.
 */
#include "convert/through_buffer.h"

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/converter_frame.h"
#include "convert/bw_sources.h"
#include "convert/float_converters.h"
#include "convert/two_stage.h"

namespace rip {
namespace {

// Runs `first` from the source into an intermediate of `bytes` a pixel, then `second` from it
// into the destination; with `units`, one progress unit after each stage.
bool ThroughBuffer(const ConvertPiece& piece, std::int32_t bytes, bool units, PieceConverter first,
                   PieceConverter second) {
  const std::int32_t stride = IntermediateStride(piece.width, bytes);
  const MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, piece.height);
  if (!buffer) return false;
  const PieceSide between = BufferSide(buffer.get(), stride);
  // A null render state stands in when `units` is false, so the same Advance calls stay in the
  // chain below without reporting.
  RowProgress progress(units ? piece.rs : nullptr, 2);
  // Short-circuiting keeps the second stage from running on a buffer the first did not finish.
  return first(WithSides(piece, between, piece.src)) && progress.Advance() &&
         second(WithSides(piece, piece.dst, between)) && progress.Advance();
}

}  // namespace

#define RIP_VIA(name, first, bytes, units, second) \
  bool name(const ConvertPiece& piece) { return ThroughBuffer(piece, bytes, units, first, second); }
// The byte count must equal the pixel size the first stage writes and the second reads: 1 for
// grey, 3 for RGB.
RIP_VIA(ConvertGray16ToBW, ConvertGray16ToGray8, 1, true, ConvertGrayToBW)
RIP_VIA(ConvertLabToBW, ConvertLabToRgb, 3, true, ConvertRgbToBW)
RIP_VIA(ConvertCmykToBW, ConvertCmykToRgb, 3, true, ConvertRgbToBW)
RIP_VIA(ConvertRgb48ToBW, ConvertRgb48ToRgb24, 3, true, ConvertRgbToBW)
RIP_VIA(ConvertCmyk64ToBW, ConvertCmyk64ToRgb, 3, true, ConvertRgbToBW)
RIP_VIA(ConvertLabToPaletted, ConvertLabToRgb, 3, true, ConvertRgbToPaletted)
RIP_VIA(ConvertCmykToPaletted, ConvertCmykToRgb, 3, true, ConvertRgbToPaletted)
RIP_VIA(ConvertCmyk64ToPaletted, ConvertCmyk64ToRgb, 3, true, ConvertRgbToPaletted)
RIP_VIA(ConvertRgb48ToPaletted, ConvertRgb48ToRgb24, 3, false, ConvertRgbToPaletted)
RIP_VIA(ConvertBWToPaletted, ConvertBWToRgb, 3, true, ConvertRgbToPaletted)
RIP_VIA(ConvertCmykToFloat, ConvertCmykToRgb, 3, true, ConvertRgbToFloat)
#undef RIP_VIA

}  // namespace rip
