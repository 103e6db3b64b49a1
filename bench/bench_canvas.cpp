// Canvas throughput on the demonstration window's 816 × 490 surface: RasterCanvas primitives, and a
// 20-layer repaint replayed on RasterCanvas and, where built, on QPainter and Cairo side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#ifdef ENGRAVING_BENCH_QT
#include "bench/QtCanvas.h"
#endif
#ifdef ENGRAVING_BENCH_CAIRO
#include "bench/CairoCanvas.h"
#endif

namespace {

// Times canvas drawing into an in-memory bitmap at two levels. The primitive benchmarks draw one
// kind of shape again and again over a bitmap that is filled just once. The repaint benchmarks
// take a fixed list of operations from RepaintStream, then clear the bitmap and play the list
// through Replay for each frame. RunRepaint is a template over the canvas type, so the backends
// get the same operations in the same order, and afterwards it compares its last frame with
// RasterPicture pixel by pixel.
constexpr int kWidth = 816;
constexpr int kHeight = 490;
constexpr canvas::Color kPaper = 0xFFFFFF;

// A regular star of `points` tips around (cx, cy), the inner radius half the outer.
std::vector<canvas::Point> Star(int cx, int cy, int radius, int points) {
  // Even k lies on the full radius and odd k on half of it, with an angle of pi / points between
  // neighbours. Two tips at radius 8 give the offsets (8, 0), (0, 4), (-8, 0), (0, -4): a flat
  // rhombus, the smallest shape used here.
  std::vector<canvas::Point> star;
  for (int k = 0; k < 2 * points; ++k) {
    const double r = k % 2 == 0 ? radius : radius / 2.0;
    const double a = k * 3.14159265358979 / points;
    star.push_back(
        {cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
  }
  return star;
}

void BM_RasterEllipse(benchmark::State& state) {
  const int d = int(state.range(0));
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  canvas::RasterCanvas cv(bitmap);
  cv.SetPenColor(0x202020);
  cv.SetBrushColor(0x3080F0);
  int k = 0;
  for (auto _ : state) {
    // The steps 37 and 53 scatter the ellipses while a margin of 20 keeps them inside the surface.
    // For d = 400 the moduli are 376 and 50, so x + d reaches at most 795 and y + d at most 469. A
    // diameter of 450 would make the second modulus zero.
    const int x = 20 + (k * 37) % (kWidth - d - 40);
    const int y = 20 + (k * 53) % (kHeight - d - 40);
    cv.Ellipse(x, y, x + d, y + d);
    ++k;
  }
  benchmark::DoNotOptimize(bitmap.Data());
  state.SetItemsProcessed(state.iterations());
  // 0.785 is about pi / 4, so this counts the disc's area and not its bounding square: d = 32
  // gives about 804 pixels per ellipse.
  state.counters["pixels/s"] =
      benchmark::Counter(double(state.iterations()) * 0.785 * d * d, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterEllipse)->Arg(8)->Arg(32)->Arg(128)->Arg(400);

void BM_RasterPolygon(benchmark::State& state) {
  const int size = int(state.range(0));
  const int tips = int(state.range(1));
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  canvas::RasterCanvas cv(bitmap);
  cv.SetPenColor(0x202020);
  cv.SetBrushColor(0x30F080);
  // Built before the loop so that its trigonometry is not timed. The radius is half of `size`, so
  // a size of 400 reaches from y = 45 to y = 445 and needs no clipping.
  const std::vector<canvas::Point> star = Star(kWidth / 2, kHeight / 2, size / 2, tips);
  for (auto _ : state) cv.Polygon(star);
  benchmark::DoNotOptimize(bitmap.Data());
  state.SetItemsProcessed(state.iterations());
}
// A fat-curve segment's quadrilateral is like a 2-tip star; larger stars stand for outlines.
BENCHMARK(BM_RasterPolygon)
    ->Args({16, 2})
    ->Args({64, 2})
    ->Args({64, 12})
    ->Args({400, 12})
    ->Args({400, 100});

void BM_RasterRectangle(benchmark::State& state) {
  const int size = int(state.range(0));
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  canvas::RasterCanvas cv(bitmap);
  for (auto _ : state) cv.Rectangle(10, 10, 10 + size, 10 + size);
  benchmark::DoNotOptimize(bitmap.Data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterRectangle)->Arg(16)->Arg(400);

void BM_RasterLine(benchmark::State& state) {
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  canvas::RasterCanvas cv(bitmap);
  int k = 0;
  for (auto _ : state) {
    // The ends move in opposite directions, so the slope changes with k: k = 0 draws the diagonal
    // from (0, 0) to (815, 489), while k = 407 is almost vertical, from x = 407 to x = 408.
    cv.MoveTo(k % kWidth, 0);
    cv.LineTo(kWidth - 1 - k % kWidth, kHeight - 1);
    ++k;
  }
  benchmark::DoNotOptimize(bitmap.Data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterLine);

// One drawing call of the repaint stream.
struct Op {
  enum Kind { Ellipse, Quad } What;
  canvas::Color Pen, Brush;
  // An Ellipse uses only the first two points, as opposite corners of its bounding box; a Quad
  // uses all four, in order around its edge.
  canvas::Point P[4];
};

// A repaint like the window's: 20 layers, each a fat curve drawn as 60 discs along a wandering
// path with the quadrilateral joining each pair of neighbouring discs.
std::vector<Op> RepaintStream() {
  // The fixed seed makes each call return the same stream. The disagreement counter depends on
  // that, because RasterPicture and RunRepaint each build their own copy.
  std::mt19937_64 rng(20);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * double(rng() % 1'000'000) / 1e6;
  };
  std::vector<Op> ops;
  for (int layer = 0; layer < 20; ++layer) {
    const canvas::Color colour = canvas::Color(rng() & 0xFFFFFF);
    double x = uniform(100, kWidth - 100), y = uniform(80, kHeight - 80);
    double heading = uniform(0, 6.283);
    double r = uniform(4, 20);
    double px = x, py = y, pr = r;
    // Each layer yields 60 discs and 59 quadrilaterals, so the stream holds 20 × 119 = 2380
    // operations.
    for (int k = 0; k < 60; ++k) {
      heading += uniform(-0.4, 0.4);
      // Only the centre is clamped to the surface; a disc near an edge still reaches past it by up
      // to its radius.
      x = std::clamp(x + 6 * std::cos(heading), 0.0, double(kWidth));
      y = std::clamp(y + 6 * std::sin(heading), 0.0, double(kHeight));
      r = std::clamp(r + uniform(-1.5, 1.5), 2.0, 30.0);
      Op disc{Op::Ellipse, colour, colour, {}};
      disc.P[0] = {int(x - r), int(y - r)};
      disc.P[1] = {int(x + r), int(y + r)};
      ops.push_back(disc);
      if (k > 0) {
        // The tangent quadrilateral, approximated by the offsets normal to the step.
        const double dx = x - px, dy = y - py;
        // At a corner the clamping can leave the point where it was, with dx = dy = 0. The lower
        // bound avoids a division by zero; the normal is then zero and the quadrilateral shrinks
        // to the centre.
        const double len = std::max(1e-9, std::hypot(dx, dy));
        const double nx = -dy / len, ny = dx / len;
        Op quad{Op::Quad, colour, colour, {}};
        // A step from (100, 100) to (106, 100) with both radii 10 has the normal (0, 1) and gives
        // (100, 110), (106, 110), (106, 90), (100, 90). Swapping the last two points would make
        // the outline cross itself.
        quad.P[0] = {int(px + nx * pr), int(py + ny * pr)};
        quad.P[1] = {int(x + nx * r), int(y + ny * r)};
        quad.P[2] = {int(x - nx * r), int(y - ny * r)};
        quad.P[3] = {int(px - nx * pr), int(py - ny * pr)};
        ops.push_back(quad);
      }
      px = x;
      py = y;
      pr = r;
    }
  }
  return ops;
}

void Replay(canvas::Canvas& cv, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    cv.SetPenColor(op.Pen);
    cv.SetBrushColor(op.Brush);
    if (op.What == Op::Ellipse) {
      cv.Ellipse(op.P[0].X, op.P[0].Y, op.P[1].X, op.P[1].Y);
    } else {
      cv.Polygon(op.P);
    }
  }
}

// Our rasteriser's picture of the stream, the reference for the others' disagreement counter.
const canvas::Bitmap& RasterPicture() {
  // Drawn once, on first use. RunRepaint asks for it after its timed loop, so the drawing is in no
  // measurement.
  static const canvas::Bitmap picture = [] {
    canvas::Bitmap b(kWidth, kHeight, kPaper);
    canvas::RasterCanvas cv(b);
    Replay(cv, RepaintStream());
    return b;
  }();
  return picture;
}

double PercentDiffering(const canvas::Bitmap& a, const canvas::Bitmap& b) {
  // Pixels must match exactly, so the slightest colour difference counts as much as a missing
  // shape. Both bitmaps must have the same size, since b is read at a's coordinates.
  std::int64_t differ = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) differ += a.Row(y)[x] != b.Row(y)[x];
  }
  return 100.0 * double(differ) / (double(a.Width()) * a.Height());
}

// Clears and replays the stream each iteration; `sync` runs after each frame.
template <class CanvasT>
void RunRepaint(benchmark::State& state) {
  const std::vector<Op> ops = RepaintStream();
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  auto cv = std::make_unique<CanvasT>(bitmap);
  for (auto _ : state) {
    bitmap.Fill(kPaper);
    // Fill writes to the bitmap directly and not through the canvas, so a canvas that has Sync is
    // synced before drawing as well as after it. For a canvas without Sync both calls drop out at
    // compile time.
    if constexpr (requires { cv->Sync(); }) cv->Sync();
    Replay(*cv, ops);
    if constexpr (requires { cv->Sync(); }) cv->Sync();
    benchmark::DoNotOptimize(bitmap.Data());
  }
  // The canvas goes before the bitmap is compared, so whatever its destructor still does is done
  // by then.
  cv.reset();
  state.SetItemsProcessed(state.iterations() * std::int64_t(ops.size()));
  state.counters["primitives"] = double(ops.size());
  state.counters["differs_%"] = PercentDiffering(bitmap, RasterPicture());
}

void BM_Repaint20Layers_Raster(benchmark::State& state) { RunRepaint<canvas::RasterCanvas>(state); }
BENCHMARK(BM_Repaint20Layers_Raster)->Unit(benchmark::kMillisecond);

#ifdef ENGRAVING_BENCH_QT
void BM_Repaint20Layers_Qt(benchmark::State& state) { RunRepaint<bench::QtCanvas>(state); }
BENCHMARK(BM_Repaint20Layers_Qt)->Unit(benchmark::kMillisecond);
#endif

#ifdef ENGRAVING_BENCH_CAIRO
void BM_Repaint20Layers_Cairo(benchmark::State& state) { RunRepaint<bench::CairoCanvas>(state); }
BENCHMARK(BM_Repaint20Layers_Cairo)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
