// Raster-operation kernels over a 4096 x 4096 image, row by row, against pixman's composite
// of the same operation on the same bytes, and the RGB copy against memcpy.
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_pairs.h"
#include "core/cpu_features.h"
#include "core/tables.h"
#include "rop/kernel_types.h"

namespace {

// Five comparisons are registered here: three through Pair, two written out by hand. Each body
// builds its own Planes before the timed loop, so the random filling is not measured, and a fixed
// seed gives two bodies with the same pixel size identical bytes. The rip bodies call Start, look
// up a kernel pair and call it once per row, while pixman gets the whole image in one call.
// Nothing is registered until the object at the end of the file hands Register over.
constexpr int kSide = 4096;

// Fills four bytes per draw, so one seed always yields the same plane. The min trims the last
// copy: with 10 bytes the step at i = 8 writes 2 bytes, not 4.
std::vector<std::uint8_t> RandomPlane(std::size_t bytes, unsigned seed) {
  std::vector<std::uint8_t> v(bytes);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < bytes; i += 4) {
    const std::uint32_t r = rng();
    std::memcpy(v.data() + i, &r, std::min<std::size_t>(4, bytes - i));
  }
  return v;
}

// One image of each role, rows packed with a stride that is a multiple of 4 as pixman wants.
struct Planes {
  // In bytes. It must stay declared before the vectors, because members are initialised in
  // declaration order and dst and src are sized from it. With 3 bytes per pixel it is 12288,
  // already a multiple of 4, so the rows have no padding.
  int stride;
  // The mask has one byte per pixel whatever the pixel size, so its rows are kSide apart, not
  // stride.
  std::vector<std::uint8_t> dst, src, mask;
  Planes(int bytes_per_pixel, unsigned seed)
      : stride((kSide * bytes_per_pixel + 3) / 4 * 4),
        dst(RandomPlane(std::size_t(stride) * kSide, seed)),
        src(RandomPlane(std::size_t(stride) * kSide, seed + 1)),
        mask(RandomPlane(std::size_t(kSide) * kSide, seed + 2)) {}
};

// The pixman image borrows the vector's memory and does not copy it. The vector must outlive the
// image and must not be resized meanwhile.
pixman_image_t* Wrap(pixman_format_code_t format, std::vector<std::uint8_t>& bytes, int stride) {
  return pixman_image_create_bits(format, kSide, kSide, reinterpret_cast<std::uint32_t*>(bytes.data()),
                                  stride);
}

void Start() {
  rip::BuildDivide255Tables();
  rip::SetCpuFeatureFlags(rip::DetectCpuFeatures(rip::MachineCpuProbe()));
}

// rip's row kernel over every row; pixman's composite of the whole image.
void Pair(const std::string& workload, double goal, int bytes_per_pixel, IMAGETYPE type, ROPCODE code,
          bool coverage, pixman_op_t op, pixman_format_code_t format, bool pixman_mask) {
  // Bytes of one plane's pixels: 4096 * 4096 * 3 = 50331648 for RGB.
  const std::int64_t bytes = std::int64_t(kSide) * kSide * bytes_per_pixel;
  rip_bench::RegisterPair(
      workload, goal, "pixman",
      [=](benchmark::State& state) {
        Start();
        Planes p(bytes_per_pixel, 1);
        // The lookup takes bits per pixel, so 1 becomes 8 and 3 becomes 24; the result is indexed
        // by the operation code.
        const rip::RopRowKernelPair pair = rip::FindRopRowKernels(type, bytes_per_pixel * 8)[code];
        rip::ROPROWARGS args{};
        // One value serves as both steps and as the channel count, since the pixels are packed and
        // each channel takes one byte.
        args.source_step = args.destination_step = args.channel_count = bytes_per_pixel;
        for (auto _ : state) {
          for (int y = 0; y < kSide; ++y) {
            std::uint8_t* d = p.dst.data() + std::size_t(y) * p.stride;
            const std::uint8_t* s = p.src.data() + std::size_t(y) * p.stride;
            if (coverage)
              pair.coverage(args, kSide, d, s, p.mask.data() + std::size_t(y) * kSide);
            else
              pair.plain(args, kSide, d, s);
          }
          // Makes the compiler treat the written pixels as observed, so the stores cannot be
          // dropped. The destination is not refilled between iterations.
          benchmark::ClobberMemory();
        }
      },
      [=](benchmark::State& state) {
        Planes p(bytes_per_pixel, 1);
        pixman_image_t* dst = Wrap(format, p.dst, p.stride);
        pixman_image_t* src = Wrap(format, p.src, p.stride);
        // A null mask makes pixman composite without coverage, matching the plain kernel.
        pixman_image_t* mask = pixman_mask ? Wrap(PIXMAN_a8, p.mask, kSide) : nullptr;
        for (auto _ : state) {
          pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
          benchmark::ClobberMemory();
        }
        // Releases only the wrappers; the pixels belong to p, which is destroyed after them at the
        // end of the body.
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(src);
        pixman_image_unref(dst);
      },
      bytes);
}

void Register() {
  Pair("grey coverage copy 4096x4096", 1.0, 1, kImageGray8, kRopCopy, true, PIXMAN_OP_SRC, PIXMAN_a8, true);
  Pair("rgb coverage copy 4096x4096", 0.8, 3, kImageRgb24, kRopCopy, true, PIXMAN_OP_SRC, PIXMAN_r8g8b8,
       true);
  Pair("grey add 4096x4096", 1.0, 1, kImageGray8, kRopAdd, false, PIXMAN_OP_ADD, PIXMAN_a8, false);
  // Four-byte pixels on pixman's side, three on ours: the same pixel count.
  const std::int64_t rgb_bytes = std::int64_t(kSide) * kSide * 3;
  // Pair assumes one pixel size for both sides, so this comparison is written out: rows are 12288
  // bytes for rip and 16384 for pixman.
  rip_bench::RegisterPair(
      "rgb multiply 4096x4096", 1.0, "pixman",
      [=](benchmark::State& state) {
        Start();
        Planes p(3, 1);
        const rip::RopRowKernelPair pair = rip::FindRopRowKernels(kImageRgb24, 24)[kRopMultiply];
        rip::ROPROWARGS args{};
        args.source_step = args.destination_step = args.channel_count = 3;
        for (auto _ : state) {
          for (int y = 0; y < kSide; ++y)
            pair.plain(args, kSide, p.dst.data() + std::size_t(y) * p.stride,
                       p.src.data() + std::size_t(y) * p.stride);
          benchmark::ClobberMemory();
        }
      },
      [=](benchmark::State& state) {
        Planes p(4, 1);
        pixman_image_t* dst = Wrap(PIXMAN_x8r8g8b8, p.dst, p.stride);
        pixman_image_t* src = Wrap(PIXMAN_x8r8g8b8, p.src, p.stride);
        for (auto _ : state) {
          pixman_image_composite32(PIXMAN_OP_MULTIPLY, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
          benchmark::ClobberMemory();
        }
        pixman_image_unref(src);
        pixman_image_unref(dst);
      },
      rgb_bytes);
  rip_bench::RegisterPair(
      "rgb copy 4096x4096", 1.1, "memcpy",
      [=](benchmark::State& state) {
        Start();
        Planes p(3, 1);
        const rip::RopRowKernelPair pair = rip::FindRopRowKernels(kImageRgb24, 24)[kRopCopy];
        rip::ROPROWARGS args{};
        for (auto _ : state) {
          for (int y = 0; y < kSide; ++y)
            pair.plain(args, kSide, p.dst.data() + std::size_t(y) * p.stride,
                       p.src.data() + std::size_t(y) * p.stride);
          benchmark::ClobberMemory();
        }
      },
      [=](benchmark::State& state) {
        Planes p(3, 1);
        for (auto _ : state) {
          // Goes row by row like the kernel side, so both make 4096 calls of 12288 bytes.
          for (int y = 0; y < kSide; ++y)
            std::memcpy(p.dst.data() + std::size_t(y) * p.stride, p.src.data() + std::size_t(y) * p.stride,
                        kSide * 3);
          benchmark::ClobberMemory();
        }
      },
      rgb_bytes);
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
