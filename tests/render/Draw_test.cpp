// The canvas calls of the renderer: view transform, control skeleton, fill, outline and the paint
// passes, checked line by line through a TraceCanvas.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/RenderFixture.h"

namespace engraving::testing {
namespace {

using Calls = std::vector<std::string>;

// These two limits are the saturation values the transform tests expect, for ScreenX as well as
// for ScreenY.
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// ---- View transform ----------------------------------------------------------------------------

struct ScreenCase {
  // The same number is passed to ScreenX and ScreenY, so each row checks both conversions at once.
  double Model;
  std::int32_t X;  // ScreenX
  std::int32_t Y;  // ScreenY with ViewHeight 100
};

// Y is the view height minus the rounded coordinate, not a rounding of the difference. With height
// 100, 2.5 rounds to the even 2 and gives Y 98, 3.5 rounds to 4 and gives 96, and -2.5 rounds to
// -2 and gives 102.
TEST_F(RenderTest, ScreenTransformRoundsHalvesToEvenAndFlipsY) {
  const ScreenCase cases[] = {
      {2.5, 2, 98},
      {3.5, 4, 96},
      {-2.5, -2, 102},
      {-0.5, 0, 100},
      {0.5, 0, 100},
      {1.5, 2, 98},
      {0.49, 0, 100},
      {-1.51, -2, 102},
      {100, 100, 0},
      {7.0000001, 7, 93},
      {4503599627370497.0, Int32Max, Int32Min},
  };
  for (const ScreenCase& c : cases) {
    EXPECT_EQ(ScreenX(c.Model), c.X) << c.Model;
    EXPECT_EQ(ScreenY(c.Model), c.Y) << c.Model;
  }
}

// Regression: beyond the 32-bit range the conversion was undefined; it now saturates, and NaN is
// taken as model coordinate 0.
TEST_F(RenderTest, ScreenTransformSaturatesAndMapsNaNToZero) {
  // The rows around 2147483647 show that ScreenY subtracts before it clamps. 2147483647.6 rounds
  // to 2147483648, so X is cut to Int32Max while Y is still 100 - 2147483648 = -2147483548.
  // Clamping first would give -2147483547, the value of the row above.
  const ScreenCase cases[] = {
      {1e10, Int32Max, Int32Min},
      {-1e10, Int32Min, Int32Max},
      {Inf, Int32Max, Int32Min},
      {-Inf, Int32Min, Int32Max},
      {2147483647.4, Int32Max, -2147483547},
      {2147483647.6, Int32Max, -2147483548},
      {-2147483648.4, Int32Min, Int32Max},
      {-2147483648.6, Int32Min, Int32Max},
      {NaN, 0, 100},
      {1e300, Int32Max, Int32Min},
  };
  for (const ScreenCase& c : cases) {
    EXPECT_EQ(ScreenX(c.Model), c.X) << c.Model;
    EXPECT_EQ(ScreenY(c.Model), c.Y) << c.Model;
  }
  // The view height can push the result out of range too: Int32Max + 10 and Int32Min - 10 must
  // both stop at the limit instead of wrapping round.
  ViewHeight = Int32Max;
  EXPECT_EQ(ScreenY(-10), Int32Max);
  ViewHeight = Int32Min;
  EXPECT_EQ(ScreenY(10), Int32Min);
}

// ---- Control skeleton --------------------------------------------------------------------------

struct SkeletonCase {
  // Becomes part of the test name through the lambda passed to INSTANTIATE_TEST_SUITE_P, so
  // googletest needs it to be unique in the suite and made of letters and digits.
  const char* Name;
  // SecondPass belongs to the curve, while the other two set global switches. A curve with
  // SecondPass set gets marks and polygon even when both switches are off.
  bool Discs, Polygon, SecondPass;
  Calls Want;
};

class SkeletonTest : public RenderTest, public ::testing::WithParamInterface<SkeletonCase> {};

TEST_P(SkeletonTest, DrawsMarksAndPolygonAsTheFlagsAsk) {
  const SkeletonCase& c = GetParam();
  ShowControlDiscs = c.Discs;
  ShowControlPolygon = c.Polygon;
  // Each triple is x, y and radius. With the view height at 100 the first disc has its centre at
  // device (10, 80), and its circle runs from x 5 to 15 and from y 85 to 75.
  TFatCurve* curve = Build.Curve({{10, 20, 5}, {30, 20, 2}});
  curve->SecondPass = c.SecondPass;
  // The skeleton is drawn at the stored size whatever the zoom of the figure.
  ViewScale = 0.4;
  // A colour that appears in no expected line, so the test fails if the skeleton draws with the
  // pen it was handed instead of setting its own.
  Trace.SetPenColor(0x123456);
  DrawControlSkeleton(curve);
  EXPECT_EQ(Lines(), c.Want);
}

// At each disc the marks come before the line that arrives there, so the pen colour has to change
// back and forth. The first lineto ends where the moveto already stands and has no length.
const Calls BothMarks = {
    "moveto 10 80",
    "rectangle 9 79 11 81 pen 0000ff brush clear",
    "ellipse 5 85 15 75 pen 0000ff brush clear",
    "lineto 10 80 pen 008000",
    "rectangle 29 79 31 81 pen 0000ff brush clear",
    "ellipse 28 82 32 78 pen 0000ff brush clear",
    "lineto 30 80 pen 008000",
};

INSTANTIATE_TEST_SUITE_P(
    Flags, SkeletonTest,
    ::testing::Values(SkeletonCase{"Nothing", false, false, false, {"moveto 10 80"}},
                      SkeletonCase{"MarksOnly",
                                   true,
                                   false,
                                   false,
                                   {"moveto 10 80", "rectangle 9 79 11 81 pen 0000ff brush clear",
                                    "ellipse 5 85 15 75 pen 0000ff brush clear",
                                    "rectangle 29 79 31 81 pen 0000ff brush clear",
                                    "ellipse 28 82 32 78 pen 0000ff brush clear"}},
                      SkeletonCase{
                          "PolygonOnly",
                          false,
                          true,
                          false,
                          {"moveto 10 80", "lineto 10 80 pen 008000", "lineto 30 80 pen 008000"}},
                      SkeletonCase{"Both", true, true, false, BothMarks},
                      SkeletonCase{"SecondPassCurve", false, false, true, BothMarks}),
    [](const auto& info) { return std::string(info.param.Name); });

// The mark sets pen style, pen mode and brush style and does not restore them, but it draws in the
// caller's pen colour: the green set here comes through. DrawControlSkeleton therefore has to
// choose the mark colour itself.
TEST_F(RenderTest, ControlMarkLeavesPenAndBrushAsDocumented) {
  TFatCurve* curve = Build.Curve({{10, 20, 5}, {30, 20, 2}});
  Trace.SetPenStyle(canvas::PenStyle::Clear);
  Trace.SetPenColor(0x00FF00);
  DrawControlDiscMark(curve->FirstDisc());
  EXPECT_EQ(Lines(), (Calls{"rectangle 9 79 11 81 pen 00ff00 brush clear",
                            "ellipse 5 85 15 75 pen 00ff00 brush clear"}));
  EXPECT_EQ(Trace.GetPenStyle(), canvas::PenStyle::Solid);
  EXPECT_EQ(Trace.GetPenMode(), canvas::PenMode::Copy);
  EXPECT_EQ(Trace.GetBrushStyle(), canvas::BrushStyle::Clear);
}

// Each curve opens with its own moveto; without it the polygon of the second curve would be joined
// to the last disc of the first.
TEST_F(RenderTest, SkeletonPassDrawsEveryCurveInOrder) {
  ShowControlPolygon = true;
  Build.Curve({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}});
  Build.Curve({{50, 50, 1}, {60, 50, 1}});
  ControlSkeletonPass(Build.Engraving.get());
  EXPECT_EQ(Lines(), (Calls{"moveto 0 100", "lineto 0 100 pen 008000", "lineto 10 100 pen 008000",
                            "lineto 10 90 pen 008000", "moveto 50 50", "lineto 50 50 pen 008000",
                            "lineto 60 50 pen 008000"}));
}

// ---- Layer colour ------------------------------------------------------------------------------

TEST_F(RenderTest, LayerColorScalesEachChannelAndRoundsHalvesToEven) {
  struct Case {
    TColor In;
    double Factor;
    TColor Out;
  };
  // The expected values fit channel × (1 - factor² / 2). At factor 0.5, 0x80 becomes 128 × 0.875 =
  // 112 = 0x70. At factor 1, 0xFF gives 127.5 and rounds to 128, while 0x01 gives 0.5 and rounds
  // to 0. The top byte of 0xFF808080 is dropped.
  const Case cases[] = {
      {0x808080, 1, 0x404040},   {0x808080, 0.5, 0x707070},  {0xFFFFFF, 1, 0x808080},
      {0x010101, 1, 0x000000},   {0x030303, 1, 0x020202},    {0x010203, 1, 0x000102},
      {0xFF808080, 1, 0x404040}, {0x0000FF, 0.05, 0x0000FF}, {0x123456, 0, 0x123456},
  };
  for (const Case& c : cases) {
    RadiusFactor = c.Factor;
    EXPECT_EQ(LayerColor(c.In), c.Out) << std::hex << c.In << " at " << c.Factor;
  }
}

// ---- Fill --------------------------------------------------------------------------------------

TEST_F(RenderTest, StraightCurveFillsCircleQuadrilateralCircle) {
  const TFatCurve* curve = Build.Curve({{10, 10, 5}, {50, 10, 5}});
  // The result is left in the shared IntervalTable and IntervalCount, so this has to run for the
  // same curve, at the same RadiusFactor, before FillIntervals.
  ComputeEnvelopeIntervals(curve);
  FillIntervals(curve);
  // The polygon runs forward along side 1, (10, 95) to (50, 95), and back along side 2, (50, 85)
  // to (10, 85). Side 1 lies to the right of the direction of travel, which is the lower side on
  // screen here.
  EXPECT_EQ(Lines(), (Calls{"ellipse 5 95 15 85 pen 808080 brush 808080",
                            "polygon 4 10 95 50 95 50 85 10 85 pen 808080 brush 808080",
                            "ellipse 45 95 55 85 pen 808080 brush 808080"}));
}

TEST_F(RenderTest, StraightCurveWithNestedEndDiscsFillsTwoCircles) {
  // In each pair one disc holds the other, so no common tangent bounds a quadrilateral: centres 2
  // apart with radii differing by 15, equal discs, and centres 5 apart with radii differing by
  // exactly 5, where the circles touch from inside.
  const struct {
    DiscValues A, B;
  } cases[] = {{{10, 10, 20}, {12, 10, 5}}, {{30, 30, 8}, {30, 30, 8}}, {{0, 0, 3}, {5, 0, 8}}};
  for (const auto& c : cases) {
    Trace.Clear();
    const TFatCurve* curve = Build.Curve({c.A, c.B});
    ComputeEnvelopeIntervals(curve);
    FillIntervals(curve);
    EXPECT_EQ(CallNames(Trace.Text()), (Calls{"ellipse", "ellipse"}));
  }
}

TEST_F(RenderTest, ZeroLengthIntervalFillsOneCircle) {
  const TFatCurve* curve = Build.Curve({{0, 50, 5}, {50, 50, 5}, {100, 50, 5}});
  FillSegment(curve, 0.5, 0.5);
  EXPECT_EQ(Lines(), (Calls{"ellipse 45 55 55 45 pen 808080 brush 808080"}));
}

TEST_F(RenderTest, AgreeingQuadraticSegmentIsOnePolygonForwardOnSideOneBackOnSideTwo) {
  const TFatCurve* curve = Build.Curve({{0, 50, 5}, {50, 50, 5}, {100, 50, 5}}, 0x0000FF);
  ComputeEnvelopeIntervals(curve);
  FillIntervals(curve);
  // The chord of 100 is halved twice, giving discs at x 0, 25, 50, 75 and 100. Five touch points
  // on each side make the ten vertices.
  EXPECT_EQ(Lines(),
            (Calls{"ellipse -5 55 5 45 pen 0000ff brush 0000ff",
                   "polygon 10 0 55 25 55 50 55 75 55 100 55 100 45 75 45 50 45 25 45 0 45 "
                   "pen 0000ff brush 0000ff",
                   "ellipse 95 55 105 45 pen 0000ff brush 0000ff"}));
}

TEST_F(RenderTest, FoldedBendIsCutIntoRunsJoinedByCircles) {
  // A left turn tighter than the disc: the left side folds back in the middle of the curve, so
  // the chain has three runs (agreeing, folded, agreeing).
  const TFatCurve* curve = Build.Curve({{0, 0, 50}, {60, 0, 50}, {60, 60, 50}});
  // The bend reaches y = 60 with radius 50, so its top at 110 would lie above a view of height
  // 100.
  ViewHeight = 200;
  ComputeEnvelopeIntervals(curve);
  // One interval means the envelope exists along the whole curve, so the cuts counted below come
  // from the sides folding. The radius of curvature is 120 at both ends but about 42.4 in the
  // middle, less than the disc's 50.
  ASSERT_EQ(IntervalCount, 1);
  FillIntervals(curve);
  EXPECT_EQ(CallNames(Trace.Text()),
            (Calls{"ellipse", "polygon", "ellipse", "polygon", "ellipse", "polygon", "ellipse"}));
}

// The side-1 device points of a traced polygon: the first half of its vertices.
std::vector<canvas::Point> SideOneOf(const std::string& polygonLine) {
  // For "polygon 4 10 95 50 95 50 85 10 85 ..." the count is 4, and the points kept are (10, 95)
  // and (50, 95). Halving works because both sides contribute the same number of vertices.
  std::istringstream in(polygonLine);
  std::string word;
  std::size_t count = 0;
  in >> word >> count;
  std::vector<canvas::Point> points(count);
  for (canvas::Point& p : points) in >> p.X >> p.Y;
  points.resize(count / 2);
  return points;
}

TEST_F(RenderTest, RunsAreCutWithinAPixelOfWhereTheSidesChangeAgreement) {
  const TFatCurve* curve = Build.Curve({{0, 0, 50}, {60, 0, 50}, {60, 60, 50}});
  ViewHeight = 200;
  FillSegment(curve, 0, 1);
  std::vector<std::vector<canvas::Point>> polygons;
  for (const std::string& line : Lines())
    if (line.rfind("polygon", 0) == 0) polygons.push_back(SideOneOf(line));
  ASSERT_EQ(polygons.size(), 3u);
  // Every polygon but the last ends with the first disc of the next run; the refinement has
  // brought it within one unit of the run's last disc, so their touch points nearly coincide.
  for (std::size_t k = 0; k + 1 < polygons.size(); ++k) {
    const std::vector<canvas::Point>& side = polygons[k];
    ASSERT_GE(side.size(), 2u);
    const canvas::Point last = side[side.size() - 2], closing = side.back();
    // Rounding two coordinates to whole units can widen their difference by up to one, hence a
    // tolerance of 2 where the discs are within 1.
    EXPECT_LE(std::abs(last.X - closing.X), 2) << "polygon " << k;
    EXPECT_LE(std::abs(last.Y - closing.Y), 2) << "polygon " << k;
  }
}

TEST_F(RenderTest, SegmentColourFollowsLayersAndSecondPass) {
  TFatCurve* curve = Build.Curve({{10, 10, 5}, {10, 10, 5}}, 0x808080);
  // FillSegment reads RadiusFactor and GradientSteps as shared state, so each call below depends
  // on the assignments made before it.
  RadiusFactor = 1;
  GradientSteps = 1;
  FillSegment(curve, 0, 0);
  GradientSteps = 2;  // any other layer count darkens, even at full radius
  FillSegment(curve, 0, 0);
  RadiusFactor = 0.5;
  FillSegment(curve, 0, 0);
  curve->SecondPass = true;
  FillSegment(curve, 0, 0);
  // Radius 5 × 0.5 = 2.5 puts the edges at 7.5 and 12.5, which round to the even 8 and 12. The
  // second pass replaces the shaded colour with white but keeps the scaled radius.
  EXPECT_EQ(Lines(), (Calls{"ellipse 5 95 15 85 pen 808080 brush 808080",
                            "ellipse 5 95 15 85 pen 404040 brush 404040",
                            "ellipse 8 92 12 88 pen 707070 brush 707070",
                            "ellipse 8 92 12 88 pen ffffff brush ffffff"}));
}

TEST_F(RenderTest, FillTurnsTheClearBrushOfTheSkeletonSolid) {
  const TFatCurve* curve = Build.Curve({{10, 10, 5}, {50, 10, 5}});
  Trace.SetBrushStyle(canvas::BrushStyle::Clear);
  FillSegment(curve, 0, 0);
  EXPECT_EQ(Lines(), (Calls{"ellipse 5 95 15 85 pen 808080 brush 808080"}));
}

// ---- Outline -----------------------------------------------------------------------------------

struct OutlineCase {
  const char* Name;
  bool Outline, Axis, SecondPass;
  Calls Want;
};

class OutlineTest : public RenderTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(OutlineTest, DrawsBoundaryArcsAndAxisAsTheFlagsAsk) {
  const OutlineCase& c = GetParam();
  ShowOutline = c.Outline;
  ShowAxis = c.Axis;
  TFatCurve* curve = Build.Curve({{10, 10, 5}, {50, 10, 5}});
  curve->SecondPass = c.SecondPass;
  ComputeEnvelopeIntervals(curve);
  OutlineIntervals(curve);
  EXPECT_EQ(Lines(), c.Want);
  // Just the two end discs are counted: a straight curve gets no midpoints, although its chord is
  // 40 long.
  EXPECT_EQ(SubdivisionCount, 2);
}

// An arc is listed as its bounding box, then its start and end points. The first disc's arc goes
// from side 2 to side 1 and the last disc's from side 1 to side 2, so together with the two side
// lines they close the boundary.
INSTANTIATE_TEST_SUITE_P(
    Flags, OutlineTest,
    ::testing::Values(
        OutlineCase{"Nothing", false, false, false, {}},
        OutlineCase{
            "Both",
            true,
            true,
            false,
            {"arc 5 95 15 85 10 85 10 95 pen 00ffff", "arc 45 95 55 85 50 95 50 85 pen 00ffff",
             "moveto 10 95", "lineto 50 95 pen 00ffff", "moveto 10 85", "lineto 50 85 pen 00ffff",
             "moveto 10 90", "lineto 50 90 pen ffffff"}},
        OutlineCase{"AxisOnly", false, true, false, {"moveto 10 90", "lineto 50 90 pen ffffff"}},
        OutlineCase{
            "SecondPassInBlack",
            true,
            true,
            true,
            {"arc 5 95 15 85 10 85 10 95 pen 000000", "arc 45 95 55 85 50 95 50 85 pen 000000",
             "moveto 10 95", "lineto 50 95 pen 000000", "moveto 10 85", "lineto 50 85 pen 000000",
             "moveto 10 90", "lineto 50 90 pen 000000"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RenderTest, QuadraticOutlineFollowsTheSubdividedChain) {
  ShowOutline = ShowAxis = true;
  const TFatCurve* curve = Build.Curve({{0, 50, 5}, {50, 50, 5}, {100, 50, 5}});
  OutlineSegment(curve, 0, 1);
  const Calls lines = Lines();
  // Two arcs, then for each of the four chords: side 1, side 2, axis.
  ASSERT_EQ(lines.size(), 2u + 4 * 6);
  EXPECT_EQ(lines[0], "arc -5 55 5 45 0 45 0 55 pen 00ffff");
  EXPECT_EQ(lines[1], "arc 95 55 105 45 100 55 100 45 pen 00ffff");
  const int xs[] = {0, 25, 50, 75, 100};
  for (int k = 0; k < 4; ++k) {
    const std::string a = std::to_string(xs[k]), b = std::to_string(xs[k + 1]);
    const Calls want = {"moveto " + a + " 55", "lineto " + b + " 55 pen 00ffff",
                        "moveto " + a + " 45", "lineto " + b + " 45 pen 00ffff",
                        "moveto " + a + " 50", "lineto " + b + " 50 pen ffffff"};
    // Six calls per chord follow the two arcs, so chord 1 occupies entries 8 to 13.
    EXPECT_EQ(Calls(lines.begin() + 2 + 6 * k, lines.begin() + 8 + 6 * k), want) << "chord " << k;
  }
  EXPECT_EQ(SubdivisionCount, 5);
}

TEST_F(RenderTest, ZeroLengthOutlineDrawsTwoArcsOnTheSameCircle) {
  ShowOutline = true;
  const TFatCurve* curve = Build.Curve({{0, 50, 5}, {50, 50, 5}, {100, 50, 5}});
  OutlineSegment(curve, 0.5, 0.5);
  // Both arcs share one box with start and end swapped, so they complete the circle. The single
  // chord is still drawn on each side, with no length.
  EXPECT_EQ(Lines(), (Calls{"arc 45 55 55 45 50 45 50 55 pen 00ffff",
                            "arc 45 55 55 45 50 55 50 45 pen 00ffff", "moveto 50 55",
                            "lineto 50 55 pen 00ffff", "moveto 50 45", "lineto 50 45 pen 00ffff"}));
}

// ---- Paint passes ------------------------------------------------------------------------------

TEST_F(RenderTest, LayersRunOutermostFirstAcrossAllCurves) {
  // Two concentric single-disc curves: each layer paints both before the next one begins.
  Build.Curve({{50, 50, 40}, {50, 50, 40}}, 0x808080);
  Build.Curve({{50, 50, 20}, {50, 50, 20}}, 0x0000FF);
  // Four layers give the factors 1, 0.75, 0.5 and 0.25, so the radius 40 shrinks to 30, 20 and 10
  // while the colour moves back towards the curve's own. Smaller layers must come later or the
  // larger ones would cover them.
  GradientSteps = 4;
  PaintEngraving(Build.Engraving.get());
  EXPECT_EQ(RadiusFactor, 1.0);
  const Calls lines = Lines();
  const Calls want = {
      "ellipse 10 90 90 10 pen 404040 brush 404040", "ellipse 10 90 90 10 pen 404040 brush 404040",
      "ellipse 30 70 70 30 pen 000080 brush 000080", "ellipse 30 70 70 30 pen 000080 brush 000080",
      "ellipse 20 80 80 20 pen 5c5c5c brush 5c5c5c", "ellipse 20 80 80 20 pen 5c5c5c brush 5c5c5c",
      "ellipse 35 65 65 35 pen 0000b7 brush 0000b7", "ellipse 35 65 65 35 pen 0000b7 brush 0000b7",
      "ellipse 30 70 70 30 pen 707070 brush 707070", "ellipse 30 70 70 30 pen 707070 brush 707070",
      "ellipse 40 60 60 40 pen 0000df brush 0000df", "ellipse 40 60 60 40 pen 0000df brush 0000df",
      "ellipse 40 60 60 40 pen 7c7c7c brush 7c7c7c", "ellipse 40 60 60 40 pen 7c7c7c brush 7c7c7c",
      "ellipse 45 55 55 45 pen 0000f7 brush 0000f7", "ellipse 45 55 55 45 pen 0000f7 brush 0000f7",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(RenderTest, NoLayersStillRunsTheSecondPass) {
  Build.Curve({{50, 50, 40}, {50, 50, 40}});
  TFatCurve* white = Build.Curve({{50, 50, 10}, {50, 50, 10}}, 0x0000FF);
  white->SecondPass = true;
  for (std::int32_t steps : {0, -3}) {
    Trace.Clear();
    GradientSteps = steps;
    // A leftover factor that the second pass must not use: at 0.25 the radius 10 would shrink to
    // 2.5, but the expected circles span the full 40 to 60.
    RadiusFactor = 0.25;
    PaintEngraving(Build.Engraving.get());
    EXPECT_EQ(RadiusFactor, 1.0);
    EXPECT_EQ(Lines(), (Calls{"ellipse 40 60 60 40 pen ffffff brush ffffff",
                              "ellipse 40 60 60 40 pen ffffff brush ffffff"}));
  }
  // With layers, the second pass still paints only the flagged curve, once, after the first.
  Trace.Clear();
  GradientSteps = 2;
  PaintEngraving(Build.Engraving.get());
  // Two layers of two circles for the plain curve make four, and the second pass adds two for the
  // flagged one, which the layers skip.
  EXPECT_EQ(CallNames(Trace.Text()), Calls(6, "ellipse"));
  EXPECT_EQ(Lines().back(), "ellipse 40 60 60 40 pen ffffff brush ffffff");
}

TEST_F(RenderTest, EmptyEngravingPaintsNothingAndEndsAtFullRadius) {
  RadiusFactor = 0.3;
  GradientSteps = 5;
  PaintEngraving(Build.Engraving.get());
  EXPECT_TRUE(Trace.Text().empty());
  EXPECT_EQ(RadiusFactor, 1.0);
}

// Unlike PaintEngraving, which ends with RadiusFactor at 1, this pass draws at the factor it finds
// and leaves it unchanged.
TEST_F(RenderTest, OutlinePassKeepsTheRadiusFactorAndVisitsEveryCurve) {
  ShowAxis = true;
  Build.Curve({{10, 10, 5}, {50, 10, 5}});
  Build.Curve({{10, 30, 5}, {50, 30, 5}})->SecondPass = true;
  ShowOutline = true;
  RadiusFactor = 0.4;
  OutlinePass(Build.Engraving.get());
  EXPECT_EQ(RadiusFactor, 0.4);
  const Calls lines = Lines();
  // Each curve yields two arcs and three moveto/lineto pairs, eight calls, so entry 8 is the first
  // arc of the second curve, drawn in black because of its flag.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "arc 8 92 12 88 10 88 10 92 pen 00ffff");  // radius 5 × 0.4
  EXPECT_EQ(lines[8], "arc 8 72 12 68 10 68 10 72 pen 000000");
}

}  // namespace
}  // namespace engraving::testing
