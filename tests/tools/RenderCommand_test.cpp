// engrave render, run as a user runs it: the picture and the trace it writes against the same
// paint made in-process, the options that change them, and the errors it reports.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "canvas/RasterCanvas.h"
#include "canvas/TraceCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#include "tests/support/EngraveRun.h"

namespace engraving::testing {
namespace {

// Two straight curves, one bent and one folded, on six circles; the folded curve shares a
// circle with the bent one. Key frames, when asked for, move the shared circle.
EngravingRecords SampleRecords(bool withFrames) {
  EngravingRecords records;
  // Each circle is x, y and radius, and the curves name circles by their place in this list,
  // starting at 0. Circle 3, at (70, 40) with radius 8, is the one the bent and the folded curve
  // share; reordering the list would change every curve.
  records.Circles = {{10, 10, 4}, {50, 20, 6}, {30, 40, 3}, {70, 40, 8}, {90, 10, 10}, {60, 5, 5}};
  records.Curves = {
      {0x0000FF, {0, 1}}, {0x00A000, {4, 5}}, {0xC04000, {1, 2, 3}}, {0x808080, {3, 4, 5}}};
  if (withFrames) {
    // Each frame is a number of steps and its changes, each a circle number, x, y and radius. The
    // first frame repeats circle 3's own values, the second takes it to (40, 30) with radius 12.
    // The steps add up to 6, one more than the FilmSteps case asks for.
    records.Frames = {{2, {{3, 70, 40, 8}}}, {4, {{3, 40, 30, 12}}}};
  }
  return records;
}

// Gives the command as bytes the same records that PaintInProcess takes directly, so both sides
// paint the same engraving.
std::string SampleFile(bool withFrames) {
  std::ostringstream out;
  WriteEngravingRecords(out, SampleRecords(withFrames), "sample");
  return out.str();
}

// The defaults here stand for the command's own: a case that passes no option relies on them, so a
// new default in the command has to be repeated here. The cases fill the members by position, so
// inserting or reordering one shifts their values.
struct PaintOptions {
  std::int32_t Width = 816, Height = 490;
  double Scale = 1;
  std::int32_t Layers = 1;
  bool Marks = false, Outline = false, Axis = false;
  long Steps = -1;  // no playback
  canvas::Color Background = 0xFFFFFF;
};

struct Painted {
  canvas::Bitmap Pixels;
  std::string Trace;
};

// The paint of the window's handler, made here with the renderer directly.
Painted PaintInProcess(const EngravingRecords& records, const PaintOptions& o) {
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(records, engraving, film, "sample");
  // A count of 0 would start playback without stepping, which is why "no playback" is -1.
  // PlaybackStep takes no film, so StartPlayback has to come first to name the one it advances.
  if (o.Steps >= 0) {
    StartPlayback(film.get());
    for (long k = 0; k < o.Steps; ++k) PlaybackStep();
  }
  Painted result{canvas::Bitmap(o.Width, o.Height, o.Background), ""};
  // The canvases draw into result.Pixels through a reference or pointer, so result must stay in
  // place until the paint is done.
  canvas::RasterCanvas raster(result.Pixels);
  canvas::TraceCanvas trace(&raster);
  {
    // Marks sets both ControlDiscs and ControlPolygon, as the single option --marks does in the
    // command.
    const DrawingContext context({.Canvas = &trace,
                                  .Height = o.Height,
                                  .Scale = o.Scale,
                                  .Layers = o.Layers,
                                  .ControlDiscs = o.Marks,
                                  .ControlPolygon = o.Marks,
                                  .Outline = o.Outline,
                                  .Axis = o.Axis});
    PaintAllPasses(engraving.get());
  }
  result.Trace = trace.Text();
  return result;
}

canvas::Bitmap ReadPicture(const std::string& path) {
  return canvas::ToBitmap(canvas::ReadImage(path));
}

struct CommandCase {
  const char* Name;
  std::vector<std::string> Options;
  PaintOptions Expected;
  // Last and defaulted, so that only the cases with a film need to mention it.
  bool WithFrames = false;
};

class RenderCommandTest : public EngraveTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RenderCommandTest, PaintsAsTheWindowDoes) {
  const CommandCase& c = GetParam();
  const std::string file = Put("sample.enr", SampleFile(c.WithFrames));
  std::vector<std::string> args = {"render", "sample.enr", "-o", "out.png", "--trace", "calls.txt"};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  const RunResult run = Engrave(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The trace goes to a file here, so standard output has to stay empty.
  EXPECT_EQ(run.Out, "");
  const Painted want = PaintInProcess(SampleRecords(c.WithFrames), c.Expected);
  EXPECT_EQ(ReadBytes(Path("calls.txt")), want.Trace);
  EXPECT_TRUE(ReadPicture(Path("out.png")) == want.Pixels);
}

// Each case states its paint twice, as options and as PaintOptions values in member order: {120,
// 60, 0.4, 1, false, true, true} is width, height, scale, layers, marks, outline and axis.
// --background takes RRGGBB while colours are held as 0xBBGGRR, so 102030 becomes 0x302010.
// LayersAndMarks also covers the --size=VALUE spelling. FilmWithoutSteps leaves Steps at -1, so a
// file with key frames must be painted with its circles where the records put them.
INSTANTIATE_TEST_SUITE_P(
    Options, RenderCommandTest,
    ::testing::Values(
        CommandCase{"Defaults", {}, {}},
        CommandCase{"SizeAndScale", {"--size", "200x120", "--scale", "1.6"}, {200, 120, 1.6}},
        CommandCase{"LayersAndMarks",
                    {"--size=160x90", "--layers", "20", "--marks"},
                    {160, 90, 1, 20, true}},
        CommandCase{"OutlineAndAxis",
                    {"--size", "120x60", "--outline", "--axis", "--scale", "0.4"},
                    {120, 60, 0.4, 1, false, true, true}},
        CommandCase{
            "AxisAlone", {"--size", "120x60", "--axis"}, {120, 60, 1, 1, false, false, true}},
        CommandCase{"Background",
                    {"--size", "100x60", "--background", "102030"},
                    {100, 60, 1, 1, false, false, false, -1, 0x302010}},
        CommandCase{"FilmSteps",
                    {"--size", "100x60", "--steps", "5", "--layers", "3"},
                    {100, 60, 1, 3, false, false, false, 5},
                    true},
        CommandCase{"FilmWithoutSteps", {"--size", "100x60"}, {100, 60}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EngraveTest, RenderTraceToStandardOutput) {
  Put("sample.enr", SampleFile(false));
  const RunResult run =
      Engrave({"render", "sample.enr", "-o", "out.png", "--size", "100x50", "--trace", "-"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  PaintOptions o;
  o.Width = 100;
  o.Height = 50;
  // Engraving y runs upward and picture rows run downward, so the height takes part in every
  // coordinate: on 50 rows, y = 10 falls on row 40. With radius 4 the disc's box is x 6 to 14 and
  // rows 44 to 36, the order in which the trace prints them.
  EXPECT_EQ(run.Out, PaintInProcess(SampleRecords(false), o).Trace);
  // The first curve's first disc, (10, 10) with radius 4, on a picture 50 rows high.
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "ellipse 6 44 14 36 pen 0000ff brush 0000ff");
}

TEST_F(EngraveTest, RenderReportsBadInput) {
  Put("sample.enr", SampleFile(false));
  // A second file that exists, so the case with two engravings can only fail for having one too
  // many.
  Put("still.enr", SampleFile(false));
  const std::string whole = SampleFile(false);
  // The sample has no frames here, so the cut falls inside its last curve.
  Put("short.enr", whole.substr(0, whole.size() - 3));
  // Each message is a fragment to be found in standard error. sample.enr has no key frames, so
  // even a valid --steps 2 is refused. "nan" needs its own case because it compares false with
  // every bound. "-12345" has the right six characters but a sign among them, and "ggffff" has the
  // right length but no hexadecimal value.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"render", "missing.enr", "-o", "out.png"}, "Cannot open file missing.enr"},
      {{"render", "sample.enr"}, "needs -o OUT.png"},
      {{"render", "-o", "out.png"}, "needs one engraving file"},
      {{"render", "sample.enr", "still.enr", "-o", "out.png"}, "not also 'still.enr'"},
      {{"render", "short.enr", "-o", "out.png"}, "short.enr: file ends at byte"},
      {{"render", "sample.enr", "-o", "out.png", "--steps", "2"}, "needs key frames"},
      {{"render", "sample.enr", "-o", "out.png", "--layers", "0"}, "--layers must be"},
      {{"render", "sample.enr", "-o", "out.png", "--scale", "nan"}, "--scale must be"},
      {{"render", "sample.enr", "-o", "out.png", "--scale", "0"}, "--scale must be"},
      {{"render", "sample.enr", "-o", "out.png", "--steps", "-1"}, "--steps must be"},
      {{"render", "sample.enr", "-o", "out.png", "--background", "fffff"}, "--background must"},
      {{"render", "sample.enr", "-o", "out.png", "--background", "-12345"}, "--background must"},
      {{"render", "sample.enr", "-o", "out.png", "--background", "ggffff"}, "--background must"},
  };
  for (const auto& c : cases) {
    const RunResult run = Engrave(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Message;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  // Covers zero, missing and surplus parts, signs and letters, then sizes that are well formed but
  // too big: 65536x1 has few pixels but a very long side, while 20000x20000 comes to 400 million
  // pixels.
  for (const char* size :
       {"0x10", "10x", "x10", "10", "10x10x", "65536x1", "20000x20000", "-5x5", "5x+5", "ax3"}) {
    const RunResult run = Engrave({"render", "sample.enr", "-o", "out.png", "--size", size});
    EXPECT_EQ(run.Status, 1) << size;
    EXPECT_NE(run.Err.find("--size must be WIDTHxHEIGHT"), std::string::npos) << size << run.Err;
  }
  // One check at the end covers every run above, since they all share this directory and nothing
  // removes the file in between.
  EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

}  // namespace
}  // namespace engraving::testing
