// SvgCanvas: the precise calls written as an SVG document, one compact <path> per figure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/Canvas.h"

namespace canvas {

// Document. An SVG 1.1 document of Width × Height pixels: <svg width="W" height="H"
// viewBox="0 0 W H">, user units being device pixels (x right, y down, as the precise calls
// are given), then, unless the background is none, a <rect> filling the view in the background
// colour, then one element per drawn shape in call order, then </svg> and a newline. Colours are
// written #rrggbb from the canvas's $00BBGGRR values. Every shape is opaque, so a viewer shows
// them painted one over the other in document order.
//
// Numbers. Every coordinate, radius and offset is a multiple of 0.01 written with the fewest
// characters: no trailing zeros, no leading zero ("-.05", "1.5", "12"). A path's first point of
// each contour is absolute (M); every further point is written relative to the previous one
// (l, c, a), the offsets being differences of the rounded absolute points, so rounding errors
// never accumulate: every point of the document lies within 0.005 px of the point computed.
//
// Figures. A figure is what one group collects (or one precise fill outside a group), defined
// as in AntialiasedCanvas: a point belongs to it when it lies inside at least one of its
// polygons (nonzero winding) or ellipses. It is written as one <path fill="#rrggbb" d="...">
// in the brush colour at EndGroup() (nothing when the brush is clear or the figure is empty),
// whose nonzero filled area is the figure: outer boundaries and the boundaries of holes are its
// contours, so there are no seams between the primitives and no holes at folds or overlaps.
// Method: each primitive is clipped to the view grown by a margin, ellipses are flattened to
// inscribed polygons within 0.005 px, and the polygons are united by Clipper (nonzero rule, on
// a grid of 1/1024 px). A boolean union handles whatever the primitives are (self-crossing
// folds, nested discs, envelopes that vanish) without knowing the curves behind them, which the
// canvas cannot know. The union's boundary is then refitted: vertices within 0.012 px of the
// previous one are dropped (crossings of nearly parallel edges crowd them); a stretch lying on
// one input circle becomes circular arcs (a, each at most 150 degrees), exact up to the rounding
// of their end points, and takes in the edges of at most 0.25 px beside it that lie within
// 0.02 px of that circle; the other stretches, split at corners (a turn of more than 35
// degrees), become straight lines where they are straight to 0.02 px and cubic Béziers fitted
// within 0.02 px of their points and of the middles of their chords otherwise. With the
// caller's polygons within PreciseFlatness() = 0.01 px of the true boundary, the filled area's
// boundary lies within 0.05 px of the exact figure inside the view (0.01 + 0.012 + 0.02 and the
// rounding of the numbers).
//
// Strokes. A pen line (PreciseLine) is a stroke one pixel wide in the pen colour, butt-ended
// at its end points, written at once. Lines in the same colour that follow one another without
// another shape between them share one <path fill="none" stroke="#rrggbb">, a line that starts
// where an earlier one of that path ended continuing its polyline (joined round). A whole
// ellipse from PreciseArc is a <circle> or an <ellipse>, a part of one a <path> with one
// elliptical arc per at most 150 degrees, stroked the same way. A clear pen writes no strokes.
//
// Robustness. A primitive with an infinite or NaN coordinate draws nothing, and so does an
// ellipse with a zero radius. Finite coordinates may be of any size: geometry is clipped (in
// extended precision) to the view grown by 2 px on every side, an ellipse being flattened only
// over the part of its boundary that can meet that box, with at most 2^15 points (for radii
// beyond some 10^10 px the points stray further than 0.005 px). A stroked ellipse is written as
// an ellipse only when its box lies within W + H of the view, else as the polyline of its
// visible part. So every number written has a magnitude below 3 (W + H) + 2, and each point of
// a path takes at most about 40 bytes. The document never exceeds MaxBytes: a shape that would
// take it past is dropped, and every later one too, and Truncated() turns true.
// (MaxBytes stands for the constructor's maxBytes.)
//
// The integer calls are drawn as their precise counterparts on pixel centres (LineTo, Polygon)
// or on the box's corners (Rectangle, Ellipse, Arc): the interior as a figure of its own in the
// brush (a Polygon's by the nonzero rule), then the border as pen lines or a pen arc through
// the same points (a Rectangle's and an Ellipse's inset by half a pixel); Draw writes nothing
// (the document holds no raster data).
class SvgCanvas final : public Canvas {
 public:
  // The most a document takes by default: 256 MiB is some twenty times the tree at twenty
  // layers.
  static constexpr std::size_t MaxBytes = std::size_t{1} << 28;
  // The longest side a document may have, as a bitmap may; larger ones are clamped to it.
  static constexpr std::int32_t MaxSide = 1 << 16;

  // A document of width × height pixels (each clamped to 1..MaxSide) on the background colour,
  // or on nothing (transparent) without one, of at most maxBytes bytes.
  SvgCanvas(std::int32_t width, std::int32_t height, std::optional<Color> background,
            std::size_t maxBytes = MaxBytes);
  ~SvgCanvas() override;

  // The document so far, pending strokes written, with its closing tag; the canvas can still be
  // drawn on (a figure still open is not in it).
  std::string Text();
  bool Truncated() const { return Truncated_; }

  bool TakesPrecise() const override { return true; }
  double PreciseFlatness() const override { return 0.01; }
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
  struct Figure;
  struct Strokes;

  // Appends one finished element, or drops it (and all after it) past MaxBytes.
  void Emit(const std::string& element);
  // Writes the open stroke path, if any.
  void FlushStrokes();
  // Writes the collected figure in `color` if `paint`, and empties it.
  void FlushFigure(Color color, bool paint);
  // A stroked element for the ellipse arc from angle a0 to a1 (a1 > a0, parametric,
  // counter-clockwise on the screen), or for the whole ellipse when whole.
  void StrokeEllipse(double cx, double cy, double rx, double ry, double a0, double a1, bool whole);

  std::int32_t Width_, Height_;
  std::size_t MaxBytes_;
  std::string Body_;
  bool Truncated_ = false;
  bool InGroup_ = false;
  std::unique_ptr<Figure> Figure_;
  std::unique_ptr<Strokes> Strokes_;
};

}  // namespace canvas
