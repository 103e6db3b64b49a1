#include "studio/EngravingView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "studio/FigurePainter.h"

namespace studio {

namespace {

// One wheel notch (120 eighths of a degree) zooms by this factor.
constexpr double WheelZoom = 1.25;
constexpr double WheelNotch = 120.0;
// How near the mouse (pixels) a circle's or curve's edge still counts as under it.
constexpr double HitSlackPixels = 2.0;
// A left press that moves less than this many pixels before its release is a click.
constexpr double ClickDistance = 4.0;

QImage Wrap(const canvas::Bitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
                bitmap.Stride(), QImage::Format_RGB32);
}

}  // namespace

EngravingView::EngravingView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
}

void EngravingView::SetDocument(Document* document) {
  Document_ = document;
  Hovered_ = Selected_ = Hit{};
  Invalidate();
}

void EngravingView::SetOptions(const PaintOptions& options) {
  if (options == Options_) return;
  Options_ = options;
  Invalidate();
}

void EngravingView::SetTransform(const ViewTransform& transform) {
  Transform_ = transform;
  TransformMoved();
}

void EngravingView::Fit() {
  if (Document_ == nullptr) return;
  Transform_.Fit(Document_->Bounds(), size(), FitMargin);
  TransformMoved();
}

void EngravingView::ActualSize() { ZoomAt(rect().center(), 1.0 / Transform_.Scale()); }

void EngravingView::ZoomAt(QPointF anchor, double factor) {
  Transform_.ZoomAt(anchor, factor, height());
  TransformMoved();
}

void EngravingView::Invalidate() {
  Stale_ = true;
  update();
}

void EngravingView::TransformMoved() {
  Invalidate();
  emit transformChanged();
}

const canvas::Bitmap& EngravingView::Picture() {
  if (Stale_ || Picture_.Width() != width() || Picture_.Height() != height()) {
    Picture_ = canvas::Bitmap(width(), height(), Options_.Background);
    if (Document_ != nullptr) PaintFigure(*Document_, Transform_, Options_, Picture_);
    Stale_ = false;
  }
  return Picture_;
}

void EngravingView::PanBy(QPointF delta) {
  Transform_.Pan(delta);
  const QPoint step = delta.toPoint();
  const int w = width(), h = height();
  // The picture moves by whole pixels and keeps what stays in sight; anything else is made anew.
  if (Stale_ || Document_ == nullptr || QPointF(step) != delta || Picture_.Width() != w ||
      Picture_.Height() != h || std::abs(step.x()) >= w || std::abs(step.y()) >= h) {
    TransformMoved();
    return;
  }
  ShiftPicture(step);
  // The strips that came into sight: whole rows at the top or bottom, then the columns beside.
  const QRect rows = step.y() > 0 ? QRect(0, 0, w, step.y()) : QRect(0, h + step.y(), w, -step.y());
  const int top = step.y() > 0 ? step.y() : 0;
  const QRect columns = step.x() > 0 ? QRect(0, top, step.x(), h - std::abs(step.y()))
                                     : QRect(w + step.x(), top, -step.x(), h - std::abs(step.y()));
  for (const QRect& strip : {rows, columns}) PaintStrip(strip);
  scroll(step.x(), step.y());
  emit transformChanged();
}

void EngravingView::ShiftPicture(QPoint step) {
  const int w = Picture_.Width(), h = Picture_.Height();
  const int dx = step.x(), dy = step.y();
  const std::size_t count = std::size_t(w - std::abs(dx));
  // Rows are moved in the order that never reads a row already overwritten.
  for (int i = 0; i < h - std::abs(dy); ++i) {
    const int to = dy > 0 ? h - 1 - i : i;
    const std::uint32_t* from = Picture_.Row(to - dy) + std::max(0, -dx);
    std::memmove(Picture_.Row(to) + std::max(0, dx), from, count * sizeof(std::uint32_t));
  }
}

void EngravingView::PaintStrip(const QRect& strip) {
  if (strip.isEmpty()) return;
  // The same transform seen from the strip: its own left edge and its own height for the flip.
  ViewTransform local = Transform_;
  local.SetOffset(Transform_.OffsetX() - strip.x(),
                  Transform_.OffsetY() + strip.y() + strip.height() - height());
  canvas::Bitmap part(strip.width(), strip.height(), Options_.Background);
  PaintFigure(*Document_, local, Options_, part);
  for (int y = 0; y < strip.height(); ++y)
    std::memcpy(Picture_.Row(strip.y() + y) + strip.x(), part.Row(y),
                std::size_t(strip.width()) * sizeof(std::uint32_t));
}

void EngravingView::SetSelected(Hit hit) {
  if (hit == Selected_) return;
  Selected_ = hit;
  update();
}

Hit EngravingView::HitAtWidget(QPointF point) const {
  if (Document_ == nullptr) return {};
  const QPointF model = Transform_.ToModel(point, height());
  return HitAt(*Document_, model, HitSlackPixels / Transform_.Scale());
}

void EngravingView::paintEvent(QPaintEvent* event) {
  const canvas::Bitmap& picture = Picture();
  QPainter painter(this);
  // Only the exposed part is copied to the screen.
  painter.drawImage(event->rect(), Wrap(picture), event->rect());
  DrawMarks(painter);
}

// Circles of the hovered and the selected circle, and the control discs of the selected curve.
void EngravingView::DrawMarks(QPainter& painter) const {
  if (Document_ == nullptr) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  auto circle = [&](const engraving::TCircle* c, const QPen& pen) {
    const QPointF centre = Transform_.ToWidget({c->X, c->Y}, height());
    const double r = std::abs(c->R) * Transform_.Scale();
    painter.setPen(pen);
    painter.drawEllipse(centre, r, r);
  };
  const auto& circles = Document_->Circles();
  const auto& curves = Document_->Curves();
  if (Selected_.Curve >= 0 && std::size_t(Selected_.Curve) < curves.size()) {
    QPolygonF polygon;
    for (const engraving::TDisc* d = curves[Selected_.Curve]->FirstDisc(); d != nullptr;
         d = d->NextDisc()) {
      circle(d->Circle, QPen(QColor(0, 170, 220), 1.5));
      polygon << Transform_.ToWidget({d->GetX(), d->GetY()}, height());
    }
    painter.setPen(QPen(QColor(0, 170, 220), 1.5, Qt::DashLine));
    painter.drawPolyline(polygon);
  }
  if (Hovered_.Circle >= 0 && std::size_t(Hovered_.Circle) < circles.size())
    circle(circles[Hovered_.Circle], QPen(QColor(120, 120, 120), 1, Qt::DotLine));
  if (Selected_.Circle >= 0 && std::size_t(Selected_.Circle) < circles.size())
    circle(circles[Selected_.Circle], QPen(QColor(220, 0, 200), 2));
}

void EngravingView::resizeEvent(QResizeEvent*) { Stale_ = true; }

void EngravingView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / WheelNotch;
  if (notches != 0) ZoomAt(event->position(), std::pow(WheelZoom, notches));
  event->accept();
}

void EngravingView::mousePressEvent(QMouseEvent* event) {
  PressedAt_ = LastPan_ = event->position();
  const bool pan =
      event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && SpaceHeld_);
  if (pan) {
    Panning_ = true;
    PannedWithSpace_ = PannedWithSpace_ || SpaceHeld_;
    setCursor(Qt::ClosedHandCursor);
  }
}

void EngravingView::mouseMoveEvent(QMouseEvent* event) {
  if (Panning_) {
    PanBy(event->position() - LastPan_);
    LastPan_ = event->position();
    return;
  }
  const Hit hit = HitAtWidget(event->position());
  if (hit != Hovered_) {
    Hovered_ = hit;
    update();
  }
  emit hovered(Transform_.ToModel(event->position(), height()), hit);
}

void EngravingView::mouseReleaseEvent(QMouseEvent* event) {
  if (Panning_) {
    Panning_ = false;
    unsetCursor();
    return;
  }
  const QPointF moved = event->position() - PressedAt_;
  if (event->button() == Qt::LeftButton && std::hypot(moved.x(), moved.y()) < ClickDistance) {
    SetSelected(HitAtWidget(event->position()));
    emit selected(Selected_);
  }
}

void EngravingView::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return QWidget::keyPressEvent(event);
  if (!event->isAutoRepeat()) {
    SpaceHeld_ = true;
    PannedWithSpace_ = false;
    setCursor(Qt::OpenHandCursor);
  }
}

void EngravingView::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return QWidget::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return;
  SpaceHeld_ = false;
  if (!Panning_) unsetCursor();
  if (!PannedWithSpace_) emit playPauseRequested();
}

void EngravingView::leaveEvent(QEvent*) {
  if (Hovered_ == Hit{}) return;
  Hovered_ = {};
  update();
}

}  // namespace studio
