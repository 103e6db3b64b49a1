// engrave render --antialias on the demonstration's files, run as a user runs it: the picture and
// the precise trace against the same paint made in-process on an AntialiasedCanvas.
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "canvas/TraceCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/EngraveRun.h"

namespace engraving::testing {
namespace {

// Runs the command on a demonstration file, then repeats the paint through the library and
// requires the same trace and the same pixels. A DemoCase carries the settings twice, as
// command-line options and as DrawingSettings, and PaintInProcess turns the second form into a
// Painted. No --size is passed, so Width and Height have to equal the command's default picture
// size.
constexpr std::int32_t Width = 816, Height = 490;

// Options and Settings must describe the same paint; a change to one without the other makes the
// two pictures differ.
struct DemoCase {
  const char* Name;
  const char* File;
  std::vector<std::string> Options;
  DrawingSettings Settings;  // the same paint, without canvas and height
};

struct Painted {
  // White has to match the command's default background, as no case sets another.
  canvas::Bitmap Pixels{Width, Height, 0xFFFFFF};
  std::string Trace;
  int Curves = 0;
};

// Counts the curves by walking the engraving's linked list, then paints once through a trace
// canvas laid over the antialiased one, so that the calls and the pixels come from the same paint.
// The film is loaded but not played, just as the command is given no --steps.
Painted PaintInProcess(const DemoCase& c) {
  const std::string path = std::string(ENGRAVING_DEMO_DIR) + "/" + c.File;
  std::ifstream in(path, std::ios::binary);
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  LoadEngraving(in, engraving, film, path);
  Painted result;
  for (const TFatCurve* curve = engraving->FirstCurve(); curve != nullptr;
       curve = curve->NextCurve())
    ++result.Curves;
  canvas::AntialiasedCanvas antialiased(result.Pixels);
  canvas::TraceCanvas trace(&antialiased);
  // A copy, because the case is const and its canvas and height are known only here.
  DrawingSettings settings = c.Settings;
  settings.Canvas = &trace;
  settings.Height = Height;
  {
    // PaintAllPasses receives only the engraving, so the context that carries the canvas and
    // settings has to be alive while it runs. The block ends it before the trace is read.
    const DrawingContext context(settings);
    PaintAllPasses(engraving.get());
  }
  result.Trace = trace.Text();
  return result;
}

class RenderAntialiasTest : public EngraveTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(RenderAntialiasTest, PaintsThePreciseCallsOnAnAntialiasedCanvas) {
  const DemoCase& c = GetParam();
  const std::string file = std::string(ENGRAVING_DEMO_DIR) + "/" + c.File;
  std::vector<std::string> args = {"render",  file,        "-o",         "out.png",
                                   "--trace", "calls.txt", "--antialias"};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  const RunResult run = Engrave(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Painted want = PaintInProcess(c);
  const std::string trace = ReadBytes(Path("calls.txt"));
  EXPECT_EQ(trace, want.Trace);
  // Decoded pixels are compared, not file bytes, so the way the PNG is compressed has no effect.
  const canvas::Bitmap picture = canvas::ToBitmap(canvas::ReadImage(Path("out.png")));
  EXPECT_TRUE(picture == want.Pixels);

  // Only precise calls, and one group for every curve at every layer.
  std::multiset<std::string> calls;
  for (const std::string& name : CallNames(trace)) calls.insert(name);
  for (const char* integer : {"polygon", "ellipse", "lineto", "arc", "rectangle", "moveto"})
    EXPECT_EQ(calls.count(integer), 0u) << integer;
  // With 20 layers, a file of 7 curves would need 140 groups. The count comes from the loaded
  // engraving, so it follows the demonstration file if that changes.
  EXPECT_EQ(calls.count("begingroup"), std::size_t(want.Curves) * std::size_t(c.Settings.Layers));
  EXPECT_EQ(calls.count("endgroup"), calls.count("begingroup"));

  // Smooth edges: many more colours than the aliased picture of the same file shows.
  ASSERT_EQ(Engrave({"render", file, "-o", "aliased.png"}).Status, 0);
  const canvas::Bitmap aliased = canvas::ToBitmap(canvas::ReadImage(Path("aliased.png")));
  // The set keeps each colour once, so its size is the number of distinct colours in the picture.
  auto colours = [](const canvas::Bitmap& b) {
    std::set<canvas::Color> seen;
    for (std::int32_t y = 0; y < b.Height(); ++y)
      for (std::int32_t x = 0; x < b.Width(); ++x) seen.insert(b.Pixel(x, y));
    return seen.size();
  };
  EXPECT_GT(colours(picture), 4 * colours(aliased));
}

// The option --marks corresponds to two settings, ControlDiscs and ControlPolygon. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    DemoFiles, RenderAntialiasTest,
    ::testing::Values(
        DemoCase{"TreeInTwentyLayers", "Tree1.enr", {"--layers", "20"}, {.Layers = 20}},
        DemoCase{"BouquetWithEveryLine",
                 "Demo3.enr",
                 {"--layers", "5", "--marks", "--outline", "--axis", "--scale", "0.7"},
                 {.Scale = 0.7,
                  .Layers = 5,
                  .ControlDiscs = true,
                  .ControlPolygon = true,
                  .Outline = true,
                  .Axis = true}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace engraving::testing
