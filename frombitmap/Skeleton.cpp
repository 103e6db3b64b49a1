#include "frombitmap/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include <boost/polygon/voronoi.hpp>

namespace engraving::frombitmap {
namespace {

// The builder's coordinate types with its floating-point type and conversion replaced: a
// distinct type, so that its exact fallback can be replaced by a mark (below).
template <typename Fpt>
struct ProbeConversion {
  template <typename T>
  Fpt operator()(const T& value) const {
    return static_cast<Fpt>(value);
  }
};

template <typename Fpt>
struct ProbeTraits {
  using int_type = std::int32_t;
  using int_x2_type = std::int64_t;
  using uint_x2_type = std::uint64_t;
  using big_int_type = boost::polygon::detail::extended_int<64>;
  using fpt_type = Fpt;
  using efpt_type = boost::polygon::detail::extended_exponent_fpt<double>;
  using ulp_cmp_type = boost::polygon::detail::ulp_comparison<double>;
  using to_fpt_converter_type = ProbeConversion<Fpt>;
  using to_efpt_converter_type = boost::polygon::detail::type_converter_efpt;
};

// In place of exact arithmetic: each coordinate the formulas could not hold within the
// builder's tolerance becomes NaN, for the caller to compute otherwise.
struct MarkUnsure {
  template <typename Site, typename Circle>
  void ppp(const Site&, const Site&, const Site&, Circle& c, bool x, bool y, bool lower) {
    Mark(c, x, y, lower);
  }
  template <typename Site, typename Circle>
  void pps(const Site&, const Site&, const Site&, int, Circle& c, bool x, bool y, bool lower) {
    Mark(c, x, y, lower);
  }
  template <typename Site, typename Circle>
  void pss(const Site&, const Site&, const Site&, int, Circle& c, bool x, bool y, bool lower) {
    Mark(c, x, y, lower);
  }
  template <typename Site, typename Circle>
  void sss(const Site&, const Site&, const Site&, Circle& c, bool x, bool y, bool lower) {
    Mark(c, x, y, lower);
  }
  template <typename Circle>
  static void Mark(Circle& c, bool x, bool y, bool lower) {
    using T = std::remove_cvref_t<decltype(c.x())>;
    constexpr T Unsure = std::numeric_limits<T>::quiet_NaN();
    if (x) c.x(Unsure);
    if (y) c.y(Unsure);
    if (lower) c.lower_x(Unsure);
  }
};

}  // namespace
}  // namespace engraving::frombitmap

namespace boost::polygon::detail {

template <>
template <typename Site, typename Circle>
class voronoi_predicates<engraving::frombitmap::ProbeTraits<double>>::mp_circle_formation_functor
    : public engraving::frombitmap::MarkUnsure {};

template <>
template <typename Site, typename Circle>
class voronoi_predicates<
    engraving::frombitmap::ProbeTraits<long double>>::mp_circle_formation_functor
    : public engraving::frombitmap::MarkUnsure {};

// Relative errors of long double arithmetic counted in units of double's epsilon, so that the
// builder's tolerance (a number of those units) admits what long double computes well enough
// for a double result. Otherwise as the builder's own: one rounding per operation. Only the
// circle events below use robust_fpt<long double>.
template <>
class robust_fpt<long double> {
 public:
  using floating_point_type = long double;
  using relative_error_type = long double;

  // Long double's epsilon in units of double's: 2^-63 / 2^-52.
  static constexpr long double ROUNDING_ERROR = 0x1p-11L;

  robust_fpt() : fpv_(0), re_(0) {}
  explicit robust_fpt(long double fpv) : fpv_(fpv), re_(0) {}
  robust_fpt(long double fpv, long double error) : fpv_(fpv), re_(error * ROUNDING_ERROR) {}

  long double fpv() const { return fpv_; }
  long double re() const { return re_; }
  long double ulp() const { return re_; }
  bool has_pos_value() const { return is_pos(fpv_); }
  bool has_neg_value() const { return is_neg(fpv_); }
  bool has_zero_value() const { return is_zero(fpv_); }

  robust_fpt operator-() const { return Made(-fpv_, re_); }
  robust_fpt& operator+=(const robust_fpt& that) { return *this = *this + that; }
  robust_fpt& operator-=(const robust_fpt& that) { return *this = *this - that; }
  robust_fpt& operator*=(const robust_fpt& that) { return *this = *this * that; }
  robust_fpt& operator/=(const robust_fpt& that) { return *this = *this / that; }
  robust_fpt operator+(const robust_fpt& that) const { return Sum(fpv_, re_, that.fpv_, that.re_); }
  robust_fpt operator-(const robust_fpt& that) const {
    return Sum(fpv_, re_, -that.fpv_, that.re_);
  }
  robust_fpt operator*(const robust_fpt& that) const {
    return Made(fpv_ * that.fpv_, re_ + that.re_ + ROUNDING_ERROR);
  }
  robust_fpt operator/(const robust_fpt& that) const {
    return Made(fpv_ / that.fpv_, re_ + that.re_ + ROUNDING_ERROR);
  }
  robust_fpt sqrt() const { return Made(get_sqrt(fpv_), re_ / 2 + ROUNDING_ERROR); }

 private:
  static robust_fpt Made(long double fpv, long double re) {
    robust_fpt r(fpv);
    r.re_ = re;
    return r;
  }
  // A + B: the larger error when the signs agree, magnified by the cancellation otherwise.
  static robust_fpt Sum(long double a, long double reA, long double b, long double reB) {
    const long double sum = a + b;
    if ((!is_neg(a) && !is_neg(b)) || (!is_pos(a) && !is_pos(b)))
      return Made(sum, std::max(reA, reB) + ROUNDING_ERROR);
    const long double magnified = (a * reA - b * reB) / sum;
    return Made(sum, (is_neg(magnified) ? -magnified : magnified) + ROUNDING_ERROR);
  }

  long double fpv_;
  long double re_;
};

}  // namespace boost::polygon::detail

namespace engraving::frombitmap {

namespace {

namespace bp = boost::polygon;

using Diagram = bp::voronoi_diagram<double>;
using CoordinateTraits = bp::detail::voronoi_ctype_traits<int>;
using BoostPredicates = bp::detail::voronoi_predicates<CoordinateTraits>;
using NearPredicates = bp::detail::voronoi_predicates<ProbeTraits<double>>;
using WidePredicates = bp::detail::voronoi_predicates<ProbeTraits<long double>>;

// The circle through a point site P that ends segment site S and touches segment site T, both
// on the right of their sites' direction: the centre lies on S's normal through P, at the
// distance where it is as far from T's line, so
//   C = P + lambda (Sy, -Sx),  lambda = -cross(T, P - T0) / (|S| |T| - S . T).
// The builder's general formula for a point and two segments goes through the intersection of
// the two lines, which is far away for the nearly opposite sides of a stroke, and then falls
// back to exact arithmetic; this one is well conditioned there. Each step is tracked with the
// builder's own relative error bounds, and the circle is kept only within the builder's
// tolerance; false otherwise (or when P ends neither segment).
template <typename SiteEvent, typename CircleEvent>
bool EndpointCircle(const SiteEvent& point, const SiteEvent& seg1, const SiteEvent& seg2,
                    CircleEvent& circle) {
  using Fpt = bp::detail::robust_fpt<double>;
  using Sum = bp::detail::robust_dif<Fpt>;
  const auto& p = point.point0();
  const bool onFirst = p == seg1.point0() || p == seg1.point1();
  if (!onFirst && !(p == seg2.point0() || p == seg2.point1())) return false;
  const SiteEvent& s = onFirst ? seg1 : seg2;
  const SiteEvent& t = onFirst ? seg2 : seg1;
  const std::int64_t sx = std::int64_t(s.x1()) - s.x0(), sy = std::int64_t(s.y1()) - s.y0();
  const std::int64_t tx = std::int64_t(t.x1()) - t.x0(), ty = std::int64_t(t.y1()) - t.y0();
  // Relative errors as the builder counts them: one rounding per operation, two for a root
  // of a sum of squares.
  const Fpt side(BoostPredicates::robust_cross_product(tx, ty, std::int64_t(p.x()) - t.x0(),
                                                       std::int64_t(p.y()) - t.y0()),
                 1.0);
  if (!side.has_neg_value()) return false;
  const Fpt ls(std::sqrt(double(sx) * double(sx) + double(sy) * double(sy)), 2.0);
  const Fpt lt(std::sqrt(double(tx) * double(tx) + double(ty) * double(ty)), 2.0);
  Fpt gap = ls * lt;
  gap -= Fpt(BoostPredicates::robust_cross_product(sx, -sy, ty, tx), 1.0);  // |S||T| - S.T
  if (!gap.has_pos_value()) return false;
  const Fpt lambda = -side / gap;
  Sum cx, cy;
  cx += Fpt(double(p.x()));
  cx += lambda * Fpt(double(sy));
  cy += Fpt(double(p.y()));
  cy -= lambda * Fpt(double(sx));
  Sum lowerX = cx;
  lowerX += lambda * ls;
  constexpr double Ulps = BoostPredicates::ULPS;
  if (cx.dif().ulp() > Ulps || cy.dif().ulp() > Ulps || lowerX.dif().ulp() > Ulps) return false;
  circle = CircleEvent(cx.dif().fpv(), cy.dif().fpv(), lowerX.dif().fpv());
  return true;
}

// A double with a bound on its absolute error, each operation adding a rounding of one epsilon
// of its result: unlike relative error bounds, a small term with a large relative error adds
// little to a large sum.
struct Bounded {
  static constexpr double Eps = std::numeric_limits<double>::epsilon();
  double V = 0, E = 0;

  static Bounded Exact(double v) { return {v, 0}; }
  static Bounded Rounded(double v) { return {v, Eps * std::abs(v)}; }
  Bounded operator+(Bounded b) const { return Sum(V + b.V, E + b.E); }
  Bounded operator-(Bounded b) const { return Sum(V - b.V, E + b.E); }
  Bounded operator-() const { return {-V, E}; }
  Bounded operator*(Bounded b) const {
    return Sum(V * b.V, std::abs(V) * b.E + std::abs(b.V) * E + E * b.E);
  }
  // Unbounded (infinite error) when B's error reaches its value.
  Bounded operator/(Bounded b) const {
    const double q = V / b.V, margin = std::abs(b.V) - b.E;
    if (!(margin > 0)) return {q, std::numeric_limits<double>::infinity()};
    return Sum(q, (E + std::abs(q) * b.E) / margin);
  }
  // Unbounded when the value may be negative.
  Bounded Sqrt() const {
    if (V == 0 && E == 0) return {0, 0};
    if (!(V > E)) return {std::sqrt(std::max(V, 0.0)), std::numeric_limits<double>::infinity()};
    const double r = std::sqrt(V);
    return Sum(r, E / r);
  }
  // Whether the relative error stays within Ulps epsilons; a tenth more for the rounding of
  // the bound itself.
  bool Within(double ulps) const { return 1.1 * E <= ulps * Eps * std::abs(V); }

 private:
  static Bounded Sum(double v, double e) { return {v, e + Eps * std::abs(v)}; }
};

// The circle through point site P that touches the lines of two segment sites: its centre
// lies on the bisector where the signed distances from the two lines (each directed as the
// builder orients it, the first segment reversed) are opposite; S1, S2 are P's. With U1,
// U2 the unit directions, c = U1 . U2, g = U1 x U2, W = U1 + U2 the bisector's direction and
// M = P + k (Wy, -Wx), k = (S1 + S2) / |W|^2, |W|^2 = 2 (1 + c), the bisector's point nearest
// to P, the centre C = M + t W is as far from P as from the first line, e + t g with
// e = (S1 - S2) / 2, where
//   (1 + c)^2 t^2 - 2 e g t + C0 = 0,  C0 = |M - P|^2 - e^2,  a quarter discriminant
//   -2 (1 + c) S1 S2;
// the larger root for the builder's point index 2, as in its own formula, whose parameter runs
// along the same bisector from the lines' intersection. That intersection is far away for the
// nearly opposite sides of a stroke, so the builder's formula falls back to exact arithmetic
// there; this one is well conditioned. The circle is kept only when every coordinate's error
// bound is within the builder's tolerance.
template <typename SiteEvent, typename CircleEvent>
bool BisectorCircle(const SiteEvent& point, const SiteEvent& seg1, const SiteEvent& seg2,
                    int pointIndex, CircleEvent& circle) {
  using B = Bounded;
  const auto& p = point.point0();
  const std::int64_t ax = std::int64_t(seg1.x0()) - seg1.x1();
  const std::int64_t ay = std::int64_t(seg1.y0()) - seg1.y1();
  const std::int64_t bx = std::int64_t(seg2.x1()) - seg2.x0();
  const std::int64_t by = std::int64_t(seg2.y1()) - seg2.y0();
  const B cross = B::Rounded(BoostPredicates::robust_cross_product(ax, ay, bx, by));
  if (cross.V == 0) return false;  // parallel lines: the builder's own case
  const B l1 = (B::Rounded(double(ax) * double(ax)) + B::Rounded(double(ay) * double(ay))).Sqrt();
  const B l2 = (B::Rounded(double(bx) * double(bx)) + B::Rounded(double(by) * double(by))).Sqrt();
  const B s1 = B::Rounded(BoostPredicates::robust_cross_product(
                   ax, ay, std::int64_t(p.x()) - seg1.x0(), std::int64_t(p.y()) - seg1.y0())) /
               l1;
  const B s2 = B::Rounded(BoostPredicates::robust_cross_product(
                   bx, by, std::int64_t(p.x()) - seg2.x0(), std::int64_t(p.y()) - seg2.y0())) /
               l2;
  if (!(s1.V * s2.V <= 0)) return false;
  const B lengths = l1 * l2;
  const double dotValue = BoostPredicates::robust_cross_product(ax, -ay, by, bx);
  const B dot = B::Rounded(dotValue);
  // |A||B| + A . B, by |A|^2 |B|^2 = (A . B)^2 + (A x B)^2 where the sum would cancel.
  const B gap = dotValue >= 0 ? lengths + dot : cross * cross / (lengths - dot);
  const B onePlusC = gap / lengths;
  if (!(onePlusC.V > onePlusC.E)) return false;
  const B g = cross / lengths;
  // W's components, (a |B| + b |A|) / (|A||B|), by (a |B|)^2 - (b |A|)^2 = +-(A x B)(ax by + ay bx)
  // where the sum would cancel.
  const B mixed = B::Rounded(BoostPredicates::robust_cross_product(ax, -ay, bx, by));
  auto component = [&](std::int64_t a, std::int64_t b, const B& sign) {
    const B aB = B::Exact(double(a)) * l2, bA = B::Exact(double(b)) * l1;
    if ((a >= 0) == (b >= 0)) return (aB + bA) / lengths;
    return sign * mixed / (aB - bA) / lengths;
  };
  const B wx = component(ax, bx, cross), wy = component(ay, by, -cross);
  const B k = (s1 + s2) / (B::Exact(2) * onePlusC);
  const B half = B::Exact(0.5) * (s1 - s2);
  const B root = (B::Exact(-2) * onePlusC * s1 * s2).Sqrt();
  // The roots Q / (1 + c)^2 and C0 / Q, Q the sum without cancellation.
  const B eg = half * g;
  const B q = eg.V >= 0 ? eg + root : eg - root;
  if (q.V == 0 && q.E == 0) {  // P ends both segments: the circle is P itself
    circle = CircleEvent(double(p.x()), double(p.y()), double(p.x()));
    return true;
  }
  const B first = q / (onePlusC * onePlusC), second = ((s1 + s2) * k - half * half) / q;
  B t = (pointIndex == 2) == (first.V > second.V) ? first : second;
  // Roots closer than their errors could be in either order.
  if (std::abs(first.V - second.V) <= first.E + second.E) t.E += first.E + second.E;
  const B cx = B::Exact(double(p.x())) + k * wy + t * wx;
  const B cy = B::Exact(double(p.y())) - k * wx + t * wy;
  const B r = half + t * g;
  const B lowerX = cx + (r.V < 0 ? -r : r);
  constexpr double Ulps = BoostPredicates::ULPS;
  if (!cx.Within(Ulps) || !cy.Within(Ulps) || !lowerX.Within(Ulps)) return false;
  circle = CircleEvent(cx.V, cy.V, lowerX.V);
  return true;
}

// The builder's circle events, tried in widening precision: its own formulas in double, then
// the same formulas in long double for the coordinates they could not hold within tolerance,
// and its exact arithmetic only for what neither could. For a point and two segments,
// EndpointCircle and BisectorCircle come first.
template <typename SiteEvent, typename CircleEvent>
class CircleFormation {
 public:
  void ppp(const SiteEvent& s1, const SiteEvent& s2, const SiteEvent& s3, CircleEvent& circle) {
    Staged(
        circle, [&](auto& formation, auto& c) { formation.ppp(s1, s2, s3, c); },
        [&](bool x, bool y, bool lower) { Exact.ppp(s1, s2, s3, circle, x, y, lower); });
  }
  void pps(const SiteEvent& s1, const SiteEvent& s2, const SiteEvent& s3, int segmentIndex,
           CircleEvent& circle) {
    Staged(
        circle, [&](auto& formation, auto& c) { formation.pps(s1, s2, s3, segmentIndex, c); },
        [&](bool x, bool y, bool lower) {
          Exact.pps(s1, s2, s3, segmentIndex, circle, x, y, lower);
        });
  }
  void pss(const SiteEvent& point, const SiteEvent& seg1, const SiteEvent& seg2, int pointIndex,
           CircleEvent& circle) {
    if (EndpointCircle(point, seg1, seg2, circle)) return;
    if (BisectorCircle(point, seg1, seg2, pointIndex, circle)) return;
    Staged(
        circle, [&](auto& formation, auto& c) { formation.pss(point, seg1, seg2, pointIndex, c); },
        [&](bool x, bool y, bool lower) {
          Exact.pss(point, seg1, seg2, pointIndex, circle, x, y, lower);
        });
  }
  void sss(const SiteEvent& s1, const SiteEvent& s2, const SiteEvent& s3, CircleEvent& circle) {
    Staged(
        circle, [&](auto& formation, auto& c) { formation.sss(s1, s2, s3, c); },
        [&](bool x, bool y, bool lower) { Exact.sss(s1, s2, s3, circle, x, y, lower); });
  }

 private:
  using WideCircle = bp::detail::circle_event<long double>;

  template <typename Form, typename Exactly>
  void Staged(CircleEvent& circle, const Form& form, const Exactly& exactly) {
    form(Near, circle);
    bool x = std::isnan(circle.x()), y = std::isnan(circle.y());
    bool lower = std::isnan(circle.lower_x());
    if (!x && !y && !lower) return;
    WideCircle wide(0, 0, 0);
    form(Wide, wide);
    if (x && !std::isnan(wide.x())) x = (circle.x(double(wide.x())), false);
    if (y && !std::isnan(wide.y())) y = (circle.y(double(wide.y())), false);
    if (lower && !std::isnan(wide.lower_x()))
      lower = (circle.lower_x(double(wide.lower_x())), false);
    if (x || y || lower) exactly(x, y, lower);
  }

  typename NearPredicates::template lazy_circle_formation_functor<SiteEvent, CircleEvent> Near;
  typename WidePredicates::template lazy_circle_formation_functor<SiteEvent, WideCircle> Wide;
  typename BoostPredicates::template mp_circle_formation_functor<SiteEvent, CircleEvent> Exact;
};

struct Predicates : BoostPredicates {
  template <typename SiteEvent, typename CircleEvent>
  using circle_formation_predicate = BoostPredicates::circle_formation_predicate<
      SiteEvent, CircleEvent, BoostPredicates::circle_existence_predicate<SiteEvent>,
      CircleFormation<SiteEvent, CircleEvent>>;
};

// The Voronoi diagram of the rings' edges (each with its two end points as sites).
template <typename Builder>
void BuildDiagram(const std::vector<IRing>& rings, Diagram& diagram) {
  Builder builder;
  for (const IRing& r : rings)
    for (std::size_t i = 0, n = r.size(); i < n; ++i)
      builder.insert_segment(r[i].X, r[i].Y, r[(i + 1) % n].X, r[(i + 1) % n].Y);
  builder.construct(&diagram);
}

using FastBuilder = bp::voronoi_builder<int, CoordinateTraits, Predicates>;

struct Site {
  bool IsPoint = false;
  Point P;              // the point, or the segment's start
  Point A, B;           // the segment (for a point: the segment it ends)
  bool Reflex = false;  // for a point: the polygon is concave there, so its cell lies inside
};

// Plain sqrt rather than SegmentDistance's hypot: this measures every skeleton sample.
double SiteDistance(const Site& s, Point q) {
  return s.IsPoint ? Length(q - s.P) : Length(q - NearestOnSegment(q, s.A, s.B));
}

// The angles (radians) of the successive attempts: unrotated first, then small rotations that
// move every vertex off the positions that troubled the previous diagram.
constexpr double AttemptAngles[] = {0.0, 0.0123, -0.0217, 0.0391, -0.0573};

// Samples along skeleton edges, in model units: close enough for the fitting error to see
// every bend, few enough to keep large pictures fast.
constexpr double SampleStep = 0.5;

// Sites of one vertex may disagree by 1/20 pixel.
constexpr double Spread = 0.05 * Scale;

// A rotation by a small angle about the centre of the rings' bounding box, in integer units.
struct Rotation {
  double CX = 0, CY = 0, C = 1, S = 0;

  Rotation(const std::vector<IRing>& rings, double angle) : C(std::cos(angle)), S(std::sin(angle)) {
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const IRing& r : rings)
      for (const IPoint& p : r) {
        minX = std::min(minX, double(p.X));
        maxX = std::max(maxX, double(p.X));
        minY = std::min(minY, double(p.Y));
        maxY = std::max(maxY, double(p.Y));
      }
    CX = std::round((minX + maxX) / 2);
    CY = std::round((minY + maxY) / 2);
  }

  IPoint Turn(IPoint p) const {
    const double dx = p.X - CX, dy = p.Y - CY;
    return {std::int32_t(std::llround(CX + C * dx - S * dy)),
            std::int32_t(std::llround(CY + S * dx + C * dy))};
  }

  // Back from the rotated integer frame to model units.
  Point ToModel(Point q) const {
    const double dx = q.X - CX, dy = q.Y - CY;
    return Point{(CX + C * dx + S * dy) / Scale, (CY - S * dx + C * dy) / Scale};
  }
};

// The rings turned, repeated points merged; false when they are no longer a simple set.
bool TurnRings(const std::vector<IRing>& rings, const Rotation& rotation,
               std::vector<IRing>& turned) {
  turned = rings;
  for (IRing& r : turned) {
    IRing kept;
    for (IPoint& p : r) {
      const IPoint q = rotation.Turn(p);
      if (kept.empty() || !(kept.back() == q)) kept.push_back(q);
    }
    while (kept.size() > 1 && kept.front() == kept.back()) kept.pop_back();
    r = std::move(kept);
  }
  return IsSimpleSet(turned);
}

// What each of the Voronoi builder's sites is.
struct Sites {
  std::vector<Site> Segment, Start, End;  // per segment: itself and its two end points

  explicit Sites(const std::vector<IRing>& rings) {
    for (const IRing& r : rings) {
      const std::size_t n = r.size();
      for (std::size_t i = 0; i < n; ++i) {
        const IPoint a = r[i], b = r[(i + 1) % n], next = r[(i + 2) % n], prev = r[(i + n - 1) % n];
        Site seg{false, ToPoint(a), ToPoint(a), ToPoint(b), false};
        Segment.push_back(seg);
        Site start = seg, end = seg;
        start.IsPoint = end.IsPoint = true;
        start.P = ToPoint(a);
        end.P = ToPoint(b);
        start.Reflex = Cross(ToPoint(a) - ToPoint(prev), ToPoint(b) - ToPoint(a)) < 0;
        end.Reflex = Cross(ToPoint(b) - ToPoint(a), ToPoint(next) - ToPoint(b)) < 0;
        Start.push_back(start);
        End.push_back(end);
      }
    }
  }

  const Site& Of(const Diagram::cell_type& cell) const {
    const std::size_t i = cell.source_index();
    switch (cell.source_category()) {
      case bp::SOURCE_CATEGORY_SEGMENT_START_POINT: return Start[i];
      case bp::SOURCE_CATEGORY_SEGMENT_END_POINT: return End[i];
      default: return Segment[i];
    }
  }
};

Point VertexPosition(const Diagram::vertex_type& v) { return Point{v.x(), v.y()}; }

// One attempt at the skeleton: the diagram of the turned rings and the graph read from it.
class SkeletonBuilder {
 public:
  SkeletonBuilder(const std::vector<IRing>& turned, const Rotation& rotation, SkeletonGraph& out)
      : Rotated(rotation), SiteSet(turned), Out(out) {
    BuildDiagram<FastBuilder>(turned, Vd);
    NodeOf.assign(Vd.vertices().size(), -1);
  }

  // Adds the inside primary edges to the graph; false when the diagram fails the check.
  bool ReadEdges() {
    for (const Diagram::edge_type& e : Vd.edges()) {
      if (!e.is_primary() || e.twin() < &e) continue;
      if (e.vertex0() == nullptr || e.vertex1() == nullptr) continue;
      const bool inside = InsideFrom(e);
      if (inside != InsideFrom(*e.twin())) return false;
      if (!inside) continue;
      const int a = NodeFor(*e.vertex0()), b = NodeFor(*e.vertex1());
      if (a < 0 || b < 0) return false;
      SkeletonGraph::Edge edge;
      edge.A = a;
      edge.B = b;
      Sample(e, edge);
      for (const Disc& d : edge.Samples)
        if (!std::isfinite(d.X) || !std::isfinite(d.Y) || !std::isfinite(d.R)) return false;
      Out.Edges.push_back(std::move(edge));
    }
    return true;
  }

 private:
  // Whether a finite primary edge lies inside the shape, judged from one of its cells.
  bool InsideFrom(const Diagram::edge_type& e) const {
    const Point m = 0.5 * (VertexPosition(*e.vertex0()) + VertexPosition(*e.vertex1()));
    const Site& site = SiteSet.Of(*e.cell());
    if (site.IsPoint) return site.Reflex;
    return Cross(site.B - site.A, m - site.A) > 0;
  }

  // The graph node of a diagram vertex, added on first use; -1 when its sites disagree on
  // its distance by more than Spread or it is not finite.
  int NodeFor(const Diagram::vertex_type& v) {
    int& node = NodeOf[std::size_t(&v - &Vd.vertices()[0])];
    if (node >= 0) return node;
    double lo = std::numeric_limits<double>::max(), hi = 0;
    const Diagram::edge_type* e = v.incident_edge();
    do {
      const double d = SiteDistance(SiteSet.Of(*e->cell()), VertexPosition(v));
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      e = e->rot_next();
    } while (e != v.incident_edge());
    if (!(hi - lo <= Spread) || !std::isfinite(v.x()) || !std::isfinite(v.y())) return -1;
    const Point m = Rotated.ToModel(VertexPosition(v));
    node = Out.AddNode({m.X, m.Y, lo / Scale});
    return node;
  }

  void Push(SkeletonGraph::Edge& edge, Point q, double r) const {
    const Point m = Rotated.ToModel(q);
    edge.Samples.push_back({m.X, m.Y, r / Scale});
  }

  // Samples the edge from node A to node B, both included.
  void Sample(const Diagram::edge_type& e, SkeletonGraph::Edge& edge) const {
    const Point p0 = VertexPosition(*e.vertex0()), p2 = VertexPosition(*e.vertex1());
    const Site& s1 = SiteSet.Of(*e.cell());
    const Site& s2 = SiteSet.Of(*e.twin()->cell());
    const double r0 = Out.Nodes[edge.A].R * Scale, r2 = Out.Nodes[edge.B].R * Scale;
    if (e.is_curved()) {
      const Site& focus = s1.IsPoint ? s1 : s2;
      const Point p1 = ParabolaControl(focus, s1.IsPoint ? s2 : s1, p0, p2);
      const double arc = Length(p1 - p0) + Length(p2 - p1);
      const int steps = std::max(1, int(std::ceil(arc / (SampleStep * Scale))));
      edge.Samples.reserve(std::size_t(steps) + 1);
      for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps, u = 1 - t;
        const Point q = (u * u) * p0 + (2 * u * t) * p1 + (t * t) * p2;
        Push(edge, q, k == 0 ? r0 : k == steps ? r2 : SiteDistance(focus, q));
      }
    } else {
      const double len = Length(p2 - p0);
      const int steps = std::max(1, int(std::ceil(len / (SampleStep * Scale))));
      edge.Samples.reserve(std::size_t(steps) + 1);
      for (int k = 0; k <= steps; ++k) {
        const Point q = p0 + (double(k) / steps) * (p2 - p0);
        Push(edge, q,
             k == 0       ? r0
             : k == steps ? r2
                          : std::min(SiteDistance(s1, q), SiteDistance(s2, q)));
      }
    }
  }

  // A parabola with focus at the point site and directrix along the segment site: the control
  // point of the quadratic Bezier through its ends P0, P2, where their tangents meet.
  static Point ParabolaControl(const Site& focus, const Site& line, Point p0, Point p2) {
    const Point dir = line.B - line.A;
    const double len2 = Dot(dir, dir);
    auto tangent = [&](Point q) {
      const Point foot = line.A + (Dot(q - line.A, dir) / len2) * dir;
      const Point u = focus.P - q, w = foot - q;
      const double lu = Length(u), lw = Length(w);
      return (lu > 0 && lw > 0) ? (1 / lu) * u + (1 / lw) * w : Point{-dir.Y, dir.X};
    };
    const Point t0 = tangent(p0), t2 = tangent(p2);
    Point p1 = 0.5 * (p0 + p2);
    const double det = Cross(t0, t2);
    if (std::abs(det) > 1e-12 * Length(t0) * Length(t2)) {
      const double k = Cross(p2 - p0, t2) / det;
      const Point candidate = p0 + k * t0;
      if (std::isfinite(candidate.X) && std::isfinite(candidate.Y)) p1 = candidate;
    }
    return p1;
  }

  const Rotation& Rotated;
  const Sites SiteSet;
  SkeletonGraph& Out;
  Diagram Vd;
  std::vector<int> NodeOf;  // per diagram vertex
};

// One connected graph with one independent cycle per hole.
bool HasShapeTopology(const SkeletonGraph& g, std::size_t rings) {
  const int nodes = int(g.Nodes.size());
  if (nodes == 0 || g.Edges.empty()) return false;
  UnionFind sets{std::size_t(nodes)};
  int components = nodes;
  for (const auto& e : g.Edges)
    if (sets.Unite(e.A, e.B)) --components;
  const long cycles = long(g.Edges.size()) - nodes + components;
  return components == 1 && cycles == long(rings) - 1;
}

bool BuildOnce(const std::vector<IRing>& rings, double angle, SkeletonGraph& out) {
  out = SkeletonGraph{};
  const Rotation rotation(rings, angle);
  std::vector<IRing> turned;
  if (angle != 0) {
    if (!TurnRings(rings, rotation, turned)) return false;
  } else {
    turned = rings;
  }
  SkeletonBuilder builder(turned, rotation, out);
  return builder.ReadEdges() && HasShapeTopology(out, rings.size());
}

}  // namespace

bool BuildSkeleton(const std::vector<IRing>& rings, SkeletonGraph& out, int* attempts,
                   const std::function<void()>& poll) {
  int tried = 0;
  for (const double angle : AttemptAngles) {
    if (poll) poll();
    ++tried;
    if (BuildOnce(rings, angle, out)) {
      if (attempts) *attempts = tried;
      return true;
    }
  }
  if (attempts) *attempts = tried;
  out = SkeletonGraph{};
  return false;
}

namespace detail {

std::vector<Point> VoronoiVertices(const std::vector<IRing>& rings, bool reference) {
  Diagram diagram;
  if (reference)
    BuildDiagram<bp::default_voronoi_builder>(rings, diagram);
  else
    BuildDiagram<FastBuilder>(rings, diagram);
  std::vector<Point> out;
  for (const auto& v : diagram.vertices()) out.push_back(VertexPosition(v));
  return out;
}

}  // namespace detail

}  // namespace engraving::frombitmap
