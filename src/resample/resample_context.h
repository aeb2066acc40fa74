// The per-pixel resampler of the smooth stretch blit. It answers one pixel at a time: the
// separable filtered average of the source around a position, in the blit's working type,
// optionally weighted by an alpha image of the source. It keeps a converted copy of a window
// of the source and refills it only when a pixel's filter window leaves it, so pixels asked
// for in row order are served from memory.
#pragma once

#include <cstdint>

#include "platform/allocation.h"
#include "resample/filters.h"
#include "rip/image.h"

namespace rip {

struct RESAMPLECONTEXT {
  _rimage* source;
  RRECT sample_area;  // what may be read: source, its rectangle, the alpha and the clip cut together
  _rimage* alpha;     // 8-bit alpha of the source, or null
  RRECT alpha_rect;   // alpha pixel (0, 0) lies on source pixel (left, bottom)
  float support;
  ResampleWeightFn weight;
  std::int32_t bytes_per_pixel;
  std::int32_t layout;
  MallocPtr<std::uint8_t> scratch;  // the window, converted, rows bottom first
  MallocPtr<std::uint8_t> scratch_alpha;
  std::int32_t scratch_width, scratch_height;
  RRECT window;  // the source pixels held; its bottom-left is scratch pixel (0, 0)
  std::int32_t line_capacity;
  MallocPtr<std::uint8_t> colour_line;
  MallocPtr<std::uint8_t> alpha_line;
  std::int32_t result;  // the first failure, kept
  _rimage* template_image;
  IMAGETYPE working_type;
  bool clip;  // windows cut to the sample area before weighting; always so without alpha
  // Columns already filtered down for the rows and position of the last pixel: pixels asked
  // for along a row share them. Entry x - sample_area.left holds a colour and an alpha, valid
  // when its mark equals the current one.
  MallocPtr<std::uint8_t> column_values;
  MallocPtr<std::uint32_t> column_marks;
  std::uint32_t column_mark;
  std::int32_t column_rows[4];  // filtered bottom and top, cut bottom and top, for the mark
  float column_y, column_y_scale;
};

// 0 with a new context in *out; 6 for a null out or source, an unknown filter, a working
// type the filters cannot read or an empty sample area; 5 without memory. *out is null after
// every failure. The working type is the template's, else `working_type` when nonzero, else
// the source's; 1-bit sources are filtered as 8-bit grey.
std::int32_t CreateResampleContext(RESAMPLECONTEXT** out, _rimage* source, const RRECT* source_rect,
                                   _rimage* alpha, const RRECT* alpha_rect, std::int32_t filter, bool clip,
                                   _rimage* template_image, IMAGETYPE working_type) noexcept;

// One pixel of the working type at (x, y) in source pixels, for x and y scales of source
// pixels per output pixel. The filtered alpha goes to *out_alpha when asked for and an alpha
// image is used. A pixel whose window misses the sample area is 0. Answers the result code;
// after a failure every call answers it again without work (alpha 0).
std::int32_t ResamplePixel(std::uint8_t* out, std::uint8_t* out_alpha, float x_scale, float y_scale, float x,
                           float y, RESAMPLECONTEXT* context) noexcept;

// Frees the context and answers its kept result; 6 for a null context.
std::int32_t DestroyResampleContext(RESAMPLECONTEXT* context) noexcept;

}  // namespace rip
