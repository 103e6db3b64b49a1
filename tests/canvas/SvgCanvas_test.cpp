// The SVG writer: its number and path format, figures against their exact union as librsvg
// draws them on seeded random figures, compactness, strokes, hostile values and its size bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <numbers>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/SvgCanvas.h"
#include "tests/support/SvgRaster.h"

namespace engraving::testing {
namespace {

using canvas::BrushStyle;
using canvas::Color;
using canvas::Image;
using canvas::PenStyle;
using canvas::PointF;
using canvas::SvgCanvas;

using std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One filled primitive of a figure.
struct Shape {
  std::vector<PointF> Polygon;  // used when not empty
  double Cx = 0, Cy = 0, Rx = 0, Ry = 0;
};
using Figure = std::vector<Shape>;

bool Finite(const Shape& s) {
  if (!s.Polygon.empty())
    return std::all_of(s.Polygon.begin(), s.Polygon.end(),
                       [](PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
  return std::isfinite(s.Cx) && std::isfinite(s.Cy) && std::isfinite(s.Rx) && std::isfinite(s.Ry);
}

// The exact membership test: nonzero winding for a polygon, strictly inside for an ellipse.
bool Inside(const Shape& s, double x, double y) {
  if (!Finite(s)) return false;
  if (s.Polygon.empty()) {
    const double u = (x - s.Cx) / s.Rx, v = (y - s.Cy) / s.Ry;
    return u * u + v * v < 1;
  }
  int winding = 0;
  const std::size_t n = s.Polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PointF a = s.Polygon[i], b = s.Polygon[(i + 1) % n];
    const double side = (b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y);
    if (a.Y <= y && b.Y > y && side > 0) ++winding;
    if (b.Y <= y && a.Y > y && side < 0) --winding;
  }
  return winding != 0;
}

// The figure as text, for a failure's message.
std::string Describe(const Figure& f) {
  std::ostringstream out;
  out.precision(17);
  for (const Shape& s : f) {
    if (s.Polygon.empty()) {
      out << "ellipse " << s.Cx << " " << s.Cy << " " << s.Rx << " " << s.Ry << "\n";
      continue;
    }
    out << "polygon";
    for (const PointF& p : s.Polygon) out << " " << p.X << "," << p.Y;
    out << "\n";
  }
  return out.str();
}

bool InFigure(const Figure& f, double x, double y) {
  return std::any_of(f.begin(), f.end(), [&](const Shape& s) { return Inside(s, x, y); });
}

// InFigure at the centres of the samples of a w × h picture drawn at `zoom`, row by row: each
// row's crossings with every shape's boundary swept from left to right, as Inside decides.
std::vector<char> SampleFigure(const Figure& figure, std::int32_t w, std::int32_t h, int zoom) {
  std::vector<char> inside(std::size_t(w) * std::size_t(h), 0);
  std::vector<std::pair<double, int>> crossings;
  for (std::int32_t j = 0; j < h; ++j) {
    const double y = (j + 0.5) / zoom;
    char* row = inside.data() + std::size_t(j) * std::size_t(w);
    for (const Shape& s : figure) {
      if (!Finite(s)) continue;
      crossings.clear();
      if (s.Polygon.empty()) {
        const double v = (y - s.Cy) / s.Ry;
        if (!(v * v < 1)) continue;
        const double half = std::abs(s.Rx) * std::sqrt(1 - v * v);
        crossings = {{s.Cx - half, 1}, {s.Cx + half, -1}};
      } else {
        const std::size_t n = s.Polygon.size();
        for (std::size_t k = 0; k < n; ++k) {
          const PointF a = s.Polygon[k], b = s.Polygon[(k + 1) % n];
          if ((a.Y <= y) == (b.Y <= y)) continue;
          crossings.push_back({a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y), a.Y <= y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
      }
      std::size_t next = 0;
      int winding = 0;
      for (std::int32_t i = 0; i < w; ++i) {
        const double x = (i + 0.5) / zoom;
        while (next < crossings.size() && crossings[next].first < x)
          winding += crossings[next++].second;
        if (winding != 0) row[i] = 1;
      }
    }
  }
  return inside;
}

void Fill(SvgCanvas& svg, const Shape& s) {
  if (!s.Polygon.empty())
    svg.PrecisePolygon(s.Polygon);
  else
    svg.PreciseEllipse(s.Cx, s.Cy, s.Rx, s.Ry);
}

// The figure as one black group on white.
std::string Document(std::int32_t w, std::int32_t h, const Figure& figure) {
  SvgCanvas svg(w, h, Color{0xFFFFFF});
  svg.SetBrushColor(0);
  svg.BeginGroup();
  for (const Shape& s : figure) Fill(svg, s);
  svg.EndGroup();
  return svg.Text();
}

// The d attribute of the document's only path.
std::string PathData(const std::string& document) {
  std::smatch m;
  const std::regex path("<path[^>]* d=\"([^\"]*)\"");
  return std::regex_search(document, m, path) ? m[1].str() : "";
}

// A fat quadratic curve as the renderer's polygons show one: side 1 forward and side 2 back at
// a radius that changes along it, self-crossing where it bends tighter than its radius, with
// the discs at its ends.
Figure Band(PointF p0, PointF p1, PointF p2, double r0, double r1) {
  Figure f;
  Shape band;
  auto at = [&](double t) {
    const double s = 1 - t;
    return PointF{s * s * p0.X + 2 * s * t * p1.X + t * t * p2.X,
                  s * s * p0.Y + 2 * s * t * p1.Y + t * t * p2.Y};
  };
  const int n = 400;
  std::vector<PointF> back;
  for (int k = 0; k <= n; ++k) {
    const double t = double(k) / n, s = 1 - t;
    const PointF c = at(t);
    const double dx = 2 * s * (p1.X - p0.X) + 2 * t * (p2.X - p1.X);
    const double dy = 2 * s * (p1.Y - p0.Y) + 2 * t * (p2.Y - p1.Y);
    const double l = std::max(std::hypot(dx, dy), 1e-9), r = r0 + (r1 - r0) * t;
    band.Polygon.push_back({c.X - dy / l * r, c.Y + dx / l * r});
    back.push_back({c.X + dy / l * r, c.Y - dx / l * r});
  }
  band.Polygon.insert(band.Polygon.end(), back.rbegin(), back.rend());
  f.push_back(band);
  f.push_back({{}, p0.X, p0.Y, r0, r0});
  f.push_back({{}, p2.X, p2.Y, r1, r1});
  return f;
}

// Seeded figures: fat curves (some folded), discs (some nested, some huge with their edge
// through the view), ellipses and random polygons that cross themselves.
class RandomFigures {
 public:
  explicit RandomFigures(std::uint64_t seed) : Rng_(seed) {}
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(Rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(Rng_); }
  PointF Near(double w, double h) { return {Uniform(-5, w + 5), Uniform(-5, h + 5)}; }

  Figure Make(double w, double h) {
    Figure f;
    const int n = Int(1, 4);
    for (int i = 0; i < n; ++i) {
      switch (Int(0, 5)) {
        case 0:
        case 1: {
          const Figure band =
              Band(Near(w, h), Near(w, h), Near(w, h), Uniform(0.5, 15), Uniform(0.5, 15));
          f.insert(f.end(), band.begin(), band.end());
          break;
        }
        case 2: {
          const PointF c = Near(w, h);
          const double r = std::pow(10.0, Uniform(-0.5, 1.5));
          f.push_back({{}, c.X, c.Y, r, r});
          if (Int(0, 1)) f.push_back({{}, c.X + r / 4, c.Y, r / 2, r / 2});
          break;
        }
        case 3: {
          const double big = std::pow(10.0, Uniform(2.5, 9));
          const double y = Uniform(0, h);
          f.push_back({{}, Uniform(0, w), y - big, big, big});
          break;
        }
        case 4: {
          const PointF c = Near(w, h);
          f.push_back({{}, c.X, c.Y, Uniform(2, 30), Uniform(2, 30)});
          break;
        }
        default: {
          Shape s;
          for (int k = Int(3, 8); k > 0; --k) s.Polygon.push_back(Near(w, h));
          f.push_back(s);
        }
      }
    }
    return f;
  }

 private:
  std::mt19937_64 Rng_;
};

struct LineCase {
  const char* Name;
  std::vector<std::pair<PointF, PointF>> Lines;
  const char* Data;
};

TEST(SvgCanvas, WritesNumbersAndPathsWithTheFewestCharacters) {
  const LineCase cases[] = {
      {"no leading zero, no separator before a point after a fraction",
       {{{1.5, 0.25}, {-0.05, 12}}},
       "M1.5.25l-1.55 11.75"},
      {"hundredths rounded, and no negative zero", {{{-0.001, 1}, {10, 1.004}}}, "M0 1l10 0"},
      {"offsets between the rounded points, so no drift",
       {{{0.004, 0}, {0.334, 0}}, {{0.334, 0}, {0.664, 0}}, {{0.664, 0}, {0.994, 0}}},
       "M0 0l.33 0 .33 0 .33 0"},
      {"a line from where an earlier one ended continues it",
       {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}, {{1, 0}, {1, 1}}},
       "M0 0l1 0 0 1M5 5l1 0"},
      {"a line rounded to a point is left out",
       {{{3, 3}, {3.001, 3.002}}, {{0, 0}, {0, 2}}},
       "M0 0l0 2"},
  };
  for (const LineCase& c : cases) {
    SvgCanvas svg(20, 20, std::nullopt);
    svg.SetPenColor(0x0000FF);
    for (const auto& [from, to] : c.Lines) svg.PreciseLine(from, to);
    const std::string text = svg.Text();
    EXPECT_EQ(PathData(text), c.Data) << c.Name;
    EXPECT_NE(text.find("stroke=\"#ff0000\""), std::string::npos) << c.Name;
  }
}

TEST(SvgCanvas, WritesTheDocumentFrameAndOneFilledPathPerGroup) {
  SvgCanvas svg(30, 20, Color{0x336699});
  svg.SetBrushColor(0x0080FF);
  svg.BeginGroup();
  const PointF a[] = {{2, 2}, {10, 2}, {10, 6}, {2, 6}};
  const PointF b[] = {{6, 4}, {14, 4}, {14, 8}, {6, 8}};
  svg.PrecisePolygon(a);
  svg.PrecisePolygon(b);
  svg.EndGroup();
  EXPECT_EQ(svg.Text(),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\" "
            "viewBox=\"0 0 30 20\">\n"
            "<rect width=\"30\" height=\"20\" fill=\"#996633\"/>\n"
            "<path fill=\"#ff8000\" d=\"M10 4l4 0 0 4-8 0 0-2-4 0 0-4 8 0z\"/>\n"
            "</svg>\n");

  SvgCanvas none(5, 5, std::nullopt);
  none.BeginGroup();
  none.PrecisePolygon(a);
  none.SetBrushStyle(BrushStyle::Clear);
  none.EndGroup();
  EXPECT_EQ(none.Text(),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\" "
            "viewBox=\"0 0 5 5\">\n</svg>\n")
      << "no background, and a clear brush at the end paints nothing";
}

TEST(SvgCanvas, WritesADiscAsArcsOnItsCircle) {
  const std::string d = PathData(Document(100, 80, {{{}, 50.25, 40, 20, 20}}));
  // Three arcs of 120 degrees, clockwise on the screen as an outer boundary runs; the letter
  // is not repeated.
  const std::regex arcs("M[^a-zA-Z]+a(20 20 0 0 1 ?-?[.0-9]+ ?-?[.0-9]+ ?){3}z");
  EXPECT_TRUE(std::regex_match(d, arcs)) << d;
  // Two overlapping discs: a contour of arcs on their circles alone, meeting in two corners.
  const std::string two = PathData(Document(100, 80, {{{}, 40, 40, 20, 20}, {{}, 60, 40, 15, 15}}));
  EXPECT_EQ(two.find_first_of("lcLC"), std::string::npos) << two;
}

// The librsvg picture of each seeded figure at 4× against the figure's exact membership test.
TEST(SvgCanvas, AgreesWithTheExactUnionAsLibrsvgDrawsIt) {
  constexpr std::int32_t kW = 120, kH = 90;
  constexpr int kZoom = 4;
  double worstIoU = 1, worstDistance = 0;
  std::size_t bytes = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    RandomFigures random(seed);
    const Figure figure = random.Make(kW, kH);
    const std::string document = Document(kW, kH, figure);
    bytes += document.size();
    const Image picture = RasteriseWithRsvg(document, kZoom);
    ASSERT_EQ(picture.Width, kW * kZoom) << "seed " << seed;
    const std::vector<char> samples = SampleFigure(figure, kW * kZoom, kH * kZoom, kZoom);
    const Agreement a = Compare(
        picture, kZoom, Dark, [&](double x, double y) { return InFigure(figure, x, y); }, &samples);
    // IoU is only telling where the figure covers more than a few hundred pixels.
    if (a.Samples > 400 * kZoom * kZoom) {
      EXPECT_GE(a.IoU, 0.985) << "seed " << seed;
      worstIoU = std::min(worstIoU, a.IoU);
    }
    EXPECT_LE(a.WorstDistance, 0.3)
        << "seed " << seed << " at " << a.WorstX << "," << a.WorstY << "\n"
        << Describe(figure) << document;
    worstDistance = std::max(worstDistance, a.WorstDistance);
  }
  std::cout << "[ figures ] lowest IoU " << worstIoU << ", farthest wrong sample " << worstDistance
            << " px, " << bytes / 40 << " bytes per document\n";
}

TEST(SvgCanvas, WritesASmoothFatCurveAsAFewCurves) {
  const Figure band = Band({10, 60}, {60, -20}, {110, 60}, 6, 12);
  const std::string document = Document(120, 90, band);
  const std::string d = PathData(document);
  // 800 polygon points and two discs become some tens of commands: a tenth of the bytes of the
  // polygon written as a polyline.
  SvgCanvas lines(120, 90, std::nullopt);
  lines.SetPenColor(0);
  const std::vector<PointF>& polygon = band[0].Polygon;
  for (std::size_t k = 0; k < polygon.size(); ++k)
    lines.PreciseLine(polygon[k], polygon[(k + 1) % polygon.size()]);
  const std::size_t polyline = PathData(lines.Text()).size();
  EXPECT_LT(d.size(), polyline / 10) << d;
  EXPECT_NE(d.find('c'), std::string::npos) << d;
  EXPECT_NE(d.find('a'), std::string::npos) << "the end caps lie on the end discs: " << d;
  const Image picture = RasteriseWithRsvg(document, 4);
  const Agreement a =
      Compare(picture, 4, Dark, [&](double x, double y) { return InFigure(band, x, y); });
  EXPECT_GE(a.IoU, 0.99);
  EXPECT_LE(a.WorstDistance, 0.3) << a.WorstX << "," << a.WorstY;
}

TEST(SvgCanvas, StrokesArcsAndEllipsesInThePen) {
  SvgCanvas svg(40, 40, std::nullopt);
  svg.SetPenColor(0x00FFFF);
  svg.PreciseArc(20, 20, 5, 5, {30, 20}, {30, 20});
  svg.PreciseArc(20, 20, 5, 3, {0, 20}, {0, 20});
  // The upper half, counter-clockwise on the screen from the right to the left.
  svg.PreciseArc(20, 20, 5, 5, {30, 20}, {10, 20});
  svg.SetPenStyle(PenStyle::Clear);
  svg.PreciseArc(20, 20, 7, 7, {30, 20}, {30, 20});
  svg.PreciseLine({0, 0}, {5, 5});
  const std::string text = svg.Text();
  const std::string stroke = " fill=\"none\" stroke=\"#ffff00\" stroke-linejoin=\"round\" ";
  EXPECT_NE(text.find("<circle" + stroke + "cx=\"20\" cy=\"20\" r=\"5\"/>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<ellipse" + stroke + "cx=\"20\" cy=\"20\" rx=\"5\" ry=\"3\"/>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<path" + stroke + "d=\"M25 20a5 5 0 0 0-5-5 5 5 0 0 0-5 5\"/>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("r=\"7\""), std::string::npos) << "a clear pen draws nothing";
  EXPECT_EQ(text.find("M0 0"), std::string::npos) << "a clear pen draws nothing";
}

TEST(SvgCanvas, KeepsThePaintOrderOfStrokesAndFigures) {
  SvgCanvas svg(20, 20, std::nullopt);
  svg.SetPenColor(0x0000FF);
  svg.SetBrushColor(0x00FF00);
  svg.PreciseLine({1, 1}, {5, 1});
  svg.BeginGroup();
  svg.PreciseEllipse(10, 10, 3, 3);
  svg.PreciseLine({5, 1}, {5, 5});  // painted at once, under the group's figure
  svg.EndGroup();
  svg.PreciseLine({5, 5}, {9, 5});  // after the figure: a path of its own
  svg.SetPenColor(0xFF0000);
  svg.PreciseLine({9, 5}, {9, 9});
  const std::string text = svg.Text();
  const std::size_t first = text.find("d=\"M1 1l4 0 0 4\""), fill = text.find("#00ff00");
  const std::size_t after = text.find("d=\"M5 5l4 0\""), blue = text.find("#0000ff");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(first, fill);
  EXPECT_LT(fill, after);
  EXPECT_LT(after, blue);
}

// Every number in the document.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  const std::regex number("-?[0-9]*\\.?[0-9]+");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    out.push_back(std::stod(it->str()));
  return out;
}

TEST(SvgCanvas, HostileValuesDrawWhatIsFiniteAndWriteBoundedNumbers) {
  constexpr std::int32_t kW = 50, kH = 40;
  const double values[] = {kNaN, kInf, -kInf, 1e300, -1e300, 1e12, -1e9, 0, 25, 1e-300};
  std::mt19937_64 rng(7);
  auto pick = [&] { return values[rng() % std::size(values)]; };
  for (int round = 0; round < 300; ++round) {
    SvgCanvas svg(kW, kH, Color{0xFFFFFF});
    svg.SetBrushColor(0);
    svg.BeginGroup();
    Shape polygon;
    for (int k = 0; k < 5; ++k) polygon.Polygon.push_back({pick(), pick()});
    svg.PrecisePolygon(polygon.Polygon);
    svg.PreciseEllipse(pick(), pick(), pick(), pick());
    svg.EndGroup();
    svg.PreciseLine({pick(), pick()}, {pick(), pick()});
    svg.PreciseArc(pick(), pick(), pick(), pick(), {pick(), pick()}, {pick(), pick()});
    const std::string text = svg.Text();
    for (const double v : Numbers(text.substr(text.find('>'))))
      ASSERT_LT(std::abs(v), 3.0 * (kW + kH) + 2) << "round " << round << ":\n" << text;
  }
  // A disc of radius 1e9 whose edge crosses the view, and one far off: only the first shows,
  // and it is written with the view's numbers.
  const Figure huge = {{{}, 25, 20 - 1e9 + 0.3, 1e9, 1e9}, {{}, 1e12, 1e12, 5, 5}};
  const std::string document = Document(kW, kH, huge);
  const Image picture = RasteriseWithRsvg(document, 4);
  const Agreement a =
      Compare(picture, 4, Dark, [&](double x, double y) { return InFigure(huge, x, y); });
  EXPECT_GE(a.IoU, 0.985) << document;
  EXPECT_LE(a.WorstDistance, 0.3) << document;
}

TEST(SvgCanvas, StopsAtItsSizeBound) {
  constexpr std::size_t kBound = 2000;
  SvgCanvas svg(100, 100, Color{0xFFFFFF}, kBound);
  svg.SetPenColor(0);
  for (int k = 0; k < 100; ++k) {
    svg.PreciseEllipse(k, 50, 3, 3);
    svg.PreciseArc(k, 50, 3, 3, {0, 0}, {0, 0});
  }
  EXPECT_TRUE(svg.Truncated());
  const std::string text = svg.Text();
  EXPECT_LE(text.size(), kBound);
  EXPECT_GT(text.size(), kBound / 2) << "the shapes that fit are kept";
  EXPECT_TRUE(text.ends_with("</svg>\n"));

  SvgCanvas roomy(100, 100, Color{0xFFFFFF});
  roomy.PreciseEllipse(5, 5, 3, 3);
  EXPECT_FALSE(roomy.Truncated());
}

}  // namespace
}  // namespace engraving::testing
