/*
 * Draws the Canvas calls with a QPainter that stays open for the object's life on a QImage
 * wrapping the target's memory, so the bitmap must outlive it. The line and shape calls first go
 * through Prepare, which carries the canvas's pen and brush over to the painter and tells whether
 * to go on. A single Qt call then paints fill and outline together. Draw bypasses Prepare, since
 * copying a picture needs neither pen nor brush.
 */
#include "bench/QtCanvas.h"

#include "bench/PeerBox.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bench {

QColor ToQColor(canvas::Color c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

// The parametric angle, in degrees counter-clockwise on the screen, of the ray from the box's
// centre through (x, y), which is where that ray meets the ellipse.
double RayAngle(const Box& box, std::int32_t x, std::int32_t y) {
  const double dx = box.Dx(x);
  const double dy = box.Dy(y);
  if (dx == 0 && dy == 0) return 0;
  // The minus turns screen y upwards to suit Qt's counter-clockwise angles: a point straight above
  // the centre has a negative dy and gives 90 degrees.
  return std::atan2(-dy, dx) * 180 / std::numbers::pi;
}

}  // namespace

// Image_ is declared before Painter_, so it exists when the painter opens on it and is destroyed
// after the painter.
QtCanvas::QtCanvas(canvas::Bitmap& target)
    : Image_(reinterpret_cast<uchar*>(target.Data()), target.Width(), target.Height(),
             target.Stride(), QImage::Format_RGB32),
      Painter_(&Image_) {
  Painter_.setRenderHint(QPainter::Antialiasing, false);
  Painter_.setCompositionMode(QPainter::CompositionMode_Source);
}

// The arguments say what the shape can use, and the canvas state decides whether it does. LineTo
// passes no brush, so with a clear pen it gets false even if the brush is solid.
bool QtCanvas::Prepare(bool pen, bool brush) {
  pen = pen && GetPenStyle() == canvas::PenStyle::Solid;
  brush = brush && GetBrushStyle() == canvas::BrushStyle::Solid;
  if (pen) {
    QPen p(ToQColor(PenColor()));
    p.setWidth(1);
    // A cosmetic pen keeps its width in device pixels under any transformation.
    p.setCosmetic(true);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    Painter_.setPen(p);
  } else {
    Painter_.setPen(Qt::NoPen);
  }
  // Set on each call, also to NoBrush, so that no brush remains from an earlier shape.
  Painter_.setBrush(brush ? QBrush(ToQColor(BrushColor())) : QBrush(Qt::NoBrush));
  return pen || brush;
}

void QtCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const canvas::Point from = PenPos();
  // Moved before the early return, so a clear pen still advances the position.
  SetPenPos({x, y});
  if (!Prepare(true, false)) return;
  Painter_.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(x + 0.5, y + 0.5));
}

void QtCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  if (box.W == 0 || box.H == 0 || !Prepare(true, true)) return;
  if (GetPenStyle() == canvas::PenStyle::Solid) {
    // For a box from 0 to 10 the outline runs from 0.5 to 9.5, and the pen covers pixels 0 and 9.
    // Without a pen the fill below takes the full box.
    Painter_.drawRect(QRectF(box.L + 0.5, box.T + 0.5, box.W - 1, box.H - 1));
  } else {
    Painter_.drawRect(QRectF(box.L, box.T, box.W, box.H));
  }
}

void QtCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  if (box.W == 0 || box.H == 0 || !Prepare(true, true)) return;
  if (GetPenStyle() == canvas::PenStyle::Solid) {
    Painter_.drawEllipse(QRectF(box.L + 0.5, box.T + 0.5, box.W - 1, box.H - 1));
  } else {
    Painter_.drawEllipse(QRectF(box.L, box.T, box.W, box.H));
  }
}

void QtCanvas::Polygon(std::span<const canvas::Point> points) {
  if (points.size() < 2 || !Prepare(true, true)) return;
  // The vector is a member so that its storage can serve later polygons.
  Points_.clear();
  for (const canvas::Point& p : points) Points_.emplace_back(p.X + 0.5, p.Y + 0.5);
  // drawPolygon joins the last point to the first by itself.
  Painter_.drawPolygon(Points_.data(), int(Points_.size()), Qt::OddEvenFill);
}

void QtCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                   std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  const Box box(x1, y1, x2, y2);
  if (box.W == 0 || box.H == 0 || !Prepare(true, false)) return;
  const double from = RayAngle(box, x3, y3);
  double span = RayAngle(box, x4, y4) - from;
  // Qt sweeps counter-clockwise for a positive span. From 90 to 0 degrees the difference is -90,
  // which becomes 270; equal rays give 0 and so a full turn of 360.
  if (span <= 0) span += 360;
  // Qt measures angles in sixteenths of a degree.
  Painter_.drawArc(QRectF(box.L + 0.5, box.T + 0.5, box.W - 1, box.H - 1),
                   int(std::lround(from * 16)), int(std::lround(span * 16)));
}

void QtCanvas::Draw(std::int32_t x, std::int32_t y, const canvas::Bitmap& bitmap) {
  if (bitmap.Empty()) return;
  // Wraps the pixels without copying them; the wrapper is needed just for this call.
  const QImage source(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(),
                      bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
  Painter_.drawImage(QPoint(x, y), source);
}

}  // namespace bench
