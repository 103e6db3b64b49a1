// Geometry: the converter's own small geometry, internal to the library — integer and real
// points, discs, cross products, distances to segments, signed areas, a union-find and the
// connected regions of a pixel grid. Every converter stage and its tests use these, so a
// formula is written once and gives the same bits wherever it runs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace engraving::frombitmap {

// A pixel corner in model units, or a point of an integer polygon.
struct IPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const IPoint&, const IPoint&) = default;
};

// The difference of two integer points, wide enough that cross products of such are exact.
struct IVec {
  std::int64_t X = 0, Y = 0;
};

inline IVec operator-(IPoint a, IPoint b) {
  return {std::int64_t(a.X) - b.X, std::int64_t(a.Y) - b.Y};
}
inline std::int64_t Cross(IVec a, IVec b) { return a.X * b.Y - a.Y * b.X; }

// A point or a vector in real units.
struct Point {
  double X = 0;
  double Y = 0;
};

inline Point operator-(Point a, Point b) { return {a.X - b.X, a.Y - b.Y}; }
inline Point operator+(Point a, Point b) { return {a.X + b.X, a.Y + b.Y}; }
inline Point operator*(double s, Point a) { return {s * a.X, s * a.Y}; }
inline double Dot(Point a, Point b) { return a.X * b.X + a.Y * b.Y; }
inline double Cross(Point a, Point b) { return a.X * b.Y - a.Y * b.X; }
// Plain sqrt: no coordinate here comes near overflow, and std::hypot is several times slower
// in the loops that measure every skeleton sample.
inline double Length(Point a) { return std::sqrt(a.X * a.X + a.Y * a.Y); }
inline Point ToPoint(IPoint p) { return {double(p.X), double(p.Y)}; }

// A disc in model units.
struct Disc {
  double X = 0, Y = 0, R = 0;
};

// The distance between two discs' centres.
inline double CentreDistance(const Disc& a, const Disc& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return std::sqrt(dx * dx + dy * dy);
}

// How far disc A reaches outside disc B.
inline double Overhang(const Disc& a, const Disc& b) { return CentreDistance(a, b) + a.R - b.R; }

// Where on segment AB the point nearest to Q lies: 0 at A, 1 at B.
inline double SegmentParameter(Point q, Point a, Point b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
  return len2 > 0 ? std::clamp(((q.X - a.X) * dx + (q.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0;
}

// The point of segment AB nearest to Q.
inline Point NearestOnSegment(Point q, Point a, Point b) {
  return a + SegmentParameter(q, a, b) * (b - a);
}

// The distance from Q to segment AB, to the last bit (std::hypot).
inline double SegmentDistance(Point q, Point a, Point b) {
  const double t = SegmentParameter(q, a, b);
  return std::hypot(q.X - a.X - t * (b.X - a.X), q.Y - a.Y - t * (b.Y - a.Y));
}

// Twice the signed area of a closed polygon (positive for counter-clockwise), exact.
inline std::int64_t DoubleArea(const std::vector<IPoint>& points) {
  std::int64_t sum = 0;
  for (std::size_t i = 0, n = points.size(); i < n; ++i) {
    const IPoint& a = points[i];
    const IPoint& b = points[(i + 1) % n];
    sum += std::int64_t(a.X) * b.Y - std::int64_t(b.X) * a.Y;
  }
  return sum;
}

// Disjoint sets of the numbers 0..Size()-1, with path halving.
class UnionFind {
 public:
  explicit UnionFind(std::size_t size = 0) : Parent(size) {
    std::iota(Parent.begin(), Parent.end(), 0);
  }

  std::int32_t Add() {
    Parent.push_back(std::int32_t(Parent.size()));
    return Parent.back();
  }
  std::size_t Size() const { return Parent.size(); }

  std::int32_t Find(std::int32_t a) {
    while (Parent[a] != a) {
      Parent[a] = Parent[Parent[a]];
      a = Parent[a];
    }
    return a;
  }

  // Joins the sets of A and B under B's root; false when they were one already.
  bool Unite(std::int32_t a, std::int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    Parent[a] = b;
    return true;
  }

 private:
  std::vector<std::int32_t> Parent;
};

// Connected regions of a pixel grid, numbered 0, 1, ... in the order of their first pixel in
// rows top-down; pixels outside every region are labelled -1.
struct RegionLabels {
  std::vector<std::int32_t> Of;     // per pixel
  std::vector<std::int64_t> Count;  // pixels per region
  std::vector<std::uint8_t> TouchesBorder;
};

// The regions of a Width × Height grid (pixel i = row * Width + column): InRegion(i) says
// whether pixel i belongs to some region, Joins(i, j) whether two such neighbours belong to the
// same one. Neighbours share an edge, or also a corner when Diagonal is set.
template <typename InRegionFn, typename JoinsFn>
RegionLabels LabelRegions(int width, int height, bool diagonal, InRegionFn inRegion,
                          JoinsFn joins) {
  const std::size_t w = std::size_t(std::max(0, width)), h = std::size_t(std::max(0, height));
  UnionFind sets;
  std::vector<std::int32_t> provisional(w * h, -1);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = y * w + x;
      if (!inRegion(i)) continue;
      std::int32_t label = -1;
      auto join = [&](std::size_t j) {
        if (provisional[j] < 0 || !joins(i, j)) return;
        if (label < 0)
          label = provisional[j];
        else
          sets.Unite(label, provisional[j]);
      };
      if (x > 0) join(i - 1);
      if (y > 0) join(i - w);
      if (diagonal && y > 0) {
        if (x > 0) join(i - w - 1);
        if (x + 1 < w) join(i - w + 1);
      }
      provisional[i] = label >= 0 ? label : sets.Add();
    }
  std::vector<std::int32_t> dense(sets.Size(), -1);
  RegionLabels out;
  out.Of.assign(provisional.size(), -1);
  for (std::size_t i = 0; i < provisional.size(); ++i) {
    if (provisional[i] < 0) continue;
    const std::int32_t root = sets.Find(provisional[i]);
    if (dense[root] < 0) {
      dense[root] = std::int32_t(out.Count.size());
      out.Count.push_back(0);
      out.TouchesBorder.push_back(0);
    }
    const std::int32_t l = dense[root];
    out.Of[i] = l;
    ++out.Count[l];
    const std::size_t x = i % w, y = i / w;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) out.TouchesBorder[l] = 1;
  }
  return out;
}

}  // namespace engraving::frombitmap
