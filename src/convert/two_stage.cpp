/*
 * Builds converters out of pairs of simpler ones, with a whole-piece buffer between the two
 * stages. A macro turns each pair into a function with the ordinary converter signature, so a
 * composed converter can itself serve as a stage of another. Such nesting gives longer chains,
 * with an intermediate buffer for each level.
 */
#include "convert/two_stage.h"

#include "color/channel_converters.h"
#include "color/color_managed.h"
#include "color/converter_frame.h"
#include "core/progress_scope.h"

namespace rip {

bool ConvertTwoStage(const ConvertPiece& piece, PieceConverter first, PieceConverter second,
                     std::int32_t intermediate_bytes) {
  const std::int32_t stride = IntermediateStride(piece.width, intermediate_bytes);
  MallocPtr<std::uint8_t> buffer = AllocateIntermediate(stride, piece.height);
  if (!buffer) return false;
  // `between` only borrows the memory; `buffer` owns it and has to outlive both stages.
  const PieceSide between = BufferSide(buffer.get(), stride);
  // Set up after the allocation, so a failed allocation returns with the progress range untouched.
  ScopedProgress scope(piece.rs, 1, 2);
  if (!first(WithSides(piece, between, piece.src))) return false;
  // Moves on to the second half of the range, so it has to come before the second stage starts
  // reporting.
  scope.Advance(1);
  if (!second(WithSides(piece, piece.dst, between))) return false;
  scope.Advance(1);
  return true;
}

#define RIP_TWO_STAGE(name, first, second, bytes) \
  bool name(const ConvertPiece& piece) { return ConvertTwoStage(piece, first, second, bytes); }
// The last argument is the pixel size of the format between the stages: 3 for RGB, 4 for 8-bit
// CMYK. ConvertLabToCmyk64 nests: its 3-byte RGB buffer stays allocated while ConvertRgbToCmyk64
// fills a 4-byte CMYK one, so a piece 100 pixels wide needs at least 300 + 400 bytes a row.
RIP_TWO_STAGE(ConvertGrayToLab, ConvertGrayToRgb, ConvertRgbToLab, 3)
RIP_TWO_STAGE(ConvertGrayToCmyk, ConvertGrayToRgb, ConvertRgbToCmyk, 3)
RIP_TWO_STAGE(ConvertGrayToCmyk64, ConvertGrayToCmyk, ConvertCmykToCmyk64, 4)
RIP_TWO_STAGE(ConvertGray16ToLab, ConvertGray16ToRgb, ConvertRgbToLab, 3)
RIP_TWO_STAGE(ConvertGray16ToCmyk, ConvertGray16ToRgb, ConvertRgbToCmyk, 3)
RIP_TWO_STAGE(ConvertGray16ToCmyk64, ConvertGray16ToCmyk, ConvertCmykToCmyk64, 4)
RIP_TWO_STAGE(ConvertRgbToCmyk64, ConvertRgbToCmyk, ConvertCmykToCmyk64, 4)
RIP_TWO_STAGE(ConvertLabToGray16, ConvertLabToRgb, ConvertRgbToGray16, 3)
RIP_TWO_STAGE(ConvertLabToRgb48, ConvertLabToRgb, ConvertRgbToRgb48, 3)
RIP_TWO_STAGE(ConvertLabToCmyk64, ConvertLabToRgb, ConvertRgbToCmyk64, 3)
RIP_TWO_STAGE(ConvertCmykToGray, ConvertCmykToRgb, ConvertRgbToGray, 3)
RIP_TWO_STAGE(ConvertCmykToGray16, ConvertCmykToRgb, ConvertRgbToGray16, 3)
RIP_TWO_STAGE(ConvertCmykToRgb48, ConvertCmykToRgb, ConvertRgbToRgb48, 3)
RIP_TWO_STAGE(ConvertRgb48ToLab, ConvertRgb48ToRgb24, ConvertRgbToLab, 3)
RIP_TWO_STAGE(ConvertRgb48ToCmyk, ConvertRgb48ToRgb24, ConvertRgbToCmyk, 3)
RIP_TWO_STAGE(ConvertRgb48ToCmyk64, ConvertRgb48ToCmyk, ConvertCmykToCmyk64, 4)
RIP_TWO_STAGE(ConvertCmyk64ToGray, ConvertCmyk64ToCmyk32, ConvertCmykToGray, 4)
RIP_TWO_STAGE(ConvertCmyk64ToGray16, ConvertCmyk64ToRgb, ConvertRgbToGray16, 3)
RIP_TWO_STAGE(ConvertCmyk64ToRgb, ConvertCmyk64ToCmyk32, ConvertCmykToRgb, 4)
RIP_TWO_STAGE(ConvertCmyk64ToLab, ConvertCmyk64ToCmyk32, ConvertCmykToLab, 4)
RIP_TWO_STAGE(ConvertCmyk64ToRgb48, ConvertCmyk64ToRgb, ConvertRgbToRgb48, 3)
#undef RIP_TWO_STAGE

}  // namespace rip
