// QtCanvas: the Canvas calls drawn by QPainter (aliased) on a Bitmap's memory, for comparing with
// RasterCanvas.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <span>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace bench {

// A Canvas colour ($00BBGGRR) as Qt's.
QColor ToQColor(canvas::Color c);

// Follows RasterCanvas's conventions as closely as QPainter allows: strokes run through pixel
// centres with a cosmetic one-pixel pen and flat caps, boxes are inset by half a pixel so that
// the pen covers the box's outermost pixels, polygons fill by the odd-even rule. Qt's rasteriser
// works in fixed point, so coordinates should stay within about ±2^24.
class QtCanvas final : public canvas::Canvas {
 public:
  explicit QtCanvas(canvas::Bitmap& target);

  void LineTo(std::int32_t x, std::int32_t y) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polygon(std::span<const canvas::Point> points) override;
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override;
  void Draw(std::int32_t x, std::int32_t y, const canvas::Bitmap& bitmap) override;

 private:
  // Sets the painter's pen and brush from the canvas state; false when nothing would be drawn.
  bool Prepare(bool pen, bool brush);

  QImage Image_;
  QPainter Painter_;
  std::vector<QPointF> Points_;
};

}  // namespace bench
