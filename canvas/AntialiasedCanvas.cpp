#include "canvas/AntialiasedCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "canvas/AntialiasedBlend.h"

namespace canvas {

namespace {

// Sample rows per pixel row; a power of two, so that the weight 1/16 and the sample positions
// are exact in floating point.
constexpr int kRows = AntialiasedCanvas::SampleRows;
constexpr float kRowWeight = 1.0f / kRows;
// The largest distance of an arc's chords from the ellipse, in pixels: well below what 8-bit
// coverage can show.
constexpr double kArcFlatness = 1.0 / 32;
// After a run fails for a reason not known, this many sample rows are swept one by one: where
// boundaries touch, trying again at once mostly fails again.
constexpr int kRetryRows = 4;
// Bounds the work of one arc when the radius is enormous.
constexpr int kMaxArcChords = 8192;
// The crossings keep their order from the previous row, where insertion sort is about linear;
// std::sort is for the rows where more than this many crossings begin at once.
constexpr std::size_t kInsertionSortLimit = 32;

// The y of sample row k of pixel row j.
double SampleY(std::int32_t j, int k) { return j + (k + 0.5) / kRows; }

bool Finite(PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Coordinates are rounded to a grid of 1/1024 px (far below what 8-bit coverage shows), so that a
// figure moved by whole pixels arrives with the same fractions and differences, bit for bit, and
// every choice the sweeps make (flat edges, rows summed or sampled) is made alike: the studio
// scrolls its picture and must match a repaint exactly. Values too large for the grid to stay
// exact in a double are left as they are; they lie far off the bitmap.
constexpr double kSnapGrid = 1024;
constexpr double kSnapLimit = 0x1p40;
double Snap(double v) {
  return std::fabs(v) < kSnapLimit ? std::nearbyint(v * kSnapGrid) / kSnapGrid : v;
}
PointF Snap(PointF p) { return {Snap(p.X), Snap(p.Y)}; }

// x clamped to [lo, hi]; NaN gives lo.
double Clamp(double x, double lo, double hi) {
  if (!(x > lo)) return lo;
  return x < hi ? x : hi;
}

// The parametric angle (counter-clockwise on the screen) of the ray from (cx, cy) through p on
// the ellipse with radii rx, ry; a point at the centre lies to the right of it.
double RayAngle(double cx, double cy, double rx, double ry, PointF p) {
  const double dx = (p.X - cx) / rx;
  const double dy = (cy - p.Y) / ry;
  if (!(dx != 0 || dy != 0) || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
  return std::atan2(dy, dx);
}

}  // namespace

AntialiasedCanvas::AntialiasedCanvas(Bitmap& target, Sweep sweep)
    : Target_(&target), Sweep_(sweep), Raster_(target) {}

RasterCanvas& AntialiasedCanvas::Synced() {
  Raster_.SetPenColor(PenColor());
  Raster_.SetPenMode(GetPenMode());
  Raster_.SetPenStyle(GetPenStyle());
  Raster_.SetBrushColor(BrushColor());
  Raster_.SetBrushStyle(GetBrushStyle());
  Raster_.MoveTo(PenPos().X, PenPos().Y);
  return Raster_;
}

void AntialiasedCanvas::LineTo(std::int32_t x, std::int32_t y) {
  Synced().LineTo(x, y);
  SetPenPos({x, y});
}

void AntialiasedCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2) {
  Synced().Rectangle(x1, y1, x2, y2);
}

void AntialiasedCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2) {
  Synced().Ellipse(x1, y1, x2, y2);
}

void AntialiasedCanvas::Polygon(std::span<const Point> points) { Synced().Polygon(points); }

void AntialiasedCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                            std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  Synced().Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

void AntialiasedCanvas::Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) {
  Synced().Draw(x, y, bitmap);
}

void AntialiasedCanvas::BeginGroup() { InGroup_ = true; }

void AntialiasedCanvas::EndGroup() {
  if (!InGroup_) return;
  InGroup_ = false;
  Flush(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void AntialiasedCanvas::PrecisePolygon(std::span<const PointF> points) {
  if (points.size() >= 3) {
#ifndef ENGRAVING_COMPACT
    // The group's first polygon waits apart: should it stay the only primitive, it is filled
    // by its exact area.
    if (Prims_ == 0 && Sweep_ == Sweep::Cells && KeepLone(points)) {
      ++Prims_;
    } else
#endif
    {
      ReleaseLone();
      Snapped_.resize(points.size());
      std::transform(points.begin(), points.end(), Snapped_.begin(),
                     [](PointF p) { return Snap(p); });
      if (AddPolygon(Snapped_)) NextPrim();
    }
  }
  if (!InGroup_) Flush(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void AntialiasedCanvas::ReleaseLone() {
#ifndef ENGRAVING_COMPACT
  if (!LoneKept_) return;
  LoneKept_ = false;
  --Prims_;
  Scratch_.resize(Lone_.size());
  std::transform(Lone_.begin(), Lone_.end(), Scratch_.begin(), [](GridPoint p) {
    return PointF{p.X / kSnapGrid, p.Y / kSnapGrid};
  });
  AddPolygon(Scratch_);
  NextPrim();
#endif
}

void AntialiasedCanvas::PreciseEllipse(double cx, double cy, double rx, double ry) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  const double height = Target_->Height();
  const bool finite =
      std::isfinite(cx) && std::isfinite(cy) && std::isfinite(rx) && std::isfinite(ry);
  if (finite && rx > 0 && ry > 0) {
    cx = Snap(cx);
    cy = Snap(cy);
    // cy ± ry may overflow to ±infinity, which the clamp handles.
    const double top = Clamp(cy - ry, 0, height);
    const double bottom = Clamp(cy + ry, 0, height);
    if (top < bottom) {
      ReleaseLone();
      Ovals_.push_back({top, bottom, cx, cy, rx, ry, Prims_});
      NextPrim();
    }
  }
  if (!InGroup_) Flush(BrushColor(), GetBrushStyle() == BrushStyle::Solid);
}

void AntialiasedCanvas::PreciseLine(PointF from, PointF to) {
  if (GetPenStyle() == PenStyle::Clear) return;
  AddStroke(from, to);
  Flush(PenColor(), true);
}

void AntialiasedCanvas::PreciseArc(double cx, double cy, double rx, double ry, PointF from,
                                   PointF to) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (GetPenStyle() == PenStyle::Clear) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) {
    return;
  }
  const double a0 = RayAngle(cx, cy, rx, ry, from);
  double a1 = RayAngle(cx, cy, rx, ry, to);
  if (a1 <= a0) a1 += 2 * std::numbers::pi;
  // A chord of angle θ on radius R lies R (1 - cos(θ/2)) ≈ R θ² / 8 inside the curve.
  const double radius = std::max(rx, ry);
  const double step = std::sqrt(8 * kArcFlatness / std::max(radius, kArcFlatness));
  const int chords = int(std::clamp(std::ceil((a1 - a0) / step), 1.0, double(kMaxArcChords)));
  PointF last{cx + rx * std::cos(a0), cy - ry * std::sin(a0)};
  for (int i = 1; i <= chords; ++i) {
    const double a = a0 + (a1 - a0) * i / chords;
    const PointF next{cx + rx * std::cos(a), cy - ry * std::sin(a)};
    AddStroke(last, next);
    last = next;
  }
  Flush(PenColor(), true);
}

bool AntialiasedCanvas::AddPolygon(std::span<const PointF> points) {
  return AddPolygon(points, double(Target_->Width()), 0, Target_->Height());
}

bool AntialiasedCanvas::AddPolygon(std::span<const PointF> points, double width, double top,
                                   double bottom) {
  if (!std::all_of(points.begin(), points.end(), [](PointF p) { return Finite(p); })) {
    return false;
  }
  const double right = width + 1;
  const auto near = [&](PointF p) {
    return p.X >= -1 && p.X <= right && p.Y >= top && p.Y <= bottom;
  };
  const bool firstNear = near(points[0]);
  bool nearA = firstNear;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointF a = points[i];
    const bool last = i + 1 == points.size();
    const PointF b = points[last ? 0 : i + 1];
    const bool nearB = last ? firstNear : near(b);
    const bool bothNear = nearA && nearB;
    nearA = nearB;
    if (!bothNear) {
      AddEdge(a.X, a.Y, b.X, b.Y);
    } else if (a.Y != b.Y) {
      // Both ends on the bitmap: nothing to clip, and doubles place the edge as exactly.
      const bool down = a.Y < b.Y;
      const PointF& t = down ? a : b;
      const PointF& u = down ? b : a;
      Edges_.push_back({t.Y, u.Y, t.X, (u.X - t.X) / (u.Y - t.Y), Prims_, down ? 1 : -1});
    }
  }
  return true;
}

void AntialiasedCanvas::AddStroke(PointF from, PointF to) {
  if (!Finite(from) || !Finite(to)) return;
  ReleaseLone();
  // Extended precision: the difference of two finite doubles cannot overflow there.
  const long double dx = (long double)to.X - from.X;
  const long double dy = (long double)to.Y - from.Y;
  const long double length = std::hypot(dx, dy);
  if (length == 0) return;
  const long double nx = -dy / length / 2;
  const long double ny = dx / length / 2;
  const long double x[4] = {from.X + nx, to.X + nx, to.X - nx, from.X - nx};
  const long double y[4] = {from.Y + ny, to.Y + ny, to.Y - ny, from.Y - ny};
  for (int i = 0; i < 4; ++i) AddEdge(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
  NextPrim();
}

void AntialiasedCanvas::AddEdge(long double x0, long double y0, long double x1, long double y1) {
  const long double height = Target_->Height();
  if (y0 == y1) return;
  const std::int32_t dir = y0 < y1 ? 1 : -1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y1 <= 0 || y0 >= height) return;
  const std::size_t first = Edges_.size();
  // Clip to the rows [0, height], measuring from the end nearer to the cut: an end far away
  // then costs no precision.
  const auto xAt = [&](long double y) {
    const long double slope = (x1 - x0) / (y1 - y0);
    return y - y0 < y1 - y ? x0 + (y - y0) * slope : x1 - (y1 - y) * slope;
  };
  if (y0 < 0 || y1 > height) {
    const long double top = std::max(y0, 0.0L);
    const long double bottom = std::min(y1, height);
    const long double xTop = y0 < 0 ? xAt(top) : x0;
    const long double xBottom = y1 > height ? xAt(bottom) : x1;
    x0 = xTop, y0 = top, x1 = xBottom, y1 = bottom;
  }
  // Split where the edge leaves the columns [-1, width + 1]; the outer parts run along them.
  const long double left = -1;
  const long double right = (long double)Target_->Width() + 1;
  long double t[4] = {0, 1, 1, 1};
  long double x[4] = {x0, x1, x1, x1};
  int n = 1;
  for (long double side : {left, right}) {
    const long double cut = (side - x0) / (x1 - x0);
    if (cut > 0 && cut < 1) t[n] = cut, x[n++] = side;
  }
  if (n == 3 && t[1] > t[2]) std::swap(t[1], t[2]), std::swap(x[1], x[2]);
  t[n] = 1, x[n] = x1;
  for (int i = 0; i < n; ++i) {
    const long double ya = y0 + (y1 - y0) * t[i];
    const long double yb = i + 1 == n ? y1 : y0 + (y1 - y0) * t[i + 1];
    // A piece too flat for its y to change at this size crosses no sample row.
    if (!(ya < yb)) continue;
    // Which side a piece lies on is decided by its middle: a cut that rounds onto an end point
    // then moves by a fraction 2^-64 of the edge, not by the edge's whole width.
    const long double xm = x0 + (x1 - x0) * ((t[i] + t[i + 1]) / 2);
    long double xa = left, xb = left;
    if (xm > right) {
      xa = xb = right;
    } else if (xm >= left) {
      xa = std::clamp(x[i], left, right);
      xb = std::clamp(x[i + 1], left, right);
    }
    Edges_.push_back(
        {double(ya), double(yb), double(xa), double((xb - xa) / (yb - ya)), Prims_, dir});
  }
  // The pieces in the order of the polygon's direction, as chains are built from them.
  if (dir < 0) std::reverse(Edges_.begin() + std::ptrdiff_t(first), Edges_.end());
}

void AntialiasedCanvas::BuildChains() {
  const std::size_t begin = ChainedEdges_, end = Edges_.size();
  ChainedEdges_ = end;
  if (begin == end) return;
  // Whether edge k continues edge k - 1 of the same chain, in the order they were added.
  const auto continues = [&](std::size_t k, std::size_t prev) {
    const Edge& e = Edges_[k];
    const Edge& p = Edges_[prev];
    if (Sweep_ == Sweep::EveryRow || e.Dir != p.Dir) return false;
    return e.Dir > 0 ? e.Y0 == p.Y1 : e.Y1 == p.Y0;
  };
  // A polygon that starts inside a chain: its first edges are the end of its last chain.
  std::size_t head = begin + 1;
  while (head < end && continues(head, head - 1)) ++head;
  if (head < end && continues(begin, end - 1)) {
    std::rotate(Edges_.begin() + std::ptrdiff_t(begin), Edges_.begin() + std::ptrdiff_t(head),
                Edges_.end());
  }
  for (std::size_t i = begin; i < end;) {
    std::size_t k = i + 1;
    while (k < end && continues(k, k - 1)) ++k;
    // Chains are kept top-down; one running up the screen was added bottom-up.
    if (Edges_[i].Dir < 0) {
      std::reverse(Edges_.begin() + std::ptrdiff_t(i), Edges_.begin() + std::ptrdiff_t(k));
    }
    Chains_.push_back({Edges_[i].Y0, Edges_[k - 1].Y1, std::uint32_t(i), std::uint32_t(k - 1),
                       Edges_[i].Prim, Edges_[i].Dir});
    i = k;
  }
}

inline double AntialiasedCanvas::ChainX(const Crossing& c, std::uint32_t& cursor, double y) const {
  const std::uint32_t last = Chains_[c.Source].Last;
  std::uint32_t i = cursor;
  while (i < last && Edges_[i].Y1 <= y) ++i;
  cursor = i;
  const Edge& e = Edges_[i];
  return Clamp(e.X0 + (y - e.Y0) * e.Slope, -1, double(Target_->Width()) + 1);
}

double AntialiasedCanvas::CrossingX(Crossing& c, double y) const {
  if (c.Side == 0) return ChainX(c, c.Cursor, y);
  const Oval& o = Ovals_[c.Source];
  const double dy = y - o.Cy;
  if (!(std::abs(dy) < o.Ry)) {
    c.Dir = 0;
    return c.X;
  }
  // (Ry - dy)(Ry + dy) rather than Ry² - dy², which cancels near the top and bottom.
  const double half = std::sqrt((o.Ry - dy) * (o.Ry + dy)) * (o.Rx / o.Ry);
  c.Dir = -c.Side;
  return Clamp(o.Cx + c.Side * half, -1, double(Target_->Width()) + 1);
}

void AntialiasedCanvas::RowCrossings(double y, std::size_t fresh) {
  std::size_t kept = 0;
  double end = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < Crossings_.size(); ++i) {
    // Updated in place: a copy written back whole after a store to one field stalls the load.
    Crossing& c = Crossings_[i];
    const double bottom = c.Side == 0 ? Chains_[c.Source].Y1 : Ovals_[c.Source].Bottom;
    if (bottom <= y) continue;
    end = std::min(end, bottom);
    c.X = CrossingX(c, y);
    if (kept != i) Crossings_[kept] = c;
    ++kept;
  }
  Crossings_.resize(kept);
  ActiveEnd_ = end;
  const auto byX = [](const Crossing& a, const Crossing& b) { return a.X < b.X; };
  if (fresh > kInsertionSortLimit) {
    std::sort(Crossings_.begin(), Crossings_.end(), byX);
    return;
  }
  // Insertion sort while the order changes little; many edges swapping places between two
  // rows (a fan through one point) would make it quadratic, so std::sort takes over then.
  std::size_t budget = 4 * Crossings_.size() + 64;
  for (std::size_t i = 1; i < Crossings_.size(); ++i) {
    const Crossing c = Crossings_[i];
    std::size_t j = i;
    for (; j > 0 && c.X < Crossings_[j - 1].X && budget > 0; --j, --budget) {
      Crossings_[j] = Crossings_[j - 1];
    }
    Crossings_[j] = c;
    if (budget == 0) {
      std::sort(Crossings_.begin(), Crossings_.end(), byX);
      return;
    }
  }
}

int AntialiasedCanvas::RunEnd(std::int32_t j, int k, double end) const {
  if (NextChain_ < Chains_.size()) end = std::min(end, Chains_[NextChain_].Y0);
  if (NextOval_ < Ovals_.size()) end = std::min(end, Ovals_[NextOval_].Top);
  while (k + 1 < kRows && SampleY(j, k + 1) < end) ++k;
  return k;
}

void AntialiasedCanvas::Range(const Crossing& c, double yFirst, double yLast, double* lo,
                              double* hi) const {
  *lo = std::min(c.X, c.XLast);
  *hi = std::max(c.X, c.XLast);
  if (c.Side == 0) {
    const Chain& chain = Chains_[c.Source];
    for (std::uint32_t i = c.Cursor; i < chain.Last && Edges_[i].Y1 <= yLast; ++i) {
      const double x = Clamp(Edges_[i + 1].X0, -1, double(Target_->Width()) + 1);
      *lo = std::min(*lo, x);
      *hi = std::max(*hi, x);
    }
    return;
  }
  const Oval& o = Ovals_[c.Source];
  if (yFirst <= o.Cy && o.Cy <= yLast) {
    const double extreme = Clamp(o.Cx + c.Side * o.Rx, -1, double(Target_->Width()) + 1);
    *lo = std::min(*lo, extreme);
    *hi = std::max(*hi, extreme);
  }
}

bool AntialiasedCanvas::InOrder(const Crossing& a, const Crossing& b, double yLast) const {
  if (b.XLast < a.XLast) return false;
  // Between the vertices both chains are straight, so their order can only change at one. At
  // a vertex a chain may also jump (across an edge too flat to span a double's step in y):
  // the start of every edge is compared, which covers both ends of a jump.
  const double right = double(Target_->Width()) + 1;
  for (const Crossing* c : {&a, &b}) {
    const Crossing& other = c == &a ? b : a;
    const std::uint32_t last = Chains_[c->Source].Last;
    std::uint32_t cursor = other.Cursor;
    for (std::uint32_t i = c->Cursor; i < last && Edges_[i].Y1 <= yLast; ++i) {
      const Edge& next = Edges_[i + 1];
      const double x = Clamp(next.X0, -1, right);
      const double o = ChainX(other, cursor, next.Y0);
      if (c == &a ? o < x : x < o) return false;
    }
  }
  return true;
}

namespace {

// Radii and centres up to this size leave the distances below enough of their 53 bits to
// tell a meeting point within the margin; beyond it the crossings are compared by their x
// ranges only.
constexpr double kSolvable = 1e6;
// How near two boundaries may come, in pixels, before they count as meeting: above the
// rounding errors of the tests below, far below what coverage shows.
constexpr double kMeetMargin = 1e-6;

bool Solvable(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!(std::abs(v[i]) <= kSolvable)) return false;
  }
  return true;
}

// True when the segment from (x0, y0) to (x1, y1) does not come near the ellipse, as far as
// can be told.
bool SegmentMissesOval(double x0, double y0, double x1, double y1, double cx, double cy, double rx,
                       double ry) {
  const double sizes[] = {rx, ry, cx, cy};
  if (!Solvable(sizes, 4)) return false;
  // With x divided by rx / ry the ellipse is a circle; the segment misses it when its nearest
  // point lies outside.
  const double q = rx / ry;
  const double ax = (x0 - cx) / q, ay = y0 - cy, bx = (x1 - cx) / q, by = y1 - cy;
  const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
  const double nx = ax + t * dx, ny = ay + t * dy;
  const double reach = ry + kMeetMargin;
  return nx * nx + ny * ny > reach * reach;
}

}  // namespace

bool AntialiasedCanvas::OvalsApart(const Oval& a, const Oval& b, double y0, double y1) const {
  const double sizes[] = {a.Rx, a.Ry, a.Cx, a.Cy, b.Rx, b.Ry, b.Cx, b.Cy};
  if (!Solvable(sizes, 8)) return false;
  // Ellipses of one shape become circles when x is divided by Rx / Ry.
  const double q = a.Rx / a.Ry;
  if (q != b.Rx / b.Ry) return false;
  const double dx = (b.Cx - a.Cx) / q, dy = b.Cy - a.Cy;
  const double d2 = dx * dx + dy * dy;
  const double r1 = a.Ry, r2 = b.Ry;
  if (d2 > (r1 + r2) * (r1 + r2) || d2 < (r1 - r2) * (r1 - r2)) return true;
  if (d2 == 0) return false;
  // The circles meet at the foot of their common chord, ± h along it.
  const double d = std::sqrt(d2);
  const double along = (r1 * r1 - r2 * r2 + d2) / (2 * d);
  const double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
  const double footY = a.Cy + along * dy / d;
  // The chord's ends carry an error of some 1e-8 of the radius where the circles nearly touch.
  const double margin = kMeetMargin + 1e-7 * std::max(r1, r2);
  const double lo = y0 - margin, hi = y1 + margin;
  const auto in = [&](double y) { return y >= lo && y <= hi; };
  return !in(footY - h * dx / d) && !in(footY + h * dx / d);
}

bool AntialiasedCanvas::Apart(const Crossing& a, const Crossing& b, double yFirst,
                              double yLast) const {
  if (a.Side != 0 && b.Side != 0) {
    // The two sides of one ellipse never cross.
    if (a.Source == b.Source) return true;
    return OvalsApart(Ovals_[a.Source], Ovals_[b.Source], yFirst, yLast);
  }
  const Crossing& chain = a.Side == 0 ? a : b;
  const Oval& o = Ovals_[(a.Side == 0 ? b : a).Source];
  // The chain as the samples see it: straight between its vertices, where it may also jump
  // across (an edge too flat to span a double's step in y).
  const std::uint32_t last = Chains_[chain.Source].Last;
  double x = chain.X, y = yFirst;
  for (std::uint32_t i = chain.Cursor; i < last && Edges_[i].Y1 <= yLast; ++i) {
    const double vy = Edges_[i].Y1;
    const double vx = Clamp(Edges_[i + 1].X0, -1, double(Target_->Width()) + 1);
    if (!SegmentMissesOval(x, y, vx, vy, o.Cx, o.Cy, o.Rx, o.Ry)) return false;
    x = vx, y = vy;
  }
  return SegmentMissesOval(x, y, chain.XLast, yLast, o.Cx, o.Cy, o.Rx, o.Ry);
}

double AntialiasedCanvas::Coherent(double yFirst, double yLast) {
  const double unknown = -std::numeric_limits<double>::infinity();
  for (Crossing& c : Crossings_) {
    const std::int32_t dir = c.Dir;
    const std::uint32_t cursor = c.Cursor;
    c.XLast = CrossingX(c, yLast);
    const bool same = c.Dir == dir;
    c.Dir = dir, c.Cursor = cursor;
    if (!same || dir == 0) return unknown;
    Range(c, yFirst, yLast, &c.Lo, &c.Hi);
  }
  // Neighbours whose x ranges over the run do not overlap keep their order. Otherwise two
  // chains are compared at their vertices, between which both are straight; an ellipse's side
  // is curved and may cross a chain twice, so it must keep clear.
  for (std::size_t i = 1; i < Crossings_.size(); ++i) {
    const Crossing& a = Crossings_[i - 1];
    const Crossing& b = Crossings_[i];
    if (a.Hi <= b.Lo) continue;
    if (a.Side != 0 || b.Side != 0) {
      // The sides are clamped to the columns -1..Width+1: equal there, they may lie either way.
      if (a.X < b.X && Apart(a, b, yFirst, yLast)) continue;
      return unknown;
    }
    const bool straight = Edges_[a.Cursor].Y1 > yLast && Edges_[b.Cursor].Y1 > yLast;
    if (!straight) {
      if (InOrder(a, b, yLast)) continue;
      return unknown;
    }
    if (!(b.XLast < a.XLast)) continue;
    // Two straight edges: they meet where the gap between them closes.
    const double gap = b.X - a.X, closing = gap - (b.XLast - a.XLast);
    return yFirst + (yLast - yFirst) * (gap / closing);
  }
  return yLast;
}

void AntialiasedCanvas::SweepRow() {
  // Each primitive keeps its own winding number; a span of the figure is where at least one
  // primitive's is nonzero. Every primitive's crossings of a row sum to zero, so the numbers
  // are back at zero after the row.
  std::int32_t inside = 0;
  double start = 0;
  for (const Crossing& c : Crossings_) {
    std::int32_t& w = Winding_[std::size_t(c.Prim)];
    const bool was = w != 0;
    w += c.Dir;
    if (was == (w != 0)) continue;
    if (!was) {
      if (inside++ == 0) start = c.X;
    } else if (--inside == 0) {
      AddSpan(start, c.X);
    }
  }
  for (const Crossing& c : Crossings_) Winding_[std::size_t(c.Prim)] = 0;
}

void AntialiasedCanvas::SweepRun(std::int32_t j, int k0, int k1) {
  std::int32_t inside = 0;
  for (const Crossing& c : Crossings_) {
    std::int32_t& w = Winding_[std::size_t(c.Prim)];
    const bool was = w != 0;
    w += c.Dir;
    if (was == (w != 0)) continue;
    if (!was) {
      if (inside++ == 0) AddRunPoints(c, 1, j, k0, k1);
    } else if (--inside == 0) {
      AddRunPoints(c, -1, j, k0, k1);
    }
  }
  for (const Crossing& c : Crossings_) Winding_[std::size_t(c.Prim)] = 0;
}

void AntialiasedCanvas::AddPoint(float sign, double x) {
  x = Clamp(x, 0, Target_->Width());
  const auto i = std::int32_t(x);
  Area_[std::size_t(i)] += sign * kRowWeight * float(i + 1 - x);
  Cover_[std::size_t(i) + 1] += sign * kRowWeight;
  MinCell_ = std::min(MinCell_, i);
  MaxCell_ = std::max(MaxCell_, i);
}

void AntialiasedCanvas::AddRunPoints(const Crossing& c, float sign, std::int32_t j, int k0,
                                     int k1) {
  if (c.Side != 0) {
    AddPoint(sign, c.X);
    Crossing o = c;
    for (int k = k0 + 1; k < k1; ++k) AddPoint(sign, CrossingX(o, SampleY(j, k)));
    AddPoint(sign, c.XLast);
    return;
  }
  const double width = Target_->Width();
  std::uint32_t cursor = c.Cursor;
  for (int k = k0; k <= k1;) {
    // The sample rows k..m that meet one edge of the chain.
    const double x0 = ChainX(c, cursor, SampleY(j, k));
    const double bottom = Edges_[cursor].Y1;
    int m = k;
    while (m < k1 && SampleY(j, m + 1) < bottom) ++m;
    std::uint32_t at = cursor;
    const double x1 = m == k ? x0 : ChainX(c, at, SampleY(j, m));
    if (x0 >= 0 && x0 <= width && x1 >= 0 && x1 <= width) {
      AddLinePoints(sign, x0, m == k ? 0 : (x1 - x0) / (m - k), m - k + 1);
    } else {
      for (int q = k; q <= m; ++q) AddPoint(sign, ChainX(c, cursor, SampleY(j, q)));
    }
    k = m + 1;
  }
}

void AntialiasedCanvas::AddLinePoints(float sign, double x0, double step, int n) {
  for (int q = 0; q < n;) {
    const double x = x0 + q * step;
    const auto i = std::int32_t(x);
    // The samples from q on that stay in cell i: x0 + q' step < i + 1 going right, >= i going
    // left.
    // (All of them when the last one is in cell i too.)
    double stay = n;
    if (std::int32_t(x0 + (n - 1) * step) != i) {
      if (step > 0) stay = std::floor((i + 1 - x0) / step) + 1;
      if (step < 0) stay = std::floor((x0 - i) / -step) + 1;
    }
    const int next = int(std::clamp(stay, double(q + 1), double(n)));
    const int count = next - q;
    const double sum = count * x + step * (count * (count - 1) / 2);
    Area_[std::size_t(i)] += sign * kRowWeight * float(count * (i + 1) - sum);
    Cover_[std::size_t(i) + 1] += sign * kRowWeight * float(count);
    MinCell_ = std::min(MinCell_, i);
    MaxCell_ = std::max(MaxCell_, i);
    q = next;
  }
}

void AntialiasedCanvas::AddSpan(double a, double b) {
  const double width = Target_->Width();
  a = std::max(a, 0.0);
  b = std::min(b, width);
  if (!(a < b)) return;
  const auto ia = std::int32_t(a);
  const auto ib = std::int32_t(b);
  Area_[std::size_t(ia)] += kRowWeight * float(ia + 1 - a);
  Cover_[std::size_t(ia) + 1] += kRowWeight;
  Area_[std::size_t(ib)] -= kRowWeight * float(ib + 1 - b);
  Cover_[std::size_t(ib) + 1] -= kRowWeight;
  MinCell_ = std::min(MinCell_, ia);
  MaxCell_ = std::max(MaxCell_, ib);
}

void AntialiasedCanvas::PaintRow(std::int32_t y, std::uint32_t pixel) {
  if (MinCell_ > MaxCell_) return;
  std::uint32_t* row = Target_->Row(y);
  const std::int32_t last = std::min(MaxCell_, Target_->Width() - 1);
  float* area = Area_.data();
  float* cover = Cover_.data();
  float run = 0;
  // The cells are emptied as they are read, for the next row.
  for (std::int32_t c = MinCell_; c <= last; ++c) {
    run += cover[c];
    const float a = std::clamp(run + area[c], 0.0f, 1.0f);
    cover[c] = area[c] = 0;
    const auto alpha = std::uint32_t(a * 255 + 0.5f);
    if (alpha == 255) {
      row[c] = pixel;
    } else if (alpha != 0) {
      row[c] = detail::Blend(pixel, row[c], alpha);
    }
  }
  for (std::int32_t c = last + 1; c <= MaxCell_ + 1; ++c) cover[c] = area[c] = 0;
  MinCell_ = Target_->Width();
  MaxCell_ = -1;
}

int AntialiasedCanvas::ChainPieces(std::uint32_t chain, std::uint32_t& cursor, std::int32_t j,
                                   Piece* out) const {
  const std::uint32_t last = Chains_[chain].Last;
  int n = 0;
  for (int k = 0; k < kRows;) {
    const double y = SampleY(j, k);
    while (cursor < last && Edges_[cursor].Y1 <= y) ++cursor;
    const Edge& e = Edges_[cursor];
    // The last sample row above the edge's end: y_m = j + (m + 1/2) / 16 < Y1, solved and then
    // checked, as the rounding of the solution may be one row off.
    const double solved = std::ceil((e.Y1 - j) * kRows - 0.5) - 1;
    int m = int(std::clamp(solved, double(k), double(kRows - 1)));
    while (m + 1 < kRows && SampleY(j, m + 1) < e.Y1) ++m;
    while (m > k && !(SampleY(j, m) < e.Y1)) --m;
    out[n++] = {k, m, e.X0 + (y - e.Y0) * e.Slope, e.X0 + (SampleY(j, m) - e.Y0) * e.Slope};
    k = m + 1;
  }
  return n;
}

double AntialiasedCanvas::PieceX(const Piece* pieces, int k) {
  while (pieces->K1 < k) ++pieces;
  const Piece& p = *pieces;
  return p.K1 == p.K0 ? p.X0 : p.X0 + (p.X1 - p.X0) * (k - p.K0) / (p.K1 - p.K0);
}

bool AntialiasedCanvas::PolygonRow(std::int32_t j) {
  const double yFirst = SampleY(j, 0), yLast = SampleY(j, kRows - 1);
  SpanPrim* polygon = nullptr;
  for (std::uint32_t n = 0; n < ActiveCount_; ++n) {
    const std::uint32_t i = Active_[n];
    if (SpanPrims_[i].B == NoChain) continue;
    if (polygon != nullptr) return false;
    polygon = &SpanPrims_[i];
  }
  if (polygon == nullptr) return false;
  SpanPrim& p = *polygon;
  if (!(p.Top <= yFirst && yLast < p.Bottom)) return false;
  // The cursors move on only if the row is added here: PrimSpans() starts from them otherwise.
  std::uint32_t cursorA = p.CursorA, cursorB = p.CursorB;
  Piece a[kRows], b[kRows];
  const int na = ChainPieces(p.A, cursorA, j, a);
  const int nb = ChainPieces(p.B, cursorB, j, b);
  // The x range of each chain over the row, false if it leaves the bitmap.
  const double width = Target_->Width();
  const auto range = [&](const Piece* ps, int n, double& lo, double& hi) {
    lo = hi = ps[0].X0;
    for (int i = 0; i < n; ++i) {
      lo = std::min(lo, std::min(ps[i].X0, ps[i].X1));
      hi = std::max(hi, std::max(ps[i].X0, ps[i].X1));
    }
    return lo >= 0 && hi <= width;
  };
  double loA, hiA, loB, hiB;
  if (!range(a, na, loA, hiA) || !range(b, nb, loB, hiB)) return false;
  // Both chains are straight between the ends of their pieces, so keeping their order there
  // keeps it on every sample row; chains whose ranges do not overlap keep it anyway.
  const bool aLeft = hiA <= loB || (!(hiB <= loA) && a[0].X0 <= b[0].X0);
  const auto ordered = [&](const Piece* ps, int n, const Piece* other, bool psLeft) {
    for (int i = 0; i < n; ++i) {
      for (const int k : {ps[i].K0, ps[i].K1}) {
        const double x = k == ps[i].K0 ? ps[i].X0 : ps[i].X1, o = PieceX(other, k);
        if (psLeft ? o < x : x < o) return false;
      }
    }
    return true;
  };
  if (!(hiA <= loB || hiB <= loA) && (!ordered(a, na, b, aLeft) || !ordered(b, nb, a, !aLeft))) {
    return false;
  }
  // Ellipses that lie inside the polygon's spans on every sample row add nothing to them; a
  // side that one of them passes is taken sample by sample.
  const double left = aLeft ? hiA : hiB, right = aLeft ? loB : loA;
  bool leftOut = false, rightOut = false;
  PassingCount_ = 0;
  for (std::uint32_t n = 0; n < ActiveCount_; ++n) {
    const SpanPrim& o = SpanPrims_[Active_[n]];
    if (o.B == NoChain && OvalPasses(o, j, left, right, leftOut, rightOut)) {
      Passing_[PassingCount_++] = o.A;
    }
  }
  const Piece* lefts = aLeft ? a : b;
  const Piece* rights = aLeft ? b : a;
  if ((leftOut || rightOut) && !JoinOvals(j, lefts, rights)) return false;
  const auto add = [&](const Piece* ps, int n, float sign) {
    for (int i = 0; i < n; ++i) {
      const int count = ps[i].K1 - ps[i].K0 + 1;
      const double step = count == 1 ? 0 : (ps[i].X1 - ps[i].X0) / (count - 1);
      AddLinePoints(sign, ps[i].X0, step, count);
    }
  };
  if (leftOut) {
    AddPoints(1, Lefts_, kRows);
  } else {
    add(lefts, aLeft ? na : nb, 1);
  }
  if (rightOut) {
    AddPoints(-1, Rights_, kRows);
  } else {
    add(rights, aLeft ? nb : na, -1);
  }
  p.CursorA = cursorA, p.CursorB = cursorB;
  return true;
}

bool AntialiasedCanvas::OvalPasses(const SpanPrim& p, std::int32_t j, double left, double right,
                                   bool& leftOut, bool& rightOut) const {
  const Oval& o = Ovals_[p.A];
  // The widest the ellipse can be on the row: at the y nearest its centre.
  const double dy = std::clamp(o.Cy, SampleY(j, 0), SampleY(j, kRows - 1)) - o.Cy;
  if (!(std::abs(dy) < o.Ry)) return false;
  const double half = std::sqrt((o.Ry - dy) * (o.Ry + dy)) * (o.Rx / o.Ry);
  const bool passesLeft = !(left <= o.Cx - half), passesRight = !(o.Cx + half <= right);
  leftOut = leftOut || passesLeft;
  rightOut = rightOut || passesRight;
  return passesLeft || passesRight;
}

bool AntialiasedCanvas::JoinOvals(std::int32_t j, const Piece* lefts, const Piece* rights) {
  // The polygon's span on each sample row, along the pieces as AddLinePoints() has them.
  const auto along = [](const Piece* ps, double* xs) {
    for (int k = 0; k < kRows; ++ps) {
      const double step = ps->K1 == ps->K0 ? 0 : (ps->X1 - ps->X0) / (ps->K1 - ps->K0);
      for (; k <= ps->K1; ++k) xs[k] = ps->X0 + (k - ps->K0) * step;
    }
  };
  along(lefts, Lefts_);
  along(rights, Rights_);
  for (std::uint32_t n = 0; n < PassingCount_; ++n) {
    const Oval& o = Ovals_[Passing_[n]];
    const double q = o.Rx / o.Ry;
    for (int k = 0; k < kRows; ++k) {
      const double dy = SampleY(j, k) - o.Cy;
      // (Ry - dy)(Ry + dy) rather than Ry² - dy², which cancels near the top and bottom.
      const double h = (o.Ry - dy) * (o.Ry + dy);
      if (!(h > 0)) continue;
      const double half = std::sqrt(h) * q;
      const double l = o.Cx - half, r = o.Cx + half;
      if (!(l < r)) continue;
      // An ellipse apart from the union so far would make a second span.
      if (r < Lefts_[k] || Rights_[k] < l) return false;
      Lefts_[k] = std::min(Lefts_[k], l);
      Rights_[k] = std::max(Rights_[k], r);
    }
  }
  const double width = Target_->Width();
  for (int k = 0; k < kRows; ++k) {
    Lefts_[k] = std::clamp(Lefts_[k], 0.0, width);
    Rights_[k] = std::clamp(Rights_[k], 0.0, width);
  }
  return true;
}

bool AntialiasedCanvas::CollectSpanPrims() {
  SpanCount_ = 0;
  // BuildChains() adds each primitive's chains together, in the order of the primitives.
  for (std::size_t i = 0; i < Chains_.size(); i += 2) {
    const Chain& a = Chains_[i];
    if (i + 1 == Chains_.size() || SpanCount_ == MaxSpanPrims) return false;
    const Chain& b = Chains_[i + 1];
    if (b.Prim != a.Prim || (i + 2 < Chains_.size() && Chains_[i + 2].Prim == a.Prim)) {
      return false;
    }
    // Both chains of a closed polygon with two run from its top vertex to its bottom one.
    if (a.Y0 != b.Y0 || a.Y1 != b.Y1 || a.Dir == b.Dir) return false;
    SpanPrims_[SpanCount_++] = {a.Y0,    a.Y1,   std::uint32_t(i), std::uint32_t(i + 1),
                                a.First, b.First};
  }
  for (std::size_t i = 0; i < Ovals_.size(); ++i) {
    if (SpanCount_ == MaxSpanPrims) return false;
    SpanPrims_[SpanCount_++] = {Ovals_[i].Top, Ovals_[i].Bottom, std::uint32_t(i), NoChain, 0, 0};
  }
  return true;
}

void AntialiasedCanvas::PrimSpans(SpanPrim& p, std::int32_t j, double* l, double* r) const {
  const double right = double(Target_->Width()) + 1;
  // The sample rows k0..k1 in the primitive's range Top <= y < Bottom.
  int k0 = 0, k1 = kRows - 1;
  if (SampleY(j, 0) < p.Top || !(SampleY(j, kRows - 1) < p.Bottom)) {
    while (k0 < kRows && SampleY(j, k0) < p.Top) ++k0;
    while (k1 >= k0 && !(SampleY(j, k1) < p.Bottom)) --k1;
  }
  for (int k = 0; k < k0; ++k) l[k] = r[k] = 0;
  for (int k = k1 + 1; k < kRows; ++k) l[k] = r[k] = 0;
  // Clamped to the columns -1..Width+1 without branches; NaN gives -1.
  const auto clamp = [right](double x) { return std::min(std::max(-1.0, x), right); };
  if (p.B == NoChain) {
    const Oval& o = Ovals_[p.A];
    const double q = o.Rx / o.Ry;
    for (int k = k0; k <= k1; ++k) {
      const double dy = SampleY(j, k) - o.Cy;
      // (Ry - dy)(Ry + dy) rather than Ry² - dy², which cancels near the top and bottom.
      // Off the ellipse (or NaN) the width is 0 and the span [Cx, Cx) empty.
      const double half = std::sqrt(std::max(0.0, (o.Ry - dy) * (o.Ry + dy))) * q;
      l[k] = clamp(o.Cx - half);
      r[k] = clamp(o.Cx + half);
    }
    return;
  }
  std::uint32_t& ca = p.CursorA;
  std::uint32_t& cb = p.CursorB;
  const std::uint32_t lastA = Chains_[p.A].Last, lastB = Chains_[p.B].Last;
  for (int k = k0; k <= k1; ++k) {
    const double y = SampleY(j, k);
    while (ca < lastA && Edges_[ca].Y1 <= y) ++ca;
    while (cb < lastB && Edges_[cb].Y1 <= y) ++cb;
    const Edge& ea = Edges_[ca];
    const Edge& eb = Edges_[cb];
    const double xa = clamp(ea.X0 + (y - ea.Y0) * ea.Slope);
    const double xb = clamp(eb.X0 + (y - eb.Y0) * eb.Slope);
    l[k] = std::min(xa, xb);
    r[k] = std::max(xa, xb);
  }
}

void AntialiasedCanvas::AddUnion() {
  // Few spans, mostly in the order of the primitives' x: insertion sort by L.
  for (std::uint32_t i = 1; i < SpanCountK_; ++i) {
    const Span s = Spans_[i];
    std::uint32_t j = i;
    for (; j > 0 && s.L < Spans_[j - 1].L; --j) Spans_[j] = Spans_[j - 1];
    Spans_[j] = s;
  }
  Span run = Spans_[0];
  for (std::uint32_t i = 1; i < SpanCountK_; ++i) {
    if (Spans_[i].L <= run.R) {
      run.R = std::max(run.R, Spans_[i].R);
    } else {
      KeepSpan(run);
      run = Spans_[i];
    }
  }
  KeepSpan(run);
}

inline void AntialiasedCanvas::KeepSpan(Span s) {
  const double a = std::max(s.L, 0.0), b = std::min(s.R, double(Target_->Width()));
  if (!(a < b)) return;
  Lefts_[Kept_] = a;
  Rights_[Kept_++] = b;
}

void AntialiasedCanvas::AddPoints(float sign, const double* xs, std::size_t n) {
  if (n == 0) return;
  // Neighbouring sample rows mostly meet an edge in one cell: their parts are summed there
  // before the cell is touched.
  std::int32_t cell = std::int32_t(xs[0]);
  double sum = 0;
  int count = 0;
  const auto flush = [&] {
    Area_[std::size_t(cell)] += sign * kRowWeight * float(sum);
    Cover_[std::size_t(cell) + 1] += sign * kRowWeight * float(count);
    MinCell_ = std::min(MinCell_, cell);
    MaxCell_ = std::max(MaxCell_, cell);
  };
  for (std::size_t q = 0; q < n; ++q) {
    const double x = xs[q];
    const auto i = std::int32_t(x);
    if (i != cell) {
      flush();
      cell = i, sum = 0, count = 0;
    }
    sum += i + 1 - x;
    ++count;
  }
  flush();
}

void AntialiasedCanvas::RasteriseSpans(std::uint32_t pixel, std::int32_t firstRow,
                                       std::int32_t endRow) {
  for (std::int32_t j = firstRow; j < endRow; ++j) {
    const double yFirst = SampleY(j, 0), yLast = SampleY(j, kRows - 1);
    ActiveCount_ = 0;
    for (std::uint32_t i = 0; i < SpanCount_; ++i) {
      if (SpanPrims_[i].Top <= yLast && yFirst < SpanPrims_[i].Bottom) Active_[ActiveCount_++] = i;
    }
    if (ActiveCount_ == 0) continue;
    if (PolygonRow(j)) {
      PaintRow(j, pixel);
      continue;
    }
    for (std::uint32_t i = 0; i < ActiveCount_; ++i) {
      double* l = RowSpans_ + 2 * kRows * i;
      PrimSpans(SpanPrims_[Active_[i]], j, l, l + kRows);
    }
    Kept_ = 0;
    for (int k = 0; k < kRows; ++k) {
      const Span a{RowSpans_[k], RowSpans_[kRows + k]};
      if (ActiveCount_ == 1) {
        KeepSpan(a);
        continue;
      }
      if (ActiveCount_ == 2) {
        // Two spans, the common case at a joint, are joined without sorting.
        const Span b{RowSpans_[2 * kRows + k], RowSpans_[3 * kRows + k]};
        if (a.L < a.R && b.L < b.R && b.L <= a.R && a.L <= b.R) {
          KeepSpan({std::min(a.L, b.L), std::max(a.R, b.R)});
        } else {
          KeepSpan(a);
          KeepSpan(b);
        }
        continue;
      }
      SpanCountK_ = 0;
      for (std::uint32_t i = 0; i < ActiveCount_; ++i) {
        const Span s{RowSpans_[2 * kRows * i + k], RowSpans_[2 * kRows * i + kRows + k]};
        if (s.L < s.R) Spans_[SpanCountK_++] = s;
      }
      if (SpanCountK_ > 0) AddUnion();
    }
    AddPoints(1, Lefts_, Kept_);
    AddPoints(-1, Rights_, Kept_);
    PaintRow(j, pixel);
  }
}

void AntialiasedCanvas::Flush(Color color, bool paint) {
  if (paint && Prims_ > 0 && !Target_->Empty()) Rasterise(ToPixel(color));
  Edges_.clear();
  Chains_.clear();
  ChainedEdges_ = 0;
  Ovals_.clear();
#ifndef ENGRAVING_COMPACT
  LoneKept_ = false;
#endif
  Prims_ = 0;
}

void AntialiasedCanvas::Rasterise(std::uint32_t pixel) {
#ifndef ENGRAVING_COMPACT
  // A lone polygon of more chains than the grid's sums allow is swept as any other figure.
  if (LoneKept_) {
    if (RasteriseCells(pixel)) return;
    ReleaseLone();
  }
#endif
  const std::int32_t width = Target_->Width();
  double top = Target_->Height();
  double bottom = 0;
  for (const Chain& c : Chains_) top = std::min(top, c.Y0), bottom = std::max(bottom, c.Y1);
  for (const Oval& o : Ovals_) top = std::min(top, o.Top), bottom = std::max(bottom, o.Bottom);
  if (!(top < bottom)) return;
  if (Area_.size() < std::size_t(width) + 2) {
    Area_.assign(std::size_t(width) + 2, 0.0f);
    Cover_.assign(std::size_t(width) + 2, 0.0f);
  }
  MinCell_ = width;
  MaxCell_ = -1;
  const auto firstRow = std::max(0, std::int32_t(std::floor(top)));
  const auto endRow = std::min(Target_->Height(), std::int32_t(std::ceil(bottom)));
  if (firstRow >= endRow) return;
  const auto byTop = [](const Chain& a, const Chain& b) { return a.Y0 < b.Y0; };
  if ((Sweep_ == Sweep::Spans || Sweep_ == Sweep::Cells) && CollectSpanPrims()) {
    RasteriseSpans(pixel, firstRow, endRow);
    return;
  }
  std::sort(Chains_.begin(), Chains_.end(), byTop);
  std::sort(Ovals_.begin(), Ovals_.end(),
            [](const Oval& a, const Oval& b) { return a.Top < b.Top; });
  if (Winding_.size() < std::size_t(Prims_)) Winding_.resize(std::size_t(Prims_), 0);
  Crossings_.clear();
  NextChain_ = 0;
  NextOval_ = 0;
  for (std::int32_t j = firstRow; j < endRow; ++j) {
    int retry = 0;
    for (int k = 0; k < kRows;) {
      const double y = SampleY(j, k);
      const std::size_t before = Crossings_.size();
      for (; NextChain_ < Chains_.size() && Chains_[NextChain_].Y0 <= y; ++NextChain_) {
        const Chain& c = Chains_[NextChain_];
        Crossings_.push_back({0, 0, 0, 0, c.Prim, c.Dir, std::uint32_t(NextChain_), 0, c.First});
      }
      for (; NextOval_ < Ovals_.size() && Ovals_[NextOval_].Top <= y; ++NextOval_) {
        const Oval& o = Ovals_[NextOval_];
        Crossings_.push_back({o.Cx, o.Cx, o.Cx, o.Cx, o.Prim, 0, std::uint32_t(NextOval_), -1, 0});
        Crossings_.push_back({o.Cx, o.Cx, o.Cx, o.Cx, o.Prim, 0, std::uint32_t(NextOval_), 1, 0});
      }
      RowCrossings(y, Crossings_.size() - before);
      int last = Sweep_ != Sweep::EveryRow && k >= retry ? RunEnd(j, k, ActiveEnd_) : k;
      if (last > k) {
        // Where two edges meet, the run that ends before them may still keep its order; where
        // it is not known why the order breaks, a few rows are swept alone before the next try.
        double bound = Coherent(y, SampleY(j, last));
        if (bound < SampleY(j, last)) {
          int shorter = k;
          while (shorter + 1 < last && SampleY(j, shorter + 1) < bound) ++shorter;
          if (shorter > k && Coherent(y, SampleY(j, shorter)) >= SampleY(j, shorter)) {
            last = shorter;
          } else {
            last = k;
            retry = k + kRetryRows;
          }
        }
      }
      if (last > k) {
        SweepRun(j, k, last);
        k = last + 1;
      } else {
        SweepRow();
        ++k;
      }
    }
    PaintRow(j, pixel);
  }
}

}  // namespace canvas
