// AntialiasedCanvas: smooth edges on a Bitmap from the precise calls, one coverage mask per figure.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"
#include "canvas/RasterCanvas.h"

namespace canvas {

// Pixel contract. A figure is what one group collects (or one precise call outside a group):
// a set of primitives, each a closed region. A point belongs to a polygon when the polygon's
// winding number around it is nonzero, to an ellipse when it lies strictly inside it, to a pen
// line or arc when it lies inside the one-pixel-wide band of that stroke. A point belongs to the
// figure when it belongs to at least one of its primitives, so overlaps count once whatever the
// primitives' orientations.
//
// Coverage. Pixel (i, j) is the unit square [i, i+1) × [j, j+1). It is cut by the 16 sample rows
// y = j + (k + 1/2) / 16, k = 0..15; on each row the length of [i, i+1) that lies in the
// figure is measured exactly (the crossings of polygon edges and ellipses with the row are
// computed, not sampled). The pixel's coverage a is the mean of the 16 lengths: exact in x and
// sampled in y, as Cairo's default rasteriser (15 rows) does. A sample row through a polygon
// vertex counts each edge on the half-open range [top, bottom) of its y.
//
// Exact area (Sweep::Cells). A figure that is one polygon and nothing else is measured exactly
// in y as well: its coverage of a pixel is the area of the pixel where the winding number is
// not 0, the limit of the rows above as they grow dense. The polygon is measured in integers on
// the coordinate grid (1/1024 pixel): where an edge crosses a pixel row's or column's side is
// rounded down to the grid, so the area measured is that of a polygon at most 1/1024 pixel
// away. A pixel row where that area cannot be told from the sum of the winding numbers (where 0
// may meet 2 or more, or +1 meet -1, inside one pixel, and rows with a horizontal edge, unless
// the polygon is one chain down and one up that do not cross) is sampled as above. A polygon
// with a point more than 2^19 pixels from the bitmap's origin, or on a bitmap wider or higher
// than that, is measured as the other figures are.
//
// Built with ENGRAVING_COMPACT defined (the web player, whose script has a size budget), the
// canvas leaves the exact area out: Sweep::Cells sweeps every figure as Spans, and the canvas
// does not ask for outlines.
//
// Compositing. Each figure is painted once, over what is there: with A = round(255 · a) and F, B
// the 8-bit channels of the figure's colour and of the pixel, each channel becomes
// (F · A + B · (255 − A) + 127) / 255 in integer arithmetic (straight alpha, the channels blended
// as stored, as Cairo does for 8-bit sRGB). A = 255 writes F, A = 0 leaves the pixel.
//
// Colours: a group's figure is painted at EndGroup() in the brush colour then current, nothing
// when the brush is clear; a fill outside a group in the brush colour at the call; pen lines and
// arcs in the pen colour, nothing when the pen is clear, each as a figure of its own.
// Arcs are flattened to chords that stay within 1/32 pixel of the ellipse, with at most 8192
// chords (so for radii beyond some 10^5 pixels the chords drift further).
//
// Robustness. A primitive with an infinite or NaN coordinate draws nothing. Finite coordinates
// may be of any size: edges are clipped to the bitmap in extended precision (64-bit mantissa),
// measured from the end nearer to it, so an edge with one end near the bitmap is placed as
// exactly as a short one (an edge with both ends 1e300 away is only known to about 1e281). The
// work done is bounded by the bitmap rows the figure spans times its number of edges and
// ellipses; the memory held grows with the largest figure drawn and the bitmap's width.
//
// The integer calls draw exactly as RasterCanvas does on the same bitmap (aliased), at once,
// also while a group is open.
class AntialiasedCanvas final : public Canvas {
 public:
  // How the sample rows are swept; all give the coverage of the contract, up to the rounding of
  // float sums (one step of A).
  enum class Sweep {
    // A figure that is one polygon alone is accumulated with its exact area, cell by cell
    // (above); any other figure is swept as Spans. The canvas then asks for outlines.
    Cells,
    // A figure of at most 16 primitives, each meeting every sample row in one span at most
    // (ellipses, and polygons whose boundary is one chain down the screen and one up, as the
    // renderer's bands are), is swept as the union of those spans; a pixel row where one such
    // polygon is inside the bitmap and every ellipse meets it is added edge piece by edge
    // piece, without sampling, on each side that no ellipse passes. Any other figure is swept
    // as Runs.
    Spans,
    // Runs of sample rows where the crossings keep their order are swept once.
    Runs,
    // Every sample row is sorted and swept by itself: the plain method, kept as the reference
    // the other sweeps are tested against.
    EveryRow,
  };
  explicit AntialiasedCanvas(Bitmap& target, Sweep sweep = Sweep::Cells);

  // The sample rows per pixel row of the coverage above.
  static constexpr int SampleRows = 16;

  Bitmap& Target() const { return *Target_; }

  bool TakesPrecise() const override { return true; }
#ifdef ENGRAVING_COMPACT
  bool TakesOutlines() const override { return false; }
#else
  bool TakesOutlines() const override { return Sweep_ == Sweep::Cells; }
#endif
  void BeginGroup() override;
  void EndGroup() override;
  void PrecisePolygon(std::span<const PointF> points) override;
  void PreciseEllipse(double cx, double cy, double rx, double ry) override;
  void PreciseLine(PointF from, PointF to) override;
  void PreciseArc(double cx, double cy, double rx, double ry, PointF from, PointF to) override;

  void LineTo(std::int32_t x, std::int32_t y) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polygon(std::span<const Point> points) override;
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override;
  void Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) override;

 private:
  // A polygon edge clipped to the bitmap's rows and to the columns -1..Width+1 (parts outside
  // those columns run along them, which keeps every winding number): x = X0 + (y - Y0) · Slope
  // for Y0 <= y < Y1.
  struct Edge {
    double Y0, Y1, X0, Slope;
    std::int32_t Prim;
    std::int32_t Dir;  // +1 for an edge running down the screen, -1 for one running up
  };
  // Consecutive edges Edges_[First..Last] of one primitive that run the same way, each
  // beginning where the one before ends, top-down: one crossing stands for all of them.
  struct Chain {
    double Y0, Y1;
    std::uint32_t First, Last;
    std::int32_t Prim;
    std::int32_t Dir;
  };
  // An ellipse with its sample range Top <= y < Bottom already clipped to the bitmap.
  struct Oval {
    double Top, Bottom, Cx, Cy, Rx, Ry;
    std::int32_t Prim;
  };
  // A primitive that meets each sample row Top <= y < Bottom in one span at most: the oval
  // Ovals_[A] when B is NoChain, else the polygon between chains Chains_[A] and Chains_[B].
  struct SpanPrim {
    double Top, Bottom;
    std::uint32_t A, B;
    std::uint32_t CursorA, CursorB;  // the chains' edges at the current sample row
  };
  static constexpr std::uint32_t NoChain = 0xFFFFFFFFu;
  // A span [L, R) of one sample row.
  struct Span {
    double L, R;
  };
  // The sample rows K0..K1 of a pixel row where a chain runs along one edge, with its x on the
  // first and the last of them.
  struct Piece {
    int K0, K1;
    double X0, X1;
  };
  // The x of the pieces at sample row k, interpolated along the piece that holds it.
  static double PieceX(const Piece* pieces, int k);
  // Where one primitive's boundary crosses the current sample row: an edge, or the left or
  // right side of an ellipse. Kept from row to row in the order of X, which rarely changes.
  struct Crossing {
    double X;
    double XLast;   // X on the last sample row of a run
    double Lo, Hi;  // the range of x over the run
    std::int32_t Prim;
    std::int32_t Dir;      // the change of the primitive's winding number, left to right; 0 if none
    std::uint32_t Source;  // the index into Chains_ or Ovals_
    std::int32_t Side;     // 0 for a chain, -1 and +1 for an ellipse's left and right side
    std::uint32_t Cursor;  // the chain's edge at X
  };

  // The integer calls' rasteriser with this canvas's pen, brush and position copied to it.
  RasterCanvas& Synced();
  // Adds one edge of primitive `prim`, clipping it; horizontal edges cross no sample row.
  void AddEdge(long double x0, long double y0, long double x1, long double y1);
  // Adds the closed polygon as one primitive; false (and nothing added) if a point is not finite.
  bool AddPolygon(std::span<const PointF> points);
  // AddPolygon() clipping to the columns [-1, width + 1] and the rows [top, bottom] instead of
  // the bitmap's.
  bool AddPolygon(std::span<const PointF> points, double width, double top, double bottom);
  // Adds the one-pixel band around a segment as a primitive of its own.
  void AddStroke(PointF from, PointF to);
  // Ends the current primitive: the next edges belong to a new one.
  void NextPrim() {
    BuildChains();
    ++Prims_;
  }
  // Groups the edges added since the last call into chains (each edge alone for
  // Sweep::EveryRow).
  void BuildChains();
  // Paints the collected figure in `color` if `paint`, and empties the collection.
  void Flush(Color color, bool paint);
  // Builds the figure's coverage row by row and composites it in `pixel`.
  void Rasterise(std::uint32_t pixel);
  // Fills SpanPrims_ from the figure's unsorted chains and ovals; false if a polygon has more
  // than two chains, which Sweep::Spans leaves to the runs.
  bool CollectSpanPrims();
  // Builds the coverage of pixel rows firstRow..endRow-1 from SpanPrims_ and composites it.
  void RasteriseSpans(std::uint32_t pixel, std::int32_t firstRow, std::int32_t endRow);
  // The spans [l[k], r[k]) of primitive p on the sample rows k of pixel row j, empty (l[k] >=
  // r[k]) where it has none.
  void PrimSpans(SpanPrim& p, std::int32_t j, double* l, double* r) const;
  // Adds the spans of pixel row j when one polygon is active on all its sample rows, inside the
  // bitmap, its chains not crossing there, and every other active primitive is an ellipse whose
  // span meets the union on each sample row: a side of the polygon that no ellipse passes is
  // added piece by piece, the other sample by sample. False (and nothing added) otherwise.
  bool PolygonRow(std::int32_t j);
  // Sets leftOut when the ellipse p may meet a sample row of pixel row j left of `left`, and
  // rightOut when it may meet one right of `right`, leaving them otherwise; true if it may
  // meet either.
  bool OvalPasses(const SpanPrim& p, std::int32_t j, double left, double right, bool& leftOut,
                  bool& rightOut) const;
  // The union of the polygon between the chain pieces `lefts` and `rights` with the ellipses
  // Passing_ on each sample row of pixel row j, as one span in Lefts_[k], Rights_[k] clipped to
  // the bitmap; false when an ellipse's span lies apart from the rest on some sample row.
  bool JoinOvals(std::int32_t j, const Piece* lefts, const Piece* rights);
  // The pieces of the chain over the sample rows of pixel row j, from the edge at `cursor` on
  // (which moves on with them); returns their number.
  int ChainPieces(std::uint32_t chain, std::uint32_t& cursor, std::int32_t j, Piece* out) const;
  // Keeps the union of Spans_ (each non-empty) in Lefts_ and Rights_, Kept_ of them so far.
  void AddUnion();
  // Keeps s ∩ [0, width) in Lefts_ and Rights_ unless it is empty.
  void KeepSpan(Span s);
  // AddPoint() for the n points xs, all in [0, width].
  void AddPoints(float sign, const double* xs, std::size_t n);
  // Moves the crossings to sample row y and sorts them by x, dropping the edges and ellipses
  // that end above y; the last `fresh` crossings are new on this row.
  void RowCrossings(double y, std::size_t fresh);
  // Where chain crossing c meets sample row y >= the top of edge `cursor`, which moves on to the
  // edge there; clamped to the columns -1..Width+1.
  double ChainX(const Crossing& c, std::uint32_t& cursor, double y) const;
  // Where crossing c meets sample row y, clamped to the columns -1..Width+1; sets its Dir (and
  // moves a chain's cursor on to y).
  double CrossingX(Crossing& c, double y) const;
  // The x range of crossing c from yFirst to yLast, its X and XLast set.
  void Range(const Crossing& c, double yFirst, double yLast, double* lo, double* hi) const;
  // True when the two ellipses do not meet for y0 <= y <= y1, as far as can be told.
  bool OvalsApart(const Oval& a, const Oval& b, double y0, double y1) const;
  // True when crossings a and b, one of them an ellipse's side, do not meet from yFirst to
  // yLast, as far as can be told.
  bool Apart(const Crossing& a, const Crossing& b, double yFirst, double yLast) const;
  // True when chain a stays left of chain b (or on it) from their X down to yLast.
  bool InOrder(const Crossing& a, const Crossing& b, double yLast) const;
  // The last of the sample rows k..15 of pixel row j before the next edge or ellipse begins or
  // one ends; `end` is the first y where an active one ends.
  int RunEnd(std::int32_t j, int k, double end) const;
  // yLast when the crossings keep their order and directions from yFirst down to yLast; else
  // the y where two edges meet, or -infinity if that is not known. Sets XLast.
  double Coherent(double yFirst, double yLast);
  // Adds the union spans of the sorted crossings to the row's cells with weight 1/16.
  void SweepRow();
  // Adds the union spans of sample rows k0..k1 of pixel row j, whose crossings are coherent.
  void SweepRun(std::int32_t j, int k0, int k1);
  // Adds ±1/16 times the part of [x, width) in cell floor(x) and ±1/16 to the cover after it.
  void AddPoint(float sign, double x);
  // AddPoint() for the n points x0 + q · step, q = 0..n-1, all in [0, width], a cell at a time.
  void AddLinePoints(float sign, double x0, double step, int n);
  // AddPoint() for crossing c on each of the sample rows k0..k1 of pixel row j.
  void AddRunPoints(const Crossing& c, float sign, std::int32_t j, int k0, int k1);
  // Adds [a, b) ∩ [0, width) to the row's cells with weight 1/16.
  void AddSpan(double a, double b);
  // Integrates the cells of row y along the row and composites them in `pixel`'s colour.
  void PaintRow(std::int32_t y, std::uint32_t pixel);

  // ---- Sweep::Cells: one polygon, its exact area on the coordinate grid (AntialiasedCells.cpp)
  // An edge of the lone polygon in units of the coordinate grid, top-down (Y0 < Y1).
  struct GridEdge {
    std::int32_t X0, Y0, X1, Y1;
    double Slope;  // (X1 - X0) / (Y1 - Y0)
  };
  // Consecutive edges GridEdges_[First..Last] running the same way, top-down, each beginning
  // where the one before ends.
  struct GridChain {
    std::uint32_t First, Last;
    std::int32_t Dir;
  };
  // One chain's stretch within one pixel row, in grid units: its y range there and its x at
  // both ends, the cells C0..C1 it passes through (in the bitmap's columns, which may lie off
  // it), its edges EdgeFirst..EdgeLast, and the next stretch of the same row (NoStretch ends
  // the list).
  struct Stretch {
    std::int32_t Top, Bottom, XTop, XBottom;
    std::int32_t C0, C1;
    std::uint32_t EdgeFirst, EdgeLast, Next;
    std::int32_t Dir;
  };
  static constexpr std::uint32_t NoStretch = 0xFFFFFFFFu;
  // A point of the coordinate grid, in its units (1/1024 pixel).
  struct GridPoint {
    std::int32_t X, Y;
  };
  // Keeps the polygon aside in Lone_, on the grid; false (and nothing kept) if a point is not
  // finite or lies too far off the bitmap for the grid's integers.
  bool KeepLone(std::span<const PointF> points);
  // Moves the group's lone polygon, kept aside in Lone_, to the edges that other figures are
  // swept from.
  void ReleaseLone();
  // Builds the lone polygon's coverage and composites it in `pixel`: every edge adds its signed
  // area to the cells of the rows it crosses, then each row is integrated once. False (and
  // nothing drawn) when the polygon reaches too far off the bitmap for the grid's integers.
  bool RasteriseCells(std::uint32_t pixel);
  // Fills GridEdges_ and GridChains_ from Lone_, and FlatRows_ with the rows that hold a
  // horizontal edge; false if a point lies out of the integers' range.
  bool BuildGridEdges(std::int32_t firstRow, std::int32_t endRow);
  // Adds chain c's edges to the cells of rows firstRow..endRow-1 (AccRows_, LeftCover_) and
  // calls onPiece(row - firstRow, edge, y0, x0, y1, x1) for each piece of an edge in a row.
  template <class OnPiece>
  void WalkChain(const GridChain& c, std::int32_t firstRow, std::int32_t endRow, OnPiece onPiece);
  // Adds chain c's edges to the cells of rows firstRow..endRow-1 and lists its stretches there.
  void AccumulateChain(const GridChain& c, std::int32_t firstRow, std::int32_t endRow);
  // True when chains a and b, one running down and one up over the same rows, are a polygon
  // that does not cross itself.
  bool ChainsKeepApart(const GridChain& a, const GridChain& b) const;
  // RasteriseCells() of a polygon whose two chains keep apart: every row is summed.
  void RasteriseTwoChains(std::uint32_t pixel, std::int32_t firstRow, std::int32_t endRow);
  // Lists the row's stretches from `head` in RowStretches_, by first cell.
  void ListRow(std::uint32_t head);
  // Groups the row's stretches that share a pixel into Clusters_; true when the sum of the
  // winding numbers gives the nonzero area of every pixel of the row.
  bool RowSumsAreExact(std::uint32_t head);
  // True when stretches a and b, one running down and one up, do not cross.
  bool StretchesKeepApart(const Stretch& a, const Stretch& b) const;
  // The cells C0..C1 of a cluster of stretches.
  struct CellRange {
    std::int32_t C0, C1;
  };
  // Integrates the row's cells through the clusters (left to right), filling the pixels between
  // them; `run` starts with the cover of the stretches left of the bitmap.
  void PaintClusters(std::span<const CellRange> clusters, std::int32_t* acc, std::int32_t run,
                     std::int32_t y, std::uint32_t pixel);
  // Replaces the row's cells by the nonzero spans of its 16 sample rows and composites them.
  void SampleRow(std::int32_t* acc, std::int32_t y, std::uint32_t pixel);

  Bitmap* Target_;
  Sweep Sweep_;
  RasterCanvas Raster_;
  bool InGroup_ = false;
  std::int32_t Prims_ = 0;
  std::vector<Edge> Edges_;
  std::vector<Chain> Chains_;
  std::size_t ChainedEdges_ = 0;  // Edges_[0..ChainedEdges_) belong to chains
  std::vector<Oval> Ovals_;
  std::vector<PointF> Snapped_;  // a precise polygon's points on the coordinate grid
  // Kept between figures so that drawing does not allocate once they have grown.
  std::vector<Crossing> Crossings_;
  std::vector<std::int32_t> Winding_;
  // The smallest y where an active edge or ellipse ends, from RowCrossings().
  double ActiveEnd_ = 0;
  // The first chain and ellipse, in the order of their tops, that no crossing stands for yet.
  std::size_t NextChain_ = 0;
  std::size_t NextOval_ = 0;
  // The dense cells of the row being built: the coverage of cell c is the sum of Cover_ up to
  // c plus Area_[c]. Cells MinCell_..MaxCell_ are the touched ones.
  std::vector<float> Area_;
  std::vector<float> Cover_;
  std::int32_t MinCell_ = 0;
  std::int32_t MaxCell_ = -1;
  std::vector<PointF> Scratch_;  // the lone polygon's points again, when it is not alone
#ifndef ENGRAVING_COMPACT
  // The group's first polygon on the coordinate grid, kept apart while it is the group's only
  // primitive (LoneKept_): it is then filled by its exact area.
  std::vector<GridPoint> Lone_;
  bool LoneKept_ = false;
  std::vector<GridEdge> GridEdges_;
  std::vector<GridChain> GridChains_;
  std::vector<std::uint32_t> ChainEdges_;  // one chain's edges while GridChains_ is built
  // The rows of the figure that hold a horizontal edge inside them, which are sampled.
  std::vector<std::uint8_t> FlatRows_;
  // The cells of the figure's rows, AccStride_ to a row: the coverage of cell c, in units of
  // 1 / (2 · 1024²) of a pixel, is the sum of the row's cells up to c, plus LeftCover_ of the
  // row (the stretches left of the bitmap). Kept zero between figures (cells are emptied as
  // they are read).
  std::vector<std::int32_t> AccRows_;
  std::vector<std::int32_t> LeftCover_;
  std::size_t AccStride_ = 0;
  // The stretches of the figure, listed from RowHead_ per row, and one row's in x order.
  std::vector<Stretch> Stretches_;
  std::uint32_t StretchCount_ = 0;
  std::vector<std::uint32_t> RowHead_;
  std::vector<const Stretch*> RowStretches_;
  // The row's clusters of stretches, left to right.
  std::vector<CellRange> Clusters_;
  // RasteriseTwoChains(): the cells each chain passes through in each row.
  std::vector<CellRange> ChainCells_;
  // A sampled row's crossings of one sample row, in grid units.
  struct SampleCross {
    std::int32_t X;
    std::int32_t Dir;
  };
  std::vector<SampleCross> SampleCrossings_;
#endif
  // The figure's primitives for Sweep::Spans: every pixel row looks at all of them, so a
  // figure of more is left to the runs, which keep them in order.
  static constexpr std::uint32_t MaxSpanPrims = 16;
  SpanPrim SpanPrims_[MaxSpanPrims];
  std::uint32_t SpanCount_ = 0;
  // The primitives active on the pixel row being built.
  std::uint32_t Active_[MaxSpanPrims];
  std::uint32_t ActiveCount_ = 0;
  // The ellipses (indices into Ovals_) that may reach past the sides of PolygonRow()'s polygon.
  std::uint32_t Passing_[MaxSpanPrims];
  std::uint32_t PassingCount_ = 0;
  // PrimSpans() of each active primitive: 16 left ends, then 16 right ends.
  double RowSpans_[2 * SampleRows * MaxSpanPrims];
  // The non-empty spans of one sample row.
  Span Spans_[MaxSpanPrims];
  std::uint32_t SpanCountK_ = 0;
  // The left and right ends of the union's spans on the pixel row, Kept_ of them: at most one
  // per primitive and sample row.
  double Lefts_[SampleRows * MaxSpanPrims];
  double Rights_[SampleRows * MaxSpanPrims];
  std::size_t Kept_ = 0;
};

}  // namespace canvas
