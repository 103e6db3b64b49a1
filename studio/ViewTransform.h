// ViewTransform: where the model lies in the studio's view — a zoom and a shift between model
// coordinates (y up) and widget pixels (y down from the top edge).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

namespace studio {

// Model point (x, y) lies at widget point (x * Scale + OffsetX, Height - (y * Scale + OffsetY)),
// Height being the view's height in pixels; the renderer's own rounding then picks the pixel.
// Scale stays within MinScale..MaxScale.
class ViewTransform {
 public:
  // Beyond these the figure is either a dot or one disc wider than any screen, and the
  // renderer's coordinates would run into the 32-bit range.
  static constexpr double MinScale = 1.0 / 64;
  static constexpr double MaxScale = 256;

  double Scale() const { return Scale_; }
  double OffsetX() const { return OffsetX_; }
  double OffsetY() const { return OffsetY_; }
  void SetScale(double scale);
  void SetOffset(double x, double y);

  QPointF ToWidget(QPointF model, int height) const;
  QPointF ToModel(QPointF widget, int height) const;

  // Changes the scale by `factor` and keeps the model point under `anchor` where it is.
  void ZoomAt(QPointF anchor, double factor, int height);
  // Moves the picture by `delta` widget pixels.
  void Pan(QPointF delta);
  // Centres `box` (model units) in a view of `size` at the largest scale that shows it whole
  // with `margin` pixels to spare on each side.
  void Fit(const QRectF& box, QSize size, int margin);

 private:
  double Scale_ = 1.0;
  double OffsetX_ = 0.0;
  double OffsetY_ = 0.0;
};

}  // namespace studio
