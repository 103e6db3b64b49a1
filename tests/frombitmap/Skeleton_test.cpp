// The Voronoi diagram behind the skeleton: built with the converter's own circle events for a
// point and the segment it ends, it has the vertices of the builder's own diagram.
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

TEST(FromBitmapSkeleton, DiagramMatchesTheBuildersOwnOnRandomStrokes) {
  std::mt19937 random(20261221);
  std::size_t compared = 0;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int size = 60 + int(random() % 140);
    const BitMask picture = RandomStrokes(random, size, 2 + int(random() % 10));
    for (const Shape& shape : TraceShapes(picture, 0, 0, size)) {
      if (shape.Pixels < 4) continue;
      const std::vector<IRing> rings = ShapePolygons(shape);
      const std::vector<Point> fast = detail::VoronoiVertices(rings, false);
      const std::vector<Point> reference = detail::VoronoiVertices(rings, true);
      ASSERT_EQ(fast.size(), reference.size());
      for (std::size_t v = 0; v < fast.size(); ++v) {
        // Both are within the builder's tolerance of the exact vertex: 64 units in the last
        // place each, of coordinates below 2^17 integer units.
        const double apart =
            std::max(std::abs(fast[v].X - reference[v].X), std::abs(fast[v].Y - reference[v].Y));
        ASSERT_LE(apart, 1e-8) << "vertex " << v;
      }
      compared += fast.size();
    }
  }
  EXPECT_GT(compared, 10000u);
}

}  // namespace
}  // namespace engraving::testing
