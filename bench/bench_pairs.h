// Pairs each workload of rip with the same workload done by a peer, measured in the same run
// on the same input. tools/bench_table.py reads the pairs back into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

#include "rip/tasks.h"

namespace rip_bench {

using Body = std::function<void(benchmark::State&)>;

// Registers "<workload>/rip" and "<workload>/peer:<peer>"; `goal` is the ratio rip/peer that
// the workload aims at (0: none), and `bytes` the bytes one iteration moves (0: not a
// bandwidth workload).
inline void RegisterPair(const std::string& workload, double goal, const std::string& peer, Body rip, Body other,
                         int64_t bytes = 0) {
  auto wrap = [goal, bytes](Body body) {
    return [goal, bytes, body = std::move(body)](benchmark::State& state) {
      body(state);
      state.counters["goal"] = goal;
      if (bytes > 0) state.SetBytesProcessed(state.iterations() * bytes);
    };
  };
  benchmark::RegisterBenchmark((workload + "/rip").c_str(), wrap(std::move(rip)))->UseRealTime();
  benchmark::RegisterBenchmark((workload + "/peer:" + peer).c_str(), wrap(std::move(other)))->UseRealTime();
}

// `body` with rip on the calling thread alone (its pool lends no worker) when `one_thread`, the
// pool's default limit restored afterwards.
inline Body RipOn(Body body, bool one_thread) {
  if (!one_thread) return body;
  return [body = std::move(body)](benchmark::State& state) {
    MTSetThreadLimit(0, kThreadModeOversubscribe);
    body(state);
    MTSetThreadLimit(-1, kThreadModeOversubscribe);
  };
}

// Runs `registrar` once at load time.
struct Registrar {
  explicit Registrar(void (*registrar)()) { registrar(); }
};

}  // namespace rip_bench
