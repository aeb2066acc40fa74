// A ROP paint: one colour applied with one raster-operation code to runs of pixels of one
// image, through the image type's span kernels, or through a working type (convert the run
// into a work row, paint it, convert it back) where the type has no kernel for the code. Its
// row callbacks let the masked row iterator drive it tile by tile; the span painter wraps it
// for the drawing primitives, one horizontal span at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/row_converters.h"
#include "platform/allocation.h"
#include "rip/color_info.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rows.h"
#include "rip/tiles.h"
#include "rop/kernel_types.h"

namespace rip {

struct RopPaint {
  _rimage* image = nullptr;         // set only when there is something to paint
  _rimage* transparency = nullptr;  // the 8-bit transparency image of a transparency paint
  std::uint8_t* row = nullptr;      // the current row of the current tile (whole-rectangle: first pixel)
  std::uint8_t* transparency_row = nullptr;
  ROPSPANARGS args{};
  const RopSpanKernelPair* pair = nullptr;
  std::uint8_t* rop_row = nullptr;  // a transparency paint's result row, owned
  TILE* tile = nullptr;
  RRECT part{};  // the part of the tile inside the painted region
  TILE* transparency_tile = nullptr;
  RRECT transparency_part{};
  bool whole_rect = false;
  bool coverage_needed = false;  // runs will come with coverage rows
  RopSpanKernel solid = nullptr;
  RopSpanCoverageKernel coverage = nullptr;
  bool conversion = false;
  RowConverter to_working = nullptr;  // the image's pixels into the work row
  RowConverter to_image = nullptr;    // and back
  ROWCONVERTSTATE to_working_state{};
  ROWCONVERTSTATE to_image_state{};
  std::uint8_t* work_row = nullptr;  // owned; its second half holds the run as it was converted
  std::uint8_t* saved_row = nullptr;
  std::size_t work_row_size = 0;
  std::int32_t working_bits = 0;
  std::int32_t image_bits = 0;
  IMAGETYPE working_type = kImageRgb24;
  ROPCODE code = kRopCopy;

  RopPaint() = default;
  ~RopPaint();
  RopPaint(const RopPaint&) = delete;
  RopPaint& operator=(const RopPaint&) = delete;

  // Makes the work row hold `count` working pixels and their copy; false when memory runs out.
  bool ReserveWorkRow(std::size_t count);
  // Converts `count` pixels from `pixels` (the first of them `bit_offset` bits into its byte)
  // into the work row, growing it when the run is longer than it was made for, and keeps a
  // copy; the kernels then paint the work row from bit 0. False when memory runs out.
  bool LoadWorkRow(const std::uint8_t* pixels, std::int32_t bit_offset, std::uint32_t count);
  // Converts back into `pixels` the work row's pixels that painting changed. A pixel that the
  // paint left as it was keeps its own bytes, which a trip through the working type would not
  // always give back.
  void StoreWorkRow(std::uint8_t* pixels, std::int32_t bit_offset, std::uint32_t count);
};

// What PrepareRopPaint found.
enum class PaintPlan { kFailed, kPaint, kNothingToDo };

// Fills the paint for `image`, `color` and the code in the low 16 bits of `mode`. The caller
// sets the transparency image and coverage_needed first. The colour is converted once, here.
// kFailed for a code of 37 or more, a type without kernels for the code on either road, or a
// colour that cannot be converted; the image is never touched.
PaintPlan PrepareRopPaint(RopPaint& paint, _rimage& image, const CLR_COLORSPEC& color, std::uint32_t mode,
                          WAppColorInfo* info);

// The row callbacks over a paint (ctx is the RopPaint).
std::int32_t SeekRopPaintRow(void* paint, const RRECT* rect);
void AdvanceRopPaintRow(void* paint);
std::int32_t PaintRopRow(void* paint, std::int32_t x, std::int32_t y, std::int32_t count,
                         const std::uint8_t* coverage);
// Whole-rectangle mode: paints the current part at once (x and y are not read).
std::int32_t PaintRopRect(void* paint, std::int32_t x, std::int32_t y, std::int32_t count,
                          const std::uint8_t* coverage);

// Callbacks for a paint: whole-rectangle mode when nothing can cut the rows (no conversion,
// no coverage, no mask, a type of whole bytes), else row by row.
ROWCALLBACKS RopPaintCallbacks(RopPaint& paint, bool masked);

// The span painter of the drawing primitives.
struct RopSpanPainter {
  ROWCALLBACKS callbacks{};
  RopPaint paint;
  bool nothing_to_do = false;
};

// Sets up `painter`, a new one, for `image` with `color` and the code of `mode` (0x40000 leaves
// the image's mask out of the choice of whole-rectangle mode, 0x80000 its alpha image out of
// the coverage test); false on failure. `longest_span` sizes the first work row; longer spans
// grow it.
bool SetUpRopSpanPainter(RopSpanPainter& painter, _tag_RS* rs, _rimage& image, std::int32_t longest_span,
                         const CLR_COLORSPEC& color, std::uint32_t mode);
// The same in a new painter of its own; null on failure.
RopSpanPainter* CreateRopSpanPainter(_tag_RS* rs, _rimage& image, std::int32_t longest_span,
                                     const CLR_COLORSPEC& color, std::uint32_t mode);
// Paints pixels x .. x + length - 1 of row y under the image's clip rectangle, mask, alpha
// image and the opacity of `rs`, the render state the painter was made with. False when a tile
// cannot be locked or the run stops.
bool PaintRopSpan(RopSpanPainter& painter, _tag_RS* rs, std::int32_t x, std::int32_t y, std::int32_t length);
void DestroyRopSpanPainter(RopSpanPainter* painter);

}  // namespace rip
