// Anti-aliased frames on the demonstration window's 816 × 490 surface: AntialiasedCanvas beside
// Cairo and QPainter filling the same paths (one nonzero path per figure: its band polygons and
// its discs flattened), on scenes shaped like the renderer's: 600 figures of 3 bands and 4 discs,
// painted as 1, 5 or 20 shrinking layers, and the canvas's plain sweep of every sample row
// beside its runs. Each run reports the mean coverage difference to the peers on the one-layer
// scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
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

constexpr int kWidth = 816;
constexpr int kHeight = 490;
constexpr int kFigures = 600;
constexpr Color kPaper = 0xFFFFFF;
// The flatness the renderer's anti-aliased path uses for its discs and bands.
constexpr double kFlatness = 0.1;

struct Disc {
  double X, Y, R;
};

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

// A closed path with positive area on the screen, so that no two overlapping parts of one
// figure cancel under the nonzero rule.
using Path = std::vector<PointF>;

void Orient(Path& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PointF& a = p[i];
    const PointF& b = p[(i + 1) % p.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  if (area < 0) std::reverse(p.begin(), p.end());
}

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
  Orient(p);
  return p;
}

// One figure of one layer: its colour, paths, and the same discs unflattened.
struct Figure {
  Color Colour;
  std::vector<Path> Paths;
  std::vector<Disc> Discs;
};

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
      for (int i = 0; i < 3; ++i) f.Paths.push_back(Band(d[i], d[i + 1]));
      for (const Disc& disc : d) f.Paths.push_back(FlatDisc(disc)), f.Discs.push_back(disc);
      scene.push_back(std::move(f));
    }
  }
  return scene;
}

void PaintOurs(canvas::Bitmap& bitmap, const std::vector<Figure>& scene, bool exactDiscs,
               canvas::AntialiasedCanvas::Sweep sweep = canvas::AntialiasedCanvas::Sweep::Runs) {
  canvas::AntialiasedCanvas cv(bitmap, sweep);
  for (const Figure& f : scene) {
    cv.SetBrushColor(f.Colour);
    cv.BeginGroup();
    for (std::size_t i = 0; i < f.Paths.size(); ++i) {
      if (exactDiscs && i >= 3) break;
      cv.PrecisePolygon(f.Paths[i]);
    }
    if (exactDiscs) {
      for (const Disc& d : f.Discs) cv.PreciseEllipse(d.X, d.Y, d.R, d.R);
    }
    cv.EndGroup();
  }
}

#ifdef ENGRAVING_BENCH_CAIRO
void PaintCairo(canvas::Bitmap& bitmap, const std::vector<Figure>& scene) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(bitmap.Data()), CAIRO_FORMAT_RGB24, bitmap.Width(),
      bitmap.Height(), bitmap.Stride());
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const Figure& f : scene) {
    cairo_set_source_rgb(cr, (f.Colour & 0xFF) / 255.0, ((f.Colour >> 8) & 0xFF) / 255.0,
                         ((f.Colour >> 16) & 0xFF) / 255.0);
    for (const Path& p : f.Paths) {
      cairo_move_to(cr, p[0].X, p[0].Y);
      for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].X, p[i].Y);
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
void PaintQt(canvas::Bitmap& bitmap, const std::vector<Figure>& scene) {
  QImage image(reinterpret_cast<uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
               bitmap.Stride(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  std::vector<QPointF> points;
  for (const Figure& f : scene) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Path& p : f.Paths) {
      points.clear();
      for (const PointF& q : p) points.emplace_back(q.X, q.Y);
      path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
      path.closeSubpath();
    }
    painter.fillPath(path, QColor(int(f.Colour & 0xFF), int((f.Colour >> 8) & 0xFF),
                                  int((f.Colour >> 16) & 0xFF)));
  }
}
#endif

using Painter = void (*)(canvas::Bitmap&, const std::vector<Figure>&);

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
      touched += p != kPaper || q != kPaper;
    }
  }
  return {sum / (double(a.Width()) * a.Height()), touched ? sum / double(touched) : 0};
}

void Run(benchmark::State& state, Painter paint) {
  const std::vector<Figure> scene = MakeScene(int(state.range(0)));
  canvas::Bitmap bitmap(kWidth, kHeight, kPaper);
  for (auto _ : state) {
    bitmap.Fill(kPaper);
    paint(bitmap, scene);
    benchmark::DoNotOptimize(bitmap.Data());
  }
  state.counters["figures"] = double(scene.size());
}

void PaintOursFlat(canvas::Bitmap& b, const std::vector<Figure>& s) { PaintOurs(b, s, false); }
void PaintOursExact(canvas::Bitmap& b, const std::vector<Figure>& s) { PaintOurs(b, s, true); }
void PaintOursEveryRow(canvas::Bitmap& b, const std::vector<Figure>& s) {
  PaintOurs(b, s, false, canvas::AntialiasedCanvas::Sweep::EveryRow);
}

void BM_Antialiased(benchmark::State& state) { Run(state, PaintOursFlat); }
void BM_AntialiasedExactDiscs(benchmark::State& state) { Run(state, PaintOursExact); }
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
BENCHMARK(BM_AntialiasedEveryRow)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
#ifdef ENGRAVING_BENCH_CAIRO
void BM_Cairo(benchmark::State& state) { Run(state, PaintCairo); }
BENCHMARK(BM_Cairo)->ArgName("layers")->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif
#ifdef ENGRAVING_BENCH_QT
void BM_Qt(benchmark::State& state) { Run(state, PaintQt); }
BENCHMARK(BM_Qt)->ArgName("layers")->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif

// Prints the coverage difference of each peer to our canvas on the one- and twenty-layer scenes,
// with every figure black.
void ReportDifferences() {
  struct Peer {
    const char* Name;
    Painter Paint;
  };
  const std::vector<Peer> peers = {
      {"ours, exact discs", PaintOursExact},
#ifdef ENGRAVING_BENCH_CAIRO
      {"Cairo", PaintCairo},
#endif
#ifdef ENGRAVING_BENCH_QT
      {"QPainter", PaintQt},
#endif
  };
  for (int layers : {1, 20}) {
    std::vector<Figure> scene = MakeScene(layers);
    for (Figure& f : scene) f.Colour = 0;
    canvas::Bitmap ours(kWidth, kHeight, kPaper);
    PaintOursFlat(ours, scene);
    for (const Peer& peer : peers) {
      canvas::Bitmap other(kWidth, kHeight, kPaper);
      peer.Paint(other, scene);
      const Difference d = Compare(ours, other);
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
