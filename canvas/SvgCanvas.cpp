#include "canvas/SvgCanvas.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace canvas {

namespace {

using std::numbers::pi;

// How far beyond the view geometry is kept, so that no clipped edge or stroke end shows.
constexpr double kMargin = 2;
// Clipper's integer grid, in units per pixel: fine enough to be invisible next to 0.01 px.
constexpr double kGrid = 1024;
// Ellipses become inscribed polygons this close to them; the arcs recovered from them are exact.
constexpr double kEllipseFlatness = 0.005;
// Caps the points of one flattened ellipse, so a hostile radius cannot ask for millions.
constexpr int kMaxEllipsePoints = 1 << 15;
// How far a fitted line or cubic may stray from the union's boundary points.
constexpr double kFitTolerance = 0.02;
// A union vertex this close to an input circle lies on it: the flattening plus two grid steps.
constexpr double kOnCircle = kEllipseFlatness + 2 / kGrid;
// A union vertex this close to the previous one is dropped: the boundary moves by less than
// that, which the error budget (flattening 0.01, fitting 0.02, rounding 0.007) leaves room for.
constexpr double kThin = 0.012;
// An edge at most this long next to an arc, and near its circle, is taken into the arc: the
// arc then strays from it by less than the fitting tolerance for radii down to 0.4 px.
constexpr double kShortEdge = 0.25;
// Newton rounds on the parameters of one cubic before it is split, and how far off (in
// tolerances) a first fit may be for them to be tried.
constexpr int kFitRounds = 12;
constexpr double kHopeless = 25;
// A turn sharper than this between two boundary edges is a corner, not a bend to smooth over;
// the chords of the caller's flattened curves turn by less than 0.3 rad down to a 1 px radius.
constexpr double kCornerAngle = 35 * pi / 180;
// The longest single arc written: well below 180 degrees, where the rounded end points could
// make a viewer pick the other of the two candidate arcs.
constexpr double kMaxArcAngle = 150 * pi / 180;
// A tangent at a piece's end is taken towards the first point this far away, so that a tiny
// edge next to a crossing (a few grid steps long) does not decide its direction.
constexpr double kTangentReach = 0.1;

struct P {
  double X, Y;
};
P operator+(P a, P b) { return {a.X + b.X, a.Y + b.Y}; }
P operator-(P a, P b) { return {a.X - b.X, a.Y - b.Y}; }
P operator*(P a, double k) { return {a.X * k, a.Y * k}; }
double Dot(P a, P b) { return a.X * b.X + a.Y * b.Y; }
double Cross(P a, P b) { return a.X * b.Y - a.Y * b.X; }
// Coordinates here lie within the clipped view, so the plain formula neither overflows nor
// loses precision, and it is several times faster than std::hypot.
double Length(P a) { return std::sqrt(a.X * a.X + a.Y * a.Y); }
P Unit(P a) {
  const double l = Length(a);
  return l > 0 ? a * (1 / l) : P{1, 0};
}

struct LP {
  long double X, Y;
};

// The view grown by the margin.
struct Box {
  double X0, Y0, X1, Y1;
  bool Contains(LP p) const { return p.X >= X0 && p.X <= X1 && p.Y >= Y0 && p.Y <= Y1; }
};

struct Circle {
  double Cx, Cy, R;
};

bool Finite(PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// ---- Numbers and path data -----------------------------------------------------------------

// A coordinate in hundredths of a pixel.
std::int64_t Hundredths(double v) { return std::llround(v * 100); }

// Path data with relative commands between rounded points and the fewest separators.
class PathData {
 public:
  void MoveTo(std::int64_t x, std::int64_t y) {
    Command('M');
    Number(x);
    Number(y);
    X_ = StartX_ = x;
    Y_ = StartY_ = y;
  }
  void LineTo(std::int64_t x, std::int64_t y) {
    if (x == X_ && y == Y_) return;
    Command('l');
    Offset(x, y);
  }
  void CurveTo(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int64_t x,
               std::int64_t y) {
    Command('c');
    Number(x1 - X_);
    Number(y1 - Y_);
    Number(x2 - X_);
    Number(y2 - Y_);
    Offset(x, y);
  }
  // An arc of radii rx, ry (hundredths) to (x, y), at most half an ellipse; clockwise on the
  // screen when sweep.
  void ArcTo(std::int64_t rx, std::int64_t ry, bool sweep, std::int64_t x, std::int64_t y) {
    if (x == X_ && y == Y_) return;
    Command('a');
    Number(rx);
    Number(ry);
    Number(0);
    Number(0);
    Number(sweep ? 100 : 0);
    Offset(x, y);
  }
  void Close() {
    Command('z');
    X_ = StartX_;
    Y_ = StartY_;
  }
  std::int64_t X() const { return X_; }
  std::int64_t Y() const { return Y_; }
  const std::string& Text() const { return Text_; }
  bool Empty() const { return Text_.empty(); }

 private:
  // A command letter, left out where it repeats the previous one (except after a move).
  void Command(char c) {
    if (c == Last_ && c != 'M' && c != 'z') return;
    Text_ += c;
    Last_ = c;
    After_ = Sep::None;
  }
  void Offset(std::int64_t x, std::int64_t y) {
    Number(x - X_);
    Number(y - Y_);
    X_ = x;
    Y_ = y;
  }
  // Writes v / 100 with no trailing zeros and no leading zero, separated from the previous
  // number only where the two would otherwise run together.
  void Number(std::int64_t v) {
    char text[32];
    int n = 0;
    const bool negative = v < 0;
    const std::uint64_t a = negative ? 0 - std::uint64_t(v) : std::uint64_t(v);
    const std::uint64_t whole = a / 100, frac = a % 100;
    if (negative) text[n++] = '-';
    if (whole != 0 || frac == 0)
      n += std::snprintf(text + n, sizeof text - n, "%llu", static_cast<unsigned long long>(whole));
    const bool dot = frac != 0;
    if (dot) {
      text[n++] = '.';
      text[n++] = char('0' + frac / 10);
      if (frac % 10 != 0) text[n++] = char('0' + frac % 10);
    }
    const bool joins = negative || (text[0] == '.' && After_ == Sep::Dotted);
    if (After_ != Sep::None && !joins) Text_ += ' ';
    Text_.append(text, std::size_t(n));
    After_ = dot ? Sep::Dotted : Sep::Plain;
  }

  enum class Sep { None, Plain, Dotted };  // what was written last: a letter, or a number
  std::string Text_;
  char Last_ = 0;
  Sep After_ = Sep::None;
  std::int64_t X_ = 0, Y_ = 0, StartX_ = 0, StartY_ = 0;
};

std::string ColourText(Color c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                unsigned((c >> 16) & 0xFF));
  return text;
}

std::string NumberText(std::int64_t hundredths) {
  PathData d;
  d.MoveTo(hundredths, 0);
  const std::string& t = d.Text();
  return t.substr(1, t.find(' ') == std::string::npos ? std::string::npos : t.find(' ') - 1);
}

// ---- Clipping ------------------------------------------------------------------------------

// The closed polygon clipped to one side of an axis-parallel line (Sutherland-Hodgman), which
// keeps every winding number on that side. Crossings are computed from the end nearer to the
// line, so a far end does not cost the near one its precision.
void ClipSide(const std::vector<LP>& in, std::vector<LP>& out, bool vertical, long double at,
              bool keepBelow) {
  out.clear();
  auto coord = [&](const LP& p) { return vertical ? p.X : p.Y; };
  auto inside = [&](const LP& p) { return keepBelow ? coord(p) <= at : coord(p) >= at; };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const LP& a = in[i];
    const LP& b = in[i + 1 < in.size() ? i + 1 : 0];
    if (inside(a)) out.push_back(a);
    if (inside(a) == inside(b)) continue;
    const bool fromA = std::abs(coord(a) - at) <= std::abs(coord(b) - at);
    const LP& n = fromA ? a : b;
    const LP& f = fromA ? b : a;
    const long double t = (at - coord(n)) / (coord(f) - coord(n));
    out.push_back(vertical ? LP{at, n.Y + (f.Y - n.Y) * t} : LP{n.X + (f.X - n.X) * t, at});
  }
}

void ClipPolygon(std::vector<LP>& poly, const Box& box, std::vector<LP>& scratch) {
  ClipSide(poly, scratch, true, box.X0, false);
  ClipSide(scratch, poly, true, box.X1, true);
  ClipSide(poly, scratch, false, box.Y0, false);
  ClipSide(scratch, poly, false, box.Y1, true);
}

// The segment clipped to the box (Liang-Barsky); false when nothing of it is left.
bool ClipSegment(PointF& a, PointF& b, const Box& box) {
  const long double dx = (long double)b.X - a.X, dy = (long double)b.Y - a.Y;
  long double t0 = 0, t1 = 1;
  auto edge = [&](long double p, long double q) {
    if (p == 0) return q >= 0;
    const long double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, a.X - box.X0) || !edge(dx, box.X1 - a.X) || !edge(-dy, a.Y - box.Y0) ||
      !edge(dy, box.Y1 - a.Y))
    return false;
  const PointF from = a;
  a = {double(from.X + t0 * dx), double(from.Y + t0 * dy)};
  b = {double(from.X + t1 * dx), double(from.Y + t1 * dy)};
  return true;
}

// ---- Ellipses ------------------------------------------------------------------------------

// Where the boundary of an ellipse can meet the box, as a range of its parametric angle a
// (the point (cx + rx cos a, cy - ry sin a), counter-clockwise on the screen).
struct Visible {
  enum { None, Inside, Range } Kind;  // Inside: the box lies within the ellipse
  double A0 = 0, A1 = 0;
};

Visible VisibleRange(double cx, double cy, double rx, double ry, const Box& box) {
  const long double u0 = (box.X0 - (long double)cx) / rx, u1 = (box.X1 - (long double)cx) / rx;
  const long double v0 = ((long double)cy - box.Y1) / ry, v1 = ((long double)cy - box.Y0) / ry;
  const long double nu = std::clamp<long double>(0, u0, u1);
  const long double nv = std::clamp<long double>(0, v0, v1);
  if (nu * nu + nv * nv >= 1) return {Visible::None};
  const long double fu = std::max(-u0, u1), fv = std::max(-v0, v1);
  if (fu * fu + fv * fv <= 1) return {Visible::Inside};
  if (u0 <= 0 && u1 >= 0 && v0 <= 0 && v1 >= 0) return {Visible::Range, -pi, pi};
  // The centre lies outside the box, which is convex: its corners span less than half a turn.
  const double mid = double(std::atan2((v0 + v1) / 2, (u0 + u1) / 2));
  double lo = pi, hi = -pi;
  for (const long double u : {u0, u1})
    for (const long double v : {v0, v1}) {
      double a = double(std::atan2(v, u)) - mid;
      if (a > pi) a -= 2 * pi;
      if (a < -pi) a += 2 * pi;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  return {Visible::Range, mid + lo, mid + hi};
}

// The number of chords that keep the arc of angle `span` within `flatness` of the ellipse.
int Chords(double rx, double ry, double span, double flatness) {
  // A chord of angle θ on radius R lies R (1 - cos(θ/2)) ≈ R θ² / 8 inside the curve.
  const double step = std::sqrt(8 * flatness / std::max({rx, ry, flatness}));
  return int(std::clamp(std::ceil(span / step), 1.0, double(kMaxEllipsePoints)));
}

PointF OnEllipse(double cx, double cy, double rx, double ry, double a) {
  return {cx + rx * std::cos(a), cy - ry * std::sin(a)};
}

bool ValidEllipse(double cx, double cy, double rx, double ry) {
  return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(rx) && std::isfinite(ry) &&
         rx > 0 && ry > 0;
}

// ---- Fitting the union's boundary ------------------------------------------------------------

// One closed boundary of the union, written into path data as arcs, lines and cubics.
class ContourWriter {
 public:
  ContourWriter(const std::vector<P>& points, const std::vector<int>& onCircle,
                const std::vector<Circle>& circles, PathData& out)
      : Pts_(points), Label_(onCircle), Circles_(circles), Out_(out) {}

  void Write() {
    const std::size_t n = Pts_.size();
    std::size_t start = n;
    for (std::size_t i = 0; i < n && start == n; ++i)
      if (Break(i)) start = i;
    const bool smooth = start == n;
    if (smooth) start = 0;
    Ring_.clear();
    Labels_.clear();
    for (std::size_t k = 0; k <= n; ++k) Ring_.push_back(Pts_[(start + k) % n]);
    for (std::size_t k = 0; k < n; ++k) Labels_.push_back(Label_[(start + k) % n]);
    Out_.MoveTo(Hundredths(Ring_[0].X), Hundredths(Ring_[0].Y));
    std::size_t i = 0;
    while (i < n) {
      std::size_t j = i + 1;
      while (j < n && Labels_[j] == Labels_[i] && (Labels_[i] >= 0 || !Corner(start + j))) ++j;
      if (Labels_[i] >= 0)
        WriteArcs(i, j, Circles_[std::size_t(Labels_[i])]);
      else
        Fit(i, j, EndTangent(i, j, true), EndTangent(j, i, false), 0);
      i = j;
    }
    Out_.Close();
  }

 private:
  P At(std::size_t i) const { return Pts_[i % Pts_.size()]; }
  // The turn at vertex i of the contour (counted from its first point, modulo its size)
  // exceeds the corner angle.
  bool Corner(std::size_t i) const {
    const std::size_t n = Pts_.size();
    const P a = Unit(At(i) - At(i + n - 1)), b = Unit(At(i + 1) - At(i));
    return std::atan2(std::abs(Cross(a, b)), Dot(a, b)) > kCornerAngle;
  }
  // A run must start at vertex i: the edges around it differ, or it is a corner between lines.
  bool Break(std::size_t i) const {
    const std::size_t n = Pts_.size();
    const int before = Label_[(i + n - 1) % n], after = Label_[i];
    return before != after || (after < 0 && Corner(i));
  }
  P Point(std::size_t k) const { return Ring_[k]; }
  void LineTo(P p) { Out_.LineTo(Hundredths(p.X), Hundredths(p.Y)); }

  // The unit tangent at Ring_[from] pointing into the piece towards Ring_[to].
  P EndTangent(std::size_t from, std::size_t to, bool forward) const {
    const P origin = Point(from);
    std::size_t k = from;
    while (k != to) {
      k = forward ? k + 1 : k - 1;
      if (Length(Point(k) - origin) >= kTangentReach) break;
    }
    return Unit(Point(k) - origin);
  }

  // Arcs along circle c over the ring's edges i..j, each at most kMaxArcAngle.
  void WriteArcs(std::size_t i, std::size_t j, const Circle& c) {
    const P centre{c.Cx, c.Cy};
    double turned = 0;
    for (std::size_t k = i; k < j; ++k) {
      const P a = Point(k) - centre, b = Point(k + 1) - centre;
      const double step = std::atan2(Cross(a, b), Dot(a, b));
      if (std::abs(turned + step) > kMaxArcAngle && turned != 0) {
        ArcTo(c, turned, Point(k));
        turned = 0;
      }
      turned += step;
    }
    ArcTo(c, turned, Point(j));
  }
  void ArcTo(const Circle& c, double turned, P to) {
    // An arc whose bulge over its chord is below the rounding is written as its chord.
    if (c.R * (1 - std::cos(turned / 2)) < 0.005) return LineTo(to);
    const std::int64_t r = Hundredths(c.R);
    Out_.ArcTo(r, r, turned > 0, Hundredths(to.X), Hundredths(to.Y));
  }

  // Lines or cubics through the ring's points i..j, given unit tangents at both ends (each
  // pointing into the piece).
  void Fit(std::size_t i, std::size_t j, P t0, P t1, int depth) {
    if (j == i + 1 || Straight(i, j)) {
      // The closing command draws the last line of a contour.
      if (j + 1 < Ring_.size()) LineTo(Point(j));
      return;
    }
    std::vector<double> u = ChordParameters(i, j);
    P c1{}, c2{};
    double error = 0;
    std::size_t split = 0;
    // Chord lengths only approximate the parameters of the points; Newton steps on them let one
    // cubic take a longer stretch, until they stop helping.
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < kFitRounds; ++round) {
      P b1, b2;
      std::size_t at = 0;
      Generate(i, j, u, t0, t1, b1, b2);
      const double e = MaxError(i, j, u, b1, b2, at);
      if (e >= best) break;
      best = error = e;
      c1 = b1;
      c2 = b2;
      split = at;
      // Far off, better parameters do not save one cubic: split at once.
      if (e <= kFitTolerance || e > kHopeless * kFitTolerance) break;
      Reparameterise(i, j, u, b1, b2);
    }
    // Deep recursion only happens on noise; lines then follow the points exactly.
    if (error <= kFitTolerance) {
      Out_.CurveTo(Hundredths(c1.X), Hundredths(c1.Y), Hundredths(c2.X), Hundredths(c2.Y),
                   Hundredths(Point(j).X), Hundredths(Point(j).Y));
      return;
    }
    if (depth > 30) {
      for (std::size_t k = i + 1; k <= j; ++k) LineTo(Point(k));
      return;
    }
    const P back = EndTangent(split, i, false), ahead = EndTangent(split, j, true);
    const P centre = Unit(ahead - back);
    Fit(i, split, t0, centre * -1, depth + 1);
    Fit(split, j, centre, t1, depth + 1);
  }

  // All points i..j lie within the tolerance of the chord from i to j.
  bool Straight(std::size_t i, std::size_t j) const {
    const P a = Point(i), d = Point(j) - a;
    const double l = Length(d);
    for (std::size_t k = i + 1; k < j; ++k) {
      const P v = Point(k) - a;
      const double off = l > 0 ? std::abs(Cross(d, v)) / l : Length(v);
      const double along = l > 0 ? Dot(d, v) / l : 0;
      if (off > kFitTolerance || along < -kFitTolerance || along > l + kFitTolerance) return false;
    }
    return true;
  }

  std::vector<double> ChordParameters(std::size_t i, std::size_t j) const {
    std::vector<double> u{0};
    for (std::size_t k = i + 1; k <= j; ++k)
      u.push_back(u.back() + Length(Point(k) - Point(k - 1)));
    const double total = u.back();
    for (double& v : u) v = total > 0 ? v / total : 0;
    return u;
  }

  static P Bezier(P p0, P p1, P p2, P p3, double t) {
    const double s = 1 - t;
    return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
  }

  // The least-squares cubic with the given end tangents (Schneider's method).
  void Generate(std::size_t i, std::size_t j, const std::vector<double>& u, P t0, P t1, P& c1,
                P& c2) const {
    const P p0 = Point(i), p3 = Point(j);
    double m00 = 0, m01 = 0, m11 = 0, x0 = 0, x1 = 0;
    for (std::size_t k = i; k <= j; ++k) {
      const double t = u[k - i], s = 1 - t;
      const P a0 = t0 * (3 * s * s * t), a1 = t1 * (3 * s * t * t);
      m00 += Dot(a0, a0);
      m01 += Dot(a0, a1);
      m11 += Dot(a1, a1);
      const P ends = p0 * (s * s * s + 3 * s * s * t) + p3 * (3 * s * t * t + t * t * t);
      const P rest = Point(k) - ends;
      x0 += Dot(a0, rest);
      x1 += Dot(a1, rest);
    }
    const double det = m00 * m11 - m01 * m01;
    const double chord = Length(p3 - p0);
    double l0 = chord / 3, l1 = chord / 3;
    if (std::abs(det) > 1e-12 * std::max(1.0, m00 * m11)) {
      const double a = (x0 * m11 - x1 * m01) / det, b = (m00 * x1 - m01 * x0) / det;
      // Lengths that are negative or tiny turn the cubic back on itself: use the heuristic.
      if (a > 1e-6 * chord && b > 1e-6 * chord && a < 4 * chord && b < 4 * chord) {
        l0 = a;
        l1 = b;
      }
    }
    c1 = p0 + t0 * l0;
    c2 = p3 + t1 * l1;
  }

  // The largest distance of the points, and of the middles of their chords, from the cubic;
  // `split` is the interior point farthest from it.
  double MaxError(std::size_t i, std::size_t j, const std::vector<double>& u, P c1, P c2,
                  std::size_t& split) const {
    const P p0 = Point(i), p3 = Point(j);
    double worst = 0, worstPoint = -1;
    split = (i + j) / 2;
    for (std::size_t k = i; k <= j; ++k) {
      const double d = Length(Bezier(p0, c1, c2, p3, u[k - i]) - Point(k));
      worst = std::max(worst, d);
      if (k > i && k < j && d > worstPoint) {
        worstPoint = d;
        split = k;
      }
      if (k == j) break;
      const P m = Bezier(p0, c1, c2, p3, (u[k - i] + u[k + 1 - i]) / 2);
      const P a = Point(k), e = Point(k + 1) - a;
      const double l2 = Dot(e, e);
      const double t = l2 > 0 ? std::clamp(Dot(m - a, e) / l2, 0.0, 1.0) : 0;
      worst = std::max(worst, Length(m - (a + e * t)));
    }
    return worst;
  }

  // One Newton step per point towards the parameter of its nearest point on the cubic.
  void Reparameterise(std::size_t i, std::size_t j, std::vector<double>& u, P c1, P c2) const {
    const P p0 = Point(i), p3 = Point(j);
    const P d0 = (c1 - p0) * 3, d1 = (c2 - c1) * 3, d2 = (p3 - c2) * 3;
    const P e0 = (d1 - d0) * 2, e1 = (d2 - d1) * 2;
    for (std::size_t k = i + 1; k < j; ++k) {
      const double t = u[k - i], s = 1 - t;
      const P q = Bezier(p0, c1, c2, p3, t) - Point(k);
      const P q1 = d0 * (s * s) + d1 * (2 * s * t) + d2 * (t * t);
      const P q2 = e0 * s + e1 * t;
      const double den = Dot(q1, q1) + Dot(q, q2);
      if (den > 0) u[k - i] = std::clamp(t - Dot(q, q1) / den, 0.0, 1.0);
    }
  }

  const std::vector<P>& Pts_;
  const std::vector<int>& Label_;
  const std::vector<Circle>& Circles_;
  PathData& Out_;
  std::vector<P> Ring_;
  std::vector<int> Labels_;
};

std::uint64_t Key(const ClipperLib::IntPoint& p) {
  return (std::uint64_t(std::uint32_t(p.X)) << 32) | std::uint32_t(p.Y);
}

}  // namespace

// ---- The canvas ----------------------------------------------------------------------------

// The primitives of the open figure, already clipped, oriented and on Clipper's grid.
struct SvgCanvas::Figure {
  ClipperLib::Paths Paths;
  std::vector<Circle> Circles;
  // Which circle a flattened circle's vertex came from, to find the union's arcs.
  std::unordered_map<std::uint64_t, int> Tags;
  std::vector<LP> Poly, Scratch;
  bool Empty() const { return Paths.empty(); }
  void Clear() {
    Paths.clear();
    Circles.clear();
    Tags.clear();
  }
};

// The open stroke path: polylines in one pen colour, found by where they end.
struct SvgCanvas::Strokes {
  Color Colour = 0;
  bool Open = false;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> Lines;
  std::unordered_map<std::uint64_t, std::size_t> Ends;
};

namespace {

std::uint64_t EndKey(std::int64_t x, std::int64_t y) {
  return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

// Adds the clipped polygon to the figure, normalised so that its inside winds once: united
// with others by the nonzero rule, overlaps then never cancel. `convex` says it cannot cross
// itself.
void AddPrimitive(std::vector<LP>& poly, std::vector<LP>& scratch, const Box& box,
                  ClipperLib::Paths& paths, bool convex) {
  ClipPolygon(poly, box, scratch);
  if (poly.size() < 3) return;
  ClipperLib::Path path;
  path.reserve(poly.size());
  for (const LP& p : poly) {
    const ClipperLib::IntPoint q(std::llround(p.X * kGrid), std::llround(p.Y * kGrid));
    if (path.empty() || !(path.back() == q)) path.push_back(q);
  }
  // A convex polygon (a flattened ellipse, clipped) only needs turning the positive way round.
  if (convex) {
    if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
    paths.push_back(std::move(path));
    return;
  }
  // Clipper writes outer boundaries with positive orientation and holes with negative, so the
  // simplified polygon winds once inside and not at all outside or in its holes.
  ClipperLib::Paths simple;
  ClipperLib::SimplifyPolygon(path, simple, ClipperLib::pftNonZero);
  for (ClipperLib::Path& s : simple) paths.push_back(std::move(s));
}

// The circle whose arc the union's edge from qa to qb follows, or -1.
int EdgeCircle(const std::unordered_map<std::uint64_t, int>& tags,
               const std::vector<Circle>& circles, const ClipperLib::IntPoint& qa,
               const ClipperLib::IntPoint& qb) {
  const P a{qa.X / kGrid, qa.Y / kGrid}, b{qb.X / kGrid, qb.Y / kGrid};
  for (const ClipperLib::IntPoint* q : {&qa, &qb}) {
    const auto tag = tags.find(Key(*q));
    if (tag == tags.end()) continue;
    const Circle& c = circles[std::size_t(tag->second)];
    auto on = [&](P p) { return std::abs(Length(p - P{c.Cx, c.Cy}) - c.R) <= kOnCircle; };
    // The edge is a chord of the circle that bulges no more than the flattening allowed.
    const double half = Length(b - a) / 2;
    if (on(a) && on(b) && half <= c.R &&
        c.R - std::sqrt(c.R * c.R - half * half) <= 2 * kEllipseFlatness)
      return tag->second;
  }
  return -1;
}

// Gives the circle of a neighbouring edge to a short edge that lies within the fitting
// tolerance of it: where a polygon meets a disc, the union leaves slivers of a few grid steps
// that would otherwise cost a line each.
void AbsorbShortEdges(const std::vector<P>& points, const std::vector<Circle>& circles,
                      std::vector<int>& labels) {
  const std::size_t n = points.size();
  auto near = [&](P p, const Circle& c) {
    return std::abs(Length(p - P{c.Cx, c.Cy}) - c.R) <= kFitTolerance;
  };
  auto absorb = [&](std::size_t i, int k) {
    if (labels[i] >= 0 || k < 0) return;
    const P a = points[i], b = points[(i + 1) % n];
    const Circle& c = circles[std::size_t(k)];
    if (Length(b - a) <= kShortEdge && near(a, c) && near(b, c)) labels[i] = k;
  };
  for (std::size_t i = 0; i < 2 * n; ++i) absorb(i % n, labels[(i + n - 1) % n]);
  for (std::size_t i = 2 * n; i-- > 0;) absorb(i % n, labels[(i + 1) % n]);
}

// The contour without the vertices that lie within kThin of the previous one kept: crossings
// of nearly parallel edges leave such crowds, each of which would cost a command.
void Thin(const ClipperLib::Path& in, ClipperLib::Path& out) {
  constexpr double kUnits = kThin * kGrid;
  auto close = [&](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    return std::hypot(double(a.X - b.X), double(a.Y - b.Y)) <= kUnits;
  };
  out.clear();
  for (const ClipperLib::IntPoint& q : in)
    if (out.empty() || !close(out.back(), q)) out.push_back(q);
  while (out.size() > 1 && close(out.back(), out.front())) out.pop_back();
}

std::string StrokeElement(const std::string& tag, const std::string& attributes, Color colour) {
  return "<" + tag + " fill=\"none\" stroke=\"" + ColourText(colour) +
         "\" stroke-linejoin=\"round\" " + attributes + "/>\n";
}

Box ViewBox(std::int32_t width, std::int32_t height) {
  return {-kMargin, -kMargin, width + kMargin, height + kMargin};
}

}  // namespace

SvgCanvas::SvgCanvas(std::int32_t width, std::int32_t height, std::optional<Color> background,
                     std::size_t maxBytes)
    : Width_(std::clamp(width, 1, MaxSide)),
      Height_(std::clamp(height, 1, MaxSide)),
      MaxBytes_(maxBytes),
      Figure_(std::make_unique<Figure>()),
      Strokes_(std::make_unique<Strokes>()) {
  if (background)
    Emit("<rect width=\"" + std::to_string(Width_) + "\" height=\"" + std::to_string(Height_) +
         "\" fill=\"" + ColourText(*background) + "\"/>\n");
}

SvgCanvas::~SvgCanvas() = default;

std::string SvgCanvas::Text() {
  FlushStrokes();
  const std::string w = std::to_string(Width_), h = std::to_string(Height_);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n" + Body_ + "</svg>\n";
}

void SvgCanvas::Emit(const std::string& element) {
  // Room for the opening and closing tags.
  constexpr std::size_t kFrame = 128;
  if (Truncated_ || Body_.size() + element.size() + kFrame > MaxBytes_) {
    Truncated_ = true;
    return;
  }
  Body_ += element;
}

void SvgCanvas::BeginGroup() {
  if (InGroup_) return;
  InGroup_ = true;
  Figure_->Clear();
}

void SvgCanvas::EndGroup() {
  if (!InGroup_) return;
  InGroup_ = false;
  FlushFigure(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void SvgCanvas::PrecisePolygon(std::span<const PointF> points) {
  if (points.size() < 3 || !std::all_of(points.begin(), points.end(), Finite)) return;
  Figure& f = *Figure_;
  if (!InGroup_) f.Clear();
  f.Poly.clear();
  for (const PointF& p : points) f.Poly.push_back({p.X, p.Y});
  AddPrimitive(f.Poly, f.Scratch, ViewBox(Width_, Height_), f.Paths, false);
  if (!InGroup_) FlushFigure(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void SvgCanvas::PreciseEllipse(double cx, double cy, double rx, double ry) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (!ValidEllipse(cx, cy, rx, ry)) return;
  Figure& f = *Figure_;
  if (!InGroup_) f.Clear();
  const Box box = ViewBox(Width_, Height_);
  const Visible seen = VisibleRange(cx, cy, rx, ry, box);
  f.Poly.clear();
  if (seen.Kind == Visible::Inside) {
    f.Poly = {{box.X0, box.Y0}, {box.X1, box.Y0}, {box.X1, box.Y1}, {box.X0, box.Y1}};
  } else if (seen.Kind == Visible::Range) {
    const bool whole = seen.A1 - seen.A0 >= 2 * pi;
    // A part of the boundary is closed through the centre: that sector holds all of the
    // ellipse that lies in the box.
    if (!whole) f.Poly.push_back({cx, cy});
    const int n = Chords(rx, ry, seen.A1 - seen.A0, kEllipseFlatness);
    for (int k = 0; k < n + (whole ? 0 : 1); ++k) {
      const PointF p = OnEllipse(cx, cy, rx, ry, seen.A0 + (seen.A1 - seen.A0) * k / n);
      f.Poly.push_back({p.X, p.Y});
    }
  }
  const std::size_t before = f.Paths.size();
  if (!f.Poly.empty()) AddPrimitive(f.Poly, f.Scratch, box, f.Paths, true);
  if (rx == ry && f.Paths.size() > before && rx >= 0.01) {
    const int index = int(f.Circles.size());
    f.Circles.push_back({cx, cy, rx});
    for (std::size_t k = before; k < f.Paths.size(); ++k)
      for (const ClipperLib::IntPoint& q : f.Paths[k]) {
        const double d = std::hypot(q.X / kGrid - cx, q.Y / kGrid - cy);
        if (std::abs(d - rx) <= kOnCircle) f.Tags[Key(q)] = index;
      }
  }
  if (!InGroup_) FlushFigure(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void SvgCanvas::FlushFigure(Color color, bool paint) {
  Figure& f = *Figure_;
  if (!paint || f.Empty()) return f.Clear();
  FlushStrokes();
  ClipperLib::Clipper clipper;
  clipper.AddPaths(f.Paths, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  PathData d;
  std::vector<P> points;
  std::vector<int> labels;
  ClipperLib::Path contour;
  for (const ClipperLib::Path& raw : united) {
    Thin(raw, contour);
    if (contour.size() < 3) continue;
    points.clear();
    labels.clear();
    for (const ClipperLib::IntPoint& q : contour) points.push_back({q.X / kGrid, q.Y / kGrid});
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const std::size_t j = i + 1 < contour.size() ? i + 1 : 0;
      labels.push_back(EdgeCircle(f.Tags, f.Circles, contour[i], contour[j]));
    }
    AbsorbShortEdges(points, f.Circles, labels);
    ContourWriter(points, labels, f.Circles, d).Write();
  }
  f.Clear();
  if (d.Empty()) return;
  Emit("<path fill=\"" + ColourText(color) + "\" d=\"" + d.Text() + "\"/>\n");
}

void SvgCanvas::PreciseLine(PointF from, PointF to) {
  if (GetPenStyle() == PenStyle::Clear || !Finite(from) || !Finite(to)) return;
  if (!ClipSegment(from, to, ViewBox(Width_, Height_))) return;
  const std::int64_t x0 = Hundredths(from.X), y0 = Hundredths(from.Y);
  const std::int64_t x1 = Hundredths(to.X), y1 = Hundredths(to.Y);
  if (x0 == x1 && y0 == y1) return;
  Strokes& s = *Strokes_;
  if (s.Open && s.Colour != PenColor()) FlushStrokes();
  s.Open = true;
  s.Colour = PenColor();
  const auto end = s.Ends.find(EndKey(x0, y0));
  std::size_t line;
  if (end != s.Ends.end()) {
    line = end->second;
    s.Ends.erase(end);
  } else {
    line = s.Lines.size();
    s.Lines.push_back({{x0, y0}});
  }
  s.Lines[line].push_back({x1, y1});
  s.Ends[EndKey(x1, y1)] = line;
}

void SvgCanvas::FlushStrokes() {
  Strokes& s = *Strokes_;
  if (!s.Open) return;
  PathData d;
  for (const auto& line : s.Lines) {
    d.MoveTo(line[0].first, line[0].second);
    for (std::size_t k = 1; k < line.size(); ++k) d.LineTo(line[k].first, line[k].second);
  }
  Emit(StrokeElement("path", "d=\"" + d.Text() + "\"", s.Colour));
  s.Open = false;
  s.Lines.clear();
  s.Ends.clear();
}

void SvgCanvas::PreciseArc(double cx, double cy, double rx, double ry, PointF from, PointF to) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (GetPenStyle() == PenStyle::Clear || !ValidEllipse(cx, cy, rx, ry)) return;
  auto angle = [&](PointF p) {
    const double dx = (p.X - cx) / rx, dy = (cy - p.Y) / ry;
    if (!(dx != 0 || dy != 0) || !std::isfinite(dx) || !std::isfinite(dy)) return 0.0;
    return std::atan2(dy, dx);
  };
  const double a0 = angle(from);
  double a1 = angle(to);
  const bool whole = a1 == a0;
  if (a1 <= a0) a1 += 2 * pi;
  StrokeEllipse(cx, cy, rx, ry, a0, a1, whole);
}

void SvgCanvas::StrokeEllipse(double cx, double cy, double rx, double ry, double a0, double a1,
                              bool whole) {
  const Box box = ViewBox(Width_, Height_);
  const Visible seen = VisibleRange(cx, cy, rx, ry, box);
  if (seen.Kind != Visible::Range) return;
  const double reach = double(Width_) + Height_;
  const bool near = cx - rx >= -reach && cx + rx <= Width_ + reach && cy - ry >= -reach &&
                    cy + ry <= Height_ + reach;
  if (!near) {
    // Only the visible part, as a polyline: the whole would need numbers of any size.
    for (int turn = -1; turn <= 2; ++turn) {
      const double lo = std::max(a0, seen.A0 + 2 * pi * turn);
      const double hi = std::min(a1, seen.A1 + 2 * pi * turn);
      if (!(hi > lo)) continue;
      const int n = Chords(rx, ry, hi - lo, kEllipseFlatness);
      PointF last = OnEllipse(cx, cy, rx, ry, lo);
      for (int k = 1; k <= n; ++k) {
        const PointF next = OnEllipse(cx, cy, rx, ry, lo + (hi - lo) * k / n);
        PreciseLine(last, next);
        last = next;
      }
    }
    return;
  }
  FlushStrokes();
  const std::int64_t hx = Hundredths(rx), hy = Hundredths(ry);
  if (whole) {
    const std::string centre =
        "cx=\"" + NumberText(Hundredths(cx)) + "\" cy=\"" + NumberText(Hundredths(cy)) + "\" ";
    if (hx == hy)
      Emit(StrokeElement("circle", centre + "r=\"" + NumberText(hx) + "\"", PenColor()));
    else
      Emit(StrokeElement("ellipse",
                         centre + "rx=\"" + NumberText(hx) + "\" ry=\"" + NumberText(hy) + "\"",
                         PenColor()));
    return;
  }
  PathData d;
  const PointF start = OnEllipse(cx, cy, rx, ry, a0);
  d.MoveTo(Hundredths(start.X), Hundredths(start.Y));
  const int pieces = int(std::ceil((a1 - a0) / kMaxArcAngle));
  for (int k = 1; k <= pieces; ++k) {
    const PointF p = OnEllipse(cx, cy, rx, ry, a0 + (a1 - a0) * k / pieces);
    d.ArcTo(hx, hy, false, Hundredths(p.X), Hundredths(p.Y));
  }
  Emit(StrokeElement("path", "d=\"" + d.Text() + "\"", PenColor()));
}

// ---- The integer calls -----------------------------------------------------------------------

namespace {
PointF Centre(std::int32_t x, std::int32_t y) { return {x + 0.5, y + 0.5}; }
}  // namespace

void SvgCanvas::LineTo(std::int32_t x, std::int32_t y) {
  PreciseLine(Centre(PenPos().X, PenPos().Y), Centre(x, y));
  SetPenPos({x, y});
}

void SvgCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const double l = std::min(x1, x2), r = std::max(x1, x2);
  const double t = std::min(y1, y2), b = std::max(y1, y2);
  if (l == r || t == b) return;
  const PointF box[] = {{l, t}, {r, t}, {r, b}, {l, b}};
  PrecisePolygon(box);
  const PointF inset[] = {
      {l + 0.5, t + 0.5}, {r - 0.5, t + 0.5}, {r - 0.5, b - 0.5}, {l + 0.5, b - 0.5}};
  for (int k = 0; k < 4; ++k) PreciseLine(inset[k], inset[(k + 1) % 4]);
}

void SvgCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
  const double rx = std::abs(double(x2) - x1) / 2, ry = std::abs(double(y2) - y1) / 2;
  PreciseEllipse(cx, cy, rx, ry);
  if (rx > 0.5 && ry > 0.5) PreciseArc(cx, cy, rx - 0.5, ry - 0.5, {cx + 1, cy}, {cx + 1, cy});
}

void SvgCanvas::Polygon(std::span<const Point> points) {
  std::vector<PointF> centres;
  for (const Point& p : points) centres.push_back(Centre(p.X, p.Y));
  PrecisePolygon(centres);
  for (std::size_t k = 0; k + 1 < centres.size() || (k < centres.size() && centres.size() > 2); ++k)
    PreciseLine(centres[k], centres[(k + 1) % centres.size()]);
}

void SvgCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
  const double rx = std::abs(double(x2) - x1) / 2, ry = std::abs(double(y2) - y1) / 2;
  if (rx > 0.5 && ry > 0.5)
    PreciseArc(cx, cy, rx - 0.5, ry - 0.5, {double(x3), double(y3)}, {double(x4), double(y4)});
}

void SvgCanvas::Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) {
  (void)x, (void)y, (void)bitmap;
}

}  // namespace canvas
