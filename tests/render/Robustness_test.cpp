// What a loaded file can throw at the renderer: polygons longer than the chain limit, coordinates
// so large that no parameter step brings two centres together, NaN, infinities and negative
// radii, curves of unexpected degree, and thousands of repaints. Every case must end, draw a
// bounded number of calls and leave no memory behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ENGRAVING_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGRAVING_TEST_ASAN 1
#endif
#endif
#ifdef ENGRAVING_TEST_ASAN
// From the sanitizer runtime (GCC does not ship its header): bytes the program holds now.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "tests/render/HostileCases.h"
#include "tests/render/RenderFixture.h"

namespace engraving::testing {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct TracedPolygon {
  std::vector<canvas::Point> Points;
};

std::vector<TracedPolygon> Polygons(const std::vector<std::string>& lines) {
  std::vector<TracedPolygon> polygons;
  for (const std::string& line : lines) {
    if (line.rfind("polygon ", 0) != 0) continue;
    std::istringstream in(line);
    std::string word;
    std::size_t count = 0;
    in >> word >> count;
    TracedPolygon p;
    p.Points.resize(count);
    for (canvas::Point& q : p.Points) in >> q.X >> q.Y;
    polygons.push_back(std::move(p));
  }
  return polygons;
}

canvas::Point DeviceSide(const TDisc& d, bool side1) {
  const TPoint& p = side1 ? *d.Touch1 : *d.Touch2;
  return {ScreenX(d.GetX() + p.DX), ScreenY(d.GetY() + p.DY)};
}

// A curve 100000 pixels long that bends tighter than its radius at the far end: the subdivision
// spends its whole budget of 1000 discs, densest at the start, and the refinement around the fold
// adds discs to the first run on top of that.
TFatCurve* LongCurveFoldingAtTheEnd(EngravingBuilder& build) {
  return build.Curve({{0, 0, 500}, {100000, 0, 500}, {100000, 1000, 500}});
}

// Regression: the fill's polygon buffer held 2001 points, but the refinement discs are not
// counted by the subdivision, so a run can need more.
TEST_F(RenderTest, PolygonBufferGrowsPastTheChainLimit) {
  const TFatCurve* curve = LongCurveFoldingAtTheEnd(Build);
  FillSegment(curve, 0, 1);
  const auto polygons = Polygons(Lines());
  ASSERT_FALSE(polygons.empty());
  const std::vector<canvas::Point>& first = polygons.front().Points;
  ASSERT_GT(first.size(), 2001u);
  ASSERT_EQ(first.size() % 2, 0u);
  // The polygon is whole: it starts at side 1 of the start disc and comes back along side 2.
  const auto start = Evaluate(*curve, 0);
  EXPECT_EQ(first.front(), DeviceSide(*start, true));
  EXPECT_EQ(first.back(), DeviceSide(*start, false));
  EXPECT_GE(PolygonBuffer.size(), first.size());
}

TEST_F(RenderTest, RefinementBracketsTheChangeOfAgreementToWithinAPixel) {
  // The subdivision leaves gaps of thousands of pixels near the far end; the refinement must
  // still cut the first run where the fold begins, not somewhere in the gap.
  FillSegment(LongCurveFoldingAtTheEnd(Build), 0, 1);
  const auto polygons = Polygons(Lines());
  ASSERT_GE(polygons.size(), 2u);
  const std::vector<canvas::Point>& p = polygons.front().Points;
  const std::size_t n = p.size() / 2;  // discs of the polygon; side 1 runs forward over 0..n-1
  const canvas::Point lastOfRun = p[n - 2], closing = p[n - 1];
  // Centres within one unit; the outer touch point moves a few times faster than the centre.
  EXPECT_LE(std::abs(lastOfRun.X - closing.X), 4);
  EXPECT_LE(std::abs(lastOfRun.Y - closing.Y), 4);
}

// Regression: at coordinates near 1e30 neighbouring parameters give centres farther apart than
// one unit, so the refinement never reached its distance and kept inserting discs forever.
TEST_F(RenderTest, RefinementEndsWhenTheMidpointParameterStopsMoving) {
  constexpr double Huge = 1e28;  // 2^-53 of the curve's extent is still far above one unit
  const TFatCurve* curve = Build.Curve(
      {{0, 0, 50 * Huge}, {60 * Huge, 0, 50 * Huge}, {60 * Huge, 60 * Huge, 50 * Huge}});
  ComputeEnvelopeIntervals(curve);
  FillIntervals(curve);
  // The same fold as at ordinary size: three runs joined by circles.
  EXPECT_EQ(CallNames(Trace.Text()),
            (std::vector<std::string>{"ellipse", "polygon", "ellipse", "polygon", "ellipse",
                                      "polygon", "ellipse"}));
  std::size_t points = 0;
  for (const auto& p : Polygons(Lines())) points += p.Points.size();
  // 1000 subdivided discs, plus at most one disc per halving of a double parameter interval
  // at each of the two cuts.
  EXPECT_LT(points, 2 * (1000 + 2 * 1100 + 3));
}

class HostileInputTest : public RenderTest, public ::testing::WithParamInterface<HostileCase> {};

// The whole paint of a handler (fill in three layers, skeleton, outline and axis) over values a
// file can hold: it ends, draws a bounded number of calls, and the sanitizers see nothing.
TEST_P(HostileInputTest, PaintsWithoutHangingOrUndefinedBehaviour) {
  const HostileCase& c = GetParam();
  Build.Curve(c.Discs);
  canvas::Bitmap bitmap(64, 48);
  canvas::RasterCanvas raster(bitmap);
  canvas::TraceCanvas trace(&raster);
  for (double scale : {1.0, 0.4, 1.6}) {
    const DrawingContext context({.Canvas = &trace,
                                  .Height = 48,
                                  .Scale = scale,
                                  .Layers = 3,
                                  .ControlDiscs = true,
                                  .ControlPolygon = true,
                                  .Outline = true,
                                  .Axis = true});
    PaintAllPasses(Build.Engraving.get());
  }
  // Per paint: three layers and the outline, each at most three intervals of a 1000-disc chain
  // and its refinement, and the skeleton.
  EXPECT_LT(SplitLines(trace.Text()).size(), 3u * 4 * 3 * 12000);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileInputTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A curve whose degree is not 1 or 2 (never loaded from a file, but possible in code) is neither
// filled nor outlined, and a curve with more discs than the control array holds is read safely.
TEST_F(RenderTest, CurvesOfOtherDegreesAreSkipped) {
  ShowOutline = ShowAxis = true;
  Build.Curve({});
  Build.Curve({{10, 10, 5}});
  TFatCurve* many = Build.Curve({});
  for (int k = 0; k < 30; ++k) many->AddDisc(new TDisc(Build.Circle({10.0 * k, 10, 5})));
  TFatCurve* lying = Build.Curve({{10, 10, 5}, {20, 10, 5}});
  lying->Degree = 2;  // claims three discs but has two
  PaintEngraving(Build.Engraving.get());
  OutlinePass(Build.Engraving.get());
  EXPECT_EQ(Trace.Text(), "");
  const TDisc* twentyFirst = many->FirstDisc();
  for (int k = 0; k < 20; ++k) twentyFirst = twentyFirst->NextDisc();
  EXPECT_EQ(MakeControlDiscArray(many).back(), twentyFirst);
  // The skeleton still shows every disc of every curve.
  ShowControlDiscs = true;
  ControlSkeletonPass(Build.Engraving.get());
  std::size_t marks = 0;
  for (const std::string& name : CallNames(Trace.Text())) marks += name == "rectangle";
  EXPECT_EQ(marks, 1u + 30 + 2);
}

std::size_t AllocatedBytes() {
#ifdef ENGRAVING_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Every temporary disc, circle, touch point and list head of a paint is released before the
// paint returns, so repainting does not grow memory; the sanitizer run also reports any leak.
TEST_F(RenderTest, RepaintingThousandsOfTimesDoesNotGrowMemory) {
  Build.Curve({{20, 20, 10}, {120, 30, 6}}, 0x3050A0);
  Build.Curve({{0, 0, 50}, {60, 0, 50}, {60, 60, 50}}, 0x60A030);     // folds
  Build.Curve({{30, 80, 30}, {40, 80, 15}, {50, 80, 30}}, 0xA03060);  // envelope vanishes
  Build.Curve({{150, 20, 12}, {190, 70, 3}, {110, 100, 18}});
  canvas::Bitmap bitmap(200, 120);
  canvas::RasterCanvas raster(bitmap);
  const DrawingContext context({.Canvas = &raster,
                                .Height = 120,
                                .Layers = 5,
                                .ControlDiscs = true,
                                .ControlPolygon = true,
                                .Outline = true,
                                .Axis = true});
  PaintAllPasses(Build.Engraving.get());  // the polygon buffer and the canvas's buffers grow
  const std::size_t before = AllocatedBytes();
  for (int i = 0; i < 3000; ++i) PaintAllPasses(Build.Engraving.get());
  EXPECT_EQ(AllocatedBytes(), before);
}

}  // namespace
}  // namespace engraving::testing
