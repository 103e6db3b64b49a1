// AntialiasedCanvas, Sweep::Cells: a figure that is one polygon, accumulated with its exact area.
//
// Each pixel row is cut out of the polygon's chains. Adding, for every piece of edge in the row,
// its height (signed by its direction) to the cells right of it and the part of its cell right
// of it gives, summed along the row, the integral of the winding number over each pixel. That is
// the nonzero area wherever a pixel holds only two neighbouring winding numbers (0 and 1, or 1
// and 2, ...) or none that is 0; the row is checked for that first and sampled where it fails.
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/AntialiasedBlend.h"
#include "canvas/AntialiasedCanvas.h"

namespace canvas {

namespace {

constexpr int kRows = AntialiasedCanvas::SampleRows;
// How far the summed height of the chains left of a gap may lie from a whole winding number:
// beyond the rounding of a few double sums, less than any 8-bit step of coverage.
constexpr double kWholeWinding = 1e-6;

// Adds the coverage of a straight piece from x0 to x1 (0 <= x <= width) of height h (signed):
// afterwards the sum of acc up to cell i is h times the share of the piece's height at which
// cell i lies right of it, integrated across the cell.
void AccumulatePiece(float* acc, double x0, double x1, double h) {
  if (x1 < x0) std::swap(x0, x1);
  // Conversion truncates, which is the floor for x >= 0.
  const auto i0 = std::int32_t(x0);
  const double f0 = i0;
  auto i1 = std::int32_t(x1);
  i1 += x1 > i1;
  if (i1 <= i0 + 1) {
    const double middle = 0.5 * (x0 + x1) - f0;
    acc[i0] += float(h * (1 - middle));
    acc[i0 + 1] += float(h * middle);
    return;
  }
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

}  // namespace

double AntialiasedCanvas::PieceXAt(const BandPiece& p, double y) {
  return p.X0 + (y - p.Y0) * ((p.X1 - p.X0) / (p.Y1 - p.Y0));
}

void AntialiasedCanvas::RasteriseCells(std::uint32_t pixel, std::int32_t firstRow,
                                       std::int32_t endRow) {
  const std::int32_t width = Target_->Width();
  if (Acc_.size() < std::size_t(width) + 2) Acc_.assign(std::size_t(width) + 2, 0.0f);
  AccMin_ = width;
  AccMax_ = -1;
  // The rows that hold a horizontal edge.
  FlatRows_.assign(std::size_t(endRow - firstRow), 0);
  for (const double y : Flats_) {
    const double row = std::floor(y) - firstRow;
    if (row >= 0 && row < double(endRow - firstRow)) FlatRows_[std::size_t(row)] = 1;
  }
  ActiveChains_.clear();
  ChainCursors_.clear();
  Pieces_.resize(Edges_.size());
  BandChains_.resize(Chains_.size());
  std::size_t nextChain = 0;
  for (std::int32_t j = firstRow; j < endRow; ++j) {
    for (; nextChain < Chains_.size() && Chains_[nextChain].Y0 < j + 1; ++nextChain) {
      ActiveChains_.push_back(std::uint32_t(nextChain));
      ChainCursors_.push_back(Chains_[nextChain].First);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ActiveChains_.size(); ++i) {
      if (Chains_[ActiveChains_[i]].Y1 <= j) continue;
      ActiveChains_[kept] = ActiveChains_[i];
      ChainCursors_[kept++] = ChainCursors_[i];
    }
    ActiveChains_.resize(kept);
    ChainCursors_.resize(kept);
    if (ActiveChains_.empty()) continue;
    CutBand(j);
    if (!FlatRows_[std::size_t(j - firstRow)] && BandSumsAreExact()) {
      AccumulateBand();
      PaintClusters(j, pixel);
    } else {
      SampleBand(j);
      PaintAccumulated(j, pixel);
    }
  }
}

void AntialiasedCanvas::CutBand(std::int32_t j) {
  const double top = j, bottom = j + 1.0;
  // Sized for the figure: a row holds each edge once at most, and each chain.
  BandPiece* pieces = Pieces_.data();
  std::uint32_t n = 0;
  BandChainCount_ = 0;
  for (std::size_t i = 0; i < ActiveChains_.size(); ++i) {
    const Chain& c = Chains_[ActiveChains_[i]];
    std::uint32_t& cursor = ChainCursors_[i];
    while (cursor < c.Last && Edges_[cursor].Y1 <= top) ++cursor;
    BandChain b{0, 0, 0, 0, n, 0, c.Dir};
    b.XMin = std::numeric_limits<double>::infinity();
    b.XMax = -b.XMin;
    for (std::uint32_t e = cursor; e <= c.Last && Edges_[e].Y0 < bottom; ++e) {
      const Edge& edge = Edges_[e];
      const double y0 = edge.Y0 > top ? edge.Y0 : top;
      const double y1 = edge.Y1 < bottom ? edge.Y1 : bottom;
      if (!(y0 < y1)) continue;
      const double x0 = edge.X0 + (y0 - edge.Y0) * edge.Slope;
      const double x1 = edge.X0 + (y1 - edge.Y0) * edge.Slope;
      const bool rightward = x1 > x0;
      b.XMin = std::min(b.XMin, rightward ? x0 : x1);
      b.XMax = std::max(b.XMax, rightward ? x1 : x0);
      pieces[n++] = {y0, y1, x0, x1};
    }
    b.PieceEnd = n;
    if (b.PieceEnd == b.PieceFirst) continue;
    b.Top = pieces[b.PieceFirst].Y0;
    b.Bottom = pieces[b.PieceEnd - 1].Y1;
    BandChains_[BandChainCount_++] = b;
  }
}

bool AntialiasedCanvas::BandSumsAreExact() {
  BandChain* chains = BandChains_.data();
  const std::size_t count = BandChainCount_;
  // By left end; a row meets few chains, mostly in this order already.
  for (std::size_t i = 1; i < count; ++i) {
    const BandChain c = chains[i];
    std::size_t k = i;
    for (; k > 0 && chains[k - 1].XMin > c.XMin; --k) chains[k] = chains[k - 1];
    chains[k] = c;
  }
  // Chains that reach into a common pixel form a cluster, so that every pixel sees the chains
  // of one cluster at most; between clusters no boundary passes, so the winding number there is
  // one whole number over the row's height, the chains' summed heights.
  const auto cell = [](double x) { return x < 0 ? -1.0 : double(std::int64_t(x)); };
  double left = 0;
  Clusters_.clear();
  for (std::size_t i = 0; i < count;) {
    double right = chains[i].XMax;
    std::size_t k = i + 1;
    while (k < count && cell(chains[k].XMin) <= cell(right))
      right = std::max(right, chains[k++].XMax);
    const double w = std::floor(left + 0.5);
    if (!(std::abs(left - w) <= kWholeWinding)) return false;
    int down = 0, up = 0;
    for (std::size_t q = i; q < k; ++q) {
      (chains[q].Dir > 0 ? down : up) += 1;
      left += chains[q].Dir * (chains[q].Bottom - chains[q].Top);
    }
    // Inside the cluster the winding number lies in [w - up, w + down]: two neighbouring
    // numbers, or all of one sign, keep the sum exact.
    const bool exact = down + up <= 1 || w - up >= 1 || w + down <= -1 ||
                       (down == 1 && up == 1 && ChainsKeepApart(chains[i], chains[i + 1]));
    if (!exact) return false;
    Clusters_.push_back({chains[i].XMin, right});
    i = k;
  }
  return true;
}

bool AntialiasedCanvas::ChainsKeepApart(const BandChain& a, const BandChain& b) const {
  const double y0 = std::max(a.Top, b.Top), y1 = std::min(a.Bottom, b.Bottom);
  if (!(y0 < y1)) return false;
  // x of a chain at y, from the piece that holds it (the last one for y at its bottom).
  const auto xAt = [&](const BandChain& c, double y) {
    std::uint32_t p = c.PieceFirst;
    while (p + 1 < c.PieceEnd && Pieces_[p].Y1 <= y) ++p;
    const BandPiece& piece = Pieces_[p];
    return PieceXAt(piece, y);
  };
  // Both chains are straight between the ends of their pieces: the sign of a - b there decides.
  int sign = 0;
  const auto check = [&](double y, bool end) {
    const double d = xAt(a, y) - xAt(b, y);
    const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (s == 0) return end;
    if (sign == 0) sign = s;
    return s == sign;
  };
  if (!check(y0, true) || !check(y1, true)) return false;
  for (const BandChain* c : {&a, &b}) {
    for (std::uint32_t p = c->PieceFirst; p + 1 < c->PieceEnd; ++p) {
      const double y = Pieces_[p].Y1;
      if (y > y0 && y < y1 && !check(y, false)) return false;
    }
  }
  return sign != 0;
}

void AntialiasedCanvas::AccumulateBand() {
  const double width = Target_->Width();
  float* acc = Acc_.data();
  for (std::uint32_t i = 0; i < BandChainCount_; ++i) {
    const BandChain& c = BandChains_[i];
    for (std::uint32_t p = c.PieceFirst; p < c.PieceEnd; ++p) {
      const BandPiece& piece = Pieces_[p];
      const double h = c.Dir * (piece.Y1 - piece.Y0);
      const double x0 = piece.X0, x1 = piece.X1;
      if (x0 >= 0 && x0 <= width && x1 >= 0 && x1 <= width) {
        AccumulatePiece(acc, x0, x1, h);
        continue;
      }
      // Cut where the piece leaves [0, width]; the parts outside run along the border.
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
  }
}

void AntialiasedCanvas::PaintClusters(std::int32_t y, std::uint32_t pixel) {
  const std::int32_t width = Target_->Width();
  std::uint32_t* row = Target_->Row(y);
  float* acc = Acc_.data();
  float run = 0;
  std::int32_t next = 0;  // the first cell not painted yet
  for (const Span& cluster : Clusters_) {
    // The cells that the cluster's pieces wrote to.
    // Truncation of the clamped ends is their floor.
    const auto c0 = std::max(next, std::int32_t(std::clamp(cluster.L, 0.0, double(width))));
    const auto c1 = std::int32_t(std::clamp(cluster.R, 0.0, double(width))) + 1;
    // Between clusters the winding number is whole: the pixels are the fill or untouched.
    if (c0 > next && std::abs(run) >= 0.5f) std::fill(row + next, row + std::min(c0, width), pixel);
    for (std::int32_t c = c0; c <= c1; ++c) {
      run += acc[c];
      acc[c] = 0;
      if (c >= width) continue;
      const auto alpha = std::uint32_t(std::min(std::abs(run), 1.0f) * 255 + 0.5f);
      if (alpha == 255) {
        row[c] = pixel;
      } else if (alpha != 0) {
        row[c] = detail::Blend(pixel, row[c], alpha);
      }
    }
    next = std::max(next, c1 + 1);
  }
}

void AntialiasedCanvas::AccPoint(float w, double x) {
  x = std::clamp(x, 0.0, double(Target_->Width()));
  const auto i = std::int32_t(x);
  const auto inCell = float(x - i);
  Acc_[std::size_t(i)] += w * (1 - inCell);
  Acc_[std::size_t(i) + 1] += w * inCell;
  AccMin_ = std::min(AccMin_, i);
  AccMax_ = std::max(AccMax_, i + 1);
}

void AntialiasedCanvas::SampleBand(std::int32_t j) {
  constexpr float weight = 1.0f / kRows;
  struct Cross {
    double X;
    std::int32_t Dir;
  };
  // A row meets each chain once at most.
  Cross crossings[64];
  std::vector<Cross> many;
  for (int k = 0; k < kRows; ++k) {
    const double y = j + (k + 0.5) / kRows;
    Cross* xs = crossings;
    if (BandChainCount_ > std::size(crossings)) {
      many.resize(BandChainCount_);
      xs = many.data();
    }
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < BandChainCount_; ++i) {
      const BandChain& c = BandChains_[i];
      if (!(c.Top <= y && y < c.Bottom)) continue;
      std::uint32_t p = c.PieceFirst;
      while (p + 1 < c.PieceEnd && Pieces_[p].Y1 <= y) ++p;
      const BandPiece& piece = Pieces_[p];
      if (!(piece.Y0 <= y && y < piece.Y1)) continue;
      xs[n++] = {PieceXAt(piece, y), c.Dir};
    }
    for (std::size_t i = 1; i < n; ++i) {
      const Cross c = xs[i];
      std::size_t q = i;
      for (; q > 0 && xs[q - 1].X > c.X; --q) xs[q] = xs[q - 1];
      xs[q] = c;
    }
    int winding = 0;
    for (std::size_t q = 0; q < n; ++q) {
      const int before = winding;
      winding += xs[q].Dir;
      if (before == 0 && winding != 0) AccPoint(weight, xs[q].X);
      if (before != 0 && winding == 0) AccPoint(-weight, xs[q].X);
    }
  }
}

}  // namespace canvas
