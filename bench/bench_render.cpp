// Renderer frame times: PaintEngraving + ControlSkeletonPass of synthetic engravings on the
// demonstration window's 816 × 490 surface at 1, 5 and 20 layers; the fill bound (the same number
// of pixels written as plain spans); the frame's call stream replayed on RasterCanvas, QPainter
// and Cairo; and a scale series of 1k, 10k and 65k curves at 1920 × 1080.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#ifdef ENGRAVING_BENCH_QT
#include "bench/QtCanvas.h"
#endif
#ifdef ENGRAVING_BENCH_CAIRO
#include "bench/CairoCanvas.h"
#endif

namespace {

using namespace engraving;

constexpr std::int32_t WindowWidth = 816, WindowHeight = 490;
constexpr canvas::Color Paper = 0xFFFFFF;

// ---- Synthetic engravings ----------------------------------------------------------------------

// Like the demonstration's figures (a tree, a bouquet): mostly bent curves of 3 discs, a few
// straight ones, radii of 2 to 27 px, neighbours sharing a circle at their joints.
std::unique_ptr<TEngrave> MakeEngraving(int curves, int width, int height, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  auto engraving = std::make_unique<TEngrave>();
  auto circle = [&](double x, double y, double r) {
    auto* c = new TCircle();
    c->X = x;
    c->Y = y;
    c->R = r;
    c->Precede(&engraving->Circles);
    return c;
  };
  TCircle* joint = nullptr;
  for (int i = 0; i < curves; ++i) {
    auto* curve = new TFatCurve();
    curve->Color = std::uint32_t(random()) & 0xFFFFFF;
    curve->Precede(&engraving->Curves);
    // Every third curve starts where the last one ended, as branches and petals do.
    TCircle* start =
        (joint != nullptr && i % 3 != 0)
            ? joint
            : circle(uniform(30, width - 30), uniform(30, height - 30), uniform(2, 27));
    const double length = uniform(20, 120), heading = uniform(0, 6.2832);
    const double bend = uniform(-1, 1);
    const bool straight = i % 10 == 0;
    curve->AddDisc(new TDisc(start));
    if (!straight) {
      curve->AddDisc(new TDisc(circle(start->X + length / 2 * std::cos(heading),
                                      start->Y + length / 2 * std::sin(heading), uniform(2, 27))));
    }
    joint = circle(start->X + length * std::cos(heading + bend),
                   start->Y + length * std::sin(heading + bend), uniform(2, 27));
    curve->AddDisc(new TDisc(joint));
  }
  return engraving;
}

// Synthetic engravings by curve count, and the demonstration's own files under negative keys:
// the bouquet (Demo3, 119 curves) as -1 and the tree (Tree, 611 curves) as -2, when present.
const std::map<int, std::unique_ptr<TEngrave>>& WindowEngravings() {
  static const auto engravings = [] {
    std::map<int, std::unique_ptr<TEngrave>> m;
    for (int n : {100, 600}) m[n] = MakeEngraving(n, WindowWidth, WindowHeight, 7000 + n);
    const std::pair<int, const char*> files[] = {{-1, "Demo3.enr"}, {-2, "Tree.enr"}};
    for (const auto& [key, name] : files) {
      const std::filesystem::path path = std::filesystem::path(ENGRAVING_DEMO_DIR) / name;
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      std::unique_ptr<TFilm> film;
      LoadEngraving(in, m[key], film, path.string());
    }
    return m;
  }();
  return engravings;
}

// The engravings a benchmark over {curves} runs on: the synthetic ones, and the demonstration's
// files that were found.
std::vector<std::int64_t> EngravingKeys() {
  std::vector<std::int64_t> keys;
  for (const auto& [key, engraving] : WindowEngravings()) keys.push_back(key);
  return keys;
}

void PaintFrame(const TEngrave* engraving, canvas::Canvas& canvas, std::int32_t height,
                std::int32_t layers) {
  const DrawingContext context({.Canvas = &canvas, .Height = height, .Layers = layers});
  PaintAllPasses(engraving);
}

// ---- Recorded call streams ---------------------------------------------------------------------

// One canvas call with the pen and brush it was made with.
struct Call {
  enum Kind { MoveTo, LineTo, Rectangle, Ellipse, Polygon, Arc } What;
  canvas::Color Pen, Brush;
  canvas::PenStyle PenStyle;
  canvas::BrushStyle BrushStyle;
  std::int32_t V[8];
  std::size_t First, Count;  // the points of a polygon
};

class Recorder final : public canvas::Canvas {
 public:
  void MoveTo(std::int32_t x, std::int32_t y) override {
    Add(Call::MoveTo, {x, y});
    canvas::Canvas::MoveTo(x, y);
  }
  void LineTo(std::int32_t x, std::int32_t y) override {
    Add(Call::LineTo, {x, y});
    SetPenPos({x, y});
  }
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
    Add(Call::Rectangle, {x1, y1, x2, y2});
  }
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
    Add(Call::Ellipse, {x1, y1, x2, y2});
  }
  void Polygon(std::span<const canvas::Point> points) override {
    Add(Call::Polygon, {});
    Calls.back().First = Points.size();
    Calls.back().Count = points.size();
    Points.insert(Points.end(), points.begin(), points.end());
  }
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override {
    Add(Call::Arc, {x1, y1, x2, y2, x3, y3, x4, y4});
  }
  void Draw(std::int32_t, std::int32_t, const canvas::Bitmap&) override {}

  std::vector<Call> Calls;
  std::vector<canvas::Point> Points;

 private:
  void Add(Call::Kind kind, std::initializer_list<std::int32_t> values) {
    Call c{kind, PenColor(), BrushColor(), GetPenStyle(), GetBrushStyle(), {}, 0, 0};
    std::copy(values.begin(), values.end(), c.V);
    Calls.push_back(c);
  }
};

void SetState(canvas::Canvas& cv, const Call& c) {
  cv.SetPenColor(c.Pen);
  cv.SetPenStyle(c.PenStyle);
  cv.SetBrushColor(c.Brush);
  cv.SetBrushStyle(c.BrushStyle);
}

void Issue(const Recorder& stream, const Call& c, canvas::Canvas& cv) {
  const std::int32_t* v = c.V;
  switch (c.What) {
    case Call::MoveTo: cv.MoveTo(v[0], v[1]); break;
    case Call::LineTo: cv.LineTo(v[0], v[1]); break;
    case Call::Rectangle: cv.Rectangle(v[0], v[1], v[2], v[3]); break;
    case Call::Ellipse: cv.Ellipse(v[0], v[1], v[2], v[3]); break;
    case Call::Polygon:
      cv.Polygon(std::span<const canvas::Point>(stream.Points.data() + c.First, c.Count));
      break;
    case Call::Arc: cv.Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
  }
}

void Replay(const Recorder& stream, canvas::Canvas& cv) {
  for (const Call& c : stream.Calls) {
    SetState(cv, c);
    Issue(stream, c, cv);
  }
}

// The frame of an engraving as a call stream, recorded once.
const Recorder& FrameStream(int curves, std::int32_t layers) {
  static std::map<std::pair<int, int>, std::unique_ptr<Recorder>> streams;
  auto& slot = streams[{curves, layers}];
  if (!slot) {
    slot = std::make_unique<Recorder>();
    PaintFrame(WindowEngravings().at(curves).get(), *slot, WindowHeight, layers);
  }
  return *slot;
}

// The device box that holds every pixel a call can write (the pen position starts a line).
struct Box {
  std::int64_t L, T, R, B;
};

Box Bounds(const Recorder& stream, const Call& c, canvas::Point pen) {
  const std::int32_t* v = c.V;
  Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  auto add = [&](std::int64_t x, std::int64_t y) {
    box = {std::min(box.L, x), std::min(box.T, y), std::max(box.R, x), std::max(box.B, y)};
  };
  switch (c.What) {
    case Call::MoveTo: break;
    case Call::LineTo: add(pen.X, pen.Y), add(v[0], v[1]); break;
    case Call::Polygon:
      for (std::size_t k = 0; k < c.Count; ++k)
        add(stream.Points[c.First + k].X, stream.Points[c.First + k].Y);
      break;
    default: add(v[0], v[1]), add(v[2], v[3]); break;
  }
  return box;
}

// Pixels the frame writes, counting a pixel once for every call that writes it: each call is
// drawn alone in a marker colour on an empty surface, counted within its box, and wiped.
std::int64_t PixelsWritten(const Recorder& stream) {
  constexpr canvas::Color Marker = 0x000001, Empty = 0xFFFFFF;
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Empty);
  canvas::RasterCanvas raster(bitmap);
  const std::uint32_t marker = canvas::ToPixel(Marker), empty = canvas::ToPixel(Empty);
  std::int64_t total = 0;
  for (Call c : stream.Calls) {
    const Box box = Bounds(stream, c, raster.PenPos());
    c.Pen = c.Brush = Marker;
    SetState(raster, c);
    Issue(stream, c, raster);
    // A pixel (x, y) covers [x, x+1) × [y, y+1): one column and row past the box suffice.
    const std::int64_t l = std::max<std::int64_t>(box.L - 1, 0);
    const std::int64_t r = std::min<std::int64_t>(box.R + 1, WindowWidth - 1);
    const std::int64_t t = std::max<std::int64_t>(box.T - 1, 0);
    const std::int64_t b = std::min<std::int64_t>(box.B + 1, WindowHeight - 1);
    for (std::int64_t y = t; y <= b; ++y) {
      std::uint32_t* row = bitmap.Row(std::int32_t(y));
      for (std::int64_t x = l; x <= r; ++x)
        if (row[x] == marker) {
          ++total;
          row[x] = empty;
        }
    }
  }
  return total;
}

// ---- Benchmarks --------------------------------------------------------------------------------

void BM_Frame(benchmark::State& state) {
  const int curves = int(state.range(0));
  const std::int32_t layers = std::int32_t(state.range(1));
  const TEngrave* engraving = WindowEngravings().at(curves).get();
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  canvas::RasterCanvas raster(bitmap);
  for (auto _ : state) {
    PaintFrame(engraving, raster, WindowHeight, layers);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  const Recorder& stream = FrameStream(curves, layers);
  state.counters["calls"] = double(stream.Calls.size());
}
BENCHMARK(BM_Frame)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 5, 20}})
    ->Unit(benchmark::kMillisecond);

// The renderer's own work: the same frame drawn on a canvas that discards every call.
class NullCanvas final : public canvas::Canvas {
 public:
  void LineTo(std::int32_t x, std::int32_t y) override { SetPenPos({x, y}); }
  void Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Polygon(std::span<const canvas::Point> points) override {
    benchmark::DoNotOptimize(points.data());
  }
  void Arc(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           std::int32_t, std::int32_t) override {}
  void Draw(std::int32_t, std::int32_t, const canvas::Bitmap&) override {}
};

void BM_FrameWithoutPixels(benchmark::State& state) {
  const int curves = int(state.range(0));
  const std::int32_t layers = std::int32_t(state.range(1));
  const TEngrave* engraving = WindowEngravings().at(curves).get();
  NullCanvas null;
  for (auto _ : state) PaintFrame(engraving, null, WindowHeight, layers);
}
BENCHMARK(BM_FrameWithoutPixels)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 5, 20}})
    ->Unit(benchmark::kMillisecond);

// As many pixel writes as the frame makes, as whole rows of plain spans: what any rasteriser
// that writes each covered pixel once must spend at least.
void BM_FillBound(benchmark::State& state) {
  const int curves = int(state.range(0));
  const std::int32_t layers = std::int32_t(state.range(1));
  const std::int64_t pixels = PixelsWritten(FrameStream(curves, layers));
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  const std::uint32_t value = canvas::ToPixel(0x336699);
  for (auto _ : state) {
    std::int64_t left = pixels;
    for (std::int32_t y = 0; left > 0; y = (y + 1) % WindowHeight) {
      const std::int64_t span = std::min<std::int64_t>(left, WindowWidth);
      std::fill_n(bitmap.Row(y), span, value);
      left -= span;
    }
    benchmark::DoNotOptimize(bitmap.Data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = double(pixels);
}
BENCHMARK(BM_FillBound)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 5, 20}})
    ->Unit(benchmark::kMillisecond);

// The identical recorded call stream of a frame on each canvas.
template <class Target>
void RunReplay(benchmark::State& state) {
  const Recorder& stream = FrameStream(int(state.range(0)), std::int32_t(state.range(1)));
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  auto cv = std::make_unique<Target>(bitmap);
  for (auto _ : state) {
    Replay(stream, *cv);
    benchmark::DoNotOptimize(bitmap.Data());
  }
}

void BM_Replay_Raster(benchmark::State& state) { RunReplay<canvas::RasterCanvas>(state); }
BENCHMARK(BM_Replay_Raster)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 20}})
    ->Unit(benchmark::kMillisecond);

#ifdef ENGRAVING_BENCH_QT
void BM_Replay_Qt(benchmark::State& state) { RunReplay<bench::QtCanvas>(state); }
BENCHMARK(BM_Replay_Qt)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 20}})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef ENGRAVING_BENCH_CAIRO
void BM_Replay_Cairo(benchmark::State& state) {
  const Recorder& stream = FrameStream(int(state.range(0)), std::int32_t(state.range(1)));
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  bench::CairoCanvas cv(bitmap);
  for (auto _ : state) {
    Replay(stream, cv);
    cv.Sync();  // Cairo may defer drawing; count it all
    benchmark::DoNotOptimize(bitmap.Data());
  }
}
BENCHMARK(BM_Replay_Cairo)
    ->ArgNames({"curves", "layers"})
    ->ArgsProduct({EngravingKeys(), {1, 20}})
    ->Unit(benchmark::kMillisecond);
#endif

// Frame time against the number of curves on a full-HD surface, one layer.
void BM_Scale(benchmark::State& state) {
  constexpr std::int32_t Width = 1920, Height = 1080;
  const int curves = int(state.range(0));
  static std::map<int, std::unique_ptr<TEngrave>> engravings;
  auto& engraving = engravings[curves];
  if (!engraving) engraving = MakeEngraving(curves, Width, Height, 9000 + curves);
  canvas::Bitmap bitmap(Width, Height, Paper);
  canvas::RasterCanvas raster(bitmap);
  for (auto _ : state) {
    PaintFrame(engraving.get(), raster, Height, 1);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  state.SetItemsProcessed(state.iterations() * curves);
}
BENCHMARK(BM_Scale)->ArgName("curves")->Arg(1000)->Arg(10000)->Arg(65535)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
