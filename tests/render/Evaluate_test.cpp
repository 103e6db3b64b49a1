// Disc evaluation, envelope intervals and adaptive subdivision: the worked examples, and checks of
// the touch points against the geometry they stand for.
#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "tests/render/RenderFixture.h"

namespace engraving::testing {
namespace {

struct TouchSpec {
  double DX, DY, DirX, DirY;
};

struct EvaluateCase {
  const char* Name;
  std::vector<DiscValues> Discs;
  double Scale, Factor, T;
  double X, Y, R;
  std::optional<TouchSpec> Touch1, Touch2;
  bool Forward1, Forward2;
};

class EvaluateDiscTest : public RenderTest, public ::testing::WithParamInterface<EvaluateCase> {};

TEST_P(EvaluateDiscTest, GivesDiscTouchPointsAndDirections) {
  const EvaluateCase& c = GetParam();
  ViewScale = c.Scale;
  RadiusFactor = c.Factor;
  const TFatCurve* curve = Build.Curve(c.Discs);
  const auto d = Evaluate(*curve, c.T);
  constexpr double Eps = 1e-12;  // the examples are exact up to a few rounding steps
  EXPECT_EQ(d->T, c.T);
  EXPECT_NEAR(d->GetX(), c.X, Eps);
  EXPECT_NEAR(d->GetY(), c.Y, Eps);
  EXPECT_NEAR(d->GetR(), c.R, Eps);
  ASSERT_NE(d->Touch1, nullptr);
  ASSERT_NE(d->Touch2, nullptr);
  const std::pair<const TPoint*, const std::optional<TouchSpec>*> sides[] = {
      {d->Touch1.get(), &c.Touch1}, {d->Touch2.get(), &c.Touch2}};
  for (const auto& [got, want] : sides) {
    if (!want->has_value()) continue;
    EXPECT_NEAR(got->DX, (*want)->DX, Eps);
    EXPECT_NEAR(got->DY, (*want)->DY, Eps);
    EXPECT_NEAR(got->DirX, (*want)->DirX, Eps);
    EXPECT_NEAR(got->DirY, (*want)->DirY, Eps);
  }
  EXPECT_EQ(d->Forward1, c.Forward1);
  EXPECT_EQ(d->Forward2, c.Forward2);
}

const double Root96 = std::sqrt(96.0);

INSTANTIATE_TEST_SUITE_P(
    Examples, EvaluateDiscTest,
    ::testing::Values(
        EvaluateCase{"StraightMiddle",
                     {{0, 0, 1}, {10, 0, 1}},
                     1,
                     1,
                     0.5,
                     5,
                     0,
                     1,
                     TouchSpec{0, -1, 10, 0},
                     TouchSpec{0, 1, 10, 0},
                     true,
                     true},
        // A = 0.02, B = sqrt(96)/100; the touch points slide down and up as the radius grows.
        EvaluateCase{"GrowingRadius",
                     {{0, 0, 1}, {10, 0, 3}},
                     1,
                     1,
                     0,
                     0,
                     0,
                     1,
                     TouchSpec{-0.2, -Root96 / 10, 9.6, -1.92 / Root96 * 10},
                     TouchSpec{-0.2, Root96 / 10, 9.6, 1.92 / Root96 * 10},
                     true,
                     true},
        EvaluateCase{"NoEnvelope",
                     {{0, 0, 1}, {1, 0, 5}},
                     1,
                     1,
                     0,
                     0,
                     0,
                     1,
                     TouchSpec{-4, 0, 0, 0},
                     TouchSpec{-4, 0, 0, 0},
                     false,
                     false},
        EvaluateCase{"EqualCentres",
                     {{3, 3, 1}, {3, 3, 2}},
                     1,
                     1,
                     0.5,
                     3,
                     3,
                     1.5,
                     TouchSpec{0, 0, 0, 0},
                     TouchSpec{0, 0, 0, 0},
                     false,
                     false},
        EvaluateCase{"QuadraticStart",
                     {{1, 2, 3}, {5, 7, 4}, {9, 1, 6}},
                     1.5,
                     0.5,
                     0,
                     1.5,
                     3,
                     2.25,
                     std::nullopt,
                     std::nullopt,
                     true,
                     true},
        EvaluateCase{"QuadraticEnd",
                     {{1, 2, 3}, {5, 7, 4}, {9, 1, 6}},
                     1.5,
                     0.5,
                     1,
                     13.5,
                     1.5,
                     4.5,
                     std::nullopt,
                     std::nullopt,
                     true,
                     true},
        EvaluateCase{"ScaledLayer",
                     {{1, 1, 4}, {3, 1, 4}},
                     2,
                     0.5,
                     0,
                     2,
                     2,
                     4,
                     std::nullopt,
                     std::nullopt,
                     true,
                     true},
        // |c'|² = 2.5e-5 is below the threshold, so A = 0 and B = r / |c'|.
        EvaluateCase{"TinySpeed",
                     {{0, 0, 2}, {0.005, 0, 2}},
                     1,
                     1,
                     0,
                     0,
                     0,
                     2,
                     TouchSpec{0, -2, 0.005, 0},
                     TouchSpec{0, 2, 0.005, 0},
                     true,
                     true},
        // A left turn whose radius of curvature (7.07) is below the disc's radius (10): the
        // inner (left) side folds back.
        EvaluateCase{"TightLeftBend",
                     {{0, 0, 10}, {10, 0, 10}, {10, 10, 10}},
                     1,
                     1,
                     0.5,
                     7.5,
                     2.5,
                     10,
                     std::nullopt,
                     std::nullopt,
                     true,
                     false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Where the envelope exists, each touch point lies at distance r from the centre on the circle's
// envelope, and its stored velocity is the derivative of its position along t.
TEST_F(RenderTest, TouchPointsLieOnTheEnvelopeAndMoveAsTheirDirectionsSay) {
  std::mt19937 random(20240611);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  int checked = 0;
  for (int i = 0; i < 300; ++i) {
    ViewScale = uniform(0.4, 1.6);
    RadiusFactor = uniform(0.05, 1);
    std::vector<DiscValues> discs;
    const int count = i % 2 == 0 ? 2 : 3;
    for (int k = 0; k < count; ++k)
      discs.push_back({uniform(-100, 100), uniform(-100, 100), uniform(0, 30)});
    const TFatCurve* curve = Build.Curve(discs);
    const double t = uniform(0.05, 0.95);
    const auto d = Evaluate(*curve, t);
    constexpr double H = 1e-6;  // step of the central difference
    const auto before = Evaluate(*curve, t - H), after = Evaluate(*curve, t + H);
    // The disc's own speed and radius change, by central difference, decide whether the
    // envelope exists here; skip the near-degenerate cases where the difference is unreliable.
    const double vx = (after->GetX() - before->GetX()) / (2 * H);
    const double vy = (after->GetY() - before->GetY()) / (2 * H);
    const double vr = (after->GetR() - before->GetR()) / (2 * H);
    const double z = vx * vx + vy * vy - vr * vr;
    if (z < 1e-2 * (vx * vx + vy * vy) || vx * vx + vy * vy < 1) continue;
    ++checked;
    const std::pair<const TPoint*, std::pair<const TPoint*, const TPoint*>> sides[] = {
        {d->Touch1.get(), {before->Touch1.get(), after->Touch1.get()}},
        {d->Touch2.get(), {before->Touch2.get(), after->Touch2.get()}}};
    for (const auto& [p, neighbours] : sides) {
      const double r = d->GetR();
      EXPECT_NEAR(std::hypot(p->DX, p->DY), r, 1e-9 * (1 + r));
      // On the envelope the offset satisfies offset · c' = -r r'.
      EXPECT_NEAR(p->DX * vx + p->DY * vy, -r * vr, 1e-4 * (1 + std::fabs(r * vr)));
      const double px0 = before->GetX() + neighbours.first->DX;
      const double py0 = before->GetY() + neighbours.first->DY;
      const double px1 = after->GetX() + neighbours.second->DX;
      const double py1 = after->GetY() + neighbours.second->DY;
      const double scale = 1 + std::hypot(p->DirX, p->DirY);
      EXPECT_NEAR((px1 - px0) / (2 * H), p->DirX, 1e-4 * scale);
      EXPECT_NEAR((py1 - py0) / (2 * H), p->DirY, 1e-4 * scale);
    }
    // Side 1 is on the right of the direction of travel (y up): the cross product is negative.
    EXPECT_LT(vx * d->Touch1->DY - vy * d->Touch1->DX, 0);
    EXPECT_GT(vx * d->Touch2->DY - vy * d->Touch2->DX, 0);
  }
  EXPECT_GT(checked, 100) << "too few cases had an envelope to check";
}

// ---- Envelope intervals ------------------------------------------------------------------------

struct IntervalCase {
  const char* Name;
  std::vector<DiscValues> Discs;
  double Factor;
  std::vector<TInterval> Want;
};

class EnvelopeIntervalsTest : public RenderTest,
                              public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(EnvelopeIntervalsTest, SplitsTheRangeWhereTheEnvelopeExists) {
  const IntervalCase& c = GetParam();
  RadiusFactor = c.Factor;
  IntervalTable.fill({-7, -7});  // stale entries of an earlier curve must not show through
  IntervalCount = 3;
  ComputeEnvelopeIntervals(Build.Curve(c.Discs));
  ASSERT_EQ(IntervalCount, std::int32_t(c.Want.size()));
  for (std::size_t i = 0; i < c.Want.size(); ++i) {
    EXPECT_NEAR(IntervalTable[i].Start, c.Want[i].Start, 1e-12) << "entry " << i;
    EXPECT_NEAR(IntervalTable[i].End, c.Want[i].End, 1e-12) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EnvelopeIntervalsTest,
    ::testing::Values(
        IntervalCase{"StraightAlwaysWhole", {{0, 0, 1}, {1, 0, 5}}, 1, {{0, 1}}},
        IntervalCase{"ThinMiddle",
                     {{0, 0, 30}, {10, 0, 15}, {20, 0, 30}},
                     1,
                     {{0, 0}, {1.0 / 6, 5.0 / 6}, {1, 1}}},
        // The same curve at half radius: the envelope exists everywhere.
        IntervalCase{"ThinMiddleHalfRadius", {{0, 0, 30}, {10, 0, 15}, {20, 0, 30}}, 0.5, {{0, 1}}},
        IntervalCase{
            "SameCentreGrowing", {{5, 5, 10}, {5, 5, 20}, {5, 5, 40}}, 1, {{0, 0}, {1, 1}}},
        IntervalCase{"TurnsBack", {{0, 0, 3}, {10, 0, 3}, {0, 0, 3}}, 1, {{0, 0.5}, {0.5, 1}}},
        IntervalCase{"EvenlyOnALine", {{0, 0, 5}, {10, 0, 5}, {20, 0, 5}}, 1, {{0, 1}}},
        IntervalCase{"ConstantNegative", {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, 1, {{0, 0}, {1, 1}}},
        IntervalCase{"Linear", {{0, 0, 20}, {4, 0, 15}, {11, 4, 15}}, 1, {{0, 0}, {9.0 / 74, 1}}},
        IntervalCase{"NoRealRoot", {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}}, 1, {{0, 1}}},
        IntervalCase{"RootsAroundTheRange", {{0, 0, 3}, {10, 0, 1.5}, {20, 0, 3}}, 1, {{0, 1}}},
        IntervalCase{"EnvelopeStartsInside",
                     {{0, 0, 10}, {1, 0, 5}, {10, 0, 5}},
                     1,
                     {{0, 0}, {12.0 / 39, 1}}},
        IntervalCase{"EnvelopeEndsInside",
                     {{10, 0, 5}, {1, 0, 5}, {0, 0, 10}},
                     1,
                     {{0, 27.0 / 39}, {1, 1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Subdivision -------------------------------------------------------------------------------

// The chain from t0 to t1 after SubdivideSegment, as parameters in list order.
std::vector<double> SubdividedChain(const TFatCurve& curve, double t0, double t1,
                                    std::int32_t startCount = 2) {
  Head chain;
  Evaluate(curve, t0).release()->Precede(&chain);
  Evaluate(curve, t1).release()->Precede(&chain);
  SubdivisionCount = startCount;
  auto* first = As<TDisc>(chain.First());
  SubdivideSegment(MakeControlDiscArray(&curve), curve.Degree, first, first->NextDisc());
  std::vector<double> ts;
  while (!chain.Empty()) {
    auto* d = As<TDisc>(chain.First());
    ts.push_back(d->T);
    delete d;
  }
  return ts;
}

struct SubdivideCase {
  const char* Name;
  std::vector<DiscValues> Discs;
  std::int32_t StartCount;
  std::vector<double> WantChain;
  std::int32_t WantCount;
};

class SubdivideSegmentTest : public RenderTest,
                             public ::testing::WithParamInterface<SubdivideCase> {};

TEST_P(SubdivideSegmentTest, InsertsMidpointsUntilFlat) {
  const SubdivideCase& c = GetParam();
  const auto chain = SubdividedChain(*Build.Curve(c.Discs), 0, 1, c.StartCount);
  EXPECT_EQ(chain, c.WantChain);
  EXPECT_EQ(SubdivisionCount, c.WantCount);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SubdivideSegmentTest,
    ::testing::Values(
        // Chords of 100 and 50 are split; the quarters of 25 are straight.
        SubdivideCase{
            "StraightHundred", {{0, 0, 5}, {50, 0, 5}, {100, 0, 5}}, 2, {0, 0.25, 0.5, 0.75, 1}, 5},
        SubdivideCase{"ShortChords", {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, 2, {0, 1}, 2},
        // Straight sides are split only until every chord is shorter than 40.
        SubdivideCase{"StraightTwoHundred",
                      {{0, 0, 5}, {100, 0, 5}, {200, 0, 5}},
                      2,
                      {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1},
                      9},
        SubdivideCase{"BudgetSpent", {{0, 0, 5}, {50, 0, 5}, {100, 0, 5}}, 1000, {0, 1}, 1000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RenderTest, SubdivisionNeverSplitsAZeroLengthInterval) {
  const TFatCurve* curve = Build.Curve({{0, 0, 5}, {500, 300, 40}, {1000, 0, 5}});
  EXPECT_EQ(SubdividedChain(*curve, 0.3, 0.3), (std::vector<double>{0.3, 0.3}));
  EXPECT_EQ(SubdivisionCount, 2);
}

TEST_F(RenderTest, SubdivisionSplitsWhereASideDoesNotMove) {
  // At t = 0 the envelope does not exist (the radius shrinks faster than the centre moves), so
  // the touch points have no velocity and a chord of 5 or more cannot be judged flat.
  const TFatCurve* curve = Build.Curve({{0, 0, 30}, {10, 0, 15}, {20, 0, 30}});
  const auto chain = SubdividedChain(*curve, 0, 1.0 / 6);
  EXPECT_NE(std::find(chain.begin(), chain.end(), 1.0 / 12), chain.end());
}

TEST_F(RenderTest, SubdivisionStopsAtTheBudgetAndIsDenserTowardsTheStart) {
  // A curve hundreds of thousands of pixels long needs far more than 1000 discs.
  const TFatCurve* curve = Build.Curve({{0, 0, 5}, {250000, 10, 5}, {500000, 0, 5}});
  const auto chain = SubdividedChain(*curve, 0, 1);
  EXPECT_EQ(SubdivisionCount, SubdivisionLimit);
  ASSERT_EQ(chain.size(), std::size_t(SubdivisionLimit));
  for (std::size_t i = 1; i < chain.size(); ++i) ASSERT_LT(chain[i - 1], chain[i]);
  // Depth first from the start: the first half is finished before the second half begins.
  EXPECT_LT(chain[1] - chain[0], chain.back() - chain[chain.size() - 2]);
}

}  // namespace
}  // namespace engraving::testing
