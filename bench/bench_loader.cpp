// Loading speed and memory of the largest file the format allows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>

#include "lib/InpOutp.h"
#include "tests/support/EnrBuilder.h"

namespace {

// Live heap bytes, counted by the replaced global allocation functions below.
std::atomic<long long> LiveBytes{0};

}  // namespace

// The size sits in a header before the block; malloc and free pair up underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  LiveBytes += (long long)n;
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - 16;
  LiveBytes -= (long long)*reinterpret_cast<std::size_t*>(base);
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using engraving::testing::EnrBuilder;
constexpr int Max = 65535;    // every count of the format is a u16
constexpr int KeyFrames = 4;  // "a few": each snapshots the whole pool
constexpr int ChangesPerFrame = 1000;

const std::string& LargestFile() {
  static const std::string bytes = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 1000), rad(0.5f, 20);
    std::uniform_int_distribution<int> idx(0, Max - 1);
    EnrBuilder b;
    b.Header(Max, Max, Max, KeyFrames);
    for (int i = 0; i < Max; ++i) b.Circle(pos(rng), pos(rng), rad(rng));
    for (int i = 0; i < Max; ++i)
      b.Curve2(0x336699, std::uint16_t(idx(rng)), std::uint16_t(idx(rng)));
    for (int i = 0; i < Max; ++i)
      b.Curve3(0x993366, std::uint16_t(idx(rng)), std::uint16_t(idx(rng)), std::uint16_t(idx(rng)));
    for (int f = 0; f < KeyFrames; ++f) {
      b.Frame(ChangesPerFrame, 10);
      for (int k = 0; k < ChangesPerFrame; ++k)
        b.Change(std::uint16_t(idx(rng)), pos(rng), pos(rng), rad(rng));
    }
    return b.Bytes;
  }();
  return bytes;
}

void BM_LoadLargestFile(benchmark::State& state) {
  const std::string& bytes = LargestFile();
  long long modelBytes = 0, filmBytes = 0;
  for (auto _ : state) {
    std::istringstream in(bytes);
    std::unique_ptr<engraving::TEngrave> e;
    std::unique_ptr<engraving::TFilm> f;
    const long long before = LiveBytes;
    LoadEngraving(in, e, f, "largest.enr");
    const long long after = LiveBytes;
    state.PauseTiming();
    const long long withFilm = after - before;
    f.reset();
    filmBytes = withFilm - (LiveBytes - before);
    modelBytes = LiveBytes - before;
    e.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (long long)bytes.size());
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  // The model without the film: pool circles plus curves with their discs, per curve.
  state.counters["model_bytes_per_curve"] = double(modelBytes) / (2.0 * Max);
  state.counters["film_bytes_per_key_frame"] = double(filmBytes) / KeyFrames;
}
BENCHMARK(BM_LoadLargestFile)->Unit(benchmark::kMillisecond);

void BM_ReadRecordsLargestFile(benchmark::State& state) {
  const std::string& bytes = LargestFile();
  for (auto _ : state) {
    std::istringstream in(bytes);
    auto r = engraving::ReadEngravingRecords(in, "largest.enr");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * (long long)bytes.size());
}
BENCHMARK(BM_ReadRecordsLargestFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
