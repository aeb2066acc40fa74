// Nearest-colour queries from four threads on one palette. The peer is the same query with one
// process-wide lock taken for every query, which is what built cells read without a lock save.
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

constexpr int kThreads = 4;
constexpr int kQueriesPerThread = 1 << 18;

struct Workload {
  RPALETTE* palette = nullptr;
  std::vector<uint8_t> colours;  // red, green, blue of every query

  Workload() : palette(RIPCreatePalette(kPaletteColor, 256)), colours(3 * kQueriesPerThread) {
    uint32_t state = 12345;
    auto next = [&state] { return static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16); };
    for (int i = 0; i < 256; ++i)
      RIPSetPaletteEntry(palette, static_cast<uint16_t>(i), next(), next(), next());
    for (uint8_t& c : colours) c = next();
    for (int i = 0; i < kQueriesPerThread; ++i)  // every cell the queries meet is built
      RIPGetNearestPalIndex(palette, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
  }
  ~Workload() { RIPDestroyPalette(palette); }
};

template <class Query>
void RunThreads(benchmark::State& state, Workload& w, Query query) {
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&w, &query] {
        uint32_t sum = 0;
        for (int i = 0; i < kQueriesPerThread; ++i) sum += query(w, &w.colours[3 * i]);
        benchmark::DoNotOptimize(sum);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kQueriesPerThread);
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  static Workload* workload = new Workload;
  static std::mutex one_lock;
  rip_bench::RegisterPair(
      "nearest colour, 256 entries, 4 threads", 0.5, "one lock a query",
      [](benchmark::State& state) {
        RunThreads(state, *workload, [](Workload& w, const uint8_t* c) {
          return RIPGetNearestPalIndex(w.palette, c[0], c[1], c[2]);
        });
      },
      [](benchmark::State& state) {
        RunThreads(state, *workload, [](Workload& w, const uint8_t* c) {
          std::lock_guard hold(one_lock);
          return RIPGetNearestPalIndex(w.palette, c[0], c[1], c[2]);
        });
      });
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
