#include "canvas/RasterCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace canvas {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
// Products of two 33-bit coordinate differences need more than 64 bits.
using i128 = __int128;
using u128 = unsigned __int128;

// Floor of a / b for b > 0. Most operands fit in 32 or 64 bits, where division is several times
// faster than with the next wider type.
i64 FloorDiv(i128 a, i64 b) {
  if (a == 0) return 0;
  if (a >= INT32_MIN && a <= INT32_MAX && b <= INT32_MAX) {
    const std::int32_t n = std::int32_t(a);
    const std::int32_t d = std::int32_t(b);
    const std::int32_t q = n / d;
    return n % d != 0 && n < 0 ? q - 1 : q;
  }
  constexpr i128 Limit = i128(1) << 62;
  if (a > -Limit && a < Limit) {
    const i64 n = i64(a);
    const i64 q = n / b;
    return n % b != 0 && n < 0 ? q - 1 : q;
  }
  const i128 q = a / b;
  return i64(a % b != 0 && a < 0 ? q - 1 : q);
}

// Ceiling of a / b for b > 0.
i64 CeilDiv(i128 a, i64 b) { return -FloorDiv(-a, b); }

i64 Abs(i64 v) { return v < 0 ? -v : v; }

// The target's pixels as seen by one primitive.
struct Surface {
  explicit Surface(Bitmap& b) : Data(b.Data()), W(b.Width()), H(b.Height()) {}
  std::uint32_t* Row(i64 y) const { return Data + y * W; }
  // Columns x0..x1-1 of row y (which must be visible), clipped left and right.
  void Span(i64 y, i64 x0, i64 x1, std::uint32_t pixel) const {
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, W);
    if (x0 < x1) detail::FillPixels(Row(y) + x0, std::size_t(x1 - x0), pixel);
  }
  std::uint32_t* Data;
  i64 W;
  i64 H;
};

// The pixels of a LineTo from (x0, y0) to (x1, y1), end point excluded, visible part only.
void DrawLine(const Surface& s, i64 x0, i64 y0, i64 x1, i64 y1, std::uint32_t pixel) {
  const i64 dx = x1 - x0;
  const i64 dy = y1 - y0;
  if ((dx == 0 && dy == 0) || s.W == 0 || s.H == 0) return;
  const bool xMajor = Abs(dx) >= Abs(dy);
  // Major axis a, minor axis b.
  const i64 a0 = xMajor ? x0 : y0;
  const i64 b0 = xMajor ? y0 : x0;
  const i64 n = xMajor ? Abs(dx) : Abs(dy);
  const i64 m = xMajor ? Abs(dy) : Abs(dx);
  const i64 sa = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const i64 sb = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const i64 aLimit = xMajor ? s.W : s.H;
  const i64 bLimit = xMajor ? s.H : s.W;

  // Steps i in ilo..ihi keep the major coordinate on the surface.
  i64 ilo = 0;
  i64 ihi = n - 1;
  if (sa > 0) {
    ilo = std::max(ilo, -a0);
    ihi = std::min(ihi, aLimit - 1 - a0);
  } else {
    ilo = std::max(ilo, a0 - (aLimit - 1));
    ihi = std::min(ihi, a0);
  }
  if (ilo > ihi) return;
  // When either end of the minor coordinate's range lies off the surface, offsets klo..khi keep
  // it on; the offset only grows with i.
  const i64 b1 = b0 + sb * m;
  if (b0 < 0 || b0 >= bLimit || b1 < 0 || b1 >= bLimit) {
    i64 klo = sb > 0 ? -b0 : b0 - (bLimit - 1);
    i64 khi = sb > 0 ? bLimit - 1 - b0 : b0;
    klo = std::max<i64>(klo, 0);
    khi = std::min(khi, m);
    if (klo > khi) return;
    if (m > 0) {
      // offset(i) >= k  <=>  i >= (2k - 1)·n / 2m;   offset(i) <= k  <=>  i < (2k + 1)·n / 2m.
      if (klo > 0) ilo = std::max(ilo, CeilDiv(i128(2 * klo - 1) * n, 2 * m));
      ihi = std::min(ihi, CeilDiv(i128(2 * khi + 1) * n, 2 * m) - 1);
    }
    if (ilo > ihi) return;
  }

  const i64 twoN = 2 * n;
  const i64 twoM = 2 * m;
  i64 offset = 0;
  i64 rem = n;
  if (ilo > 0) {
    const i128 start = i128(2) * ilo * m + n;
    offset = FloorDiv(start, twoN);
    rem = i64(start - i128(offset) * twoN);
  }
  // Walk an index into the pixels: one major step each pixel, one minor step when the
  // remainder wraps. Clipping above keeps every drawn index on the surface.
  const i64 a = a0 + sa * ilo;
  const i64 b = b0 + sb * offset;
  i64 at = xMajor ? b * s.W + a : a * s.W + b;
  const i64 majorStep = xMajor ? sa : sa * s.W;
  const i64 minorStep = xMajor ? sb * s.W : sb;
  std::uint32_t* const data = s.Data;
  i64 count = ihi - ilo + 1;
  if (m == 0) {
    for (; count > 0; --count, at += majorStep) data[at] = pixel;
    return;
  }
  for (; count > 0; --count) {
    data[at] = pixel;
    at += majorStep;
    rem += twoM;
    if (rem >= twoN) {
      rem -= twoN;
      at += minorStep;
    }
  }
}

// A half-open box normalised from two corners in any order.
struct Box {
  Box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
      : L(std::min(x1, x2)), R(std::max(x1, x2)), T(std::min(y1, y2)), B(std::max(y1, y2)) {}
  bool Degenerate() const { return L == R || T == B; }
  i64 L, R, T, B;
};

// Columns Lo..Hi of one row; empty when Lo > Hi.
struct ColumnRange {
  i64 Lo = 1;
  i64 Hi = 0;
  bool Empty() const { return Lo > Hi; }
};

// The covered columns of each row of the ellipse inscribed in a box, exactly. In doubled
// coordinates a pixel centre is (2x+1, 2y+1) and the ellipse's centre (L+R, T+B); the pixel is
// covered when (dx·H)² <= W²·(H² - dy²), with W, H the box's sides and dx, dy the doubled offsets.
// Rows are meant to be asked for in order: each starts its search from the previous row's edge.
class EllipseRows {
 public:
  explicit EllipseRows(const Box& box)
      : Box_(box),
        W_(u64(box.R - box.L)),
        H_(u64(box.B - box.T)),
        W2_(W_ * W_),
        SumX_(box.L + box.R),
        SumY_(box.T + box.B),
        Parity_((1 - SumX_) & 1),
        Small_(W_ < SmallSide && H_ < SmallSide) {}

  i64 SumX() const { return SumX_; }
  i64 SumY() const { return SumY_; }

  // The largest doubled offset |dx| of a covered pixel centre in row y, or -1 when none is.
  i64 HalfWidth(i64 y) {
    if (y < Box_.T || y >= Box_.B) return -1;
    const u64 a = u64(Abs(2 * y + 1 - SumY_));  // < H, so H² - a² > 0
    const u64 k = (H_ - a) * (H_ + a);
    const i64 dx = Small_ ? Settle(u64{W2_ * k}, k) : Settle(u128(W2_) * k, k);
    Hint_ = dx;
    return dx < 0 ? -1 : dx;
  }

  // The columns whose doubled offsets from the centre lie within ±dx (dx >= 0).
  ColumnRange Columns(i64 dx) const { return {(SumX_ - 1 - dx) / 2, (SumX_ - 1 + dx) / 2}; }

 private:
  // Below this side every product of the exact test fits in 64 bits.
  static constexpr u64 SmallSide = u64{1} << 15;

  // The largest |dx| (of the parity of W - 1, at most W - 1) with (dx·H)² <= limit, or < 0.
  template <class U>
  i64 Settle(U limit, u64 k) const {
    auto fits = [&](i64 dx) {
      const U scaled = U(u64(dx) * H_);
      return scaled * scaled <= limit;
    };
    const i64 maxDx = i64(W_) - 1;
    i64 dx = Hint_;
    // Large boxes move their edge by many columns from row to row; there, and on the first row,
    // start from the floating-point estimate instead.
    if (dx < 0 || !Small_) {
      const double estimate = double(W_) * std::sqrt(double(k)) / double(H_);
      dx = estimate >= double(maxDx) ? maxDx : i64(estimate);
      if ((dx & 1) != Parity_) --dx;
    }
    while (dx >= 0 && !fits(dx)) dx -= 2;
    while (dx + 2 <= maxDx && fits(dx + 2)) dx += 2;
    return dx;
  }

  Box Box_;
  u64 W_;
  u64 H_;
  u64 W2_;
  i64 SumX_;
  i64 SumY_;
  i64 Parity_;
  bool Small_;
  i64 Hint_ = -1;
};

// Calls visit(y, covered, inner) for each visible row of the ellipse in `box` that covers a
// pixel: the covered columns, and those of them whose four neighbours are covered too. All rows
// are centred alike, so the inner half-width is the least of the row's own less one pixel and
// those of the rows above and below.
template <class Visit>
void ForEachEllipseRow(const Surface& s, EllipseRows& rows, const Box& box, Visit visit) {
  const i64 y0 = std::max<i64>(box.T, 0);
  const i64 y1 = std::min<i64>(box.B, s.H);
  if (y0 >= y1 || s.W == 0) return;
  i64 above = rows.HalfWidth(y0 - 1);
  i64 cur = rows.HalfWidth(y0);
  for (i64 y = y0; y < y1; ++y) {
    const i64 below = rows.HalfWidth(y + 1);
    if (cur >= 0) {
      const i64 inner = std::min({cur - 2, above, below});
      visit(y, rows.Columns(cur), inner >= 0 ? rows.Columns(inner) : ColumnRange{});
    }
    above = cur;
    cur = below;
  }
}

i128 Cross(i64 ax, i64 ay, i64 bx, i64 by) { return i128(ax) * by - i128(ay) * bx; }

// The directions (y up, as the viewer sees the screen) in the counter-clockwise sweep from u to v.
class Sweep {
 public:
  Sweep(i64 ux, i64 uy, i64 vx, i64 vy) : Ux_(ux), Uy_(uy), Vx_(vx), Vy_(vy) {
    if (Ux_ == 0 && Uy_ == 0) Ux_ = 1;
    if (Vx_ == 0 && Vy_ == 0) Vx_ = 1;
    const i128 c = Cross(Ux_, Uy_, Vx_, Vy_);
    const i128 dot = i128(Ux_) * Vx_ + i128(Uy_) * Vy_;
    if (c > 0) {
      Kind_ = Kind::Narrow;
    } else if (c < 0) {
      Kind_ = Kind::Wide;
    } else {
      Kind_ = dot > 0 ? Kind::Full : Kind::Half;
    }
  }

  bool Full() const { return Kind_ == Kind::Full; }

  bool Contains(i64 px, i64 py) const {
    if (px == 0 && py == 0) px = 1;
    switch (Kind_) {
      case Kind::Full: return true;
      case Kind::Half: return Cross(Ux_, Uy_, px, py) >= 0;
      case Kind::Narrow: return Cross(Ux_, Uy_, px, py) >= 0 && Cross(px, py, Vx_, Vy_) >= 0;
      case Kind::Wide: return Cross(Ux_, Uy_, px, py) >= 0 || Cross(px, py, Vx_, Vy_) >= 0;
    }
    return false;
  }

 private:
  // Narrow: under half a turn; Wide: over half a turn; Half: exactly half a turn.
  enum class Kind { Full, Half, Narrow, Wide };
  i64 Ux_, Uy_, Vx_, Vy_;
  Kind Kind_ = Kind::Full;
};

}  // namespace

void RasterCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const Point from = PenPos();
  SetPenPos({x, y});
  if (GetPenStyle() == PenStyle::Clear) return;
  DrawLine(Surface(*Target_), from.X, from.Y, x, y, ToPixel(PenColor()));
}

void RasterCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  const bool pen = GetPenStyle() == PenStyle::Solid;
  const bool brush = GetBrushStyle() == BrushStyle::Solid;
  if (box.Degenerate() || (!pen && !brush)) return;
  const Surface s(*Target_);
  const std::uint32_t penPixel = ToPixel(PenColor());
  const std::uint32_t brushPixel = ToPixel(BrushColor());
  const i64 y0 = std::max<i64>(box.T, 0);
  const i64 y1e = std::min<i64>(box.B, s.H);
  for (i64 y = y0; y < y1e; ++y) {
    if (!pen) {
      s.Span(y, box.L, box.R, brushPixel);
    } else if (y == box.T || y == box.B - 1) {
      s.Span(y, box.L, box.R, penPixel);
    } else {
      s.Span(y, box.L, box.L + 1, penPixel);
      if (brush) s.Span(y, box.L + 1, box.R - 1, brushPixel);
      s.Span(y, box.R - 1, box.R, penPixel);
    }
  }
}

void RasterCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  const bool pen = GetPenStyle() == PenStyle::Solid;
  const bool brush = GetBrushStyle() == BrushStyle::Solid;
  if (box.Degenerate() || (!pen && !brush)) return;
  const Surface s(*Target_);
  const std::uint32_t penPixel = ToPixel(PenColor());
  const std::uint32_t brushPixel = ToPixel(BrushColor());
  EllipseRows rows(box);
  ForEachEllipseRow(s, rows, box, [&](i64 y, const ColumnRange& cur, const ColumnRange& inner) {
    if (!pen) {
      s.Span(y, cur.Lo, cur.Hi + 1, brushPixel);
    } else if (inner.Empty()) {
      s.Span(y, cur.Lo, cur.Hi + 1, penPixel);
    } else {
      s.Span(y, cur.Lo, inner.Lo, penPixel);
      if (brush) s.Span(y, inner.Lo, inner.Hi + 1, brushPixel);
      s.Span(y, inner.Hi + 1, cur.Hi + 1, penPixel);
    }
  });
}

void RasterCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  const Box box(x1, y1, x2, y2);
  if (box.Degenerate() || GetPenStyle() == PenStyle::Clear) return;
  const Surface s(*Target_);
  const std::uint32_t penPixel = ToPixel(PenColor());
  EllipseRows rows(box);
  const i64 sumX = rows.SumX();
  const i64 sumY = rows.SumY();
  // Doubled offsets from the centre, y negated so that counter-clockwise is the usual sense.
  const Sweep sweep(2 * i64{x3} - sumX, sumY - 2 * i64{y3}, 2 * i64{x4} - sumX, sumY - 2 * i64{y4});
  ForEachEllipseRow(s, rows, box, [&](i64 y, const ColumnRange& cur, const ColumnRange& inner) {
    auto paint = [&](i64 from, i64 to) {  // columns from..to-1
      if (sweep.Full()) {
        s.Span(y, from, to, penPixel);
        return;
      }
      from = std::max<i64>(from, 0);
      to = std::min(to, s.W);
      std::uint32_t* row = s.Row(y);
      for (i64 x = from; x < to; ++x) {
        if (sweep.Contains(2 * x + 1 - sumX, sumY - 2 * y - 1)) row[x] = penPixel;
      }
    };
    if (inner.Empty()) {
      paint(cur.Lo, cur.Hi + 1);
    } else {
      paint(cur.Lo, inner.Lo);
      paint(inner.Hi + 1, cur.Hi + 1);
    }
  });
}

void RasterCanvas::Polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (GetBrushStyle() == BrushStyle::Solid) FillPolygon(points, ToPixel(BrushColor()));
  if (GetPenStyle() == PenStyle::Clear) return;
  const Surface s(*Target_);
  const std::uint32_t penPixel = ToPixel(PenColor());
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    const Point b = points[i + 1 < n ? i + 1 : 0];
    DrawLine(s, a.X, a.Y, b.X, b.Y, penPixel);
  }
}

void RasterCanvas::FillPolygon(std::span<const Point> points, std::uint32_t pixel) {
  const Surface s(*Target_);
  if (s.W == 0 || s.H == 0) return;
  Edges_.clear();
  i64 bottom = 0;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    Point a = points[i];
    Point b = points[i + 1 < n ? i + 1 : 0];
    if (a.Y == b.Y) continue;  // a horizontal edge only bounds the rows, which the others do
    if (a.Y > b.Y) std::swap(a, b);
    if (b.Y <= 0 || a.Y >= s.H) continue;
    Edge e;
    e.Top = a.Y;
    e.Bottom = b.Y;
    e.X0 = a.X;
    e.X1 = b.X;
    Edges_.push_back(e);
    bottom = std::max(bottom, e.Bottom);
  }
  if (Edges_.empty()) return;
  const std::size_t edgeCount = Edges_.size();
  Edge* const edges = Edges_.data();
  // Most polygons have a handful of edges, where insertion sort beats the general one; the
  // cut-off keeps its quadratic worst case away from polygons with many points.
  constexpr std::size_t FewEdges = 16;
  if (edgeCount <= FewEdges) {
    for (std::size_t i = 1; i < edgeCount; ++i) {
      const Edge e = edges[i];
      std::size_t j = i;
      for (; j > 0 && edges[j - 1].Top > e.Top; --j) edges[j] = edges[j - 1];
      edges[j] = e;
    }
  } else {
    std::sort(Edges_.begin(), Edges_.end(),
              [](const Edge& a, const Edge& b) { return a.Top < b.Top; });
  }

  // Row y samples the line through the pixel centres. An edge from (X0, Top) to (X1, Bottom)
  // crosses it at X0 + (y - Top)·(X1 - X0) / (Bottom - Top), and the first column at or right
  // of that is X0 + ceil((y - Top)·(X1 - X0) / Den) with Den = Bottom - Top; from one row to
  // the next the numerator grows by X1 - X0.
  auto start = [](Edge& e, i64 y) {
    e.Den = e.Bottom - e.Top;
    const i128 w = i128(y - e.Top) * (e.X1 - e.X0);
    e.Q = FloorDiv(w, e.Den);
    e.R = i64(w - i128(e.Q) * e.Den);
    const i64 step = e.X1 - e.X0;
    e.StepQ = FloorDiv(step, e.Den);
    e.StepR = step - e.StepQ * e.Den;
  };

  if (Active_.size() < edgeCount) Active_.resize(edgeCount);
  if (Crossings_.size() < edgeCount) Crossings_.resize(edgeCount);
  std::size_t* const active = Active_.data();
  i64* const crossings = Crossings_.data();
  std::size_t activeCount = 0;
  // The first row at which an active edge ends; until then the active list needs no pruning.
  i64 firstEnd = INT64_MAX;
  std::size_t next = 0;
  const i64 yEnd = std::min(bottom, s.H);
  for (i64 y = std::max<i64>(edges[0].Top, 0); y < yEnd; ++y) {
    if (firstEnd <= y) {
      std::size_t kept = 0;
      firstEnd = INT64_MAX;
      for (std::size_t k = 0; k < activeCount; ++k) {
        const std::size_t idx = active[k];
        if (edges[idx].Bottom <= y) continue;
        firstEnd = std::min(firstEnd, edges[idx].Bottom);
        active[kept++] = idx;
      }
      activeCount = kept;
    }
    while (next < edgeCount && std::max<i64>(edges[next].Top, 0) <= y) {
      start(edges[next], y);
      firstEnd = std::min(firstEnd, edges[next].Bottom);
      active[activeCount++] = next++;
    }
    for (std::size_t k = 0; k < activeCount; ++k) {
      Edge& e = edges[active[k]];
      crossings[k] = e.X0 + e.Q + (e.R != 0 ? 1 : 0);
      e.Q += e.StepQ;
      e.R += e.StepR;
      if (e.R >= e.Den) {
        e.R -= e.Den;
        ++e.Q;
      }
    }
    if (activeCount == 2) {
      // The common case of a convex polygon: one span between its two crossings.
      const i64 c0 = crossings[0];
      const i64 c1 = crossings[1];
      if (c0 <= c1) {
        s.Span(y, c0, c1, pixel);
      } else {
        s.Span(y, c1, c0, pixel);
      }
      continue;
    }
    // Insertion sort: a row crosses few edges, and they keep their order from row to row.
    for (std::size_t i = 1; i < activeCount; ++i) {
      const i64 c = crossings[i];
      std::size_t j = i;
      for (; j > 0 && crossings[j - 1] > c; --j) crossings[j] = crossings[j - 1];
      crossings[j] = c;
    }
    for (std::size_t k = 0; k + 1 < activeCount; k += 2) {
      s.Span(y, crossings[k], crossings[k + 1], pixel);
    }
  }
}

void RasterCanvas::Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) {
  Bitmap& target = *Target_;
  const i64 sx = std::max<i64>(0, -i64{x});
  const i64 sy = std::max<i64>(0, -i64{y});
  const i64 w = std::min<i64>(bitmap.Width() - sx, target.Width() - (i64{x} + sx));
  const i64 h = std::min<i64>(bitmap.Height() - sy, target.Height() - (i64{y} + sy));
  if (w <= 0 || h <= 0) return;
  // Copying a bitmap onto itself further down must start from the bottom row.
  const bool bottomUp = &bitmap == &target && y > 0;
  for (i64 k = 0; k < h; ++k) {
    const i64 row = bottomUp ? h - 1 - k : k;
    std::memmove(target.Row(std::int32_t(y + sy + row)) + (x + sx),
                 bitmap.Row(std::int32_t(sy + row)) + sx, std::size_t(w) * sizeof(std::uint32_t));
  }
}

}  // namespace canvas
