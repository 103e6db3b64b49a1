// Anti-aliased frames of the demonstration's engravings (the trees, the bouquet, the bull) on the
// window's 816 × 490 surface at 1, 5 and 20 layers: the renderer's whole frame on an
// AntialiasedCanvas, and the frame's figures replayed on it, on Cairo (CAIRO_ANTIALIAS_DEFAULT,
// nonzero) and on QPainter (Antialiasing, WindingFill), one path per curve and layer. Before the
// timings it prints the coverage difference of each peer to our canvas on the same figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#ifdef ENGRAVING_BENCH_QT
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#endif
#ifdef ENGRAVING_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

using canvas::Color;
using canvas::PointF;
using namespace engraving;

constexpr std::int32_t WindowWidth = 816, WindowHeight = 490;
constexpr Color Paper = 0xFFFFFF;
// The still tree (611 curves) and the film's tree (583), the bouquet, the bull.
const char* const DemoFiles[] = {"Tree.enr", "Tree1.enr", "Demo3.enr", "Bull.enr"};

const std::vector<std::unique_ptr<TEngrave>>& Engravings() {
  static const auto engravings = [] {
    std::vector<std::unique_ptr<TEngrave>> v;
    for (const char* name : DemoFiles) {
      const std::filesystem::path path = std::filesystem::path(ENGRAVING_DEMO_DIR) / name;
      std::ifstream in(path, std::ios::binary);
      std::unique_ptr<TFilm> film;
      v.emplace_back();
      if (in) LoadEngraving(in, v.back(), film, path.string());
    }
    return v;
  }();
  return engravings;
}

// ---- The frame's figures, recorded from the precise calls ---------------------------------------

struct Disc {
  double X, Y, R;
};

// One curve at one layer: its colour, its polygons and its discs.
struct Figure {
  Color Colour = 0;
  std::vector<std::vector<PointF>> Polygons;
  std::vector<Disc> Discs;
};

// Takes the precise calls and keeps each group as a figure; draws nothing.
class Recorder final : public canvas::Canvas {
 public:
  bool TakesPrecise() const override { return true; }
  void BeginGroup() override { Figures.emplace_back(); }
  void EndGroup() override { Figures.back().Colour = BrushColor(); }
  void PrecisePolygon(std::span<const PointF> points) override {
    if (points.size() >= 3) Current().Polygons.emplace_back(points.begin(), points.end());
  }
  void PreciseEllipse(double cx, double cy, double rx, double ry) override {
    (void)ry;  // the renderer's ellipses are discs
    Current().Discs.push_back({cx, cy, std::fabs(rx)});
  }
  void LineTo(std::int32_t, std::int32_t) override {}
  void Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void Polygon(std::span<const canvas::Point>) override {}
  void Arc(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           std::int32_t, std::int32_t) override {}
  void Draw(std::int32_t, std::int32_t, const canvas::Bitmap&) override {}

  std::vector<Figure> Figures;

 private:
  Figure& Current() {
    if (Figures.empty()) Figures.emplace_back();
    return Figures.back();
  }
};

// The fill of one frame (no marks or lines: the films play without them), as figures.
std::vector<Figure> RecordFrame(const TEngrave* engraving, std::int32_t layers) {
  Recorder recorder;
  const DrawingContext context({.Canvas = &recorder, .Height = WindowHeight, .Layers = layers});
  PaintEngraving(engraving);
  return std::move(recorder.Figures);
}

// The peers fill one path per figure by the nonzero rule, which is a union only when every
// subpath winds the same way: each polygon is turned to a positive area on the screen, the
// orientation of Cairo's arcs and Qt's ellipses. A polygon that crosses itself at a fold keeps
// parts of the other sign, which the peers then subtract; the difference report shows it.
void Orient(std::vector<PointF>& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PointF& a = p[i];
    const PointF& b = p[(i + 1) % p.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  if (area < 0) std::reverse(p.begin(), p.end());
}

std::vector<Figure> ForPeers(std::vector<Figure> figures) {
  for (Figure& f : figures)
    for (auto& p : f.Polygons) Orient(p);
  return figures;
}

// ---- Painters -----------------------------------------------------------------------------------

void ReplayOurs(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  canvas::AntialiasedCanvas cv(bitmap);
  for (const Figure& f : figures) {
    cv.BeginGroup();
    for (const auto& p : f.Polygons) cv.PrecisePolygon(p);
    for (const Disc& d : f.Discs) cv.PreciseEllipse(d.X, d.Y, d.R, d.R);
    cv.SetBrushColor(f.Colour);
    cv.EndGroup();
  }
}

#ifdef ENGRAVING_BENCH_CAIRO
void PaintCairo(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(bitmap.Data()), CAIRO_FORMAT_RGB24, bitmap.Width(),
      bitmap.Height(), bitmap.Stride());
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const Figure& f : figures) {
    cairo_set_source_rgb(cr, (f.Colour & 0xFF) / 255.0, ((f.Colour >> 8) & 0xFF) / 255.0,
                         ((f.Colour >> 16) & 0xFF) / 255.0);
    for (const auto& p : f.Polygons) {
      cairo_move_to(cr, p[0].X, p[0].Y);
      for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].X, p[i].Y);
      cairo_close_path(cr);
    }
    for (const Disc& d : f.Discs) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, d.X, d.Y, d.R, 0, 2 * std::numbers::pi);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}
#endif

#ifdef ENGRAVING_BENCH_QT
void PaintQt(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  QImage image(reinterpret_cast<uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
               bitmap.Stride(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  QList<QPointF> points;
  for (const Figure& f : figures) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const auto& p : f.Polygons) {
      points.clear();
      for (const PointF& q : p) points.append(QPointF(q.X, q.Y));
      path.addPolygon(QPolygonF(points));
      path.closeSubpath();
    }
    for (const Disc& d : f.Discs) path.addEllipse(QPointF(d.X, d.Y), d.R, d.R);
    painter.fillPath(path, QColor(int(f.Colour & 0xFF), int((f.Colour >> 8) & 0xFF),
                                  int((f.Colour >> 16) & 0xFF)));
  }
}
#endif

using Painter = void (*)(canvas::Bitmap&, const std::vector<Figure>&);

// ---- Benchmarks: state.range(0) is the file, state.range(1) the layers
// ---------------------------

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
void Replay(benchmark::State& state, Painter paint, bool oriented) {
  const TEngrave* engraving = Engravings()[std::size_t(state.range(0))].get();
  if (engraving == nullptr) return state.SkipWithError("demo file not found");
  std::vector<Figure> figures = RecordFrame(engraving, std::int32_t(state.range(1)));
  if (oriented) figures = ForPeers(std::move(figures));
  canvas::Bitmap bitmap(WindowWidth, WindowHeight, Paper);
  for (auto _ : state) {
    bitmap.Fill(Paper);
    paint(bitmap, figures);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  Label(state, figures.size());
}

void BM_ReplayOurs(benchmark::State& state) { Replay(state, ReplayOurs, false); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t file = 0; file < std::int64_t(std::size(DemoFiles)); ++file)
    for (std::int64_t layers : {1, 5, 20}) b->Args({file, layers});
  b->ArgNames({"file", "layers"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Frame)->Apply(Sizes);
BENCHMARK(BM_ReplayOurs)->Apply(Sizes);
#ifdef ENGRAVING_BENCH_CAIRO
void BM_ReplayCairo(benchmark::State& state) { Replay(state, PaintCairo, true); }
BENCHMARK(BM_ReplayCairo)->Apply(Sizes);
#endif
#ifdef ENGRAVING_BENCH_QT
void BM_ReplayQt(benchmark::State& state) { Replay(state, PaintQt, true); }
BENCHMARK(BM_ReplayQt)->Apply(Sizes);
#endif

// ---- Coverage difference ------------------------------------------------------------------------

// The mean absolute difference of the grey level / 255 (the coverage, for black figures on
// white), over all pixels and over the pixels that either picture paints.
struct Difference {
  double All = 0, Touched = 0;
};

Difference Compare(const canvas::Bitmap& a, const canvas::Bitmap& b) {
  double sum = 0;
  long touched = 0;
  for (std::int32_t y = 0; y < a.Height(); ++y) {
    for (std::int32_t x = 0; x < a.Width(); ++x) {
      const Color p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(int(p & 0xFF) - int(q & 0xFF)) / 255.0;
      touched += p != Paper || q != Paper;
    }
  }
  return {sum / (double(a.Width()) * a.Height()), touched ? sum / double(touched) : 0};
}

// Each peer against our canvas on every file at one and twenty layers, every figure black.
void ReportDifferences() {
  struct Peer {
    const char* Name;
    Painter Paint;
  };
  const std::vector<Peer> peers = {
#ifdef ENGRAVING_BENCH_CAIRO
      {"Cairo", PaintCairo},
#endif
#ifdef ENGRAVING_BENCH_QT
      {"QPainter", PaintQt},
#endif
  };
  for (std::size_t file = 0; file < std::size(DemoFiles); ++file) {
    if (Engravings()[file] == nullptr) continue;
    for (std::int32_t layers : {1, 20}) {
      std::vector<Figure> figures = RecordFrame(Engravings()[file].get(), layers);
      for (Figure& f : figures) f.Colour = 0;
      canvas::Bitmap ours(WindowWidth, WindowHeight, Paper);
      ReplayOurs(ours, figures);
      const std::vector<Figure> oriented = ForPeers(figures);
      for (const Peer& peer : peers) {
        canvas::Bitmap other(WindowWidth, WindowHeight, Paper);
        peer.Paint(other, oriented);
        const Difference d = Compare(ours, other);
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
