// AntialiasedCanvas, Sweep::Cells: a figure that is one polygon, accumulated with its exact area.
//
// The polygon's points lie on the coordinate grid of 1/1024 pixel, and everything here is done
// in integers of that grid: every edge, cut into the pixel rows it crosses (and those pieces
// into the pixel columns), adds its height there (signed by its direction) to the cells right
// of it and the part of its cell right of it; summed along a row, that gives the integral of
// the winding number over each pixel. Each crossing of a row or column boundary is worked out
// from the edge's or the piece's own ends, so a figure's pixels depend only on where it lies
// relative to the pixel grid, never on where the bitmap's edges cut it. The sum is the nonzero
// area wherever a pixel holds only two neighbouring winding numbers (0 and 1, or 1 and 2, ...)
// or none that is 0. A polygon of one chain down and one up that do not cross winds 0 or ±1
// everywhere, so all its rows are summed; in any other polygon each row is checked for that
// before it is integrated, and sampled where it fails.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "canvas/AntialiasedBlend.h"
#include "canvas/AntialiasedCanvas.h"

namespace canvas {

namespace {

constexpr int kRows = AntialiasedCanvas::SampleRows;
// The coordinate grid: a pixel is kOne units wide and high. The precise calls' points are
// rounded to it, so a figure moved by whole pixels has the same fractions.
constexpr int kShift = 10;
constexpr std::int32_t kOne = 1 << kShift;
// A piece of height h contributes h · 2 · kOne to the cells right of it; a whole pixel's
// coverage is kFull.
constexpr std::int32_t kFull = 2 * kOne * kOne;
// How far from the bitmap's origin a point may lie, in pixels, and how large the bitmap may
// be, for the grid's coordinates and their differences to stay within 32-bit integers.
constexpr double kReach = 1 << 19;
constexpr std::int32_t kMaxSide = 1 << 19;
// Each chain adds at most kFull to each cell of a row and to the row's sum (and the winding
// number is at most half the number of chains): below this many chains every sum stays within
// 32-bit integers.
constexpr std::size_t kMaxChains = 1000;

// floor(v / kOne) and ceil(v / kOne); >> on a negative int32 is the floor since C++20.
std::int32_t FloorRow(std::int32_t v) { return v >> kShift; }
std::int32_t CeilRow(std::int32_t v) { return -((-v) >> kShift); }

// v on the coordinate grid, rounded to the nearest unit (ties to even, as the snap of the
// other figures' points), for |v| <= kReach: adding and taking away 1.5 · 2^52 leaves a double
// with no fraction.
inline std::int32_t ToGrid(double v) {
  constexpr double kRound = 0x1.8p52;
  return std::int32_t((v * kOne + kRound) - kRound);
}

// floor(t) for |t| < 2^31.
inline std::int32_t FloorToInt(double t) {
  const auto i = std::int32_t(t);
  return i - (t < double(i));
}

// The x of edge e at y, Y0 <= y <= Y1, on the grid: its ends exactly, in between the floor of
// the line's x, worked out from the edge's own ends only.
template <class GridEdge>
inline std::int32_t EdgeX(const GridEdge& e, std::int32_t y) {
  if (y == e.Y1) return e.X1;
  return e.X0 + FloorToInt(double(y - e.Y0) * e.Slope);
}

// How the height of a piece from xa to xb of height `height` grows with x.
inline double Rise(std::int32_t xa, std::int32_t xb, std::int32_t height) {
  return double(height) / double(xb - xa);
}

// The height of a piece from xa (xa <= x) of height `height` and rise `rise` that lies left of
// x: the one rule for where a piece crosses a cell's side, whichever path adds it.
inline std::int32_t HeightLeftOf(std::int32_t xa, std::int32_t height, double rise,
                                 std::int32_t x) {
  return std::min(height, std::int32_t(double(x - xa) * rise));
}

// Adds a piece from xa to xb (grid units) of signed height h (|h| <= kOne, one pixel row) that
// crosses more than two cells or leaves the bitmap: cells left of it add to `left`, cells
// right of it are dropped.
[[gnu::noinline]] void AddLongPiece(std::int32_t* acc, std::int32_t& left, std::int32_t xa,
                                    std::int32_t xb, std::int32_t h, std::int32_t width) {
  if (xb < xa) std::swap(xa, xb);
  const std::int32_t c0 = xa >> kShift;
  const std::int32_t c1 = xb > xa ? (xb - 1) >> kShift : c0;
  if (c1 < 0) {
    left += h * 2 * kOne;
    return;
  }
  if (c0 >= width) return;
  const std::int32_t sign = h < 0 ? -1 : 1, height = std::abs(h);
  const double rise = Rise(xa, xb, height);
  std::int32_t c = c0, done = 0, from = xa - (c0 << kShift);
  if (c0 < 0) {
    done = HeightLeftOf(xa, height, rise, 0);
    left += sign * done * 2 * kOne;
    c = 0, from = 0;
  }
  for (; c <= c1 && c < width; ++c) {
    const std::int32_t next = c == c1 ? height : HeightLeftOf(xa, height, rise, (c + 1) << kShift);
    const std::int32_t to = c == c1 ? xb - (c << kShift) : kOne;
    const std::int32_t dy = sign * (next - done), f = from + to;
    acc[c] += dy * (2 * kOne - f);
    acc[c + 1] += dy * f;
    done = next, from = 0;
  }
}

// Adds the piece from xa to xb of signed height h: afterwards the sum of acc up to cell c is
// 2 · kOne · h times the share of cell c's width that lies right of the piece, averaged over
// its height. Its height is shared among the cells it crosses by where it crosses their
// sides, worked out from the piece's own ends.
[[gnu::always_inline]] inline void AddPiece(std::int32_t* acc, std::int32_t& left, std::int32_t xa,
                                            std::int32_t xb, std::int32_t h, std::int32_t width) {
  const std::int32_t lo = std::min(xa, xb), hi = std::max(xa, xb);
  const std::int32_t c = lo >> kShift;
  const std::int32_t side = (c + 1) << kShift;  // the cell's right side
  if (std::uint32_t(c) < std::uint32_t(width)) {
    if (hi <= side) {  // inside the cell
      const std::int32_t f = lo + hi - 2 * (c << kShift);
      acc[c] += h * (2 * kOne - f);
      acc[c + 1] += h * f;
      return;
    }
    if (hi <= side + kOne && c + 1 < width) {  // across one side, into the next cell
      const std::int32_t height = std::abs(h), sign = h < 0 ? -1 : 1;
      const std::int32_t h0 = sign * HeightLeftOf(lo, height, Rise(lo, hi, height), side),
                         h1 = h - h0;
      const std::int32_t f0 = lo - (c << kShift) + kOne, f1 = hi - side;
      acc[c] += h0 * (2 * kOne - f0);
      acc[c + 1] += h0 * f0 + h1 * (2 * kOne - f1);
      acc[c + 2] += h1 * f1;
      return;
    }
  }
  AddLongPiece(acc, left, xa, xb, h, width);
}

// The 8-bit level of a summed coverage.
inline std::uint32_t Level(std::int32_t run) {
  // |run| as an unsigned number, which holds it even for the most negative int32.
  const std::uint32_t magnitude = run < 0 ? 0u - std::uint32_t(run) : std::uint32_t(run);
  const std::uint32_t a = std::min(magnitude, std::uint32_t(kFull));
  return (a * 255 + kFull / 2) >> (2 * kShift + 1);
}

void Composite(std::uint32_t* row, std::int32_t c, std::int32_t run, std::uint32_t pixel) {
  const std::uint32_t alpha = Level(run);
  if (alpha == 255) {
    row[c] = pixel;
  } else if (alpha != 0) {
    row[c] = detail::Blend(pixel, row[c], alpha);
  }
}

// Writes n pixels of one colour; the runs inside a figure are short, too short for a call.
inline void FillPixels(std::uint32_t* row, std::int32_t n, std::uint32_t pixel) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(std::int32_t(pixel));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), four);
#endif
  for (; i < n; ++i) row[i] = pixel;
}

// Paints pixels from..to-1 of the row by one summed coverage: the fill where it is whole, as
// between the clusters of most rows.
inline void FillRun(std::uint32_t* row, std::int32_t from, std::int32_t to, std::int32_t run,
                    std::uint32_t pixel) {
  if (Level(run) == 255) return FillPixels(row + from, to - from, pixel);
  for (std::int32_t c = from; c < to; ++c) Composite(row, c, run, pixel);
}

#if defined(__SSE2__)
// The 8-bit levels of four summed coverages, as Level() gives them.
__m128i Levels(__m128i run) {
  const __m128i negative = _mm_srai_epi32(run, 31);
  __m128i a = _mm_sub_epi32(_mm_xor_si128(run, negative), negative);
  const __m128i full = _mm_set1_epi32(kFull);
  // |run| may wrap to a negative number only for the most negative int32: that is above full.
  const __m128i over = _mm_or_si128(_mm_cmpgt_epi32(a, full), _mm_srai_epi32(a, 31));
  a = _mm_or_si128(_mm_andnot_si128(over, a), _mm_and_si128(over, full));
  a = _mm_sub_epi32(_mm_slli_epi32(a, 8), a);
  return _mm_srli_epi32(_mm_add_epi32(a, _mm_set1_epi32(kFull / 2)), 2 * kShift + 1);
}

// detail::Blend() of two pixels in 16-bit lanes: background b and levels `level` (each repeated
// for the pixel's four channels) against the colour fg.
__m128i BlendTwo(__m128i fg, __m128i b, __m128i level) {
  const __m128i max = _mm_set1_epi16(255);
  // (F · a + B · (255 − a) + 127) / 255, the division as in detail::Blend().
  __m128i t =
      _mm_add_epi16(_mm_mullo_epi16(fg, level), _mm_mullo_epi16(b, _mm_sub_epi16(max, level)));
  t = _mm_add_epi16(t, _mm_set1_epi16(127));
  t = _mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8));
  return _mm_srli_epi16(t, 8);
}

// The blended pixels `out`, opaque, where level a is neither 0 (the background bg stays) nor
// 255 (the colour fgAll as it is).
__m128i Choose(__m128i out, __m128i a, __m128i bg, __m128i fgAll) {
  out = _mm_or_si128(out, _mm_set1_epi32(std::int32_t(0xFF000000u)));
  const __m128i none = _mm_cmpeq_epi32(a, _mm_setzero_si128());
  const __m128i whole = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
  out = _mm_or_si128(_mm_andnot_si128(none, out), _mm_and_si128(none, bg));
  return _mm_or_si128(_mm_andnot_si128(whole, out), _mm_and_si128(whole, fgAll));
}

// Composite() of the four pixels row[0..4) by the four coverages, in 16-bit lanes: the same
// steps to the 8-bit level, then the same integer blend for every channel.
void Composite4(std::uint32_t* row, __m128i coverage, std::uint32_t pixel) {
  const __m128i a = Levels(coverage);
  const __m128i zero = _mm_setzero_si128();
  // Each pixel's level in the four lanes of its channels.
  const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(a, a), _mm_packs_epi32(a, a));
  const __m128i fgAll = _mm_set1_epi32(std::int32_t(pixel));
  const __m128i fg = _mm_unpacklo_epi8(fgAll, zero);
  const __m128i bg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i out =
      _mm_packus_epi16(BlendTwo(fg, _mm_unpacklo_epi8(bg, zero), _mm_unpacklo_epi32(pairs, pairs)),
                       BlendTwo(fg, _mm_unpackhi_epi8(bg, zero), _mm_unpackhi_epi32(pairs, pairs)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row), Choose(out, a, bg, fgAll));
}

// Composite4() of the two pixels row[0..2) by the first two coverages: half the work, for the
// many clusters one or two pixels wide.
void Composite2(std::uint32_t* row, __m128i coverage, std::uint32_t pixel) {
  const __m128i a = Levels(coverage);
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(a, a), _mm_packs_epi32(a, a));
  const __m128i fgAll = _mm_set1_epi32(std::int32_t(pixel));
  const __m128i fg = _mm_unpacklo_epi8(fgAll, zero);
  const __m128i bg = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
  const __m128i out = _mm_packus_epi16(
      BlendTwo(fg, _mm_unpacklo_epi8(bg, zero), _mm_unpacklo_epi32(pairs, pairs)), zero);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(row), Choose(out, a, bg, fgAll));
}
#endif

}  // namespace

bool AntialiasedCanvas::KeepLone(std::span<const PointF> points) {
  if (Target_->Width() > kMaxSide || Target_->Height() > kMaxSide) return false;
  Lone_.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointF p = points[i];
    // Also false for NaN.
    if (!(std::abs(p.X) <= kReach && std::abs(p.Y) <= kReach)) return false;
    Lone_[i] = {ToGrid(p.X), ToGrid(p.Y)};
  }
  LoneKept_ = true;
  return true;
}

bool AntialiasedCanvas::BuildGridEdges(std::int32_t firstRow, std::int32_t endRow) {
  GridChains_.clear();
  FlatRows_.assign(std::size_t(endRow - firstRow), 0);
  const std::size_t n = Lone_.size();
  // Where edge i runs: +1 down the screen, -1 up, 0 along a row.
  const auto dir = [&](std::size_t i) {
    const std::int32_t y0 = Lone_[i].Y, y1 = Lone_[i + 1 == n ? 0 : i + 1].Y;
    return y0 < y1 ? 1 : y0 > y1 ? -1 : 0;
  };
  // Chains begin where the direction changes: the walk begins at such an edge, so that each
  // chain lies in one piece.
  std::size_t start = 0;
  std::int32_t before = dir(n - 1), d = dir(0);
  while (start < n && !(d != 0 && d != before)) {
    ++start;
    before = d;
    if (start < n) d = dir(start);
  }
  if (start == n) return true;  // no edge leaves its row: nothing to fill
  std::int32_t chainDir = 0;
  std::uint32_t chainFirst = 0, count = 0;
  if (GridEdges_.size() < n) GridEdges_.resize(n);  // room for every edge; grown, never emptied
  const auto endChain = [&] {
    if (count == chainFirst) return;
    // Chains are kept top-down; one running up the screen was walked bottom-up.
    if (chainDir < 0) std::reverse(GridEdges_.begin() + chainFirst, GridEdges_.begin() + count);
    GridChains_.push_back({chainFirst, count - 1, chainDir});
  };
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = start + k < n ? start + k : start + k - n;
    const GridPoint a = Lone_[i], b = Lone_[i + 1 == n ? 0 : i + 1];
    const std::int32_t dk = a.Y < b.Y ? 1 : a.Y > b.Y ? -1 : 0;
    if (dk != chainDir) {
      endChain();
      chainDir = dk;
      chainFirst = count;
    }
    if (dk > 0) {
      GridEdges_[count++] = {a.X, a.Y, b.X, b.Y, double(b.X - a.X) / double(b.Y - a.Y)};
    } else if (dk < 0) {
      GridEdges_[count++] = {b.X, b.Y, a.X, a.Y, double(a.X - b.X) / double(a.Y - b.Y)};
    } else {
      // A horizontal edge inside a row: that row's sums may hide where winding numbers change.
      const std::int32_t row = FloorRow(a.Y);
      if ((a.Y & (kOne - 1)) != 0 && row >= firstRow && row < endRow)
        FlatRows_[std::size_t(row - firstRow)] = 1;
    }
  }
  endChain();
  return GridChains_.size() < kMaxChains;
}

bool AntialiasedCanvas::RasteriseCells(std::uint32_t pixel) {
  const std::int32_t width = Target_->Width(), height = Target_->Height();
  std::int32_t top = height * kOne, bottom = 0;
  for (const GridPoint& p : Lone_) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  const std::int32_t firstRow = std::max(0, FloorRow(top));
  const std::int32_t endRow = std::min(height, CeilRow(bottom));
  if (firstRow >= endRow) return true;
  if (!BuildGridEdges(firstRow, endRow)) return false;
  const auto rows = std::size_t(endRow - firstRow);
  AccStride_ = std::size_t(width) + 2;
  if (AccRows_.size() < rows * AccStride_) AccRows_.assign(rows * AccStride_, 0);
  LeftCover_.assign(rows, 0);
  if (GridChains_.size() == 2 && ChainsKeepApart(GridChains_[0], GridChains_[1])) {
    RasteriseTwoChains(pixel, firstRow, endRow);
    return true;
  }
  RowHead_.assign(rows, NoStretch);
  // A chain has one stretch in each row it meets: room for all, so that listing them is a store.
  std::size_t most = 0;
  for (const GridChain& c : GridChains_) {
    const std::int32_t first = std::max(FloorRow(GridEdges_[c.First].Y0), firstRow);
    most += std::size_t(std::max(0, std::min(CeilRow(GridEdges_[c.Last].Y1), endRow) - first));
  }
  if (Stretches_.size() < most) Stretches_.resize(most);
  StretchCount_ = 0;
  for (const GridChain& c : GridChains_) AccumulateChain(c, firstRow, endRow);
  for (std::size_t r = 0; r < rows; ++r) {
    if (RowHead_[r] == NoStretch) continue;
    std::int32_t* acc = AccRows_.data() + r * AccStride_;
    const auto y = std::int32_t(r) + firstRow;
    if (!FlatRows_[r] && RowSumsAreExact(RowHead_[r])) {
      PaintClusters(Clusters_, acc, LeftCover_[r], y, pixel);
    } else {
      ListRow(RowHead_[r]);
      SampleRow(acc, y, pixel);
    }
  }
  return true;
}

bool AntialiasedCanvas::ChainsKeepApart(const GridChain& a, const GridChain& b) const {
  const GridEdge& a0 = GridEdges_[a.First];
  const GridEdge& b0 = GridEdges_[b.First];
  if (a.Dir == b.Dir || a0.Y0 != b0.Y0 || GridEdges_[a.Last].Y1 != GridEdges_[b.Last].Y1)
    return false;
  // Both are straight between their corners: the sign of a - b at every corner of either
  // decides, exactly, as the corners are on the grid. 0 is allowed: where they touch, the
  // winding number stays 0 or that of the polygon's inside.
  int sign = 0;
  const auto check = [&](const GridChain& s, const GridChain& other, int flip) {
    std::uint32_t k = other.First;
    for (std::uint32_t e = s.First; e <= s.Last + 1; ++e) {
      const bool end = e > s.Last;
      const std::int32_t x = end ? GridEdges_[s.Last].X1 : GridEdges_[e].X0;
      const std::int32_t y = end ? GridEdges_[s.Last].Y1 : GridEdges_[e].Y0;
      while (k < other.Last && GridEdges_[k].Y1 < y) ++k;
      const GridEdge& o = GridEdges_[k];
      const std::int64_t d =
          std::int64_t(o.X0 - x) * (o.Y1 - o.Y0) + std::int64_t(y - o.Y0) * (o.X1 - o.X0);
      const int v = flip * (d > 0 ? 1 : d < 0 ? -1 : 0);
      if (v == 0) continue;
      if (sign == 0) sign = v;
      if (v != sign) return false;
    }
    return true;
  };
  return check(b, a, 1) && check(a, b, -1);
}

void AntialiasedCanvas::RasteriseTwoChains(std::uint32_t pixel, std::int32_t firstRow,
                                           std::int32_t endRow) {
  const auto rows = std::size_t(endRow - firstRow);
  constexpr CellRange kNone = {std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::min()};
  ChainCells_.assign(2 * rows, kNone);
  for (std::size_t i = 0; i < 2; ++i) {
    CellRange* cells = ChainCells_.data() + i * rows;
    WalkChain(GridChains_[i], firstRow, endRow,
              [&](std::int32_t r, std::uint32_t, std::int32_t, std::int32_t x0, std::int32_t,
                  std::int32_t x1) {
                const std::int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
                CellRange& c = cells[r];
                c.C0 = std::min(c.C0, lo >> kShift);
                c.C1 = std::max(c.C1, hi > lo ? (hi - 1) >> kShift : lo >> kShift);
              });
  }
  // A polygon of two chains that do not cross winds 0 or ±1: the sums are its exact area in
  // every row.
  for (std::size_t r = 0; r < rows; ++r) {
    const CellRange a = ChainCells_[r], b = ChainCells_[rows + r];
    if (a.C0 > a.C1 && b.C0 > b.C1) continue;
    const CellRange& l = a.C0 <= b.C0 ? a : b;
    const CellRange& rr = a.C0 <= b.C0 ? b : a;
    CellRange clusters[2] = {l, rr};
    std::size_t count = 2;
    if (rr.C0 <= l.C1) {
      clusters[0].C1 = std::max(l.C1, rr.C1);
      count = 1;
    } else if (rr.C0 > rr.C1) {
      count = 1;
    }
    PaintClusters({clusters, count}, AccRows_.data() + r * AccStride_, LeftCover_[r],
                  std::int32_t(r) + firstRow, pixel);
  }
}

template <class OnPiece>
void AntialiasedCanvas::WalkChain(const GridChain& c, std::int32_t firstRow, std::int32_t endRow,
                                  OnPiece onPiece) {
  const std::int32_t width = Target_->Width();
  const std::int32_t rowsTop = firstRow * kOne, rowsBottom = endRow * kOne;
  for (std::uint32_t e = c.First; e <= c.Last; ++e) {
    const GridEdge& edge = GridEdges_[e];
    if (!(edge.Y1 > rowsTop && edge.Y0 < rowsBottom)) continue;
    // An edge that starts above the rows is taken up where it crosses into the first of them.
    std::int32_t y0 = std::max(edge.Y0, rowsTop);
    std::int32_t x0 = y0 == edge.Y0 ? edge.X0 : EdgeX(edge, y0);
    std::int32_t j = FloorRow(y0);
    const std::int32_t j1 = std::min(CeilRow(edge.Y1), endRow);
    std::int32_t* acc = AccRows_.data() + std::size_t(j - firstRow) * AccStride_;
    for (; j < j1; ++j, acc += AccStride_) {
      const std::int32_t y1 = std::min(edge.Y1, (j + 1) * kOne);
      const std::int32_t x1 = EdgeX(edge, y1);
      const auto r = j - firstRow;
      AddPiece(acc, LeftCover_[std::size_t(r)], x0, x1, c.Dir * (y1 - y0), width);
      onPiece(r, e, y0, x0, y1, x1);
      y0 = y1, x0 = x1;
    }
  }
}

void AntialiasedCanvas::AccumulateChain(const GridChain& c, std::int32_t firstRow,
                                        std::int32_t endRow) {
  Stretch s{0, 0, 0, 0, 0, 0, 0, 0, NoStretch, c.Dir};
  std::int32_t row = -1;  // the row of s (from firstRow), none yet
  const auto emit = [&] {
    s.Next = RowHead_[std::size_t(row)];
    RowHead_[std::size_t(row)] = StretchCount_;
    Stretches_[StretchCount_++] = s;
  };
  WalkChain(c, firstRow, endRow,
            [&](std::int32_t r, std::uint32_t e, std::int32_t y0, std::int32_t x0, std::int32_t y1,
                std::int32_t x1) {
              if (r != row) {
                if (row >= 0) emit();
                row = r;
                s.Top = y0;
                s.XTop = x0;
                s.C0 = std::numeric_limits<std::int32_t>::max();
                s.C1 = std::numeric_limits<std::int32_t>::min();
                s.EdgeFirst = e;
              }
              s.Bottom = y1;
              s.XBottom = x1;
              s.EdgeLast = e;
              const std::int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
              s.C0 = std::min(s.C0, lo >> kShift);
              s.C1 = std::max(s.C1, hi > lo ? (hi - 1) >> kShift : lo >> kShift);
            });
  if (row >= 0) emit();
}

void AntialiasedCanvas::ListRow(std::uint32_t head) {
  RowStretches_.clear();
  for (std::uint32_t i = head; i != NoStretch; i = Stretches_[i].Next) {
    // By first cell; a row holds few stretches.
    const Stretch* s = &Stretches_[i];
    std::size_t k = RowStretches_.size();
    RowStretches_.push_back(s);
    for (; k > 0 && RowStretches_[k - 1]->C0 > s->C0; --k) RowStretches_[k] = RowStretches_[k - 1];
    RowStretches_[k] = s;
  }
}

bool AntialiasedCanvas::RowSumsAreExact(std::uint32_t head) {
  // Most rows cross a figure once: two stretches that share no pixel, each across the row.
  const Stretch& a = Stretches_[head];
  if (a.Next != NoStretch && Stretches_[a.Next].Next == NoStretch) {
    const Stretch& b = Stretches_[a.Next];
    const Stretch& l = a.C0 <= b.C0 ? a : b;
    const Stretch& r = a.C0 <= b.C0 ? b : a;
    if (r.C0 > l.C1 && l.Bottom - l.Top == kOne) {
      Clusters_.clear();
      Clusters_.push_back({l.C0, l.C1});
      Clusters_.push_back({r.C0, r.C1});
      return true;
    }
  }
  ListRow(head);
  // Stretches that pass through a common pixel form a cluster, so that every pixel sees the
  // boundary of one cluster at most; between clusters the winding number is one whole number
  // over the row's height, the summed heights of the stretches left of it.
  const std::size_t count = RowStretches_.size();
  std::int32_t left = 0;
  Clusters_.clear();
  bool exact = true;
  for (std::size_t i = 0; i < count;) {
    std::int32_t right = RowStretches_[i]->C1;
    std::size_t k = i + 1;
    while (k < count && RowStretches_[k]->C0 <= right)
      right = std::max(right, RowStretches_[k++]->C1);
    Clusters_.push_back({RowStretches_[i]->C0, right});
    if (left % kOne != 0) exact = false;
    const std::int32_t w = left / kOne;
    int down = 0, up = 0;
    for (std::size_t q = i; q < k; ++q) {
      const Stretch& s = *RowStretches_[q];
      (s.Dir > 0 ? down : up) += 1;
      left += s.Dir * (s.Bottom - s.Top);
    }
    // Inside the cluster the winding number lies in [w - up, w + down]: two neighbouring
    // numbers, or all of one sign, keep the sum exact.
    exact =
        exact &&
        (down + up <= 1 || w - up >= 1 || w + down <= -1 ||
         (down == 1 && up == 1 && StretchesKeepApart(*RowStretches_[i], *RowStretches_[i + 1])));
    i = k;
  }
  return exact;
}

bool AntialiasedCanvas::StretchesKeepApart(const Stretch& a, const Stretch& b) const {
  const std::int32_t y0 = std::max(a.Top, b.Top), y1 = std::min(a.Bottom, b.Bottom);
  if (!(y0 < y1)) return false;
  // The stretch's corners: its ends and the ends of its edges between.
  const auto corner = [&](const Stretch& s, std::uint32_t i, std::int32_t& x, std::int32_t& y) {
    if (i == 0) {
      x = s.XTop, y = s.Top;
    } else if (s.EdgeFirst + i - 1 < s.EdgeLast) {
      const GridEdge& e = GridEdges_[s.EdgeFirst + i - 1];
      x = e.X1, y = e.Y1;
    } else {
      x = s.XBottom, y = s.Bottom;
    }
  };
  const auto corners = [](const Stretch& s) { return s.EdgeLast - s.EdgeFirst + 2; };
  // The sign of the stretch's x at y (Top <= y <= Bottom) minus x, exactly: the corners are
  // on the grid, so the figure moved by whole pixels gives the same signs.
  const auto side = [&](const Stretch& s, std::int32_t x, std::int32_t y) {
    std::int32_t px, py, qx, qy;
    corner(s, 0, px, py);
    for (std::uint32_t i = 1; i < corners(s); ++i) {
      corner(s, i, qx, qy);
      if (y <= qy && qy > py) {
        const std::int64_t d = std::int64_t(px - x) * (qy - py) + std::int64_t(y - py) * (qx - px);
        return d > 0 ? 1 : d < 0 ? -1 : 0;
      }
      px = qx, py = qy;
    }
    return px > x ? 1 : px < x ? -1 : 0;
  };
  // Both are straight between their corners: the sign of a - b at every corner in the common
  // range decides; 0 is allowed only at its ends, where the two may meet at a vertex.
  int sign = 0;
  const auto check = [&](const Stretch& s, const Stretch& other, int flip) {
    for (std::uint32_t i = 0; i < corners(s); ++i) {
      std::int32_t x, y;
      corner(s, i, x, y);
      if (y < y0 || y > y1) continue;
      const int v = flip * side(other, x, y);
      if (v == 0) {
        if (y != y0 && y != y1) return false;
        continue;
      }
      if (sign == 0) sign = v;
      if (v != sign) return false;
    }
    return true;
  };
  return check(b, a, 1) && check(a, b, -1) && sign != 0;
}

void AntialiasedCanvas::PaintClusters(std::span<const CellRange> clusters, std::int32_t* acc,
                                      std::int32_t run, std::int32_t y, std::uint32_t pixel) {
  const std::int32_t end = Target_->Width();
  std::uint32_t* row = Target_->Row(y);
  std::int32_t next = 0;  // the first cell not painted yet
  for (const CellRange& cluster : clusters) {
    // Cell C1 + 1 holds the rest of the cluster's last piece; cells off the bitmap were added
    // to `run` or dropped.
    const std::int32_t last = std::min(cluster.C1 + 1, end);
    if (last < next) continue;
    std::int32_t c = std::max(next, cluster.C0);
    // Between clusters the winding number is whole: the pixels are the fill or untouched.
    if (c > next && run != 0) FillRun(row, next, std::min(c, end), run, pixel);
    next = c;
    if (c >= end) break;
#if defined(__SSE2__)
    // Four cells at a time while all four are pixels of the cluster; the sum runs cell by cell.
    for (; c + 3 <= std::min(last, end - 1); c += 4) {
      const std::int32_t r0 = run + acc[c];
      const std::int32_t r1 = r0 + acc[c + 1];
      const std::int32_t r2 = r1 + acc[c + 2];
      run = r2 + acc[c + 3];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + c), _mm_setzero_si128());
      Composite4(row + c, _mm_setr_epi32(r0, r1, r2, run), pixel);
    }
    // The last one to three cells, with room in the row for four pixels: coverage 0 leaves the
    // pixels after the cluster to the fill or to the next cluster.
    if (c <= last && last < end && c + 4 <= end) {
      const std::int32_t more = last - c;
      const std::int32_t r0 = run += acc[c];
      const std::int32_t r1 = more > 0 ? run += acc[c + 1] : 0;
      const std::int32_t r2 = more > 1 ? run += acc[c + 2] : 0;
      acc[c] = 0;
      if (more > 0) acc[c + 1] = 0;
      if (more > 1) acc[c + 2] = 0;
      const __m128i coverage = _mm_setr_epi32(r0, r1, r2, 0);
      if (more < 2) {
        Composite2(row + c, coverage, pixel);
      } else {
        Composite4(row + c, coverage, pixel);
      }
      c = last + 1;
    }
#endif
    for (; c <= last; ++c) {
      run += acc[c];
      acc[c] = 0;
      if (c < end) Composite(row, c, run, pixel);
    }
    next = last + 1;
  }
  if (next < end && run != 0) FillRun(row, next, end, run, pixel);
}

void AntialiasedCanvas::SampleRow(std::int32_t* acc, std::int32_t y, std::uint32_t pixel) {
  const std::int32_t width = Target_->Width();
  std::int32_t first = width, last = -1;
  for (const Stretch* s : RowStretches_) {
    first = std::min(first, std::max(s->C0, 0));
    last = std::max(last, std::min(s->C1 + 1, width));
  }
  if (first <= last) std::fill(acc + first, acc + last + 1, 0);
  // Each sample row's spans, as upright pieces a sixteenth of the row high.
  constexpr std::int32_t h = kOne / kRows;
  std::int32_t left = 0;
  using Cross = SampleCross;
  std::vector<Cross>& xs = SampleCrossings_;
  for (int k = 0; k < kRows; ++k) {
    const std::int32_t sy = y * kOne + k * h + h / 2;
    xs.clear();
    for (const Stretch* s : RowStretches_) {
      if (!(s->Top <= sy && sy < s->Bottom)) continue;
      std::uint32_t e = s->EdgeFirst;
      while (e < s->EdgeLast && GridEdges_[e].Y1 <= sy) ++e;
      xs.push_back({EdgeX(GridEdges_[e], sy), s->Dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.X < b.X; });
    int winding = 0;
    for (const Cross& c : xs) {
      const int before = winding;
      winding += c.Dir;
      if (before == 0 && winding != 0) AddPiece(acc, left, c.X, c.X, h, width);
      if (before != 0 && winding == 0) AddPiece(acc, left, c.X, c.X, -h, width);
    }
  }
  std::uint32_t* row = Target_->Row(y);
  std::int32_t run = left;
  for (std::int32_t c = first; c <= last; ++c) {
    run += acc[c];
    acc[c] = 0;
    if (c < width) Composite(row, c, run, pixel);
  }
  // Right of the stretches the coverage stays as it is: none, unless they all lie left of the
  // bitmap.
  for (std::int32_t c = std::max(first, last + 1); run != 0 && c < width; ++c)
    Composite(row, c, run, pixel);
}

}  // namespace canvas
