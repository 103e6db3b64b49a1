// The Voronoi diagram behind the skeleton: built with the converter's own circle events (a
// formula for a point and the segment it ends, long double before exact arithmetic), it has
// the vertices of the builder's own diagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "frombitmap/Outline.h"
#include "frombitmap/Polygon.h"
#include "frombitmap/Skeleton.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// Strokes of random widths and directions, some bent: the nearly opposite sides that make the
// builder's general formula fall back to exact arithmetic.
BitMask RandomStrokes(std::mt19937& random, int size, int strokes) {
  std::uniform_real_distribution<double> at(5, size - 5), width(1, 6), bend(-20, 20);
  struct Stroke {
    Point A, M, B;
    double HalfWidth;
  };
  std::vector<Stroke> all;
  for (int s = 0; s < strokes; ++s) {
    const Point a{at(random), at(random)}, b{at(random), at(random)};
    all.push_back(
        {a, {(a.X + b.X) / 2 + bend(random), (a.Y + b.Y) / 2 + bend(random)}, b, width(random)});
  }
  return Draw(size, size, [&](double x, double y) {
    for (const Stroke& s : all)
      if (SegmentDistance({x, y}, s.A, s.M) < s.HalfWidth ||
          SegmentDistance({x, y}, s.M, s.B) < s.HalfWidth)
        return true;
    return false;
  });
}

// How many vertices of A have no vertex of B within Apart in both coordinates, each vertex of B
// used once: the two builders may list vertices at the same place in different orders.
std::size_t Unmatched(std::vector<Point> a, std::vector<Point> b, double apart) {
  auto byX = [](Point p, Point q) { return p.X < q.X; };
  std::sort(b.begin(), b.end(), byX);
  std::vector<bool> used(b.size(), false);
  std::size_t unmatched = 0;
  for (const Point p : a) {
    auto it = std::lower_bound(b.begin(), b.end(), Point{p.X - apart, 0}, byX);
    bool found = false;
    for (; it != b.end() && it->X <= p.X + apart && !found; ++it) {
      const std::size_t i = std::size_t(it - b.begin());
      if (!used[i] && std::abs(it->Y - p.Y) <= apart) found = used[i] = true;
    }
    if (!found) ++unmatched;
  }
  return unmatched;
}

// Small pictures of few strokes, and larger ones of many, whose strokes meet at every angle.
struct StrokeSet {
  int Trials, MinSize, SizeRange, MinStrokes, StrokeRange;
};
constexpr StrokeSet StrokeSets[] = {{40, 60, 140, 2, 10}, {4, 300, 200, 20, 20}};

TEST(FromBitmapSkeleton, DiagramMatchesTheBuildersOwnOnRandomStrokes) {
  std::mt19937 random(20261221);
  for (const StrokeSet& set : StrokeSets) {
    SCOPED_TRACE(set.MinSize);
    std::size_t compared = 0;
    for (int trial = 0; trial < set.Trials; ++trial) {
      SCOPED_TRACE(trial);
      const int size = set.MinSize + int(random() % set.SizeRange);
      const BitMask picture =
          RandomStrokes(random, size, set.MinStrokes + int(random() % set.StrokeRange));
      for (const Shape& shape : TraceShapes(picture, 0, 0, size)) {
        if (shape.Pixels < 4) continue;
        const std::vector<IRing> rings = ShapePolygons(shape);
        const std::vector<Point> fast = detail::VoronoiVertices(rings, false);
        const std::vector<Point> reference = detail::VoronoiVertices(rings, true);
        ASSERT_EQ(fast.size(), reference.size());
        // Both are within the builder's tolerance of the exact vertex: 64 units in the last
        // place each, of coordinates below 2^17 integer units.
        EXPECT_EQ(Unmatched(fast, reference, 1e-8), 0u);
        compared += fast.size();
      }
    }
    EXPECT_GT(compared, 10000u);
  }
}

}  // namespace
}  // namespace engraving::testing
