// The colour raster operation takes a host's mask record, its runs, rectangles, codes and
// modes: any of them, over any image type and size, paints inside the image or refuses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/image_types.h"
#include "core/tables.h"
#include "rip/library.h"
#include "rip/mask.h"
#include "rip/rop.h"
#include "tiles/image_storage.h"

namespace {

// Builds an image, a run-length mask, a colour and a mode straight from the input and makes a
// single raster operation call with them. Values are read most significant byte first, and zeros
// stand in once the input ends: with only 0x12 left, a two-byte read gives 0x1200. The call's
// answer is not looked at, so a stray read or write shows only through the sanitizers.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t Take(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      v = v << 8 | (size ? *data : 0);
      if (size) ++data, --size;
    }
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The exports refuse every call until the library has started.
  static const bool started = RIPInitialize() == 1;
  if (!started) return 0;
  static const bool tables = rip::BuildDivide255Tables();
  (void)tables;
  Bytes in{data, size};
  const IMAGETYPE types[] = {kImageRgb24, kImageCmyk32, kImageGray8,  kImageBlackWhite1, kImageLab24,
                             kImageRgb48, kImageCmyk64, kImageGray16, kImageSoftMask8};
  const IMAGETYPE type = types[in.Take(1) % 9];
  // The result is dereferenced at once, so every type listed above must have an entry in the
  // library's table.
  const rip::ImageTypeFacts& facts = *rip::FindImageType(type);
  _rimage image{};
  image.type = type;
  image.width = std::int32_t(1 + in.Take(1) % 200);
  image.height = std::int32_t(1 + in.Take(1) % 60);
  image.planes = 1;
  image.bits_per_plane = std::uint32_t(facts.bits);
  image.bytes_per_line = std::uint32_t(rip::BytesPerLine(facts.bits, image.width));
  image.data_size = image.bytes_per_line * std::uint32_t(image.height);
  // Signed bytes plus offsets put left and bottom in -128 to 127, top in -88 to 167 and right in
  // 22 to 277. The rectangle may therefore be inverted or reach outside the image.
  image.clip_rect = RRECT{std::int32_t(std::int8_t(in.Take(1))), std::int32_t(std::int8_t(in.Take(1))) + 40,
                          std::int32_t(std::int8_t(in.Take(1))) + 150, std::int32_t(std::int8_t(in.Take(1)))};
  if (!rip::CreateImageTiles(image, rip::kStorageOneBlock, nullptr, 0)) return 0;

  // A mask record as a host may build it: rows of runs of any value and length.
  RMASK mask{std::int32_t(in.Take(1)), std::int32_t(in.Take(1) % 64), nullptr};
  // Vectors own the record and its runs here, so nothing passes them to the library's free
  // functions.
  std::vector<std::uint8_t> block(sizeof(RLEMASK) + std::size_t(mask.height) * sizeof(RLEROW));
  std::vector<std::vector<RLERUN>> runs(std::size_t(mask.height));
  auto* encoding = reinterpret_cast<RLEMASK*>(block.data());
  encoding->kind = kRleMaskBits;
  encoding->rows = mask.height;
  encoding->width = mask.width;
  encoding->row_data = reinterpret_cast<RLEROW*>(encoding + 1);
  for (std::int32_t y = 0; y < mask.height; ++y) {
    const std::uint32_t count = in.Take(1) % 6;
    for (std::uint32_t i = 0; i < count; ++i)
      runs[std::size_t(y)].push_back(
          RLERUN{RLERUNVALUE(in.Take(1) % 3), std::int16_t(in.Take(2)), nullptr, 0});
    // The row takes its run pointer only after the last push, since a growing vector may move its
    // storage.
    RLEROW& row = encoding->row_data[y];
    // The row claims to cover the full mask width whatever its run lengths add up to.
    row = RLEROW{runs[std::size_t(y)].empty() ? nullptr : runs[std::size_t(y)].data(),
                 std::uint16_t(mask.width), std::int16_t(count), std::int16_t(count)};
  }
  mask.data = encoding;
  const RRECT mask_rect{std::int32_t(std::int8_t(in.Take(1))), std::int32_t(std::int8_t(in.Take(1))),
                        std::int32_t(std::int8_t(in.Take(1))), std::int32_t(std::int8_t(in.Take(1)))};
  CLR_COLORSPEC color{};
  color.model = COLORMODEL(in.Take(1) % 25);
  color.format = kColorSpecFormat;
  color.components.value = in.Take(4);
  const std::int32_t x = std::int32_t(in.Take(4)), y = std::int32_t(in.Take(4));
  const std::int32_t w = std::int32_t(in.Take(4)), h = std::int32_t(in.Take(4));
  const std::uint32_t mode = in.Take(4);
  RIPScanlineROP(nullptr, &image, x, y, w, h, &mask, &mask_rect, nullptr, nullptr, &color, mode);
  // The image record is a local variable, so only its tiles need freeing.
  rip::FreeImageTiles(image);
  return 0;
}
