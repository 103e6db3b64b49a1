// The scoped drawing context (what it sets, and that it gives every variable back, also when an
// exception leaves its scope) and the order of the passes of the standard paint.
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/render/RenderFixture.h"

namespace engraving::testing {
namespace {

using Calls = std::vector<std::string>;

// Every variable a DrawingContext sets and gives back.
struct ContextState {
  canvas::Canvas* Canvas;
  std::int32_t Height;
  double Scale, Factor;
  std::int32_t Layers;
  bool Discs, Polygon, Outline, Axis;

  bool operator==(const ContextState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ContextState& s) {
  return out << "{canvas " << s.Canvas << ", height " << s.Height << ", scale " << s.Scale
             << ", factor " << s.Factor << ", layers " << s.Layers << ", discs " << s.Discs
             << ", polygon " << s.Polygon << ", outline " << s.Outline << ", axis " << s.Axis
             << "}";
}

ContextState Current() {
  return {CurrentCanvas,    ViewHeight,         ViewScale,   RadiusFactor, GradientSteps,
          ShowControlDiscs, ShowControlPolygon, ShowOutline, ShowAxis};
}

void Set(const ContextState& s) {
  CurrentCanvas = s.Canvas;
  ViewHeight = s.Height;
  ViewScale = s.Scale;
  RadiusFactor = s.Factor;
  GradientSteps = s.Layers;
  ShowControlDiscs = s.Discs;
  ShowControlPolygon = s.Polygon;
  ShowOutline = s.Outline;
  ShowAxis = s.Axis;
}

class ContextTest : public RenderTest {
 protected:
  canvas::TraceCanvas Before, Target;
  // A state that no default and no setting below has in any variable.
  const ContextState Odd{&Before, 7, 0.4, 0.3, 20, true, false, true, false};
};

struct SettingsCase {
  const char* Name;
  DrawingSettings Settings;  // Canvas is replaced by the test's target
  ContextState Inside;       // Canvas is the target
};

TEST_F(ContextTest, SettingsApplyInsideTheScopeAndEveryVariableComesBackAfterIt) {
  const SettingsCase cases[] = {
      {"defaults", {.Height = 48}, {nullptr, 48, 1.0, 1.0, 1, false, false, false, false}},
      {"everything on",
       {.Height = 490,
        .Scale = 1.6,
        .Layers = 5,
        .ControlDiscs = true,
        .ControlPolygon = true,
        .Outline = true,
        .Axis = true},
       {nullptr, 490, 1.6, 1.0, 5, true, true, true, true}},
      {"flags apart",
       {.Height = 1, .Scale = 0.7, .Layers = 0, .ControlPolygon = true, .Axis = true},
       {nullptr, 1, 0.7, 1.0, 0, false, true, false, true}},
  };
  for (const SettingsCase& c : cases) {
    Set(Odd);
    DrawingSettings settings = c.Settings;
    settings.Canvas = &Target;
    ContextState inside = c.Inside;
    inside.Canvas = &Target;
    {
      const DrawingContext context(settings);
      EXPECT_EQ(Current(), inside) << c.Name;
      // What the paint itself writes is given back too.
      RadiusFactor = 0.5;
      ViewScale = 3;
    }
    EXPECT_EQ(Current(), Odd) << c.Name;
  }
}

TEST_F(ContextTest, AimingSetsOnlyCanvasAndHeightAndGivesEverythingBack) {
  Set(Odd);
  {
    const DrawingContext context(Target, 602);
    EXPECT_EQ(Current(), (ContextState{&Target, 602, 0.4, 1.0, 20, true, false, true, false}));
    Build.Curve({{10, 10, 5}, {50, 10, 5}});
    PaintAllPasses(Build.Engraving.get());
    EXPECT_NE(Target.Text(), "");
    EXPECT_EQ(Before.Text(), "");
  }
  EXPECT_EQ(Current(), Odd);
}

TEST_F(ContextTest, AnExceptionLeavingTheScopeStillRestoresTheContext) {
  Set(Odd);
  try {
    const DrawingContext outer({.Canvas = &Target, .Height = 100, .Layers = 3});
    const DrawingContext inner(Before, 50);
    GradientSteps = 9;
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(Current(), Odd);
}

TEST_F(ContextTest, NestedContextsGiveBackTheOuterSettings) {
  Set(Odd);
  const DrawingContext outer({.Canvas = &Target, .Height = 100, .Scale = 0.7, .Layers = 3});
  const ContextState outerState = Current();
  {
    const DrawingContext inner({.Canvas = &Before, .Height = 30, .Outline = true});
    PaintEngraving(Build.Engraving.get());
  }
  EXPECT_EQ(Current(), outerState);
}

// ---- The standard paint ------------------------------------------------------------------------

// Two straight curves of radius 5 on a surface 100 high: A from (10, 10) to (50, 10) in grey, B
// from (10, 30) to (50, 30) in red ($00BBGGRR). What each pass draws of them, one flat layer:
const Calls FillA = {"ellipse 5 95 15 85 pen 808080 brush 808080",
                     "polygon 4 10 95 50 95 50 85 10 85 pen 808080 brush 808080",
                     "ellipse 45 95 55 85 pen 808080 brush 808080"};
const Calls FillB = {"ellipse 5 75 15 65 pen 0000ff brush 0000ff",
                     "polygon 4 10 75 50 75 50 65 10 65 pen 0000ff brush 0000ff",
                     "ellipse 45 75 55 65 pen 0000ff brush 0000ff"};
// With no mark on, the skeleton only moves to the first centre.
const Calls MoveA = {"moveto 10 90"};
const Calls MoveB = {"moveto 10 70"};
const Calls MarksA = {"moveto 10 90",
                      "rectangle 9 89 11 91 pen 0000ff brush clear",
                      "ellipse 5 95 15 85 pen 0000ff brush clear",
                      "lineto 10 90 pen 008000",
                      "rectangle 49 89 51 91 pen 0000ff brush clear",
                      "ellipse 45 95 55 85 pen 0000ff brush clear",
                      "lineto 50 90 pen 008000"};
const Calls MarksB = {"moveto 10 70",
                      "rectangle 9 69 11 71 pen 0000ff brush clear",
                      "ellipse 5 75 15 65 pen 0000ff brush clear",
                      "lineto 10 70 pen 008000",
                      "rectangle 49 69 51 71 pen 0000ff brush clear",
                      "ellipse 45 75 55 65 pen 0000ff brush clear",
                      "lineto 50 70 pen 008000"};
const Calls OutlineA = {"arc 5 95 15 85 10 85 10 95 pen 00ffff",
                        "arc 45 95 55 85 50 95 50 85 pen 00ffff",
                        "moveto 10 95",
                        "lineto 50 95 pen 00ffff",
                        "moveto 10 85",
                        "lineto 50 85 pen 00ffff"};
const Calls OutlineB = {"arc 5 75 15 65 10 65 10 75 pen 00ffff",
                        "arc 45 75 55 65 50 75 50 65 pen 00ffff",
                        "moveto 10 75",
                        "lineto 50 75 pen 00ffff",
                        "moveto 10 65",
                        "lineto 50 65 pen 00ffff"};
const Calls AxisA = {"moveto 10 90", "lineto 50 90 pen ffffff"};
const Calls AxisB = {"moveto 10 70", "lineto 50 70 pen ffffff"};

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct PaintCase {
  const char* Name;
  bool Marks, Outline, Axis;
  Calls Want;
};

class StandardPaintTest : public RenderTest, public ::testing::WithParamInterface<PaintCase> {};

// Each pass goes over every curve before the next pass begins: the fill, then the skeleton over
// it, then the outline pass only when the outline or the axis is asked for.
TEST_P(StandardPaintTest, RunsFillThenSkeletonThenOutlineOverAllCurves) {
  const PaintCase& c = GetParam();
  Build.Curve({{10, 10, 5}, {50, 10, 5}}, 0x808080);
  Build.Curve({{10, 30, 5}, {50, 30, 5}}, 0x0000FF);
  const DrawingContext context({.Canvas = &Trace,
                                .Height = 100,
                                .ControlDiscs = c.Marks,
                                .ControlPolygon = c.Marks,
                                .Outline = c.Outline,
                                .Axis = c.Axis});
  PaintAllPasses(Build.Engraving.get());
  EXPECT_EQ(Lines(), c.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StandardPaintTest,
    ::testing::Values(
        PaintCase{"FillOnly", false, false, false, Join({FillA, FillB, MoveA, MoveB})},
        PaintCase{"Marks", true, false, false, Join({FillA, FillB, MarksA, MarksB})},
        PaintCase{"Outline", false, true, false,
                  Join({FillA, FillB, MoveA, MoveB, OutlineA, OutlineB})},
        PaintCase{"Axis", false, false, true, Join({FillA, FillB, MoveA, MoveB, AxisA, AxisB})},
        PaintCase{"Everything", true, true, true,
                  Join({FillA, FillB, MarksA, MarksB, OutlineA, AxisA, OutlineB, AxisB})}),
    [](const auto& info) { return std::string(info.param.Name); });

// With gradient layers the outline still comes at full radius, after the thinnest layer.
TEST_F(RenderTest, StandardPaintOutlinesAtFullRadiusAfterTheLayers) {
  Build.Curve({{10, 10, 5}, {50, 10, 5}}, 0x808080);
  const DrawingContext context({.Canvas = &Trace, .Height = 100, .Layers = 4, .Outline = true});
  PaintAllPasses(Build.Engraving.get());
  const Calls lines = Lines();
  ASSERT_GE(lines.size(), OutlineA.size());
  EXPECT_EQ(Calls(lines.end() - std::ptrdiff_t(OutlineA.size()), lines.end()), OutlineA);
  EXPECT_EQ(RadiusFactor, 1.0);
}

TEST_F(RenderTest, StandardPaintOfNoEngravingDrawsNothing) {
  const DrawingContext context({.Canvas = &Trace,
                                .Height = 100,
                                .ControlDiscs = true,
                                .ControlPolygon = true,
                                .Outline = true,
                                .Axis = true});
  PaintAllPasses(nullptr);
  EXPECT_EQ(Trace.Text(), "");
}

}  // namespace
}  // namespace engraving::testing

namespace engraving::testing {
namespace {

// The progress report counts every curve of the gradient pass at every layer, in order, and
// leaves the picture as it is without it.
TEST(PaintProgress, CountsEveryCurveAtEveryLayerAndDrawsNothing) {
  EngravingBuilder b;
  b.Curve({{10, 10, 4}, {40, 30, 6}}, 0x123456);
  b.Curve({{20, 40, 5}, {30, 10, 2}, {60, 20, 3}}, 0x654321);
  b.Curve({{50, 50, 3}, {70, 45, 4}}, 0x00FF00);
  const TEngrave* engraving = b.Engraving.get();
  auto paint = [&](bool report, std::vector<std::pair<std::size_t, std::size_t>>* calls) {
    canvas::TraceCanvas trace;
    DrawingSettings settings;
    settings.Canvas = &trace;
    settings.Height = 80;
    settings.Layers = 4;
    const DrawingContext context(settings);
    if (report)
      PaintProgress = [&](std::size_t done, std::size_t total) { calls->push_back({done, total}); };
    PaintAllPasses(engraving);
    PaintProgress = nullptr;
    return trace.Text();
  };
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const std::string plain = paint(false, nullptr);
  EXPECT_EQ(paint(true, &calls), plain);
  ASSERT_EQ(calls.size(), 12u);  // three curves, four layers
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, i + 1);
    EXPECT_EQ(calls[i].second, 12u);
  }
}

}  // namespace
}  // namespace engraving::testing
