// The fitter's and the pruner's fast searches against their slow references on seeded random
// skeleton pieces: the same answers, found with less work.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frombitmap/FatFit.h"
#include "frombitmap/Polygon.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// A wandering chain of sample discs, half a pixel apart, whose radii change slowly.
std::vector<Disc> RandomChain(std::mt19937& random, std::size_t n) {
  std::uniform_real_distribution<double> turn(-0.4, 0.4), grow(-0.3, 0.3);
  std::vector<Disc> chain{{50, 50, 1 + double(random() % 8)}};
  double heading = double(random() % 628) / 100;
  for (std::size_t i = 1; i < n; ++i) {
    heading += turn(random);
    const Disc& p = chain.back();
    chain.push_back({p.X + 0.5 * std::cos(heading), p.Y + 0.5 * std::sin(heading),
                     std::max(0.5, p.R + grow(random))});
  }
  return chain;
}

// A curve of degree 1 or 2 from near the chain's first disc to near its last, its middle
// control near the chain's middle disc, each moved by up to `wobble`.
std::vector<Disc> NearbyCurve(std::mt19937& random, const std::vector<Disc>& chain, double wobble) {
  std::uniform_real_distribution<double> off(-wobble, wobble);
  auto moved = [&](const Disc& d) {
    return Disc{d.X + off(random), d.Y + off(random), std::max(0.0, d.R + off(random))};
  };
  std::vector<Disc> curve{moved(chain.front())};
  if (random() % 2) {
    // The middle control of a quadratic through the middle disc lies twice as far from the chord.
    const Disc& m = chain[chain.size() / 2];
    const Disc& a = chain.front();
    const Disc& b = chain.back();
    curve.push_back(
        moved({2 * m.X - (a.X + b.X) / 2, 2 * m.Y - (a.Y + b.Y) / 2, 2 * m.R - (a.R + b.R) / 2}));
  }
  curve.push_back(moved(chain.back()));
  return curve;
}

TEST(FromBitmapFitReferences, ReachesBeyondAgreesWithTheFullSearch) {
  std::mt19937 random(20261221);
  int beyond = 0, within = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const std::vector<Disc> chain = RandomChain(random, 1 + random() % 60);
    const std::vector<Disc> curve = NearbyCurve(random, chain, double(random() % 300) / 100);
    const double reach = detail::ReachBeyondSamples(chain, curve);
    // Tolerances on both sides of the reach, and the reach itself, where the two must still agree.
    for (const double tolerance : {0.1, 0.5, 1.0, 3.0, reach, std::nextafter(reach, 0.0)}) {
      const bool fast = detail::ReachesBeyond(chain, curve, tolerance);
      EXPECT_EQ(fast, reach > tolerance) << "tolerance " << tolerance << ", reach " << reach;
      (fast ? beyond : within) += 1;
    }
  }
  // The cases must exercise both answers for the comparison to mean anything.
  EXPECT_GT(beyond, 2000);
  EXPECT_GT(within, 2000);
}

// Discs, bars and star points scattered at random: wide bodies whose branches carry many
// removed discs, thin bars, sharp tips and holes where they overlap.
BitMask RandomFigure(std::mt19937& random, int size) {
  std::uniform_real_distribution<double> at(4, size - 4), radius(2, size / 5.0), width(0.7, 4);
  struct Part {
    Point A, B;
    double R;
  };
  std::vector<Part> parts;
  for (int k = 0, count = 2 + int(random() % 6); k < count; ++k) {
    const Point a{at(random), at(random)};
    if (random() % 2)
      parts.push_back({a, a, radius(random)});
    else
      parts.push_back({a, {at(random), at(random)}, width(random)});
  }
  return Draw(size, size, [&](double x, double y) {
    for (const Part& p : parts)
      if (SegmentDistance({x, y}, p.A, p.B) < p.R) return true;
    return false;
  });
}

void ExpectSameGraph(const SkeletonGraph& a, const SkeletonGraph& b) {
  auto same = [](const Disc& p, const Disc& q) { return p.X == q.X && p.Y == q.Y && p.R == q.R; };
  ASSERT_EQ(a.Nodes.size(), b.Nodes.size());
  ASSERT_EQ(a.Edges.size(), b.Edges.size());
  EXPECT_EQ(a.HoldsPruned, b.HoldsPruned);
  for (std::size_t v = 0; v < a.Nodes.size(); ++v) EXPECT_TRUE(same(a.Nodes[v], b.Nodes[v])) << v;
  for (std::size_t e = 0; e < a.Edges.size(); ++e) {
    const auto &p = a.Edges[e], &q = b.Edges[e];
    EXPECT_EQ(p.A, q.A);
    EXPECT_EQ(p.B, q.B);
    EXPECT_EQ(p.Alive, q.Alive);
    ASSERT_EQ(p.Samples.size(), q.Samples.size()) << "edge " << e;
    for (std::size_t k = 0; k < p.Samples.size(); ++k)
      EXPECT_TRUE(same(p.Samples[k], q.Samples[k])) << "edge " << e << " sample " << k;
  }
}

TEST(FromBitmapFitReferences, PruningWithBoundsMatchesMeasuringEveryDisc) {
  std::mt19937 random(20261222);
  std::size_t pruned = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const BitMask mask = RandomFigure(random, 40 + int(random() % 120));
    for (const Shape& shape : TraceShapes(mask, 0, 0, mask.Height)) {
      SkeletonGraph graph;
      if (!BuildSkeleton(ShapePolygons(shape), graph)) continue;
      // A tight, the usual and a loose tolerance: short and long removed branches.
      for (const double tolerance : {0.25, 0.75, 3.0}) {
        SCOPED_TRACE(tolerance);
        SkeletonGraph fast = graph, reference = graph;
        PruneSkeleton(fast, tolerance);
        detail::PruneSkeletonReference(reference, tolerance);
        ExpectSameGraph(fast, reference);
        for (const auto& e : reference.Edges) pruned += e.Alive ? 0 : 1;
      }
    }
  }
  EXPECT_GT(pruned, 1000u);  // the figures must have had branches to remove
}

}  // namespace
}  // namespace engraving::testing
