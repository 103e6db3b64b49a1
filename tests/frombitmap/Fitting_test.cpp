// One run of skeleton samples fitted with one curve: the fewest-circles choice (a line wherever
// one fits) against the closest one (whichever degree strays least), measured by a slow
// distance from each sample to the curve; and a closed path fitted whole, its curves balanced.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "frombitmap/FatFit.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// The disc of a curve of 2 or 3 control discs at parameter t.
Disc At(const std::vector<Disc>& c, double t) {
  const double u = 1 - t;
  if (c.size() == 2)
    return {u * c[0].X + t * c[1].X, u * c[0].Y + t * c[1].Y, u * c[0].R + t * c[1].R};
  const double a = u * u, b = 2 * u * t, d = t * t;
  return {a * c[0].X + b * c[1].X + d * c[2].X, a * c[0].Y + b * c[1].Y + d * c[2].Y,
          a * c[0].R + b * c[1].R + d * c[2].R};
}

// The largest, over the samples, of the least distance (centres apart plus radii apart) to a
// disc of the curve, searched on a fine grid of parameters.
double SlowError(const std::vector<Disc>& samples, const std::vector<Disc>& curve) {
  constexpr int Steps = 4000;
  double worst = 0;
  for (const Disc& s : samples) {
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k <= Steps; ++k) {
      const Disc d = At(curve, double(k) / Steps);
      best = std::min(best, CentreDistance(d, s) + std::abs(d.R - s.R));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// Samples half a pixel apart along an arc of `bend` radius (0: straight) from the origin, the
// disc radius going from r0 to r1.
std::vector<Disc> Arc(double length, double bend, double r0, double r1) {
  std::vector<Disc> out;
  const int n = int(std::round(length / 0.5));
  for (int i = 0; i <= n; ++i) {
    const double s = length * i / n, r = r0 + (r1 - r0) * i / n;
    if (bend == 0)
      out.push_back({s, 0, r});
    else
      out.push_back({bend * std::sin(s / bend), bend * (1 - std::cos(s / bend)), r});
  }
  return out;
}

TEST(FromBitmapFitting, ClosestFitTakesAQuadraticOnlyWhereItStraysLess) {
  struct Case {
    const char* Name;
    std::vector<Disc> Samples;
    double Tolerance;
    bool Fits;
    std::size_t FewestDiscs, ClosestDiscs;
  };
  const std::vector<Case> cases = {
      // A gentle bend that a line still fits within the tolerance, a quadratic far closer.
      {"a gentle bend", Arc(12, 60, 3, 3), 0.6, true, 2, 3},
      // A star point: the axis straight, the radius growing evenly; a line is exact.
      {"a straight taper", Arc(20, 0, 0.2, 8), 0.6, true, 2, 2},
      // A bend too sharp for a line: both take the quadratic.
      {"a sharper bend", Arc(14, 12, 2, 2), 0.6, true, 3, 3},
      // Half a circle is beyond any one curve at this tolerance.
      {"half a circle", Arc(31.4, 10, 2, 2), 0.3, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Disc> fewest, closest;
    ASSERT_EQ(FitOneCurve(c.Samples, c.Tolerance, fewest), c.Fits);
    ASSERT_EQ(FitClosestCurve(c.Samples, c.Tolerance, closest), c.Fits);
    if (!c.Fits) continue;
    EXPECT_EQ(fewest.size(), c.FewestDiscs);
    EXPECT_EQ(closest.size(), c.ClosestDiscs);
    // The ends are the samples' own, so neighbouring curves can share them.
    for (const auto* curve : {&fewest, &closest}) {
      EXPECT_DOUBLE_EQ(curve->front().X, c.Samples.front().X);
      EXPECT_DOUBLE_EQ(curve->back().Y, c.Samples.back().Y);
      EXPECT_LE(SlowError(c.Samples, *curve), c.Tolerance + 1e-9);
    }
    if (c.ClosestDiscs > c.FewestDiscs) {
      EXPECT_LT(SlowError(c.Samples, closest), 0.5 * SlowError(c.Samples, fewest));
    }
  }
}

TEST(FromBitmapFitting, FitReportsHowFarItStraysEvenWhenItDoesNotFit) {
  struct Case {
    const char* Name;
    std::vector<Disc> Samples;
    double Tolerance;
    bool Fits;
  };
  const std::vector<Case> cases = {
      {"a straight taper", Arc(20, 0, 0.2, 8), 0.6, true},
      {"a sharper bend", Arc(14, 12, 2, 2), 0.6, true},
      // Long enough that the least squares take evenly spaced samples of it.
      {"a long gentle bend", Arc(40, 200, 3, 3), 0.6, true},
      {"half a circle", Arc(31.4, 10, 2, 2), 0.3, false},
      {"a long half circle", Arc(62.8, 20, 2, 2), 0.3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto fit : {&FitOneCurve, &FitClosestCurve}) {
      std::vector<Disc> curve;
      double strayed = -1;
      ASSERT_EQ(fit(c.Samples, c.Tolerance, curve, false, false, nullptr, nullptr, &strayed),
                c.Fits);
      if (c.Fits) {
        EXPECT_LE(strayed, c.Tolerance);
        // Measured on every sample at its own parameter, never below the least distance (up
        // to the slow search's grid).
        EXPECT_GE(strayed + 0.01, SlowError(c.Samples, curve));
      } else {
        EXPECT_GT(strayed, c.Tolerance);
      }
    }
  }
  double strayed = -1;
  std::vector<Disc> curve;
  ASSERT_TRUE(
      FitOneCurve(Arc(20, 0, 0.2, 8), 0.6, curve, false, false, nullptr, nullptr, &strayed));
  EXPECT_LT(strayed, 1e-9) << "a line is exact on a straight taper";
}

}  // namespace
}  // namespace engraving::testing

namespace engraving::testing {
namespace {

// A ring of radius `ring` as one closed skeleton path: a node and an edge from it back to it,
// samples half a pixel apart, the disc radius constant.
SkeletonGraph Ring(double ring, double radius) {
  SkeletonGraph g;
  const int node = g.AddNode({ring, 0, radius});
  SkeletonGraph::Edge edge;
  edge.A = edge.B = node;
  const int n = int(std::round(2 * std::numbers::pi * ring / 0.5));
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * std::numbers::pi * (i % n) / n;
    edge.Samples.push_back({ring * std::cos(a), ring * std::sin(a), radius});
  }
  g.Edges.push_back(edge);
  return g;
}

// The largest distance of a sample from the nearest curve of the result.
double WorstStray(const std::vector<Disc>& samples, const FatCurves& fit) {
  double worst = 0;
  for (const Disc& s : samples) {
    double best = std::numeric_limits<double>::max();
    for (const auto& indexes : fit.Curves) {
      std::vector<Disc> curve;
      for (const int i : indexes) curve.push_back(fit.Circles[std::size_t(i)]);
      for (int k = 0; k <= 400; ++k) {
        const Disc d = At(curve, k / 400.0);
        best = std::min(best, CentreDistance(d, s) + std::abs(d.R - s.R));
      }
    }
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(FromBitmapFitting, ExactFigureSharesTheRoomOfAPathsLastCurve) {
  struct Case {
    const char* Name;
    double Ring, Tolerance;
  };
  const std::vector<Case> cases = {
      // Rings whose greedy fit ends in a short curve: three quarters and a bit, four and a bit.
      {"a small ring", 10, 0.45},
      {"a large ring", 28, 0.45},
      {"a larger ring", 31, 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const SkeletonGraph ring = Ring(c.Ring, 2);
    const FatCurves greedy = FitSkeleton(ring, c.Tolerance, RunDegree::LineFirst);
    const FatCurves exact = FitSkeleton(ring, c.Tolerance, RunDegree::Closest);
    const auto& samples = ring.Edges[0].Samples;
    // The greedy fit (kept for the aliased renderer) takes each run as far as the tolerance
    // lets it; the exact figure's curves, as many, share the last one's room.
    EXPECT_GT(WorstStray(samples, greedy), 0.95 * c.Tolerance) << "the fixture leaves no room";
    EXPECT_EQ(exact.Curves.size(), greedy.Curves.size());
    EXPECT_LT(WorstStray(samples, exact), 0.85 * c.Tolerance);
  }
}

}  // namespace
}  // namespace engraving::testing
