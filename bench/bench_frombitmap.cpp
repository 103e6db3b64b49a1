// The bitmap converter beside potrace: on each test picture and on three 1000 × 1000 pictures
// (a large blob with holes, many strokes crossing, and a grid of separate shapes), our conversion
// time (on one thread, on two as on a machine of two cores, and on one per processor), curve count
// and agreement against potrace's run time, segment count (curves and lines) and agreement. Our
// agreement is the IoU of the picture and the engraving painted back by our aliased renderer at
// scale 1, so the conversion writes its circles for that renderer (pen compensation;
// `bench_fidelity` measures the exact geometry at 4×); potrace's is the IoU of the picture and its
// outline filled by the pixel-centre, even-odd rule. A table of both is printed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RecordsDigest.h"
#include "frombitmap/FromBitmap.h"
#include "tests/support/Pictures.h"
#include "tests/support/Potrace.h"

namespace {

using bench::RecordsDigest;

using namespace engraving;
using namespace engraving::frombitmap;

struct Picture {
  std::string Name;
  BitMask Mask;
};

// A smooth field of Gaussian bumps, some of them negative, cut at a level: one large figure
// with bays, necks and holes.
BitMask LargeBlob(int w, int h) {
  std::mt19937 random(7);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  struct Bump {
    double X, Y, InvTwoSigma2, Weight;
  };
  std::vector<Bump> bumps;
  constexpr int Bumps = 16;  // enough for an irregular outline, few enough to stay one piece
  for (int i = 0; i < Bumps; ++i) {
    const double sigma = uniform(0.06, 0.16) * w;
    bumps.push_back({uniform(0.2, 0.8) * w, uniform(0.2, 0.8) * h, 1 / (2 * sigma * sigma),
                     i % 4 == 3 ? -0.9 : 1.0});
  }
  BitMask m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double f = 0;
      for (const Bump& b : bumps) {
        const double dx = x + 0.5 - b.X, dy = y + 0.5 - b.Y;
        f += b.Weight * std::exp(-(dx * dx + dy * dy) * b.InvTwoSigma2);
      }
      m.At(x, y) = f > 0.45;
    }
  return m;
}

// Random straight and bent strokes of 2 to 16 pixels' width, crossing one another.
BitMask ManyStrokes(int w, int h) {
  std::mt19937 random(11);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  BitMask m(w, h);
  constexpr int Strokes = 160;
  constexpr int Pieces = 12;  // a bent stroke as a polyline along its quadratic Bezier
  for (int s = 0; s < Strokes; ++s) {
    const double halfWidth = uniform(1, 8);
    const double x0 = uniform(20, w - 20), y0 = uniform(20, h - 20);
    const double x2 = std::clamp(x0 + uniform(-250, 250), 20.0, w - 20.0);
    const double y2 = std::clamp(y0 + uniform(-250, 250), 20.0, h - 20.0);
    const bool bent = s % 2 == 1;
    const double x1 = bent ? (x0 + x2) / 2 + uniform(-80, 80) : (x0 + x2) / 2;
    const double y1 = bent ? (y0 + y2) / 2 + uniform(-80, 80) : (y0 + y2) / 2;
    auto at = [&](double t, double& x, double& y) {
      const double u = 1 - t;
      x = u * u * x0 + 2 * u * t * x1 + t * t * x2;
      y = u * u * y0 + 2 * u * t * y1 + t * t * y2;
    };
    for (int p = 0; p < Pieces; ++p) {
      double ax, ay, bx, by;
      at(double(p) / Pieces, ax, ay);
      at(double(p + 1) / Pieces, bx, by);
      const int left = std::max(0, int(std::min(ax, bx) - halfWidth - 1));
      const int right = std::min(w - 1, int(std::max(ax, bx) + halfWidth + 1));
      const int top = std::max(0, int(std::min(ay, by) - halfWidth - 1));
      const int bottom = std::min(h - 1, int(std::max(ay, by) + halfWidth + 1));
      for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
          if (SegmentDistance({x + 0.5, y + 0.5}, {ax, ay}, {bx, by}) < halfWidth) m.At(x, y) = 1;
    }
  }
  return m;
}

// A grid of 12 × 12 cells, each holding a ring, a bent stroke or a blob of its own: many
// shapes of similar cost, which the converter engraves side by side on several threads.
BitMask ManyShapes(int w, int h) {
  std::mt19937 random(13);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  constexpr int Cells = 12;
  const double cw = double(w) / Cells, ch = double(h) / Cells;
  BitMask m(w, h);
  for (int cy = 0; cy < Cells; ++cy)
    for (int cx = 0; cx < Cells; ++cx) {
      const double x0 = cx * cw, y0 = cy * ch, mx = x0 + cw / 2, my = y0 + ch / 2;
      const int kind = int(random() % 3);
      const double r = uniform(0.25, 0.4) * cw, width = uniform(2, 7);
      const Point a{x0 + uniform(0.1, 0.3) * cw, y0 + uniform(0.1, 0.9) * ch};
      const Point b{x0 + uniform(0.7, 0.9) * cw, y0 + uniform(0.1, 0.9) * ch};
      const Point bend{mx + uniform(-0.3, 0.3) * cw, my + uniform(-0.3, 0.3) * ch};
      for (int y = int(y0); y < int(y0 + ch) && y < h; ++y)
        for (int x = int(x0); x < int(x0 + cw) && x < w; ++x) {
          const double px = x + 0.5, py = y + 0.5, d = std::hypot(px - mx, py - my);
          const bool in = kind == 0 ? std::abs(d - r) < width
                          : kind == 1
                              ? SegmentDistance({px, py}, a, bend) < width ||
                                    SegmentDistance({px, py}, bend, b) < width
                              : d < r * (1 + 0.25 * std::sin(5 * std::atan2(py - my, px - mx)));
          if (in) m.At(x, y) = 1;
        }
    }
  return m;
}

const std::vector<Picture>& AllPictures() {
  static const std::vector<Picture> pictures = [] {
    std::vector<Picture> out;
    for (const testing::PictureCase& c : testing::Pictures())
      out.push_back({c.Name, testing::Draw(c.Width, c.Height, c.Inside)});
    out.push_back({"blob 1000x1000", LargeBlob(1000, 1000)});
    out.push_back({"strokes 1000x1000", ManyStrokes(1000, 1000)});
    out.push_back({"shapes 1000x1000", ManyShapes(1000, 1000)});
    return out;
  }();
  return pictures;
}

struct Row {
  double OurMs = -1, OurMsTwo = -1, OurMsAll = -1, OurIoU = -1;
  std::size_t Curves = 0;
  double PotraceMs = -1, PotraceIoU = -1;
  std::size_t Segments = 0;
  std::uint64_t Digest = 0;
};
std::map<std::string, Row>& Table() {
  static std::map<std::string, Row> table;
  return table;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Threads: 1, 2, or 0 for one per processor.
void BM_FromBitmap(benchmark::State& state, const Picture* picture, unsigned threads) {
  ConvertOptions options;
  options.Threads = threads;
  options.PenCompensation = true;
  ConvertResult result;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    result = ConvertMask(picture->Mask, options);
    benchmark::DoNotOptimize(result);
  }
  const double ms =
      Milliseconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
  const BitMask painted =
      testing::Painted(testing::Render(result.Records, picture->Mask.Width, picture->Mask.Height));
  const double iou = testing::Compare(picture->Mask, painted).IoU;
  state.counters["curves"] = double(result.Records.Curves.size());
  state.counters["circles"] = double(result.Records.Circles.size());
  state.counters["retries"] = double(result.Stats.VoronoiRetries);
  state.counters["IoU"] = iou;
  Row& row = Table()[picture->Name];
  (threads == 1 ? row.OurMs : threads == 2 ? row.OurMsTwo : row.OurMsAll) = ms;
  row.Curves = result.Records.Curves.size();
  row.OurIoU = iou;
  row.Digest = RecordsDigest(result.Records);
}

// ---- potrace ----------------------------------------------------------------------------------

void BM_Potrace(benchmark::State& state, const Picture* picture) {
#ifndef ENGRAVING_POTRACE
  state.SkipWithError("potrace was not found when the benchmark was configured");
  (void)picture;
#else
  if (access(ENGRAVING_POTRACE, X_OK) != 0) {
    state.SkipWithError("potrace is not there any more");
    return;
  }
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_frombitmap_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pbm = (dir / "picture.pbm").string(), svg = (dir / "outline.svg").string();
  testing::WritePbm(picture->Mask, pbm);
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ok = testing::RunPotraceSvg(ENGRAVING_POTRACE, pbm, svg) && ok;
  const double ms =
      Milliseconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
  std::ifstream in(svg);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(dir);
  if (!ok) {
    state.SkipWithError("potrace failed");
    return;
  }
  const testing::PotraceOutline outline = testing::ParseSvgPath(text.str(), 100);
  const double iou =
      testing::Compare(picture->Mask,
                       testing::FillEvenOdd(outline, picture->Mask.Width, picture->Mask.Height))
          .IoU;
  state.counters["segments"] = double(outline.Segments);
  state.counters["IoU"] = iou;
  Row& row = Table()[picture->Name];
  row.PotraceMs = ms;
  row.Segments = outline.Segments;
  row.PotraceIoU = iou;
#endif
}

// ---- time per outline length -------------------------------------------------------------------

// A black line one pixel high, or a filled square, of the given outline length: the long straight
// runs of a thin figure against the short ones of a wide figure. The time per outline point
// should stay flat as the length grows, for both.
void BM_OutlineLength(benchmark::State& state, bool thin) {
  const int outline = int(state.range(0));
  const int side = std::max(1, outline / 4);
  BitMask m = thin ? BitMask(outline / 2 - 1, 1) : BitMask(side, side);
  std::fill(m.Bits.begin(), m.Bits.end(), std::uint8_t{1});
  for (auto _ : state) benchmark::DoNotOptimize(ConvertMask(m, {}));
  state.counters["per outline point"] =
      benchmark::Counter(double(state.iterations()) * outline,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PrintTable() {
  std::printf("\n%-32s %10s %10s %10s %7s %7s | %10s %8s %7s | %16s\n", "picture", "ours ms",
              "2 thr. ms", "threads ms", "curves", "IoU", "potrace ms", "segments", "IoU",
              "records digest");
  std::size_t curves = 0, segments = 0;
  for (const Picture& p : AllPictures()) {
    const auto found = Table().find(p.Name);
    if (found == Table().end()) continue;
    const Row& r = found->second;
    std::printf("%-32s %10.3f %10.3f %10.3f %7zu %7.4f | %10.3f %8zu %7.4f | %016llx\n",
                p.Name.c_str(), r.OurMs, r.OurMsTwo, r.OurMsAll, r.Curves, r.OurIoU, r.PotraceMs,
                r.Segments, r.PotraceIoU, static_cast<unsigned long long>(r.Digest));
    curves += r.Curves;
    segments += r.Segments;
  }
  std::printf("%-32s %10s %10s %10s %7zu %7s | %10s %8zu\n", "total", "", "", "", curves, "", "",
              segments);
  if (segments > 0)
    std::printf("curves / potrace segments: %.3f\n", double(curves) / double(segments));
}

}  // namespace

int main(int argc, char** argv) {
  for (const Picture& p : AllPictures()) {
    benchmark::RegisterBenchmark(("frombitmap/" + p.Name).c_str(), BM_FromBitmap, &p, 1u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("frombitmap 2 threads/" + p.Name).c_str(), BM_FromBitmap, &p, 2u)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("frombitmap threads/" + p.Name).c_str(), BM_FromBitmap, &p, 0u)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("potrace/" + p.Name).c_str(), BM_Potrace, &p)
        ->Unit(benchmark::kMillisecond);
  }
  // The longest line the file format's coordinates allow, 65535 pixels, has an outline of
  // 131072 points; a square of that outline would take a quarter of a gigapixel, so squares
  // stop at 16384 points (4096 pixels a side).
  benchmark::RegisterBenchmark("outline/thin line", BM_OutlineLength, true)
      ->RangeMultiplier(4)
      ->Range(1024, 131072)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("outline/wide square", BM_OutlineLength, false)
      ->RangeMultiplier(4)
      ->Range(1024, 16384)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
