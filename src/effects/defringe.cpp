// Defringing: the colours of the pixels along the edge of a mask's object are replaced by the
// colours of clean pixels of its inside, pulled outward along rows and columns, and the rest
// taken from the nearest clean pixel.
#include <algorithm>
#include <cstring>

#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "effects/defringe_mask.h"
#include "rip/effects.h"
#include "rip/mask.h"

namespace rip {
namespace {

// One pixel of the image at a time, through one held tile; a 1-bit pixel is its bit.
class ImagePixels {
 public:
  explicit ImagePixels(_rimage& image) : cursor_(image, kLockReadWrite), bits_(PixelBits(image)) {}
  bool Copy(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y) {
    std::uint8_t pixel[8];
    const std::uint8_t* from = cursor_.At(from_x, from_y);
    if (from == nullptr) return false;
    const bool set = bits_ == 1 && (*from & (0x80u >> (from_x & 7))) != 0;
    if (bits_ != 1) std::memcpy(pixel, from, std::size_t(bits_ / 8));
    std::uint8_t* to = cursor_.At(to_x, to_y);
    if (to == nullptr) return false;
    if (bits_ != 1) {
      std::memcpy(to, pixel, std::size_t(bits_ / 8));
    } else {
      const auto bit = std::uint8_t(0x80u >> (to_x & 7));
      *to = set ? std::uint8_t(*to | bit) : std::uint8_t(*to & ~bit);
    }
    return true;
  }

 private:
  PixelCursor cursor_;
  std::int32_t bits_;
};

// A row (y fixed) or a column (x fixed) of the work mask and the image.
struct Line {
  bool column;
  std::int32_t index;
  std::int32_t X(std::int32_t i) const { return column ? index : i; }
  std::int32_t Y(std::int32_t i) const { return column ? i : index; }
};

bool ReadLine(WorkMask& mask, const Line& line, std::vector<std::uint8_t>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint8_t* v = mask.At(line.X(std::int32_t(i)), line.Y(std::int32_t(i)));
    if (v == nullptr) return false;
    values[i] = *v;
  }
  return true;
}

bool WriteLine(WorkMask& mask, const Line& line, const std::vector<std::uint8_t>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint8_t* v = mask.At(line.X(std::int32_t(i)), line.Y(std::int32_t(i)));
    if (v == nullptr) return false;
    *v = values[i];
  }
  return true;
}

// Marks the first and last pixels of every stretch of inside pixels: `band` of each where the
// stretch is long enough, else all but one pixel between the two ends. Stretches of 1 or 2
// pixels keep no mark.
void MarkStretches(std::vector<std::uint8_t>& values, std::int32_t band, std::uint8_t first_flag,
                   std::uint8_t last_flag) {
  const auto n = std::int32_t(values.size());
  for (std::int32_t start = 0; start < n;) {
    if (!(values[std::size_t(start)] & kInside)) {
      ++start;
      continue;
    }
    std::int32_t end = start;
    while (end < n && (values[std::size_t(end)] & kInside)) ++end;
    const std::int32_t length = end - start;
    if (length >= 3) {
      const std::int32_t first = length >= 2 * band + 1 ? band : (length - 1) / 2;
      const std::int32_t last = length >= 2 * band + 1 ? band : length - first - 1;
      for (std::int32_t i = 0; i < first; ++i) values[std::size_t(start + i)] |= first_flag;
      for (std::int32_t i = 0; i < last; ++i) values[std::size_t(end - 1 - i)] |= last_flag;
    }
    start = end;
  }
}

bool MarkBands(WorkMask& mask, std::int32_t band) {
  for (const bool column : {false, true}) {
    const std::int32_t lines = column ? mask.Width() : mask.Height();
    std::vector<std::uint8_t> values(std::size_t(column ? mask.Height() : mask.Width()));
    for (std::int32_t i = 0; i < lines; ++i) {
      const Line line{column, i};
      if (!ReadLine(mask, line, values)) return false;
      MarkStretches(values, band, column ? kBottomBand : kLeftBand, column ? kTopBand : kRightBand);
      if (!WriteLine(mask, line, values)) return false;
    }
  }
  return true;
}

// Gives the band [from, to) the colour of the clean pixel at `source` and makes it clean.
bool FillBand(ImagePixels& pixels, std::vector<std::uint8_t>& values, const Line& line, std::int32_t from,
              std::int32_t to, std::int32_t source) {
  for (std::int32_t i = from; i < to; ++i) {
    if (!pixels.Copy(line.X(source), line.Y(source), line.X(i), line.Y(i))) return false;
    values[std::size_t(i)] = kInside;
  }
  return true;
}

// Each stretch's first band takes the colour of the clean pixel after it, and its last band
// (ending the stretch) that of the clean pixel before it; bands whose neighbour is not clean
// wait for a later pass.
bool FillLine(ImagePixels& pixels, std::vector<std::uint8_t>& values, const Line& line,
              std::uint8_t first_flag, std::uint8_t last_flag) {
  const auto n = std::int32_t(values.size());
  for (std::int32_t start = 0; start < n;) {
    if (values[std::size_t(start)] == 0) {
      ++start;
      continue;
    }
    std::int32_t end = start;
    while (end < n && values[std::size_t(end)] != 0) ++end;
    std::int32_t after = start;
    while (after < end && (values[std::size_t(after)] & first_flag)) ++after;
    if (after > start && after < end && values[std::size_t(after)] == kInside &&
        !FillBand(pixels, values, line, start, after, after)) {
      return false;
    }
    std::int32_t before = end - 1;
    while (before >= start && (values[std::size_t(before)] & last_flag)) --before;
    if (before < end - 1 && before >= start && values[std::size_t(before)] == kInside &&
        !FillBand(pixels, values, line, before + 1, end, before)) {
      return false;
    }
    start = end;
  }
  return true;
}

bool FillBands(WorkMask& mask, ImagePixels& pixels) {
  for (const bool column : {false, true}) {
    const std::int32_t lines = column ? mask.Width() : mask.Height();
    std::vector<std::uint8_t> values(std::size_t(column ? mask.Height() : mask.Width()));
    for (std::int32_t i = 0; i < lines; ++i) {
      const Line line{column, i};
      if (!ReadLine(mask, line, values) ||
          !FillLine(pixels, values, line, column ? kBottomBand : kLeftBand, column ? kTopBand : kRightBand) ||
          !WriteLine(mask, line, values)) {
        return false;
      }
    }
  }
  return true;
}

// Every pixel still marked takes the colour of a clean pixel near it and becomes clean itself,
// bottom row first. Where the mask holds no clean pixel at all, marked pixels keep their colours.
bool ReplaceRemaining(WorkMask& mask, ImagePixels& pixels) {
  std::optional<CleanIndex> index = BuildCleanIndex(mask);
  if (!index) return false;
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    for (std::int32_t x = 0; x < mask.Width(); ++x) {
      const std::uint8_t* v = mask.At(x, y);
      if (v == nullptr) return false;
      if (!(*v & kAnyBand)) continue;
      const NearestClean nearest = FindNearestClean(mask, *index, x, y);
      if (nearest.found == NearestClean::Found::kFailed) return false;
      if (nearest.found == NearestClean::Found::kNone) return true;
      if (!pixels.Copy(nearest.x, nearest.y, x, y)) return false;
      std::uint8_t* marked = mask.At(x, y);
      if (marked == nullptr) return false;
      *marked = kInside;
      index->Cleaned(x, y);
    }
  }
  return true;
}

// The work mask: 1 where the mask is on, 0 elsewhere, over the part of the mask that lies on
// the image.
bool FillInside(WorkMask& work, const RMASK& mask) {
  if (mask.data == nullptr) return true;
  const std::int32_t rows = std::min(work.Height(), mask.data->rows);
  for (std::int32_t y = 0; y < rows; ++y) {
    const RLEROW& row = mask.data->row_data[y];
    std::int32_t x = 0;
    for (std::int32_t r = 0; r < row.count && x < work.Width(); ++r) {
      const RLERUN& run = row.runs[r];
      const std::int32_t end = std::min<std::int32_t>(x + run.length, work.Width());
      if (run.value == kRleRunOn) {
        for (std::int32_t i = x; i < end; ++i) {
          std::uint8_t* v = work.At(i, y);
          if (v == nullptr) return false;
          *v = kInside;
        }
      }
      x += run.length;
    }
  }
  return true;
}

// Every colour type but the shared-palette one; a paletted image only at 8 bits.
bool DefringeableType(const _rimage& image) {
  if (!IsColourType(image.type) || image.type == kImagePalettedShared8) return false;
  return image.type != kImagePaletted || image.bits_per_plane == 8;
}

int32_t Defringe(_rimage* image, RMASK* mask, std::uint8_t band) {
  if (image == nullptr || mask == nullptr || band == 0 || !DefringeableType(*image) ||
      image->tiles == nullptr) {
    return 0;
  }
  const std::int32_t width = std::min(mask->width, image->width);
  const std::int32_t height = std::min(mask->height, image->height);
  if (width < 1 || height < 1) return 1;
  const ImageHandle work_image(
      RIPCreateImageEx2(kImageSoftMask8, width, height, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!work_image) return 0;
  WorkMask work(*work_image);
  if (!FillInside(work, *mask) || !MarkBands(work, band)) return 0;
  ImagePixels pixels(*image);
  // A band whose neighbour turned clean during the first pass is filled in the second.
  for (int pass = 0; pass < 2; ++pass) FillBands(work, pixels);
  return ReplaceRemaining(work, pixels) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPDefringe(_rimage* image, RMASK* mask, uint8_t band_width) {
  return rip::Door<int32_t>(0, [&] { return rip::Defringe(image, mask, band_width); });
}
