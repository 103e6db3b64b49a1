// Outlines and polygons: rings along pixel edges, the diagonal rule, simplification and the
// checks that keep the Voronoi builder's input valid.
#include <gtest/gtest.h>

#include "frombitmap/Polygon.h"
#include "frombitmap/Skeleton.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

TEST(FromBitmapOutline, ShapesHolesOrientationAndModelCoordinates) {
  // A 4x4 square with a 2x2 hole, and a lone pixel, in a picture 10 rows high.
  BitMask m(10, 10);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) m.At(x, y) = !(x >= 2 && x < 4 && y >= 2 && y < 4);
  m.At(7, 7) = 1;
  const std::vector<Shape> shapes = TraceShapes(m, 0, 0, 10);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].Pixels, 12);
  ASSERT_EQ(shapes[0].Holes.size(), 1u);
  EXPECT_EQ(DoubleArea(shapes[0].Outer.Points), 2 * 16);
  EXPECT_EQ(DoubleArea(shapes[0].Holes[0].Points), -2 * 4);
  // Pixel (7, 7) is the unit square x 7..8, y (10 - 8)..(10 - 7).
  ASSERT_EQ(shapes[1].Outer.Points.size(), 4u);
  for (const IPoint& p : shapes[1].Outer.Points) {
    EXPECT_TRUE(p.X == 7 || p.X == 8);
    EXPECT_TRUE(p.Y == 2 || p.Y == 3);
  }
  // An offset places a mask cut from a larger picture.
  const std::vector<Shape> moved = TraceShapes(m, 5, 3, 20);
  EXPECT_EQ(moved[1].Outer.Points[0].X, shapes[1].Outer.Points[0].X + 5);
  EXPECT_EQ(moved[1].Outer.Points[0].Y, shapes[1].Outer.Points[0].Y + 10 - 3);
}

TEST(FromBitmapOutline, DiagonalNeighboursJoinAndTheirCornerIsAPinch) {
  BitMask m(4, 4);
  m.At(1, 1) = m.At(2, 2) = 1;
  const std::vector<Shape> shapes = TraceShapes(m, 0, 0, 4);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(shapes[0].Holes.empty());
  EXPECT_EQ(shapes[0].Outer.Points.size(), 8u);
  EXPECT_EQ(shapes[0].Outer.Pinches.size(), 2u);  // the shared corner, passed twice
  // The pinch touches itself, so the polygon set is opened there and still valid.
  bool simplified = true;
  const std::vector<IRing> rings = ShapePolygons(shapes[0], &simplified);
  EXPECT_TRUE(IsSimpleSet(rings));
  SkeletonGraph graph;
  EXPECT_TRUE(BuildSkeleton(rings, graph));
}

TEST(FromBitmapPolygon, ValidityCatchesCrossingsTouchingAndWrongOrientation) {
  const IRing square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const IRing hole{{20, 20}, {20, 80}, {80, 80}, {80, 20}};
  EXPECT_TRUE(IsSimpleSet({square, hole}));
  EXPECT_FALSE(IsSimpleSet({IRing(square.rbegin(), square.rend())}));      // clockwise outer
  EXPECT_FALSE(IsSimpleSet({square, IRing(hole.rbegin(), hole.rend())}));  // counter-clockwise hole
  EXPECT_FALSE(IsSimpleSet({{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}));   // bow tie
  EXPECT_FALSE(IsSimpleSet({square, {{0, 50}, {50, 80}, {50, 20}}}));      // hole touches outer
  EXPECT_FALSE(IsSimpleSet({{{0, 0}, {100, 0}, {50, 0}, {50, 50}}}));      // folds back
  EXPECT_FALSE(IsSimpleSet({{{0, 0}, {100, 0}}}));                         // too few vertices
}

TEST(FromBitmapPolygon, SimplifiedOutlinesFollowThePixels) {
  struct Case {
    const char* Name;
    std::function<bool(double, double)> Inside;
    std::size_t MaxVertices;
  };
  const std::vector<Case> cases{
      {"rectangle", [](double x, double y) { return x > 5 && x < 45 && y > 8 && y < 30; }, 4},
      {"slanted stroke",
       [](double x, double y) {
         return SegmentDistance({x, y}, {5, 10}, {45, 25}) < 3;
       },
       24},
      {"disc", [](double x, double y) { return std::hypot(x - 25, y - 20) < 15; }, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const BitMask m = Draw(50, 40, c.Inside);
    const std::vector<Shape> shapes = TraceShapes(m, 0, 0, 40);
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Point> poly = SimplifyRing(shapes[0].Outer);
    ASSERT_GE(poly.size(), 3u);
    EXPECT_LE(poly.size(), c.MaxVertices);
    // Every pixel corner of the outline lies near the polygon's boundary.
    for (const IPoint& p : shapes[0].Outer.Points) {
      double nearest = 1e9;
      for (std::size_t i = 0; i < poly.size(); ++i)
        nearest =
            std::min(nearest, SegmentDistance(ToPoint(p), poly[i], poly[(i + 1) % poly.size()]));
      EXPECT_LE(nearest, 0.75) << p.X << "," << p.Y;
    }
  }
}

TEST(FromBitmapPolygon, ThinSlantedStrokeIsAQuadrilateral) {
  // The ring's lowest corner is one step of the long stair along the bottom, not a corner of
  // the polygon: a search that keeps it as a vertex cuts the bottom edge in two.
  const BitMask m = Draw(100, 80, [](double x, double y) {
    return SegmentDistance({x, y}, {10, 15}, {90, 20}) < 1.5;
  });
  const std::vector<Shape> shapes = TraceShapes(m, 0, 0, 80);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(SimplifyRing(shapes[0].Outer).size(), 4u);
}

TEST(FromBitmapSkeleton, RectangleAxisRadiiAndOneCyclePerHole) {
  // A 40 x 20 rectangle: the axis runs at mid-height with radius 10.
  const IRing rect{{0, 0}, {40 * 256, 0}, {40 * 256, 20 * 256}, {0, 20 * 256}};
  SkeletonGraph g;
  ASSERT_TRUE(BuildSkeleton({rect}, g));
  double widest = 0;
  for (const Disc& d : g.Nodes) widest = std::max(widest, d.R);
  EXPECT_NEAR(widest, 10, 1e-6);
  for (const auto& e : g.Edges)
    for (const Disc& d : e.Samples) {
      EXPECT_GE(d.X, 0);
      EXPECT_LE(d.X, 40);
      EXPECT_NEAR(d.R, std::min({d.X, 40 - d.X, d.Y, 20 - d.Y}), 1e-6);
    }
  // A frame: outer 40 x 40, hole 20 x 20 in the middle; its skeleton is one loop plus spokes.
  const IRing outer{{0, 0}, {40 * 256, 0}, {40 * 256, 40 * 256}, {0, 40 * 256}};
  const IRing hole{
      {10 * 256, 10 * 256}, {10 * 256, 30 * 256}, {30 * 256, 30 * 256}, {30 * 256, 10 * 256}};
  SkeletonGraph frame;
  ASSERT_TRUE(BuildSkeleton({outer, hole}, frame));
  EXPECT_EQ(long(frame.Edges.size()) - long(frame.Nodes.size()) + 1, 1);
}

}  // namespace
}  // namespace engraving::testing
