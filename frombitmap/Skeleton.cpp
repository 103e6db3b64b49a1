#include "frombitmap/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

namespace engraving::frombitmap {

namespace {

namespace bp = boost::polygon;

using Diagram = bp::voronoi_diagram<double>;

struct Site {
  bool IsPoint = false;
  Point P;     // the point, or the segment's start
  Point A, B;  // the segment (for a point: the segment it ends)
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

bool BuildOnce(const std::vector<IRing>& rings, double angle, SkeletonGraph& out) {
  out = SkeletonGraph{};
  // Rotate about the centre of the bounding box, in integer units.
  double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
  for (const IRing& r : rings)
    for (const IPoint& p : r) {
      minX = std::min(minX, double(p.X));
      maxX = std::max(maxX, double(p.X));
      minY = std::min(minY, double(p.Y));
      maxY = std::max(maxY, double(p.Y));
    }
  const double cx = std::round((minX + maxX) / 2), cy = std::round((minY + maxY) / 2);
  const double c = std::cos(angle), s = std::sin(angle);
  std::vector<IRing> turned = rings;
  if (angle != 0) {
    for (IRing& r : turned) {
      IRing kept;
      for (IPoint& p : r) {
        const double dx = p.X - cx, dy = p.Y - cy;
        const IPoint q{std::int32_t(std::llround(cx + c * dx - s * dy)),
                       std::int32_t(std::llround(cy + s * dx + c * dy))};
        if (kept.empty() || !(kept.back() == q)) kept.push_back(q);
      }
      while (kept.size() > 1 && kept.front() == kept.back()) kept.pop_back();
      r = std::move(kept);
    }
    if (!IsSimpleSet(turned)) return false;
  }
  // Back from the rotated integer frame to model units.
  auto toModel = [&](Point q) {
    const double dx = q.X - cx, dy = q.Y - cy;
    return Point{(cx + c * dx + s * dy) / Scale, (cy - s * dx + c * dy) / Scale};
  };

  std::vector<bp::segment_data<int>> segments;
  std::vector<Site> segSite, startSite, endSite;
  for (const IRing& r : turned) {
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i) {
      const IPoint a = r[i], b = r[(i + 1) % n], next = r[(i + 2) % n], prev = r[(i + n - 1) % n];
      segments.emplace_back(bp::point_data<int>(a.X, a.Y), bp::point_data<int>(b.X, b.Y));
      Site seg{false, ToPoint(a), ToPoint(a), ToPoint(b), false};
      segSite.push_back(seg);
      Site start = seg, end = seg;
      start.IsPoint = end.IsPoint = true;
      start.P = ToPoint(a);
      end.P = ToPoint(b);
      start.Reflex = Cross(ToPoint(a) - ToPoint(prev), ToPoint(b) - ToPoint(a)) < 0;
      end.Reflex = Cross(ToPoint(b) - ToPoint(a), ToPoint(next) - ToPoint(b)) < 0;
      startSite.push_back(start);
      endSite.push_back(end);
    }
  }
  Diagram vd;
  bp::construct_voronoi(segments.begin(), segments.end(), &vd);

  auto siteOf = [&](const Diagram::cell_type& cell) -> const Site& {
    const std::size_t i = cell.source_index();
    switch (cell.source_category()) {
      case bp::SOURCE_CATEGORY_SEGMENT_START_POINT: return startSite[i];
      case bp::SOURCE_CATEGORY_SEGMENT_END_POINT: return endSite[i];
      default: return segSite[i];
    }
  };
  auto vertexPos = [](const Diagram::vertex_type& v) { return Point{v.x(), v.y()}; };
  // Whether a finite primary edge lies inside the shape, judged from one of its cells.
  auto insideFrom = [&](const Diagram::edge_type& e) {
    const Point m = 0.5 * (vertexPos(*e.vertex0()) + vertexPos(*e.vertex1()));
    const Site& site = siteOf(*e.cell());
    if (site.IsPoint) return site.Reflex;
    return Cross(site.B - site.A, m - site.A) > 0;
  };

  constexpr double Spread = 0.05 * Scale;  // sites of one vertex may disagree by 1/20 pixel
  std::vector<int> nodeOf(vd.vertices().size(), -1);
  const Diagram::vertex_type* firstVertex = vd.vertices().empty() ? nullptr : &vd.vertices()[0];
  auto nodeFor = [&](const Diagram::vertex_type& v) -> int {
    int& node = nodeOf[std::size_t(&v - firstVertex)];
    if (node >= 0) return node;
    double lo = std::numeric_limits<double>::max(), hi = 0;
    const Diagram::edge_type* e = v.incident_edge();
    do {
      const double d = SiteDistance(siteOf(*e->cell()), vertexPos(v));
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      e = e->rot_next();
    } while (e != v.incident_edge());
    if (!(hi - lo <= Spread) || !std::isfinite(v.x()) || !std::isfinite(v.y())) return -1;
    const Point m = toModel(vertexPos(v));
    node = out.AddNode({m.X, m.Y, lo / Scale});
    return node;
  };

  for (const Diagram::edge_type& e : vd.edges()) {
    if (!e.is_primary() || e.twin() < &e) continue;
    if (e.vertex0() == nullptr || e.vertex1() == nullptr) continue;
    const bool inside = insideFrom(e);
    if (inside != insideFrom(*e.twin())) return false;
    if (!inside) continue;
    const int a = nodeFor(*e.vertex0()), b = nodeFor(*e.vertex1());
    if (a < 0 || b < 0) return false;
    const Point p0 = vertexPos(*e.vertex0()), p2 = vertexPos(*e.vertex1());
    const Site& s1 = siteOf(*e.cell());
    const Site& s2 = siteOf(*e.twin()->cell());
    SkeletonGraph::Edge edge;
    edge.A = a;
    edge.B = b;
    auto push = [&](Point q, double r) {
      const Point m = toModel(q);
      edge.Samples.push_back({m.X, m.Y, r / Scale});
    };
    if (e.is_curved()) {
      // A parabola with focus at the point site and directrix along the segment site: the
      // quadratic Bezier through its ends whose control point is where their tangents meet.
      const Site& focus = s1.IsPoint ? s1 : s2;
      const Site& line = s1.IsPoint ? s2 : s1;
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
      const double arc = Length(p1 - p0) + Length(p2 - p1);
      const int steps = std::max(1, int(std::ceil(arc / (SampleStep * Scale))));
      for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps, u = 1 - t;
        const Point q = (u * u) * p0 + (2 * u * t) * p1 + (t * t) * p2;
        push(q, k == 0 ? out.Nodes[a].R * Scale
                       : k == steps ? out.Nodes[b].R * Scale : SiteDistance(focus, q));
      }
    } else {
      const double len = Length(p2 - p0);
      const int steps = std::max(1, int(std::ceil(len / (SampleStep * Scale))));
      for (int k = 0; k <= steps; ++k) {
        const Point q = p0 + (double(k) / steps) * (p2 - p0);
        push(q, k == 0 ? out.Nodes[a].R * Scale
                       : k == steps ? out.Nodes[b].R * Scale
                                    : std::min(SiteDistance(s1, q), SiteDistance(s2, q)));
      }
    }
    for (const Disc& d : edge.Samples)
      if (!std::isfinite(d.X) || !std::isfinite(d.Y) || !std::isfinite(d.R)) return false;
    out.Edges.push_back(std::move(edge));
  }

  // One connected graph with one independent cycle per hole.
  const int nodes = int(out.Nodes.size());
  if (nodes == 0 || out.Edges.empty()) return false;
  UnionFind sets{std::size_t(nodes)};
  int components = nodes;
  for (const auto& e : out.Edges)
    if (sets.Unite(e.A, e.B)) --components;
  const long cycles = long(out.Edges.size()) - nodes + components;
  return components == 1 && cycles == long(rings.size()) - 1;
}

}  // namespace

bool BuildSkeleton(const std::vector<IRing>& rings, SkeletonGraph& out, int* attempts) {
  int tried = 0;
  for (const double angle : AttemptAngles) {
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

}  // namespace engraving::frombitmap
