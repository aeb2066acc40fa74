// OpenCV's side of a pair, at its default threads or on one.
#pragma once

#include <opencv2/core.hpp>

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

}  // namespace rip_bench
