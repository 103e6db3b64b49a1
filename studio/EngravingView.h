// EngravingView: the widget that shows a document — zoom at the mouse, pan, the picture kept
// between paints and made again only when the view, the options or the figure change, and the
// circle and curve under the mouse.
#pragma once

#include <QImage>
#include <QWidget>

#include "canvas/Bitmap.h"
#include "studio/Document.h"
#include "studio/HitTest.h"
#include "studio/PaintOptions.h"
#include "studio/ViewTransform.h"

namespace studio {

class EngravingView : public QWidget {
  Q_OBJECT

 public:
  // Pixels left free around the figure by Fit.
  static constexpr int FitMargin = 16;

  explicit EngravingView(QWidget* parent = nullptr);

  // The document shown (not owned; nil for none). Clears hover and selection.
  void SetDocument(Document* document);
  Document* GetDocument() const { return Document_; }
  const PaintOptions& Options() const { return Options_; }
  void SetOptions(const PaintOptions& options);
  const ViewTransform& Transform() const { return Transform_; }
  void SetTransform(const ViewTransform& transform);

  void Fit();
  // Scale 1 (a model unit per pixel), keeping the model point at the centre where it is.
  void ActualSize();
  // Zooms by `factor` about a widget point.
  void ZoomAt(QPointF anchor, double factor);
  // The figure changed (a film step): the picture is made again at the next paint.
  void Invalidate();

  // The picture as the view shows it, made now if it is out of date; hover and selection marks
  // are drawn over it on the screen only.
  const canvas::Bitmap& Picture();
  Hit Hovered() const { return Hovered_; }
  Hit Selected() const { return Selected_; }
  void SetSelected(Hit hit);
  Hit HitAtWidget(QPointF point) const;

 signals:
  // The mouse moved over the view: the model point under it and what lies there.
  void hovered(QPointF model, studio::Hit hit);
  void selected(studio::Hit hit);
  void transformChanged();
  // Space was pressed and released without panning.
  void playPauseRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void DrawMarks(class QPainter& painter) const;
  void TransformMoved();
  // Pans; a move by whole pixels scrolls the picture and paints only the strips it uncovers.
  void PanBy(QPointF delta);
  void ShiftPicture(QPoint step);
  void PaintStrip(const QRect& strip);

  Document* Document_ = nullptr;
  PaintOptions Options_;
  ViewTransform Transform_;
  canvas::Bitmap Picture_;
  bool Stale_ = true;
  Hit Hovered_;
  Hit Selected_;
  bool Panning_ = false;
  bool SpaceHeld_ = false;
  bool PannedWithSpace_ = false;
  QPointF LastPan_;
  QPointF PressedAt_;
};

}  // namespace studio
