// Outlines and polygons: rings along pixel edges, the diagonal rule, simplification and the
// checks that keep the Voronoi builder's input valid.
#include <gtest/gtest.h>

#include <random>

#include "frombitmap/Polygon.h"
#include "frombitmap/Skeleton.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

TEST(FromBitmapOutline, RunLabelsMatchThePixelByPixelLabels) {
  std::mt19937 random(20261223);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    // Sparse to dense noise: single pixels, diagonal chains, runs meeting corner to corner, and
    // the one-row and one-column masks where every run touches the border. Figure pixels of
    // any byte value, and in every other mask all 1, as the converter's own masks hold them.
    const int w = 1 + int(random() % 40), h = 1 + int(random() % 40);
    std::bernoulli_distribution ink(double(random() % 100) / 100);
    const bool ones = trial % 2 == 1;
    BitMask m(w, h);
    for (auto& b : m.Bits) b = ink(random) ? std::uint8_t(ones ? 1 : 1 + random() % 255) : 0;
    const RegionLabels fast = detail::LabelFigure(m);
    const RegionLabels reference = LabelRegions(
        w, h, true, [&](std::size_t i) { return m.Bits[i] != 0; },
        [](std::size_t, std::size_t) { return true; });
    EXPECT_EQ(fast.Of, reference.Of);
    EXPECT_EQ(fast.Count, reference.Count);
    EXPECT_EQ(fast.TouchesBorder, reference.TouchesBorder);
  }
}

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

// Grey levels that are each pixel's exact coverage (an anti-aliased drawing) place the polygon's
// edges between pixels: a square at several angles and sub-pixel offsets, its polygon against
// the square itself. The pixel corners alone place edges only to within half a pixel.
TEST(FromBitmapPolygon, GreyLevelsPlaceEdgesBetweenPixels) {
  struct Case {
    double Angle, OffsetX, OffsetY;
  };
  const Case cases[] = {{0.0, 0.3, 0.1}, {0.2, 0.0, 0.0}, {0.45, 0.25, 0.6}, {0.785, 0.1, 0.9}};
  constexpr int Size = 48, Samples = 16;  // samples per pixel side for the coverage
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    const Point centre{24 + c.OffsetX, 24 + c.OffsetY};
    const double cs = std::cos(c.Angle), sn = std::sin(c.Angle), half = 13.3;
    // Signed distance outside the square, in pixels (y down, as the picture is stored).
    auto outside = [&](double x, double y) {
      const double u = (x - centre.X) * cs + (y - centre.Y) * sn;
      const double v = -(x - centre.X) * sn + (y - centre.Y) * cs;
      return std::max(std::abs(u), std::abs(v)) - half;
    };
    GreyLevels levels;
    levels.Width = levels.Height = Size;
    levels.Level.resize(Size * Size);
    BitMask mask(Size, Size);
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        int in = 0;
        for (int j = 0; j < Samples; ++j)
          for (int i = 0; i < Samples; ++i)
            in += outside(x + (i + 0.5) / Samples, y + (j + 0.5) / Samples) < 0;
        const int level = int(std::lround(255.0 * (1 - double(in) / (Samples * Samples))));
        levels.Level[std::size_t(y) * Size + x] = std::uint8_t(level);
        mask.At(x, y) = level < levels.Threshold;
      }
    const std::vector<Shape> shapes = TraceShapes(mask, 0, 0, Size);
    ASSERT_EQ(shapes.size(), 1u);
    // The farthest polygon point from the square's outline, over points along every edge.
    auto farthest = [&](const std::vector<Point>& poly) {
      double worst = 0;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        for (int k = 0; k <= 8; ++k) {
          const double t = k / 8.0, x = a.X + t * (b.X - a.X), y = a.Y + t * (b.Y - a.Y);
          worst = std::max(worst, std::abs(outside(x, Size - y)));  // model y is up
        }
      }
      return worst;
    };
    const std::vector<Point> grey = SimplifyRing(shapes[0].Outer, &levels);
    const std::vector<Point> pixels = SimplifyRing(shapes[0].Outer);
    ASSERT_GE(grey.size(), 4u);
    EXPECT_LE(farthest(grey), 0.1);
    EXPECT_LE(farthest(grey), farthest(pixels));
  }
}

// A thin stroke ending just short of a wide slanted one leaves a notch too narrow for the
// simplified edges, which there give way to the pixel edges they stand for. The edges kept beside
// them must still follow the grey levels: one run from its far vertex to the pixel corner where
// the mended stretch begins leans off the stroke's side by up to a pixel and a half.
TEST(FromBitmapPolygon, EdgesBesideMendedOnesKeepToTheGreyOutline) {
  struct Case {
    double Angle, Gap, Offset;  // the wide stroke's slope, the notch's width, a sub-pixel shift
  };
  const Case cases[] = {{0.2, 0.7, 0.75}, {0.5, 1.2, 0.0}, {0.25, 0.7, 0.5}};
  constexpr int Width = 44, Height = 40, Samples = 8;
  constexpr double Wide = 7, Thin = 2.2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    // In picture coordinates (y down): the wide stroke, and the thin one rising towards the
    // middle of its lower side.
    const Point a{6, 26 + c.Offset}, b{34, 26 + c.Offset - 28 * std::tan(c.Angle)};
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    const Point down{-(b.Y - a.Y) / length, (b.X - a.X) / length};
    const double reach = Wide / 2 + Thin / 2 + c.Gap;
    const Point end{(a.X + b.X) / 2 + reach * down.X, (a.Y + b.Y) / 2 + reach * down.Y};
    const Point start{end.X + 1.8, end.Y + 6};
    auto outside = [&](double x, double y) {
      return std::min(SegmentDistance({x, y}, a, b) - Wide / 2,
                      SegmentDistance({x, y}, start, end) - Thin / 2);
    };
    GreyLevels levels;
    levels.Width = Width;
    levels.Height = Height;
    levels.Level.resize(Width * Height);
    BitMask mask(Width, Height);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        int in = 0;
        for (int j = 0; j < Samples; ++j)
          for (int i = 0; i < Samples; ++i)
            in += outside(x + (i + 0.5) / Samples, y + (j + 0.5) / Samples) < 0;
        const int level = int(std::lround(255.0 * (1 - double(in) / (Samples * Samples))));
        levels.Level[std::size_t(y) * Width + x] = std::uint8_t(level);
        mask.At(x, y) = level < levels.Threshold;
      }
    const std::vector<Shape> shapes = TraceShapes(mask, 0, 0, Height);
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<IRing> rings = ShapePolygons(shapes[0], nullptr, {}, &levels, true);
    ASSERT_TRUE(IsSimpleSet(rings));
    // The farthest point of the polygon's edges from the outline, away from the notch itself.
    double worst = 0;
    for (const IRing& ring : rings)
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const IPoint p = ring[i], q = ring[(i + 1) % ring.size()];
        for (int k = 0; k <= 16; ++k) {
          const double t = k / 16.0, x = (p.X + t * (q.X - p.X)) / Scale;
          const double y = Height - (p.Y + t * (q.Y - p.Y)) / Scale;
          if (std::hypot(x - end.X, y - end.Y) >= 4)
            worst = std::max(worst, std::abs(outside(x, y)));
        }
      }
    EXPECT_LE(worst, 0.75);
  }
}

// A two-level picture drawn exactly: a slanted side's staircase strays up to 0.71 pixel from its
// line on a diagonal, and a fixed bound of 0.6 cuts it into short edges that each follow a few
// steps of the stair; with `exact` the sides stay in fewer, longer pieces, which at 30 degrees
// lie half as far from the true square.
// Squares at several angles and offsets, their polygons against the square itself.
TEST(FromBitmapPolygon, ExactPolygonFollowsSlantedSidesCloser) {
  struct Case {
    double Angle, OffsetX, OffsetY;
    double MaxMeanOffset;  // along the axes and on the diagonal, the staircase's own quantisation
  };
  const Case cases[] = {{0.0, 0.3, 0.1, 0.26},
                        {0.2, 0.0, 0.0, 0.07},
                        {0.52, 0.25, 0.6, 0.07},
                        {0.785, 0.1, 0.9, 0.21}};
  constexpr int Size = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    const Point centre{40 + c.OffsetX, 40 + c.OffsetY};
    const double cs = std::cos(c.Angle), sn = std::sin(c.Angle), half = 25.3;
    // Signed distance outside the square, in pixels (y down, as the picture is stored).
    auto outside = [&](double x, double y) {
      const double u = (x - centre.X) * cs + (y - centre.Y) * sn;
      const double v = -(x - centre.X) * sn + (y - centre.Y) * cs;
      return std::max(std::abs(u), std::abs(v)) - half;
    };
    const BitMask m = Draw(Size, Size, [&](double x, double y) { return outside(x, y) < 0; });
    const std::vector<Shape> shapes = TraceShapes(m, 0, 0, Size);
    ASSERT_EQ(shapes.size(), 1u);
    // The mean distance of the polygon's boundary from the square's outline.
    auto meanOffset = [&](const std::vector<Point>& poly) {
      double sum = 0;
      int count = 0;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        const int steps = 1 + int(std::hypot(b.X - a.X, b.Y - a.Y) * 4);
        for (int k = 0; k < steps; ++k) {
          const double t = double(k) / steps, x = a.X + t * (b.X - a.X), y = a.Y + t * (b.Y - a.Y);
          sum += std::abs(outside(x, Size - y));  // model y is up
          ++count;
        }
      }
      return sum / count;
    };
    const std::vector<Point> exact = SimplifyRing(shapes[0].Outer, nullptr, true);
    const std::vector<Point> pixels = SimplifyRing(shapes[0].Outer);
    ASSERT_GE(exact.size(), 4u);
    EXPECT_LE(exact.size(), pixels.size());
    EXPECT_LE(meanOffset(exact), c.MaxMeanOffset);
  }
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
