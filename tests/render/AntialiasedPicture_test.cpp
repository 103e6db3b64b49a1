// The renderer's precise calls on an AntialiasedCanvas, judged by the picture they make: on seeded
// random engravings the whole picture against the union of discs sampled 16 × 16 per pixel and
// composited figure by figure as the canvas composites; no seam where curves of one colour share
// a joint; hostile values that end; and the precise trace of a tiny engraving, word for word.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/TraceCanvas.h"
#include "tests/render/HostileCases.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/Files.h"

namespace engraving::testing {
namespace {

constexpr std::int32_t Width = 120;
constexpr std::int32_t Height = 90;
constexpr int Samples = 16;  // sample rows and columns per pixel in the reference
constexpr canvas::Color Paper = 0xFFFFFF;
constexpr canvas::Color Ink = 0x000000;  // LayerColor keeps black black, so grey is coverage

using Curve = std::vector<DiscValues>;

// The disc of a curve at t: the Bezier of its control discs, degree 1 or 2.
DiscValues DiscAt(const Curve& c, double t) {
  const double u = 1 - t;
  if (c.size() == 2)
    return {u * c[0].X + t * c[1].X, u * c[0].Y + t * c[1].Y, u * c[0].R + t * c[1].R};
  const double w0 = u * u, w1 = 2 * u * t, w2 = t * t;
  return {w0 * c[0].X + w1 * c[1].X + w2 * c[2].X, w0 * c[0].Y + w1 * c[1].Y + w2 * c[2].Y,
          w0 * c[0].R + w1 * c[1].R + w2 * c[2].R};
}

// The discs of the curve at one layer in continuous device coordinates, dense in t: neighbours
// differ by at most a fifth of a pixel in centre and radius, so the union of the samples lies
// within a few thousandths of a pixel of the union of all discs. The union over t in [0, 1] is
// the union over the envelope intervals and their end discs: where no envelope exists the discs
// are nested, each inside one that an interval keeps.
std::vector<DiscValues> DeviceDiscs(const Curve& c, double scale, double factor) {
  constexpr double Step = 0.2;
  double travel = 0;
  for (std::size_t k = 1; k < c.size(); ++k)
    travel += (std::fabs(c[k].X - c[k - 1].X) + std::fabs(c[k].Y - c[k - 1].Y) +
               std::fabs(c[k].R - c[k - 1].R) * factor) *
              scale;
  const int n = std::clamp(int(std::ceil(2 * travel / Step)), 64, 200000);
  std::vector<DiscValues> discs;
  for (int s = 0; s <= n; ++s) {
    const DiscValues d = DiscAt(c, double(s) / n);
    discs.push_back({d.X * scale, Height - d.Y * scale, d.R * scale * factor});
  }
  return discs;
}

// The figure's coverage of every pixel, in samples out of Samples²: a sample at (i + (a + ½)/16,
// j + (b + ½)/16) counts when it lies strictly inside one of the discs.
std::vector<int> SampledCoverage(const std::vector<DiscValues>& discs) {
  constexpr int Rows = Height * Samples, Columns = Width * Samples;
  std::vector<std::vector<std::pair<double, double>>> spans(Rows);
  for (const DiscValues& d : discs) {
    if (!(d.R > 0)) continue;
    const int k0 = std::max(0, int(std::floor((d.Y - d.R) * Samples - 0.5)));
    const int k1 = std::min(Rows - 1, int(std::ceil((d.Y + d.R) * Samples - 0.5)));
    for (int k = k0; k <= k1; ++k) {
      const double dy = (k + 0.5) / Samples - d.Y;
      if (dy * dy >= d.R * d.R) continue;
      const double half = std::sqrt(d.R * d.R - dy * dy);
      const double x0 = std::max(-1.0, d.X - half), x1 = std::min(Width + 1.0, d.X + half);
      // Neighbours in t mostly overlap on a row; joining them keeps the lists short.
      auto& row = spans[std::size_t(k)];
      if (!row.empty() && x0 <= row.back().second && x1 >= row.back().first) {
        row.back() = {std::min(x0, row.back().first), std::max(x1, row.back().second)};
      } else {
        row.emplace_back(x0, x1);
      }
    }
  }
  std::vector<int> count(std::size_t(Width) * Height, 0);
  for (int k = 0; k < Rows; ++k) {
    auto& row = spans[std::size_t(k)];
    std::sort(row.begin(), row.end());
    int next = 0;  // the first sample column not yet counted on this row
    for (const auto& [x0, x1] : row) {
      const int s0 = std::max(next, int(std::floor(x0 * Samples - 0.5)) + 1);
      const int s1 = std::min(Columns - 1, int(std::ceil(x1 * Samples - 0.5)) - 1);
      if (s0 > s1) continue;
      int* pixels = &count[std::size_t(k / Samples) * Width];
      for (int i = s0 / Samples; i <= s1 / Samples; ++i)
        pixels[i] += std::min(s1, i * Samples + Samples - 1) - std::max(s0, i * Samples) + 1;
      next = s1 + 1;
    }
  }
  return count;
}

// Composites one figure of the given coverage in black, as the canvas does: straight alpha with
// the coverage rounded to 8 bits.
void CompositeBlack(std::vector<int>& grey, const std::vector<int>& coverage) {
  constexpr int Full = Samples * Samples;
  for (std::size_t p = 0; p < grey.size(); ++p) {
    const int A = int(std::lround(255.0 * coverage[p] / Full));
    grey[p] = (grey[p] * (255 - A) + 127) / 255;
  }
}

struct Engraving {
  std::vector<Curve> Curves;
  std::int32_t Layers = 1;
  double Scale = 1;
};

std::unique_ptr<TEngrave> Build(const std::vector<Curve>& curves, TColor color) {
  EngravingBuilder build;
  for (const Curve& c : curves) build.Curve(c, color);
  return std::move(build.Engraving);
}

// The picture the renderer paints in black on white through an AntialiasedCanvas.
canvas::Bitmap PaintAntialiased(const Engraving& e) {
  const auto engraving = Build(e.Curves, Ink);
  canvas::Bitmap bitmap(Width, Height, Paper);
  canvas::AntialiasedCanvas antialiased(bitmap);
  const DrawingContext context(
      {.Canvas = &antialiased, .Height = Height, .Scale = e.Scale, .Layers = e.Layers});
  PaintEngraving(engraving.get());
  return bitmap;
}

// The same picture from the reference: every curve at every layer, in the order of the paint.
std::vector<int> ReferenceGrey(const Engraving& e) {
  std::vector<int> grey(std::size_t(Width) * Height, 255);
  for (std::int32_t n = e.Layers; n >= 1; --n)
    for (const Curve& c : e.Curves)
      CompositeBlack(grey, SampledCoverage(DeviceDiscs(c, e.Scale, double(n) / e.Layers)));
  return grey;
}

struct Agreement {
  double MeanError = 0;  // over the edge pixels, in coverage
  int EdgePixels = 0;    // pixels that are not wholly paper or wholly ink in both pictures
  int WorstX = -1, WorstY = -1;
  double WorstError = 0;
};

Agreement Compare(const canvas::Bitmap& ours, const std::vector<int>& reference) {
  Agreement a;
  double sum = 0;
  for (std::int32_t y = 0; y < Height; ++y)
    for (std::int32_t x = 0; x < Width; ++x) {
      const int o = int(ours.Pixel(x, y) & 0xFF);
      const int r = reference[std::size_t(y) * Width + std::size_t(x)];
      if (o == r && (o == 0 || o == 255)) continue;
      const double error = std::abs(o - r) / 255.0;
      sum += error;
      ++a.EdgePixels;
      if (error > a.WorstError) a.WorstError = error, a.WorstX = x, a.WorstY = y;
    }
  a.MeanError = a.EdgePixels > 0 ? sum / a.EdgePixels : 0;
  return a;
}

std::string Describe(const Engraving& e) {
  std::ostringstream out;
  out << "layers " << e.Layers << ", scale " << e.Scale << ", curves";
  for (const Curve& c : e.Curves) {
    out << " [";
    for (const DiscValues& d : c) out << " (" << d.X << ", " << d.Y << ", r " << d.R << ")";
    out << " ]";
  }
  return out.str();
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : Engine_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Engine_() / 4294967296.0); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

 private:
  std::mt19937 Engine_;
};

// A point of the model inside the picture, `margin` from its edges, at scale 1.
DiscValues Anywhere(Random& r, double margin, double rlo, double rhi) {
  return {r.Uniform(margin, Width - margin), r.Uniform(margin, Height - margin),
          r.Uniform(rlo, rhi)};
}

DiscValues Toward(const DiscValues& from, double angle, double length, double radius) {
  return {from.X + length * std::cos(angle), from.Y + length * std::sin(angle), radius};
}

struct PictureCase {
  const char* Name;
  std::function<Engraving(Random&)> Make;
  double MeanTolerance;   // mean coverage error over the edge pixels
  double PixelTolerance;  // coverage error of any one pixel
  // Seeded engravings to paint; the layered ones paint each curve many times over.
  int Engravings = 12;
};

class AntialiasedPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(AntialiasedPictureTest, MatchesTheUnionOfDiscs) {
  const PictureCase& c = GetParam();
  Random random(std::uint32_t(std::hash<std::string>{}(c.Name)));
  for (int i = 0; i < c.Engravings; ++i) {
    const Engraving e = c.Make(random);
    const Agreement a = Compare(PaintAntialiased(e), ReferenceGrey(e));
    // A picture with hardly an edge would pass whatever the canvas did.
    EXPECT_GE(a.EdgePixels, 40) << c.Name << " engraving " << i << ": " << Describe(e);
    EXPECT_LE(a.MeanError, c.MeanTolerance)
        << c.Name << " engraving " << i << ": " << a.EdgePixels << " edge pixels, worst "
        << a.WorstError << " at (" << a.WorstX << ", " << a.WorstY << "); " << Describe(e);
    EXPECT_LE(a.WorstError, c.PixelTolerance)
        << c.Name << " engraving " << i << ": at (" << a.WorstX << ", " << a.WorstY << "); "
        << Describe(e);
  }
}

Engraving Bends(Random& r) {
  Engraving e;
  for (int k = 0; k < 6; ++k) {
    const DiscValues a = Anywhere(r, 20, 2, 12);
    const double heading = r.Uniform(0, 2 * std::numbers::pi);
    const DiscValues b = Toward(a, heading, r.Uniform(10, 40), r.Uniform(2, 12));
    e.Curves.push_back(
        {a, b, Toward(b, heading + r.Uniform(-1.5, 1.5), r.Uniform(10, 40), r.Uniform(2, 12))});
  }
  return e;
}

// Bends tighter than the discs: the inner side folds back over itself.
Engraving Folds(Random& r) {
  Engraving e;
  for (int k = 0; k < 3; ++k) {
    const DiscValues a = Anywhere(r, 30, 0, 0);
    const double heading = r.Uniform(0, 2 * std::numbers::pi), len = r.Uniform(12, 28);
    const double radius = r.Uniform(0.4, 0.9) * len;
    const DiscValues b = Toward(a, heading, len, r.Uniform(0.6, 1.2) * radius);
    const double turn = (r.Chance(0.5) ? 1 : -1) * r.Uniform(1.8, 3.0);
    e.Curves.push_back({{a.X, a.Y, radius}, b, Toward(b, heading + turn, len, radius)});
  }
  return e;
}

// One disc inside another: straight curves with nested ends, and quadratics around one centre
// or coming back into their first disc.
Engraving Nested(Random& r) {
  Engraving e;
  for (int k = 0; k < 4; ++k) {
    const DiscValues big = Anywhere(r, 25, 10, 22);
    const double a = r.Uniform(0, 2 * std::numbers::pi), d = r.Uniform(0, 0.7) * big.R;
    const DiscValues small = Toward(big, a, d, r.Uniform(1, big.R - d));
    switch (k % 3) {
      case 0: e.Curves.push_back(r.Chance(0.5) ? Curve{big, small} : Curve{small, big}); break;
      case 1: e.Curves.push_back({big, small, {big.X, big.Y, 0.5 * big.R}}); break;
      default:
        e.Curves.push_back({big, Toward(big, a, r.Uniform(20, 40), r.Uniform(3, 10)),
                            Toward(big, r.Uniform(0, 6.3), 2, 0.6 * big.R)});
    }
  }
  return e;
}

// Radii changing faster than the centres move, so the envelope exists only over parts of the
// range: a thin middle between two end discs, or one born inside an end disc.
Engraving Vanishing(Random& r) {
  Engraving e;
  for (int k = 0; k < 4; ++k) {
    const DiscValues a = Anywhere(r, 30, 0, 0);
    const double heading = r.Uniform(0, 2 * std::numbers::pi), s = r.Uniform(0.4, 0.8);
    if (k % 2 == 0) {
      e.Curves.push_back({{a.X, a.Y, 30 * s},
                          Toward(a, heading, 10 * s, 15 * s),
                          Toward(a, heading, 20 * s, 30 * s)});
    } else {
      e.Curves.push_back({{a.X, a.Y, 20 * s},
                          Toward(a, heading, 4 * s, 15 * s),
                          Toward(a, heading + 0.35, 12 * s, 15 * s)});
    }
  }
  return e;
}

// Leaves whose thin ends swell faster than their centres move, so that each tip is born inside a
// later disc, as the tree's leaves are: straight and bent, one tip or two, shaded in layers; and
// among them tips too long, or end discs that hold the discs after them, which keep the pieces.
Engraving LeafTips(Random& r) {
  Engraving e;
  e.Layers = r.Chance(0.5) ? 1 : 5;
  for (int k = 0; k < 5; ++k) {
    const DiscValues a = Anywhere(r, 25, 0, 0);
    const double heading = r.Uniform(0, 2 * std::numbers::pi), length = r.Uniform(8, 50);
    const double tip = r.Uniform(0.3, 2.5), swell = r.Uniform(0.9, 1.6) * length / 2;
    const double bend = r.Uniform(-0.35, 0.35);
    const double end = r.Chance(0.3) ? r.Uniform(0.5, 1) * swell : tip;
    if (r.Chance(0.15)) {
      e.Curves.push_back({{a.X, a.Y, swell},
                          Toward(a, heading, length / 4, tip),
                          Toward(a, heading, length, end)});
    } else {
      e.Curves.push_back({{a.X, a.Y, tip},
                          Toward(a, heading + bend, length / 2, tip + swell),
                          Toward(a, heading, length, end)});
    }
  }
  return e;
}

// Discs thousands to a million pixels across whose edges cross the picture, beside small ones.
Engraving HugeRadii(Random& r) {
  Engraving e;
  const double R = r.Chance(0.5) ? r.Uniform(2000, 8000) : r.Uniform(2e5, 1e6);
  const double angle = r.Uniform(0, 2 * std::numbers::pi);
  // A centre R away from a point inside the picture, so the edge passes near that point.
  const DiscValues edge = Anywhere(r, 30, 0, 0);
  const DiscValues c0 = Toward(edge, angle, R, R);
  const double along = angle + std::numbers::pi / 2;
  e.Curves.push_back({c0, Toward(c0, along, r.Uniform(20, 50), R + r.Uniform(-10, 10))});
  e.Curves.push_back({c0, Toward(c0, along + 0.3, 30, R - 5), Toward(c0, along, 60, R + 4)});
  for (int k = 0; k < 2; ++k) {
    const DiscValues a = Anywhere(r, 20, 3, 10);
    e.Curves.push_back({a, Toward(a, r.Uniform(0, 6.3), 30, r.Uniform(3, 10))});
  }
  return e;
}

// Curves and discs thinner than a pixel.
Engraving TinyRadii(Random& r) {
  Engraving e;
  for (int k = 0; k < 10; ++k) {
    const DiscValues a = Anywhere(r, 10, 0.05, 0.6);
    const double heading = r.Uniform(0, 2 * std::numbers::pi);
    const DiscValues b = Toward(a, heading, r.Uniform(3, 25), r.Uniform(0.05, 0.6));
    e.Curves.push_back(
        {a, b, Toward(b, heading + r.Uniform(-2, 2), r.Uniform(3, 25), r.Uniform(0.05, 0.6))});
  }
  return e;
}

// Everything at once, shaded in layers and zoomed, as the slides paint.
Engraving Layered(Random& r, std::int32_t layers, double scale) {
  Engraving e;
  for (Engraving part : {Bends(r), Folds(r), Vanishing(r)})
    e.Curves.insert(e.Curves.end(), part.Curves.begin(), part.Curves.end());
  for (Curve& c : e.Curves)
    for (DiscValues& d : c) d = {d.X / scale, d.Y / scale, d.R / scale};
  e.Layers = layers;
  e.Scale = scale;
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Families, AntialiasedPictureTest,
    ::testing::Values(
        PictureCase{"Bends", Bends, 0.05, 0.1}, PictureCase{"Folds", Folds, 0.05, 0.1},
        PictureCase{"Nested", Nested, 0.05, 0.1}, PictureCase{"Vanishing", Vanishing, 0.05, 0.1},
        PictureCase{"LeafTips", LeafTips, 0.05, 0.1, 20},
        PictureCase{"HugeRadii", HugeRadii, 0.05, 0.1},
        PictureCase{"TinyRadii", TinyRadii, 0.05, 0.1},
        PictureCase{"FiveLayersZoomed", [](Random& r) { return Layered(r, 5, 1.6); }, 0.05, 0.1, 4},
        PictureCase{"TwentyLayersShrunk", [](Random& r) { return Layered(r, 20, 0.7); }, 0.05, 0.1,
                    3}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Seams ----

// How deep each pixel centre lies inside the union of the discs, from below: the largest
// r - |p - c| over the sampled discs (the true depth is at least that); -infinity far outside.
std::vector<double> DepthInside(const std::vector<DiscValues>& discs) {
  std::vector<double> depth(std::size_t(Width) * Height, -std::numeric_limits<double>::infinity());
  for (const DiscValues& d : discs) {
    const int i0 = std::max(0, int(std::floor(d.X - d.R))),
              i1 = std::min(Width - 1, int(d.X + d.R));
    const int j0 = std::max(0, int(std::floor(d.Y - d.R))),
              j1 = std::min(Height - 1, int(d.Y + d.R));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        double& v = depth[std::size_t(j) * Width + std::size_t(i)];
        v = std::max(v, d.R - std::hypot(i + 0.5 - d.X, j + 0.5 - d.Y));
      }
  }
  return depth;
}

// A chain of curves of one colour, each starting on the circle where the last one ended; some
// straight, some turning back at the joint.
struct SharedJoints {
  std::unique_ptr<TEngrave> Engraving;
  std::vector<Curve> Curves;
};

SharedJoints ChainOfCurves(Random& r, TColor color) {
  EngravingBuilder build;
  std::vector<Curve> curves;
  DiscValues at = Anywhere(r, 40, 4, 12);
  TCircle* joint = build.Circle(at);
  double heading = r.Uniform(0, 2 * std::numbers::pi);
  for (int k = 0; k < 6; ++k) {
    auto* curve = new TFatCurve();
    curve->Color = color;
    curve->Precede(&build.Engraving->Curves);
    curve->AddDisc(new TDisc(joint));
    Curve discs{at};
    heading += r.Uniform(-2.5, 2.5);
    if (k % 3 != 2) {
      const DiscValues mid = Toward(at, heading, r.Uniform(8, 25), r.Uniform(3, 12));
      curve->AddDisc(new TDisc(build.Circle(mid)));
      discs.push_back(mid);
      heading += r.Uniform(-1, 1);
    }
    DiscValues end = Toward(discs.back(), heading, r.Uniform(8, 25), r.Uniform(3, 12));
    end.X = std::clamp(end.X, 15.0, Width - 15.0);
    end.Y = std::clamp(end.Y, 15.0, Height - 15.0);
    joint = build.Circle(end);
    curve->AddDisc(new TDisc(joint));
    discs.push_back(end);
    curves.push_back(discs);
    at = end;
  }
  return {std::move(build.Engraving), std::move(curves)};
}

// Where curves of one colour meet at a shared circle, and where one curve's band meets its own
// joint circles, nothing of the background shows through: every pixel whose centre lies more
// than a pixel inside the figure is exactly the fill colour.
TEST(AntialiasedSeamTest, CurvesSharingJointsShowOnlyTheFillColourInside) {
  constexpr canvas::Color Fill = 0x1830C0;
  constexpr canvas::Color Background = 0xF0F0F0;
  Random random(20261221);
  for (int i = 0; i < 12; ++i) {
    const SharedJoints chain = ChainOfCurves(random, Fill);
    canvas::Bitmap bitmap(Width, Height, Background);
    canvas::AntialiasedCanvas antialiased(bitmap);
    {
      const DrawingContext context({.Canvas = &antialiased, .Height = Height});
      PaintEngraving(chain.Engraving.get());
    }
    std::vector<DiscValues> discs;
    for (const Curve& c : chain.Curves) {
      const std::vector<DiscValues> d = DeviceDiscs(c, 1, 1);
      discs.insert(discs.end(), d.begin(), d.end());
    }
    const std::vector<double> depth = DepthInside(discs);
    int inside = 0, wrong = 0;
    std::ostringstream where;
    for (std::int32_t y = 0; y < Height; ++y)
      for (std::int32_t x = 0; x < Width; ++x) {
        if (!(depth[std::size_t(y) * Width + std::size_t(x)] > 1)) continue;
        ++inside;
        const canvas::Color c = bitmap.Pixel(x, y);
        if (c != Fill && wrong++ < 5)
          where << " (" << x << ", " << y << ") " << std::hex << c << std::dec;
      }
    EXPECT_GT(inside, 300) << "engraving " << i;
    EXPECT_EQ(wrong, 0) << "engraving " << i << ":" << where.str() << "; "
                        << Describe({chain.Curves, 1, 1});
  }
}

// ---- Hostile values ----

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

class AntialiasedHostileTest : public ::testing::TestWithParam<HostileCase> {};

// The whole paint of a handler (three layers, skeleton, outline and axis) of values a file can
// hold, in precise calls on an anti-aliased canvas: it ends, with a bounded number of calls.
TEST_P(AntialiasedHostileTest, PaintsWithoutHangingOrUndefinedBehaviour) {
  EngravingBuilder build;
  build.Curve(GetParam().Discs);
  canvas::Bitmap bitmap(64, 48, Paper);
  canvas::AntialiasedCanvas antialiased(bitmap);
  canvas::TraceCanvas trace(&antialiased);
  for (double scale : {1.0, 0.4, 1.6}) {
    const DrawingContext context({.Canvas = &trace,
                                  .Height = 48,
                                  .Scale = scale,
                                  .Layers = 3,
                                  .ControlDiscs = true,
                                  .ControlPolygon = true,
                                  .Outline = true,
                                  .Axis = true});
    PaintAllPasses(build.Engraving.get());
  }
  // Per paint: three layers and the outline, each at most three intervals of a chain of
  // SubdivisionLimit discs and the refinement at two cuts, every disc giving at most three
  // calls; and the skeleton.
  const std::size_t chain = SubdivisionLimit + 2 * 1100;
  EXPECT_LT(SplitLines(trace.Text()).size(), 3 * 4 * 3 * 3 * chain + 100);
}

INSTANTIATE_TEST_SUITE_P(Values, AntialiasedHostileTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The precise trace ----

// Two straight curves, one with nested end discs, and a small bent one, painted in two layers with
// every mark and line: the precise calls word for word, so that a change of their form or order is
// seen.
TEST(PreciseTraceTest, TinyEngravingGivesTheseCalls) {
  EngravingBuilder build;
  build.Curve({{10, 10, 4}, {30, 10, 4}}, 0x0000FF);
  build.Curve({{50, 20, 6}, {52, 20, 2}}, 0x808080);
  build.Curve({{40, 30, 1}, {41, 32, 1}, {42, 30, 1}}, 0x00FF00);
  canvas::Bitmap bitmap(64, 40, Paper);
  canvas::AntialiasedCanvas antialiased(bitmap);
  canvas::TraceCanvas trace(&antialiased);
  {
    const DrawingContext context({.Canvas = &trace,
                                  .Height = 40,
                                  .Layers = 2,
                                  .ControlDiscs = true,
                                  .ControlPolygon = true,
                                  .Outline = true,
                                  .Axis = true});
    PaintAllPasses(build.Engraving.get());
  }
  const std::string golden = std::string(RENDER_TEST_DATA_DIR) + "/PreciseTrace.txt";
  const std::string actual = "PreciseTrace.actual.txt";
  if (trace.Text() != ReadBytes(golden)) {
    WriteBytes(actual, trace.Text());
    ADD_FAILURE() << "the precise trace differs from " << golden << "; the new one is in "
                  << std::filesystem::absolute(actual) << " (copy it over if the change is meant)";
  }
}

}  // namespace
}  // namespace engraving::testing
