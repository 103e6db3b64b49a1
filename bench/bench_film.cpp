// Export speed of the demonstration's films at 816 × 490 with 8 layers: frames per second of
// the painting alone and of whole exports, on one thread and on every core. The painting's
// share of an export's time is the one-thread painting rate over the one-thread export rate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "encode/AnimationFile.h"
#include "export/Export.h"
#include "lib/InpOutp.h"

namespace {

namespace fs = std::filesystem;

constexpr int TickMs = 50;
// The films of the slides, the files with key frames.
const char* const Films[] = {"Bull2", "Chiken2", "Demo2h", "Film2", "Giraf1", "Tree1"};
const char* const Formats[] = {"", "film.gif", "film.webp", "film.mp4", "film.webm"};

// A folder for the outputs, removed at exit.
const fs::path& OutputFolder() {
  struct Folder {
    fs::path Path;
    Folder() {
      std::string pattern = (fs::temp_directory_path() / "bench-film-XXXXXX").string();
      if (mkdtemp(pattern.data())) Path = pattern;
    }
    ~Folder() { fs::remove_all(Path); }
  };
  static const Folder folder;
  return folder.Path;
}

engraving::EngravingRecords Records(const std::string& name) {
  const std::string path = std::string(ENGRAVING_DEMO_DIR) + "/" + name + ".enr";
  std::ifstream in(path, std::ios::binary);
  return engraving::ReadEngravingRecords(in, path);
}

int AllCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Arguments: the film, the format (0: painting only), one thread (0) or all cores (1).
void Export(benchmark::State& state) {
  const std::string film = Films[state.range(0)];
  const char* format = Formats[state.range(1)];
  const engraving::EngravingRecords records = Records(film);
  exporting::FilmJob job;
  job.Records = &records;
  job.SourceName = film;
  job.Picture.Layers = 8;
  job.Loop = exporting::LoopOf(records);
  job.Jobs = state.range(2) == 0 ? 1 : AllCores();
  for (auto _ : state) {
    if (*format == '\0') {
      exporting::PaintFilm(job, {.Take = [](const canvas::Bitmap& frame, std::int64_t) {
                             benchmark::DoNotOptimize(frame.Data());
                           }});
      continue;
    }
    encode::AnimationFile file(OutputFolder() / format, job.Picture.Width, job.Picture.Height,
                               TickMs);
    exporting::PaintFilm(
        job, {.Take = [&](const canvas::Bitmap& frame, std::int64_t) { file.Add(frame); }});
    file.Finish();
  }
  state.SetLabel(film + " " + (*format ? format + 5 : "painting") + ", " +
                 std::to_string(job.Jobs) + (job.Jobs == 1 ? " thread" : " threads"));
  state.counters["frames"] = double(job.Loop.Length);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations() * job.Loop.Length), benchmark::Counter::kIsRate);
}

BENCHMARK(Export)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(Films) - 1, 1),
                   benchmark::CreateDenseRange(0, std::size(Formats) - 1, 1),
                   {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
