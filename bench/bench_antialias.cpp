// Anti-aliased frames on the demonstration window's 816 × 490 surface: AntialiasedCanvas beside
// Cairo and QPainter filling the same paths (one nonzero path per figure: its band polygons and
// its discs flattened), on scenes shaped like the renderer's: 600 figures of 3 bands and 4 discs,
// painted as 1, 5 or 20 shrinking layers, with the canvas's sweep by runs of sample rows and its
// plain sweep of every sample row beside its default. Each run first reports the mean coverage
// difference to the peers on the one- and twenty-layer scenes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "bench/PeerFill.h"
#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"

namespace {

using bench::Disc;
using bench::Figure;
using bench::Painter;
using canvas::Color;
using canvas::PointF;

constexpr int kWidth = 816;
constexpr int kHeight = 490;
constexpr int kFigures = 600;
constexpr Color kPaper = 0xFFFFFF;
// The flatness the renderer's anti-aliased path uses for its discs and bands.
constexpr double kFlatness = 0.1;

// One curve's skeleton: four discs along a gentle arc; the bands join neighbouring discs.
struct Curve {
  Disc Discs[4];
  Color Colour;
};

std::vector<Curve> MakeCurves() {
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<> u(0, 1);
  std::vector<Curve> curves(kFigures);
  for (Curve& c : curves) {
    double x = 20 + u(rng) * (kWidth - 40), y = 20 + u(rng) * (kHeight - 40);
    double heading = u(rng) * 2 * std::numbers::pi;
    const double turn = (u(rng) - 0.5) * 0.8;
    for (Disc& d : c.Discs) {
      d = {x, y, 3 + 9 * u(rng)};
      x += 10 * std::cos(heading), y += 10 * std::sin(heading), heading += turn;
    }
    c.Colour = Color(rng() & 0xFFFFFF);
  }
  return curves;
}

using Path = std::vector<PointF>;

Path FlatDisc(const Disc& d) {
  // A chord of angle θ lies r (1 - cos(θ/2)) inside the circle.
  const double r = std::max(d.R, kFlatness);
  const int n = std::max(8, int(std::ceil(std::numbers::pi / std::acos(1 - kFlatness / r))));
  Path p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    p.push_back({d.X + d.R * std::cos(a), d.Y + d.R * std::sin(a)});
  }
  return p;
}

// The band between two discs through six interpolated discs, side 1 forward and side 2 back.
Path Band(const Disc& a, const Disc& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  constexpr int kSteps = 6;
  Path p(2 * kSteps);
  for (int i = 0; i < kSteps; ++i) {
    const double t = double(i) / (kSteps - 1);
    const double x = a.X + t * dx, y = a.Y + t * dy, r = a.R + t * (b.R - a.R);
    p[std::size_t(i)] = {x + r * nx, y + r * ny};
    p[std::size_t(2 * kSteps - 1 - i)] = {x - r * nx, y - r * ny};
  }
  // A positive area on the screen, so that no two overlapping parts of one figure cancel in
  // the peers' nonzero paths.
  bench::Orient(p);
  return p;
}

// The scene painted in `layers` layers, outermost first, each a thinner, brighter copy.
std::vector<Figure> MakeScene(int layers) {
  const std::vector<Curve> curves = MakeCurves();
  std::vector<Figure> scene;
  for (int n = layers; n >= 1; --n) {
    const double factor = double(n) / layers;
    const double k = 1 - 0.5 * factor * factor;
    for (const Curve& c : curves) {
      Figure f;
      f.Colour = layers == 1 ? c.Colour : 0;
      for (int shift = 0; shift < 24 && layers > 1; shift += 8) {
        f.Colour |= Color(std::lround(((c.Colour >> shift) & 0xFF) * k)) << shift;
      }
      Disc d[4];
      for (int i = 0; i < 4; ++i) d[i] = {c.Discs[i].X, c.Discs[i].Y, c.Discs[i].R * factor};
      for (int i = 0; i < 3; ++i) f.Polygons.push_back(Band(d[i], d[i + 1]));
      for (const Disc& disc : d) f.Discs.push_back(disc);
      scene.push_back(std::move(f));
    }
  }
  return scene;
}

// The scene with every disc flattened to a polygon, as the peers fill it.
std::vector<Figure> Flattened(std::vector<Figure> scene) {
  for (Figure& f : scene) {
    for (const Disc& d : f.Discs) f.Polygons.push_back(FlatDisc(d));
    f.Discs.clear();
  }
  return scene;
}

// Runs `paint` on the scene of state.range(0) layers, its discs flattened unless `exactDiscs`.
void Run(benchmark::State& state, Painter paint, bool exactDiscs = false) {
  const std::vector<Figure> exact = MakeScene(int(state.range(0)));
  const std::vector<Figure> scene = exactDiscs ? exact : Flattened(exact);
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  for (auto _ : state) {
    bitmap.Fill(kPaper);
    paint(bitmap, scene);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  state.counters["figures"] = double(scene.size());
}

void PaintOursSpans(canvas::Bitmap& b, const std::vector<Figure>& s) { bench::PaintOurs(b, s); }
void PaintOursRuns(canvas::Bitmap& b, const std::vector<Figure>& s) {
  bench::PaintOurs(b, s, canvas::AntialiasedCanvas::Sweep::Runs);
}
void PaintOursEveryRow(canvas::Bitmap& b, const std::vector<Figure>& s) {
  bench::PaintOurs(b, s, canvas::AntialiasedCanvas::Sweep::EveryRow);
}

void BM_Antialiased(benchmark::State& state) { Run(state, PaintOursSpans); }
void BM_AntialiasedExactDiscs(benchmark::State& state) { Run(state, PaintOursSpans, true); }
// The sweep by runs of sample rows, which figures of other primitives take.
void BM_AntialiasedRuns(benchmark::State& state) { Run(state, PaintOursRuns); }
// The reference sweep of every sample row, on the same paths as BM_Antialiased.
void BM_AntialiasedEveryRow(benchmark::State& state) { Run(state, PaintOursEveryRow); }
BENCHMARK(BM_Antialiased)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntialiasedExactDiscs)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntialiasedRuns)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntialiasedEveryRow)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
#ifdef ENGRAVING_BENCH_CAIRO
void BM_Cairo(benchmark::State& state) { Run(state, bench::PaintCairo); }
BENCHMARK(BM_Cairo)->ArgName("layers")->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif
#ifdef ENGRAVING_BENCH_QT
void BM_Qt(benchmark::State& state) { Run(state, bench::PaintQt); }
BENCHMARK(BM_Qt)->ArgName("layers")->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif

// Prints the coverage difference of each peer to our canvas on the one- and twenty-layer scenes,
// with every figure black.
void ReportDifferences() {
  std::vector<bench::Peer> peers = {{"ours, exact discs", PaintOursSpans}};
  for (const bench::Peer& p : bench::Peers()) peers.push_back(p);
  for (int layers : {1, 20}) {
    std::vector<Figure> exact = MakeScene(layers);
    for (Figure& f : exact) f.Colour = 0;
    const std::vector<Figure> flat = Flattened(exact);
    canvas::Bitmap ours(kWidth, kHeight, kPaper);
    PaintOursSpans(ours, flat);
    for (const bench::Peer& peer : peers) {
      canvas::Bitmap other(kWidth, kHeight, kPaper);
      peer.Paint(other, &peer == &peers[0] ? exact : flat);
      const bench::Difference d = bench::Compare(ours, other, kPaper);
      std::printf("difference to %s, %d layers: mean %.4f per pixel, %.4f per painted pixel\n",
                  peer.Name, layers, d.All, d.Touched);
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
