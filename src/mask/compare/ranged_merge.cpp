// A soft mask weighted by how well the pixels of two images fall into ranges of their
// channels and their luminance.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_types.h"
#include "core/tables.h"
#include "mask/mask_images.h"
#include "mask/soft_lines.h"
#include "rip/color_info.h"
#include "rip/mask.h"
#include "rip/pixels.h"

namespace rip {
namespace {

// The types whose channels and luminance can be read: those with a colour model of their own
// and paletted images, whose entries are read.
bool MergeableType(std::int32_t type) {
  // The channels of these types fill whole bytes, which ChannelReader relies on when it steps from
  // pixel to pixel.
  constexpr IMAGETYPE kTypes[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImagePaletted,
                                  kImageLab24, kImageRgb48,  kImageGray16, kImageSoftMask8};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Paletted pixels count as blue, green and red, since their entries are read. Otherwise the depth
// is divided by the channel size: 32 / 8 = 4 for CMYK, 48 / 16 = 3 for 16-bit RGB.
std::int32_t ChannelCount(const _rimage& image) {
  if (image.type == kImagePaletted) return 3;
  const std::int32_t bits = PixelBits(image);
  const std::int32_t per = image.type == kImageRgb48 || image.type == kImageGray16 ? 16 : 8;
  return std::max(bits / per, 1);
}

// Maps lo .. hi to 0 .. 255, rounding towards zero: 150 within 100 .. 200 gives 50 * 255 / 100 =
// 127. An empty span gives 0 and avoids a division by zero.
std::int32_t RangeScale(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return lo == hi ? 0 : (v - lo) * 255 / (hi - lo);
}

// How far v lies within the trapezoid, 0 .. 255.
std::int32_t Membership(std::int32_t v, const MERGERANGETRAPEZOID& t, const std::uint8_t* div255) {
  // Along the axis the corners run r0, r1, r3, r2: the flat top spans r1 .. r3 and the slope falls
  // from r3 to r2.
  const std::int32_t r0 = t.rise_start, r1 = t.top_start, r2 = t.fall_end, r3 = t.top_end;
  if (r1 <= v && v <= r3) return 255;
  std::int32_t f;
  // When the end of the fall is not below the start of the rise, the shape lies in one piece and
  // the two slopes are multiplied.
  if (r2 >= r0) {
    const std::int32_t rise = v >= r1 ? 255 : v <= r0 ? 0 : RangeScale(v, r0, r1);
    // The falling slope is measured as a rise from the other end of the scale. With r3 = 200, r2 =
    // 250 and v = 225, this is (30 - 5) * 255 / (55 - 5) = 127.
    const std::int32_t fall = v <= r3 ? 255 : v >= r2 ? 0 : RangeScale(255 - v, 255 - r2, 255 - r3);
    // Clamping both factors keeps the table index within 0 .. 65025.
    f = div255[std::clamp(fall, 0, 255) * std::clamp(rise, 0, 255)];
  } else if (v <= r3 || v >= r1) {
    f = 255;  // the top wraps past 255 to 0
  } else if (v < r2) {
    // The falling side of a wrapped shape. With r0 = 200, r1 = 220, r3 = 20 and r2 = 40, a v of 30
    // gives 10 * 255 / 20 = 127.
    f = r2 == r3 ? 0 : (r2 - v) * 255 / (r2 - r3);
  } else {
    // In the same example, 210 on the rising side also gives 127, and 100 lies in the gap between
    // the slopes and gives 0.
    f = v <= r0 || r0 == r1 ? 0 : (v - r0) * 255 / (r1 - r0);
  }
  return std::clamp(f, 0, 255);
}

// Reads the channel bytes and the luminance of pixels of one image.
class ChannelReader {
 public:
  // The colour info is held as a reference to the caller's pointer, so readers built on the same
  // pointer share whatever is stored there. The image and the pointer must both outlive the
  // reader.
  ChannelReader(const _rimage& image, WAppColorInfo*& color_info)
      : image_(image),
        bytes_(PixelBits(image) / 8),
        channels_(ChannelCount(image)),
        color_info_(color_info) {}
  std::int32_t Channels() const { return channels_; }
  // The bytes of pixel i of `row` into values[0] (luminance) .. values[channels]; false for a
  // palette index beyond the palette or a luminance that cannot be worked out.
  bool Read(const std::uint8_t* row, std::int32_t i, std::int32_t* values) {
    const std::uint8_t* pixel = row + std::int64_t(i) * bytes_;
    std::uint8_t entry[3];
    IMAGETYPE colour_type = image_.type;
    if (image_.type == kImagePaletted) {
      const RPALETTE* palette = image_.palette;
      if (!palette || *pixel >= palette->count) return false;
      const RPALETTEENTRY& e = palette->entries[*pixel];
      // The entry is laid out like a 24-bit RGB pixel, so the code below can treat it as one.
      entry[0] = e.blue, entry[1] = e.green, entry[2] = e.red;
      pixel = entry;
      colour_type = kImageRgb24;
    }
    const bool wide = image_.type == kImageRgb48 || image_.type == kImageGray16;
    // Slot 0 is kept for the luminance, so channels start at 1. For 16-bit channels the second
    // byte is taken, the high one in little-endian order, which puts all types on the 0 .. 255
    // scale.
    for (std::int32_t c = 0; c < channels_; ++c) values[c + 1] = wide ? pixel[2 * c + 1] : pixel[c];
    if (image_.type == kImageGray8 || image_.type == kImageSoftMask8) {
      // A grey byte is its own luminance and needs no colour conversion. Slots 0 and 1 are then
      // equal, so the luminance range and the channel range both weigh the same value.
      values[0] = pixel[0];
      return true;
    }
    CLR_COLORSPEC spec{}, grey{};
    if (!RIPSetColorSpecFromPixelEx(&spec, pixel, colour_type)) return false;
    if (!color_info_ && !(color_info_ = GetDefaultAppColorInfo())) return false;
    if (!WClrConvert::ConvertToModel(&grey, kColorModelGray, &spec, color_info_)) return false;
    values[0] = grey.components.bytes[0];
    return true;
  }

 private:
  const _rimage& image_;
  std::int32_t bytes_;
  std::int32_t channels_;
  WAppColorInfo*& color_info_;
};

struct MergePlace {
  std::int32_t x, y, width, height;  // A's rectangle
  std::int32_t xb, yb;               // B's rectangle
  std::int32_t xc, yc;               // C within B
};

// The 64-bit parameters keep at + size from overflowing for large 32-bit input.
bool Inside(std::int64_t at, std::int64_t size, std::int64_t limit) { return at >= 0 && at + size <= limit; }

bool Acceptable(const _rimage& a, const _rimage& b, const _rimage& c, const MergePlace& m) {
  if (a.type != b.type || !MergeableType(a.type) || PixelBits(a) != PixelBits(b) || !IsByteMask(&c))
    return false;
  // A paletted pixel is read as one byte of index, so other depths are refused.
  if (a.type == kImagePaletted && (PixelBits(a) != 8 || !a.palette || !b.palette)) return false;
  if (m.width < 1 || m.height < 1) return false;
  if (!Inside(m.x, m.width, a.width) || !Inside(m.y, m.height, a.height)) return false;
  if (!Inside(m.xb, m.width, b.width) || !Inside(m.yb, m.height, b.height)) return false;
  // C must cover the whole of B's rectangle. With xb = 100, a width of 50 and xc = 80, C must be
  // at least 70 wide.
  return m.xc <= m.xb && m.yc <= m.yb && std::int64_t(c.width) + m.xc >= std::int64_t(m.xb) + m.width &&
         std::int64_t(c.height) + m.yc >= std::int64_t(m.yb) + m.height;
}

_rimage* RangedMerge(_tag_RS* rs, _rimage& a, _rimage& b, _rimage& c, const MergePlace& m,
                     const MERGERANGE* ranges) {
  WAppColorInfo* color_info = rs ? rs->color_info : nullptr;
  if (!color_info && b.type != kImageGray8 && b.type != kImageSoftMask8 &&
      !(color_info = GetDefaultAppColorInfo()))
    return nullptr;
  const std::uint8_t* div255 = Div255Table();
  if (!div255) return nullptr;
  // The result has C's size, and each row is written back at the position in C it was read from.
  // Pixels outside the rectangle are not touched by the loop.
  ImageHandle out = NewScratchImage(kImageSoftMask8, c.width, c.height);
  if (!out) return nullptr;
  ChannelReader read_a(a, color_info), read_b(b, color_info);
  const std::int32_t channels = read_a.Channels();
  const std::size_t row_bytes = std::size_t(std::int64_t(m.width) * PixelBits(a) / 8);
  std::vector<std::uint8_t> row_a(row_bytes), row_b(row_bytes), row_c(static_cast<std::size_t>(m.width));
  std::vector<std::int32_t> va(std::size_t(channels) + 1), vb(va.size());
  const std::int32_t cx = m.xb - m.xc, cy0 = m.yb - m.yc;
  for (std::int32_t i = 0; i < m.height; ++i) {
    if (!ReadPixelRow(a, m.x, m.y + i, m.width, row_a.data()) ||
        !ReadPixelRow(b, m.xb, m.yb + i, m.width, row_b.data()) ||
        !ReadSoftLine(c, cx, cy0 + i, m.width, false, row_c.data()))
      return nullptr;
    for (std::int32_t k = 0; k < m.width; ++k) {
      std::uint32_t value = row_c[std::size_t(k)];
      // Later factors cannot raise a zero, so the pixel is skipped. This also means that a bad
      // palette index under a zero of C does not make the merge fail.
      if (value == 0) continue;
      if (!read_a.Read(row_a.data(), k, va.data()) || !read_b.Read(row_b.data(), k, vb.data()))
        return nullptr;
      // Index 0 weighs the luminance and the rest weigh the channels. Each range has one trapezoid
      // for A and another for B.
      for (std::int32_t ch = 0; ch <= channels; ++ch) {
        const MERGERANGE& range = ranges[ch];
        const std::int32_t fa = Membership(va[std::size_t(ch)], range.first, div255);
        const std::int32_t fb = Membership(vb[std::size_t(ch)], range.second, div255);
        // The weights multiply, so a single 0 clears the pixel. With fa = 255, fb = 128 and a
        // value of 200, the inner step gives 128 and the outer one 25600 / 255, about 100. No
        // factor passes 255, so the index stays within 65025.
        value = div255[div255[fa * fb] * value];
      }
      row_c[std::size_t(k)] = std::uint8_t(value);
    }
    if (!WriteSoftLine(*out, cx, cy0 + i, m.width, false, row_c.data())) return nullptr;
  }
  return out.release();
}

}  // namespace
}  // namespace rip

extern "C" RIP_API _rimage* RIPCreateRangedMergeSoftmask(_tag_RS* rs, _rimage* a, int32_t x, int32_t y,
                                                         int32_t width, int32_t height, _rimage* b,
                                                         int32_t xb, int32_t yb, _rimage* c, int32_t xc,
                                                         int32_t yc, const MERGERANGE* ranges) {
  return rip::Door<_rimage*>(nullptr, [&]() -> _rimage* {
    // `ranges` must hold one entry for the luminance and one for each channel: 5 for CMYK, 4 for
    // RGB, Lab and paletted images, 2 for grey.
    if (!a || !b || !c || !ranges) return nullptr;
    const rip::MergePlace place{x, y, width, height, xb, yb, xc, yc};
    if (!rip::Acceptable(*a, *b, *c, place)) return nullptr;
    return rip::RangedMerge(rs, *a, *b, *c, place, ranges);
  });
}
