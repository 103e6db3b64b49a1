#include "lib/DrawFC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <span>

namespace engraving {

thread_local canvas::Canvas* CurrentCanvas = nullptr;
thread_local std::int32_t ViewHeight = 0;
thread_local double ViewScale = 1.0;
thread_local double RadiusFactor = 0.0;
thread_local std::int32_t GradientSteps = 1;
thread_local bool ShowControlDiscs = false;
thread_local bool ShowControlPolygon = false;
thread_local bool ShowOutline = false;
thread_local bool ShowAxis = false;
thread_local std::array<TInterval, IntervalCapacity> IntervalTable{};
thread_local std::int32_t IntervalCount = 0;
thread_local std::int32_t SubdivisionCount = 0;
thread_local std::vector<canvas::Point> PolygonBuffer;
thread_local std::function<void(std::size_t, std::size_t)> PaintProgress;

// ---- Drawing context ----------------------------------------------------------------------------

namespace {

DrawingSettings CurrentSettings() {
  return {.Canvas = CurrentCanvas,
          .Height = ViewHeight,
          .Scale = ViewScale,
          .Layers = GradientSteps,
          .ControlDiscs = ShowControlDiscs,
          .ControlPolygon = ShowControlPolygon,
          .Outline = ShowOutline,
          .Axis = ShowAxis};
}

void Apply(const DrawingSettings& s) {
  CurrentCanvas = s.Canvas;
  ViewHeight = s.Height;
  ViewScale = s.Scale;
  GradientSteps = s.Layers;
  ShowControlDiscs = s.ControlDiscs;
  ShowControlPolygon = s.ControlPolygon;
  ShowOutline = s.Outline;
  ShowAxis = s.Axis;
}

}  // namespace

DrawingContext::DrawingContext(const DrawingSettings& settings)
    : Saved_(CurrentSettings()), SavedRadiusFactor_(RadiusFactor) {
  Apply(settings);
  RadiusFactor = 1.0;
}

DrawingContext::DrawingContext(canvas::Canvas& canvas, std::int32_t height)
    : Saved_(CurrentSettings()), SavedRadiusFactor_(RadiusFactor) {
  CurrentCanvas = &canvas;
  ViewHeight = height;
  RadiusFactor = 1.0;
}

DrawingContext::~DrawingContext() {
  Apply(Saved_);
  RadiusFactor = SavedRadiusFactor_;
}

namespace {

using canvas::Color;

constexpr Color Red = 0x0000FF;
constexpr Color Green = 0x008000;
constexpr Color Yellow = 0x00FFFF;
constexpr Color White = 0xFFFFFF;
constexpr Color Black = 0x000000;

constexpr double Int32Min = double(std::numeric_limits<std::int32_t>::min());
constexpr double Int32Max = double(std::numeric_limits<std::int32_t>::max());

// Rounds to the nearest integer, halves to even, under the default rounding mode: adding and
// subtracting 2^52 leaves no fraction bits, and from 2^52 on every double is already whole.
double RoundHalfEven(double v) {
  constexpr double Shift = 4503599627370496.0;  // 2^52
  const double a = std::fabs(v);
  if (!(a < Shift)) return v;
  return std::copysign((a + Shift) - Shift, v);
}

// A whole (or infinite) double as a 32-bit integer, clamped to the 32-bit range; NaN gives 0.
std::int32_t SaturateInt32(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole <= Int32Min) return std::numeric_limits<std::int32_t>::min();
  if (whole >= Int32Max) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(whole);
}

// v + d without overflow at the ends of the 32-bit range.
std::int32_t OffsetSaturated(std::int32_t v, std::int32_t d) {
  return SaturateInt32(double(v) + double(d));
}

canvas::Canvas& Canvas() { return *CurrentCanvas; }

// The disc after l in the disc list closed by head, or nil at its end. A curve's list holds
// nothing but discs (AddDisc fills it), so the element is converted without the run-time class
// tests of As and Suc, which cost more than the evaluation of the disc itself.
TDisc* DiscAfter(const Linkage* l, const Head& head) {
  return l->FSuc == &head ? nullptr : static_cast<TDisc*>(l->FSuc);
}

const TDisc* FirstDiscOf(const TFatCurve* curve) { return DiscAfter(&curve->Discs, curve->Discs); }
const TDisc* NextDiscOf(const TDisc* d, const TFatCurve* curve) {
  return DiscAfter(d, curve->Discs);
}

// A curve the renderer can draw: degree 1 or 2 with at least that many discs plus one.
bool Drawable(const TFatCurve* curve) {
  if (curve == nullptr || (curve->Degree != 1 && curve->Degree != 2)) return false;
  std::int32_t discs = 0;
  for (const TDisc* d = FirstDiscOf(curve); d != nullptr && discs <= curve->Degree;
       d = NextDiscOf(d, curve))
    ++discs;
  return discs > curve->Degree;
}

// Model position of a disc's touch point: centre plus offset.
struct ModelPoint {
  double X, Y;
};

ModelPoint Side1(const TDisc* d) { return {d->GetX() + d->Touch1->DX, d->GetY() + d->Touch1->DY}; }
ModelPoint Side2(const TDisc* d) { return {d->GetX() + d->Touch2->DX, d->GetY() + d->Touch2->DY}; }
ModelPoint Centre(const TDisc* d) { return {d->GetX(), d->GetY()}; }

canvas::Point Device(ModelPoint p) { return {ScreenX(p.X), ScreenY(p.Y)}; }

// ---- Precise calls: shared pieces ----

// Whether the current canvas takes the precise calls; if it does, every shape goes to it in
// that form alone.
bool Precise() { return CurrentCanvas->TakesPrecise(); }

// Continuous device position of a view point: only the y flip, no rounding.
canvas::PointF DeviceF(ModelPoint p) { return {p.X, double(ViewHeight) - p.Y}; }

// Vertices of the precise fill's polygons, as PolygonBuffer is for the integer ones; one per
// painting thread.
thread_local std::vector<canvas::PointF> PrecisePolygonBuffer;

// How closely a chain of evaluated discs follows the envelope, in view units.
struct Tolerance {
  double Flat;         // largest accepted distance of a touch point from the tangent
  double ShortChord;   // a side chord with a Manhattan length below this is always accepted
  double CloseEnough;  // Manhattan distance of the centres that ends the refinement
  std::int32_t Limit;  // discs in one chain
};

// The integer calls' chain: what pixels a coarse raster shows.
constexpr Tolerance AliasedTolerance{0.6, 5.0, 1.0, SubdivisionLimit};

// The precise calls' chain, from the canvas's flatness: no chord shorter than the flatness can
// stray farther than it from the tangent, so short chords are measured too.
Tolerance PreciseTolerance() {
  // Finer than this only spends the chain limit on chords that no picture shows.
  constexpr double Finest = 1e-3;
  double f = CurrentCanvas->PreciseFlatness();
  if (!(f >= Finest)) f = Finest;  // NaN included
  f = std::min(f, AliasedTolerance.Flat);
  return {f, f, f, SubdivisionLimit};
}

// ---- Evaluation by value ----

// One coordinate of an evaluated disc: value, first and second derivative along t.
struct Coordinate {
  double Value, First, Second;
};

// One coordinate of a curve as a polynomial in t, A0 + A1 t + A2 t², in view units.
struct Polynomial {
  double A0, A1, A2;
};

// The coefficients are scaled by `scale`, then by `extra` (the layer's fraction, for radii; 1,
// which changes nothing, for centres).
Polynomial Bezier2(double q0, double q1, double q2, double scale, double extra) {
  double a0 = q0;
  double a1 = (q1 - q0) * 2;
  double a2 = (q0 - q1 * 2) + q2;
  a0 = a0 * scale * extra;
  a1 = a1 * scale * extra;
  a2 = a2 * scale * extra;
  return {a0, a1, a2};
}

Polynomial Bezier1(double q0, double q1, double scale, double extra) {
  double b0 = q0;
  double b1 = q1 - q0;
  b0 = b0 * scale * extra;
  b1 = b1 * scale * extra;
  return {b0, b1, 0};
}

Coordinate At2(const Polynomial& p, double t) {
  return {((t * p.A2) + p.A1) * t + p.A0, (t * 2) * p.A2 + p.A1, 2 * p.A2};
}
Coordinate At1(const Polynomial& p, double t) { return {t * p.A1 + p.A0, p.A1, 0}; }

// A curve's centre and radius at the current ViewScale and RadiusFactor, worked out once for all
// the discs evaluated on it at one layer. A degree other than 1 or 2 evaluates to an empty disc.
struct CurveForm {
  std::int32_t Degree;
  Polynomial X, Y, R;
};
// The form at the layer of `factor` (RadiusFactor unless told).
CurveForm MakeCurveForm(const ControlDiscArray& Controls, std::int32_t Degree, double factor);
CurveForm MakeCurveForm(const ControlDiscArray& Controls, std::int32_t Degree) {
  return MakeCurveForm(Controls, Degree, RadiusFactor);
}

struct TouchValues {
  double DX, DY, DirX, DirY;
};
// An evaluated disc by value: what Evaluate stores in a TDisc.
struct DiscSample {
  double T, X, Y, R;
  TouchValues Touch1, Touch2;
  bool Forward1, Forward2;
};
DiscSample EvaluateSample(const CurveForm& form, double t);

// Whether the chain must split between its neighbours a and b (a.T < b.T): a touch point of b
// lies farther than the tolerance from the tangent at a's on either side.
bool ChordTooCoarse(const DiscSample& a, const DiscSample& b, const Tolerance& tolerance) {
  constexpr double NotComputed = 100.0;  // a deviation that was not computed counts as too large
  constexpr double LongChord = 40.0;     // Manhattan chord length always split
  const double ShortChord = tolerance.ShortChord;
  const double Flat = tolerance.Flat;

  // Distance of b's touch point from the tangent line at a's touch point on one side.
  // A short chord is accepted only while the disc itself (centre and radius) and a's touch
  // point at its own speed move less than a long chord over the interval: where the envelope is
  // born inside an end disc both touch points start at the front of the disc, so the ends of an
  // interval can lie close together while the band between them bulges far out.
  const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
  // How far the disc and the touch point move: measured only for a short chord.
  auto travel = [&](const auto& ta) {
    const double disc = std::fabs(bx - ax) + std::fabs(by - ay) + std::fabs(b.R - a.R);
    return std::max(disc, (std::fabs(ta.DirX) + std::fabs(ta.DirY)) * (b.T - a.T));
  };
  auto deviation = [&](const auto& ta, const auto& tb) {
    const double dx = (bx + tb.DX) - ax - ta.DX;
    const double dy = (by + tb.DY) - ay - ta.DY;
    const double L = std::fabs(dx) + std::fabs(dy);
    if (L < ShortChord && !(travel(ta) >= LongChord)) return 0.0;
    if (L < LongChord) {
      const double n = std::sqrt(ta.DirX * ta.DirX + ta.DirY * ta.DirY);
      if (n > 0) return std::fabs(dx * ta.DirY - dy * ta.DirX) / n;
    }
    return NotComputed;
  };
  const double dev1 = deviation(a.Touch1, b.Touch1);
  const double dev2 = dev1 > Flat ? NotComputed : deviation(a.Touch2, b.Touch2);
  return dev1 > Flat || dev2 > Flat;
}

// LayerColor of the last colour asked for at the current RadiusFactor, kept for the next ask:
// a group sets its colours twice, and neighbouring curves often share theirs.
TColor CachedLayerColor(TColor color) {
  thread_local TColor lastColor = 0, lastLayerColor = LayerColor(0);
  thread_local double lastFactor = std::numeric_limits<double>::quiet_NaN();
  if (color != lastColor || RadiusFactor != lastFactor) {
    lastColor = color;
    lastFactor = RadiusFactor;
    lastLayerColor = LayerColor(color);
  }
  return lastLayerColor;
}

// Pen and brush colour of one segment of the curve.
void SetSegmentColors(const TFatCurve* curve) {
  if (curve->SecondPass) {
    Canvas().SetPenColor(White);
    Canvas().SetBrushColor(White);
    return;
  }
  Canvas().SetPenColor(GradientSteps == 1 ? curve->Color : CachedLayerColor(curve->Color));
  Canvas().SetBrushColor(Canvas().PenColor());
}

// A fill's chain of evaluated discs in the order of t, by value, reused from segment to segment:
// it grows to the longest chain met so far and keeps that capacity.
using SampleChain = std::vector<DiscSample>;
thread_local SampleChain FillChainBuffer;
thread_local SampleChain RefinedChainBuffer;
thread_local SampleChain InsertedBuffer;

bool SidesAgree(const DiscSample& d) { return d.Forward1 == d.Forward2; }

ModelPoint Side1(const DiscSample& d) { return {d.X + d.Touch1.DX, d.Y + d.Touch1.DY}; }
ModelPoint Side2(const DiscSample& d) { return {d.X + d.Touch2.DX, d.Y + d.Touch2.DY}; }

// Appends to `chain` the discs strictly between a and b (a.T < b.T) that the tolerance asks for,
// in order, splitting at midpoints while SubdivisionCount is below the tolerance's limit.
void SubdivideInto(SampleChain& chain, const CurveForm& form, const DiscSample& a,
                   const DiscSample& b, const Tolerance& tolerance) {
  if (!ChordTooCoarse(a, b, tolerance)) return;
  if (SubdivisionCount >= tolerance.Limit) return;
  const DiscSample m = EvaluateSample(form, (a.T + b.T) / 2.0);
  ++SubdivisionCount;
  SubdivideInto(chain, form, a, m, tolerance);
  chain.push_back(m);
  SubdivideInto(chain, form, m, b, tolerance);
}

// Where the two sides of the band change their agreement between neighbours, inserts discs at
// midpoints until the centres on either side of the change lie within CloseEnough, or the
// midpoint parameter no longer falls strictly between its neighbours (huge coordinates, where
// no parameter step brings the centres that close). The inserted discs are not examined again.
// The refined chain goes to `out`.
void RefineAgreementChanges(const SampleChain& chain, SampleChain& out, const CurveForm& form,
                            double CloseEnough) {
  out.clear();
  SampleChain& above = InsertedBuffer;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    out.push_back(chain[i]);
    if (i + 1 == chain.size() || SidesAgree(chain[i]) == SidesAgree(chain[i + 1])) continue;
    // Each midpoint lies between the last disc inserted below the change and the last one
    // inserted above it: those below come in the order of t, those above in reverse.
    above.clear();
    DiscSample lo = chain[i], hi = chain[i + 1];
    while (std::fabs(lo.X - hi.X) + std::fabs(lo.Y - hi.Y) > CloseEnough) {
      const double tm = (lo.T + hi.T) / 2.0;
      if (!(lo.T < tm && tm < hi.T)) break;
      const DiscSample m = EvaluateSample(form, tm);
      if (SidesAgree(m) == SidesAgree(lo)) {
        out.push_back(m);
        lo = m;
      } else {
        above.push_back(m);
        hi = m;
      }
    }
    for (std::size_t k = above.size(); k-- > 0;) out.push_back(above[k]);
  }
}

// One Ellipse call over the disc's circle, rounded as the aliased picture has it.
void FillDiscRounded(double x, double y, double r) {
  Canvas().Ellipse(ScreenX(x - r), ScreenY(y - r), ScreenX(x + r), ScreenY(y + r));
}
void FillDiscRounded(const TDisc* disc) {
  FillDiscRounded(disc->GetX(), disc->GetY(), disc->GetR());
}

void FillDiscPrecise(double x, double y, double r) {
  const canvas::PointF c = DeviceF({x, y});
  Canvas().PreciseEllipse(c.X, c.Y, r, r);
}
void FillDiscPrecise(const TDisc* disc) {
  FillDiscPrecise(disc->GetX(), disc->GetY(), disc->GetR());
}

// The fill's two forms of output: the integer calls, rounded as the aliased picture has them,
// and the precise calls. Each names its point type and polygon buffer, its disc and polygon
// calls, and how closely its chains follow the envelope.
struct IntegerFill {
  using Point = canvas::Point;
  static Point At(ModelPoint p) { return Device(p); }
  static std::vector<Point>& Buffer() { return PolygonBuffer; }
  static void Disc(const DiscSample& d) { FillDiscRounded(d.X, d.Y, d.R); }
  static void Polygon(std::span<const Point> points) { Canvas().Polygon(points); }
  static Tolerance Chain() { return AliasedTolerance; }
};

struct PreciseFill {
  using Point = canvas::PointF;
  static Point At(ModelPoint p) { return DeviceF(p); }
  static std::vector<Point>& Buffer() { return PrecisePolygonBuffer; }
  static void Disc(const DiscSample& d) { FillDiscPrecise(d.X, d.Y, d.R); }
  static void Polygon(std::span<const Point> points) { Canvas().PrecisePolygon(points); }
  static Tolerance Chain() { return PreciseTolerance(); }
};

// The run of discs with the side agreement of the disc at `from`: its polygon takes Count discs
// from there on (with the first disc of the next run, which closes it, unless that is the last
// disc), and Next is the disc whose circle follows the polygon and where the next run starts.
struct Run {
  std::size_t Count;
  std::size_t Next;
};

Run RunFrom(const SampleChain& chain, std::size_t from) {
  const bool flag = SidesAgree(chain[from]);
  std::size_t c = from;
  while (c < chain.size() && SidesAgree(chain[c]) == flag) ++c;
  const std::size_t n = c - from;
  if (c + 1 < chain.size()) return {n + 1, c + 1};
  return {n, chain.size() - 1};
}

// Fills the chain as runs of discs with equal side agreement: one polygon per run through the
// touch points, closed by the first disc of the next run, and a filled circle where runs meet.
template <class Fill>
void DrawChain(const SampleChain& chain) {
  std::size_t p = 0;
  Fill::Disc(chain[p]);
  while (p + 1 < chain.size()) {
    const bool flag = SidesAgree(chain[p]);
    const Run run = RunFrom(chain, p);
    const std::size_t n = run.Count;
    auto& points = Fill::Buffer();
    if (points.size() < 2 * n) points.resize(2 * n);
    for (std::size_t j = 1; j <= n; ++j) {
      const DiscSample& d = chain[p + j - 1];
      points[j - 1] = Fill::At(Side1(d));
      points[flag ? 2 * n - j : n - 1 + j] = Fill::At(Side2(d));
    }
    Fill::Polygon(std::span<const typename Fill::Point>(points.data(), 2 * n));
    Fill::Disc(chain[run.Next]);
    p = run.Next;
  }
}

// The part of a drawable curve between t0 and t1: the end discs, and between them the band for
// degree 1 or the subdivided chain for degree 2, in the layer's colour.
template <class Fill>
void FillDrawableSegment(const TFatCurve* curve, double t0, double t1) {
  const CurveForm form = MakeCurveForm(MakeControlDiscArray(curve), curve->Degree);
  const DiscSample D0 = EvaluateSample(form, t0);
  SetSegmentColors(curve);
  if (t0 == t1) {
    Fill::Disc(D0);
    return;
  }
  const DiscSample D1 = EvaluateSample(form, t1);
  if (form.Degree == 1) {
    Fill::Disc(D0);
    const double dx = D0.X - D1.X, dy = D0.Y - D1.Y;
    const double dr = D0.R - D1.R;
    // Only when neither end disc lies inside the other do the sides exist.
    if (dx * dx + dy * dy > dr * dr) {
      const typename Fill::Point quad[4] = {Fill::At(Side1(D0)), Fill::At(Side1(D1)),
                                            Fill::At(Side2(D1)), Fill::At(Side2(D0))};
      Fill::Polygon(quad);
    }
    Fill::Disc(D1);
    return;
  }
  SampleChain& chain = FillChainBuffer;
  chain.clear();
  chain.push_back(D0);
  SubdivisionCount = 2;
  const Tolerance tolerance = Fill::Chain();
  SubdivideInto(chain, form, D0, D1, tolerance);
  chain.push_back(D1);
  RefineAgreementChanges(chain, RefinedChainBuffer, form, tolerance.CloseEnough);
  DrawChain<Fill>(RefinedChainBuffer);
}

#ifndef ENGRAVING_COMPACT
// ---- Precise calls: one outline for the whole figure ----
//
// Built with ENGRAVING_COMPACT (the web player, small first), the renderer sends pieces only.
//
// Where r(t) > 0 and |c'(t)| > |r'(t)| over the whole of [0, 1], the boundary traced by side 1
// forward, the far arc of the last disc, side 2 backward and the far arc of the first disc winds
// around each point p exactly as many times as the set {t : p in disc(t)} has pieces: once for
// the first disc it enters that way, and once for every later entry, each made through the
// front arc of a disc where the map (t, angle) -> c + r u keeps its orientation. So its nonzero
// area is the union of the discs, folds and overlaps included. Its flattened form, though,
// strays from the true boundary also inside the figure where a side folds back, so folds are
// left to the pieces.

// Margins of the outline's conditions: the radius changes at most this fraction of the centre's
// speed, so the touch points move at most a few times faster than the centre.
constexpr double SpeedMargin = 0.98;
// Below these (view units, per unit of t) the centre is nearly at rest, where the evaluation
// drops the tangential term, or the disc has all but vanished: the pieces are sent instead.
constexpr double SlowestSpeedSq = 1.0;
constexpr double SmallestRadius = 1e-3;
// Beyond these the arcs would need too many chords; such curves lie mostly off the picture.
constexpr double LargestRadius = 1e5;
constexpr double FarthestCoordinate = 1e7;
// Arcs are flattened as finely as the sides; their vertices lie outside the circle (below), so
// that their chords stray half as far, in and out.
constexpr double ArcShare = 1.0;
constexpr int MostArcChords = 4096;
// On a circle, a touch point's distance from the tangent at the start of its interval is four
// times the chord's farthest distance from the arc. Refined until that distance is twice the
// canvas's flatness, a side's chords stray half of it from the envelope, as the arcs' do.
constexpr double TangentToChord = 2.0;
// Where the sides are stepped under a bound on their bend, their chords stray at most this share
// of the canvas's flatness from them, as the arcs' chords do.
constexpr double SideShare = 0.5;

// The least value over [0, 1] of q0 + q1 t + q2 t².
double LeastOverUnit(double q0, double q1, double q2) {
  double least = std::min(q0, q0 + q1 + q2);
  if (q2 > 0) {
    const double t = -q1 / (2 * q2);
    if (t > 0 && t < 1) least = std::min(least, q0 + (q1 + q2 * t) * t);
  }
  return least;
}

// Whether the outline of a curve of control values x, y, r (view units, at its layer) is exact:
// the conditions above with their margins, on values of a sane size. NaN fails every test.
bool ControlsAreExact(const double (&x)[3], const double (&y)[3], const double (&r)[3],
                      std::int32_t degree) {
  for (std::int32_t k = 0; k <= degree; ++k) {
    if (!(std::fabs(x[k]) < FarthestCoordinate && std::fabs(y[k]) < FarthestCoordinate &&
          std::fabs(r[k]) < LargestRadius))
      return false;
  }
  // c'(t) = a + b t and r'(t) = ar + br t; r(t) = r0 + ar t + br t² / 2.
  double ax = 0, ay = 0, ar = 0, bx = 0, by = 0, br = 0;
  if (degree == 1) {
    ax = x[1] - x[0], ay = y[1] - y[0], ar = r[1] - r[0];
  } else {
    ax = 2 * (x[1] - x[0]), ay = 2 * (y[1] - y[0]), ar = 2 * (r[1] - r[0]);
    bx = 2 * (x[0] - 2 * x[1] + x[2]), by = 2 * (y[0] - 2 * y[1] + y[2]);
    br = 2 * (r[0] - 2 * r[1] + r[2]);
  }
  const double q0 = ax * ax + ay * ay, q1 = 2 * (ax * bx + ay * by), q2 = bx * bx + by * by;
  const double p0 = ar * ar, p1 = 2 * ar * br, p2 = br * br;
  const double m = SpeedMargin * SpeedMargin;
  return LeastOverUnit(q0, q1, q2) >= SlowestSpeedSq &&
         LeastOverUnit(m * q0 - p0, m * q1 - p1, m * q2 - p2) > 0 &&
         LeastOverUnit(r[0], ar, br / 2) >= SmallestRadius;
}

// ControlsAreExact for the curve at the current layer.
bool OutlineIsExact(const ControlDiscArray& controls, std::int32_t degree) {
  const double S = ViewScale, F = RadiusFactor;
  double x[3] = {0, 0, 0}, y[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  for (std::int32_t k = 0; k <= degree; ++k) {
    x[k] = controls[std::size_t(k)]->GetX() * S;
    y[k] = controls[std::size_t(k)]->GetY() * S;
    r[k] = controls[std::size_t(k)]->GetR() * S * F;
  }
  return ControlsAreExact(x, y, r, degree);
}

// Cosine and sine of an angle in [0, π]; below half a radian, where nearly every arc's half
// chord angle lies, from their Taylor series to the twelfth and eleventh power, whose next terms
// stay below 1e-13.
struct CosineSine {
  double Cos, Sin;
};
CosineSine CosSin(double a) {
  constexpr double SeriesBound = 0.5;
  if (!(a < SeriesBound)) return {std::cos(a), std::sin(a)};
  const double a2 = a * a;
  const auto term = [a2](double k) { return a2 * (1 / k); };
  const double c =
      1 -
      term(2) * (1 - term(12) * (1 - term(30) * (1 - term(56) * (1 - term(90) * (1 - term(132))))));
  const double s =
      a * (1 - term(6) * (1 - term(20) * (1 - term(42) * (1 - term(72) * (1 - term(110))))));
  return {c, s};
}

// Appends the arc of disc d that runs counter-clockwise (y up) from its touch point `from` to
// `to`, without its first point; inner vertices lie a little outside the circle so that the
// chords stray as far out as in.
void AppendArc(std::vector<canvas::PointF>& out, const DiscSample& d, const TouchValues& from,
               const TouchValues& to, double flatness) {
  const double r = d.R;
  // The counter-clockwise turn from `from` to `to`, in (0, 2π]: equal rays make a whole circle.
  double sweep = std::atan2(from.DX * to.DY - from.DY * to.DX, from.DX * to.DX + from.DY * to.DY);
  if (sweep <= 0) sweep += 2 * std::numbers::pi;
  // A chord of angle θ on radius r lies r (1 - cos(θ/2)) ≈ r θ² / 8 inside the circle.
  const double step = std::sqrt(8 * flatness / r);
  const int chords = int(std::clamp(std::ceil(sweep / step), 1.0, double(MostArcChords)));
  const double half = sweep / chords / 2;
  const auto [ch, sh] = CosSin(half);
  const double outer = 2 * r / (1 + ch);
  // Turned chord by chord: over at most MostArcChords turns the rounding stays far below a pixel.
  const double c = (ch - sh) * (ch + sh), s = 2 * sh * ch;
  const double toOuter = outer / std::sqrt(from.DX * from.DX + from.DY * from.DY);
  double ux = from.DX * toOuter, uy = from.DY * toOuter;
  for (int i = 1; i < chords; ++i) {
    const double vx = ux * c - uy * s;
    uy = ux * s + uy * c;
    ux = vx;
    out.push_back(DeviceF({d.X + ux, d.Y + uy}));
  }
  out.push_back(DeviceF({d.X + to.DX, d.Y + to.DY}));
}

// ---- Precise calls: discs shared between a curve's layers ----
//
// A layer's discs have the centres of the full layer and its radii times RadiusFactor, so what
// does not depend on the radius, and the radius of the full layer, are worked out once for each
// parameter that a curve's outline meets and kept while PaintLayers goes through the layers;
// a layer's touch points then take one square root and one division. Each layer is still
// subdivided and tested against the flatness on its own discs.

// The part of the disc at T that every layer shares: centre, its derivatives, |c'|², and the
// radius terms of the touch points at the full layer, each of which a layer scales by its
// factor or its square.
struct SharedDisc {
  double T, X, Y, X1, Y1, X2, Y2, Q;
  double Rho, Rho1Sq, RhoRho1Q, RhoQ, W, G1, G2, G3;
};

SharedDisc ShareDisc(const CurveForm& full, double t) {
  Coordinate x{0, 0, 0}, y{0, 0, 0}, r{0, 0, 0};
  if (full.Degree == 2) {
    x = At2(full.X, t), y = At2(full.Y, t), r = At2(full.R, t);
  } else if (full.Degree == 1) {
    x = At1(full.X, t), y = At1(full.Y, t), r = At1(full.R, t);
  }
  const double Q = x.First * x.First + y.First * y.First;
  const double P = x.First * x.Second + y.First * y.Second;
  const double rho = r.Value, rho1 = r.First, rho2 = r.Second;
  return {t,
          x.Value,
          y.Value,
          x.First,
          y.First,
          x.Second,
          y.Second,
          Q,
          rho,
          rho1 * rho1,
          rho * rho1 / Q,
          rho / Q,
          ((rho1 * rho1 + rho2 * rho) - (2 * rho * rho1 * P) / Q) / Q,
          rho1 - 2 * rho * P / Q,
          P * rho,
          rho1 * rho2 * rho};
}

// EvaluateSample's disc at the layer of factor f, from the shared part: the same terms with the
// radius, its speed and its acceleration f times the full layer's.
DiscSample AtLayer(const SharedDisc& s, double f) {
  // Below this |c'|² the tangential coefficient is taken as 0, as in EvaluateSample.
  constexpr double SlowSpeed = 1e-4;
  const double f2 = f * f;
  const double x1 = s.X1, y1 = s.Y1, x2 = s.X2, y2 = s.Y2, Q = s.Q;
  const double A = Q >= SlowSpeed ? f2 * s.RhoRho1Q : 0;
  const double Z = Q - f2 * s.Rho1Sq;
  const double S = Z > 0 ? std::sqrt(Z) : 0;
  const double B = f * s.RhoQ * S;
  DiscSample d{s.T,
               s.X,
               s.Y,
               f * s.Rho,
               {(-x1) * A + y1 * B, (-y1) * A - x1 * B, 0, 0},
               {(-x1) * A - y1 * B, (-y1) * A + x1 * B, 0, 0},
               false,
               false};
  if (Z > 0) {
    const double U = f2 * s.RhoRho1Q;
    const double W = f2 * s.W;
    const double G = f * (Z * s.G1 + s.G2 - f2 * s.G3) / (Q * S);
    const double T1 = (1 - W) * x1 - U * x2;
    const double T2 = G * y1 + B * y2;
    const double T3 = (1 - W) * y1 - U * y2;
    const double T4 = G * x1 + B * x2;
    d.Touch1.DirX = T1 + T2;
    d.Touch2.DirX = T1 - T2;
    d.Touch1.DirY = T3 - T4;
    d.Touch2.DirY = T3 + T4;
  }
  d.Forward1 = x1 * d.Touch1.DirX + y1 * d.Touch1.DirY > 0;
  d.Forward2 = x1 * d.Touch2.DirX + y1 * d.Touch2.DirY > 0;
  return d;
}

// The shared discs of the curves of one PaintLayers, per thread: for each curve its ends and a
// tree of the midpoints its layers' subdivisions have split at, in one pool for all curves.
class SharedDiscs {
 public:
  // A link to the node of an interval's midpoint: the root of a curve, or a child of a node.
  struct Link {
    std::int32_t Parent;  // RootLink, Unshared, or a node
    int Side;             // 0 for the left half of the parent's interval, 1 for the right
  };
  static constexpr std::int32_t RootLink = -1, Unshared = -2;

  struct Node {
    SharedDisc Disc;
    std::int32_t Child[2] = {-1, -1};  // -1 until made
  };
  struct Curve {
    const TFatCurve* Owner = nullptr;
    CurveForm Full;  // the form at the full layer that the discs were made from
    SharedDisc Start, End;
    std::int32_t Root = -1;
  };

  // Forgets every curve; what the last paint allocated is kept for the next.
  void Clear() {
    Nodes_.clear();
    for (Curve& c : Curves_) c.Owner = nullptr;
  }

  // The entry of the curve painted `slot`-th in each layer, made again when the curve is another
  // or its form at the full layer has changed; nil beyond the number of curves kept.
  Curve* For(std::size_t slot, const TFatCurve* owner, const CurveForm& full) {
    if (slot >= MaxCurves) return nullptr;
    if (slot >= Curves_.size()) Curves_.resize(slot + 1);
    Curve& c = Curves_[slot];
    if (c.Owner != owner || std::memcmp(&c.Full, &full, sizeof full) != 0) {
      c = {owner, full, ShareDisc(full, 0), ShareDisc(full, 1), -1};
    }
    return &c;
  }

  // The node of the midpoint t of the interval that `link` leads to, made if need be, or
  // Unshared when the pool is full.
  std::int32_t NodeAt(Curve& curve, Link link, double t) {
    if (link.Parent == Unshared) return Unshared;
    std::int32_t made = Slot(curve, link);
    if (made >= 0) return made;
    if (Nodes_.size() >= MaxNodes) return Unshared;
    Nodes_.push_back({ShareDisc(curve.Full, t)});
    made = std::int32_t(Nodes_.size() - 1);
    Slot(curve, link) = made;
    return made;
  }
  const SharedDisc& Disc(std::int32_t node) const { return Nodes_[std::size_t(node)].Disc; }

 private:
  // Bounds on what a paint keeps (some 3 MB of curves, 9 MB of nodes); beyond them discs are
  // evaluated anew.
  static constexpr std::size_t MaxCurves = 1 << 13;
  static constexpr std::size_t MaxNodes = 1 << 16;

  std::int32_t& Slot(Curve& curve, Link link) {
    return link.Parent == RootLink ? curve.Root : Nodes_[std::size_t(link.Parent)].Child[link.Side];
  }

  std::vector<Curve> Curves_;
  std::vector<Node> Nodes_;
};

thread_local SharedDiscs Shared;
// The slot in Shared of the curve being painted, or NoSharedSlot outside a PaintLayers that
// shares discs (a curve painted once gains nothing from them).
constexpr std::size_t NoSharedSlot = std::size_t(-1);
thread_local std::size_t SharedSlot = NoSharedSlot;

// The two sides of one curve's outline at one layer, subdivided by value: side 1's points go to
// `side1` and side 2's to `side2`, both in the order of t. It gives up (false) at the first disc
// that folds and when the chain reaches the subdivision limit, either of which leaves the curve
// to the pieces, so that no work is spent on a chain that would be thrown away. With a shared
// curve, the discs come from its shared part.
class OutlineSides {
 public:
  OutlineSides(const CurveForm& form, SharedDiscs::Curve* shared, const Tolerance& tolerance,
               std::vector<canvas::PointF>& side1, std::vector<canvas::PointF>& side2)
      : Form_(form), Shared_(shared), Tolerance_(tolerance), Side1_(side1), Side2_(side2) {}

  // Appends the disc's touch points, unless it folds.
  bool Add(const DiscSample& d) {
    // A fold: the chords that cut across its tips lie inside the figure, where their error
    // would show as slivers of the background; the pieces fill the tips with exact discs.
    if (!d.Forward1 || !d.Forward2) return false;
    Side1_.push_back(DeviceF({d.X + d.Touch1.DX, d.Y + d.Touch1.DY}));
    Side2_.push_back(DeviceF({d.X + d.Touch2.DX, d.Y + d.Touch2.DY}));
    return true;
  }

  // Adds the discs between a and b (both in the chain already, b not yet added) that the
  // tolerance asks for, in order.
  bool Refine(const DiscSample& a, const DiscSample& b) {
    return Refine(a, b, {Shared_ ? SharedDiscs::RootLink : SharedDiscs::Unshared, 0});
  }

  std::int32_t Count = 2;  // discs in the chain, the two ends included

 private:
  bool Refine(const DiscSample& a, const DiscSample& b, SharedDiscs::Link link) {
    if (!ChordTooCoarse(a, b, Tolerance_)) return true;
    if (++Count >= Tolerance_.Limit) return false;
    const double tm = (a.T + b.T) / 2.0;
    const std::int32_t node =
        link.Parent == SharedDiscs::Unshared ? link.Parent : Shared.NodeAt(*Shared_, link, tm);
    const DiscSample m =
        node >= 0 ? AtLayer(Shared.Disc(node), RadiusFactor) : EvaluateSample(Form_, tm);
    if (!m.Forward1 || !m.Forward2) return false;
    return Refine(a, m, {node, 0}) && Add(m) && Refine(m, b, {node, 1});
  }

  const CurveForm& Form_;
  SharedDiscs::Curve* Shared_;
  const Tolerance& Tolerance_;
  std::vector<canvas::PointF>& Side1_;
  std::vector<canvas::PointF>& Side2_;
};

// ---- Precise calls: a quadratic curve's sides in uniform steps under a bound ----
//
// A side is e = c + r u, u the unit vector to its touch point at the angle θ ∓ β + π, where θ is
// the direction of c' and cos β = r' / |c'|. Its acceleration is
//   e'' = c'' + (r'' - r ψ'²) u + (2 r' ψ' + r ψ'') u⊥,   ψ' = θ' ∓ β',
// and a chord over a step h of t strays at most h² / 8 · max |e''| from the side. With
// c' = a + b t, r' = ar + br t, Q = |c'|², w² = Q - r'² and N = r'' Q - r' Q' / 2:
//   θ' = (a × b) / Q,  θ'' = -(a × b) Q' / Q²,  β' = -N / (Q w),
//   β'' = -N' / (Q w) + N (Q' w + Q w') / (Q w)²,  N = N(0) + N' t linear,
// each bounded on a stretch of t by the extremes of its parts. A side runs forward along the
// curve where c' · e' = w (w ± r θ' - r N / (Q w)) > 0, so a stretch where the bounds keep
// r |θ'| + r N / (Q w) below w has no fold on either side.

// How far below w the bound of r |θ'| + r N / (Q w) must stay: any margin keeps the sides from
// folding, this one also from being decided on rounding.
constexpr double FoldMargin = 0.9;
// Halvings of [0, 1] into stretches, so that a stretch's bound follows the speed and the bend
// where they change along the curve (a leaf's sides bend most near its ends), and where a stretch
// cannot rule out a fold, its halves may, the bound tightening as the stretch shrinks. A half's
// bound is at most the whole's, so a halving adds at most one step.
constexpr int StretchDepth = 4;
// A stretch of fewer steps is not halved: what its halves could save pays neither for their
// bounds nor for the step they may add.
constexpr double FewestToHalve = 10;

// The bound above for one quadratic form at one layer, stretch by stretch.
class SideBend {
 public:
  SideBend(const CurveForm& f, double flat) {
    const double ax = f.X.A1, ay = f.Y.A1, bx = 2 * f.X.A2, by = 2 * f.Y.A2;
    Ar_ = f.R.A1, Br_ = 2 * f.R.A2;
    Ab_ = ax * bx + ay * by, Bb_ = bx * bx + by * by;
    Cross_ = std::fabs(ax * by - ay * bx);
    N_ = Br_ * (ax * ax + ay * ay) - Ar_ * Ab_, dN_ = Br_ * Ab_ - Ar_ * Bb_;
    B_ = std::sqrt(Bb_);
    Q_ = Quadratic(ax * ax + ay * ay, 2 * Ab_, Bb_);
    W_ = Quadratic(ax * ax + ay * ay - Ar_ * Ar_, 2 * (Ab_ - Ar_ * Br_), Bb_ - Br_ * Br_);
    R_ = Quadratic(f.R.A0, f.R.A1, f.R.A2);
    PerBend_ = 1 / (8 * flat);
  }

  // The steps that keep both sides within the flatness of their chords on [t0, t1] (at least
  // 1), or infinity where the bound cannot rule out a fold there.
  double Steps(double t0, double t1) const {
    constexpr double Never = std::numeric_limits<double>::infinity();
    const Range Q = Q_.Over(t0, t1), W = W_.Over(t0, t1), R = R_.Over(t0, t1);
    if (!(Q.Min > 0 && W.Min > 0 && R.Min > 0)) return Never;
    const double br = std::fabs(Br_);
    const double dQ = 2 * std::max(std::fabs(Ab_ + Bb_ * t0), std::fabs(Ab_ + Bb_ * t1));
    const double dR = std::max(std::fabs(Ar_ + Br_ * t0), std::fabs(Ar_ + Br_ * t1));
    const double N0 = N_ + dN_ * t0, N1 = N_ + dN_ * t1;
    const double N = std::max(std::fabs(N0), std::fabs(N1));
    const double w = std::sqrt(W.Min), wMax = std::sqrt(W.Max);
    const double perQ = 1 / Q.Min, perQw = 1 / (Q.Min * w);
    const double dw = (dQ + 2 * dR * br) / (2 * w);
    if (!(R.Max * (Cross_ * perQ + std::max(0.0, std::max(N0, N1)) * perQw) < FoldMargin * w))
      return Never;
    const double psi1 = Cross_ * perQ + N * perQw;
    const double psi2 = Cross_ * dQ * perQ * perQ + std::fabs(dN_) * perQw +
                        N * (dQ * wMax + Q.Max * dw) * perQw * perQw;
    // e'' - c'' = (r'' - r ψ'²) u + (2 r' ψ' + r ψ'') u⊥, u and u⊥ at right angles.
    const double bend = R.Max * psi1 * psi1;
    const double along = Br_ >= 0 ? std::max(br, bend - br) : br + bend;
    const double across = 2 * dR * psi1 + R.Max * psi2;
    const double bound = B_ + std::sqrt(along * along + across * across);
    if (!(bound < Never)) return Never;  // NaN included
    return std::max(1.0, std::ceil((t1 - t0) * std::sqrt(bound * PerBend_)));
  }

 private:
  struct Range {
    double Min, Max;
  };
  // q0 + q1 t + q2 t², with the parameter of its extreme.
  struct Quadratic {
    double Q0 = 0, Q1 = 0, Q2 = 0, Extreme = -1;
    Quadratic() = default;
    Quadratic(double q0, double q1, double q2)
        : Q0(q0), Q1(q1), Q2(q2), Extreme(q2 != 0 ? -q1 / (2 * q2) : -1) {}
    double At(double t) const { return Q0 + (Q1 + Q2 * t) * t; }
    // Smallest and largest value over [t0, t1].
    Range Over(double t0, double t1) const {
      const double v0 = At(t0), v1 = At(t1);
      Range range{std::min(v0, v1), std::max(v0, v1)};
      if (Extreme > t0 && Extreme < t1) {
        const double v = At(Extreme);
        range = {std::min(range.Min, v), std::max(range.Max, v)};
      }
      return range;
    }
  };

  double Ar_, Br_, Ab_, Bb_, Cross_, N_, dN_, B_, PerBend_;
  Quadratic Q_, W_, R_;
};

// A stretch of t stepped uniformly.
struct Stretch {
  double T0, T1, Steps;
};

// Cuts [t0, t1], which takes `steps` as one stretch, in halves down to `depth` halvings while
// a stretch takes FewestToHalve steps or more (or may fold).
void PlanStretches(const SideBend& bend, double t0, double t1, double steps, int depth,
                   std::vector<Stretch>& out) {
  if (depth > 0 && steps >= FewestToHalve) {
    const double tm = (t0 + t1) / 2;
    PlanStretches(bend, t0, tm, bend.Steps(t0, tm), depth - 1, out);
    PlanStretches(bend, tm, t1, bend.Steps(tm, t1), depth - 1, out);
    return;
  }
  out.push_back({t0, t1, steps});
}

// The touch points of the disc at t of a quadratic form, as EvaluateSample places them.
void TouchPoints(const CurveForm& f, double t, canvas::PointF& side1, canvas::PointF& side2) {
  const Coordinate x = At2(f.X, t), y = At2(f.Y, t), r = At2(f.R, t);
  const double x1 = x.First, y1 = y.First, r1 = r.First;
  const double Q = x1 * x1 + y1 * y1;
  const double rQ = r.Value / Q;
  const double A = rQ * r1, B = std::sqrt(Q - r1 * r1) * rQ;
  side1 = DeviceF({x.Value - x1 * A + y1 * B, y.Value - y1 * A - x1 * B});
  side2 = DeviceF({x.Value - x1 * A - y1 * B, y.Value - y1 * A + x1 * B});
}

thread_local std::vector<Stretch> StretchBuffer;

// Both sides of a quadratic curve whose outline is exact, from its first disc to its last, in
// uniform steps on a few stretches, each chord within `flat` of its side: one point per disc at
// the start of `side1` and of `side2`, which grow as needed and are not shrunk. The number of
// discs, or 0 (nothing written) where the bound cannot rule out a fold or asks for `limit`
// discs or more.
std::size_t UniformSides(const CurveForm& form, const DiscSample& first, const DiscSample& last,
                         double flat, std::int32_t limit, std::vector<canvas::PointF>& side1,
                         std::vector<canvas::PointF>& side2) {
  std::vector<Stretch>& stretches = StretchBuffer;
  stretches.clear();
  const SideBend bend(form, flat);
  PlanStretches(bend, 0, 1, bend.Steps(0, 1), StretchDepth, stretches);
  double discs = 1;
  for (const Stretch& s : stretches) discs += s.Steps;
  if (!(discs < double(limit))) return 0;
  const std::size_t count = std::size_t(discs);
  if (side1.size() < count) side1.resize(count);
  if (side2.size() < count) side2.resize(count);
  side1[0] = DeviceF(Side1(first));
  side2[0] = DeviceF(Side2(first));
  std::size_t i = 1;
  for (const Stretch& s : stretches) {
    const int steps = int(s.Steps);
    const double h = (s.T1 - s.T0) / s.Steps;
    for (int k = 1; k < steps; ++k, ++i) TouchPoints(form, s.T0 + h * k, side1[i], side2[i]);
    if (s.T1 < 1) TouchPoints(form, s.T1, side1[i], side2[i]), ++i;
  }
  side1[i] = DeviceF(Side1(last));
  side2[i] = DeviceF(Side2(last));
  SubdivisionCount = std::int32_t(discs);
  return count;
}

// The two sides' points of an outline, reused from curve to curve as PrecisePolygonBuffer is.
thread_local std::vector<canvas::PointF> FirstSideBuffer;
thread_local std::vector<canvas::PointF> SecondSideBuffer;

// Both sides of an exact outline from `first` to `last`, one point per disc at the start of
// FirstSideBuffer and SecondSideBuffer: the number of discs, or 0 where the chain folds or does
// not reach the flatness.
std::size_t OutlineSideSamples(const CurveForm& form, SharedDiscs::Curve* shared,
                               const DiscSample& first, const DiscSample& last) {
  const Tolerance tolerance = PreciseTolerance();
  Tolerance sides = tolerance;
  sides.Flat *= TangentToChord;
  auto& ahead = FirstSideBuffer;
  auto& back = SecondSideBuffer;
  std::size_t count = form.Degree == 2 ? UniformSides(form, first, last, tolerance.Flat * SideShare,
                                                      tolerance.Limit, ahead, back)
                                       : 0;
  if (count != 0) return count;
  ahead.clear();
  back.clear();
  OutlineSides chain(form, shared, sides, ahead, back);
  chain.Add(first);
  if (form.Degree != 1) {
    const bool refined = chain.Refine(first, last);
    SubdivisionCount = chain.Count;
    if (!refined) return 0;
  }
  chain.Add(last);
  return ahead.size();
}

// Sends the outline of the side samples from `first` to `last` (OutlineSideSamples' `count`)
// and their far arcs, in the curve's colour.
// The arcs' chords take `firstArc` and `lastArc` of the canvas's flatness.
void SendOutline(const TFatCurve* curve, const DiscSample& first, const DiscSample& last,
                 std::size_t count, double firstArc = ArcShare, double lastArc = ArcShare) {
  const auto& ahead = FirstSideBuffer;
  const auto& back = SecondSideBuffer;
  const double flat = PreciseTolerance().Flat;
  auto& points = PrecisePolygonBuffer;
  points.assign(ahead.begin(), ahead.begin() + std::ptrdiff_t(count));
  AppendArc(points, last, last.Touch1, last.Touch2, flat * lastArc);
  points.insert(points.end(), std::make_reverse_iterator(back.begin() + std::ptrdiff_t(count)) + 1,
                back.rend());
  AppendArc(points, first, first.Touch2, first.Touch1, flat * firstArc);
  points.pop_back();  // the arc ends where side 1 began
  SetSegmentColors(curve);
  Canvas().PrecisePolygon(points);
}

bool FillTippedOutlinePrecise(const TFatCurve* curve);

// The curve at the current layer as its one outline polygon, if that is exact (see above) and
// the chain reached its flatness, or else as the outline of its part between tips (below);
// false (nothing drawn) otherwise.
bool FillOutlinePrecise(const TFatCurve* curve) {
  if (IntervalCount != 1 || IntervalTable[0].Start != 0 || IntervalTable[0].End != 1)
    return FillTippedOutlinePrecise(curve);
  const ControlDiscArray controls = MakeControlDiscArray(curve);
  const std::int32_t degree = curve->Degree;
  // Ends whose radius changes nearly as fast as the centre moves may still be tips.
  if (!OutlineIsExact(controls, degree)) return FillTippedOutlinePrecise(curve);
  const CurveForm form = MakeCurveForm(controls, degree);
  SharedDiscs::Curve* shared =
      SharedSlot == NoSharedSlot
          ? nullptr
          : Shared.For(SharedSlot, curve, MakeCurveForm(controls, degree, 1.0));
  const DiscSample first = shared ? AtLayer(shared->Start, RadiusFactor) : EvaluateSample(form, 0);
  const DiscSample last = shared ? AtLayer(shared->End, RadiusFactor) : EvaluateSample(form, 1);
  if (!first.Forward1 || !first.Forward2 || !last.Forward1 || !last.Forward2) return false;
  const std::size_t count = OutlineSideSamples(form, shared, first, last);
  if (count == 0) return false;
  SendOutline(curve, first, last, count);
  return true;
}

// ---- Precise calls: one outline where an end is a tip ----
//
// A leaf's tip is often a small end disc from which the radius grows faster than the centre
// moves, so that the envelope is born inside a later disc, at a point where both sides meet; its
// sides bend ever faster toward that point, where the outline's conditions fail. They fail too
// where the radius grows nearly as fast as the centre moves, short of SpeedMargin. The curve is cut
// where |r'| = TipSpeedShare |c'|, so that its part [a, b] has an exact outline; the discs beyond
// a cut reach outside the cut's disc by at most a bound worked out below, and where that bound is
// a small share of the canvas's flatness, the part's outline is the curve's outline within the
// flatness. Where the bound is larger (an end disc that holds the cut's disc, or a tip too long),
// the pieces are sent.
//
// The bound: beyond the cut at a, at s = |t - a|, the disc reaches outside the cut's disc by
//   |c(t) - c(a)| + r(t) - r(a) = s φ(s),   φ(s) = |±c'(a) + A s| ± r'(a) + B s,
// with c = ... + A t², r = ... + B t² and the sign of t - a; φ is convex, so below the line
// through its values at 0 and at the end, and s φ(s) below the largest value of s times that line.

// Below SpeedMargin, so that the part's conditions hold with room to spare at its ends.
constexpr double TipSpeedShare = 0.97;
// The share of the canvas's flatness that the discs beyond a cut may reach outside its disc, and
// the share that the arc of a cut's disc is flattened to: its chords stray half of that in and
// out, and the last one, which ends on the circle, three quarters inward; with the tip's reach
// they keep within the flatness.
constexpr double TipShare = 0.25;
constexpr double TipArcShare = 0.5;

// The roots in (0, 1) of q0 + q1 t + q2 t², in increasing order; their number.
int RootsInUnit(double q0, double q1, double q2, double (&roots)[2]) {
  int n = 0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) roots[n++] = t;
  };
  if (q2 == 0) {
    if (q1 != 0) keep(-q0 / q1);
    return n;
  }
  const double D = q1 * q1 - 4 * q2 * q0;
  if (!(D >= 0)) return 0;
  const double h = -(q1 + std::copysign(std::sqrt(D), q1)) / 2;  // no cancellation
  double t0 = h / q2, t1 = h != 0 ? q0 / h : t0;
  if (t0 > t1) std::swap(t0, t1);
  keep(t0);
  if (t1 != t0) keep(t1);
  return n;
}

// Where a quadratic form is cut: [A, B] keeps the outline; a cut end is a tip.
struct TipCut {
  double A = 0, B = 1;
  bool Start = false, End = false;
};

// The cut of a quadratic form whose outline's conditions fail at an end or both but hold from
// where |r'| falls below TipSpeedShare |c'|, or false.
bool FindTipCut(const CurveForm& f, TipCut& cut) {
  const double ax = f.X.A1, ay = f.Y.A1, bx = 2 * f.X.A2, by = 2 * f.Y.A2;
  const double ar = f.R.A1, br = 2 * f.R.A2, m = TipSpeedShare * TipSpeedShare;
  // m |c'|² - r'², positive where the part's conditions hold.
  const double g0 = m * (ax * ax + ay * ay) - ar * ar;
  const double g1 = 2 * (m * (ax * bx + ay * by) - ar * br);
  const double g2 = m * (bx * bx + by * by) - br * br;
  double roots[2];
  const int n = RootsInUnit(g0, g1, g2, roots);
  cut.Start = !(g0 > 0);
  cut.End = !(g0 + g1 + g2 > 0);
  if (!(cut.Start || cut.End) || n == 0) return false;
  cut.A = cut.Start ? roots[0] : 0;
  cut.B = cut.End ? roots[n - 1] : 1;
  return cut.A < cut.B;
}

// How far the discs between the cut at `a` and the end at `e` (0 or 1) reach outside the disc
// at a, from above (see above); NaN for values that are not numbers.
double TipReach(const CurveForm& f, double a, double e) {
  const double sign = e > a ? 1 : -1, S = std::fabs(e - a);
  const Coordinate x = At2(f.X, a), y = At2(f.Y, a), r = At2(f.R, a);
  const double phi0 = std::hypot(x.First, y.First) + sign * r.First;
  const double reachEnd = std::hypot(At2(f.X, e).Value - x.Value, At2(f.Y, e).Value - y.Value) +
                          At2(f.R, e).Value - r.Value;
  // s φ(s) <= φ0 s + k s², k = (φ(S) - φ0) / S, with S φ(S) = reachEnd.
  const double k = (reachEnd / S - phi0) / S;
  double most = std::max(0.0, reachEnd);
  if (k < 0) {
    const double s = -phi0 / (2 * k);
    if (s > 0 && s < S) most = std::max(most, phi0 * s + k * s * s);
  }
  return std::isfinite(k) ? most : std::numeric_limits<double>::quiet_NaN();
}

// The quadratic form of [a, b] as a curve of its own over [0, 1].
CurveForm CutForm(const CurveForm& f, double a, double b) {
  const double h = b - a;
  auto cut = [&](const Polynomial& p) {
    const Coordinate c = At2(p, a);
    return Polynomial{c.Value, c.First * h, p.A2 * h * h};
  };
  return {2, cut(f.X), cut(f.Y), cut(f.R)};
}

// ControlsAreExact for a quadratic form.
bool FormIsExact(const CurveForm& f) {
  auto controls = [](const Polynomial& p, double(&q)[3]) {
    q[0] = p.A0, q[1] = p.A0 + p.A1 / 2, q[2] = p.A0 + p.A1 + p.A2;
  };
  double x[3], y[3], r[3];
  controls(f.X, x), controls(f.Y, y), controls(f.R, r);
  return ControlsAreExact(x, y, r, 2);
}

// The curve at the current layer as the outline of its part between tips (see above), where
// the tips reach little enough beyond it; false (nothing drawn) otherwise.
bool FillTippedOutlinePrecise(const TFatCurve* curve) {
  if (curve->Degree != 2) return false;
  const CurveForm form = MakeCurveForm(MakeControlDiscArray(curve), 2);
  TipCut cut;
  if (!FindTipCut(form, cut)) return false;
  const double reach = std::max(cut.Start ? TipReach(form, cut.A, 0) : 0.0,
                                cut.End ? TipReach(form, cut.B, 1) : 0.0);
  if (!(reach <= TipShare * PreciseTolerance().Flat)) return false;  // NaN included
  const CurveForm part = CutForm(form, cut.A, cut.B);
  if (!FormIsExact(part)) return false;
  const DiscSample first = EvaluateSample(part, 0), last = EvaluateSample(part, 1);
  if (!first.Forward1 || !first.Forward2 || !last.Forward1 || !last.Forward2) return false;
  const std::size_t count = OutlineSideSamples(part, nullptr, first, last);
  if (count == 0) return false;
  SendOutline(curve, first, last, count, cut.Start ? TipArcShare : ArcShare,
              cut.End ? TipArcShare : ArcShare);
  return true;
}

// For the time it lives, the curves of a PaintLayers that paints several layers of outlines
// share their discs between the layers.
class SharingLayers {
 public:
  explicit SharingLayers(bool share) : Share_(share) {
    if (Share_) Shared.Clear();
  }
  ~SharingLayers() { SharedSlot = NoSharedSlot; }
  SharingLayers(const SharingLayers&) = delete;
  SharingLayers& operator=(const SharingLayers&) = delete;

  // Before the slot-th curve of a layer is painted.
  void At(std::size_t slot) const { SharedSlot = Share_ ? slot : NoSharedSlot; }

 private:
  bool Share_;
};
#endif

// ---- Precise calls: fill, outline, skeleton ----

// Every interval of a drawable curve as one group, painted in the layer's colour: the curve's
// outline alone where the canvas takes it and it is exact, else the pieces of every interval.
void FillIntervalsPrecise(const TFatCurve* curve) {
  if (!Drawable(curve) || IntervalCount <= 0) return;
  Canvas().BeginGroup();
#ifdef ENGRAVING_COMPACT
  const bool outlined = false;
#else
  const bool outlined = Canvas().TakesOutlines() && FillOutlinePrecise(curve);
#endif
  if (!outlined) {
    for (std::int32_t i = 0; i < IntervalCount && i < IntervalCapacity; ++i)
      FillDrawableSegment<PreciseFill>(curve, IntervalTable[std::size_t(i)].Start,
                                       IntervalTable[std::size_t(i)].End);
  }
  SetSegmentColors(curve);
  Canvas().EndGroup();
}

// An end disc's arc as both forms draw it: the centre, the radius and the two touch points.
struct EndArc {
  ModelPoint Centre;
  double R;
  ModelPoint Side1, Side2;
};
EndArc EndArcOf(const TDisc* d) { return {Centre(d), d->GetR(), Side1(d), Side2(d)}; }
EndArc EndArcOf(const DiscSample& d) { return {{d.X, d.Y}, d.R, Side1(d), Side2(d)}; }

void DrawEndArcPrecise(const EndArc& arc, bool atEnd) {
  const canvas::PointF c = DeviceF(arc.Centre);
  const double r = arc.R;
  const canvas::PointF p1 = DeviceF(arc.Side1), p2 = DeviceF(arc.Side2);
  if (atEnd)
    Canvas().PreciseArc(c.X, c.Y, r, r, p1, p2);
  else
    Canvas().PreciseArc(c.X, c.Y, r, r, p2, p1);
}

void DrawEndArcRounded(const EndArc& arc, bool atEnd) {
  const double x = arc.Centre.X, y = arc.Centre.Y, r = arc.R;
  const std::int32_t x1 = ScreenX(x - r), y1 = ScreenY(y - r);
  const std::int32_t x2 = ScreenX(x + r), y2 = ScreenY(y + r);
  const canvas::Point p1 = Device(arc.Side1), p2 = Device(arc.Side2);
  if (atEnd)
    Canvas().Arc(x1, y1, x2, y2, p1.X, p1.Y, p2.X, p2.Y);
  else
    Canvas().Arc(x1, y1, x2, y2, p2.X, p2.Y, p1.X, p1.Y);
}

void DrawPreciseLine(ModelPoint from, ModelPoint to) {
  Canvas().PreciseLine(DeviceF(from), DeviceF(to));
}

// The chain of a drawable curve from t0 to t1 that the outline pass draws, subdivided to the
// tolerance for degree 2; kept until the next chain is made.
const SampleChain& OutlineChain(const TFatCurve* curve, double t0, double t1,
                                const Tolerance& tolerance) {
  const CurveForm form = MakeCurveForm(MakeControlDiscArray(curve), curve->Degree);
  const DiscSample A = EvaluateSample(form, t0);
  const DiscSample B = EvaluateSample(form, t1);
  SampleChain& chain = FillChainBuffer;
  chain.clear();
  chain.push_back(A);
  SubdivisionCount = 2;
  if (form.Degree != 1) SubdivideInto(chain, form, A, B, tolerance);
  chain.push_back(B);
  return chain;
}

// OutlineSegment in precise calls, for a drawable curve: the same lines between the discs of a
// chain that follows the envelope to the canvas's flatness.
void OutlineSegmentPrecise(const TFatCurve* curve, double t0, double t1) {
  const SampleChain& chain = OutlineChain(curve, t0, t1, PreciseTolerance());
  const Color boundary = curve->SecondPass ? Black : Yellow;
  const Color axis = curve->SecondPass ? Black : White;
  Canvas().SetPenColor(boundary);
  if (ShowOutline) {
    Canvas().SetPenMode(canvas::PenMode::Copy);
    DrawEndArcPrecise(EndArcOf(chain.front()), false);
    DrawEndArcPrecise(EndArcOf(chain.back()), true);
  }
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const DiscSample &P = chain[i - 1], &D = chain[i];
    if (ShowOutline) {
      Canvas().SetPenColor(boundary);
      DrawPreciseLine(Side1(P), Side1(D));
      DrawPreciseLine(Side2(P), Side2(D));
    }
    if (ShowAxis) {
      Canvas().SetPenColor(axis);
      DrawPreciseLine({P.X, P.Y}, {D.X, D.Y});
    }
  }
}

// A control disc's mark in precise calls: the 2 × 2 pixel square round its centre, filled in the
// pen colour, and its circle as a whole pen arc; the brush is left clear, as the integer mark
// leaves it.
void DrawControlDiscMarkPrecise(const TDisc* disc) {
  const canvas::PointF c = DeviceF(Centre(disc));
  const double r = disc->GetR();
  Canvas().SetPenMode(canvas::PenMode::Copy);
  Canvas().SetPenStyle(canvas::PenStyle::Solid);
  const canvas::PointF square[4] = {
      {c.X - 1, c.Y - 1}, {c.X + 1, c.Y - 1}, {c.X + 1, c.Y + 1}, {c.X - 1, c.Y + 1}};
  Canvas().SetBrushColor(Canvas().PenColor());
  Canvas().PrecisePolygon(square);
  Canvas().SetBrushStyle(canvas::BrushStyle::Clear);
  const canvas::PointF ray{c.X + 1, c.Y};  // equal rays: the whole circle
  Canvas().PreciseArc(c.X, c.Y, r, r, ray, ray);
}

// DrawControlSkeleton in precise calls: the marks, and the polygon as lines between the centres.
void DrawControlSkeletonPrecise(const TFatCurve* curve, bool marks, bool polygon) {
  const TDisc* first = curve->FirstDisc();
  ModelPoint previous = Centre(first);
  for (const TDisc* d = first; d != nullptr; d = d->NextDisc()) {
    if (marks) {
      Canvas().SetPenColor(Red);
      DrawControlDiscMarkPrecise(d);
    }
    if (polygon) {
      Canvas().SetPenColor(Green);
      if (d != first) DrawPreciseLine(previous, Centre(d));
      previous = Centre(d);
    }
  }
}

}  // namespace

// ---- View transform and control skeleton --------------------------------------------------------

std::int32_t ScreenX(double x) { return SaturateInt32(RoundHalfEven(x)); }

std::int32_t ScreenY(double y) {
  if (std::isnan(y)) return ViewHeight;
  return SaturateInt32(double(ViewHeight) - RoundHalfEven(y));
}

void DrawControlDiscMark(const TDisc* disc) {
  if (disc == nullptr) return;
  if (Precise()) {
    DrawControlDiscMarkPrecise(disc);
    return;
  }
  const double cx = disc->GetX(), cy = disc->GetY(), r = disc->GetR();
  const std::int32_t x = ScreenX(cx), y = ScreenY(cy);
  Canvas().SetPenMode(canvas::PenMode::Copy);
  Canvas().SetPenStyle(canvas::PenStyle::Solid);
  Canvas().SetBrushStyle(canvas::BrushStyle::Clear);
  Canvas().Rectangle(OffsetSaturated(x, -1), OffsetSaturated(y, -1), OffsetSaturated(x, 1),
                     OffsetSaturated(y, 1));
  Canvas().Ellipse(ScreenX(cx - r), ScreenY(cy - r), ScreenX(cx + r), ScreenY(cy + r));
}

void DrawControlSkeleton(const TFatCurve* curve) {
  if (curve == nullptr) return;
  const bool marks = ShowControlDiscs || curve->SecondPass;
  const bool polygon = ShowControlPolygon || curve->SecondPass;
  const TDisc* d = curve->FirstDisc();
  if (d == nullptr) return;
  if (Precise()) {
    DrawControlSkeletonPrecise(curve, marks, polygon);
    return;
  }
  Canvas().MoveTo(ScreenX(d->GetX()), ScreenY(d->GetY()));
  for (; d != nullptr; d = d->NextDisc()) {
    if (marks) {
      Canvas().SetPenColor(Red);
      DrawControlDiscMark(d);
    }
    if (polygon) {
      Canvas().SetPenColor(Green);
      Canvas().LineTo(ScreenX(d->GetX()), ScreenY(d->GetY()));
    }
  }
}

void ControlSkeletonPass(const TEngrave* engraving) {
  if (engraving == nullptr) return;
  for (const TFatCurve* c = engraving->FirstCurve(); c != nullptr; c = c->NextCurve())
    DrawControlSkeleton(c);
}

// ---- Disc evaluation ----------------------------------------------------------------------------

ControlDiscArray MakeControlDiscArray(const TFatCurve* curve) {
  ControlDiscArray controls{};
  if (curve == nullptr) return controls;
  std::size_t slot = 0;
  for (const TDisc* d = FirstDiscOf(curve); d != nullptr && slot < controls.size();
       d = NextDiscOf(d, curve))
    controls[slot++] = d;
  return controls;
}

namespace {

// Stores a touch point in a disc, in the TPoint the disc already has when it was evaluated before.
void SetTouch(std::unique_ptr<TPoint>& slot, const TPoint& value) {
  if (slot)
    *slot = value;
  else
    slot = std::make_unique<TPoint>(value);
}

CurveForm MakeCurveForm(const ControlDiscArray& Controls, std::int32_t Degree, double factor) {
  CurveForm form{Degree, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  if (Degree == 2) {
    const TDisc *c0 = Controls[0], *c1 = Controls[1], *c2 = Controls[2];
    form.X = Bezier2(c0->GetX(), c1->GetX(), c2->GetX(), ViewScale, 1);
    form.Y = Bezier2(c0->GetY(), c1->GetY(), c2->GetY(), ViewScale, 1);
    form.R = Bezier2(c0->GetR(), c1->GetR(), c2->GetR(), ViewScale, factor);
  } else if (Degree == 1) {
    const TDisc *c0 = Controls[0], *c1 = Controls[1];
    form.X = Bezier1(c0->GetX(), c1->GetX(), ViewScale, 1);
    form.Y = Bezier1(c0->GetY(), c1->GetY(), ViewScale, 1);
    form.R = Bezier1(c0->GetR(), c1->GetR(), ViewScale, factor);
  }
  return form;
}

DiscSample EvaluateSample(const CurveForm& form, double t) {
  // Below this |c'|² the tangential coefficient is taken as 0 (a centre nearly at rest).
  constexpr double SlowSpeed = 1e-4;
  Coordinate x{0, 0, 0}, y{0, 0, 0}, r{0, 0, 0};
  if (form.Degree == 2) {
    x = At2(form.X, t), y = At2(form.Y, t), r = At2(form.R, t);
  } else if (form.Degree == 1) {
    x = At1(form.X, t), y = At1(form.Y, t), r = At1(form.R, t);
  }
  const double x1 = x.First, y1 = y.First, r1 = r.First;
  const double x2 = x.Second, y2 = y.Second, r2 = r.Second;
  const double rr = r.Value;
  const double Q = x1 * x1 + y1 * y1;
  const double P = x1 * x2 + y1 * y2;
  const double A = std::fabs(Q) >= SlowSpeed ? rr * r1 / Q : 0;
  const double B = r1 * r1 < Q ? std::sqrt(Q - r1 * r1) * rr / Q : 0;
  const double DX1 = (-x1) * A + y1 * B;
  const double DY1 = (-y1) * A - x1 * B;
  const double DX2 = (-x1) * A - y1 * B;
  const double DY2 = (-y1) * A + x1 * B;
  const double Z = Q - r1 * r1;
  double DirX1 = 0, DirY1 = 0, DirX2 = 0, DirY2 = 0;
  if (Z > 0) {
    const double S = std::sqrt(Z);
    const double U = rr * r1 / Q;
    const double V = rr * S / Q;
    const double W = ((r1 * r1 + r2 * rr) - (2 * rr * r1 * P) / Q) / Q;
    const double G = ((r1 * Z + (P - r1 * r2) * rr) - (2 * rr * Z * P) / Q) / Q / S;
    const double T1 = (1 - W) * x1 - U * x2;
    const double T2 = G * y1 + V * y2;
    DirX1 = T1 + T2;
    DirX2 = T1 - T2;
    const double T3 = (1 - W) * y1 - U * y2;
    const double T4 = G * x1 + V * x2;
    DirY1 = T3 - T4;
    DirY2 = T3 + T4;
  }
  return {t,
          x.Value,
          y.Value,
          r.Value,
          {DX1, DY1, DirX1, DirY1},
          {DX2, DY2, DirX2, DirY2},
          x1 * DirX1 + y1 * DirY1 > 0,
          x1 * DirX2 + y1 * DirY2 > 0};
}

// Copies an evaluated disc into D, which owns its circle.
void Store(const DiscSample& s, TDisc* D) {
  D->T = s.T;
  D->SetX(s.X);
  D->SetY(s.Y);
  D->SetR(s.R);
  SetTouch(D->Touch1, {s.Touch1.DX, s.Touch1.DY, s.Touch1.DirX, s.Touch1.DirY});
  SetTouch(D->Touch2, {s.Touch2.DX, s.Touch2.DY, s.Touch2.DirX, s.Touch2.DirY});
  D->Forward1 = s.Forward1;
  D->Forward2 = s.Forward2;
}

}  // namespace

void EvaluateDisc(ControlDiscArray Controls, std::int32_t Degree, TDisc* D, double t) {
  if (D != nullptr) Store(EvaluateSample(MakeCurveForm(Controls, Degree), t), D);
}

// ---- Envelope intervals -------------------------------------------------------------------------

void AddInterval(double start, double end) {
  if (IntervalCount < 0 || IntervalCount >= IntervalCapacity) return;
  IntervalTable[std::size_t(IntervalCount)] = {start, end};
  ++IntervalCount;
}

namespace {

// (0, 1) when the test function is positive over the range, else the two end discs alone.
void WholeOrEnds(bool positive) {
  if (positive) {
    AddInterval(0, 1);
  } else {
    AddInterval(0, 0);
    AddInterval(1, 1);
  }
}

}  // namespace

void ComputeEnvelopeIntervals(const TFatCurve* curve) {
  IntervalCount = 0;
  if (!Drawable(curve)) return;
  if (curve->Degree == 1) {
    AddInterval(0, 1);
    return;
  }
  const TDisc* d0 = FirstDiscOf(curve);
  const TDisc* d1 = NextDiscOf(d0, curve);
  const TDisc* d2 = NextDiscOf(d1, curve);
  const double S = ViewScale, F = RadiusFactor;
  const double x0 = d0->GetX(), y0 = d0->GetY(), r0 = d0->GetR();
  const double x1 = d1->GetX(), y1 = d1->GetY(), r1 = d1->GetR();
  const double x2 = d2->GetX(), y2 = d2->GetY(), r2 = d2->GetR();
  const double Ax = (x1 - x0) * S, Ay = (y1 - y0) * S, Ar = (r1 - r0) * F * S;
  const double Bx = ((x2 - x1) - (x1 - x0)) * S;
  const double By = ((y2 - y1) - (y1 - y0)) * S;
  const double Br = ((r2 - r1) - (r1 - r0)) * F * S;
  // f(t) = c2 t² + 2 c1 t + c0 is a quarter of |c'(t)|² - r'(t)²: the envelope exists where f > 0.
  const double c0 = Ax * Ax + Ay * Ay - Ar * Ar;
  const double c1 = Ax * Bx + Ay * By - Ar * Br;
  const double c2 = Bx * Bx + By * By - Br * Br;

  if (c2 == 0 && c1 == 0) {
    WholeOrEnds(c0 >= 0);
    return;
  }
  if (c2 == 0) {
    const double t0 = -c0 / (2 * c1);
    if (t0 <= 0) {
      WholeOrEnds(c1 > 0);
    } else if (t0 >= 1) {
      WholeOrEnds(!(c1 > 0));
    } else if (0 < t0 && t0 < 1) {
      if (c1 > 0) {
        AddInterval(0, 0);
        AddInterval(t0, 1);
      } else {
        AddInterval(0, t0);
        AddInterval(1, 1);
      }
    }
    return;
  }
  const double D = c1 * c1 - c0 * c2;
  if (D < 0) {
    WholeOrEnds(c2 > 0);
    return;
  }
  const double s = std::sqrt(D);
  double t1 = (-c1 - s) / c2;
  double t2 = (-c1 + s) / c2;
  if (t1 > t2) std::swap(t1, t2);
  if (t2 <= 0) {
    WholeOrEnds(c2 > 0);
  } else if (t1 <= 0 && 0 < t2 && t2 >= 1) {
    WholeOrEnds(!(c2 > 0));
  } else if (t1 <= 0 && 0 < t2 && t2 < 1) {
    if (c2 > 0) {
      AddInterval(0, 0);
      AddInterval(t2, 1);
    } else {
      AddInterval(0, t2);
      AddInterval(1, 1);
    }
  } else if (0 < t1 && t1 >= 1) {
    WholeOrEnds(c2 > 0);
  } else if (0 < t1 && t1 < 1 && 1 <= t2) {
    if (c2 > 0) {
      AddInterval(0, t1);
      AddInterval(1, 1);
    } else {
      AddInterval(0, 0);
      AddInterval(t1, 1);
    }
  } else if (0 < t1 && t1 <= t2 && t2 < 1) {
    if (c2 > 0) {
      AddInterval(0, t1);
      AddInterval(t2, 1);
    } else {
      AddInterval(0, 0);
      AddInterval(t1, t2);
      AddInterval(1, 1);
    }
  }
}

// ---- Subdivision --------------------------------------------------------------------------------

namespace {

DiscSample SampleOf(const TDisc& d) {
  const TPoint &t1 = *d.Touch1, &t2 = *d.Touch2;
  return {d.T,
          d.GetX(),
          d.GetY(),
          d.GetR(),
          {t1.DX, t1.DY, t1.DirX, t1.DirY},
          {t2.DX, t2.DY, t2.DirX, t2.DirY},
          d.Forward1,
          d.Forward2};
}

}  // namespace

void SubdivideSegment(ControlDiscArray Controls, std::int32_t Degree, TDisc* a, TDisc* b) {
  SampleChain between;
  SubdivideInto(between, MakeCurveForm(Controls, Degree), SampleOf(*a), SampleOf(*b),
                AliasedTolerance);
  TDisc* previous = a;
  for (const DiscSample& s : between) {
    TDisc* d = new TDisc(0, 0, 0);
    Store(s, d);
    d->Follow(previous);
    previous = d;
  }
}

// ---- Fill ---------------------------------------------------------------------------------------

TColor LayerColor(TColor color) {
  const double k = 1 - 0.5 * RadiusFactor * RadiusFactor;
  auto channel = [&](int shift) {
    double v = RoundHalfEven(double((color >> shift) & 0xFF) * k);
    // Only a RadiusFactor outside (0, 1] can leave the byte range; NaN counts as 0.
    if (!(v >= 0)) v = 0;
    if (v > 255) v = 255;
    return TColor(v) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

void FillDisc(const TDisc* disc) {
  if (Precise())
    FillDiscPrecise(disc);
  else
    FillDiscRounded(disc);
}

void FillIntervals(const TFatCurve* curve) {
  if (Precise()) {
    FillIntervalsPrecise(curve);
    return;
  }
  for (std::int32_t i = 0; i < IntervalCount && i < IntervalCapacity; ++i)
    FillSegment(curve, IntervalTable[std::size_t(i)].Start, IntervalTable[std::size_t(i)].End);
}

void FillSegment(const TFatCurve* curve, double t0, double t1) {
  if (!Drawable(curve)) return;
  if (!Precise()) {
    FillDrawableSegment<IntegerFill>(curve, t0, t1);
    return;
  }
  Canvas().BeginGroup();
  FillDrawableSegment<PreciseFill>(curve, t0, t1);
  Canvas().EndGroup();
}

// ---- Outline ------------------------------------------------------------------------------------

void DrawEndArc(const TDisc* disc, bool atEnd) {
  Canvas().SetPenMode(canvas::PenMode::Copy);
  if (Precise())
    DrawEndArcPrecise(EndArcOf(disc), atEnd);
  else
    DrawEndArcRounded(EndArcOf(disc), atEnd);
}

void OutlineIntervals(const TFatCurve* curve) {
  for (std::int32_t i = 0; i < IntervalCount && i < IntervalCapacity; ++i)
    OutlineSegment(curve, IntervalTable[std::size_t(i)].Start, IntervalTable[std::size_t(i)].End);
}

void OutlineSegment(const TFatCurve* curve, double t0, double t1) {
  if (!Drawable(curve)) return;
  if (Precise()) {
    OutlineSegmentPrecise(curve, t0, t1);
    return;
  }
  const SampleChain& chain = OutlineChain(curve, t0, t1, AliasedTolerance);
  const Color boundary = curve->SecondPass ? Black : Yellow;
  const Color axis = curve->SecondPass ? Black : White;
  Canvas().SetPenColor(boundary);
  if (ShowOutline) {
    Canvas().SetPenMode(canvas::PenMode::Copy);
    DrawEndArcRounded(EndArcOf(chain.front()), false);
    Canvas().SetPenMode(canvas::PenMode::Copy);
    DrawEndArcRounded(EndArcOf(chain.back()), true);
  }
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const DiscSample &P = chain[i - 1], &D = chain[i];
    if (ShowOutline) {
      Canvas().MoveTo(ScreenX(Side1(P).X), ScreenY(Side1(P).Y));
      Canvas().SetPenColor(boundary);
      Canvas().LineTo(ScreenX(Side1(D).X), ScreenY(Side1(D).Y));
      Canvas().MoveTo(ScreenX(Side2(P).X), ScreenY(Side2(P).Y));
      Canvas().LineTo(ScreenX(Side2(D).X), ScreenY(Side2(D).Y));
    }
    if (ShowAxis) {
      Canvas().MoveTo(ScreenX(P.X), ScreenY(P.Y));
      Canvas().SetPenColor(axis);
      Canvas().LineTo(ScreenX(D.X), ScreenY(D.Y));
    }
  }
}

// ---- Passes -------------------------------------------------------------------------------------

void PaintLayers(const TEngrave* engraving, bool secondPass) {
  if (engraving == nullptr) return;
  const std::int32_t steps = secondPass ? 1 : GradientSteps;
  if (steps < 1) return;
  std::size_t total = 0, done = 0;
  if (PaintProgress) {
    for (const TFatCurve* c = engraving->FirstCurve(); c != nullptr; c = c->NextCurve())
      total += c->SecondPass == secondPass;
    total *= std::size_t(steps);
  }
#ifndef ENGRAVING_COMPACT
  const SharingLayers sharing(steps > 1 && CurrentCanvas != nullptr && Precise() &&
                              Canvas().TakesOutlines());
#endif
  for (std::int32_t n = steps; n >= 1; --n) {
    RadiusFactor = double(n) / double(steps);
#ifndef ENGRAVING_COMPACT
    std::size_t slot = 0;
#endif
    for (const TFatCurve* c = engraving->FirstCurve(); c != nullptr; c = c->NextCurve()) {
      if (c->SecondPass != secondPass) continue;
#ifndef ENGRAVING_COMPACT
      sharing.At(slot++);
#endif
      ComputeEnvelopeIntervals(c);
      FillIntervals(c);
      if (PaintProgress) PaintProgress(++done, total);
    }
  }
}

void PaintEngraving(const TEngrave* engraving) {
  PaintLayers(engraving, false);
  PaintLayers(engraving, true);
}

void OutlinePass(const TEngrave* engraving) {
  if (engraving == nullptr) return;
  for (const TFatCurve* c = engraving->FirstCurve(); c != nullptr; c = c->NextCurve()) {
    ComputeEnvelopeIntervals(c);
    OutlineIntervals(c);
  }
}

void PaintAllPasses(const TEngrave* engraving) {
  PaintEngraving(engraving);
  ControlSkeletonPass(engraving);
  if (ShowOutline || ShowAxis) OutlinePass(engraving);
}

}  // namespace engraving
