// CairoCanvas: the Canvas calls drawn by Cairo (antialiasing off) on a Bitmap's memory, for
// comparing with RasterCanvas.
#pragma once

#include <cairo.h>

#include <span>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace bench {

// Makes the Canvas colour ($00BBGGRR) cr's opaque source.
void SetSource(cairo_t* cr, canvas::Color c);

// Follows RasterCanvas's conventions as closely as Cairo allows: strokes one pixel wide through
// pixel centres with butt caps, boxes inset by half a pixel for the pen, polygons filled by the
// even-odd rule. Cairo works in 24.8 fixed point, so coordinates should stay within about ±2^23.
// Call Sync() after touching the bitmap other than through this canvas, and before reading it.
class CairoCanvas final : public canvas::Canvas {
 public:
  explicit CairoCanvas(canvas::Bitmap& target);
  ~CairoCanvas() override;

  void Sync();

  void LineTo(std::int32_t x, std::int32_t y) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  void Polygon(std::span<const canvas::Point> points) override;
  void Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
           std::int32_t y3, std::int32_t x4, std::int32_t y4) override;
  void Draw(std::int32_t x, std::int32_t y, const canvas::Bitmap& bitmap) override;

 private:
  void Source(canvas::Color c);
  // Adds the ellipse inscribed in the box to the path.
  void EllipsePath(double x, double y, double w, double h);

  cairo_surface_t* Surface_;
  cairo_t* Cr_;
};

}  // namespace bench
