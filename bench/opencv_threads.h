// OpenCV's side of a pair, at its default threads or on one, and its resize.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_pairs.h"

namespace rip_bench {

inline Body OpenCvOn(Body body, bool one_thread) {
  if (!one_thread) return body;
  return [body = std::move(body)](benchmark::State& state) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    body(state);
    cv::setNumThreads(threads);
  };
}

// cv::resize of the lower left from_side square of `mat` onto width x height.
inline void OpenCvResize(benchmark::State& state, const cv::Mat& mat, int32_t width, int32_t height,
                         int interpolation, int32_t from_side) {
  cv::Mat out;
  const cv::Mat from = mat(cv::Rect(0, 0, from_side, from_side));
  for (auto _ : state) {
    cv::resize(from, out, cv::Size(width, height), 0, 0, interpolation);
    benchmark::ClobberMemory();
  }
}

}  // namespace rip_bench
