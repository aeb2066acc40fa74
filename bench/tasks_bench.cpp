// Task groups: the cost of one small group against two std::async calls, a memory-bound job
// split into 8 tasks against the same job on one thread, and a 4096 x 4096 conversion at the
// pool's default threads against the same conversion on the calling thread alone.
#include <cstdint>
#include <cstring>
#include <future>
#include <vector>

#include "bench_pairs.h"
#include "rip/rip.h"

namespace {

// Measures MTRunTasks in two ways, with tasks that do nothing and with tasks that copy memory, and
// then a whole image conversion. CopyEighth finds its share of a CopyJob from the index and count
// it is given, so the tasks need no shared counter. The conversion has no outside peer: the same
// body is registered on both sides, the second time limited to one thread.
constexpr int kGroups = 100000;
// 268435456 bytes. The shift is done in size_t, so its width does not depend on int.
constexpr std::size_t kJobBytes = std::size_t{256} << 20;
constexpr int kJobTasks = 8;

int32_t EmptyTask(const MTTASKFNDATA*) { return kTaskOk; }
int EmptyWork() { return 0; }

// Both vectors are written on construction, so their memory has been touched before the timing
// starts.
struct CopyJob {
  std::vector<unsigned char> source, destination;
  CopyJob() : source(kJobBytes, 0x5A), destination(kJobBytes, 0) {}
};

// Copies the task's eighth of the job.
int32_t CopyEighth(const MTTASKFNDATA* data) {
  // user_data is the CopyJob passed to MTRunTasks; the job must stay alive until its tasks have
  // finished.
  auto& job = *static_cast<CopyJob*>(data->user_data);
  // With 8 tasks a piece is 33554432 bytes and task 3 starts at 100663296. The ranges do not
  // overlap, so no locking is needed. The task count must divide the job size: 3 tasks would leave
  // the last byte uncopied.
  const std::size_t piece = kJobBytes / static_cast<std::size_t>(data->task_count);
  const std::size_t offset = piece * static_cast<std::size_t>(data->task_index);
  std::memcpy(job.destination.data() + offset, job.source.data() + offset, piece);
  return kTaskOk;
}

void Register() {
  static bool started = RIPInitialize() == 1;
  (void)started;
  rip_bench::RegisterPair(
      "100000 groups of 2 empty tasks", 0.5, "std::async pairs",
      [](benchmark::State& state) {
        for (auto _ : state) {
          for (int g = 0; g < kGroups; ++g) {
            benchmark::DoNotOptimize(
                MTRunTasks(2, EmptyTask, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
          }
        }
      },
      [](benchmark::State& state) {
        for (auto _ : state) {
          for (int g = 0; g < kGroups; ++g) {
            // launch::async rules out deferred execution, and both calls are started before either
            // result is awaited, so the two can overlap.
            auto first = std::async(std::launch::async, EmptyWork);
            auto second = std::async(std::launch::async, EmptyWork);
            benchmark::DoNotOptimize(first.get() + second.get());
          }
        }
      });
  rip_bench::RegisterPair(
      "copy 256 MiB in 8 tasks", 0.2, "one thread",
      [](benchmark::State& state) {
        CopyJob job;
        for (auto _ : state) {
          benchmark::DoNotOptimize(
              MTRunTasks(kJobTasks, CopyEighth, &job, nullptr, nullptr, nullptr, 0, nullptr));
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& state) {
        CopyJob job;
        for (auto _ : state) {
          std::memcpy(job.destination.data(), job.source.data(), kJobBytes);
          benchmark::ClobberMemory();
        }
      },
      static_cast<int64_t>(kJobBytes));
  // Captures nothing and creates its own images, so the same body can be registered for both
  // sides.
  const auto convert = [](benchmark::State& state) {
    constexpr int32_t kSide = 4096;
    _rimage* src = RIPCreateImageEx(kImageRgb24, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0);
    _rimage* dst = RIPCreateImageEx(kImageGray8, kSide, kSide, 0, 0, kImageStorageOneBlock, nullptr, 0);
    // The source is filled before the timed loop, leaving only the conversion to be measured.
    for (int32_t y = 0; y < kSide; ++y) {
      auto* row = static_cast<unsigned char*>(RIPGetImageDataPtr(src, 0, y));
      for (int32_t i = 0; i < kSide * 3; ++i)
        row[i] = static_cast<unsigned char>((y * 131 + i * 7) ^ (i >> 5));
    }
    for (auto _ : state) {
      benchmark::DoNotOptimize(RIPConvertImageToImage(nullptr, dst, 0, 0, src, 0, 0, kSide, kSide));
    }
    RIPDestroyImage(dst);
    RIPDestroyImage(src);
  };
  rip_bench::RegisterPair("convert rgb24 to grey 4096 on every thread", 0.2, "rip on one thread", convert,
                          rip_bench::RipOn(convert, true));
}

const rip_bench::Registrar registrar(&Register);

}  // namespace
