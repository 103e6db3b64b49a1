// The Voronoi diagram behind the skeleton: built with the converter's own circle events (for a
// point and two segments, formulas along the segments' bisector; long double before exact
// arithmetic), it has the vertices of the builder's own diagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "frombitmap/Outline.h"
#include "frombitmap/Polygon.h"
#include "frombitmap/Skeleton.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// Strokes of random widths and directions, some bent: the nearly opposite sides that make the
// builder's general formula fall back to exact arithmetic. A tapered stroke narrows to a tenth
// of its width at its far end, so that its sides meet at small angles.
BitMask RandomStrokes(std::mt19937& random, int size, int strokes, bool tapered) {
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
  // The half-width at parameter T of piece K (0 or 1) of the stroke.
  auto halfWidth = [&](const Stroke& s, int k, double t) {
    return tapered ? s.HalfWidth * (1 - 0.9 * (k + t) / 2) : s.HalfWidth;
  };
  return Draw(size, size, [&](double x, double y) {
    for (const Stroke& s : all)
      if (SegmentDistance({x, y}, s.A, s.M) < halfWidth(s, 0, SegmentParameter({x, y}, s.A, s.M)) ||
          SegmentDistance({x, y}, s.M, s.B) < halfWidth(s, 1, SegmentParameter({x, y}, s.M, s.B)))
        return true;
    return false;
  });
}

// How many vertices of A have no vertex of B within Ulps units in the last place of each of
// its coordinates, each vertex of B used once: the two builders may list vertices at the same
// place in different orders.
std::size_t Unmatched(std::vector<Point> a, std::vector<Point> b, double ulps) {
  auto byX = [](Point p, Point q) { return p.X < q.X; };
  auto apart = [&](double v) {
    return ulps * std::numeric_limits<double>::epsilon() * std::abs(v);
  };
  std::sort(b.begin(), b.end(), byX);
  std::vector<bool> used(b.size(), false);
  std::size_t unmatched = 0;
  for (const Point p : a) {
    auto it = std::lower_bound(b.begin(), b.end(), Point{p.X - apart(p.X), 0}, byX);
    bool found = false;
    for (; it != b.end() && it->X <= p.X + apart(p.X) && !found; ++it) {
      const std::size_t i = std::size_t(it - b.begin());
      if (!used[i] && std::abs(it->Y - p.Y) <= apart(p.Y)) found = used[i] = true;
    }
    if (!found) ++unmatched;
  }
  return unmatched;
}

// Small pictures of few strokes, and larger ones of many, whose strokes meet at every angle;
// of even width and tapered.
struct StrokeSet {
  int Trials, MinSize, SizeRange, MinStrokes, StrokeRange;
  bool Tapered;
};
constexpr StrokeSet StrokeSets[] = {{40, 60, 140, 2, 10, false},
                                    {4, 300, 200, 20, 20, false},
                                    {40, 60, 140, 2, 10, true},
                                    {4, 300, 200, 20, 20, true}};

TEST(FromBitmapSkeleton, DiagramMatchesTheBuildersOwnOnRandomStrokes) {
  std::mt19937 random(20261221);
  for (const StrokeSet& set : StrokeSets) {
    SCOPED_TRACE(::testing::Message() << set.MinSize << (set.Tapered ? " tapered" : ""));
    std::size_t compared = 0;
    for (int trial = 0; trial < set.Trials; ++trial) {
      SCOPED_TRACE(trial);
      const int size = set.MinSize + int(random() % set.SizeRange);
      const BitMask picture = RandomStrokes(
          random, size, set.MinStrokes + int(random() % set.StrokeRange), set.Tapered);
      for (const Shape& shape : TraceShapes(picture, 0, 0, size)) {
        if (shape.Pixels < 4) continue;
        const std::vector<IRing> rings = ShapePolygons(shape);
        const std::vector<Point> fast = detail::VoronoiVertices(rings, false);
        const std::vector<Point> reference = detail::VoronoiVertices(rings, true);
        ASSERT_EQ(fast.size(), reference.size());
        // Both are within the builder's tolerance of the exact vertex, 64 units in the last
        // place each, and a rounding.
        EXPECT_EQ(Unmatched(fast, reference, 130), 0u);
        compared += fast.size();
      }
    }
    EXPECT_GT(compared, 10000u);
  }
}

}  // namespace
}  // namespace engraving::testing
