// AntialiasedCanvas, Sweep::Cells: a figure that is one polygon, accumulated with its exact area.
//
// Every edge, cut into the pixel rows it crosses, adds its height there (signed by its
// direction) to the cells right of it and the part of its cell right of it; summed along a row,
// that gives the integral of the winding number over each pixel. That is the nonzero area
// wherever a pixel holds only two neighbouring winding numbers (0 and 1, or 1 and 2, ...) or
// none that is 0; each row is checked for that before it is integrated, and sampled where it
// fails.
#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "canvas/AntialiasedBlend.h"
#include "canvas/AntialiasedCanvas.h"

namespace canvas {

namespace {

constexpr int kRows = AntialiasedCanvas::SampleRows;
// How far the summed height of the chains left of a gap may lie from a whole winding number:
// beyond the rounding of a few double sums, less than any 8-bit step of coverage.
constexpr double kWholeWinding = 1e-6;
// How far off the bitmap's sides a polygon may reach and still be accumulated whole, beyond
// the bitmap's own width: a frame's rows of cells then stay within three of the bitmap's and a
// little. Rows off the bitmap cost nothing but the first row's x, so far more room is left
// above and below; beyond it, an end's distance would cost that x its precision.
constexpr double kFrameColumns = 256;
constexpr double kFrameRows = 1 << 16;

// Adds the coverage of a straight piece from x0 <= x1 (0 <= x <= width) of height h (signed)
// that crosses more than two cells; see AccumulatePiece().
[[gnu::noinline]] void AccumulateLongPiece(float* acc, double x0, double x1, double h,
                                           std::int32_t i0, std::int32_t i1) {
  const double f0 = i0;
  // Over the cells the piece crosses, its height is spread evenly in x.
  const double s = 1 / (x1 - x0);
  const double x0f = x0 - f0;
  const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
  const double x1f = x1 - i1 + 1;
  const double am = 0.5 * s * x1f * x1f;
  acc[i0] += float(h * a0);
  if (i1 == i0 + 2) {
    acc[i0 + 1] += float(h * (1 - a0 - am));
  } else {
    const double a1 = s * (1.5 - x0f);
    acc[i0 + 1] += float(h * (a1 - a0));
    const auto step = float(h * s);
    for (std::int32_t i = i0 + 2; i < i1 - 1; ++i) acc[i] += step;
    const double a2 = a1 + (i1 - i0 - 3) * s;
    acc[i1 - 1] += float(h * (1 - a2 - am));
  }
  acc[i1] += float(h * am);
}

// Adds the coverage of a straight piece from x0 to x1 (0 <= x <= width) of height h (signed):
// afterwards the sum of acc up to cell i is h times the share of the piece's height at which
// cell i lies right of it, integrated across the cell.
inline void AccumulatePiece(float* acc, double x0, double x1, double h) {
  if (x1 < x0) std::swap(x0, x1);
  // Conversion truncates, which is the floor for x >= 0.
  const auto i0 = std::int32_t(x0);
  auto i1 = std::int32_t(x1);
  i1 += x1 > i1;
  if (i1 > i0 + 1) return AccumulateLongPiece(acc, x0, x1, h, i0, i1);
  const double middle = 0.5 * (x0 + x1) - i0;
  acc[i0] += float(h * (1 - middle));
  acc[i0 + 1] += float(h * middle);
}

// AccumulatePiece() for a piece that may reach outside [0, width]: it is cut where it leaves,
// and the parts outside run along the border.
void AccumulateClipped(float* acc, double x0, double x1, double h, double width) {
  if (x0 >= 0 && x0 <= width && x1 >= 0 && x1 <= width) {
    AccumulatePiece(acc, x0, x1, h);
    return;
  }
  double cuts[4] = {0, 1, 1, 1};
  int n = 1;
  for (double side : {0.0, width}) {
    const double t = (side - x0) / (x1 - x0);
    if (t > 0 && t < 1) cuts[n++] = t;
  }
  if (n == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[n] = 1;
  for (int q = 0; q < n; ++q) {
    const double a = std::clamp(x0 + (x1 - x0) * cuts[q], 0.0, width);
    const double b = std::clamp(x0 + (x1 - x0) * cuts[q + 1], 0.0, width);
    AccumulatePiece(acc, a, b, h * (cuts[q + 1] - cuts[q]));
  }
}

void Composite(std::uint32_t* row, std::int32_t c, float run, std::uint32_t pixel) {
  const auto alpha = std::uint32_t(std::min(std::abs(run), 1.0f) * 255 + 0.5f);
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

#if defined(__SSE2__)
// The 8-bit levels of four coverages, by the same float steps as Composite().
__m128i Levels(__m128 coverage) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 v = _mm_min_ps(_mm_and_ps(coverage, magnitude), _mm_set1_ps(1.0f));
  v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  return _mm_cvttps_epi32(v);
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
// float steps to the 8-bit level, then the same integer blend for every channel.
void Composite4(std::uint32_t* row, __m128 coverage, std::uint32_t pixel) {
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
void Composite2(std::uint32_t* row, __m128 coverage, std::uint32_t pixel) {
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

void AntialiasedCanvas::FramePolygon() {
  const double width = Target_->Width(), height = Target_->Height();
  double left = 0, right = width, top = 0, bottom = height;
  for (const PointF& p : CutPolygon_) {
    left = std::min(left, p.X), right = std::max(right, p.X);
    top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  }
  const double reach = width + kFrameColumns;
  if (left < -reach || right > width + reach || top < -kFrameRows || bottom > height + kFrameRows)
    return;
  // Moved right by whole pixels, the polygon's points stay on the coordinate grid, and the
  // frame's cells see it as a bitmap wide enough would.
  CellShift_ = std::int32_t(std::ceil(-left));
  CellWidth_ = std::int32_t(std::ceil(right)) + CellShift_;
  for (PointF& p : CutPolygon_) p.X += CellShift_;
  Edges_.clear();
  Chains_.clear();
  ChainedEdges_ = 0;
  Flats_.clear();
  AddPolygon(CutPolygon_, CellWidth_, top, bottom);
  BuildChains();
}

void AntialiasedCanvas::RasteriseCells(std::uint32_t pixel, std::int32_t firstRow,
                                       std::int32_t endRow) {
  const auto rows = std::size_t(endRow - firstRow);
  AccStride_ = std::size_t(CellWidth_) + 2;
  if (AccRows_.size() < rows * AccStride_) AccRows_.assign(rows * AccStride_, 0.0f);
  FlatRows_.assign(rows, 0);
  for (const double y : Flats_) {
    const double row = std::floor(y) - firstRow;
    if (row >= 0 && row < double(rows)) FlatRows_[std::size_t(row)] = 1;
  }
  RowHead_.assign(rows, NoStretch);
  // A chain has one stretch in each row it meets: room for all, so that listing them is a store.
  std::size_t most = 0;
  for (const Chain& c : Chains_) {
    const double first = std::max(std::floor(c.Y0), double(firstRow));
    most += std::size_t(std::max(0.0, std::min(std::ceil(c.Y1), double(endRow)) - first));
  }
  if (Stretches_.size() < most) Stretches_.resize(most);
  StretchCount_ = 0;
  for (const Chain& c : Chains_) AccumulateChain(c, firstRow, endRow);
  for (std::size_t r = 0; r < rows; ++r) {
    if (RowHead_[r] == NoStretch) continue;
    float* acc = AccRows_.data() + r * AccStride_;
    const auto y = std::int32_t(r) + firstRow;
    if (!FlatRows_[r] && RowSumsAreExact(RowHead_[r])) {
      PaintClusters(acc, y, pixel);
    } else {
      ListRow(RowHead_[r]);
      SampleRow(acc, y, pixel);
    }
  }
}

void AntialiasedCanvas::AccumulateChain(const Chain& c, std::int32_t firstRow,
                                        std::int32_t endRow) {
  const double width = CellWidth_;
  Stretch s{0, 0, 0, 0, 0, 0, NoStretch, c.Dir};
  std::int32_t row = -1;  // the row of s, none yet
  const auto emit = [&] {
    const auto r = std::size_t(row - firstRow);
    s.Next = RowHead_[r];
    RowHead_[r] = StretchCount_;
    Stretches_[StretchCount_++] = s;
  };
  const double dir = c.Dir;
  for (std::uint32_t e = c.First; e <= c.Last; ++e) {
    const Edge& edge = Edges_[e];
    // A framed polygon's edge may start above the rows or end below them; it is taken up at
    // the first row as the same edge would be where it crosses into that row.
    if (!(edge.Y1 > firstRow && edge.Y0 < endRow)) continue;
    double y0 = edge.Y0, x0 = edge.X0;
    if (y0 < firstRow) y0 = firstRow, x0 = edge.X0 + (y0 - edge.Y0) * edge.Slope;
    const double yEnd = std::min(edge.Y1, double(endRow));
    // y0 >= firstRow >= 0: truncation is the floor.
    auto j = std::int32_t(y0);
    auto j1 = std::int32_t(yEnd);
    j1 += j1 < yEnd;
    // x is monotone in y along the edge as computed, so its ends bound every piece.
    const double xEnd = edge.X0 + (edge.Y1 - edge.Y0) * edge.Slope;
    const bool inside = edge.X0 >= 0 && edge.X0 <= width && xEnd >= 0 && xEnd <= width;
    float* acc = AccRows_.data() + std::size_t(j - firstRow) * AccStride_;
    for (; j < j1; ++j, acc += AccStride_) {
      const double y1 = std::min(edge.Y1, j + 1.0);
      if (!(y0 < y1)) continue;
      const double x1 = edge.X0 + (y1 - edge.Y0) * edge.Slope;
      if (j != row) {
        if (row >= 0) emit();
        row = j;
        s.Top = y0;
        s.C0 = std::numeric_limits<std::int32_t>::max();
        s.C1 = -1;
        s.EdgeFirst = e;
      }
      s.Bottom = y1;
      s.EdgeLast = e;
      const double lo = std::min(x0, x1), hi = std::max(x0, x1);
      if (inside) {
        // Conversion truncates, which is the floor for x >= 0.
        s.C0 = std::min(s.C0, std::int32_t(lo));
        s.C1 = std::max(s.C1, std::int32_t(hi) + 1);
        AccumulatePiece(acc, x0, x1, dir * (y1 - y0));
      } else {
        s.C0 = std::min(s.C0, std::int32_t(std::clamp(lo, 0.0, width)));
        s.C1 = std::max(s.C1, std::int32_t(std::clamp(hi, 0.0, width)) + 1);
        AccumulateClipped(acc, x0, x1, dir * (y1 - y0), width);
      }
      y0 = y1, x0 = x1;
    }
  }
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
  // Most rows cross a figure once: two stretches that share no pixel, the winding number
  // between them whole when the first spans the row's height.
  const Stretch& a = Stretches_[head];
  if (a.Next != NoStretch && Stretches_[a.Next].Next == NoStretch) {
    const Stretch& b = Stretches_[a.Next];
    const Stretch& l = a.C0 <= b.C0 ? a : b;
    const Stretch& r = a.C0 <= b.C0 ? b : a;
    const double h = l.Bottom - l.Top;
    if (r.C0 > l.C1 - 1 && std::abs(h - std::floor(h + 0.5)) <= kWholeWinding) {
      Clusters_.clear();
      Clusters_.push_back({l.C0, l.C1});
      Clusters_.push_back({r.C0, r.C1});
      return true;
    }
  }
  ListRow(head);
  // Stretches that reach into a common pixel form a cluster, so that every pixel sees the
  // boundary of one cluster at most; between clusters the winding number is one whole number
  // over the row's height, the summed heights of the stretches left of it.
  const std::size_t count = RowStretches_.size();
  double left = 0;
  Clusters_.clear();
  bool exact = true;
  for (std::size_t i = 0; i < count;) {
    // C1 - 1 is the last cell that the boundary passes through.
    std::int32_t right = RowStretches_[i]->C1;
    std::size_t k = i + 1;
    while (k < count && RowStretches_[k]->C0 <= right - 1)
      right = std::max(right, RowStretches_[k++]->C1);
    Clusters_.push_back({RowStretches_[i]->C0, right});
    const double w = std::floor(left + 0.5);
    if (!(std::abs(left - w) <= kWholeWinding)) exact = false;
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
  const double y0 = std::max(a.Top, b.Top), y1 = std::min(a.Bottom, b.Bottom);
  if (!(y0 < y1)) return false;
  // x of a stretch at y, from the edge that holds it (the last one for y at its bottom).
  const auto edgeAt = [&](const Stretch& s, double y) -> const Edge& {
    std::uint32_t e = s.EdgeFirst;
    while (e < s.EdgeLast && Edges_[e].Y1 <= y) ++e;
    return Edges_[e];
  };
  // Both are straight between the ends of their edges: the sign of a - b there decides. The
  // ends' x lie on the coordinate grid, so their difference is exact and the sign is the same
  // wherever the figure is moved by whole pixels; x itself would round by where it lies.
  int sign = 0;
  const auto check = [&](double y, bool end) {
    const Edge& ea = edgeAt(a, y);
    const Edge& eb = edgeAt(b, y);
    const double d = (ea.X0 - eb.X0) + ((y - ea.Y0) * ea.Slope - (y - eb.Y0) * eb.Slope);
    const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (s == 0) return end;
    if (sign == 0) sign = s;
    return s == sign;
  };
  if (!check(y0, true) || !check(y1, true)) return false;
  for (const Stretch* s : {&a, &b}) {
    for (std::uint32_t e = s->EdgeFirst; e < s->EdgeLast; ++e) {
      const double y = Edges_[e].Y1;
      if (y > y0 && y < y1 && !check(y, false)) return false;
    }
  }
  return sign != 0;
}

void AntialiasedCanvas::PaintClusters(float* acc, std::int32_t y, std::uint32_t pixel) {
  // Cells shift..end-1 are the row's pixels; a frame's cells left of them are only summed.
  const std::int32_t shift = CellShift_, end = CellShift_ + Target_->Width();
  std::uint32_t* row = Target_->Row(y);
  float run = 0;
  std::int32_t next = 0;  // the first cell not painted yet
  for (const CellRange& cluster : Clusters_) {
    std::int32_t c = std::max(next, cluster.C0);
    // Between clusters the winding number is whole: the pixels are the fill or untouched.
    if (c > next && std::abs(run) >= 0.5f) {
      const std::int32_t from = std::max(next, shift), to = std::min(c, end);
      if (from < to) FillPixels(row + (from - shift), to - from, pixel);
    }
    if (c < shift) {
      for (; c <= cluster.C1 && c < shift; ++c) {
        run += acc[c];
        acc[c] = 0;
      }
    }
#if defined(__SSE2__)
    // Four cells at a time while all four are pixels of the cluster; the sum runs cell by cell,
    // in the same order as below.
    const std::int32_t last = std::min(cluster.C1, end - 1);
    for (; c + 3 <= last; c += 4) {
      const float r0 = run + acc[c];
      const float r1 = r0 + acc[c + 1];
      const float r2 = r1 + acc[c + 2];
      run = r2 + acc[c + 3];
      _mm_storeu_ps(acc + c, _mm_setzero_ps());
      Composite4(row + (c - shift), _mm_setr_ps(r0, r1, r2, run), pixel);
    }
    // The last one to three cells, with room in the row for four pixels: coverage 0 leaves the
    // pixels after the cluster to the fill or to the next cluster.
    if (c <= cluster.C1 && cluster.C1 < end && c + 4 <= end) {
      const std::int32_t more = cluster.C1 - c;
      const float r0 = run += acc[c];
      const float r1 = more > 0 ? run += acc[c + 1] : 0.0f;
      const float r2 = more > 1 ? run += acc[c + 2] : 0.0f;
      // One to three cells: stores, not a call to memset.
      acc[c] = 0;
      if (more > 0) acc[c + 1] = 0;
      if (more > 1) acc[c + 2] = 0;
      const __m128 coverage = _mm_setr_ps(r0, r1, r2, 0.0f);
      if (more < 2) {
        Composite2(row + (c - shift), coverage, pixel);
      } else {
        Composite4(row + (c - shift), coverage, pixel);
      }
      c = cluster.C1 + 1;
    }
#endif
    for (; c <= cluster.C1; ++c) {
      run += acc[c];
      acc[c] = 0;
      if (c < end) Composite(row, c - shift, run, pixel);
    }
    next = std::max(next, cluster.C1 + 1);
  }
}

void AntialiasedCanvas::SampleRow(float* acc, std::int32_t y, std::uint32_t pixel) {
  const std::int32_t width = CellWidth_;
  const std::int32_t shift = CellShift_, end = CellShift_ + Target_->Width();
  std::int32_t first = width + 1, last = 0;
  for (const Stretch* s : RowStretches_) {
    std::fill(acc + s->C0, acc + s->C1 + 1, 0.0f);
    first = std::min(first, s->C0);
    last = std::max(last, s->C1);
  }
  constexpr float weight = 1.0f / kRows;
  const auto point = [&](float w, double x) {
    x = std::clamp(x, 0.0, double(width));
    const auto i = std::int32_t(x);
    const auto inCell = float(x - i);
    acc[i] += w * (1 - inCell);
    acc[i + 1] += w * inCell;
  };
  using Cross = SampleCross;
  std::vector<Cross>& xs = SampleCrossings_;
  for (int k = 0; k < kRows; ++k) {
    const double sy = y + (k + 0.5) / kRows;
    xs.clear();
    for (const Stretch* s : RowStretches_) {
      if (!(s->Top <= sy && sy < s->Bottom)) continue;
      std::uint32_t e = s->EdgeFirst;
      while (e < s->EdgeLast && Edges_[e].Y1 <= sy) ++e;
      const Edge& edge = Edges_[e];
      if (!(edge.Y0 <= sy && sy < edge.Y1)) continue;
      xs.push_back({edge.X0 + (sy - edge.Y0) * edge.Slope, s->Dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.X < b.X; });
    int winding = 0;
    for (const Cross& c : xs) {
      const int before = winding;
      winding += c.Dir;
      if (before == 0 && winding != 0) point(weight, c.X);
      if (before != 0 && winding == 0) point(-weight, c.X);
    }
  }
  std::uint32_t* row = Target_->Row(y);
  float run = 0;
  for (std::int32_t c = first; c <= last; ++c) {
    run += acc[c];
    acc[c] = 0;
    if (c >= shift && c < end) Composite(row, c - shift, run, pixel);
  }
}

}  // namespace canvas
