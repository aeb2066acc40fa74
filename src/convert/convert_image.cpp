#include "convert/convert_image.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include "convert/convert_tile_task.h"
#include "convert/dithered_conversions.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/image_record.h"
#include "core/image_types.h"
#include "rip/blit.h"
#include "rip/convert.h"
#include "rip/render_state.h"
#include "rip/tile_parser.h"
#include "rip/types.h"

namespace rip {
namespace {

// The record a conversion reads an image through: the image itself, or a copy of its header
// where a grey image carries a palette and so converts as a paletted one. The caller's record is
// never written, so another thread may read it meanwhile.
class ConversionView {
 public:
  explicit ConversionView(_rimage& image) : image_(&image) {
    if (image.type == kImageGray8 && image.palette != nullptr) {
      copy_ = image;
      copy_.type = kImagePaletted;
      image_ = &copy_;
    }
  }
  ConversionView(const ConversionView&) = delete;
  ConversionView& operator=(const ConversionView&) = delete;

  _rimage& operator*() const { return *image_; }

 private:
  _rimage copy_{};
  _rimage* image_;
};

// Puts back on every way out what a call changes of the render state for its length (made for
// the call, or lent a colour context), and holds the views of both images.
class ConversionScope {
 public:
  ConversionScope(_tag_RS* rs, _rimage& dst, _rimage& src) : dst_(dst), src_(src), rs_(rs) {
    if (rs_ == nullptr) {
      rs_ = RIPCreateRS();
      made_ = true;
    }
    if (rs_ == nullptr) return;
    render_type_ = rs_->render_type;
    // The tasks of a split walk each copy the context of the render state they start from.
    if (rs_->color_info == nullptr) {
      rs_->color_info = GetDefaultAppColorInfo();
      lent_color_info_ = true;
    }
  }
  ~ConversionScope() {
    if (rs_ != nullptr) {
      rs_->render_type = render_type_;
      if (lent_color_info_) rs_->color_info = nullptr;
    }
    if (made_) RIPDestroyRS(rs_);
  }
  ConversionScope(const ConversionScope&) = delete;
  ConversionScope& operator=(const ConversionScope&) = delete;

  _tag_RS* rs() const { return rs_; }
  _rimage& dst() const { return *dst_; }
  _rimage& src() const { return *src_; }

 private:
  ConversionView dst_;
  ConversionView src_;
  _tag_RS* rs_;
  bool made_ = false;
  bool lent_color_info_ = false;
  RENDERTYPE render_type_ = kRenderTypeOrdered;
};

}  // namespace

std::optional<PixelFamily> ConversionFamily(IMAGETYPE type) {
  const std::optional<PixelFamily> family = FamilyOf(type);
  if (family == PixelFamily::kValue32) return std::nullopt;
  return family;
}

std::int32_t GetConversionClass(IMAGETYPE type, std::uint32_t bits_per_pixel) {
  // The numbers by family; a paletted image of under 8 bits has a number of its own.
  constexpr std::array<std::int32_t, kPixelFamilyCount> kNumbers = {0, 2, 1, 3, 4, 5, 7, 8, 10, 9, -1};
  const std::optional<PixelFamily> family = ConversionFamily(type);
  if (!family) return -1;
  if (*family == PixelFamily::kPaletted && bits_per_pixel != 8) return 6;
  return kNumbers[static_cast<std::size_t>(*family)];
}

namespace {

// The rectangle of the call cut to both images and their clip rectangles: the destination's
// part into `dst`, the source's matching part into `src`. False when nothing is left.
bool ClipToBoth(_rimage& dst_image, std::int32_t dst_x, std::int32_t dst_y, _rimage& src_image,
                std::int32_t src_x, std::int32_t src_y, std::int32_t width, std::int32_t height, RRECT& dst,
                RRECT& src) {
  if (width < 1 || height < 1) return false;
  const std::int64_t top = std::int64_t{dst_y} + height - 1, right = std::int64_t{dst_x} + width - 1;
  if (top > INT32_MAX || right > INT32_MAX) return false;
  RRECT asked{dst_x, static_cast<std::int32_t>(top), static_cast<std::int32_t>(right), dst_y};
  RRECT whole;
  RIPSetDevRectFromImage(&whole, &dst_image);
  RRECT inside;
  if (RIPIntersectRRect(&inside, &asked, &whole) == 0 ||
      RIPIntersectRRect(&dst, &inside, RIPGetClipRectPtr(&dst_image)) == 0) {
    return false;
  }
  // Moved into the source with 64-bit arithmetic, so that far offsets cannot wrap.
  const std::int64_t dx = std::int64_t{src_x} - dst_x, dy = std::int64_t{src_y} - dst_y;
  RIPSetDevRectFromImage(&whole, &src_image);
  const RRECT& clip = *RIPGetClipRectPtr(&src_image);
  const std::int64_t left = std::max<std::int64_t>({dst.left + dx, whole.left, clip.left});
  const std::int64_t bottom = std::max<std::int64_t>({dst.bottom + dy, whole.bottom, clip.bottom});
  const std::int64_t right_s = std::min<std::int64_t>({dst.right + dx, whole.right, clip.right});
  const std::int64_t top_s = std::min<std::int64_t>({dst.top + dy, whole.top, clip.top});
  if (left > right_s || bottom > top_s) return false;
  src = RRECT{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top_s),
              static_cast<std::int32_t>(right_s), static_cast<std::int32_t>(bottom)};
  dst = RRECT{static_cast<std::int32_t>(left - dx), static_cast<std::int32_t>(top_s - dy),
              static_cast<std::int32_t>(right_s - dx), static_cast<std::int32_t>(bottom - dy)};
  return true;
}

bool IsDiffusion(RENDERTYPE type) {
  return type == kRenderTypeFloydSteinberg || type == kRenderTypeStucki ||
         type == kRenderTypeJarvisJudiceNinke || type == kRenderTypeSubdivision;
}

}  // namespace

bool ConvertImageRect(_tag_RS* rs, _rimage& dst_image, std::int32_t dst_x, std::int32_t dst_y,
                      _rimage& src_image, std::int32_t src_x, std::int32_t src_y, std::int32_t width,
                      std::int32_t height) {
  if (!ConversionFamily(src_image.type) || !ConversionFamily(dst_image.type)) return false;
  const ConversionScope scope(rs, dst_image, src_image);
  if (scope.rs() == nullptr) return false;
  _rimage& dst = scope.dst();
  _rimage& src = scope.src();
  // Error diffusion carries its state across tile borders: it runs over whole rows where a
  // direct conversion serves the pair, and as thresholding through the pieces where none does.
  if (IsDiffusion(scope.rs()->render_type)) {
    // The images as they stand: a grey image with a palette is grey to the direct conversions and
    // paletted to the pieces.
    const DITHERCONVERTER direct = FindDitherConverter(scope.rs()->render_type, src_image, dst_image);
    if (direct != nullptr) {
      RRECT d, s;
      if (!ClipToBoth(dst, dst_x, dst_y, src, src_x, src_y, width, height, d, s)) return false;
      return direct(scope.rs(), &dst, d.left, d.bottom, d.right - d.left + 1, d.top - d.bottom + 1, &src,
                    s.left, s.bottom);
    }
    scope.rs()->render_type = kRenderTypeThreshold;
  }

  IRIPTileParser* made = nullptr;
  if (RIPCreateTileParser2(&made, 2) != 0) return false;
  const TileParserHandle parser(made);
  parser->SetWidth(width);
  parser->SetHeight(height);
  parser->SetCallback(ConvertTileTask);
  parser->SetUserValue(0);
  parser->SetImage(0, &dst);
  parser->SetOffsetX(0, dst_x);
  parser->SetOffsetY(0, dst_y);
  parser->SetImage(1, &src);
  parser->SetOffsetX(1, src_x);
  parser->SetOffsetY(1, src_y);
  parser->SetReadOnly(1, 1);
  // Converters into a palette attach lookups to it, and a column split of packed pixels would
  // share the bytes along the dividing line: such destinations run as one task.
  if (dst.type == kImagePaletted || dst.type == kImagePalettedShared8 || dst.bits_per_plane < 8) {
    parser->SetMultithread(0);
  }
  std::uint32_t status = 0;
  return parser->Parse(scope.rs(), &status) == RIP_S_OK && status == 0;
}

}  // namespace rip

extern "C" RIP_API int32_t RIPConvertImageToImage(_tag_RS* rs, _rimage* destination, int32_t destination_x,
                                                  int32_t destination_y, _rimage* source, int32_t source_x,
                                                  int32_t source_y, int32_t width, int32_t height) {
  return rip::Door<int32_t>(0, [&]() -> int32_t {
    if (destination == nullptr || source == nullptr) return 0;
    if (rip::ImageTypesCompatible(destination, source) && destination->bits_per_plane % 8 == 0 &&
        source->bits_per_plane % 8 == 0) {
      return RIPFastBlit(destination, destination_x, destination_y, width, height, source, source_x,
                         source_y) == kFastBlitOk
                 ? 1
                 : 0;
    }
    return rip::ConvertImageRect(rs, *destination, destination_x, destination_y, *source, source_x, source_y,
                                 width, height)
               ? 1
               : 0;
  });
}
