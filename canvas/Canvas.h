// Canvas: the drawing interface the renderer paints on, and its pen and brush state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace canvas {

// A colour as $00BBGGRR: red in the low byte, the high byte ignored.
using Color = std::uint32_t;

enum class PenMode { Copy };
enum class PenStyle { Solid, Clear };
enum class BrushStyle { Solid, Clear };

// A device point: x to the right, y down from the top edge of the surface.
struct Point {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A point in continuous device coordinates: x to the right, y down from the top edge; pixel
// (i, j) is the unit square [i, i+1) × [j, j+1), so its centre is (i + 0.5, j + 0.5).
struct PointF {
  double X = 0;
  double Y = 0;
  friend bool operator==(const PointF&, const PointF&) = default;
};

class Bitmap;

// The state (pen, brush, current position) lives here; the drawing calls are virtual so that a
// raster surface, a recorder or an adapter over another library can stand behind one interface.
// The pen is always one pixel wide. Coordinates may lie anywhere in the 32-bit range; what falls
// outside the surface is clipped.
class Canvas {
 public:
  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas() = default;

  Color PenColor() const { return PenColor_; }
  PenMode GetPenMode() const { return PenMode_; }
  PenStyle GetPenStyle() const { return PenStyle_; }
  Color BrushColor() const { return BrushColor_; }
  BrushStyle GetBrushStyle() const { return BrushStyle_; }
  Point PenPos() const { return PenPos_; }

  void SetPenColor(Color c) { PenColor_ = c & 0xFFFFFF; }
  void SetPenMode(PenMode m) { PenMode_ = m; }
  void SetPenStyle(PenStyle s) { PenStyle_ = s; }
  // Setting the brush colour also turns a clear brush solid.
  void SetBrushColor(Color c) {
    BrushColor_ = c & 0xFFFFFF;
    BrushStyle_ = BrushStyle::Solid;
  }
  void SetBrushStyle(BrushStyle s) { BrushStyle_ = s; }

  // Makes (x, y) the current position; draws nothing.
  virtual void MoveTo(std::int32_t x, std::int32_t y) { PenPos_ = {x, y}; }
  // A pen line from the current position to (x, y), the end point not drawn; (x, y) becomes
  // current.
  virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
  // The box with corners (x1, y1), (x2, y2): border with the pen, interior with the brush.
  virtual void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
  // The ellipse inscribed in the box with corners (x1, y1), (x2, y2), given in either order.
  virtual void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
  // The closed polygon through the points: interior by the even-odd rule with the brush,
  // border with the pen.
  virtual void Polygon(std::span<const Point> points) = 0;
  // The part of the ellipse inscribed in box (x1, y1)-(x2, y2) that runs counter-clockwise on the
  // screen from the ray through (x3, y3) to the ray through (x4, y4), both rays from the box's
  // centre; equal rays draw the whole ellipse. Pen only.
  virtual void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                   std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) = 0;
  // Copies the bitmap with its top-left corner at (x, y).
  virtual void Draw(std::int32_t x, std::int32_t y, const Bitmap& bitmap) = 0;

  // The precise calls: the same shapes before rounding, in continuous device coordinates (see
  // PointF), for a canvas that draws sub-pixel positions. A caller asks TakesPrecise() and
  // then makes, for each shape, either the precise call or the integer one, never both. The
  // defaults draw nothing, so a canvas that keeps TakesPrecise() false only ever sees the
  // integer calls. Any coordinate may be huge, infinite or NaN.
  virtual bool TakesPrecise() const { return false; }
  // How far, in pixels, a caller's flattened curves may stray from the true ones in the precise
  // calls it makes for this canvas: an anti-aliased picture hides about a tenth of a pixel, an
  // exporter that refits curves wants less.
  virtual double PreciseFlatness() const { return 0.1; }
  // Everything filled between BeginGroup() and EndGroup() is one figure in one colour (one curve
  // at one layer): the union of its polygons and ellipses, painted once at EndGroup() with the
  // brush colour then current. Groups do not nest: BeginGroup() inside a group does nothing.
  // A precise fill outside a group is a group by itself.
  virtual void BeginGroup() {}
  virtual void EndGroup() {}
  // Whether a caller that knows a figure's whole boundary may send it as that boundary alone:
  // one closed polygon, by itself in its group, whose nonzero area is the figure, instead of the
  // pieces whose union it is. A canvas asks for it when it fills a lone polygon faster than a
  // union; a caller that cannot trace the boundary exactly sends the pieces as before.
  virtual bool TakesOutlines() const { return false; }
  // The area inside the closed polygon through the points, by the nonzero winding rule, in the
  // brush colour. The pen is not used. Fewer than three points draw nothing.
  virtual void PrecisePolygon(std::span<const PointF> points) { (void)points; }
  // The area inside the axis-aligned ellipse centred at (cx, cy) with radii |rx| and |ry| (a
  // disc when they are equal), in the brush colour. The pen is not used.
  virtual void PreciseEllipse(double cx, double cy, double rx, double ry) {
    (void)cx, (void)cy, (void)rx, (void)ry;
  }
  // A pen line one pixel wide centred on the segment from `from` to `to`, with square-cut ends
  // at the end points. The current position is neither used nor changed. Painted at once, also
  // inside a group.
  virtual void PreciseLine(PointF from, PointF to) { (void)from, (void)to; }
  // A pen line one pixel wide centred on the part of the ellipse of PreciseEllipse(cx, cy, rx,
  // ry) that runs counter-clockwise on the screen from the ray through `from` to the ray
  // through `to`, both rays from the centre; rays in the same direction give the whole ellipse.
  // Painted at once, also inside a group.
  virtual void PreciseArc(double cx, double cy, double rx, double ry, PointF from, PointF to) {
    (void)cx, (void)cy, (void)rx, (void)ry, (void)from, (void)to;
  }

 protected:
  void SetPenPos(Point p) { PenPos_ = p; }

 private:
  Color PenColor_ = 0;
  PenMode PenMode_ = PenMode::Copy;
  PenStyle PenStyle_ = PenStyle::Solid;
  Color BrushColor_ = 0xFFFFFF;
  BrushStyle BrushStyle_ = BrushStyle::Solid;
  Point PenPos_{};
};

}  // namespace canvas
