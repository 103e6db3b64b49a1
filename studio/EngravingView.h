// EngravingView: the widget that shows a document — zoom at the mouse, pan, the picture kept
// between paints and made again only when the view, the options or the figure change, and the
// circle and curve under the mouse — and edits it by hand: circles selected (click, Shift-click,
// rubber band), moved (drag, arrow keys) and resized (the ring of a selected circle, Alt+wheel),
// circles added by double-click, curves drawn with the brush, and bones drawn over the figure and
// turned to pose it (the rig is the view's, see BonesRig.h).
//
// Every edit goes through the document (Document::Apply): a drag is one step of its undo stack.
// An edit the file format cannot hold is refused and reported through editRefused.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <set>
#include <vector>

#include "frombitmap/FromBitmap.h"

#include "canvas/Bitmap.h"
#include "studio/BonesRig.h"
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
  // How near (pixels) the mouse must be to a selected circle's ring to drag its radius.
  static constexpr double RingPixels = 4.0;
  // How far (pixels) the brush's fitted curves may stray from the stroke's discs: the pointer's
  // own jitter, so that a steady hand gets few curves.
  static constexpr double BrushTolerancePixels = 1.5;
  // Each notch of Alt+wheel scales the selected radii by this factor (or its inverse).
  static constexpr double RadiusWheelFactor = 1.1;

  // How near (pixels) a press must be to a bone's tail to chain a new bone to it or to turn it.
  static constexpr double BoneTailPixels = 6.0;

  // Bones draws a bone by a drag from head to tail; Pose turns a bone by dragging its tail.
  enum class Tool { Select, Brush, Bones, Pose };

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
  // are drawn over it on the screen only. After an edit that only moved or resized circles,
  // only the box of the curves on them (where they were and where they are) is painted again.
  const canvas::Bitmap& Picture();
  Hit Hovered() const { return Hovered_; }
  Hit Selected() const { return Selected_; }
  void SetSelected(Hit hit);
  Hit HitAtWidget(QPointF point) const;

  // ---- Editing ----
  Tool CurrentTool() const { return Tool_; }
  void SetTool(Tool tool);
  // The selected circles (pool indexes).
  const std::set<int>& SelectedCircles() const { return SelectedCircles_; }
  void SetSelectedCircles(std::set<int> circles);
  // The brush's radius in model units, and the colour ($00BBGGRR) of new curves.
  double BrushRadius() const { return BrushRadius_; }
  void SetBrushRadius(double radius);
  engraving::TColor CurrentColor() const { return CurrentColor_; }
  void SetCurrentColor(engraving::TColor color) { CurrentColor_ = color; }
  // Moves the selected circles by (dx, dy) model units as one edit.
  void Nudge(double dx, double dy);
  // The bones over the document; cleared when another document is shown.
  BonesRig& Rig() { return Rig_; }
  const BonesRig& Rig() const { return Rig_; }

 signals:
  // The mouse moved over the view: the model point under it and what lies there.
  void hovered(QPointF model, studio::Hit hit);
  void selected(studio::Hit hit);
  void transformChanged();
  // Space was pressed and released without panning.
  void playPauseRequested();
  // The set of selected circles changed.
  void circlesSelected();
  // The document took an edit, was undone or redone: the picture is made again.
  void edited();
  void editRefused(const QString& message);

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
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;

 private:
  // What a left press is doing: waiting to tell a click from a drag, or one kind of drag.
  enum class Drag { None, Pending, Move, Radius, Band, Brush, Bone, Turn };

  void DrawMarks(class QPainter& painter) const;
  void DrawEditMarks(class QPainter& painter) const;
  // The bones as thin lines with a dot at each joint, and the bone being drawn.
  void DrawBones(class QPainter& painter) const;
  void TransformMoved();
  // Pans; a move by whole pixels scrolls the picture and paints only the strips it uncovers.
  void PanBy(QPointF delta);
  void ShiftPicture(QPoint step);
  void PaintStrip(const QRect& strip);
  void DocumentEdited();
  // The widget box of the curves on the circles whose values differ from the painted ones.
  QRect ChangedBox() const;
  void PaintPart(const QRect& part);
  void RememberPainted();
  // Pushes an edit; reports a refusal and ends the drag. Returns whether it was taken.
  bool Push(const QString& name, Document::State after, std::uint64_t mergeKey = 0);
  // The selected circle whose ring lies under a widget point, or -1.
  int RingAt(QPointF point) const;
  void StartDrag(QPointF at, Qt::KeyboardModifiers modifiers);
  void ContinueDrag(QPointF at);
  void EndDrag(QPointF at, Qt::KeyboardModifiers modifiers);
  void Click(QPointF at, Qt::KeyboardModifiers modifiers);
  void AddStrokeSample(QPointF at, double pressure);
  void FinishStroke();
  void ChangeRadii(double factor);
  void StartBoneDrag(QPointF at);
  // Turns the grabbed bone toward a widget point; bound circles follow as one edit per drag.
  void TurnBone(QPointF at);

  Document* Document_ = nullptr;
  PaintOptions Options_;
  ViewTransform Transform_;
  canvas::Bitmap Picture_;
  bool Stale_ = true;
  QRect Dirty_;  // the part of the picture to paint again, when it is not stale as a whole
  // The circles' values and the model's build when the picture was painted, and for every
  // circle the curves over it.
  std::vector<Document::CircleValues> Painted_;
  std::uint64_t PaintedRevision_ = 0;
  std::vector<std::vector<int>> CurvesOf_;
  Hit Hovered_;
  Hit Selected_;
  bool Panning_ = false;
  bool SpaceHeld_ = false;
  bool PannedWithSpace_ = false;
  QPointF LastPan_;
  QPointF PressedAt_;

  Tool Tool_ = Tool::Select;
  std::set<int> SelectedCircles_;
  double BrushRadius_ = 6.0;
  engraving::TColor CurrentColor_ = 0x000000;
  Drag Drag_ = Drag::None;
  Drag Pending_ = Drag::None;  // what a pending press becomes once it moves
  int Grabbed_ = -1;           // the circle whose ring is dragged
  Document::State DragStart_;
  std::vector<std::pair<int, Document::CircleValues>> StartValues_;
  std::uint64_t DragKey_ = 0;
  std::uint64_t WheelKey_ = 0;
  QRectF Band_;
  std::vector<engraving::frombitmap::Disc> Stroke_;
  BonesRig Rig_;
  int BoneParent_ = -1;          // the bone a bone being drawn chains to, or the bone being turned
  QPointF BoneHead_, BoneTail_;  // model points of the bone being drawn
  QMetaObject::Connection StackConnection_;
};

}  // namespace studio
