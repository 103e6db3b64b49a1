// Frames per second of each animation encoder on a synthetic 816 × 490 film, the size of the
// demonstration's film area.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encode/AnimationFile.h"
#include "tests/support/SyntheticFilms.h"

namespace {

namespace fs = std::filesystem;

// Times complete encodes: each iteration opens an AnimationFile, adds the frames of one shared
// film and finishes the file. The film and the output folder are function-local statics, made on
// first use and shared by the benchmarks, which differ only in output name and options.
constexpr int Width = 816, Height = 490;
// Enough frames that opening and finishing the file weigh little beside the frames.
constexpr int Frames = 24;
constexpr int TickMs = 50;

const std::vector<canvas::Bitmap>& Film() {
  static const std::vector<canvas::Bitmap> film =
      engraving::testing::SmoothFilm(Width, Height, Frames);
  return film;
}

// A folder for the outputs, removed at exit.
const fs::path& OutputFolder() {
  struct Folder {
    fs::path Path;
    Folder() {
      // mkdtemp overwrites the six X's in place, so it needs a writable string, and Path is taken
      // from it only on success.
      std::string pattern = (fs::temp_directory_path() / "bench-encode-XXXXXX").string();
      if (mkdtemp(pattern.data())) Path = pattern;
    }
    ~Folder() { fs::remove_all(Path); }
  };
  static const Folder folder;
  return folder.Path;
}

void Encode(benchmark::State& state, const char* name, encode::EncodeOptions options) {
  // Fetched before the loop, so making the film is not timed.
  const auto& film = Film();
  const fs::path path = OutputFolder() / name;
  for (auto _ : state) {
    encode::AnimationFile file(path, Width, Height, TickMs, options);
    for (const canvas::Bitmap& frame : film) file.Add(frame);
    file.Finish();
  }
  state.SetItemsProcessed(state.iterations() * Frames);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations() * Frames), benchmark::Counter::kIsRate);
  // Only a single-file output gets a size; "frames/" names a folder and is left out.
  if (fs::is_regular_file(path)) state.counters["KB"] = double(fs::file_size(path)) / 1024;
}

// Starts from the defaults and lets `set` change single fields, so each variant states only what
// differs.
encode::EncodeOptions Options(void (*set)(encode::EncodeOptions&)) {
  encode::EncodeOptions o;
  set(o);
  return o;
}

// Real time makes the fps rate count the wall clock, including any work that is not on the calling
// thread.
BENCHMARK_CAPTURE(Encode, Gif, "film.gif", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, GifDithered, "film.gif",
                  Options([](encode::EncodeOptions& o) { o.GifDither = true; }))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, GifWholeFrames, "film.gif",
                  Options([](encode::EncodeOptions& o) { o.GifChangedRectangle = false; }))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, WebpLossless, "film.webp", {})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, WebpQuality90, "film.webp",
                  Options([](encode::EncodeOptions& o) { o.WebpQuality = 90; }))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Encode, Mp4, "film.mp4", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Webm, "film.webm", {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, PngFolder, "frames/", {})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
