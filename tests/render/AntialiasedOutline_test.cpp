// The renderer's outline of a curve, sent to a canvas that takes outlines: which curves get one
// (a table of the conditions where the pieces are sent instead), and on seeded random engravings
// the outline's picture against the picture of the pieces united by the canvas.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/PreciseCanvas.h"
#include "tests/support/SeededRandom.h"

namespace engraving::testing {
namespace {

using Curve = std::vector<DiscValues>;

// Counts the fills of each group; takes outlines.
class GroupCounter final : public PreciseOnlyCanvas {
 public:
  struct Group {
    int Polygons = 0, Ellipses = 0;
  };
  void BeginGroup() override { Groups.emplace_back(); }
  void PrecisePolygon(std::span<const canvas::PointF>) override { ++Groups.back().Polygons; }
  void PreciseEllipse(double, double, double, double) override { ++Groups.back().Ellipses; }

  std::vector<Group> Groups;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct OutlineCase {
  const char* Name;
  Curve Discs;
  bool Outline;  // one polygon alone, else the pieces
};

TEST(AntialiasedOutlineTest, OutlineOnlyWhereItIsExact) {
  const OutlineCase cases[] = {
      {"straight, ends apart", {{10, 10, 4}, {40, 12, 6}}, true},
      {"gentle bend", {{10, 10, 4}, {30, 30, 5}, {50, 10, 3}}, true},
      {"straight, one end inside the other", {{20, 20, 10}, {22, 20, 3}}, false},
      {"radius outruns the centre somewhere", {{20, 20, 12}, {24, 20, 2}, {28, 20, 12}}, false},
      {"leaf, both tips born inside later discs", {{20, 30, 1}, {30, 30, 12}, {40, 30, 1}}, true},
      {"bent leaf, one tip", {{20, 30, 1}, {30, 36, 12}, {50, 30, 8}}, true},
      {"short leaf, tips swelling far faster", {{20, 30, 1}, {25, 30, 12}, {30, 30, 1}}, true},
      {"long tip reaching out of the disc at its cut",
       {{10, 30, 1}, {60, 30, 51.5}, {110, 30, 92}},
       false},
      {"end disc holding the discs that follow", {{20, 20, 12}, {24, 20, 2}, {40, 20, 3}}, false},
      {"radius nearly as fast as the centre", {{20, 20, 2}, {30, 20, 11.9}}, false},
      {"inner side folds back", {{10, 10, 8}, {30, 30, 8}, {12, 32, 8}}, false},
      {"disc vanishing at the end", {{10, 10, 4}, {40, 10, 0}}, false},
      {"no radius at all", {{10, 10, 0}, {30, 20, 0}, {50, 10, 0}}, false},
      {"centre at rest", {{20, 20, 5}, {20, 20, 5}, {20, 20, 5}}, false},
      {"centre turning back on a line", {{10, 20, 3}, {40, 20, 3}, {20, 20, 3}}, false},
      {"radius beyond the arcs' bound", {{0, -2e5, 2e5}, {60, -2e5, 2e5}}, false},
      {"far away", {{3e7, 10, 4}, {3e7 + 30, 10, 4}}, false},
      {"not a number", {{10, 10, 4}, {NaN, 10, 4}}, false},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EngravingBuilder build;
    build.Curve(c.Discs);
    GroupCounter counter;
    {
      const DrawingContext context({.Canvas = &counter, .Height = 60});
      PaintEngraving(build.Engraving.get());
    }
    if (counter.Groups.empty()) {
      EXPECT_FALSE(c.Outline) << "no group at all";
      continue;
    }
    ASSERT_EQ(counter.Groups.size(), 1u);
    const GroupCounter::Group& g = counter.Groups[0];
    if (c.Outline) {
      EXPECT_EQ(g.Polygons, 1);
      EXPECT_EQ(g.Ellipses, 0);
    } else {
      EXPECT_TRUE(g.Ellipses > 0 || g.Polygons != 1) << g.Polygons << " polygons";
    }
  }
}

// ---- The outline's picture against the pieces' ----

// Curves of every kind the outline may take or refuse: bends, straight strokes, tapering and
// swelling radii, tiny and fat ones, and some that overlap themselves.
Curve AnyCurve(Random& r) {
  const double x = r.Uniform(15, 105), y = r.Uniform(15, 75), scale = r.Uniform(0.05, 1.5);
  const auto disc = [&](double spread) {
    return DiscValues{x + r.Uniform(-spread, spread), y + r.Uniform(-spread, spread),
                      r.Uniform(0.1, 12) * scale};
  };
  if (r.Uniform(0, 1) < 0.3) return {disc(2), disc(40)};
  return {disc(2), disc(45), disc(40)};
}

canvas::Bitmap Paint(const std::vector<Curve>& curves, std::int32_t layers,
                     canvas::AntialiasedCanvas::Sweep sweep) {
  EngravingBuilder build;
  for (const Curve& c : curves) build.Curve(c, 0x000000);
  canvas::Bitmap bitmap(120, 90, 0xFFFFFF);
  canvas::AntialiasedCanvas antialiased(bitmap, sweep);
  const DrawingContext context({.Canvas = &antialiased, .Height = 90, .Layers = layers});
  PaintEngraving(build.Engraving.get());
  return bitmap;
}

// Both pictures follow the same envelope within the flatness (0.1 px); the pieces are sampled on
// 16 rows, the outline measured exactly, and its round ends are chords.
TEST(AntialiasedOutlineTest, OutlinesPaintWhatThePiecesPaint) {
  Random random(20261221);
  double sum = 0;
  int edges = 0;
  for (int i = 0; i < 60; ++i) {
    std::vector<Curve> curves;
    for (int k = 0; k < 5; ++k) curves.push_back(AnyCurve(random));
    const std::int32_t layers = i % 3 == 0 ? 4 : 1;
    const canvas::Bitmap outline = Paint(curves, layers, canvas::AntialiasedCanvas::Sweep::Cells);
    const canvas::Bitmap pieces = Paint(curves, layers, canvas::AntialiasedCanvas::Sweep::Spans);
    for (std::int32_t y = 0; y < 90; ++y)
      for (std::int32_t x = 0; x < 120; ++x) {
        const int a = int(outline.Pixel(x, y) & 0xFF), b = int(pieces.Pixel(x, y) & 0xFF);
        ASSERT_LE(std::abs(a - b), 26) << "engraving " << i << " pixel " << x << "," << y;
        if (a != b || (a != 0 && a != 255)) sum += std::abs(a - b) / 255.0, ++edges;
      }
  }
  ASSERT_GT(edges, 5000);
  EXPECT_LT(sum / edges, 0.01) << "over " << edges << " edge pixels";
}

// ---- Discs shared between layers ----

// Keeps the polygons of each group; takes outlines.
class PolygonRecorder final : public PreciseOnlyCanvas {
 public:
  void BeginGroup() override { Groups.emplace_back(); }
  void PrecisePolygon(std::span<const canvas::PointF> points) override {
    Groups.back().emplace_back(points.begin(), points.end());
  }
  void PreciseEllipse(double, double, double, double) override { Groups.back().emplace_back(); }

  // Each group's polygons; an ellipse is an empty one.
  std::vector<std::vector<std::vector<canvas::PointF>>> Groups;
};
using Figures = std::vector<std::vector<std::vector<canvas::PointF>>>;

// Every layer of every curve filled on its own, outside PaintLayers, so nothing is shared.
Figures LayerByLayer(const TEngrave* engraving, std::int32_t layers) {
  PolygonRecorder recorder;
  const DrawingContext context({.Canvas = &recorder, .Height = 90, .Layers = layers});
  for (std::int32_t n = layers; n >= 1; --n) {
    RadiusFactor = double(n) / double(layers);
    for (const TFatCurve* c = engraving->FirstCurve(); c != nullptr; c = c->NextCurve()) {
      ComputeEnvelopeIntervals(c);
      FillIntervals(c);
    }
  }
  return std::move(recorder.Groups);
}

Figures Painted(const TEngrave* engraving, std::int32_t layers) {
  PolygonRecorder recorder;
  const DrawingContext context({.Canvas = &recorder, .Height = 90, .Layers = layers});
  PaintEngraving(engraving);
  return std::move(recorder.Groups);
}

// The same groups, polygons and vertex counts, every vertex within rounding of the other's.
void ExpectSameFigures(const Figures& got, const Figures& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t g = 0; g < want.size(); ++g) {
    ASSERT_EQ(got[g].size(), want[g].size()) << "group " << g;
    for (std::size_t p = 0; p < want[g].size(); ++p) {
      const auto &a = got[g][p], &b = want[g][p];
      ASSERT_EQ(a.size(), b.size()) << "group " << g << " polygon " << p;
      for (std::size_t v = 0; v < b.size(); ++v) {
        ASSERT_NEAR(a[v].X, b[v].X, 1e-9) << "group " << g << " vertex " << v;
        ASSERT_NEAR(a[v].Y, b[v].Y, 1e-9) << "group " << g << " vertex " << v;
      }
    }
  }
}

// PaintLayers works out each curve's discs once for all its layers; each layer must still get
// the outline its own discs give, also when the circles move between two paints (a film).
TEST(AntialiasedOutlineTest, LayersSharingDiscsGetTheOutlinesOfTheirOwnDiscs) {
  Random random(20261222);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("engraving " + std::to_string(i));
    EngravingBuilder build;
    for (int k = 0; k < 6; ++k) build.Curve(AnyCurve(random));
    const std::int32_t layers = 2 + i % 7;
    ExpectSameFigures(Painted(build.Engraving.get(), layers),
                      LayerByLayer(build.Engraving.get(), layers));
    for (TCircle* c = build.Engraving->FirstCircle(); c != nullptr; c = TEngrave::NextCircle(c)) {
      c->X += random.Uniform(-3, 3);
      c->R *= random.Uniform(0.7, 1.3);
    }
    ExpectSameFigures(Painted(build.Engraving.get(), layers),
                      LayerByLayer(build.Engraving.get(), layers));
  }
}

}  // namespace
}  // namespace engraving::testing
