// The filled figure against its definition: on seeded random fat curves, every pixel whose square
// lies wholly farther than 1.5 px from the boundary of the union of the moving discs is painted
// exactly when it lies inside that union.
//
// Why the pixel's whole square and not its centre: the device coordinates are rounded (up to
// 0.71 px off), and the raster canvas draws a border line through the pixels whose top-left
// corners are the line's points, half a pixel to the lower right of the filled edge, then rounds
// the line to whole pixels. On straight curves alone that puts pixel centres up to 1.7 px
// outside the true boundary, so a 1.5 px margin can only hold for the pixel as a square.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "canvas/TraceCanvas.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/SeededRandom.h"

namespace engraving::testing {
namespace {

constexpr std::int32_t Width = 200;
constexpr std::int32_t Height = 160;
constexpr double Margin = 1.5;  // pixels this close to the true boundary may go either way
// From a pixel's centre to its farthest corner: a centre farther than Margin plus this from the
// boundary keeps the whole square farther than Margin.
constexpr double HalfDiagonal = 0.70710678118654752;
constexpr canvas::Color Paper = 0xFFFFFF;
constexpr canvas::Color Ink = 0x204060;

// Signed distance, per pixel centre, to the union of the discs of the curve sampled densely
// along t: negative inside. Inside, the value only bounds the depth from below, which is all the
// comparison needs; pixels farther than the checked margin from every sampled disc stay at
// +infinity.
std::vector<double> UnionDistance(const std::vector<DiscValues>& discs) {
  std::vector<double> dist(std::size_t(Width) * Height, std::numeric_limits<double>::infinity());
  auto at = [&](double t) {
    const double u = 1 - t;
    DiscValues d{};
    if (discs.size() == 2) {
      d = {u * discs[0].X + t * discs[1].X, u * discs[0].Y + t * discs[1].Y,
           u * discs[0].R + t * discs[1].R};
    } else {
      const double w0 = u * u, w1 = 2 * u * t, w2 = t * t;
      d = {w0 * discs[0].X + w1 * discs[1].X + w2 * discs[2].X,
           w0 * discs[0].Y + w1 * discs[1].Y + w2 * discs[2].Y,
           w0 * discs[0].R + w1 * discs[1].R + w2 * discs[2].R};
    }
    return d;
  };
  // Dense enough that neighbouring samples differ by at most 0.1 px in centre and radius, so the
  // sampled distance is within 0.05 px of the exact one.
  double travel = 0;
  for (std::size_t k = 1; k < discs.size(); ++k)
    travel += std::fabs(discs[k].X - discs[k - 1].X) + std::fabs(discs[k].Y - discs[k - 1].Y) +
              std::fabs(discs[k].R - discs[k - 1].R);
  const int samples = std::max(2, int(std::ceil(2 * travel / 0.1)));
  for (int s = 0; s <= samples; ++s) {
    const DiscValues d = at(double(s) / samples);
    // Model (x, y) is device (x, Height - y); pixel (i, j) has its centre at (i + 0.5, j + 0.5).
    const double cx = d.X, cy = Height - d.Y;
    const double reach = d.R + Margin + HalfDiagonal + 1;
    const int i0 = std::max(0, int(std::floor(cx - reach))),
              i1 = std::min(Width - 1, int(cx + reach));
    const int j0 = std::max(0, int(std::floor(cy - reach))),
              j1 = std::min(Height - 1, int(cy + reach));
    for (int j = j0; j <= j1; ++j) {
      const double dy = j + 0.5 - cy;
      for (int i = i0; i <= i1; ++i) {
        const double dx = i + 0.5 - cx;
        double& v = dist[std::size_t(j) * Width + std::size_t(i)];
        v = std::min(v, std::sqrt(dx * dx + dy * dy) - d.R);
      }
    }
  }
  return dist;
}

// What the fill made of a curve, to check that a family of cases shows what it is meant to.
struct PaintSummary {
  int Polygons = 0;
  int Intervals = 0;   // of positive length
  int ZeroLength = 0;  // end discs drawn alone
};

// Paints one curve flat at full radius and compares it with the union; returns a description
// of the first wrong pixels, empty when all agree.
std::string CompareWithUnion(const std::vector<DiscValues>& discs, PaintSummary& summary) {
  EngravingBuilder build;
  auto* curve = new TFatCurve();
  curve->Color = Ink;
  curve->Precede(&build.Engraving->Curves);
  for (const DiscValues& d : discs) curve->AddDisc(new TDisc(build.Circle(d)));

  canvas::Bitmap bitmap(Width, Height, Paper);
  canvas::RasterCanvas raster(bitmap);
  canvas::TraceCanvas trace(&raster);
  summary = {};
  {
    const DrawingContext context({.Canvas = &trace, .Height = Height});
    PaintEngraving(build.Engraving.get());
    ComputeEnvelopeIntervals(curve);
  }
  for (const std::string& name : CallNames(trace.Text())) summary.Polygons += name == "polygon";
  for (std::int32_t k = 0; k < IntervalCount; ++k)
    ++(IntervalTable[std::size_t(k)].Start == IntervalTable[std::size_t(k)].End
           ? summary.ZeroLength
           : summary.Intervals);

  const std::vector<double> dist = UnionDistance(discs);
  std::ostringstream wrong;
  int count = 0;
  for (int j = 0; j < Height; ++j)
    for (int i = 0; i < Width; ++i) {
      const double d = dist[std::size_t(j) * Width + std::size_t(i)];
      if (std::fabs(d) <= Margin + HalfDiagonal) continue;
      const bool painted = bitmap.Pixel(i, j) == Ink;
      if (painted == (d < 0)) continue;
      if (count++ < 5)
        wrong << " (" << i << "," << j << ") " << (painted ? "painted" : "unpainted")
              << " at distance " << d << ";";
    }
  if (count == 0) return "";
  std::ostringstream out;
  out << count << " wrong pixels:" << wrong.str() << " discs";
  for (const DiscValues& d : discs) out << " (" << d.X << ", " << d.Y << ", r " << d.R << ")";
  return out.str();
}

// Overlapping end discs with a small middle disc: the envelope is born just inside each end,
// where both touch points sit close together at the front of the disc, so the chord between
// the interval's end discs is short on both sides although the band bulges far out between
// them. The short chord alone must not be taken as flat.
TEST_F(RenderTest, ShortChordOverAFastMovingSideIsSplit) {
  PaintSummary summary;
  const std::string wrong = CompareWithUnion({{50, 80, 52}, {100, 80, 1}, {150, 80, 52}}, summary);
  EXPECT_EQ(wrong, "");
}

struct Family {
  const char* Name;
  std::function<std::vector<DiscValues>(Random&)> Make;
  // What at least MinShowing of the cases must show, so that the family tests what it claims.
  std::function<bool(const PaintSummary&)> Shows = [](const PaintSummary&) { return true; };
  int MinShowing = 0;
};

constexpr int CasesPerFamily = 40;

class UnionReferenceTest : public RenderTest, public ::testing::WithParamInterface<Family> {};

TEST_P(UnionReferenceTest, PaintedPixelsMatchTheUnionOfDiscs) {
  const Family& family = GetParam();
  Random random(std::hash<std::string>{}(family.Name) & 0xFFFFFFFF);
  int showing = 0;
  for (int i = 0; i < CasesPerFamily; ++i) {
    const std::vector<DiscValues> discs = family.Make(random);
    PaintSummary summary;
    EXPECT_EQ(CompareWithUnion(discs, summary), "") << family.Name << " case " << i;
    showing += family.Shows(summary);
  }
  EXPECT_GE(showing, family.MinShowing);
}

DiscValues Anywhere(Random& r, double rlo, double rhi) {
  return {r.Uniform(30, Width - 30), r.Uniform(30, Height - 30), r.Uniform(rlo, rhi)};
}

INSTANTIATE_TEST_SUITE_P(
    Families, UnionReferenceTest,
    ::testing::Values(
        Family{"Straight",
               [](Random& r) {
                 return std::vector<DiscValues>{Anywhere(r, 2, 25), Anywhere(r, 2, 25)};
               }},
        // One end disc inside the other: no band, just the larger circle.
        Family{"StraightNested",
               [](Random& r) {
                 const DiscValues big = Anywhere(r, 20, 40);
                 const double a = r.Uniform(0, 6.3), d = r.Uniform(0, 0.8) * big.R;
                 const DiscValues small{big.X + d * std::cos(a), big.Y + d * std::sin(a),
                                        r.Uniform(0, big.R - d)};
                 return r.Uniform(0, 1) < 0.5 ? std::vector<DiscValues>{big, small}
                                              : std::vector<DiscValues>{small, big};
               },
               [](const PaintSummary& s) { return s.Polygons == 0; }, CasesPerFamily},
        Family{"Quadratic",
               [](Random& r) {
                 return std::vector<DiscValues>{Anywhere(r, 2, 20), Anywhere(r, 2, 20),
                                                Anywhere(r, 2, 20)};
               }},
        // Radii changing faster than the centres move: the envelope vanishes over parts of
        // the range and only end discs are left there.
        Family{"VanishingEnvelope",
               [](Random& r) {
                 const DiscValues a = Anywhere(r, 5, 35);
                 auto near = [&](double reach) {
                   return DiscValues{
                       std::clamp(a.X + r.Uniform(-reach, reach), 20.0, Width - 20.0),
                       std::clamp(a.Y + r.Uniform(-reach, reach), 20.0, Height - 20.0),
                       r.Uniform(1, 40)};
                 };
                 return std::vector<DiscValues>{a, near(25), near(40)};
               },
               [](const PaintSummary& s) { return s.ZeroLength > 0; }, CasesPerFamily / 4},
        // Bends tighter than the disc: the inner side folds back on itself.
        Family{"TightFold",
               [](Random& r) {
                 const double cx = r.Uniform(70, Width - 70), cy = r.Uniform(60, Height - 60);
                 const double a = r.Uniform(0, 6.3), len = r.Uniform(25, 55);
                 const double spread = r.Uniform(0.2, 1.2);
                 const double radius = r.Uniform(0.4, 0.9) * len;
                 return std::vector<DiscValues>{
                     {cx + len * std::cos(a - spread), cy + len * std::sin(a - spread), radius},
                     {cx, cy, r.Uniform(0.5, 1.2) * radius},
                     {cx + len * std::cos(a + spread), cy + len * std::sin(a + spread),
                      r.Uniform(0.6, 1.1) * radius}};
               },
               // A band cut into runs where the sides change agreement.
               [](const PaintSummary& s) { return s.Polygons > s.Intervals; }, CasesPerFamily / 4},
        // A quadratic whose first and last discs are nested, ending where it started.
        Family{"NestedEnds",
               [](Random& r) {
                 const DiscValues a = Anywhere(r, 10, 30);
                 const DiscValues far{std::clamp(a.X + r.Uniform(-60, 60), 25.0, Width - 25.0),
                                      std::clamp(a.Y + r.Uniform(-60, 60), 25.0, Height - 25.0),
                                      r.Uniform(2, 15)};
                 const DiscValues back{a.X + r.Uniform(-3, 3), a.Y + r.Uniform(-3, 3),
                                       r.Uniform(0.3, 0.8) * a.R};
                 return std::vector<DiscValues>{a, far, back};
               }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace engraving::testing
