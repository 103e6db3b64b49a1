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
  // A pen line from the current position to (x, y), the end point not drawn; (x, y) becomes current.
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
