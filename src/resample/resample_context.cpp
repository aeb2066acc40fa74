/*
 * Computes output pixels one at a time from a source image with a separable filter. For a pixel,
 * Sample finds the filter window, has the scratch hold converted samples for it, filters the
 * columns into the entries of one line, and filters that line into the pixel. The context keeps
 * the scratch window, the line buffers and the filtered columns from pixel to pixel, so that
 * nearby pixels can reuse them; threads must therefore not share a context. The first error stays
 * in the context, and later pixels return it without being computed.
 */
#include "resample/resample_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/image_types.h"
#include "core/saturate.h"
#include "resample/read_converted.h"

namespace rip {
namespace {

// The margin kept beyond the largest window so far, in pixels and in line entries.
constexpr std::int32_t kMargin = 50;

// Edges are inclusive, so a single shared column still counts as an overlap. On false `a` has
// already been changed and may be inside out, so it must not be used further.
bool Intersect(RRECT& a, const RRECT& b) {
  a.left = std::max(a.left, b.left);
  a.bottom = std::max(a.bottom, b.bottom);
  a.right = std::min(a.right, b.right);
  a.top = std::min(a.top, b.top);
  return a.left <= a.right && a.bottom <= a.top;
}

// The empty window {0, -1, -1, 0} contains no real rectangle, which is how a context without
// usable samples is made to read them.
bool Contains(const RRECT& outer, const RRECT& inner) {
  return outer.left <= inner.left && outer.right >= inner.right && outer.bottom <= inner.bottom &&
         outer.top >= inner.top;
}

std::int32_t Width(const RRECT& r) { return r.right - r.left + 1; }
std::int32_t Height(const RRECT& r) { return r.top - r.bottom + 1; }

// The scale that widens the filter: reductions only; a NaN counts as 1.
float Widening(float scale) { return scale > 1 ? scale : 1; }

// One axis of the filter window around `at`.
void WindowAxis(float at, float radius, std::int32_t& low, std::int32_t& high) {
  low = FloorToInt(static_cast<double>(at - radius + 1));
  high = CeilToInt(static_cast<double>(at + radius - 1));
  // With a small radius the two ends can cross. For `at` 10.5 and radius 0.5, low is floor(11) =
  // 11 and high is ceil(10) = 10, so the window falls back to the single sample 10.
  if (low > high) low = high = FloorToInt(static_cast<double>(at));
}

// Places a scratch window of the scratch's size centred on `needed`, moved (not shrunk) into
// the sample area and then cut to it.
bool PlaceWindow(RESAMPLECONTEXT& c, const RRECT& needed) {
  RRECT w;
  // With a scratch 60 wide and 100..109 needed, the margin is 25 and the window 75..134.
  w.left = needed.left - (c.scratch_width - Width(needed)) / 2;
  w.right = w.left + c.scratch_width - 1;
  w.bottom = needed.bottom - (c.scratch_height - Height(needed)) / 2;
  w.top = w.bottom + c.scratch_height - 1;
  const RRECT& area = c.sample_area;
  // Each move shifts the far edge before the near one is overwritten, so the order within a line
  // matters. In an area of 70..120, the window 75..134 becomes 61..120, then 70..129, and the cut
  // leaves 70..120. The needed samples stay covered, as they lie in the area and fit the scratch.
  if (w.right > area.right) w.left -= w.right - area.right, w.right = area.right;
  if (w.top > area.top) w.bottom -= w.top - area.top, w.top = area.top;
  if (w.left < area.left) w.right += area.left - w.left, w.left = area.left;
  if (w.bottom < area.bottom) w.top += area.bottom - w.bottom, w.bottom = area.bottom;
  if (!Intersect(w, area)) return false;
  c.window = w;
  return true;
}

std::int32_t MakeScratch(RESAMPLECONTEXT& c, std::int32_t nx, std::int32_t ny) {
  c.scratch.reset();
  c.scratch_alpha.reset();
  // The sizes stay 0 until every plane is there, so a failed allocation leaves a scratch that no
  // request fits.
  c.scratch_width = c.scratch_height = 0;
  const std::int64_t w = std::int64_t(nx) + kMargin, h = std::int64_t(ny) + kMargin;
  if (w > INT32_MAX || h > INT32_MAX) return kResampleNoMemory;
  c.scratch.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(w * h * c.bytes_per_pixel))));
  if (!c.scratch) return kResampleNoMemory;
  if (c.alpha) {
    c.scratch_alpha.reset(static_cast<std::uint8_t*>(Calloc(std::size_t(w * h), 1)));
    if (!c.scratch_alpha) return c.scratch.reset(), kResampleNoMemory;
  }
  c.scratch_width = std::int32_t(w), c.scratch_height = std::int32_t(h);
  return kResampleOk;
}

std::int32_t Refill(RESAMPLECONTEXT& c, const RRECT& needed, std::int32_t nx, std::int32_t ny) {
  // The sizes compared are those of the uncut window, so a scratch made for a pixel at the edge
  // also serves one further in with the same scale.
  const bool fits =
      c.scratch && c.scratch_width >= nx && c.scratch_height >= ny && (!c.alpha || c.scratch_alpha);
  if (fits && Contains(c.window, needed)) return kResampleOk;
  if (!fits) {
    if (const std::int32_t made = MakeScratch(c, nx, ny); made != kResampleOk) return made;
  }
  if (!PlaceWindow(c, needed)) return kResampleEmptyWindow;
  // Rows lie a full scratch width apart even when the window was cut narrower; Sample computes its
  // offsets with the same stride.
  const std::int64_t stride = std::int64_t(c.scratch_width) * c.bytes_per_pixel;
  if (const std::int32_t read =
          ReadRectConverted(*c.source, c.window, c.working_type, c.scratch.get(), stride);
      read != kReadOk) {
    // A failed read may have overwritten part of the scratch, so the window is emptied and cannot
    // pass for filled.
    c.window = RRECT{0, -1, -1, 0};
    return read;
  }
  if (c.alpha) {
    // The sample area was cut to the alpha's coverage at creation, so the shifted window stays
    // within the alpha image.
    RRECT in_alpha = c.window;
    in_alpha.left -= c.alpha_rect.left, in_alpha.right -= c.alpha_rect.left;
    in_alpha.bottom -= c.alpha_rect.bottom, in_alpha.top -= c.alpha_rect.bottom;
    if (const std::int32_t read =
            ReadRectConverted(*c.alpha, in_alpha, kImageSoftMask8, c.scratch_alpha.get(), c.scratch_width);
        read != kReadOk) {
      c.window = RRECT{0, -1, -1, 0};
      return read;
    }
  }
  return kResampleOk;
}

std::int32_t GrowLines(RESAMPLECONTEXT& c, std::int32_t nx) {
  if (c.line_capacity >= nx) return kResampleOk;
  c.line_capacity = 0;
  // The margin spares an allocation for each slightly larger window: a need of 20 gives 70
  // entries, enough until 71 are asked for.
  const std::int64_t capacity = std::int64_t(nx) + kMargin;
  c.colour_line.reset(
      static_cast<std::uint8_t*>(Calloc(std::size_t(capacity), std::size_t(c.bytes_per_pixel))));
  c.alpha_line.reset(c.alpha ? static_cast<std::uint8_t*>(Calloc(std::size_t(capacity), 1)) : nullptr);
  if (!c.colour_line || (c.alpha && !c.alpha_line)) return kResampleNoMemory;
  c.line_capacity = std::int32_t(capacity);
  return kResampleOk;
}

// Whether the columns kept can serve this pixel: they can while the rows filtered, the cut
// rows, the position and the scale stay those of the pixels before. A change starts a new mark,
// which leaves every kept column stale. False when there is no room to keep them.
bool UseColumns(RESAMPLECONTEXT& c, const RRECT& filtered, const RRECT& cut, float y, float sy) {
  // Made at the first pixel that needs it, with one slot for each column of the sample area: the
  // colour bytes, then one alpha byte. Running out of memory here is no error; the columns are
  // then filtered afresh for each pixel.
  if (!c.column_values) {
    const std::int64_t width = std::int64_t(Width(c.sample_area));
    c.column_values.reset(static_cast<std::uint8_t*>(Malloc(std::size_t(width * (c.bytes_per_pixel + 1)))));
    c.column_marks.reset(static_cast<std::uint32_t*>(Calloc(std::size_t(width), sizeof(std::uint32_t))));
    if (!c.column_values || !c.column_marks) {
      c.column_values.reset(), c.column_marks.reset();
      return false;
    }
    c.column_mark = 0;
  }
  const std::int32_t rows[4] = {filtered.bottom, filtered.top, cut.bottom, cut.top};
  // Positions and scales compare by their bits: a NaN never matches, and so never reuses.
  const bool same = c.column_mark != 0 && std::memcmp(rows, c.column_rows, sizeof(rows)) == 0 &&
                    std::memcmp(&y, &c.column_y, sizeof(y)) == 0 &&
                    std::memcmp(&sy, &c.column_y_scale, sizeof(sy)) == 0 && y == y;
  if (!same) {
    // Mark 0 means "not kept". When the counter wraps to 0, old marks could match new ones again,
    // so all are cleared and counting restarts at 1.
    if (++c.column_mark == 0) {
      std::memset(c.column_marks.get(), 0, std::size_t(Width(c.sample_area)) * sizeof(std::uint32_t));
      c.column_mark = 1;
    }
    std::memcpy(c.column_rows, rows, sizeof(rows));
    c.column_y = y, c.column_y_scale = sy;
  }
  return true;
}

std::int32_t Sample(RESAMPLECONTEXT& c, std::uint8_t* out, std::uint8_t* out_alpha, float x_scale,
                    float y_scale, float x, float y) {
  const float sx = Widening(x_scale), sy = Widening(y_scale);
  RRECT window;
  WindowAxis(x, sx * c.support, window.left, window.right);
  WindowAxis(y, sy * c.support, window.bottom, window.top);
  const std::int32_t nx = Width(window), ny = Height(window);
  RRECT cut = window;
  // A window wholly outside the sample area gives a zero pixel and success, and the scratch is
  // left alone.
  if (!Intersect(cut, c.sample_area)) {
    std::memset(out, 0, std::size_t(c.bytes_per_pixel));
    if (out_alpha && c.alpha) *out_alpha = 0;
    return kResampleOk;
  }
  // With `clip` the filter sees just the samples that exist. Without it the positions beyond the
  // area stay in its range as transparent ones.
  const RRECT filtered = c.clip ? cut : window;
  if (const std::int32_t r = Refill(c, cut, nx, ny); r != kResampleOk) return r;
  if (const std::int32_t r = GrowLines(c, nx); r != kResampleOk) return r;

  const std::int64_t stride = std::int64_t(c.scratch_width) * c.bytes_per_pixel;
  // Columns outside the cut are skipped in the loop, so their alphas must be 0 beforehand and not
  // those of the previous pixel.
  if (c.alpha) std::memset(c.alpha_line.get(), 0, std::size_t(c.line_capacity));
  const bool cached = UseColumns(c, filtered, cut, y, sy);
  const std::int64_t column_bytes = c.bytes_per_pixel + 1;
  for (std::int32_t col = filtered.left; col <= filtered.right; ++col) {
    const std::int64_t entry = col - filtered.left;
    if (col < cut.left || col > cut.right) continue;  // transparent: alpha 0 already
    std::uint8_t* kept = nullptr;
    if (cached) {
      const std::int64_t at = col - c.sample_area.left;
      kept = c.column_values.get() + at * column_bytes;
      if (c.column_marks.get()[at] == c.column_mark) {
        std::memcpy(c.colour_line.get() + entry * c.bytes_per_pixel, kept, std::size_t(c.bytes_per_pixel));
        if (c.alpha) c.alpha_line.get()[entry] = kept[c.bytes_per_pixel];
        continue;
      }
      c.column_marks.get()[at] = c.column_mark;
    }
    // Rows outside the scratch lie outside the valid range and are never read.
    const std::int64_t offset = std::int64_t(filtered.bottom - c.window.bottom) * stride +
                                std::int64_t(col - c.window.left) * c.bytes_per_pixel;
    const std::int64_t alpha_offset =
        std::int64_t(filtered.bottom - c.window.bottom) * c.scratch_width + (col - c.window.left);
    const FilterLine line{c.scratch.get() + offset,
                          std::int32_t(stride),
                          c.alpha ? c.scratch_alpha.get() + alpha_offset : nullptr,
                          c.scratch_width,
                          filtered.bottom,
                          filtered.top,
                          cut.bottom,
                          cut.top};
    // The inverse of the widening stretches the weight to match the wider window. `sy` is never
    // below 1, so the division is safe from zero.
    if (!FilterSample1D(c.colour_line.get() + entry * c.bytes_per_pixel,
                        c.alpha ? c.alpha_line.get() + entry : nullptr, line, c.weight, y, 1 / sy,
                        c.layout)) {
      // The column was marked as kept before it was filtered; the mark is taken back because its
      // slot holds no value.
      if (kept) c.column_marks.get()[col - c.sample_area.left] = 0;
      return kResampleBadArgument;
    }
    if (kept) {
      std::memcpy(kept, c.colour_line.get() + entry * c.bytes_per_pixel, std::size_t(c.bytes_per_pixel));
      kept[c.bytes_per_pixel] = c.alpha ? c.alpha_line.get()[entry] : 0;
    }
  }
  // The second pass treats the line's entries as samples one step apart, with entry 0 standing at
  // `filtered.left`.
  const FilterLine across{c.colour_line.get(),
                          c.bytes_per_pixel,
                          c.alpha ? c.alpha_line.get() : nullptr,
                          1,
                          filtered.left,
                          filtered.right,
                          cut.left,
                          cut.right};
  if (!FilterSample1D(out, out_alpha, across, c.weight, x, 1 / sx, c.layout)) return kResampleBadArgument;
  return kResampleOk;
}

}  // namespace

// The context keeps plain pointers to the images and reads from them later, so they must outlive
// it.
std::int32_t CreateResampleContext(RESAMPLECONTEXT** out, _rimage* source, const RRECT* source_rect,
                                   _rimage* alpha, const RRECT* alpha_rect, std::int32_t filter, bool clip,
                                   _rimage* template_image, IMAGETYPE working_type) noexcept {
  if (!out) return kResampleBadArgument;
  *out = nullptr;
  if (!source) return kResampleBadArgument;
  float support = 0;
  ResampleWeightFn weight = nullptr;
  if (ResampleFilterFromCode(filter, &support, &weight) != kResampleOk) return kResampleBadArgument;

  // A template image's type comes first, then a nonzero `working_type`, then the source's own.
  IMAGETYPE type = template_image ? template_image->type : working_type != 0 ? working_type : source->type;
  if (!template_image && working_type == 0) template_image = source;
  if (type == kImageBlackWhite1) type = kImageGray8, template_image = nullptr;
  const std::int32_t layout = ResampleLayoutFromImageType(type);
  if (layout == kLayoutUnsupported) return kResampleBadArgument;

  RRECT area{0, source->height - 1, source->width - 1, 0};
  bool any = Intersect(area, source->clip_rect);
  if (source_rect) any = any && Intersect(area, *source_rect);
  RRECT held_alpha{};
  if (alpha) {
    held_alpha = alpha_rect ? *alpha_rect : RRECT{0, alpha->height - 1, alpha->width - 1, 0};
    // The alpha covers no more than its own pixels.
    RRECT covered{held_alpha.left, held_alpha.bottom + alpha->height - 1, held_alpha.left + alpha->width - 1,
                  held_alpha.bottom};
    any = any && Intersect(covered, held_alpha) && Intersect(area, covered);
  }
  // Refusing an empty area here means the sample area is at least one pixel wide and high for
  // everything that follows.
  if (!any) return kResampleBadArgument;

  RESAMPLECONTEXT* c = static_cast<RESAMPLECONTEXT*>(Calloc(1, sizeof(RESAMPLECONTEXT)));
  if (!c) return kResampleNoMemory;
  new (c) RESAMPLECONTEXT{};
  c->source = source;
  c->sample_area = area;
  c->alpha = alpha;
  c->alpha_rect = held_alpha;
  c->support = support;
  c->weight = weight;
  c->bytes_per_pixel = ResampleLayoutBytes(layout);
  c->layout = layout;
  c->window = RRECT{0, -1, -1, 0};
  c->template_image = template_image;
  c->working_type = type;
  // Without an alpha plane, positions beyond the area could not be marked transparent, so clipping
  // is forced on.
  c->clip = alpha ? clip : true;
  *out = c;
  return kResampleOk;
}

std::int32_t ResamplePixel(std::uint8_t* out, std::uint8_t* out_alpha, float x_scale, float y_scale, float x,
                           float y, RESAMPLECONTEXT* context) noexcept {
  if (!context || !out) return kResampleBadArgument;
  if (context->result == kResampleOk)
    context->result = Sample(*context, out, out_alpha, x_scale, y_scale, x, y);
  // On failure the alpha reads as transparent, while `out` may hold anything.
  if (context->result != kResampleOk && out_alpha) *out_alpha = 0;
  return context->result;
}

// Returns the first error met by the pixels, so a caller may check once at the end. The destructor
// is called by hand because the object was built in Calloc memory, which Free and not delete must
// give back.
std::int32_t DestroyResampleContext(RESAMPLECONTEXT* context) noexcept {
  if (!context) return kResampleBadArgument;
  const std::int32_t result = context->result;
  context->~RESAMPLECONTEXT();
  Free(context);
  return result;
}

}  // namespace rip
