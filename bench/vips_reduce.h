// libvips' side of the filtered reductions: vips_reduce of a matrix's pixels (its channels as
// bands, bytes, 16-bit words or floats) to width x height with the given kernel, evaluated into memory, at
// libvips' default threads or on one.
#pragma once

#include <vips/vips.h>

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

#include "bench_pairs.h"

namespace rip_bench {

inline void VipsReduce(benchmark::State& state, const cv::Mat& mat, int32_t width, int32_t height,
                       VipsKernel kernel, bool one_thread) {
  static const bool started = VIPS_INIT("rip_bench") == 0;
  if (!started) return state.SkipWithError("no libvips");
  vips_cache_set_max(0);
  vips_concurrency_set(one_thread ? 1 : 0);
  VipsImage* in =
      vips_image_new_from_memory(mat.data, mat.total() * mat.elemSize(), mat.cols, mat.rows, mat.channels(),
                                 mat.depth() == CV_32F   ? VIPS_FORMAT_FLOAT
                                 : mat.depth() == CV_16U ? VIPS_FORMAT_USHORT
                                                         : VIPS_FORMAT_UCHAR);
  for (auto _ : state) {
    VipsImage* out = nullptr;
    if (vips_reduce(in, &out, double(mat.cols) / width, double(mat.rows) / height, "kernel", kernel,
                    nullptr) != 0)
      return state.SkipWithError("vips_reduce failed");
    std::size_t size = 0;
    g_free(vips_image_write_to_memory(out, &size));
    g_object_unref(out);
  }
  g_object_unref(in);
  vips_concurrency_set(0);
}

}  // namespace rip_bench
