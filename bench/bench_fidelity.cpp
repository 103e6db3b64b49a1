// The converter's fidelity beside potrace's on the fidelity set (pictures drawn exactly at 4× and
// box-averaged to 1×): for every picture and both inputs (grey, thresholded), our conversion's
// time, curves and circles, and its engraving painted at scale 4 against the 4× drawing (IoU, the
// farthest wrong pixel, missing : extra pixels), at scale 1 against the thresholded picture,
// and the seams of colour pictures; beside potrace on the thresholded picture (`potrace -g -x 4`
// against the same truth, segments of `potrace -s`, its time). One markdown table at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/RecordsDigest.h"
#include "tests/support/FidelityMeasure.h"
#include "tests/support/FidelitySet.h"
#include "tests/support/Files.h"
#include "tests/support/Potrace.h"

namespace {

using bench::RecordsDigest;

using namespace engraving;
using namespace engraving::testing;

// Works in three stages: main registers benchmarks for each picture that could be made, the
// benchmarks fill OurRows and PotraceRows, and PrintTable reads both maps at the end. Entries
// makes the pictures once and keeps them until exit, so the pointers handed to the benchmarks stay
// valid. A case whose font is missing keeps the reason in place of a picture and appears in the
// table as skipped. The benchmark library may call a benchmark function several times, so a row
// keeps its first successful measurement while its time comes from the latest call.
struct Entry {
  std::string Name;
  std::optional<FidelityPicture> Picture;
  std::string Missing;  // why there is no picture
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> out;
    for (const FidelityCase& c : FidelityCases()) {
      Entry e{c.Name, std::nullopt, ""};
      // Only a missing font is tolerated; any other exception leaves the initialiser and stops the
      // program from starting its benchmarks.
      try {
        e.Picture = MakePicture(c.Name, c.Make());
      } catch (const FontMissing& missing) {
        e.Missing = missing.what();
      }
      out.push_back(std::move(e));
    }
    return out;
  }();
  return entries;
}

struct Ours {
  bool Done = false;
  Fidelity Measure;
  std::size_t Curves = 0, Circles = 0;
  std::uint64_t Digest = 0;
  double Ms = 0;
};
struct Theirs {
  // Stays false when potrace cannot run or its measurement reports an error, and PrintTable then
  // prints dashes.
  bool Done = false;
  PotraceFidelity Measure;
  double Ms = 0;
};
std::map<std::string, Ours> OurRows;  // by picture and input
// Keyed by the picture's name alone, because potrace gets only the thresholded picture.
std::map<std::string, Theirs> PotraceRows;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Key(const std::string& name, FidelityInput input) {
  return name + "/" + InputName(input);
}

void BM_Ours(benchmark::State& state, const FidelityPicture* picture, FidelityInput input) {
  // Declared outside the loop so that the last conversion is still there for the counts and the
  // digest.
  frombitmap::ConvertResult result;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    result = ConvertFidelity(*picture, input);
    benchmark::DoNotOptimize(result);
  }
  Ours& row = OurRows[Key(picture->Name, input)];
  // Read before the measuring below, which would otherwise be added to the conversion time. It is
  // a mean per iteration: 0.5 s over 100 iterations gives 5 ms.
  row.Ms = Milliseconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
  row.Curves = result.Records.Curves.size();
  row.Circles = result.Records.Circles.size();
  row.Digest = RecordsDigest(result.Records);
  // Measuring needs a further conversion and paints at several scales, so later calls reuse the
  // first result.
  if (!row.Done)  // once, not per run
    row.Measure =
        MeasureEngraving(*picture, result.Records, ConvertFidelity(*picture, input, true).Records);
  row.Done = true;
  state.counters["IoU@4"] = row.Measure.At4.IoU;
  state.counters["farthest"] = row.Measure.At4.FarthestWrong;
  state.counters["curves"] = double(row.Curves);
}

void BM_Potrace(benchmark::State& state, const FidelityPicture* picture) {
#ifndef ENGRAVING_POTRACE
  state.SkipWithError("potrace was not found when the benchmark was configured");
  (void)picture;
#else
  // The path was fixed when the benchmark was built, so the program may have gone since; the check
  // gives a clear skip message.
  if (access(ENGRAVING_POTRACE, X_OK) != 0) {
    state.SkipWithError("potrace is not there any more");
    return;
  }
  const TempFolder folder("bench-fidelity");
  const std::string pbm = (folder.Path() / "picture.pbm").string();
  const std::string svg = (folder.Path() / "picture.svg").string();
  // The input is written before the clock starts, so the time covers only the calls that run
  // potrace.
  WritePbm(FigureMask(picture->Truth1), pbm);
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  // The call stands to the left of && on purpose: with `ok` first, one failure would skip all
  // later runs and make the mean time too short.
  for (auto _ : state) ok = RunPotraceSvg(ENGRAVING_POTRACE, pbm, svg) && ok;
  Theirs& row = PotraceRows[picture->Name];
  row.Ms = Milliseconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
  if (!row.Done) row.Measure = MeasurePotrace(*picture, ENGRAVING_POTRACE);
  // Either the timed runs or the measurement can fail. Returning here leaves Done false, so the
  // row's half-filled figures are not printed.
  if (!ok || !row.Measure.Error.empty()) {
    state.SkipWithError(ok ? row.Measure.Error.c_str() : "potrace failed");
    return;
  }
  row.Done = true;
  state.counters["IoU@4"] = row.Measure.At4.IoU;
  state.counters["segments"] = double(row.Measure.Segments);
#endif
}

// Missing : extra as a ratio to one extra pixel, or the two counts when there is no extra one.
std::string Ratio(const MaskComparison& c) {
  // 30 missing and 12 extra pixels give "2.5 : 1"; 7 missing and none extra give "7 : 0", which
  // avoids a division by zero.
  char text[48];
  if (c.Extra == 0)
    std::snprintf(text, sizeof text, "%lld : 0", static_cast<long long>(c.Missing));
  else
    std::snprintf(text, sizeof text, "%.1f : 1", double(c.Missing) / double(c.Extra));
  return text;
}

void PrintTable() {
  std::printf(
      "\n| picture | input | IoU@4× | farthest px | missing : extra | IoU@1× | seams 1× / 4× "
      "| curves | circles | ms | potrace IoU@4× | farthest px | missing : extra | segments | "
      "ms |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::size_t curves = 0, segments = 0;
  for (const Entry& e : Entries()) {
    if (!e.Picture) {
      std::printf("| %s | skipped: %s |\n", e.Name.c_str(), e.Missing.c_str());
      continue;
    }
    // Indexing adds an empty row for a picture whose potrace benchmark did not run, for example
    // one filtered out on the command line; its Done is false.
    const Theirs& p = PotraceRows[e.Name];
    for (const FidelityInput input : {FidelityInput::Grey, FidelityInput::Thresholded}) {
      const Ours& o = OurRows[Key(e.Name, input)];
      if (!o.Done) continue;
      const MaskComparison& m = o.Measure.At4;
      std::string seams = "–";
      // Seams are shown for colour pictures only; the others keep the dash.
      if (e.Picture->Colour())
        seams = std::to_string(o.Measure.Seams1) + " / " + std::to_string(o.Measure.Seams4);
      std::printf("| %s | %s | %.4f | %.2f | %s | %.4f | %s | %zu | %zu | %.1f |", e.Name.c_str(),
                  InputName(input), m.IoU, m.FarthestWrong, Ratio(m).c_str(), o.Measure.At1.IoU,
                  seams.c_str(), o.Curves, o.Circles, o.Ms);
      if (p.Done)
        std::printf(" %.4f | %.2f | %s | %zu | %.1f |\n", p.Measure.At4.IoU,
                    p.Measure.At4.FarthestWrong, Ratio(p.Measure.At4).c_str(), p.Measure.Segments,
                    p.Ms);
      else
        std::printf(" – | – | – | – | – |\n");
      // Only this input enters the totals, since potrace traces the thresholded picture too;
      // adding the grey rows would count each picture twice.
      if (input == FidelityInput::Thresholded) {
        curves += o.Curves;
        segments += p.Done ? p.Measure.Segments : 0;
      }
    }
  }
  std::printf("\nRecords digests:\n");
  for (const Entry& e : Entries())
    for (const FidelityInput input : {FidelityInput::Grey, FidelityInput::Thresholded})
      if (const auto found = OurRows.find(Key(e.Name, input)); found != OurRows.end())
        std::printf("  %s %016llx\n", found->first.c_str(),
                    static_cast<unsigned long long>(found->second.Digest));
  // Without any potrace segments there is nothing to divide by, so the summary line is left out.
  if (segments > 0)
    std::printf("\nCurves (thresholded input) / potrace segments, whole set: %zu / %zu = %.3f\n",
                curves, segments, double(curves) / double(segments));
}

}  // namespace

int main(int argc, char** argv) {
  // The pictures are known only at run time, so their benchmarks are registered here, before
  // RunSpecifiedBenchmarks looks for them. The first call to Entries makes all the pictures, even
  // if the arguments are then rejected.
  for (const Entry& e : Entries()) {
    if (!e.Picture) continue;
    for (const FidelityInput input : {FidelityInput::Grey, FidelityInput::Thresholded})
      benchmark::RegisterBenchmark(("ours/" + e.Name + "/" + InputName(input)).c_str(), BM_Ours,
                                   &*e.Picture, input)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
    benchmark::RegisterBenchmark(("potrace/" + e.Name).c_str(), BM_Potrace, &*e.Picture)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Has to follow the run, because the benchmarks fill the rows it prints.
  PrintTable();
  return 0;
}
