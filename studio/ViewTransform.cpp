/*
 * Maps between model points and widget pixels by a scale and an offset, flipping y with the view's
 * height. Zooming, panning and fitting store their results through SetScale() and SetOffset(),
 * which keep the numbers finite and the scale above zero, as ToModel() divides by it.
 */
#include "studio/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace studio {

void ViewTransform::SetScale(double scale) {
  Scale_ = std::isfinite(scale) ? std::clamp(scale, MinScale, MaxScale) : 1.0;
}

void ViewTransform::SetOffset(double x, double y) {
  OffsetX_ = std::isfinite(x) ? x : 0.0;
  OffsetY_ = std::isfinite(y) ? y : 0.0;
}

QPointF ViewTransform::ToWidget(QPointF model, int height) const {
  return {model.x() * Scale_ + OffsetX_, height - (model.y() * Scale_ + OffsetY_)};
}

QPointF ViewTransform::ToModel(QPointF widget, int height) const {
  return {(widget.x() - OffsetX_) / Scale_, (height - widget.y() - OffsetY_) / Scale_};
}

void ViewTransform::ZoomAt(QPointF anchor, double factor, int height) {
  const QPointF model = ToModel(anchor, height);
  SetScale(Scale_ * factor);
  // Scale_ is the scale after clamping, so the anchor stays put even when the limit cuts the zoom
  // short.
  SetOffset(anchor.x() - model.x() * Scale_, height - anchor.y() - model.y() * Scale_);
}

void ViewTransform::Pan(QPointF delta) { SetOffset(OffsetX_ + delta.x(), OffsetY_ - delta.y()); }

void ViewTransform::Fit(const QRectF& box, QSize size, int margin) {
  if (box.isEmpty() || size.isEmpty()) return;
  const double w = std::max(1, size.width() - 2 * margin);
  const double h = std::max(1, size.height() - 2 * margin);
  SetScale(std::min(w / box.width(), h / box.height()));
  const QPointF centre = box.center();
  SetOffset(size.width() / 2.0 - centre.x() * Scale_, size.height() / 2.0 - centre.y() * Scale_);
}

}  // namespace studio
