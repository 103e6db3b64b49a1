// RasterCanvas: our aliased software rasteriser, drawing the Canvas calls onto a Bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace canvas {

// Pixel conventions (after the classic desktop GDI). Box corners (Rectangle, Ellipse, Arc)
// lie on the grid lines: pixel (x, y) is the unit square [x, x+1) × [y, y+1), centred at
// (x + 1/2, y + 1/2). Points (LineTo, Polygon) name pixels: (x, y) is pixel (x, y). Every call
// clips to the bitmap; where the pen and the brush both apply, the pen wins. Coordinates may lie
// anywhere in the 32-bit range; the work done is bounded by the visible part (and the number of
// polygon points).
//
// Rectangle(x1, y1, x2, y2): with l, r the smaller and larger of x1, x2 and t, b those of y1, y2,
//   it covers columns l..r-1 and rows t..b-1 (right and bottom edges excluded). The outermost
//   one-pixel ring of that block is the border, the rest the interior. Zero width or height draws
//   nothing.
// Ellipse(x1, y1, x2, y2): the ellipse inscribed in the same box [l, r] × [t, b] covers the
//   pixels whose centres lie inside it or on it. Its border is every covered pixel with a left,
//   right, upper or lower neighbour that is not covered; the rest is the interior.
// Polygon(points): a point (x, y) names pixel (x, y), as for LineTo, so the polygon runs through
//   the centres of its points' pixels. The interior is the pixels whose centres lie inside it by
//   the even-odd rule; a centre exactly on an edge belongs to the side right of it (or below it,
//   for a horizontal edge): a polygon through the corners of Rectangle's box fills just the
//   pixels that Rectangle covers. The border is the lines p0→p1, ..., p(n-1)→p0, each drawn as
//   LineTo draws it, so every vertex is drawn once and the border lies on the edges (reaching
//   one pixel further right and down than the fill).
//   Fewer than two points draw nothing; two points draw the segment with both ends. The current
//   position is not changed.
// LineTo(x, y): Bresenham from the current position to (x, y). With n the larger of |dx|, |dy|
//   (x the major axis on a tie) and m the smaller, step i = 0..n-1 draws the pixel i steps along
//   the major axis and floor((2·i·m + n) / (2·n)) along the minor one: the nearest pixel, halves
//   rounded away from the start. The end point is not drawn, so a zero-length line draws nothing.
//   (x, y) becomes the current position, whatever the pen.
// Arc(x1, y1, x2, y2, x3, y3, x4, y4): the pixels of Ellipse(x1, y1, x2, y2)'s border whose
//   centres, seen from the box's centre, lie in the sweep that runs counter-clockwise on the
//   screen from the ray through (x3, y3) to the ray through (x4, y4), both rays included. Rays in
//   the same direction give the whole border. A ray point, or a pixel centre, at the box's
//   centre counts as lying to the right of it.
// Draw(x, y, bitmap): copies the bitmap's pixels with its top-left corner at (x, y), clipped;
//   the bitmap may be the target itself.
// The pen paints the border and the brush the interior. A clear pen paints nothing, and the
// brush then paints the border's pixels too (Rectangle, Ellipse), so a pen-less shape still
// covers its whole box; a clear brush paints nothing.
class RasterCanvas final : public Canvas {
 public:
  explicit RasterCanvas(Bitmap& target) : Target_(&target) {}

  Bitmap& Target() const { return *Target_; }

  void LineTo(std::int32_t x, std::int32_t y) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polygon(std::span<const Point> points) override;
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override;
  void Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) override;

 private:
  // One polygon edge crossing the scan rows Top..Bottom-1, stepped exactly from row to row.
  struct Edge {
    std::int64_t Top = 0;
    std::int64_t Bottom = 0;
    std::int64_t X0 = 0;  // x of the upper end
    std::int64_t X1 = 0;  // x of the lower end
    // The first column at or right of the edge on the current row is X0 + Q + (R != 0), from
    // the quotient Q and remainder 0 <= R < Den of an exact division.
    std::int64_t Q = 0;
    std::int64_t R = 0;
    std::int64_t StepQ = 0;
    std::int64_t StepR = 0;
    std::int64_t Den = 0;
  };

  void FillPolygon(std::span<const Point> points, std::uint32_t pixel);

  Bitmap* Target_;
  // Kept between calls so that filling a polygon does not allocate once they have grown.
  std::vector<Edge> Edges_;
  std::vector<std::size_t> Active_;
  std::vector<std::int64_t> Crossings_;
};

}  // namespace canvas
