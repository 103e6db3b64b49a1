// engrave svg's writer on the demonstration's files: the time to write each at 1 layer and the
// tree at 20, and the bytes per curve and layer of the documents (816 × 490, scale 1, no marks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "canvas/SvgCanvas.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace {

using namespace engraving;

constexpr std::int32_t WindowWidth = 816, WindowHeight = 490;

// Owns what one file loads to. Curves is counted once, at loading, so that the counters need no
// second walk of the list.
struct Loaded {
  std::unique_ptr<TEngrave> Engraving;
  std::unique_ptr<TFilm> Film;
  std::int64_t Curves = 0;
};

Loaded Load(const std::filesystem::path& path) {
  Loaded l;
  std::ifstream in(path, std::ios::binary);
  LoadEngraving(in, l.Engraving, l.Film, path.string());
  for (TFatCurve* c = l.Engraving->FirstCurve(); c != nullptr; c = c->NextCurve()) ++l.Curves;
  return l;
}

std::string Write(TEngrave* engraving, std::int32_t layers) {
  canvas::SvgCanvas svg(WindowWidth, WindowHeight, canvas::Color{0xFFFFFF});
  {
    // PaintAllPasses() is handed neither canvas nor layers, so the context must be alive while it
    // runs; the block ends it before the text is read.
    const DrawingContext context(
        {.Canvas = &svg, .Height = WindowHeight, .Scale = 1.0, .Layers = layers});
    PaintAllPasses(engraving);
  }
  return svg.Text();
}

void BM_SvgWrite(benchmark::State& state, const std::filesystem::path& path, std::int32_t layers) {
  // Loaded ahead of the loop, so reading and parsing stay out of the measured time.
  const Loaded l = Load(path);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Write(l.Engraving.get(), layers);
    bytes = text.size();
    // Keeps the compiler from dropping a text that nothing else reads.
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["curves"] = double(l.Curves);
  state.counters["bytes"] = double(bytes);
  // With 120000 bytes, 30 curves and 20 layers this gives 120000 / 600 = 200; a file without
  // curves gives 0 instead of a division by zero.
  state.counters["bytes_per_curve"] = l.Curves > 0 ? double(bytes) / double(l.Curves * layers) : 0;
}

// The initialiser runs before main, so the benchmarks are registered when the library looks for
// them. A missing directory throws here and ends the program.
const bool registered = [] {
  const std::filesystem::path demo = ENGRAVING_DEMO_DIR;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(demo))
    if (entry.path().extension() == ".enr") files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the report's order the same between runs.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string name = file.stem().string();
    benchmark::RegisterBenchmark(("SvgWrite/" + name + "/1").c_str(), BM_SvgWrite, file, 1)
        ->Unit(benchmark::kMillisecond);
    // The tree is the largest engraving; the slides paint it at up to 20 layers.
    if (name == "Tree" || name == "Tree1")
      benchmark::RegisterBenchmark(("SvgWrite/" + name + "/20").c_str(), BM_SvgWrite, file, 20)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
