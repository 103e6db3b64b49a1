// The outline polygon of a curve at every layer against its exact boundary: both sides of the
// envelope and the far arcs of the end discs, worked out here from the curve's control discs and
// sampled densely. Every point of the exact boundary lies within the canvas's flatness of the
// polygon, and every point of the polygon's edges within it of the exact boundary.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/render/RenderFixture.h"
#include "tests/support/PreciseCanvas.h"
#include "tests/support/SeededRandom.h"

namespace engraving::testing {
namespace {

using canvas::PointF;
using Curve = std::vector<DiscValues>;
using Polyline = std::vector<PointF>;

constexpr double Flatness = 0.1;  // what PreciseOnlyCanvas asks for, as the anti-aliased canvas
constexpr std::int32_t Height = 200;
// The exact boundary's samples lie this far apart at most (px), so that its own chords stray
// from it by far less than the flatness.
constexpr double ReferenceSpacing = 0.02;

// Keeps the polygons of each group; an ellipse makes the group's figure pieces, not an outline.
class OutlineRecorder final : public PreciseOnlyCanvas {
 public:
  struct Group {
    std::vector<Polyline> Polygons;
    int Ellipses = 0;
  };
  double PreciseFlatness() const override { return Flatness; }
  void BeginGroup() override { Groups.emplace_back(); }
  void PrecisePolygon(std::span<const PointF> points) override {
    Groups.back().Polygons.emplace_back(points.begin(), points.end());
  }
  void PreciseEllipse(double, double, double, double) override { ++Groups.back().Ellipses; }

  std::vector<Group> Groups;
};

double SegmentDistance(PointF p, PointF a, PointF b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, L = dx * dx + dy * dy;
  double s = L > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / L : 0;
  s = std::clamp(s, 0.0, 1.0);
  return std::hypot(p.X - a.X - s * dx, p.Y - a.Y - s * dy);
}

// Segments bucketed by the unit cells their box (widened by the flatness) covers, so that the
// distance of a point from the nearest one within the flatness is found among a few.
class SegmentGrid {
 public:
  void Add(PointF a, PointF b) {
    const std::int64_t x0 = Cell(std::min(a.X, b.X) - Flatness);
    const std::int64_t x1 = Cell(std::max(a.X, b.X) + Flatness);
    const std::int64_t y0 = Cell(std::min(a.Y, b.Y) - Flatness);
    const std::int64_t y1 = Cell(std::max(a.Y, b.Y) + Flatness);
    Segments_.push_back({a, b});
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) Cells_[Key(x, y)].push_back(Segments_.size() - 1);
  }
  void AddClosed(const Polyline& p) {
    for (std::size_t i = 0; i < p.size(); ++i) Add(p[i], p[(i + 1) % p.size()]);
  }
  void AddOpen(const Polyline& p) {
    for (std::size_t i = 1; i < p.size(); ++i) Add(p[i - 1], p[i]);
  }
  // The distance to the nearest segment, or something above the flatness when none is that near.
  double Distance(PointF p) const {
    const auto it = Cells_.find(Key(Cell(p.X), Cell(p.Y)));
    double best = 2 * Flatness;
    if (it == Cells_.end()) return best;
    for (std::size_t s : it->second)
      best = std::min(best, SegmentDistance(p, Segments_[s].A, Segments_[s].B));
    return best;
  }

 private:
  struct Segment {
    PointF A, B;
  };
  static std::int64_t Cell(double v) { return std::int64_t(std::floor(v)); }
  static std::int64_t Key(std::int64_t x, std::int64_t y) { return x * 1000003 + y; }
  std::vector<Segment> Segments_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> Cells_;
};

// A fat curve of degree 1 or 2 at one layer, in device units (y down), evaluated from scratch.
// Its envelope runs over [T0, T1]: where it is born inside a later disc (a tip), both sides start
// at one point on that disc's circle, and the boundary has no arc at that end.
struct ExactCurve {
  const Curve& Discs;
  double Factor;
  double T0 = 0, T1 = 1;

  double Bezier(double (*of)(const DiscValues&), double t) const {
    if (Discs.size() == 2) return (1 - t) * of(Discs[0]) + t * of(Discs[1]);
    return (1 - t) * (1 - t) * of(Discs[0]) + 2 * t * (1 - t) * of(Discs[1]) + t * t * of(Discs[2]);
  }
  double Speed(double (*of)(const DiscValues&), double t) const {
    if (Discs.size() == 2) return of(Discs[1]) - of(Discs[0]);
    return 2 * (1 - t) * (of(Discs[1]) - of(Discs[0])) + 2 * t * (of(Discs[2]) - of(Discs[1]));
  }
  static double X(const DiscValues& d) { return d.X; }
  static double Y(const DiscValues& d) { return d.Y; }
  static double R(const DiscValues& d) { return d.R; }

  PointF Centre(double t) const { return {Bezier(X, t), Height - Bezier(Y, t)}; }
  double Radius(double t) const { return Factor * Bezier(R, t); }
  // The unit vector from the centre to the touch point on the side `sign`, in model axes.
  PointF Touch(double t, double sign) const {
    const double cx = Speed(X, t), cy = Speed(Y, t), r1 = Factor * Speed(R, t);
    const double q = cx * cx + cy * cy, w = std::sqrt(std::max(0.0, q - r1 * r1));
    return {(-r1 * cx - sign * w * cy) / q, (-r1 * cy + sign * w * cx) / q};
  }
  PointF Side(double t, double sign) const {
    const PointF c = Centre(t), u = Touch(t, sign);
    const double r = Radius(t);
    return {c.X + r * u.X, c.Y - r * u.Y};
  }
  // Whether the radius changes at the end t nearly as fast as the centre moves, or faster: the
  // outline may be cut short of that end as of a tip.
  bool TipAt(double t) const {
    const double cx = Speed(X, t), cy = Speed(Y, t), r1 = Factor * Speed(R, t);
    return r1 * r1 >= 0.98 * 0.98 * (cx * cx + cy * cy);
  }
  // |c'|² - r'², positive where the envelope exists.
  double Existence(double t) const {
    const double cx = Speed(X, t), cy = Speed(Y, t), r1 = Factor * Speed(R, t);
    return cx * cx + cy * cy - r1 * r1;
  }
  // Finds [T0, T1]: from each end where the envelope does not exist, the first parameter on a
  // fine grid where it does, narrowed by bisection; false where it exists nowhere on the grid.
  bool FindEnvelope() {
    constexpr int Grid = 4000;
    auto narrow = [&](double out, double in) {
      for (int k = 0; k < 60; ++k) {
        const double m = (out + in) / 2;
        (Existence(m) > 0 ? in : out) = m;
      }
      return in;
    };
    int first = 0, last = Grid;
    while (first <= Grid && !(Existence(double(first) / Grid) > 0)) ++first;
    while (last >= 0 && !(Existence(double(last) / Grid) > 0)) --last;
    if (first > last) return false;
    T0 = first == 0 ? 0 : narrow(double(first - 1) / Grid, double(first) / Grid);
    T1 = last == Grid ? 1 : narrow(double(last + 1) / Grid, double(last) / Grid);
    return true;
  }
  // The samples of one side from T0 to T1, no farther apart than ReferenceSpacing.
  Polyline SideSamples(double sign) const {
    Polyline out{Side(T0, sign)};
    Sample(T0, T1, sign, out);
    return out;
  }
  void Sample(double t0, double t1, double sign, Polyline& out) const {
    const PointF a = out.back(), b = Side(t1, sign), m = Side((t0 + t1) / 2, sign);
    const bool close =
        std::hypot(m.X - a.X, m.Y - a.Y) + std::hypot(b.X - m.X, b.Y - m.Y) <= ReferenceSpacing;
    if (close || t1 - t0 < 1e-9) {
      out.push_back(b);
      return;
    }
    Sample(t0, (t0 + t1) / 2, sign, out);
    Sample((t0 + t1) / 2, t1, sign, out);
  }
  // The arc of the disc at t between its touch points that lies ahead (`ahead`) or behind.
  Polyline FarArc(double t, bool ahead) const {
    const PointF u1 = Touch(t, 1), u2 = Touch(t, -1);
    const double dx = Speed(X, t), dy = Speed(Y, t);
    const double a1 = std::atan2(u1.Y, u1.X), a2 = std::atan2(u2.Y, u2.X);
    const double mid = ahead ? std::atan2(dy, dx) : std::atan2(-dy, -dx);
    auto ccw = [](double from, double to) {
      const double s = std::fmod(to - from, 2 * std::numbers::pi);
      return s < 0 ? s + 2 * std::numbers::pi : s;
    };
    double from = a1, sweep = ccw(a1, a2);
    if (ccw(a1, mid) > sweep) from = a2, sweep = 2 * std::numbers::pi - sweep;
    const PointF c = Centre(t);
    const double r = Radius(t);
    const int n = int(std::ceil(r * sweep / ReferenceSpacing)) + 1;
    Polyline out;
    for (int i = 0; i <= n; ++i) {
      const double a = from + sweep * i / n;
      out.push_back({c.X + r * std::cos(a), c.Y - r * std::sin(a)});
    }
    return out;
  }
};

// The curve's discs, dense in t: 20001 of them, so that on the test's curves neighbours'
// centres and radii differ by a hundredth of a pixel at most.
class DenseDiscs {
 public:
  explicit DenseDiscs(const ExactCurve& curve) {
    constexpr int Steps = 20000;
    for (int i = 0; i <= Steps; ++i) {
      const double t = double(i) / Steps;
      Discs_.push_back({curve.Centre(t), curve.Radius(t)});
    }
  }
  // Whether p lies deeper than `depth` inside one of the discs.
  bool Cover(PointF p, double depth) const {
    for (const Disc& d : Discs_) {
      const double dx = p.X - d.C.X, dy = p.Y - d.C.Y, r = d.R - depth;
      if (r > 0 && dx * dx + dy * dy < r * r) return true;
    }
    return false;
  }

 private:
  struct Disc {
    PointF C;
    double R;
  };
  std::vector<Disc> Discs_;
};

// Near a tip the sides are born inside later discs, and the union's boundary there is made of
// those discs' circles: a tipped outline is measured against the union of the dense discs. Each
// point of its edges must have, within the flatness along the outward normal, the outside of the
// union ahead and the inside behind; and each point of the sides that is not inside another disc
// must lie within the flatness of the polygon.
double TipMismatch(const Polyline& polygon, const ExactCurve& curve) {
  const DenseDiscs discs(curve);
  SegmentGrid outline;
  outline.AddClosed(polygon);
  double worst = 0;
  constexpr double Inside = -1e-3;  // a side point deeper than this in the union is not boundary
  std::vector<Polyline> parts = {curve.SideSamples(1), curve.SideSamples(-1)};
  if (curve.T1 == 1) parts.push_back(curve.FarArc(1, true));
  if (curve.T0 == 0) parts.push_back(curve.FarArc(0, false));
  for (const Polyline& p : parts)
    for (const PointF& q : p) {
      const double d = outline.Distance(q);
      if (d > worst && !discs.Cover(q, -Inside)) worst = d;
    }
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const PointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const double L = std::hypot(b.X - a.X, b.Y - a.Y);
    if (!(L > 0)) continue;
    // The outline runs counter-clockwise in the view, clockwise on the device: outward is left.
    const PointF n{-(b.Y - a.Y) / L * Flatness, (b.X - a.X) / L * Flatness};
    for (double s : {0.0, 0.5}) {
      const PointF q{a.X + s * (b.X - a.X), a.Y + s * (b.Y - a.Y)};
      if (discs.Cover({q.X + n.X, q.Y + n.Y}, 0) || !discs.Cover({q.X - n.X, q.Y - n.Y}, 0))
        worst = std::max(worst, 2 * Flatness);
    }
  }
  return worst;
}

// The larger of the two one-sided distances between the polygon and the exact boundary.
double Mismatch(const Polyline& polygon, const ExactCurve& curve) {
  if (curve.TipAt(0) || curve.TipAt(1)) return TipMismatch(polygon, curve);
  const Polyline parts[] = {curve.SideSamples(1), curve.SideSamples(-1), curve.FarArc(1, true),
                            curve.FarArc(0, false)};
  SegmentGrid exact, outline;
  for (const Polyline& p : parts) exact.AddOpen(p);
  outline.AddClosed(polygon);
  double worst = 0;
  for (const Polyline& p : parts)
    for (const PointF& q : p) worst = std::max(worst, outline.Distance(q));
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const PointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    for (double s : {0.0, 0.25, 0.5, 0.75})
      worst = std::max(worst, exact.Distance({a.X + s * (b.X - a.X), a.Y + s * (b.Y - a.Y)}));
  }
  return worst;
}

// A leaf: a straight stroke, thin at both ends and swelling between them so fast that near the
// ends the radius grows nearly as fast as the centre moves, where the sides bend most.
Curve Leaf(Random& r) {
  const double x = r.Uniform(40, 160), y = r.Uniform(40, 160), angle = r.Uniform(0, 6.3);
  const double length = r.Uniform(5, 60), dx = std::cos(angle) * length / 2;
  const double dy = std::sin(angle) * length / 2, end = r.Uniform(0.3, 3);
  const double middle = end + r.Uniform(0.2, 0.49) * length;
  return {{x - dx, y - dy, end}, {x, y, middle}, {x + dx, y + dy, end}};
}

// A leaf whose tips are born inside later discs: the radius grows from the thin ends faster
// than the centre moves; straight or bent.
Curve TippedLeaf(Random& r) {
  const double x = r.Uniform(40, 160), y = r.Uniform(40, 160), angle = r.Uniform(0, 6.3);
  const double length = r.Uniform(5, 60), dx = std::cos(angle) * length / 2;
  const double dy = std::sin(angle) * length / 2, end = r.Uniform(0.3, 3);
  const double middle = end + r.Uniform(0.55, 0.9) * length, bend = r.Uniform(-0.3, 0.3) * length;
  return {{x - dx, y - dy, end},
          {x - dy * bend / length * 2, y + dx * bend / length * 2, middle},
          {x + dx, y + dy, end}};
}

// Curves of the kinds the outline takes: bends gentle and tight, long and short, thin and fat,
// tapering and swelling, leaves with and without tips, some overlapping themselves; curves it
// refuses are skipped by the test.
Curve AnyCurve(Random& r) {
  if (r.Uniform(0, 1) < 0.15) return TippedLeaf(r);
  if (r.Uniform(0, 1) < 0.2) return Leaf(r);
  const double x = r.Uniform(40, 160), y = r.Uniform(40, 160), size = r.Uniform(0.1, 3);
  const double fat = r.Uniform(0, 1) < 0.2 ? 4 : 1;
  const auto disc = [&](double spread) {
    return DiscValues{x + r.Uniform(-spread, spread) * size, y + r.Uniform(-spread, spread) * size,
                      r.Uniform(0.2, 10) * size * fat};
  };
  if (r.Uniform(0, 1) < 0.2) return {disc(1), disc(40)};
  return {disc(1), disc(40), disc(40)};
}

std::string Describe(const Curve& c) {
  std::string out;
  for (const DiscValues& d : c)
    out += " (" + std::to_string(d.X) + ", " + std::to_string(d.Y) + ", r " + std::to_string(d.R) +
           ")";
  return out;
}

TEST(OutlineFlatnessTest, EveryLayersOutlineFollowsTheExactBoundary) {
  Random random(20261223);
  int outlines = 0, tipped = 0;
  for (int i = 0; i < 80; ++i) {
    std::vector<Curve> curves;
    EngravingBuilder build;
    for (int k = 0; k < 4; ++k) build.Curve(curves.emplace_back(AnyCurve(random)));
    const std::int32_t layers = std::array{1, 3, 7, 20}[std::size_t(i % 4)];
    OutlineRecorder recorder;
    {
      const DrawingContext context({.Canvas = &recorder, .Height = Height, .Layers = layers});
      PaintEngraving(build.Engraving.get());
    }
    ASSERT_EQ(recorder.Groups.size(), curves.size() * std::size_t(layers));
    for (std::size_t g = 0; g < recorder.Groups.size(); ++g) {
      const OutlineRecorder::Group& group = recorder.Groups[g];
      if (group.Ellipses != 0 || group.Polygons.size() != 1) continue;
      const std::int32_t n = layers - std::int32_t(g / curves.size());
      ExactCurve exact{curves[g % curves.size()], double(n) / double(layers)};
      ASSERT_TRUE(exact.FindEnvelope()) << "an outline where no envelope exists";
      if (exact.TipAt(0) || exact.TipAt(1)) ++tipped;
      EXPECT_LE(Mismatch(group.Polygons[0], exact), Flatness)
          << "engraving " << i << " curve " << g % curves.size() << " layer " << n << " of "
          << layers << ", envelope over [" << exact.T0 << ", " << exact.T1 << "]"
          << Describe(exact.Discs);
      ++outlines;
    }
  }
  // Most of the random curves have an outline at most layers.
  EXPECT_GT(outlines, 1000);
  // The tipped leaves have tips at their fuller layers, most of which get an outline.
  EXPECT_GT(tipped, 50);
}

}  // namespace
}  // namespace engraving::testing
