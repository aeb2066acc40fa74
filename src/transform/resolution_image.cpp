// Resolution images: an image halved in place, every second pixel of every second row gathered
// into the lower-left quarter and the rest kept beside it, so that each step can be undone
// exactly. Nothing is filtered; each level is a decimation of the one above.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/door.h"
#include "core/image_types.h"
#include "platform/allocation.h"
#include "rip/image.h"
#include "rip/transform.h"

namespace rip {
namespace {

constexpr std::int32_t kSmallestHalfSide = 32;  // a level whose halves fall below it is not made

// Bytes of the pixels the levels move, or 0 for a type they refuse: the colour types of byte
// samples, and paletted images of 8 bits.
std::int32_t LevelPixelBytes(const _rimage& image) {
  if (image.type == kImagePaletted) return image.planes * image.bits_per_plane == 8 ? 1 : 0;
  if (!HasChannelSamples(image.type)) return 0;
  const ImageTypeFacts& facts = *FindImageType(image.type);
  return facts.SampleBytes() == 1 ? facts.byte_planes : 0;
}

std::uint8_t* Row(_rimage& image, std::int32_t row) { return RIPGetImageDataPtr(&image, 0, row); }

// Even pixels of the first 2n to 0 .. n - 1, odd ones to n .. 2n - 1 (split), or back (merge).
void SplitEvenOddPixels(std::uint8_t* to, const std::uint8_t* from, std::int32_t n, std::int32_t bytes) {
  for (std::int32_t k = 0; k < n; ++k) {
    std::memcpy(to + std::size_t(k) * bytes, from + std::size_t(2 * k) * bytes, std::size_t(bytes));
    std::memcpy(to + std::size_t(n + k) * bytes, from + std::size_t(2 * k + 1) * bytes, std::size_t(bytes));
  }
}
void MergeEvenOddPixels(std::uint8_t* to, const std::uint8_t* from, std::int32_t n, std::int32_t bytes) {
  for (std::int32_t k = 0; k < n; ++k) {
    std::memcpy(to + std::size_t(2 * k) * bytes, from + std::size_t(k) * bytes, std::size_t(bytes));
    std::memcpy(to + std::size_t(2 * k + 1) * bytes, from + std::size_t(n + k) * bytes, std::size_t(bytes));
  }
}

// The scratch of one step, all of it had before any pixel moves.
struct StepBuffers {
  std::vector<std::uint8_t> pixels;  // one row of the pixels that move
  std::vector<std::uint8_t> held;    // the row that starts a cycle of row moves
  std::vector<std::uint8_t> done;    // rows already in place
  // Exhausted memory throws here, before anything moved, and the door answers the failure.
  StepBuffers(std::size_t row_bytes, std::size_t rows) : pixels(row_bytes), held(row_bytes), done(rows) {}
};

// Moves the first `bytes` of each of rows 0 .. rows - 1 so that row i takes old row from(i),
// following each cycle of the permutation with one held row.
template <class From>
void PermuteRows(_rimage& image, std::int32_t rows, std::size_t bytes, StepBuffers& b, From from) {
  std::fill(b.done.begin(), b.done.end(), 0);
  for (std::int32_t start = 0; start < rows; ++start) {
    if (b.done[std::size_t(start)]) continue;
    std::memcpy(b.held.data(), Row(image, start), bytes);
    for (std::int32_t i = start;;) {
      b.done[std::size_t(i)] = 1;
      const std::int32_t s = from(i);
      if (s == start) {
        std::memcpy(Row(image, i), b.held.data(), bytes);
        break;
      }
      std::memcpy(Row(image, i), Row(image, s), bytes);
      i = s;
    }
  }
}

bool Reduce(RESIMAGE* r) {
  if (!r || !r->image || !RIPGetImageDataPtr(r->image, 0, 0)) return false;
  _rimage& image = *r->image;
  const std::int32_t bytes = LevelPixelBytes(image);
  if (bytes == 0) return false;
  const std::int32_t half_width = r->current_width / 2, half_height = r->current_height / 2;
  if (half_width / 2 < kSmallestHalfSide || half_height / 2 < kSmallestHalfSide) return false;
  const std::size_t row_bytes = std::size_t(2 * half_width) * std::size_t(bytes);
  StepBuffers b(row_bytes, std::size_t(2 * half_height));
  for (std::int32_t y = 0; y < 2 * half_height; y += 2) {
    SplitEvenOddPixels(b.pixels.data(), Row(image, y), half_width, bytes);
    std::memcpy(Row(image, y), b.pixels.data(), row_bytes);
  }
  PermuteRows(image, 2 * half_height, row_bytes, b,
              [&](std::int32_t i) { return i < half_height ? 2 * i : 2 * (i - half_height) + 1; });
  ++r->level;
  r->current_width = half_width;
  r->current_height = half_height;
  return true;
}

bool Reconstruct(RESIMAGE* r) {
  if (!r || !r->image || r->level <= 0 || !RIPGetImageDataPtr(r->image, 0, 0)) return false;
  _rimage& image = *r->image;
  const std::int32_t bytes = LevelPixelBytes(image);
  if (bytes == 0) return false;
  const std::int32_t width = image.width >> (r->level - 1), height = image.height >> (r->level - 1);
  const std::int32_t even_width = width & ~1, even_height = height & ~1;
  const std::size_t row_bytes = std::size_t(even_width) * std::size_t(bytes);
  StepBuffers b(row_bytes, std::size_t(even_height));
  const std::int32_t half = even_height / 2;
  PermuteRows(image, even_height, row_bytes, b,
              [&](std::int32_t i) { return i % 2 == 0 ? i / 2 : half + i / 2; });
  for (std::int32_t y = 0; y < even_height; y += 2) {
    MergeEvenOddPixels(b.pixels.data(), Row(image, y), even_width / 2, bytes);
    std::memcpy(Row(image, y), b.pixels.data(), row_bytes);
  }
  --r->level;
  r->current_width = width;
  r->current_height = height;
  return true;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API RESIMAGE* RIPCreateResImage(_rimage* image) {
  return rip::Door<RESIMAGE*>(nullptr, [&]() -> RESIMAGE* {
    if (!image) return nullptr;
    auto* r = static_cast<RESIMAGE*>(rip::Malloc(sizeof(RESIMAGE)));
    if (!r) return nullptr;
    *r = RESIMAGE{image->width, image->height, image->width, image->height, 0, image};
    return r;
  });
}

extern "C" RIP_API void RIPDestroyResImage(RESIMAGE* record) {
  rip::Door([&] {
    if (!record) return;
    if (record->image) RIPDestroyImage(record->image);
    rip::Free(record);
  });
}

extern "C" RIP_API int32_t RIPReduceResImage(RESIMAGE* record) {
  return rip::Door<int32_t>(0, [&] { return rip::Reduce(record) ? 1 : 0; });
}

extern "C" RIP_API int32_t RIPReconstructResImage(RESIMAGE* record) {
  return rip::Door<int32_t>(0, [&] { return rip::Reconstruct(record) ? 1 : 0; });
}
