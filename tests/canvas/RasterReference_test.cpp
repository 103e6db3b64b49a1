// The rasteriser against slow per-pixel definitions of its conventions, on seeded random shapes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "canvas/RasterCanvas.h"
#include "tests/canvas/PixelGrid.h"

namespace engraving::testing {
namespace {

using namespace ::canvas;

using i64 = std::int64_t;
using u64 = std::uint64_t;
using i128 = __int128;
using u128 = unsigned __int128;

// Width and height differ, so an expectation or drawing that swaps x and y does not pass by
// symmetry.
constexpr int kW = 23;
constexpr int kH = 17;

i64 Abs(i64 v) { return v < 0 ? -v : v; }

// Coordinates near the bitmap, far from it, or anywhere in the 32-bit range.
class RandomShapes {
 public:
  explicit RandomShapes(u64 seed) : Rng_(seed) {}

  // Both ends are included. The span hi - lo + 1 must be positive and fit in 64 bits, because a
  // span of 0 would divide by zero; the widest one used here is 2^32.
  i64 Between(i64 lo, i64 hi) { return lo + i64(Rng_() % u64(hi - lo + 1)); }

  // Half of the draws lie within 4 of the bitmap's extent, a quarter within 3000 of zero, and a
  // quarter anywhere in 32 bits.
  std::int32_t Coord(int extent) {
    switch (Rng_() % 4) {
      case 0:
      case 1: return std::int32_t(Between(-4, extent + 4));
      case 2: return std::int32_t(Between(-3000, 3000));
      default: return std::int32_t(Between(INT32_MIN, INT32_MAX));
    }
  }
  Point Near() { return {std::int32_t(Between(-4, kW + 4)), std::int32_t(Between(-4, kH + 4))}; }
  // Each axis picks its range on its own, so a point can be near the bitmap in x and billions away
  // in y.
  Point Any() { return {Coord(kW), Coord(kH)}; }
  bool Chance(int percent) { return int(Rng_() % 100) < percent; }

  void Styles(RasterCanvas& cv) {
    cv.SetPenStyle(Chance(25) ? PenStyle::Clear : PenStyle::Solid);
    cv.SetBrushStyle(Chance(25) ? BrushStyle::Clear : BrushStyle::Solid);
  }

 private:
  std::mt19937_64 Rng_;
};

// Sides are 64-bit because R - L can reach 2^32 - 1, which a 32-bit int cannot hold. Sorting the
// corners also makes the box independent of the order in which two random points are evaluated as
// arguments.
struct Box {
  Box(Point a, Point b)
      : L(std::min(a.X, b.X)),
        T(std::min(a.Y, b.Y)),
        R(std::max(a.X, b.X)),
        B(std::max(a.Y, b.Y)) {}
  bool Degenerate() const { return L == R || T == B; }
  i64 L, T, R, B;
};

// The pixel's centre lies inside or on the ellipse inscribed in the box.
bool InEllipse(const Box& box, i64 x, i64 y) {
  if (box.Degenerate()) return false;
  const i64 w = box.R - box.L;
  const i64 h = box.B - box.T;
  // Doubling keeps the half-pixel centre and the box's centre in integers. For a box from 0 to 4
  // on both axes, pixel (0,0) has dx = dy = 3 and w = h = 4: lhs is 144 and whole - rest is 256 -
  // 144 = 112, so it is outside. Pixel (1,0) has dx = 1, lhs = 16, and is inside.
  const i64 dx = Abs(2 * x + 1 - (box.L + box.R));
  const i64 dy = Abs(2 * y + 1 - (box.T + box.B));
  // This must come before the products: with dy < h, rest is below whole, so the unsigned
  // subtraction at the end cannot wrap.
  if (dx >= w || dy >= h) return false;
  // (dx/w)² + (dy/h)² <= 1, multiplied out.
  u128 lhs = u128(u64(dx) * u64(h));
  lhs *= lhs;
  // w and h are each below 2^32, so their product fits 64 bits and its square fits 128.
  u128 whole = u128(u64(w) * u64(h));
  whole *= whole;
  u128 rest = u128(u64(dy) * u64(w));
  rest *= rest;
  // The inequality is written with a subtraction because lhs + rest could exceed 128 bits for the
  // largest boxes.
  return lhs <= whole - rest;
}

// A border pixel is inside and has at least one of its four side neighbours outside; diagonal
// neighbours do not count. Neighbours are tested against the ellipse, not the bitmap, so a pixel
// at the bitmap's edge is not a border pixel for that reason alone.
bool OnEllipseBorder(const Box& box, i64 x, i64 y) {
  return InEllipse(box, x, y) && !(InEllipse(box, x - 1, y) && InEllipse(box, x + 1, y) &&
                                   InEllipse(box, x, y - 1) && InEllipse(box, x, y + 1));
}

// The pixel is one that LineTo from a to b draws.
bool OnLine(Point a, Point b, i64 x, i64 y) {
  const i64 dx = i64{b.X} - a.X;
  const i64 dy = i64{b.Y} - a.Y;
  if (dx == 0 && dy == 0) return false;
  // An exact diagonal counts as x-major.
  const bool xMajor = Abs(dx) >= Abs(dy);
  const i64 n = xMajor ? Abs(dx) : Abs(dy);
  const i64 m = xMajor ? Abs(dy) : Abs(dx);
  const i64 majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const i64 minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const i64 i = ((xMajor ? x - a.X : y - a.Y)) * majorSign;
  // The start pixel belongs to the line, the end pixel does not.
  if (i < 0 || i >= n) return false;
  // This is i * m / n rounded to nearest, halves up. From (0,0) to (4,2), n = 4 and m = 2 give
  // offsets 0, 1, 1, 2. The sign is applied afterwards, so halves round away from the start, and
  // the reversed line can take different pixels. The 128-bit type is needed because 2 * i * m can
  // pass 2^64.
  const i64 offset = i64((i128(2) * i * m + n) / (i128(2) * n));
  return (xMajor ? y - a.Y : x - a.X) == minorSign * offset;
}

// Even-odd: count the edges crossing the pixel's row at or left of its centre.
bool InPolygon(const std::vector<Point>& points, i64 x, i64 y) {
  bool inside = false;
  for (std::size_t k = 0; k < points.size(); ++k) {
    Point top = points[k];
    Point bottom = points[(k + 1) % points.size()];
    if (top.Y == bottom.Y) continue;
    // Ordering the ends makes the height positive, so multiplying the crossing test by it keeps
    // the direction of the comparison.
    if (top.Y > bottom.Y) std::swap(top, bottom);
    // The row range is half-open, so a vertex where one edge ends and the next goes on downwards
    // is counted once, not twice.
    if (y < top.Y || y >= bottom.Y) continue;
    // The edge from (0,0) to (4,2) crosses row 1 at x = 2: for x = 2 the test is 4 <= 4 and
    // toggles, for x = 1 it is 4 <= 2 and does not.
    if (i128(y - top.Y) * (i64{bottom.X} - top.X) <= i128(x - top.X) * (i64{bottom.Y} - top.Y)) {
      inside = !inside;
    }
  }
  return inside;
}

std::string Describe(const std::vector<Point>& points) {
  std::string s;
  for (const Point& p : points) s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
  return s;
}

// The first pixel where the bitmap and the expectation differ, or "" when none does.
template <class Expect>
std::string FirstDifference(const Bitmap& bitmap, Expect expect) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Color want = expect(x, y);
      if (bitmap.Pixel(x, y) != want) {
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
               std::to_string(bitmap.Pixel(x, y)) + ", expected " + std::to_string(want);
      }
    }
  }
  return "";
}

TEST(RasterReference, EllipseFillAndBorder) {
  RandomShapes random(0xE11195E);
  for (int n = 0; n < 4000; ++n) {
    const Box box(random.Any(), random.Any());
    Bitmap b(kW, kH, kPaper);
    RasterCanvas cv(b);
    cv.SetPenColor(kPen);
    cv.SetBrushColor(kBrush);
    random.Styles(cv);
    // The bottom is passed before the top, so the corners reach Ellipse unsorted.
    cv.Ellipse(std::int32_t(box.L), std::int32_t(box.B), std::int32_t(box.R), std::int32_t(box.T));
    const bool pen = cv.GetPenStyle() == PenStyle::Solid;
    const bool brush = cv.GetBrushStyle() == BrushStyle::Solid;
    const std::string diff = FirstDifference(b, [&](int x, int y) {
      if (!InEllipse(box, x, y)) return kPaper;
      // The border is tested before the brush, so the pen covers the fill; with a clear pen the
      // border pixels take the brush instead.
      if (pen && OnEllipseBorder(box, x, y)) return kPen;
      return brush ? kBrush : kPaper;
    });
    ASSERT_EQ(diff, "") << "ellipse " << box.L << "," << box.T << " - " << box.R << "," << box.B
                        << " pen " << pen << " brush " << brush;
  }
}

TEST(RasterReference, PolygonEvenOddFillAndBorder) {
  RandomShapes random(0x9017);
  for (int n = 0; n < 4000; ++n) {
    // Two points are a valid case: the same edge is walked there and back, InPolygon toggles
    // twice, and only the pen can leave a mark.
    std::vector<Point> points(std::size_t(random.Between(2, 9)));
    // Mostly near points, so that edges cross the bitmap; some anywhere in the range.
    for (Point& p : points) p = random.Chance(70) ? random.Near() : random.Any();
    Bitmap b(kW, kH, kPaper);
    RasterCanvas cv(b);
    cv.SetPenColor(kPen);
    cv.SetBrushColor(kBrush);
    random.Styles(cv);
    cv.Polygon(points);
    const bool pen = cv.GetPenStyle() == PenStyle::Solid;
    const bool brush = cv.GetBrushStyle() == BrushStyle::Solid;
    const std::string diff = FirstDifference(b, [&](int x, int y) {
      if (pen) {
        for (std::size_t k = 0; k < points.size(); ++k) {
          // Edges are tested in drawing order, since OnLine depends on direction. The end pixel
          // that one edge leaves out is the start of the next, and the modulo closes the outline.
          if (OnLine(points[k], points[(k + 1) % points.size()], x, y)) return kPen;
        }
      }
      return brush && InPolygon(points, x, y) ? kBrush : kPaper;
    });
    ASSERT_EQ(diff, "") << "polygon " << Describe(points) << " pen " << pen << " brush " << brush;
  }
}

TEST(RasterReference, Lines) {
  RandomShapes random(0x11E5);
  for (int n = 0; n < 4000; ++n) {
    const Point a = random.Any();
    const Point c = random.Chance(50) ? random.Near() : random.Any();
    Bitmap b(kW, kH, kPaper);
    RasterCanvas cv(b);
    cv.SetPenColor(kPen);
    cv.MoveTo(a.X, a.Y);
    cv.LineTo(c.X, c.Y);
    const std::string diff =
        FirstDifference(b, [&](int x, int y) { return OnLine(a, c, x, y) ? kPen : kPaper; });
    ASSERT_EQ(diff, "") << "line " << Describe({a, c});
  }
}

// The angle of a direction on the screen, counter-clockwise from the right, in [0, 2π).
long double ScreenAngle(i64 dx, i64 dy) {
  if (dx == 0 && dy == 0) return 0;
  // Screen y grows downwards, hence the negated dy: straight up, (0,-1), gives π/2.
  long double a = std::atan2(-static_cast<long double>(dy), static_cast<long double>(dx));
  // Directions below the horizontal come out negative and move into (π, 2π). Straight left also
  // passes here: its negated zero dy makes atan2 return -π, which becomes π.
  if (a < 0) a += 2 * std::numbers::pi_v<long double>;
  return a;
}

TEST(RasterReference, ArcsAgainstAngles) {
  constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
  // Pixels this close to a ray could go either way in floating point; exact ties are on the ray.
  constexpr long double kTie = 1e-12L;
  RandomShapes random(0xA4C);
  for (int n = 0; n < 3000; ++n) {
    const Box box(random.Any(), random.Any());
    const Point p3 = random.Chance(50) ? random.Near() : random.Any();
    // Equal ray points are forced in a tenth of the rounds to exercise the whole-ellipse case.
    const Point p4 = random.Chance(10) ? p3 : random.Chance(50) ? random.Near() : random.Any();
    Bitmap b(kW, kH, kPaper);
    RasterCanvas cv(b);
    cv.SetPenColor(kPen);
    cv.Arc(std::int32_t(box.R), std::int32_t(box.T), std::int32_t(box.L), std::int32_t(box.B), p3.X,
           p3.Y, p4.X, p4.Y);
    // Doubled offsets from the box's centre.
    const i64 sx = box.L + box.R;
    const i64 sy = box.T + box.B;
    const i64 ux = 2 * i64{p3.X} - sx, uy = 2 * i64{p3.Y} - sy;
    const i64 vx = 2 * i64{p4.X} - sx, vy = 2 * i64{p4.Y} - sy;
    // Rays coincide when their cross product is zero and their dot product positive; a point at
    // the centre counts as pointing right, as in ScreenAngle. This is decided in integers because
    // rounded angles could not tell a full turn from an empty one.
    const bool sameRay = (ux == 0 && uy == 0 && vx == 0 && vy == 0) ||
                         (i128(ux) * vy == i128(uy) * vx && i128(ux) * vx + i128(uy) * vy > 0) ||
                         ((ux == 0 && uy == 0) && vy == 0 && vx > 0) ||
                         ((vx == 0 && vy == 0) && uy == 0 && ux > 0);
    const long double from = ScreenAngle(ux, uy);
    long double sweep = ScreenAngle(vx, vy) - from;
    // The sweep ends up in (0, 2π]: from 3π/2 to π/2 the difference -π becomes π.
    if (sweep <= 0) sweep += kTwoPi;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool drawn = b.Pixel(x, y) == kPen;
        if (!OnEllipseBorder(box, x, y)) {
          // Checked before any angle, so pen pixels off the border fail even near a ray.
          ASSERT_FALSE(drawn) << x << "," << y;
          continue;
        }
        if (sameRay) {
          ASSERT_TRUE(drawn) << x << "," << y;
          continue;
        }
        long double at = ScreenAngle(2 * i64{x} + 1 - sx, 2 * i64{y} + 1 - sy) - from;
        if (at < 0) at += kTwoPi;
        // The start ray needs two checks, as rounding can put a pixel on it just above 0 or just
        // below 2π.
        if (std::fabs(at) < kTie || std::fabs(at - sweep) < kTie || std::fabs(at - kTwoPi) < kTie) {
          continue;
        }
        ASSERT_EQ(drawn, at <= sweep) << "arc "
                                      << Describe({{std::int32_t(box.L), std::int32_t(box.T)},
                                                   {std::int32_t(box.R), std::int32_t(box.B)},
                                                   p3,
                                                   p4})
                                      << " at " << x << "," << y;
      }
    }
  }
}

// Drawing clipped must give the same pixels as drawing in full and cutting out the window.
TEST(RasterReference, ClippedDrawingIsAWindowOfTheFullDrawing) {
  // Near points go at most 4 beyond the small bitmap, so with this margin the shapes lie wholly
  // inside the large one.
  constexpr int kMargin = 20;
  RandomShapes random(0xC11F);
  for (int n = 0; n < 3000; ++n) {
    std::vector<Point> points(std::size_t(random.Between(1, 6)));
    for (Point& p : points) p = random.Near();
    const int kind = int(random.Between(0, 4));
    const bool pen = random.Chance(75);
    const bool brush = random.Chance(75);
    // All random choices are made before this lambda, so its two calls draw the same shape and
    // differ only by the shift.
    auto draw = [&](Bitmap& target, int shift) {
      RasterCanvas cv(target);
      cv.SetPenColor(kPen);
      cv.SetBrushColor(kBrush);
      cv.SetPenStyle(pen ? PenStyle::Solid : PenStyle::Clear);
      cv.SetBrushStyle(brush ? BrushStyle::Solid : BrushStyle::Clear);
      std::vector<Point> moved = points;
      for (Point& p : moved) p = {p.X + shift, p.Y + shift};
      const Point a = moved[0];
      // With a single point a, c and d coincide, which covers empty boxes and zero-length lines.
      const Point c = moved[moved.size() / 2];
      const Point d = moved.back();
      switch (kind) {
        case 0: cv.Rectangle(a.X, a.Y, c.X, c.Y); break;
        case 1: cv.Ellipse(a.X, a.Y, c.X, c.Y); break;
        case 2: cv.Polygon(moved); break;
        case 3:
          cv.MoveTo(a.X, a.Y);
          cv.LineTo(d.X, d.Y);
          break;
        default: cv.Arc(a.X, a.Y, c.X, c.Y, d.X, d.Y, a.X + 1, c.Y); break;
      }
    };
    Bitmap small(kW, kH, kPaper);
    draw(small, 0);
    Bitmap large(kW + 2 * kMargin, kH + 2 * kMargin, kPaper);
    draw(large, kMargin);
    const std::string diff =
        FirstDifference(small, [&](int x, int y) { return large.Pixel(x + kMargin, y + kMargin); });
    ASSERT_EQ(diff, "") << "kind " << kind << " points " << Describe(points);
  }
}

}  // namespace
}  // namespace engraving::testing
