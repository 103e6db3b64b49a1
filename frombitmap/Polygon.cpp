#include "frombitmap/Polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "frombitmap/Parallel.h"

namespace engraving::frombitmap {

namespace {

using I64 = std::int64_t;

int StepDirection(IPoint a, IPoint b) {
  const int dx = b.X - a.X, dy = b.Y - a.Y;
  if (dx > 0) return 0;
  if (dy > 0) return 1;
  if (dx < 0) return 2;
  return 3;
}

// The directions from the origin that pass through the square of half-width 1 around C, as
// its most clockwise and most counter-clockwise corners. C lies outside that square's
// neighbourhood of the origin (maximum norm above 1), so the corners span less than a half turn.
// Tries every corner: the reference for SquareBounds.
void CornerSquareBounds(IVec c, IVec& cw, IVec& ccw) {
  cw = ccw = IVec{c.X - 1, c.Y - 1};
  for (const IVec q : {IVec{c.X + 1, c.Y - 1}, IVec{c.X + 1, c.Y + 1}, IVec{c.X - 1, c.Y + 1}}) {
    if (Cross(cw, q) < 0) cw = q;
    if (Cross(q, ccw) < 0) ccw = q;
  }
}

// The same corners found from where the square lies from the origin: left of it, level with it
// or right of it (SX -1, 0, 1), and below, level or above (SY). Off the axes the far corners
// across the diagonal bound it; level with the origin in one axis, the two corners nearer it.
// Where two corners lie on one ray this may give the other one; the cone only compares
// directions.
inline void SquareBounds(IVec c, IVec& cw, IVec& ccw) {
  const std::int64_t sx = (c.X > 1) - (c.X < -1), sy = (c.Y > 1) - (c.Y < -1);
  cw = IVec{c.X + (sy ? sy : -sx), c.Y + (sx ? -sx : -sy)};
  ccw = IVec{c.X + (sy ? -sy : -sx), c.Y + (sx ? sx : -sy)};
}

// The directions from a run's first point that pass within one pixel (maximum norm) of every
// corner of the run so far, between Lo and Hi counter-clockwise; Bounds finds a square's.
template <void (*Bounds)(IVec, IVec&, IVec&)>
struct BasicCone {
  IVec Lo, Hi;
  bool Set = false, Empty = false;

  bool Rejects(IVec c) const { return Empty || (Set && (Cross(Lo, c) < 0 || Cross(c, Hi) < 0)); }

  void Narrow(IVec c) {
    if (std::max(std::abs(c.X), std::abs(c.Y)) <= 1) return;  // its square holds the origin
    NarrowFar(c);
  }

  // Narrow for a corner outside the origin's neighbourhood (maximum norm above 1).
  [[gnu::always_inline]] void NarrowFar(IVec c) {
    IVec cw, ccw;
    Bounds(c, cw, ccw);
    if (!Set) {
      Lo = cw;
      Hi = ccw;
      Set = true;
    } else {
      if (Cross(Lo, cw) > 0) Lo = cw;
      if (Cross(ccw, Hi) > 0) Hi = ccw;
      if (Cross(Lo, Hi) < 0) Empty = true;
    }
  }
};
using Cone = BasicCone<SquareBounds>;
using ReferenceCone = BasicCone<CornerSquareBounds>;

std::vector<int> StepDirections(const std::vector<IPoint>& p) {
  const int n = int(p.size());
  std::vector<int> dirs(n);
  for (int i = 0; i < n; ++i) dirs[i] = StepDirection(p[i], p[(i + 1) % n]);
  return dirs;
}

// A ring's points, step directions and, per step, how many steps from it on (itself included,
// at most N) go the same way: all unrolled twice, so that a run from any point reads on without
// wrapping round.
struct UnrolledRing {
  int N = 0;
  std::vector<IPoint> P;
  std::vector<int> Dirs, Ahead;

  explicit UnrolledRing(const std::vector<IPoint>& p) : N(int(p.size())) {
    const std::vector<int> dirs = StepDirections(p);
    P.resize(2 * std::size_t(N));
    Dirs.resize(P.size());
    Ahead.assign(P.size(), 1);
    for (std::size_t k = 0; k < P.size(); ++k) {
      P[k] = p[k % N];
      Dirs[k] = dirs[k % N];
    }
    for (int k = 2 * N - 2; k >= 0; --k)
      if (Dirs[k] == Dirs[k + 1]) Ahead[k] = std::min(N, Ahead[k + 1] + 1);
    // The second copy's counts ran into the end of the unrolled ring: take the first copy's.
    std::copy(Ahead.begin(), Ahead.begin() + N, Ahead.begin() + N);
  }
};

// Whether the squares of half-width 1 around A and B lie alike left of, level with or right of
// the origin, and alike below, level or above: then SquareBounds takes the same corners of both.
bool SameSide(IVec a, IVec b) {
  const auto side = [](std::int64_t v) { return (v > 1) - (v < -1); };
  return side(a.X) == side(b.X) && side(a.Y) == side(b.Y);
}

// How many of the T points C + t U (t = 1..T) of a straight stretch the run takes on, the cone
// having just been narrowed by C itself. C lies outside the origin's neighbourhood, and so does
// the whole stretch: a run never reverses, so the stretch leads away from the origin. Along the
// stretch the corners of the points' squares turn steadily one way (each corner C + t U + K turns
// by the sign of Cross(C + K, U)), so the cone after the points up to C + (t-1) U is the cone after
// C narrowed by the square of C + (t-1) U alone, and once a point is refused every later one is:
// the first refused point is found by bisection.
int StretchTaken(const Cone& atC, IVec c, IVec u, int t) {
  auto refused = [&](int s) {
    if (atC.Empty) return true;
    // Narrowing by C's square again would change nothing.
    if (s == 1) return atC.Rejects(IVec{c.X + u.X, c.Y + u.Y});
    Cone cone = atC;
    cone.NarrowFar(IVec{c.X + (s - 1) * u.X, c.Y + (s - 1) * u.Y});
    return cone.Rejects(IVec{c.X + s * u.X, c.Y + s * u.Y});
  };
  // Most stretches of a run are taken whole: one look at the last point settles those.
  if (!refused(t)) return t;
  int taken = 0, refusedAt = t;  // refused(taken + 1 .. refusedAt - 1) unknown
  while (taken + 1 < refusedAt) {
    const int s = taken + (refusedAt - taken) / 2;
    (refused(s) ? refusedAt : taken) = s;
  }
  return taken;
}

// Rings of a shape, and stretches of a long ring's points, are worked on side by side in
// pieces of at least this many ring points: some milliseconds each, far more than handing a
// piece to another thread costs.
constexpr std::size_t MinPiecePoints = 16384;

}  // namespace

namespace detail {

namespace {

// How many steps the run from point I stays straight: the body of StraightRuns.
int StraightRunFrom(const UnrolledRing& ring, int i) {
  const int n = ring.N;
  const IPoint* p = ring.P.data();
  const int* dirs = ring.Dirs.data();
  int count[4] = {0, 0, 0, 0};
  Cone cone;
  int m = 0;
  while (m < n - 1) {
    const int k = i + m + 1;
    // A straight run never reverses, in x or in y.
    const int dir = dirs[k - 1];
    if (count[dir ^ 2]) break;  // directions 0, 2 and 1, 3 are opposite
    ++count[dir];
    const IVec c = p[k] - p[i];
    if (cone.Rejects(c)) break;
    ++m;
    if (std::max(std::abs(c.X), std::abs(c.Y)) <= 1) continue;  // its square holds the origin
    cone.NarrowFar(c);
    if (m == n - 1) break;
    // Past the origin's neighbourhood, the rest of a straight stretch goes at once, and so does
    // the whole of the next one where its squares lie on the same side of the origin as C's.
    const int next = dirs[k];
    const IVec u = p[k + 1] - p[k];
    if (next != dir) {
      if (ring.Ahead[k] < 2 || !SameSide(c, IVec{c.X + u.X, c.Y + u.Y})) continue;
      if (count[next ^ 2]) break;
      ++count[next];
    }
    const int stretch = std::min(ring.Ahead[k], n - 1 - m);
    const int taken = StretchTaken(cone, c, u, stretch);
    m += taken;
    if (taken < stretch) break;
    const IVec last{c.X + taken * u.X, c.Y + taken * u.Y};
    if (taken > 0) cone.NarrowFar(last);
  }
  return m;
}

}  // namespace

std::vector<int> StraightRuns(const std::vector<IPoint>& p) {
  const int n = int(p.size());
  const UnrolledRing ring(p);
  std::vector<int> run(n);
  const unsigned threads = ThreadsForJob();
  // Each point's run is found on its own, so the points split into pieces freely.
  const std::size_t piece =
      std::max(MinPiecePoints, std::size_t(n) / (4 * std::size_t(threads)) + 1);
  OrderedJobs jobs;
  jobs.Count = (std::size_t(n) + piece - 1) / piece;
  jobs.Threads = threads;
  jobs.Run = [&](std::size_t k, std::stop_token) {
    const int end = int(std::min(std::size_t(n), (k + 1) * piece));
    for (int i = int(k * piece); i < end; ++i) run[i] = StraightRunFrom(ring, i);
  };
  jobs.Collect = [](std::size_t) { return true; };
  RunOrdered(jobs);
  return run;
}

std::vector<int> StraightRunsReference(const std::vector<IPoint>& p) {
  const int n = int(p.size());
  const std::vector<int> dirs = StepDirections(p);
  std::vector<int> run(n);
  for (int i = 0; i < n; ++i) {
    int count[4] = {0, 0, 0, 0};
    ReferenceCone cone;
    int m = 0;
    while (m < n - 1) {
      const int k = (i + m + 1) % n;
      const int dir = dirs[(i + m) % n];
      if (count[(dir + 2) % 4]) break;
      ++count[dir];
      const IVec c = p[k] - p[i];
      if (cone.Rejects(c)) break;
      cone.Narrow(c);
      ++m;
    }
    run[i] = m;
  }
  return run;
}

}  // namespace detail

namespace {

// Prefix sums over a closed sequence of points unrolled twice, relative to an origin, for the
// deviation of a run from a line and its least-squares line in O(1).
struct RunSums {
  std::vector<double> X, Y, XX, XY, YY;  // sums over points [0, k)

  RunSums(const std::vector<Point>& p, Point origin) {
    const std::size_t n = p.size(), total = 2 * n + 2;
    X.assign(total + 1, 0);
    Y = XX = XY = YY = X;
    for (std::size_t k = 0; k < total; ++k) {
      const double x = p[k % n].X - origin.X, y = p[k % n].Y - origin.Y;
      X[k + 1] = X[k] + x;
      Y[k + 1] = Y[k] + y;
      XX[k + 1] = XX[k] + x * x;
      XY[k + 1] = XY[k] + x * y;
      YY[k + 1] = YY[k] + y * y;
    }
  }
};

std::vector<Point> Corners(const std::vector<IPoint>& p) {
  std::vector<Point> out(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) out[k] = {double(p[k].X), double(p[k].Y)};
  return out;
}

// Per edge k of the ring (from point k to point k + 1), the point where the grey levels cross
// the threshold on the way from the edge's figure pixel (on its left) to its background pixel.
std::vector<Point> Crossings(const std::vector<IPoint>& p, const GreyLevels& levels) {
  const double iso = levels.Threshold - 0.5;
  std::vector<Point> out(p.size());
  for (std::size_t k = 0, n = p.size(); k < n; ++k) {
    const IPoint a = p[k], b = p[(k + 1) % n];
    const int dx = b.X - a.X, dy = b.Y - a.Y, lx = -dy, ly = dx;  // lx, ly: towards the figure
    const double mx = 0.5 * (a.X + b.X), my = 0.5 * (a.Y + b.Y);
    // Pixel centres half a unit either side of the edge's midpoint, as columns and rows.
    const int fx = int(std::floor(mx + 0.5 * lx)),
              fy = levels.Height - 1 - int(std::floor(my + 0.5 * ly));
    const int bx = int(std::floor(mx - 0.5 * lx)),
              by = levels.Height - 1 - int(std::floor(my - 0.5 * ly));
    // The ink of the two pixels, as coverage. A straight edge that crosses both pixels' long
    // sides leaves ink to its figure side only, so the ink of the pair is the edge's distance
    // from the pair's far end: the edge lies at (ink - 1/2) from the figure pixel's centre.
    // The threshold's coverage takes the place of that half, so that a lower threshold (less
    // of the picture taken as figure) draws the edge further in, as it draws fewer pixels in.
    const double ink = 2 - (levels(fx, fy) + levels(bx, by)) / 255.0;
    const double t = std::clamp(ink - (1 - iso / 255.0), 0.0, 1.0);
    out[k] = {mx + (0.5 - t) * lx, my + (0.5 - t) * ly};
  }
  return out;
}

// Length times root-mean-square distance of points i..j from the chord p[i]p[j], for one i and
// any j: what depends on i alone is read once. P is the ring's points unrolled (twice over) so
// that neither index wraps round.
class ChordPenalty {
 public:
  ChordPenalty(const RunSums& s, const IPoint* p, int i)
      : S(s),
        P(p),
        I(i),
        AX(double(p[i].X) - p[0].X),
        AY(double(p[i].Y) - p[0].Y),
        TwoAX(2 * AX),
        TwoAY(2 * AY),
        X(s.X[i]),
        Y(s.Y[i]),
        XX(s.XX[i]),
        XY(s.XY[i]),
        YY(s.YY[i]) {}

  double operator()(int j) const {
    const double count = j - I + 1;
    const double dx = double(P[j].X) - P[I].X, dy = double(P[j].Y) - P[I].Y;
    const double sx = S.X[j + 1] - X, sy = S.Y[j + 1] - Y;
    const double sxx = S.XX[j + 1] - XX - TwoAX * sx + count * AX * AX;
    const double syy = S.YY[j + 1] - YY - TwoAY * sy + count * AY * AY;
    const double sxy = S.XY[j + 1] - XY - AX * sy - AY * sx + count * AX * AY;
    const double sum = dx * dx * syy - 2 * dx * dy * sxy + dy * dy * sxx;
    return std::sqrt(std::max(0.0, sum) / count);
  }

 private:
  const RunSums& S;
  const IPoint* P;
  const int I;
  const double AX, AY, TwoAX, TwoAY, X, Y, XX, XY, YY;
};

// The least-squares line through points i..j (unrolled): unit normal N and offset C, N·q = C.
struct Line {
  double NX = 0, NY = 1, C = 0;
};

Line FitLine(const RunSums& s, int i, int j) {
  const double count = j - i + 1;
  const double mx = (s.X[j + 1] - s.X[i]) / count, my = (s.Y[j + 1] - s.Y[i]) / count;
  const double cxx = (s.XX[j + 1] - s.XX[i]) / count - mx * mx;
  const double cyy = (s.YY[j + 1] - s.YY[i]) / count - my * my;
  const double cxy = (s.XY[j + 1] - s.XY[i]) / count - mx * my;
  const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
  Line line;
  line.NX = -std::sin(angle);
  line.NY = std::cos(angle);
  line.C = line.NX * mx + line.NY * my;
  return line;
}

double LinesCost(const Line& a, const Line& b, double x, double y) {
  const double da = a.NX * x + a.NY * y - a.C, db = b.NX * x + b.NY * y - b.C;
  return da * da + db * db;
}

// The point of the square |q - v| <= Half (maximum norm) nearest, in summed squared distance,
// to both lines.
Point AdjustVertex(const Line& a, const Line& b, double vx, double vy, double Half) {
  const double det = a.NX * b.NY - a.NY * b.NX;
  if (std::abs(det) > 1e-9) {
    const double x = (a.C * b.NY - a.NY * b.C) / det, y = (a.NX * b.C - a.C * b.NX) / det;
    if (std::abs(x - vx) <= Half && std::abs(y - vy) <= Half) return {x, y};
  }
  Point best{vx, vy};
  double bestCost = LinesCost(a, b, vx, vy);
  auto consider = [&](double x, double y) {
    const double cost = LinesCost(a, b, x, y);
    if (cost < bestCost) {
      bestCost = cost;
      best = {x, y};
    }
  };
  for (const double side : {-Half, Half}) {
    const double x = vx + side;  // minimise over y on this vertical side
    const double qy = a.NY * a.NY + b.NY * b.NY;
    double y = vy;
    if (qy > 1e-12) y = (a.NY * (a.C - a.NX * x) + b.NY * (b.C - b.NX * x)) / qy;
    consider(x, std::clamp(y, vy - Half, vy + Half));
    const double yy = vy + side;  // and over x on this horizontal side
    const double qx = a.NX * a.NX + b.NX * b.NX;
    double xx = vx;
    if (qx > 1e-12) xx = (a.NX * (a.C - a.NY * yy) + b.NX * (b.C - b.NY * yy)) / qx;
    consider(std::clamp(xx, vx - Half, vx + Half), yy);
  }
  return best;
}

// How far the ring's corners may lie from the simplified polygon's edges, in pixels, when the
// figure is drawn by the aliased renderer: a little more than the half pixel a digitised edge
// along an axis strays from its line; beyond it is a bend the polygon has cut short.
constexpr double MaxDeviation = 0.6;
// What a digitised straight edge's corners may stray beyond their band (CornerDeviation) before
// the edge counts as bent: the least-squares line is off the true one by a few hundredths.
constexpr double StaircaseMargin = 0.1;
// How far the crossings of the ring's edges, where grey levels place them, may lie from the
// polygon's edges: a straight edge's crossings lie within a few hundredths of a pixel of it.
constexpr double MaxCrossingDeviation = 0.25;
// How far a vertex may move from the ring's corner it was taken from, along each axis, to where
// its edges' lines meet: the true corner of a digitised outline lies within half a pixel of
// some corner of it; where grey levels place the lines, a sharp corner's tip may lie inside a
// pixel the threshold left out, up to a pixel away, and the lines are accurate enough to find it.
constexpr double PixelReach = 0.5, GreyReach = 1.0;
// Where the figure is drawn exactly, a two-level ring's vertex at a sharp turn (its edges' lines
// this cosine or less apart, 60 degrees or more) may reach as far as a grey one's: the staircase
// cuts such a corner by up to a pixel, and the lines of its two long edges find the tip.
constexpr double SharpTurnCos = 0.5;
// Rounds of splitting edges that cut bends short; each round at least halves the offending runs.
constexpr int MaxRefinements = 6;

int Sign(I64 v) { return (v > 0) - (v < 0); }

int Orient(IPoint a, IPoint b, IPoint c) { return Sign(Cross(b - a, c - a)); }

bool Within(IPoint a, IPoint b, IPoint c) {  // c, collinear with ab, lies on segment ab
  return std::min(a.X, b.X) <= c.X && c.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= c.Y &&
         c.Y <= std::max(a.Y, b.Y);
}

bool SegmentsMeet(IPoint a, IPoint b, IPoint c, IPoint d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Within(a, b, c)) || (o2 == 0 && Within(a, b, d)) ||
         (o3 == 0 && Within(c, d, a)) || (o4 == 0 && Within(c, d, b));
}

// (ring, edge index) pairs.
using EdgeList = std::vector<std::pair<std::size_t, std::size_t>>;

// Adds to Bad the rings that break the rules on their own (too few vertices, the wrong
// orientation, a repeated point or an edge folding back on the previous one); Segments, if
// given, receives the edges at fault.
void RingFaults(const std::vector<IRing>& rings, std::set<std::size_t>& bad, EdgeList* segments) {
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const IRing& ring = rings[r];
    const std::size_t n = ring.size();
    const std::int64_t area = DoubleArea(ring);
    if (n < 3 || (r == 0 ? area <= 0 : area >= 0)) bad.insert(r);
    for (std::size_t i = 0; i < n; ++i) {
      const IPoint a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
      const IVec ab = b - a, bc = c - b;
      if (a == b || (Cross(ab, bc) == 0 && ab.X * bc.X + ab.Y * bc.Y < 0)) {
        bad.insert(r);
        if (segments) {
          segments->push_back({r, i});
          segments->push_back({r, (i + 1) % n});
        }
      }
    }
  }
}

// The rings' edges bucketed in a grid of about one cell per edge: the broad phase of the
// clash search.
struct EdgeGrid {
  struct Edge {
    std::uint32_t Ring, Index;
  };
  const std::vector<IRing>& Rings;
  std::vector<Edge> Edges;
  std::vector<std::vector<std::uint32_t>> Cells;

  explicit EdgeGrid(const std::vector<IRing>& rings) : Rings(rings) {
    I64 minX = std::numeric_limits<I64>::max(), minY = minX;
    I64 maxX = std::numeric_limits<I64>::min(), maxY = maxX;
    for (std::size_t r = 0; r < rings.size(); ++r)
      for (std::size_t i = 0; i < rings[r].size(); ++i) {
        const IPoint a = rings[r][i];
        Edges.push_back({std::uint32_t(r), std::uint32_t(i)});
        minX = std::min<I64>(minX, a.X);
        maxX = std::max<I64>(maxX, a.X);
        minY = std::min<I64>(minY, a.Y);
        maxY = std::max<I64>(maxY, a.Y);
      }
    if (Edges.empty()) return;
    const double extent = std::max<double>(1.0, double(std::max(maxX - minX, maxY - minY)));
    const int cellsPerSide = std::clamp(int(std::sqrt(double(Edges.size()))), 1, 2048);
    const double cell = extent / cellsPerSide * (1 + 1e-9);
    Cells.resize(std::size_t(cellsPerSide) * cellsPerSide);
    auto cellOf = [&](I64 v, I64 lo) {
      return std::min(cellsPerSide - 1, int(double(v - lo) / cell));
    };
    for (std::uint32_t k = 0; k < Edges.size(); ++k) {
      const IPoint a = End(Edges[k], 0), b = End(Edges[k], 1);
      const int x0 = cellOf(std::min(a.X, b.X), minX), x1 = cellOf(std::max(a.X, b.X), minX);
      const int y0 = cellOf(std::min(a.Y, b.Y), minY), y1 = cellOf(std::max(a.Y, b.Y), minY);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Cells[std::size_t(y) * cellsPerSide + x].push_back(k);
    }
  }

  // End K (0 or 1) of an edge.
  IPoint End(const Edge& e, std::size_t k) const {
    const IRing& ring = Rings[e.Ring];
    return ring[(e.Index + k) % ring.size()];
  }
};

// Adds to Bad the rings whose edges meet other edges than their neighbours; Segments, if
// given, receives both edges of every such meeting.
void EdgeClashes(const std::vector<IRing>& rings, std::set<std::size_t>& bad, EdgeList* segments) {
  const EdgeGrid grid(rings);
  for (const auto& bucket : grid.Cells)
    for (std::size_t u = 0; u < bucket.size(); ++u)
      for (std::size_t v = u + 1; v < bucket.size(); ++v) {
        const EdgeGrid::Edge& s = grid.Edges[bucket[u]];
        const EdgeGrid::Edge& t = grid.Edges[bucket[v]];
        if (s.Ring == t.Ring) {
          const std::size_t n = rings[s.Ring].size();
          if ((s.Index + 1) % n == t.Index || (t.Index + 1) % n == s.Index) continue;
        }
        if (SegmentsMeet(grid.End(s, 0), grid.End(s, 1), grid.End(t, 0), grid.End(t, 1))) {
          bad.insert(s.Ring);
          bad.insert(t.Ring);
          if (segments) {
            segments->push_back({s.Ring, s.Index});
            segments->push_back({t.Ring, t.Index});
          }
        }
      }
}

// The indexes of the rings that break IsSimpleSet's rules.
// Segments, if given, receives (ring, edge index) of every edge that takes part in a clash.
std::set<std::size_t> Conflicts(const std::vector<IRing>& rings, EdgeList* segments = nullptr) {
  std::set<std::size_t> bad;
  RingFaults(rings, bad, segments);
  EdgeClashes(rings, bad, segments);
  return bad;
}

IPoint ScaledPoint(double x, double y) {
  return {std::int32_t(std::llround(x * Scale)), std::int32_t(std::llround(y * Scale))};
}

// The scaled corner at point I of the ring (nothing where the ring runs straight on), a pinch
// cut by a short chord so that the two passes through it no longer touch.
void PixelCorner(const Ring& ring, const std::vector<std::uint8_t>& pinch, std::size_t i,
                 IRing& out) {
  constexpr std::int32_t Cut = std::int32_t(Scale / 16);  // 1/16 pixel: far below what renders
  const auto& p = ring.Points;
  const std::size_t n = p.size();
  const IPoint prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
  const IPoint in{cur.X - prev.X, cur.Y - prev.Y}, outDir{next.X - cur.X, next.Y - cur.Y};
  if (in == outDir) return;  // not a corner
  const IPoint c = ScaledPoint(cur.X, cur.Y);
  if (pinch[i]) {
    out.push_back({c.X - Cut * in.X, c.Y - Cut * in.Y});
    out.push_back({c.X + Cut * outDir.X, c.Y + Cut * outDir.Y});
  } else {
    out.push_back(c);
  }
}

std::vector<std::uint8_t> PinchFlags(const Ring& ring) {
  std::vector<std::uint8_t> pinch(ring.Points.size(), 0);
  for (const std::uint32_t i : ring.Pinches) pinch[i] = 1;
  return pinch;
}

// The ring's corners scaled.
IRing PixelPolygon(const Ring& ring) {
  const std::vector<std::uint8_t> pinch = PinchFlags(ring);
  IRing out;
  for (std::size_t i = 0; i < ring.Points.size(); ++i) PixelCorner(ring, pinch, i, out);
  return out;
}

// A simplified ring whose clashing edges give way to the pixel edges they stand for.
struct PatchedRing {
  const Ring* Source = nullptr;
  std::vector<std::uint8_t> Pinch;
  std::vector<Point> Poly;
  std::vector<std::size_t> At;         // the ring point each vertex was taken from
  std::vector<std::uint8_t> Replaced;  // per edge Poly[v] -> Poly[v + 1]
  std::vector<std::size_t> Owner;      // per point of the built ring: the edge it stands for
  // Per vertex: where one of its edges is replaced and the other kept, the kept edge ends on
  // its own line, joined to the pixel corner by a short edge, rather than at that corner.
  std::vector<std::uint8_t> KeepLine;

  // False when some vertex lies farther than `reach` (along each axis) from every ring point
  // after it.
  bool Locate(double reach) {
    const auto& p = Source->Points;
    const std::size_t n = p.size();
    auto near = [&](std::size_t i, const Point& q) {
      return std::abs(p[i].X - q.X) <= reach + 1e-9 && std::abs(p[i].Y - q.Y) <= reach + 1e-9;
    };
    std::size_t i = 0;
    while (i < n && !near(i, Poly[0])) ++i;
    if (i == n) return false;
    At.assign(Poly.size(), 0);
    At[0] = i;
    for (std::size_t v = 1; v < Poly.size(); ++v) {
      std::size_t steps = 1;
      i = (i + 1) % n;
      while (steps < n && !near(i, Poly[v])) {
        i = (i + 1) % n;
        ++steps;
      }
      if (steps >= n) return false;
      At[v] = i;
    }
    Replaced.assign(Poly.size(), 0);
    return true;
  }

  IRing Build() {
    const std::size_t m = Poly.size(), n = Source->Points.size();
    IRing out;
    Owner.clear();
    auto own = [&](std::size_t v) { Owner.resize(out.size(), v); };
    for (std::size_t v = 0; v < m; ++v) {
      const bool before = Replaced[(v + m - 1) % m], after = Replaced[v];
      if (!(before || after)) {
        out.push_back(ScaledPoint(Poly[v].X, Poly[v].Y));
      } else if (KeepLine.empty() || !KeepLine[v] || before == after) {
        PixelCorner(*Source, Pinch, At[v], out);
      } else {
        // The kept edge's point nearest the pixel corner: the vertex itself may stand off the
        // outline, where the lines of a round end meet beyond it.
        const Point other = Poly[after ? (v + m - 1) % m : (v + 1) % m];
        const Point join = NearestOnSegment(ToPoint(Source->Points[At[v]]), Poly[v], other);
        if (after) out.push_back(ScaledPoint(join.X, join.Y));
        PixelCorner(*Source, Pinch, At[v], out);
        if (before) out.push_back(ScaledPoint(join.X, join.Y));
      }
      own(v);
      if (Replaced[v])
        for (std::size_t i = (At[v] + 1) % n; i != At[(v + 1) % m]; i = (i + 1) % n)
          PixelCorner(*Source, Pinch, i, out);
      own(v);
    }
    // Repeated points would be zero-length edges.
    IRing clean;
    std::vector<std::size_t> owner;
    for (std::size_t k = 0; k < out.size(); ++k)
      if (clean.empty() || !(clean.back() == out[k])) {
        clean.push_back(out[k]);
        owner.push_back(Owner[k]);
      }
    while (clean.size() > 1 && clean.front() == clean.back()) {
      clean.pop_back();
      owner.pop_back();
    }
    Owner = std::move(owner);
    return clean;
  }
};

// A polygon found over the ring unrolled from some start: its vertex indexes (start first,
// start + n last), edge count and penalty.
struct Cycle {
  std::vector<int> Index;
  int Edges = 0;
  double Penalty = 0;
};

// Simplifying one ring: its points numbered from the lowest, then leftmost, one (a convex
// corner), with the straight runs and prefix sums that every step looks up.
class RingSimplifier {
 public:
  RingSimplifier(const Ring& ring, const GreyLevels* levels, bool exact)
      : Exact(exact),
        P(FromLowest(ring.Points)),
        N(int(P.size())),
        Twice(Unrolled(P)),
        Run(detail::StraightRuns(P)),
        Sums(Corners(P), Origin()) {
    if (levels) {
      Crossings_ = Crossings(P, *levels);
      EdgeSums.emplace(Crossings_, Origin());
    }
  }

  std::vector<Point> Simplify() const {
    // The lowest-left point is a corner but need not be a vertex of the best polygon: on a
    // slanted edge it is one step of the stair. The sharpest corner of the polygon found from
    // it surely is a vertex, so the search runs again from there and the better one is kept.
    Cycle best = FewestFrom(0);
    if (best.Index.empty()) return {};
    if (const int sharpest = SharpestCorner(best.Index); sharpest != 0) {
      Cycle other = FewestFrom(sharpest);
      if (!other.Index.empty() &&
          (other.Edges < best.Edges || (other.Edges == best.Edges && other.Penalty < best.Penalty)))
        best = std::move(other);
    }
    std::vector<int> index = std::move(best.Index);
    MergeNearlyStraight(index);
    std::vector<Point> poly = AdjustAndRefine(index);
    for (Point& q : poly) q = {q.X + P[0].X, q.Y + P[0].Y};
    return poly;
  }

 private:
  static std::vector<IPoint> Unrolled(const std::vector<IPoint>& p) {
    std::vector<IPoint> twice(p);
    twice.insert(twice.end(), p.begin(), p.end());
    return twice;
  }

  static std::vector<IPoint> FromLowest(const std::vector<IPoint>& points) {
    int start = 0;
    for (int i = 1; i < int(points.size()); ++i) {
      const IPoint& a = points[i];
      const IPoint& b = points[start];
      if (a.Y < b.Y || (a.Y == b.Y && a.X < b.X)) start = i;
    }
    std::vector<IPoint> p(points.begin() + start, points.end());
    p.insert(p.end(), points.begin(), points.begin() + start);
    return p;
  }

  Point Origin() const { return {double(P[0].X), double(P[0].Y)}; }

  // The line an edge of the polygon from point i to point j (unrolled) follows: through the
  // crossings of its ring edges where the picture's levels are known and there are two or more
  // of them, else through the ring's corners.
  Line EdgeLine(int i, int j) const {
    if (EdgeSums && j - i >= 2) return FitLine(*EdgeSums, i, j - 1);
    return FitLine(Sums, i, j);
  }

  // Point q (unrolled) relative to point 0.
  double RelX(int q) const { return double(Twice[q].X) - P[0].X; }
  double RelY(int q) const { return double(Twice[q].Y) - P[0].Y; }

  // Fewest edges from the start point round to itself, then least penalty, over the ring
  // unrolled from StartAt. An edge i→j is allowed when the run from i to j+1 is straight, so
  // that it cannot cut a corner short. Nothing when no polygon of three edges or more exists.
  Cycle FewestFrom(int startAt) const {
    const int n = N;
    constexpr int Unreached = std::numeric_limits<int>::max();
    std::vector<int> edges(n + 1, Unreached), prev(n + 1, -1);
    std::vector<double> penalty(n + 1, 0);
    edges[0] = 0;
    // Points are taken in order, and edges[] never decreases along the ring (a point reached
    // by an edge from i lets every point before it be reached from i too). The points up to
    // reachBelow, reached from a point of fewer edges than i, cannot be improved from i.
    int layer = 0, reachAll = 0, reachBelow = 0;
    for (int i = 0; i < n; ++i) {
      if (edges[i] == Unreached) continue;
      if (edges[i] != layer) {
        layer = edges[i];
        reachBelow = reachAll;
      }
      const int longest = std::min(Run[(startAt + i) % n] - 1, n - i);
      reachAll = std::max(reachAll, i + longest);
      const ChordPenalty chord(Sums, Twice.data(), startAt + i);
      for (int m = std::max(1, reachBelow - i + 1); m <= longest; ++m) {
        const int j = i + m;
        if (edges[i] + 1 > edges[j]) continue;
        const double pen = penalty[i] + chord(startAt + j);
        if (edges[i] + 1 < edges[j] || (edges[i] + 1 == edges[j] && pen < penalty[j])) {
          edges[j] = edges[i] + 1;
          penalty[j] = pen;
          prev[j] = i;
        }
      }
    }
    Cycle c;
    if (edges[n] == Unreached || edges[n] < 3) return c;
    for (int j = n; j > 0; j = prev[j]) c.Index.push_back(startAt + j);
    c.Index.push_back(startAt);
    std::reverse(c.Index.begin(), c.Index.end());
    c.Edges = edges[n];
    c.Penalty = penalty[n];
    return c;
  }

  // The ring point (not unrolled) where the polygon turns most sharply.
  int SharpestCorner(const std::vector<int>& index) const {
    const int k = int(index.size()) - 1, n = N;
    int sharpest = 0;
    double sharpestCos = 2;
    for (int v = 0; v < k; ++v) {
      const IPoint a = P[index[(v + k - 1) % k] % n], b = P[index[v] % n], c = P[index[v + 1] % n];
      const double ux = b.X - a.X, uy = b.Y - a.Y, wx = c.X - b.X, wy = c.Y - b.Y;
      const double cosTurn = (ux * wx + uy * wy) / (std::hypot(ux, uy) * std::hypot(wx, wy));
      if (cosTurn < sharpestCos) {
        sharpestCos = cosTurn;
        sharpest = index[v] % n;
      }
    }
    return sharpest;
  }

  // The fewest-edges polygon may still break a long digitised slope into a slanted edge and a
  // stair step; merges neighbouring edges while the ring's corners stay near one line.
  void MergeNearlyStraight(std::vector<int>& index) const {
    for (bool merged = true; merged && index.size() > 4;) {
      merged = false;
      for (std::size_t v = 1; v + 1 < index.size() && index.size() > 4; ++v) {
        const int a = index[v - 1], b = index[v + 1];
        const Line line = FitLine(Sums, a, b);
        double worst = 0;
        for (int q = a; q <= b && worst <= MaxDeviation; ++q)
          worst = std::max(worst, std::abs(line.NX * RelX(q) + line.NY * RelY(q) - line.C));
        if (worst <= MaxDeviation) {
          index.erase(index.begin() + std::ptrdiff_t(v));
          merged = true;
        }
      }
    }
  }

  // How far a vertex between edges on lines A and B may move from its ring corner.
  double VertexReach(const Line& a, const Line& b) const {
    if (!Crossings_.empty()) return GreyReach;
    return Exact && a.NX * b.NX + a.NY * b.NY <= SharpTurnCos ? GreyReach : PixelReach;
  }

  // The polygon's vertices adjusted to its edges' lines, relative to point 0.
  std::vector<Point> Adjusted(const std::vector<int>& index) const {
    const int k = int(index.size()) - 1;
    std::vector<Line> lines(k);
    for (int e = 0; e < k; ++e) lines[e] = EdgeLine(index[e], index[e + 1]);
    std::vector<Point> poly(k);
    for (int v = 0; v < k; ++v) {
      const Line& a = lines[(v + k - 1) % k];
      const Line& b = lines[v];
      poly[v] = AdjustVertex(a, b, RelX(index[v]), RelY(index[v]), VertexReach(a, b));
    }
    return poly;
  }

  // How far the ring's corners may lie from the polygon's edge AB before it is split. The
  // corners of a digitised straight edge lie in a band (|ux| + |uy|) wide across it, u its unit
  // direction: a pixel wide along the axes, 1.41 on a diagonal. Where the figure is drawn
  // exactly, the bound is half that band and a margin, so that a straight slanted side is not
  // cut into short edges; otherwise MaxDeviation, as the compensation was tuned for.
  double CornerDeviation(Point a, Point b) const {
    if (!Exact) return MaxDeviation;
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    if (length == 0) return MaxDeviation;
    const double band = (std::abs(b.X - a.X) + std::abs(b.Y - a.Y)) / length;
    return 0.5 * band + StaircaseMargin;
  }

  // The index with each edge that the ring strays from too far split at the ring point
  // farthest from it: its corners by more than CornerDeviation, or where the picture's levels are
  // known, the crossings of its edges by more than MaxCrossingDeviation.
  std::vector<int> Refined(const std::vector<int>& index, const std::vector<Point>& poly) const {
    const int k = int(index.size()) - 1;
    std::vector<int> refined{index[0]};
    for (int e = 0; e < k; ++e) {
      const Point a = poly[e], b = poly[(e + 1) % k];
      double worst = 0;
      int farthest = -1;
      if (!Crossings_.empty()) {
        for (int q = index[e] + 1; q + 1 < index[e + 1]; ++q) {
          const Point c = Crossings_[std::size_t(q % N)];
          const double d = SegmentDistance({c.X - P[0].X, c.Y - P[0].Y}, a, b);
          if (d > worst) {
            worst = d;
            farthest = q + 1;  // the ring point after the crossing's edge
          }
        }
        if (worst > MaxCrossingDeviation) refined.push_back(farthest);
      } else {
        for (int q = index[e] + 1; q < index[e + 1]; ++q) {
          const double d = SegmentDistance({RelX(q), RelY(q)}, a, b);
          if (d > worst) {
            worst = d;
            farthest = q;
          }
        }
        if (worst > CornerDeviation(a, b)) refined.push_back(farthest);
      }
      refined.push_back(index[e + 1]);
    }
    return refined;
  }

  // Adjusts the vertices; where the ring strays too far from an edge, splits the edge at the
  // farthest point and adjusts again.
  std::vector<Point> AdjustAndRefine(std::vector<int> index) const {
    std::vector<Point> poly;
    for (int round = 0;; ++round) {
      poly = Adjusted(index);
      if (round == MaxRefinements) break;
      std::vector<int> refined = Refined(index, poly);
      if (refined.size() == index.size()) break;
      index = std::move(refined);
    }
    return poly;
  }

  const bool Exact;
  const std::vector<IPoint> P;
  const int N;
  const std::vector<IPoint> Twice;  // P unrolled twice over, for indexes that run past its end
  const std::vector<int> Run;       // per point: how many steps the run from it stays straight
  const RunSums Sums;
  std::vector<Point> Crossings_;    // per ring edge, where the levels are known
  std::optional<RunSums> EdgeSums;  // over Crossings_
};

}  // namespace

std::vector<Point> SimplifyRing(const Ring& ring, const GreyLevels* levels, bool exact) {
  if (ring.Points.size() < 4) return {};
  return RingSimplifier(ring, levels, exact).Simplify();
}

bool IsSimpleSet(const std::vector<IRing>& rings) { return Conflicts(rings).empty(); }

// Rings mended of clashes, some of whose edges gave way to pixel edges: where a kept edge meets
// a replaced one, the kept edge ends at its point nearest the pixel corner instead of running to
// the corner itself. The corner lies up to a pixel off the edge's line where the vertex was
// placed from grey levels or reached a sharp tip, and an edge run to it leans off the outline
// along its whole length. Joins whose edges clash are taken back, and a ring that still clashes
// is left as it was mended.
void KeepLinesAtJoins(std::vector<IRing>& rings, std::vector<PatchedRing>& patched,
                      const std::vector<std::uint8_t>& raw, int rounds) {
  const std::vector<IRing> mended = rings;
  std::vector<std::uint8_t> trying(rings.size(), 0);
  bool any = false;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    PatchedRing& pr = patched[r];
    if (raw[r] || std::find(pr.Replaced.begin(), pr.Replaced.end(), 1) == pr.Replaced.end())
      continue;
    pr.KeepLine.assign(pr.Poly.size(), 1);
    rings[r] = pr.Build();
    trying[r] = 1;
    any = true;
  }
  if (!any) return;
  for (int round = 0; round < rounds; ++round) {
    EdgeList segments;
    const std::set<std::size_t> bad = Conflicts(rings, &segments);
    if (bad.empty()) return;
    for (const auto& [r, i] : segments) {
      if (!trying[r]) continue;
      PatchedRing& pr = patched[r];
      const std::size_t v = pr.Owner[i], m = pr.Poly.size();
      pr.KeepLine[v] = 0;
      pr.KeepLine[(v + 1) % m] = 0;
    }
    for (const std::size_t r : bad)
      if (trying[r]) rings[r] = patched[r].Build();
  }
  for (;;) {
    bool changed = false;
    for (const std::size_t r : Conflicts(rings))
      if (trying[r]) {
        rings[r] = mended[r];
        trying[r] = 0;
        changed = true;
      }
    if (!changed) return;
  }
}

std::vector<IRing> ShapePolygons(const Shape& shape, bool* simplified,
                                 const std::function<void(std::size_t)>& ringDone,
                                 const GreyLevels* levels, bool exact) {
  std::vector<const Ring*> source{&shape.Outer};
  for (const Ring& h : shape.Holes) source.push_back(&h);
  std::vector<IRing> rings(source.size());
  std::vector<std::uint8_t> raw(source.size(), 0);
  std::vector<PatchedRing> patched(source.size());
  const auto simplify = [&](std::size_t r) {
    PatchedRing& pr = patched[r];
    pr.Source = source[r];
    pr.Poly = SimplifyRing(*source[r], levels, exact);
    if (pr.Poly.size() < 3 || !pr.Locate(levels || exact ? GreyReach : PixelReach)) {
      rings[r] = PixelPolygon(*source[r]);
      raw[r] = 1;
      return;
    }
    pr.Pinch = PinchFlags(*source[r]);
    rings[r] = pr.Build();
  };
  // One ring at a time on one thread; on several, pieces of rings side by side.
  const unsigned threads = detail::ThreadsForJob();
  // Piece k is rings starts[k] .. starts[k + 1] - 1.
  const std::vector<std::size_t> starts = detail::PieceStarts(
      source.size(), [&](std::size_t r) { return source[r]->Points.size(); },
      threads <= 1 ? 0 : MinPiecePoints);
  detail::OrderedJobs jobs;
  jobs.Count = starts.size() - 1;
  jobs.Threads = threads;
  jobs.Run = [&](std::size_t k, std::stop_token) {
    for (std::size_t r = starts[k]; r < starts[k + 1]; ++r) simplify(r);
  };
  jobs.Collect = [&](std::size_t k) {
    if (ringDone)
      for (std::size_t r = starts[k]; r < starts[k + 1]; ++r) ringDone(source[r]->Points.size());
    return true;
  };
  detail::RunOrdered(jobs);
  // Edges that clash give way to their pixel edges, and so do their neighbours when the clash
  // persists; a ring still clashing after that many rounds is taken as its pixel edges whole.
  constexpr int PatchRounds = 6;
  for (int round = 0;; ++round) {
    if (ringDone) ringDone(0);
    EdgeList segments;
    const std::set<std::size_t> bad = Conflicts(rings, &segments);
    if (bad.empty()) break;
    std::set<std::size_t> patchable;
    for (const auto& [r, i] : segments) {
      if (raw[r] || round >= PatchRounds) continue;
      PatchedRing& pr = patched[r];
      const std::size_t k = rings[r].size();
      pr.Replaced[pr.Owner[i]] = 1;
      pr.Replaced[pr.Owner[(i + 1) % k]] = 1;
      pr.Replaced[(pr.Owner[i] + pr.Poly.size() - 1) % pr.Poly.size()] = 1;
      patchable.insert(r);
    }
    bool changed = false;
    for (const std::size_t r : bad) {
      if (raw[r]) continue;
      if (patchable.count(r) != 0) {
        rings[r] = patched[r].Build();
      } else {
        // A clash without edges to blame (orientation) or too many rounds.
        rings[r] = PixelPolygon(*source[r]);
        raw[r] = 1;
      }
      changed = true;
    }
    if (!changed) break;
  }
  if (levels || exact) KeepLinesAtJoins(rings, patched, raw, PatchRounds);
  if (simplified) *simplified = std::find(raw.begin(), raw.end(), 1) == raw.end();
  return rings;
}

}  // namespace engraving::frombitmap
