// The anti-aliased canvas: exact coverage on hand-made cases, the slow 16 × 16 reference on
// seeded random figures, seamless groups, hostile coordinates, and its integer calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/RasterCanvas.h"

namespace engraving::testing {
namespace {

using namespace ::canvas;

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One filled primitive of a figure, as the test describes it.
struct Shape {
  std::vector<PointF> Polygon;  // used when not empty
  double Cx = 0, Cy = 0, Rx = 0, Ry = 0;
};
using Figure = std::vector<Shape>;

void Fill(AntialiasedCanvas& cv, const Shape& s) {
  if (!s.Polygon.empty()) {
    cv.PrecisePolygon(s.Polygon);
  } else {
    cv.PreciseEllipse(s.Cx, s.Cy, s.Rx, s.Ry);
  }
}

// A figure painted in black over white as one group; the coverage of pixel (x, y) is then
// (255 - red) / 255.
Bitmap PaintFigure(std::int32_t w, std::int32_t h, const Figure& figure,
                   AntialiasedCanvas::Sweep sweep = AntialiasedCanvas::Sweep::Runs) {
  Bitmap bitmap(w, h, kWhite);
  AntialiasedCanvas cv(bitmap, sweep);
  cv.SetBrushColor(kBlack);
  cv.BeginGroup();
  for (const Shape& s : figure) Fill(cv, s);
  cv.EndGroup();
  return bitmap;
}

double Coverage(const Bitmap& b, std::int32_t x, std::int32_t y) {
  return (255 - double(b.Pixel(x, y) & 0xFF)) / 255;
}

// The compositing rule of the contract, channel by channel.
Color Blended(Color fill, Color back, double coverage) {
  const auto a = std::uint32_t(std::lround(coverage * 255));
  Color out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t f = (fill >> shift) & 0xFF;
    const std::uint32_t b = (back >> shift) & 0xFF;
    out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// --- the slow reference: 16 × 16 samples per pixel, each tested against every primitive ---

bool Finite(const Shape& s) {
  for (const PointF& p : s.Polygon) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  }
  return std::isfinite(s.Cx) && std::isfinite(s.Cy) && std::isfinite(s.Rx) && std::isfinite(s.Ry);
}

// The nonzero rule by counting signed crossings to the right of (x, y), in extended precision
// so that huge coordinates neither overflow nor cancel.
bool InPolygon(const std::vector<PointF>& poly, long double x, long double y) {
  int winding = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const PointF& a = poly[i];
    const PointF& b = poly[(i + 1) % poly.size()];
    const bool down = a.Y <= y && y < b.Y;
    const bool up = b.Y <= y && y < a.Y;
    if (!down && !up) continue;
    // From the end nearer to the row, so that a far end costs no precision.
    const long double slope = ((long double)b.X - a.X) / ((long double)b.Y - a.Y);
    const long double cx =
        std::abs(y - a.Y) < std::abs(y - b.Y) ? a.X + (y - a.Y) * slope : b.X + (y - b.Y) * slope;
    if (cx > x) winding += down ? 1 : -1;
  }
  return winding != 0;
}

bool InShape(const Shape& s, long double x, long double y) {
  if (!Finite(s)) return false;
  if (!s.Polygon.empty()) return s.Polygon.size() >= 3 && InPolygon(s.Polygon, x, y);
  const long double rx = std::abs(s.Rx), ry = std::abs(s.Ry);
  if (rx == 0 || ry == 0) return false;
  const long double u = (x - s.Cx) / rx, v = (y - s.Cy) / ry;
  return u * u + v * v < 1;
}

bool InFigure(const Figure& f, long double x, long double y) {
  for (const Shape& s : f) {
    if (InShape(s, x, y)) return true;
  }
  return false;
}

double ReferenceCoverage(const Figure& f, std::int32_t px, std::int32_t py) {
  int inside = 0;
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      inside += InFigure(f, px + (i + 0.5L) / 16, py + (j + 0.5L) / 16);
    }
  }
  return inside / 256.0;
}

// --- hand-made cases with known coverage ---

std::vector<PointF> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

struct ExactCase {
  const char* Name;
  Figure Shapes;
  std::int32_t X, Y;  // the pixel checked
  double Coverage;
  bool Alone = true;  // every other pixel stays white
};

TEST(AntialiasedCanvas, KnownCoverageOfOnePixel) {
  const std::vector<ExactCase> cases = {
      {"unit square on the grid", {{Box(2, 1, 3, 2)}}, 2, 1, 1.0},
      {"left half", {{Box(2, 1, 2.5, 2)}}, 2, 1, 0.5},
      {"top half", {{Box(2, 1, 3, 1.5)}}, 2, 1, 0.5},
      {"a quarter in x", {{Box(2.25, 1, 2.5, 2)}}, 2, 1, 0.25},
      {"diagonal half", {{{{2, 1}, {3, 1}, {3, 2}}}}, 2, 1, 0.5},
      {"clockwise and counter-clockwise halves count once",
       {{Box(2, 1, 2.5, 2)}, {{{2, 1}, {2, 2}, {2.5, 2}, {2.5, 1}}}},
       2,
       1,
       0.5},
      {"two triangles meeting on the diagonal",
       {{{{2, 1}, {3, 1}, {3, 2}}}, {{{2, 1}, {3, 2}, {2, 2}}}},
       2,
       1,
       1.0},
      {"a disc around the pixel", {Shape{{}, 2.5, 1.5, 0.75, 0.75}}, 2, 1, 1.0, false},
      {"a wide ellipse through the pixel", {Shape{{}, 2.5, 1.5, 2, 0.7}}, 2, 1, 1.0, false},
      {"a tiny disc between the sample rows", {Shape{{}, 2.5, 1.5, 0.01, 0.01}}, 2, 1, 0.0},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bitmap b = PaintFigure(5, 4, c.Shapes);
    EXPECT_EQ(b.Pixel(c.X, c.Y), Blended(kBlack, kWhite, c.Coverage));
    for (std::int32_t y = 0; y < 4; ++y) {
      for (std::int32_t x = 0; x < 5; ++x) {
        if ((x != c.X || y != c.Y) && c.Alone) {
          EXPECT_EQ(b.Pixel(x, y), kWhite) << x << "," << y;
        }
      }
    }
  }
}

TEST(AntialiasedCanvas, SeparateFiguresLeaveTheSeamThatAGroupCloses) {
  Bitmap b(3, 3, kWhite);
  AntialiasedCanvas cv(b);
  cv.SetBrushColor(kBlack);
  const std::vector<PointF> upper = {{1, 1}, {2, 1}, {2, 2}};
  const std::vector<PointF> lower = {{1, 1}, {2, 2}, {1, 2}};
  cv.PrecisePolygon(upper);
  cv.PrecisePolygon(lower);
  EXPECT_NE(b.Pixel(1, 1), kBlack);
  EXPECT_EQ(b.Pixel(1, 1), Blended(kBlack, Blended(kBlack, kWhite, 0.5), 0.5));
}

TEST(AntialiasedCanvas, CompositesEachChannelByCoverage) {
  constexpr Color kFill = 0x336699;
  constexpr Color kBack = 0xCCAA01;
  Bitmap b(2, 1, kBack);
  AntialiasedCanvas cv(b);
  cv.SetBrushColor(kFill);
  cv.PrecisePolygon(Box(0, 0, 1.25, 1));
  EXPECT_EQ(b.Pixel(0, 0), kFill);
  EXPECT_EQ(b.Pixel(1, 0), Blended(kFill, kBack, 0.25));
}

// The exact area of pixel (x, y) inside a simple polygon: the polygon clipped to the pixel's
// four sides in turn, then measured.
double PixelArea(std::vector<PointF> p, std::int32_t x, std::int32_t y) {
  const auto clip = [&](auto inside, auto cut) {
    std::vector<PointF> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const PointF a = p[i], b = p[(i + 1) % p.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(cut(a, b));
    }
    p = out;
  };
  const auto atX = [](double side) {
    return [side](PointF a, PointF b) {
      return PointF{side, a.Y + (b.Y - a.Y) * (side - a.X) / (b.X - a.X)};
    };
  };
  const auto atY = [](double side) {
    return [side](PointF a, PointF b) {
      return PointF{a.X + (b.X - a.X) * (side - a.Y) / (b.Y - a.Y), side};
    };
  };
  clip([&](PointF q) { return q.X >= x; }, atX(x));
  clip([&](PointF q) { return q.X <= x + 1; }, atX(x + 1));
  clip([&](PointF q) { return q.Y >= y; }, atY(y));
  clip([&](PointF q) { return q.Y <= y + 1; }, atY(y + 1));
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PointF a = p[i], b = p[(i + 1) % p.size()];
    twice += a.X * b.Y - b.X * a.Y;
  }
  return std::abs(twice) / 2;
}

// Wide rows of edge pixels are composited several at a time: each pixel over its own background
// must still get the blend of its own exact area (within one level, the rounding of float sums),
// and the pixels around the figure must keep their colours.
TEST(AntialiasedCanvas, CompositesEveryPixelOfAWideFigureByItsOwnArea) {
  constexpr Color kFill = 0x2A7FD4;
  constexpr std::int32_t kW = 40, kH = 14;
  const auto back = [](std::int32_t x, std::int32_t y) {
    return Color((x * 0x0B1F37 + y * 0x25034D) & 0xFFFFFF);
  };
  struct Case {
    const char* Name;
    std::vector<PointF> Polygon;
  } cases[] = {
      {"a shallow wedge", {{1.3, 2.2}, {37.6, 5.7}, {2.1, 9.4}}},
      {"a band leaving through the right border",
       {{10.2, 1.1}, {45, 3.3}, {44, 11.6}, {12.7, 8.9}}},
      {"a slanted bar one or two pixels wide inside",
       {{2.3, 1.2}, {30.7, 12.6}, {34.9, 12.9}, {6.5, 1.5}}},
      {"a sliver of short pixel runs",
       {{3.4, 4.05}, {9.9, 4.6}, {17.2, 4.3}, {31.5, 6.2}, {8.1, 5.1}}},
      // Runs inside the first and last rows are partly covered, and painted once.
      {"a box whose top and bottom cut pixel rows",
       {{3.3, 2.25}, {36.6, 2.25}, {36.6, 11.6}, {3.3, 11.6}}},
      {"a box whose top and bottom cut pixel rows, leaving through the right border",
       {{5.5, 3.75}, {47, 3.75}, {47, 9.5}, {5.5, 9.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap b(kW, kH, kWhite);
    for (std::int32_t y = 0; y < kH; ++y)
      for (std::int32_t x = 0; x < kW; ++x) b.SetPixel(x, y, back(x, y));
    AntialiasedCanvas cv(b);
    cv.SetBrushColor(kFill);
    cv.PrecisePolygon(c.Polygon);
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        const Color want = Blended(kFill, back(x, y), PixelArea(c.Polygon, x, y));
        for (int shift = 0; shift < 24; shift += 8) {
          ASSERT_NEAR(int(b.Pixel(x, y) >> shift & 0xFF), int(want >> shift & 0xFF), 1)
              << "pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(AntialiasedCanvas, GroupPaintsOnceInTheBrushColourAtItsEnd) {
  Bitmap b(4, 2, kWhite);
  AntialiasedCanvas cv(b);
  cv.BeginGroup();
  cv.SetBrushColor(0x0000FF);
  cv.PrecisePolygon(Box(0, 0, 2, 2));
  EXPECT_EQ(b.Pixel(0, 0), kWhite) << "nothing is painted before the group ends";
  cv.SetBrushColor(0x00FF00);
  cv.PreciseEllipse(3, 1, 1, 1);
  cv.EndGroup();
  EXPECT_EQ(b.Pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(b.Pixel(1, 1), 0x00FF00u);

  Bitmap clear(2, 2, kWhite);
  AntialiasedCanvas cc(clear);
  cc.BeginGroup();
  cc.PrecisePolygon(Box(0, 0, 2, 2));
  cc.SetBrushStyle(BrushStyle::Clear);
  cc.EndGroup();
  EXPECT_EQ(clear, Bitmap(2, 2, kWhite)) << "a clear brush at the end paints nothing";
}

TEST(AntialiasedCanvas, PenLinesAndArcsUseThePen) {
  Bitmap b(6, 6, kWhite);
  AntialiasedCanvas cv(b);
  cv.SetPenColor(0x0000FF);
  cv.SetBrushColor(0x00FF00);
  cv.PreciseLine({0, 1.5}, {4, 1.5});
  for (std::int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(b.Pixel(x, 0), kWhite);
    EXPECT_EQ(b.Pixel(x, 1), x < 4 ? 0x0000FFu : kWhite) << x;
    EXPECT_EQ(b.Pixel(x, 2), kWhite);
  }
  // The upper half of a circle of radius 2 around (3, 4): from the ray to the right, counter-
  // clockwise on the screen, to the ray to the left. Its top lies on row 2, its bottom half is
  // not drawn.
  Bitmap arc(7, 7, kWhite);
  AntialiasedCanvas ca(arc);
  ca.SetPenColor(kBlack);
  ca.PreciseArc(3.5, 4.5, 2, 2, {6, 4.5}, {0, 4.5});
  EXPECT_GT(Coverage(arc, 3, 2), 0.9);
  EXPECT_EQ(arc.Pixel(3, 6), kWhite);
  EXPECT_EQ(arc.Pixel(3, 4), kWhite);
  ca.SetPenStyle(PenStyle::Clear);
  ca.PreciseArc(3.5, 4.5, 2, 2, {6, 4.5}, {6, 4.5});
  EXPECT_EQ(arc.Pixel(3, 6), kWhite) << "a clear pen draws nothing";
  ca.SetPenStyle(PenStyle::Solid);
  ca.PreciseArc(3.5, 4.5, 2, 2, {6, 4.5}, {6, 4.5});
  EXPECT_GT(Coverage(arc, 3, 6), 0.9) << "equal rays draw the whole ellipse";
}

// --- the reference on seeded random figures ---

class RandomFigures {
 public:
  explicit RandomFigures(std::uint64_t seed) : Rng_(seed) {}

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(Rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(Rng_); }

  // Mostly near the bitmap, sometimes far away or enormous, rarely not finite.
  double Coord(double extent) {
    switch (Int(0, 19)) {
      case 0: return Uniform(-1e6, 1e6);
      case 1: return Uniform(-1, 1) * 1e300;
      case 2: return Int(0, 1) ? kNaN : kInf;
      default: return Uniform(-3, extent + 3);
    }
  }

  // No edge has two far ends: where a line through two points 1e300 away crosses the bitmap
  // is known only to some 1e281 in extended precision, so it cannot be checked per pixel.
  Shape Polygon(double w, double h) {
    Shape s;
    const int n = Int(3, 9);
    bool lastFar = true;  // the first point is near, which also covers the closing edge
    for (int i = 0; i < n; ++i) {
      PointF p{Coord(w), Coord(h)};
      bool far = std::abs(p.X) > 1e100 || std::abs(p.Y) > 1e100;
      if (far && lastFar) p = {Uniform(-3, w + 3), Uniform(-3, h + 3)}, far = false;
      lastFar = far;
      s.Polygon.push_back(p);
    }
    return s;
  }

  // Radii from far below a pixel to far beyond the bitmap; huge discs are placed so that their
  // edge may pass through it.
  Shape Disc(double w, double h) {
    Shape s;
    const double r = std::pow(10.0, Uniform(-2, 1.5));
    s.Cx = Uniform(-3, w + 3);
    s.Cy = Uniform(-3, h + 3);
    s.Rx = s.Ry = Int(0, 3) ? r : -r;
    if (Int(0, 4) == 0) s.Ry = r * Uniform(0.2, 3);
    if (Int(0, 9) == 0) {
      const double big = std::pow(10.0, Uniform(3, 9));
      s.Rx = s.Ry = big;
      s.Cy = h / 2 - big - Uniform(-h, 0);
    }
    if (Int(0, 29) == 0) s.Cx = kNaN;
    return s;
  }

  // A few polygons and discs, some nested in others.
  Figure Make(double w, double h) {
    Figure f;
    const int n = Int(1, 7);
    for (int i = 0; i < n; ++i) {
      if (Int(0, 1)) {
        f.push_back(Polygon(w, h));
      } else {
        f.push_back(Disc(w, h));
        if (Int(0, 3) == 0) {
          Shape inner = f.back();
          inner.Rx *= 0.5;
          inner.Ry *= 0.5;
          f.push_back(inner);
        }
      }
    }
    return f;
  }

 private:
  std::mt19937_64 Rng_;
};

// Paints the seeded figures of one source by a sweep and compares every pixel with the 16 × 16
// reference: each within 0.1, and the mean over at least minEdgePixels edge pixels within 0.01.
void ExpectMatchesTheSampledReference(const std::function<Figure(std::uint64_t)>& make,
                                      std::uint64_t seeds, AntialiasedCanvas::Sweep sweep,
                                      int minEdgePixels) {
  constexpr std::int32_t kW = 24, kH = 18;
  double edgeError = 0;
  int edgePixels = 0;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    const Figure figure = make(seed);
    const Bitmap b = PaintFigure(kW, kH, figure, sweep);
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        const double want = ReferenceCoverage(figure, x, y);
        const double got = Coverage(b, x, y);
        ASSERT_NEAR(got, want, 0.1) << "seed " << seed << " pixel " << x << "," << y;
        if (want > 0 && want < 1) {
          edgeError += std::abs(got - want);
          ++edgePixels;
        }
      }
    }
  }
  ASSERT_GT(edgePixels, minEdgePixels);
  EXPECT_LT(edgeError / edgePixels, 0.01) << "over " << edgePixels << " edge pixels";
}

TEST(AntialiasedCanvas, MatchesTheSampledReferenceOnRandomFigures) {
  ExpectMatchesTheSampledReference(
      [](std::uint64_t seed) { return RandomFigures(seed).Make(24, 18); }, 150,
      AntialiasedCanvas::Sweep::Runs, 1000);
}

// --- no seam inside a group ---

// A chain of discs along a wavy path with the quadrilaterals between their outer tangent points,
// as the renderer draws a fat curve: everything meets along shared edges or overlaps.
Figure FatChain(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<> u(0, 1);
  Figure f;
  const int n = 6 + int(rng() % 6);
  double prevX = 0, prevY = 0, prevR = 0;
  for (int i = 0; i < n; ++i) {
    const double x = 8 + i * (44.0 / n) + u(rng);
    const double y = 20 + 8 * std::sin(i * 0.9 + u(rng)) + u(rng);
    const double r = 3 + 5 * u(rng);
    f.push_back(Shape{{}, x, y, r, r});
    if (i > 0) {
      // Outer tangents of two circles: the unit normal n with n · (c1 - c0) = r0 - r1.
      const double dx = x - prevX, dy = y - prevY, d = std::hypot(dx, dy);
      const double c = (prevR - r) / d, s = std::sqrt(std::max(0.0, 1 - c * c));
      const double ux = dx / d, uy = dy / d;
      const double n1x = c * ux - s * uy, n1y = c * uy + s * ux;
      const double n2x = c * ux + s * uy, n2y = c * uy - s * ux;
      f.push_back(Shape{{{prevX + prevR * n1x, prevY + prevR * n1y},
                         {x + r * n1x, y + r * n1y},
                         {x + r * n2x, y + r * n2y},
                         {prevX + prevR * n2x, prevY + prevR * n2y}}});
    }
    prevX = x, prevY = y, prevR = r;
  }
  // Two triangles sharing an edge, crossing the chain.
  f.push_back(Shape{{{10, 10}, {40, 12}, {30, 30}}});
  f.push_back(Shape{{{10, 10}, {30, 30}, {12, 34}}});
  return f;
}

// True when every point within one pixel of pixel (x, y) lies in the figure.
bool Deep(const Figure& f, std::int32_t x, std::int32_t y) {
  for (int j = 0; j <= 12; ++j) {
    for (int i = 0; i <= 12; ++i) {
      if (!InFigure(f, x - 1 + i / 4.0L, y - 1 + j / 4.0L)) return false;
    }
  }
  return true;
}

TEST(AntialiasedCanvas, NoSeamInsideAGroup) {
  constexpr Color kFill = 0x2060A0;
  constexpr Color kBack = 0xF0E0D0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const Figure f = FatChain(seed);
    Bitmap b(64, 44, kBack);
    AntialiasedCanvas cv(b);
    cv.SetBrushColor(kFill);
    cv.BeginGroup();
    for (const Shape& s : f) Fill(cv, s);
    cv.EndGroup();
    int deep = 0;
    for (std::int32_t y = 0; y < b.Height(); ++y) {
      for (std::int32_t x = 0; x < b.Width(); ++x) {
        if (!Deep(f, x, y)) continue;
        ++deep;
        ASSERT_EQ(b.Pixel(x, y), kFill) << "seed " << seed << " pixel " << x << "," << y;
      }
    }
    EXPECT_GT(deep, 200) << "seed " << seed;
  }
}

// --- the fast sweep against the plain one ---

// A fat chain scaled and moved so that its joints, tangents and crossings fall anywhere in
// the pixels, from thin strokes to discs many pixels wide.
Figure ScaledChain(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<> u(0, 1);
  const double k = 0.2 + 1.5 * u(rng), dx = 8 * u(rng) - 4, dy = 8 * u(rng) - 4;
  Figure f = FatChain(seed);
  for (Shape& s : f) {
    for (PointF& p : s.Polygon) p = {p.X * k + dx, p.Y * k + dy};
    s.Cx = s.Cx * k + dx, s.Cy = s.Cy * k + dy, s.Rx *= k, s.Ry *= k;
  }
  return f;
}

// Polygons with one chain down the screen and one up, which the span sweep takes: the chains
// wander left and right and may cross each other, either orientation, some reaching past the
// bitmap or 1e300 away; with discs and ellipses, some nested, some huge.
Figure MonotoneFigure(std::uint64_t seed) {
  RandomFigures random(seed);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<> u(0, 1);
  Figure f;
  const int n = 1 + int(rng() % 5);
  for (int i = 0; i < n; ++i) {
    if (rng() % 3 == 0) {
      f.push_back(random.Disc(24, 18));
      continue;
    }
    const double top = -4 + 20 * u(rng), bottom = top + 0.05 + 16 * u(rng) * u(rng);
    const double x = -4 + 32 * u(rng), spread = 12 * u(rng);
    const auto side = [&](bool down) {
      std::vector<double> ys;
      for (int k = int(rng() % 6); k > 0; --k) ys.push_back(top + (bottom - top) * u(rng));
      std::sort(ys.begin(), ys.end());
      if (!down) std::reverse(ys.begin(), ys.end());
      std::vector<PointF> points;
      for (double y : ys) points.push_back({x + spread * (u(rng) - 0.5), y});
      return points;
    };
    Shape s;
    s.Polygon.push_back({x + spread * (u(rng) - 0.5), top});
    for (const PointF& p : side(true)) s.Polygon.push_back(p);
    s.Polygon.push_back({x + spread * (u(rng) - 0.5), bottom});
    for (const PointF& p : side(false)) s.Polygon.push_back(p);
    if (rng() % 8 == 0) s.Polygon[1 + rng() % (s.Polygon.size() - 1)].X = 1e300;
    if (rng() % 2) std::reverse(s.Polygon.begin(), s.Polygon.end());
    f.push_back(s);
  }
  return f;
}

// The span sweep on the figures it is for; on fat chains it is compared with the plain sweep.
TEST(AntialiasedCanvas, SpansMatchTheSampledReferenceOnMonotoneFigures) {
  ExpectMatchesTheSampledReference(MonotoneFigure, 150, AntialiasedCanvas::Sweep::Spans, 1000);
}

// Seeded figures of one source, painted by a sweep and by the sweep of every row.
struct SweepSource {
  const char* Name;
  std::function<Figure(std::uint64_t)> Make;
  std::int32_t W, H;
};

// Both sweeps take the same samples; only the order of float sums differs, so no channel may
// differ by more than one step.
void ExpectSweepMatchesEveryRow(AntialiasedCanvas::Sweep sweep,
                                const std::vector<SweepSource>& sources) {
  for (const SweepSource& source : sources) {
    SCOPED_TRACE(source.Name);
    int differing = 0;
    for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
      const Figure f = source.Make(seed);
      const Bitmap fast = PaintFigure(source.W, source.H, f, sweep);
      const Bitmap plain = PaintFigure(source.W, source.H, f, AntialiasedCanvas::Sweep::EveryRow);
      for (std::int32_t y = 0; y < source.H; ++y) {
        for (std::int32_t x = 0; x < source.W; ++x) {
          const int a = int(fast.Pixel(x, y) & 0xFF), b = int(plain.Pixel(x, y) & 0xFF);
          ASSERT_LE(std::abs(a - b), 1) << "seed " << seed << " pixel " << x << "," << y;
          differing += a != b;
        }
      }
    }
    EXPECT_LT(differing, 500) << "pixels one step apart";
  }
}

Figure SmallRandomFigures(std::uint64_t seed) { return RandomFigures(seed).Make(24, 18); }

TEST(AntialiasedCanvas, SpansMatchTheSweepOfEveryRow) {
  ExpectSweepMatchesEveryRow(AntialiasedCanvas::Sweep::Spans,
                             {{"monotone polygons and discs", MonotoneFigure, 24, 18},
                              {"fat chains", ScaledChain, 64, 44},
                              {"random figures", SmallRandomFigures, 24, 18}});
}

TEST(AntialiasedCanvas, RunsMatchTheSweepOfEveryRow) {
  ExpectSweepMatchesEveryRow(
      AntialiasedCanvas::Sweep::Runs,
      {{"random figures", SmallRandomFigures, 24, 18}, {"fat chains", ScaledChain, 64, 44}});
}

// --- one polygon alone, by its exact area ---

// Lone polygons of every kind the exact-area sweep must judge: simple ones, stars and loops that
// wind twice (where 0 meets 2 inside a pixel), figure eights (+1 beside -1), axis-aligned boxes
// (horizontal edges), thin slivers, and the random polygons with far and hostile points.
Figure LonePolygon(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<> u(0, 1);
  const double cx = 2 + 20 * u(rng), cy = 2 + 14 * u(rng), r = 0.3 + 9 * u(rng) * u(rng);
  const double turn = 2 * std::numbers::pi * u(rng);
  const auto around = [&](int n, int laps, double wobble) {
    std::vector<PointF> p;
    for (int i = 0; i < n; ++i) {
      const double a = turn + 2 * std::numbers::pi * laps * i / n;
      const double k = 1 + wobble * (u(rng) - 0.5);
      p.push_back({cx + r * k * std::cos(a), cy + r * k * std::sin(a)});
    }
    return p;
  };
  Shape s;
  switch (seed % 6) {
    case 0: s.Polygon = around(3 + int(rng() % 20), 1, 0.6); break;
    case 1: s.Polygon = around(5 + 2 * int(rng() % 4), 2, 0.2); break;  // a star: winds twice
    case 2: s.Polygon = around(12 + int(rng() % 20), 2, 0.5); break;    // a loop around twice
    case 3: {  // a figure eight: its lobes wind +1 and -1
      for (int i = 0; i < 24; ++i) {
        const double a = 2 * std::numbers::pi * i / 24;
        s.Polygon.push_back({cx + r * std::sin(a), cy + r * std::sin(a) * std::cos(a) * u(rng)});
      }
      break;
    }
    case 4: {  // boxes on and off the grid, and a sliver
      const double x = std::floor(cx) + (rng() % 2 ? 0 : u(rng)), y = std::floor(cy);
      s.Polygon = rng() % 2 ? Box(x, y, x + r, y + r / 2)
                            : std::vector<PointF>{{x, y}, {x + r, y + 0.05}, {x + 2 * r, y}};
      break;
    }
    default: return {RandomFigures(seed).Polygon(24, 18)};
  }
  return {s};
}

TEST(AntialiasedCanvas, ExactAreaOfALonePolygonMatchesTheSampledReference) {
  ExpectMatchesTheSampledReference(LonePolygon, 300, AntialiasedCanvas::Sweep::Cells, 1500);
}

// Pixels where the sum of winding numbers is not the nonzero area: the sweep must sample them.
// Each case is a pixel whose exact nonzero coverage is known.
TEST(AntialiasedCanvas, ExactAreaSamplesWhereWindingNumbersMix) {
  struct Case {
    const char* Name;
    std::vector<PointF> Polygon;
    std::int32_t X, Y;
    double Coverage;
  } cases[] = {
      // The left half of pixel (2, 1) twice over, the right half not at all: the sum is 1.
      {"a half pixel wound twice",
       {{2, 1}, {2.5, 1}, {2.5, 2}, {2, 2}, {2, 1}, {2.5, 1}, {2.5, 2}, {2, 2}},
       2,
       1,
       0.5},
      // A left half +1 and a right half -1: the sum is 0.
      {"halves of opposite windings",
       {{2, 1}, {2.5, 1}, {2.5, 2}, {3, 2}, {3, 1}, {2.5, 1}, {2.5, 2}, {2, 2}},
       2,
       1,
       1.0},
      // A star's inner pentagon winds twice; a pixel around a point of the pentagon holds 0 and 2.
      {"an inner corner of a star", {{12, 2}, {15.5, 13}, {6, 6}, {18, 6}, {8.5, 13}}, 10, 6, -1},
      // One chain down and one up that cross inside pixel (9, 5): +1 on one side, -1 on the other.
      {"two chains crossing", {{6.5, 1}, {10.5, 5}, {2.5, 9}, {10.5, 7}}, 9, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Figure figure = {Shape{c.Polygon}};
    const Bitmap b = PaintFigure(24, 18, figure, AntialiasedCanvas::Sweep::Cells);
    const double want = c.Coverage >= 0 ? c.Coverage : ReferenceCoverage(figure, c.X, c.Y);
    EXPECT_NEAR(Coverage(b, c.X, c.Y), want, 1.0 / 32);
  }
}

// A figure moved by whole pixels gives the same pixels, moved: whether an edge is horizontal
// (and its row sampled) must not hang on a rounding error that the move adds or takes away.
TEST(AntialiasedCanvas, ExactAreaIsTheSameForAFigureMovedByWholePixels) {
  std::vector<PointF> octagon;
  for (int i = 0; i < 8; ++i) {
    const double a = std::numbers::pi * (i + 0.5) / 4;
    octagon.push_back({12 + 6.4 * std::cos(a), 10.37 + 6.4 * std::sin(a)});
  }
  // Its lowest chord tilts by a few units in the last place, as two touch points computed
  // apart do; moved down the picture, the two ends round to one y.
  octagon[1].Y = octagon[2].Y + 3e-15;
  struct Case {
    const char* Name;
    std::vector<PointF> Polygon;
  } cases[] = {
      {"a box whose bottom falls by a rounding error",
       {{2.25, 1.5}, {9.75, 1.5}, {9.75, 6.3}, {2.25, std::nextafter(6.3, 7.0)}}},
      {"an octagon whose lowest chord tilts by a rounding error", octagon},
      {"a box with flat edges", Box(3.2, 2.6, 11.7, 8.1)},
  };
  constexpr std::int32_t kSize = 64, kMove = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<PointF> moved = c.Polygon;
    for (PointF& p : moved) p = {p.X + kMove, p.Y + kMove};
    const Bitmap here =
        PaintFigure(kSize, kSize, {Shape{c.Polygon}}, AntialiasedCanvas::Sweep::Cells);
    const Bitmap there = PaintFigure(kSize, kSize, {Shape{moved}}, AntialiasedCanvas::Sweep::Cells);
    for (std::int32_t y = 0; y < kSize - kMove; ++y)
      for (std::int32_t x = 0; x < kSize - kMove; ++x)
        ASSERT_EQ(here.Pixel(x, y), there.Pixel(x + kMove, y + kMove)) << "pixel " << x << "," << y;
  }
}

// Where the bitmap's edge cuts a figure must not change the pixels that are still seen: a view
// scrolled by whole pixels keeps the pixels it has and paints only the strip that came in, so a
// figure painted partly outside must match the same figure painted whole, moved. (Figures that
// reach hundreds of pixels off the bitmap are clipped instead; they are left out here.)
TEST(AntialiasedCanvas, ExactAreaIsTheSameForAFigureMovedPartlyOutOfTheBitmap) {
  constexpr std::int32_t kWidth = 24, kHeight = 18, kMargin = 20;
  struct Move {
    const char* Name;
    int Dx, Dy;
  } moves[] = {{"out on the left", -9, 0},
               {"out on the right", 9, 0},
               {"out at the top", 0, -7},
               {"out at the bottom", 0, 7},
               {"out at a corner", -5, 4}};
  const auto moved = [](Figure f, int dx, int dy) {
    for (Shape& s : f)
      for (PointF& p : s.Polygon) p = {p.X + dx, p.Y + dy};
    return f;
  };
  const auto near = [](const Figure& f) {
    return std::all_of(f[0].Polygon.begin(), f[0].Polygon.end(),
                       [](PointF p) { return std::abs(p.X) < 200 && std::abs(p.Y) < 200; });
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.Name);
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
      SCOPED_TRACE(seed);
      const Figure figure = LonePolygon(seed);
      if (!near(figure)) continue;
      const Bitmap whole =
          PaintFigure(kWidth + 2 * kMargin, kHeight + 2 * kMargin, moved(figure, kMargin, kMargin),
                      AntialiasedCanvas::Sweep::Cells);
      const Bitmap cut =
          PaintFigure(kWidth, kHeight, moved(figure, m.Dx, m.Dy), AntialiasedCanvas::Sweep::Cells);
      for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
          const std::int32_t wx = x - m.Dx + kMargin, wy = y - m.Dy + kMargin;
          if (wx < 0 || wy < 0 || wx >= whole.Width() || wy >= whole.Height()) continue;
          ASSERT_EQ(cut.Pixel(x, y), whole.Pixel(wx, wy)) << "pixel " << x << "," << y;
        }
    }
  }
}

// The canvas asks for outlines only where it fills a lone polygon by its area.
TEST(AntialiasedCanvas, TakesOutlinesOnlyWithTheExactAreaSweep) {
  Bitmap b(4, 4, kWhite);
  EXPECT_TRUE(AntialiasedCanvas(b).TakesOutlines());
  for (auto sweep : {AntialiasedCanvas::Sweep::Spans, AntialiasedCanvas::Sweep::Runs,
                     AntialiasedCanvas::Sweep::EveryRow})
    EXPECT_FALSE(AntialiasedCanvas(b, sweep).TakesOutlines());
}

// An edge from the bitmap to a point 1e298 away rises by less than a double's step in y before
// it leaves through the right border, so it jumps across the row, here through a disc, between
// two sample rows. A run that took the jump for a vertex of a straight chain swept the disc's
// side in the wrong order.
TEST(AntialiasedCanvas, FlatEdgeJumpingAcrossADiscEndsARun) {
  const Figure f = {
      Shape{{{0.25, 14.4}, {5.96e298, 3.3}, {-2.13, 4.61335}, {3.64, 8.94}, {19, 16.5}}},
      Shape{{}, 20.54, 4.29, 3.15, 3.15},
  };
  const Bitmap fast = PaintFigure(24, 18, f, AntialiasedCanvas::Sweep::Runs);
  const Bitmap plain = PaintFigure(24, 18, f, AntialiasedCanvas::Sweep::EveryRow);
  for (std::int32_t y = 0; y < 18; ++y) {
    for (std::int32_t x = 0; x < 24; ++x) {
      const int a = int(fast.Pixel(x, y) & 0xFF), b = int(plain.Pixel(x, y) & 0xFF);
      EXPECT_LE(std::abs(a - b), 1) << x << "," << y;
    }
  }
}

// --- hostile input ---

struct HostileCase {
  const char* Name;
  std::function<void(AntialiasedCanvas&)> Draw;
  double Coverage;  // of every pixel
};

TEST(AntialiasedCanvas, HostileCoordinatesClipAndFinish) {
  const double big = 1e300;
  const double max = std::numeric_limits<double>::max();
  const std::vector<HostileCase> cases = {
      {"a disc of radius 1e300 around the bitmap",
       [](AntialiasedCanvas& cv) { cv.PreciseEllipse(4, 4, 1e300, 1e300); }, 1},
      {"a disc of the largest radius",
       [=](AntialiasedCanvas& cv) { cv.PreciseEllipse(4, 4, max, max); }, 1},
      {"a square of the largest coordinates",
       [=](AntialiasedCanvas& cv) {
         const std::vector<PointF> p = Box(-max, -max, max, max);
         cv.PrecisePolygon(p);
       },
       1},
      {"a triangle whose far corners are 1e300 away",
       [=](AntialiasedCanvas& cv) {
         const std::vector<PointF> p = {{-big, -big}, {big, -big}, {0, big}};
         cv.PrecisePolygon(p);
       },
       1},
      {"a polygon with a NaN",
       [](AntialiasedCanvas& cv) {
         const std::vector<PointF> p = {{0, 0}, {8, 0}, {kNaN, 8}, {0, 8}};
         cv.PrecisePolygon(p);
       },
       0},
      {"an infinite radius", [](AntialiasedCanvas& cv) { cv.PreciseEllipse(4, 4, kInf, 4); }, 0},
      {"a NaN centre", [](AntialiasedCanvas& cv) { cv.PreciseEllipse(kNaN, 4, 9, 9); }, 0},
      {"zero radius", [](AntialiasedCanvas& cv) { cv.PreciseEllipse(4, 4, 0, 9); }, 0},
      {"a huge arc and lines",
       [=](AntialiasedCanvas& cv) {
         cv.PreciseArc(4, 4, big, big, {0, 0}, {0, 0});
         cv.PreciseArc(-big, 4, big / 2, 1e-300, {0, 0}, {1, 1});
         cv.PreciseLine({-big, -big}, {kInf, 3});
         cv.PreciseLine({-max, 9.5}, {max, 9.5});
       },
       0},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap b(8, 8, kWhite);
    AntialiasedCanvas cv(b);
    cv.SetBrushColor(kBlack);
    cv.SetPenColor(kBlack);
    c.Draw(cv);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(b.Pixel(x, y), Blended(kBlack, kWhite, c.Coverage)) << x << "," << y;
      }
    }
  }
}

// An edge from (3, 2.5) to 1e300 to the right leaves the bitmap at once: its cut with the
// right border lies within 1e-299 of its near end, which once rounded away and let the clipped
// edge run slanted across rows 1 and 2. The triangle covers x >= 3 for 2.5 <= y < 3.5.
TEST(AntialiasedCanvas, NearlyHorizontalEdgeToAFarPointStaysOutside) {
  const std::vector<PointF> p = {{3, 2.5}, {1e300, 1.5}, {3, 3.5}};
  const Bitmap b = PaintFigure(8, 5, {Shape{p}});
  for (std::int32_t x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(b.Pixel(x, 1), kWhite);
    EXPECT_EQ(b.Pixel(x, 2), Blended(kBlack, kWhite, x < 3 ? 0 : 0.5));
    EXPECT_EQ(b.Pixel(x, 3), Blended(kBlack, kWhite, x < 3 ? 0 : 0.5));
    EXPECT_EQ(b.Pixel(x, 4), kWhite);
  }
}

TEST(AntialiasedCanvas, ManyPolygonPointsFarAwayAreBounded) {
  // A star of 20000 points spread over ±1e200 crossing the bitmap: work is bounded by the
  // edges times the rows, and the result is some coverage without a crash.
  std::vector<PointF> star;
  for (int i = 0; i < 20000; ++i) {
    const double a = i * 2 * std::numbers::pi * 7 / 20000;
    const double r = i % 2 ? 1e200 : 3;
    star.push_back({4 + r * std::cos(a), 4 + r * std::sin(a)});
  }
  Bitmap b(8, 8, kWhite);
  AntialiasedCanvas cv(b);
  cv.SetBrushColor(kBlack);
  cv.PrecisePolygon(star);
  EXPECT_EQ(b.Pixel(4, 4), kBlack);
}

// --- the integer calls ---

TEST(AntialiasedCanvas, IntegerCallsDrawAsRasterCanvas) {
  const auto draw = [](Canvas& cv) {
    cv.SetPenColor(0x0000FF);
    cv.SetBrushColor(0x00FF00);
    cv.Rectangle(1, 1, 9, 7);
    cv.Ellipse(12, 2, 30, 15);
    const Point tri[] = {{3, 10}, {20, 19}, {2, 18}};
    cv.Polygon(tri);
    cv.MoveTo(0, 0);
    cv.LineTo(31, 19);
    cv.LineTo(0, 19);
    cv.SetPenStyle(PenStyle::Clear);
    cv.Ellipse(20, 0, 26, 6);
    cv.SetPenStyle(PenStyle::Solid);
    cv.Arc(4, 4, 28, 16, 28, 4, 4, 4);
    const Bitmap stamp(3, 2, 0x123456);
    cv.Draw(26, 16, stamp);
  };
  Bitmap raster(32, 20, kWhite);
  RasterCanvas rc(raster);
  draw(rc);
  Bitmap smooth(32, 20, kWhite);
  AntialiasedCanvas ac(smooth);
  draw(ac);
  EXPECT_EQ(smooth, raster);
  EXPECT_EQ(ac.PenPos(), rc.PenPos());
}

TEST(Canvas, PreciseCallsAreOffByDefault) {
  Bitmap b(4, 4, kWhite);
  RasterCanvas cv(b);
  EXPECT_FALSE(cv.TakesPrecise());
  cv.BeginGroup();
  const std::vector<PointF> p = Box(0, 0, 4, 4);
  cv.PrecisePolygon(p);
  cv.PreciseEllipse(2, 2, 2, 2);
  cv.PreciseLine({0, 0}, {4, 4});
  cv.PreciseArc(2, 2, 2, 2, {0, 0}, {0, 0});
  cv.EndGroup();
  EXPECT_EQ(b, Bitmap(4, 4, kWhite));
}

}  // namespace
}  // namespace engraving::testing
