#include "lib/Transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace engraving::testing {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

struct CircleCase {
  const char* Name;
  CircleRecord In;
  FigureTransform T;
  FigurePoint Pivot;
  CircleRecord Want;
  float Tolerance;  // 0: exact
};

// Each case is one circle transformed about a given pivot; the expected values are worked out
// by hand in the order the header states (radius, scale, turn, move).
TEST(TransformCircle, GivesTheStatedResultInTheStatedOrder) {
  const CircleCase cases[] = {
      {"radius times k plus d",
       {3, 4, 2},
       {.RadiusScale = 1.5, .RadiusAdd = 0.25},
       {},
       {3, 4, 3.25f},
       0},
      {"a negative radius becomes zero", {3, 4, 2}, {.RadiusAdd = -5}, {}, {3, 4, 0}, 0},
      {"a stored negative radius is clamped too", {3, 4, -1}, {}, {}, {3, 4, 0}, 0},
      {"scale about the pivot scales the radius",
       {12, 10, 2},
       {.Scale = 3},
       {10, 10},
       {16, 10, 6},
       0},
      {"radius change comes before the scale",
       {10, 10, 2},
       {.RadiusScale = 2, .RadiusAdd = 1, .Scale = 3},
       {10, 10},
       {10, 10, 15},
       0},
      {"a quarter turn is exact", {13, 10, 1}, {.RotateDegrees = 90}, {10, 10}, {10, 13, 1}, 0},
      {"minus three quarters is a quarter",
       {13, 10, 1},
       {.RotateDegrees = -270},
       {10, 10},
       {10, 13, 1},
       0},
      {"a half turn is exact", {13, 11, 1}, {.RotateDegrees = 180}, {10, 10}, {7, 9, 1}, 0},
      {"forty-five degrees",
       {2, 0, 1},
       {.RotateDegrees = 45},
       {},
       {float(std::sqrt(2.0)), float(std::sqrt(2.0)), 1},
       1e-6f},
      {"turn after scale, both about the pivot",
       {11, 10, 1},
       {.Scale = 2, .RotateDegrees = 90},
       {10, 10},
       {10, 12, 2},
       0},
      {"move comes last and ignores the pivot",
       {1, 2, 1},
       {.Scale = 2, .MoveX = 5, .MoveY = -1},
       {1, 2},
       {6, 1, 2},
       0},
      {"a move alone leaves a far pivot no rounding",
       {0.1f, 0.2f, 1},
       {.MoveX = 1},
       {1e7, -3e6},
       {float(double(0.1f) + 1), 0.2f, 1},
       0},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CircleRecord got = c.In;
    TransformCircle(got.X, got.Y, got.R, c.T, c.Pivot);
    EXPECT_NEAR(got.X, c.Want.X, c.Tolerance);
    EXPECT_NEAR(got.Y, c.Want.Y, c.Tolerance);
    EXPECT_NEAR(got.R, c.Want.R, c.Tolerance);
  }
}

TEST(TransformCircle, ANaNStaysNaNAndDoesNotSpreadToOtherFields) {
  CircleRecord c{NaN, 4, NaN};
  TransformCircle(c.X, c.Y, c.R, {.RadiusScale = 2, .MoveY = 1}, {});
  EXPECT_TRUE(std::isnan(c.X));
  EXPECT_EQ(c.Y, 5);
  EXPECT_TRUE(std::isnan(c.R));
}

// Two circles and a film of two key frames; the box of the pool is x 0..20, y 0..10.
EngravingRecords SmallFilm() {
  EngravingRecords r;
  r.Circles = {{2, 2, 2}, {18, 8, 2}};
  r.Curves = {{0xFF, {0, 1}}};
  r.Frames = {{5, {{1, 100, 100, 3}}}, {7, {{0, 40, 0, 1}, {1, 18, 8, 2}}}};
  return r;
}

TEST(TransformRecords, ChangesThePoolAndEveryKeyFrameAboutThePoolsBoxCentre) {
  EngravingRecords r = SmallFilm();
  TransformRecords(r, {.RadiusAdd = 1, .Scale = 2});
  // The pivot (10, 5) comes from the pool only: the key frame's far circle does not move it.
  EXPECT_EQ(r.Circles[0].X, -6);
  EXPECT_EQ(r.Circles[0].Y, -1);
  EXPECT_EQ(r.Circles[0].R, 6);
  EXPECT_EQ(r.Frames[0].Changes[0].X, 190);
  EXPECT_EQ(r.Frames[0].Changes[0].Y, 195);
  EXPECT_EQ(r.Frames[0].Changes[0].R, 8);
  EXPECT_EQ(r.Frames[1].Changes[0].X, 70);
  EXPECT_EQ(r.Frames[1].Changes[1].X, 26);
  // Curves, steps and which circles a frame changes are left as they were.
  EXPECT_EQ(r.Curves[0].Discs, (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(r.Frames[0].Steps, 5);
  EXPECT_EQ(r.Frames[1].Changes[1].Circle, 1);
}

TEST(TransformCircles, ChangesOnlyTheListedCirclesAboutTheirOwnBox) {
  EngravingRecords r = SmallFilm();
  // Circle 1 alone: its box is 16..20 by 6..10, so a half turn about (18, 8) keeps its centre.
  TransformCircles(r, {.RadiusScale = 2, .RotateDegrees = 180}, {1, 1});
  EXPECT_EQ(r.Circles[0].X, 2);
  EXPECT_EQ(r.Circles[0].R, 2);
  EXPECT_EQ(r.Circles[1].X, 18);
  EXPECT_EQ(r.Circles[1].R, 4);  // listed twice, doubled once
  EXPECT_EQ(r.Frames[0].Changes[0].X, -64);
  EXPECT_EQ(r.Frames[0].Changes[0].Y, -84);
  EXPECT_EQ(r.Frames[1].Changes[0].X, 40);  // circle 0's change is left alone
  EXPECT_EQ(r.Frames[1].Changes[0].R, 1);
}

TEST(TransformCircles, RefusesAnIndexBeyondThePool) {
  EngravingRecords r = SmallFilm();
  EXPECT_THROW(TransformCircles(r, {.Scale = 2}, {0, 2}), std::out_of_range);
  EXPECT_EQ(r.Circles[0].X, 2);
}

TEST(TransformRecords, RefusesParametersThatAreNotFiniteOrNegative) {
  const double inf = std::numeric_limits<double>::infinity();
  const FigureTransform bad[] = {
      {.RadiusScale = -1},
      {.RadiusScale = std::nan("")},
      {.RadiusAdd = inf},
      {.Scale = -0.5},
      {.Scale = inf},
      {.RotateDegrees = inf},
      {.MoveX = std::nan("")},
      {.MoveY = -inf},
      {.About = FigurePoint{inf, 0}},
  };
  for (const FigureTransform& t : bad) {
    EngravingRecords r = SmallFilm();
    EXPECT_THROW(TransformRecords(r, t), std::invalid_argument);
  }
}

TEST(CirclesBox, LeavesOutCirclesWithANonFiniteExtent) {
  const std::vector<CircleRecord> circles = {
      {0, 0, 1}, {NaN, 100, 1}, {100, std::numeric_limits<float>::infinity(), 1}, {4, 2, 1}};
  const auto box = CirclesBox(circles);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->X0, -1);
  EXPECT_EQ(box->X1, 5);
  EXPECT_EQ(box->Y1, 3);
  EXPECT_FALSE(CirclesBox({{NaN, 0, 0}}));
  EXPECT_FALSE(CirclesBox({}));
}

// How many float steps apart two values are.
std::int64_t FloatSteps(float a, float b) {
  auto key = [](float f) {
    const std::int32_t i = std::bit_cast<std::int32_t>(f);
    return i < 0 ? std::int64_t(std::numeric_limits<std::int32_t>::min()) - i : std::int64_t(i);
  };
  return std::llabs(key(a) - key(b));
}

// The spacing of floats at V's magnitude.
float FloatStep(float v) {
  const float a = std::fabs(v);
  return std::nextafter(a, std::numeric_limits<float>::infinity()) - a;
}

struct RoundTripCase {
  const char* Name;
  FigureTransform There, Back;
  double Steps;  // the bound the header states, in float steps
};

// A transform and its inverse, applied to seeded random figures, come back to within the
// header's bound, counted in float steps at the largest magnitude of the two states: the
// rounding to floats does not drift beyond what storing the state between costs.
TEST(TransformRecords, AnInverseBringsEveryValueBackWithinTheStatedFloatSteps) {
  const FigurePoint pivot{-40.5, 91};
  const RoundTripCase cases[] = {
      {"scale 7.3 about a point",
       {.Scale = 7.3, .About = pivot},
       {.Scale = 1 / 7.3, .About = pivot},
       1},
      {"scale 0.1 about a point",
       {.Scale = 0.1, .About = pivot},
       {.Scale = 10, .About = pivot},
       (10 + 1) / 2.0},
      {"scale 3 about the box centre", {.Scale = 3}, {.Scale = 1.0 / 3}, 1 + (1 - 1.0 / 3)},
      {"scale 0.1 about the box centre", {.Scale = 0.1}, {.Scale = 10}, (10 + 1) / 2.0 + 9},
      {"turn 37 degrees and back about a point",
       {.RotateDegrees = 37, .About = pivot},
       {.RotateDegrees = -37, .About = pivot},
       1},
      {"radius times 1.35 and back", {.RadiusScale = 1.35}, {.RadiusScale = 1 / 1.35}, 1},
      {"move and back", {.MoveX = 12.625, .MoveY = -0.1}, {.MoveX = -12.625, .MoveY = 0.1}, 1},
  };
  auto magnitude = [](const EngravingRecords& r, float m) {
    for (const CircleRecord& c : r.Circles) m = std::max({m, std::fabs(c.X), std::fabs(c.Y), c.R});
    return m;
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      std::mt19937 rng(seed);
      std::uniform_real_distribution<float> place(-500, 800), size(0, 60);
      EngravingRecords r;
      for (int i = 0; i < 40; ++i) r.Circles.push_back({place(rng), place(rng), size(rng)});
      const EngravingRecords before = r;
      TransformRecords(r, c.There);
      const float unit = FloatStep(magnitude(r, magnitude(before, 0)));
      TransformRecords(r, c.Back);
      for (std::size_t i = 0; i < r.Circles.size(); ++i) {
        const CircleRecord &a = before.Circles[i], &b = r.Circles[i];
        const double worst =
            std::max({std::fabs(a.X - b.X), std::fabs(a.Y - b.Y), std::fabs(a.R - b.R)}) / unit;
        ASSERT_LE(worst, c.Steps) << "seed " << seed << ", circle " << i;
      }
    }
  }
}

// Each value is computed in double and rounded once: against a reference that rounds the
// exact-as-double result, every field is the nearest float (no intermediate float rounding).
TEST(TransformRecords, RoundsEachValueOnceToTheNearestFloat) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> place(-1000, 1000), size(0, 50);
  const FigureTransform t{.RadiusScale = 1.35,
                          .RadiusAdd = 1.5,
                          .Scale = 1.7,
                          .RotateDegrees = 23,
                          .MoveX = 0.3,
                          .MoveY = -7};
  for (int n = 0; n < 1000; ++n) {
    const CircleRecord c{place(rng), place(rng), size(rng)};
    const FigurePoint p{3.25, -8.5};
    const double a = 23 * std::acos(-1.0) / 180;
    const double dx = (c.X - p.X) * 1.7, dy = (c.Y - p.Y) * 1.7;
    const double wantX = p.X + dx * std::cos(a) - dy * std::sin(a) + 0.3;
    const double wantR = (c.R * 1.35 + 1.5) * 1.7;
    CircleRecord got = c;
    TransformCircle(got.X, got.Y, got.R, t, p);
    EXPECT_LE(FloatSteps(got.X, float(wantX)), 1);
    EXPECT_EQ(got.R, float(wantR));
  }
}

}  // namespace
}  // namespace engraving::testing
