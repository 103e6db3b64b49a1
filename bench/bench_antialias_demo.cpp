// Anti-aliased frames of the demonstration's engravings (the trees, the bouquet, the bull) on the
// window's 816 × 490 surface at 1, 5 and 20 layers: the renderer's whole frame on an
// AntialiasedCanvas, and the frame's figures replayed on it, on Cairo (CAIRO_ANTIALIAS_DEFAULT,
// nonzero) and on QPainter (Antialiasing, WindingFill), one path per curve and layer: the paths
// the canvas is given (a curve's outline where the renderer has one), and the pieces of each
// figure, which the canvas unites. Before the timings it prints the coverage difference of each
// peer to our canvas on the same figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "bench/DemoEngravings.h"
#include "bench/PeerFill.h"
#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "tests/support/PreciseCanvas.h"
namespace {

using bench::Disc;
using bench::Figure;
using bench::Painter;
using canvas::Color;
using canvas::PointF;
using namespace engraving;

using bench::DemoFiles;
using bench::Engravings;
using bench::WindowHeight;
using bench::WindowWidth;
constexpr Color Paper = 0xFFFFFF;

// ---- The frame's figures, recorded from the precise calls ---------------------------------------

// Takes the precise calls and keeps each group as a figure; draws nothing. With `outlines` it
// takes a curve's outline where the renderer gives one, as an AntialiasedCanvas does.
class Recorder final : public engraving::testing::PreciseOnlyCanvas {
 public:
  explicit Recorder(bool outlines) : PreciseOnlyCanvas(outlines) {}
  void BeginGroup() override { Figures.emplace_back(); }
  void EndGroup() override { Figures.back().Colour = BrushColor(); }
  void PrecisePolygon(std::span<const PointF> points) override {
    if (points.size() >= 3) Current().Polygons.emplace_back(points.begin(), points.end());
  }
  void PreciseEllipse(double cx, double cy, double rx, double ry) override {
    (void)ry;  // the renderer's ellipses are discs
    Current().Discs.push_back({cx, cy, std::fabs(rx)});
  }

  std::vector<Figure> Figures;

 private:
  Figure& Current() {
    if (Figures.empty()) Figures.emplace_back();
    return Figures.back();
  }
};

// The figures of a frame as an AntialiasedCanvas receives them (a curve's outline where the
// renderer gives one), or as the pieces whose union each figure is.
enum class Form { Outlines, Pieces };

// The fill of one frame (no marks or lines: the films play without them), as figures.
std::vector<Figure> RecordFrame(const TEngrave* engraving, std::int32_t layers,
                                Form form = Form::Outlines) {
  Recorder recorder(form == Form::Outlines);
  const DrawingContext context({.Canvas = &recorder, .Height = WindowHeight, .Layers = layers});
  PaintEngraving(engraving);
  return std::move(recorder.Figures);
}

// ---- Benchmarks: state.range(0) is the file, state.range(1) the layers ---------------------

void Label(benchmark::State& state, std::size_t figures) {
  state.SetLabel(DemoFiles[state.range(0)]);
  state.counters["figures"] = double(figures);
}

// The renderer's whole frame: intervals, chains and the canvas.
void BM_Frame(benchmark::State& state) {
  const TEngrave* engraving = Engravings()[std::size_t(state.range(0))].get();
  if (engraving == nullptr) return state.SkipWithError("demo file not found");
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  canvas::AntialiasedCanvas antialiased(bitmap);
  for (auto _ : state) {
    bitmap.Fill(Paper);
    const DrawingContext context(
        {.Canvas = &antialiased, .Height = WindowHeight, .Layers = std::int32_t(state.range(1))});
    PaintEngraving(engraving);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  Label(state, RecordFrame(engraving, std::int32_t(state.range(1))).size());
}

// The frame's recorded figures painted by one painter.
void Replay(benchmark::State& state, Painter paint, bool oriented, Form form) {
  const TEngrave* engraving = Engravings()[std::size_t(state.range(0))].get();
  if (engraving == nullptr) return state.SkipWithError("demo file not found");
  std::vector<Figure> figures = RecordFrame(engraving, std::int32_t(state.range(1)), form);
  if (oriented) figures = bench::Oriented(std::move(figures));
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  for (auto _ : state) {
    bitmap.Fill(Paper);
    paint(bitmap, figures);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  Label(state, figures.size());
}

void ReplayOurs(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  bench::PaintOurs(bitmap, figures);
}

// Pieces through the union of spans, as the canvas drew every figure before it took outlines.
void ReplayOursSpans(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  bench::PaintOurs(bitmap, figures, canvas::AntialiasedCanvas::Sweep::Spans);
}

void BM_ReplayOurs(benchmark::State& state) { Replay(state, ReplayOurs, false, Form::Outlines); }
void BM_ReplayOursPieces(benchmark::State& state) {
  Replay(state, ReplayOursSpans, false, Form::Pieces);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t file = 0; file < std::int64_t(std::size(DemoFiles)); ++file)
    for (std::int64_t layers : {1, 5, 20}) b->Args({file, layers});
  b->ArgNames({"file", "layers"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Frame)->Apply(Sizes);
BENCHMARK(BM_ReplayOurs)->Apply(Sizes);
BENCHMARK(BM_ReplayOursPieces)->Apply(Sizes);
// The peers on the same paths as ours (outlines where there are), and on the pieces.
#ifdef ENGRAVING_BENCH_CAIRO
void BM_ReplayCairo(benchmark::State& state) {
  Replay(state, bench::PaintCairo, true, Form::Outlines);
}
void BM_ReplayCairoPieces(benchmark::State& state) {
  Replay(state, bench::PaintCairo, true, Form::Pieces);
}
BENCHMARK(BM_ReplayCairo)->Apply(Sizes);
BENCHMARK(BM_ReplayCairoPieces)->Apply(Sizes);
#endif
#ifdef ENGRAVING_BENCH_QT
void BM_ReplayQt(benchmark::State& state) { Replay(state, bench::PaintQt, true, Form::Outlines); }
void BM_ReplayQtPieces(benchmark::State& state) {
  Replay(state, bench::PaintQt, true, Form::Pieces);
}
BENCHMARK(BM_ReplayQt)->Apply(Sizes);
BENCHMARK(BM_ReplayQtPieces)->Apply(Sizes);
#endif

// ---- Coverage difference ------------------------------------------------------------------------

// FNV-1a over a picture's pixels: equal digests mean the same picture, bit for bit, so a change
// meant to leave the canvas's output alone can be checked on every frame.
std::uint64_t PixelDigest(const canvas::Bitmap& bitmap) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      h ^= bitmap.Pixel(x, y);
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Each peer against our canvas on every file at one and twenty layers, every figure black; and
// the digest of our frame in the figures' own colours.
void ReportDifferences() {
  for (std::size_t file = 0; file < std::size(DemoFiles); ++file) {
    if (Engravings()[file] == nullptr) continue;
    for (std::int32_t layers : {1, 20}) {
      std::vector<Figure> figures = RecordFrame(Engravings()[file].get(), layers, Form::Outlines);
      canvas::Bitmap coloured(WindowWidth, WindowHeight, Paper);
      ReplayOurs(coloured, figures);
      std::printf("%s, %d layers: our frame's digest %016llx\n", DemoFiles[file], layers,
                  static_cast<unsigned long long>(PixelDigest(coloured)));
      for (Figure& f : figures) f.Colour = 0;
      canvas::Bitmap ours(WindowWidth, WindowHeight, Paper);
      ReplayOurs(ours, figures);
      const std::vector<Figure> oriented = bench::Oriented(figures);
      for (const bench::Peer& peer : bench::Peers()) {
        canvas::Bitmap other(WindowWidth, WindowHeight, Paper);
        peer.Paint(other, oriented);
        const bench::Difference d = bench::Compare(ours, other, Paper);
        std::printf("%s, %d layers: difference to %s %.4f per pixel, %.4f per painted pixel\n",
                    DemoFiles[file], layers, peer.Name, d.All, d.Touched);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReportDifferences();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
