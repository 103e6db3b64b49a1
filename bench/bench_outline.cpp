// The renderer's share of an anti-aliased frame: the demonstration's engravings on the window's
// 816 × 490 surface at 1, 5 and 20 layers, painted in precise calls with outlines on a canvas
// that only digests them. Before the timings it prints, per file and layer count, a digest of
// every precise call and its numbers, so that a change meant to keep the renderer's output bit
// for bit can be checked, and how many groups got an outline (one polygon alone). The whole
// frame on an AntialiasedCanvas is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "bench/DemoEngravings.h"
#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "tests/support/PreciseCanvas.h"

namespace {

using canvas::PointF;
using namespace engraving;

using bench::DemoFiles;
using bench::Engravings;
using bench::WindowHeight;
using bench::WindowWidth;

// Takes precise calls and outlines; with `digest` it folds every call into an FNV-1a hash,
// otherwise it only keeps the compiler from dropping the points.
class Digester final : public engraving::testing::PreciseOnlyCanvas {
 public:
  explicit Digester(bool digest) : Digest_(digest) {}
  void BeginGroup() override {
    ++Groups;
    GroupPolygons_ = GroupEllipses_ = 0;
    Mix('g');
  }
  void EndGroup() override {
    if (GroupPolygons_ == 1 && GroupEllipses_ == 0) ++Outlines;
    const canvas::Color c = BrushColor();
    Mix(&c, sizeof c);
  }
  void PrecisePolygon(std::span<const PointF> points) override {
    ++Polygons;
    ++GroupPolygons_;
    Vertices += points.size();
    benchmark::DoNotOptimize(points.data());
    Mix('p');
    Mix(points.data(), points.size_bytes());
  }
  void PreciseEllipse(double cx, double cy, double rx, double ry) override {
    ++Ellipses;
    ++GroupEllipses_;
    const double v[4] = {cx, cy, rx, ry};
    Mix('e');
    Mix(v, sizeof v);
  }

  std::uint64_t Hash = 1469598103934665603ull;
  std::size_t Groups = 0, Polygons = 0, Ellipses = 0, Vertices = 0;
  std::size_t Outlines = 0;  // groups of one polygon alone

 private:
  bool Digest_;
  std::size_t GroupPolygons_ = 0, GroupEllipses_ = 0;
  void Mix(char tag) { Mix(&tag, 1); }
  void Mix(const void* data, std::size_t size) {
    if (!Digest_) return;
    for (std::size_t i = 0; i < size; ++i) {
      Hash ^= static_cast<const unsigned char*>(data)[i];
      Hash *= 1099511628211ull;
    }
  }
};

void PaintFrame(const TEngrave* engraving, Digester& canvas, std::int32_t layers) {
  const DrawingContext context({.Canvas = &canvas, .Height = WindowHeight, .Layers = layers});
  PaintEngraving(engraving);
}

void ReportDigests() {
  for (std::size_t file = 0; file < std::size(DemoFiles); ++file) {
    if (Engravings()[file] == nullptr) continue;
    for (std::int32_t layers : {1, 5, 20}) {
      Digester d(true);
      PaintFrame(Engravings()[file].get(), d, layers);
      std::printf(
          "%-10s %2d layers: digest %016llx, %zu groups (%zu outlines), %zu polygons "
          "(%zu vertices), %zu ellipses\n",
          DemoFiles[file], layers, static_cast<unsigned long long>(d.Hash), d.Groups, d.Outlines,
          d.Polygons, d.Vertices, d.Ellipses);
    }
  }
  std::fflush(stdout);
}

// The renderer alone: intervals, chains and outlines, no pixels.
void BM_RendererShare(benchmark::State& state) {
  const TEngrave* engraving = Engravings()[std::size_t(state.range(0))].get();
  if (engraving == nullptr) return state.SkipWithError("demo file not found");
  Digester canvas(false);
  for (auto _ : state) PaintFrame(engraving, canvas, std::int32_t(state.range(1)));
  state.SetLabel(DemoFiles[state.range(0)]);
}

// The whole frame for comparison: the same paint on an AntialiasedCanvas.
void BM_WholeFrame(benchmark::State& state) {
  const TEngrave* engraving = Engravings()[std::size_t(state.range(0))].get();
  if (engraving == nullptr) return state.SkipWithError("demo file not found");
  constexpr canvas::Color Paper = 0xFFFFFF;
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  canvas::AntialiasedCanvas antialiased(bitmap);
  for (auto _ : state) {
    bitmap.Fill(Paper);
    const DrawingContext context(
        {.Canvas = &antialiased, .Height = WindowHeight, .Layers = std::int32_t(state.range(1))});
    PaintEngraving(engraving);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  state.SetLabel(DemoFiles[state.range(0)]);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t file = 0; file < std::int64_t(std::size(DemoFiles)); ++file)
    for (std::int64_t layers : {1, 5, 20}) b->Args({file, layers});
  b->ArgNames({"file", "layers"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RendererShare)->Apply(Sizes);
// Exactly ten frames each, for instruction counts per frame under callgrind.
BENCHMARK(BM_RendererShare)->Name("BM_RendererShareTenFrames")->Apply(Sizes)->Iterations(10);
BENCHMARK(BM_WholeFrame)->Apply(Sizes);
BENCHMARK(BM_WholeFrame)->Name("BM_WholeFrameTenFrames")->Apply(Sizes)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReportDigests();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
