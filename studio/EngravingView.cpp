/*
 * Shows an engraving and turns mouse, pen, wheel and key input into edits of its document.
 * Painting goes through a cached picture: edits mark it stale or add to a dirty box, and the next
 * paint event brings it up to date, then draws selection, bones and strokes over it on the screen.
 * A press runs StartDrag, moves run ContinueDrag and the release runs EndDrag; moving, resizing
 * and posing start over from the state saved at the press and share one merge key. Every edit
 * leaves through Push, and the undo stack's signal returns to DocumentEdited, which decides how
 * much to repaint.
 */
#include "studio/EngravingView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "studio/RecordEdits.h"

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

// Pixels around a curve's control box that painting may touch: anti-aliased edges and the
// outline's and marks' pens.
constexpr int PaintSpread = 3;
// A partial repaint larger than this share of the view paints the whole.
constexpr double MaxPartShare = 0.5;

// Arrow keys nudge by one model unit, with Shift by ten.
constexpr double NudgeStep = 1.0;
constexpr double NudgeShiftStep = 10.0;
// Up to this many stroke samples the stroke is drawn as discs while it is made, beyond as its
// centre line only: enough to show the width, few enough to draw at the pointer's rate.
constexpr std::size_t MaxStrokeDiscsDrawn = 400;

// Each drag and each run of Alt+wheel notches has a key of its own, so that its edits merge
// with each other and with nothing else.
std::uint64_t NewMergeKey() {
  // Counting starts at 1, which leaves 0 free: WheelKey_ uses it for "no run of notches under
  // way". Being static, the counter is shared by all views, so two views never hand out the same
  // key.
  static std::uint64_t last = 0;
  return ++last;
}

// The image refers to the bitmap's own pixels without copying them, so it must not outlive the
// bitmap or be used after the bitmap is replaced.
QImage Wrap(const canvas::Bitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
                bitmap.Stride(), QImage::Format_RGB32);
}

}  // namespace

// Mouse tracking delivers moves with no button held, which hovering needs, and strong focus lets a
// click bring the arrow keys and Space here. WA_OpaquePaintEvent tells Qt not to clear the
// background first, so paintEvent has to cover all of the exposed area.
EngravingView::EngravingView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
}

void EngravingView::SetDocument(Document* document) {
  // The old connection goes first, so that edits of the former document no longer reach
  // DocumentEdited, which works on Document_. Selection, hover, stroke and bones are dropped
  // because they belong to the former document's circles.
  disconnect(StackConnection_);
  Document_ = document;
  Hovered_ = Selected_ = Hit{};
  SelectedCircles_.clear();
  Drag_ = Drag::None;
  Stroke_.clear();
  Rig_.Clear();
  if (document != nullptr)
    StackConnection_ = connect(&document->UndoStack(), &QUndoStack::indexChanged, this,
                               &EngravingView::DocumentEdited);
  Invalidate();
}

// Runs on each change of the undo stack's index: new edits, undo and redo alike. Indices past the
// end are dropped first, since the painting and the listeners of edited() use them.
void EngravingView::DocumentEdited() {
  // An undone edit may take away circles and curves that were selected.
  const int circles = int(Document_->Circles().size()), curves = int(Document_->Curves().size());
  std::erase_if(SelectedCircles_, [circles](int i) { return i >= circles; });
  if (Selected_.Circle >= circles) Selected_.Circle = -1;
  if (Selected_.Curve >= curves) Selected_.Curve = -1;
  if (Hovered_.Circle >= circles || Hovered_.Curve >= curves) Hovered_ = {};
  // A partial repaint needs a picture whose circles match the document's one for one: same
  // revision and same count. Otherwise ChangedBox would compare unrelated circles.
  if (Stale_ || Document_->Revision() != PaintedRevision_ ||
      Painted_.size() != std::size_t(circles)) {
    Invalidate();
  } else {
    // Boxes add up until the next paint, as several edits may arrive before it. In a view of 800
    // by 600 a box of 600 by 500 is 300000 pixels, over half of 480000, and so the whole is
    // painted.
    Dirty_ |= ChangedBox();
    if (Dirty_.width() * double(Dirty_.height()) > MaxPartShare * width() * height()) Stale_ = true;
    update();
  }
  emit edited();
}

// Changing the tool drops a drag or stroke under way; a stroke not yet finished leaves no edit
// behind.
void EngravingView::SetTool(Tool tool) {
  Tool_ = tool;
  Drag_ = Drag::None;
  Stroke_.clear();
  if (tool == Tool::Brush || tool == Tool::Bones)
    setCursor(Qt::CrossCursor);
  else if (tool == Tool::Pose)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  update();
}

void EngravingView::SetSelectedCircles(std::set<int> circles) {
  SelectedCircles_ = std::move(circles);
  // Ends the run of Alt+wheel notches, so that resizing the new selection becomes an undo step of
  // its own.
  WheelKey_ = 0;
  update();
  emit circlesSelected();
}

void EngravingView::SetBrushRadius(double radius) {
  // Zero, negative, infinite and NaN radii are ignored and the former radius stays.
  if (std::isfinite(radius) && radius > 0) BrushRadius_ = radius;
}

bool EngravingView::Push(const QString& name, Document::State after, std::uint64_t mergeKey) {
  const std::string refused = Document_->Apply(name, std::move(after), mergeKey);
  if (refused.empty()) return true;
  // A refused edit also ends the drag, or each further mouse move would try and be refused again.
  // The release then arrives with no drag and ends in Click, which ignores it when the pointer has
  // moved away.
  Drag_ = Drag::None;
  Stroke_.clear();
  update();
  emit editRefused(QString::fromStdString(refused));
  return false;
}

void EngravingView::Nudge(double dx, double dy) {
  if (Document_ == nullptr || SelectedCircles_.empty()) return;
  Document::State after = Document_->CurrentState();
  for (const int i : SelectedCircles_) {
    Document::CircleValues v = Document_->Shown(i);
    v.X += dx;
    v.Y += dy;
    Document::SetCircle(after, i, v, Document_->HasFilm());
  }
  Push(tr("Nudge circles"), std::move(after));
}

void EngravingView::ChangeRadii(double factor) {
  if (Document_ == nullptr || SelectedCircles_.empty()) return;
  // The first notch of a run fetches a key and later ones reuse it, so the run is undone in one
  // step. A press or a change of selection resets the key to 0.
  if (WheelKey_ == 0) WheelKey_ = NewMergeKey();
  Document::State after = Document_->CurrentState();
  for (const int i : SelectedCircles_) {
    Document::CircleValues v = Document_->Shown(i);
    // A stored radius can be negative; its size is what counts. With factor 1.5 a radius of -4
    // becomes 6, and a radius of 0 stays 0.
    v.R = std::abs(v.R) * factor;
    Document::SetCircle(after, i, v, Document_->HasFilm());
  }
  Push(tr("Change radius"), std::move(after), WheelKey_);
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

// Scaling by the reciprocal brings the scale to 1, one pixel per model unit, with the view's
// centre held in place: at scale 2.5 the factor is 0.4.
void EngravingView::ActualSize() { ZoomAt(rect().center(), 1.0 / Transform_.Scale()); }

void EngravingView::ZoomAt(QPointF anchor, double factor) {
  Transform_.ZoomAt(anchor, factor, height());
  TransformMoved();
}

// Only marks the picture; the painting waits for Picture(), so several changes in a row cost one
// repaint. The dirty box is dropped because the whole covers it.
void EngravingView::Invalidate() {
  Stale_ = true;
  Dirty_ = {};
  update();
}

void EngravingView::TransformMoved() {
  Invalidate();
  emit transformChanged();
}

// Brings the cached picture up to date by the cheapest way that holds: the whole if stale or of
// another size, the dirty part if there is one, otherwise nothing. RememberPainted must follow
// each painting, since ChangedBox measures later edits against what it stored.
const canvas::Bitmap& EngravingView::Picture() {
  if (Stale_ || Picture_.Width() != width() || Picture_.Height() != height()) {
    Picture_ = canvas::Bitmap(width(), height(), Options_.Background);
    if (Document_ != nullptr) PaintFigure(*Document_, Transform_, Options_, Picture_);
    Stale_ = false;
    RememberPainted();
  } else if (!Dirty_.isEmpty()) {
    PaintPart(Dirty_);
    RememberPainted();
  }
  Dirty_ = {};
  return Picture_;
}

void EngravingView::PanBy(QPointF delta) {
  // The transform moves first, because both ways on from here, painting anew and painting the
  // strips, need the new offset.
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
  // A purely horizontal or vertical pan leaves one strip empty, which PaintStrip skips. The strips
  // must be in the picture before scroll(), whose paint events copy them to the screen.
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
    // Moving down, the source row lies above its target, so the rows go from the bottom up; moving
    // up, from the top down. With dy 0 source and target share a row, and memmove copes with the
    // overlap.
    const int to = dy > 0 ? h - 1 - i : i;
    // For a width of 100 and dx 3, 97 pixels go from column 0 to column 3; for dx -3 they go from
    // column 3 to column 0.
    const std::uint32_t* from = Picture_.Row(to - dy) + std::max(0, -dx);
    std::memmove(Picture_.Row(to) + std::max(0, dx), from, count * sizeof(std::uint32_t));
  }
}

void EngravingView::PaintStrip(const QRect& strip) {
  if (strip.isEmpty()) return;
  // The same transform seen from the strip: its own left edge and its own height for the flip.
  ViewTransform local = Transform_;
  // The vertical offset counts from the bottom edge. In a view 100 high, a strip 10 high at the
  // top gets the offset less 90, while one at y 90 shares the view's bottom edge and keeps it.
  local.SetOffset(Transform_.OffsetX() - strip.x(),
                  Transform_.OffsetY() + strip.y() + strip.height() - height());
  canvas::Bitmap part(strip.width(), strip.height(), Options_.Background);
  PaintFigure(*Document_, local, Options_, part);
  for (int y = 0; y < strip.height(); ++y)
    std::memcpy(Picture_.Row(strip.y() + y) + strip.x(), part.Row(y),
                std::size_t(strip.width()) * sizeof(std::uint32_t));
}

// Stores the values just painted in model units, so they remain right when the view is panned or
// zoomed. CurvesOf_ lists for each circle the curves that run through it, which lets ChangedBox go
// from a moved circle to what must be painted again.
void EngravingView::RememberPainted() {
  Painted_.clear();
  CurvesOf_.clear();
  if (Document_ == nullptr) return;
  const auto& circles = Document_->Circles();
  for (std::size_t i = 0; i < circles.size(); ++i) Painted_.push_back(Document_->Shown(int(i)));
  if (PaintedRevision_ == Document_->Revision() && CurvesOf_.size() == circles.size()) return;
  PaintedRevision_ = Document_->Revision();
  CurvesOf_.assign(circles.size(), {});
  const auto& curves = Document_->Curves();
  for (std::size_t k = 0; k < curves.size(); ++k)
    for (const engraving::TDisc* d = curves[k]->FirstDisc(); d != nullptr; d = d->NextDisc()) {
      auto& on = CurvesOf_[std::size_t(Document_->IndexOf(d->Circle))];
      // A curve may pass the same circle more than once. Curves are visited in rising order, so
      // looking at the last entry is enough to list each one once.
      if (on.empty() || on.back() != int(k)) on.push_back(int(k));
    }
}

// Gathers the curves with a changed circle and unites their boxes as painted and as they are now:
// the old place must be cleared and the new one filled. Valid only while Painted_ and CurvesOf_
// belong to the document's present curves, which DocumentEdited checks first.
QRect EngravingView::ChangedBox() const {
  QRectF box;
  const auto& circles = Document_->Circles();
  const auto& curves = Document_->Curves();
  std::vector<char> done(curves.size(), 0);
  const double s = Transform_.Scale();
  // Every disc of a curve is a weighted mean of its control discs, so the control discs' box
  // grown by their largest radius holds the curve.
  auto add = [&](double x0, double y0, double x1, double y1, double r) {
    const QPointF a = Transform_.ToWidget({x0 - r, y0 - r}, height());
    const QPointF b = Transform_.ToWidget({x1 + r, y1 + r}, height());
    // Model y points up and widget y down, so the two corners arrive with top and bottom
    // exchanged; normalized() puts them right before the union.
    box |= QRectF(a, b).normalized();
  };
  for (std::size_t i = 0; i < circles.size() && i < Painted_.size(); ++i) {
    if (Painted_[i] == Document_->Shown(int(i))) continue;
    for (const int k : CurvesOf_[i]) {
      // A curve with several moved circles is measured once, as its box already takes in all of
      // its discs.
      if (done[std::size_t(k)]) continue;
      done[std::size_t(k)] = 1;
      for (const bool before : {true, false}) {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL, r = 0;
        for (const engraving::TDisc* d = curves[std::size_t(k)]->FirstDisc(); d != nullptr;
             d = d->NextDisc()) {
          const int c = Document_->IndexOf(d->Circle);
          const Document::CircleValues v = before ? Painted_[std::size_t(c)] : Document_->Shown(c);
          x0 = std::min(x0, v.X), x1 = std::max(x1, v.X);
          y0 = std::min(y0, v.Y), y1 = std::max(y1, v.Y);
          r = std::max(r, std::abs(v.R));
        }
        // A curve without discs keeps its starting values, whose infinities sum to NaN, and is
        // left out here.
        if (std::isfinite(x0 + y0 + x1 + y1 + r * s)) add(x0, y0, x1, y1, r);
      }
    }
    // A circle on no curve shows only as a mark, drawn over the picture.
  }
  if (box.isEmpty()) return {};
  // The box is rounded outward, widened for the pens, and cut to the view. The cut is needed for
  // memory too: PaintPart writes straight into the picture's rows and does no clipping.
  return box.toAlignedRect().adjusted(-PaintSpread, -PaintSpread, PaintSpread, PaintSpread) &
         rect();
}

// Paints `part` of the picture again: the figure under a view shifted by the part's corner, on
// a bitmap of the part's size, copied in.
void EngravingView::PaintPart(const QRect& part) {
  canvas::Bitmap piece(part.width(), part.height(), Options_.Background);
  ViewTransform shifted = Transform_;
  // The shift is the one PaintStrip uses. A part that reaches the view's bottom edge keeps the
  // vertical offset, because its top and height add up to the view's height.
  shifted.SetOffset(Transform_.OffsetX() - part.left(),
                    Transform_.OffsetY() + part.top() + part.height() - height());
  PaintFigure(*Document_, shifted, Options_, piece);
  for (int y = 0; y < part.height(); ++y)
    std::copy(piece.Row(y), piece.Row(y) + part.width(),
              Picture_.Row(part.top() + y) + part.left());
}

// Emits no signal, so a selection set from outside does not come back as if the user had clicked;
// Click emits selected() itself.
void EngravingView::SetSelected(Hit hit) {
  if (hit == Selected_) return;
  Selected_ = hit;
  update();
}

Hit EngravingView::HitAtWidget(QPointF point) const {
  if (Document_ == nullptr) return {};
  const QPointF model = Transform_.ToModel(point, height());
  // The slack is given in pixels and wanted in model units: at scale 4 the two pixels are half a
  // unit, so hitting feels the same at every zoom.
  return HitAt(*Document_, model, HitSlackPixels / Transform_.Scale());
}

void EngravingView::paintEvent(QPaintEvent* event) {
  // The picture is brought up to date before the painter opens. Marks are drawn on the widget and
  // not into the picture, so hovering and selecting repaint them without painting the figure
  // again.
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
  // Later marks cover earlier ones: the curve's discs lie under the hover outline, and the
  // selected circles on top of both. Indices are compared with the sizes here because painting
  // must not depend on the selection having been trimmed.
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
  for (const int i : SelectedCircles_)
    if (std::size_t(i) < circles.size()) {
      circle(circles[std::size_t(i)], QPen(QColor(220, 0, 200), 2));
      const QPointF centre = Transform_.ToWidget({circles[i]->X, circles[i]->Y}, height());
      painter.fillRect(QRectF(centre - QPointF(2, 2), QSizeF(4, 4)), QColor(220, 0, 200));
    }
  DrawBones(painter);
  DrawEditMarks(painter);
}

void EngravingView::DrawBones(QPainter& painter) const {
  const QColor bone(255, 140, 0), joint(160, 60, 0);
  auto line = [&](QPointF head, QPointF tail) {
    const QPointF a = Transform_.ToWidget(head, height()), b = Transform_.ToWidget(tail, height());
    painter.setPen(QPen(bone, 1.5));
    painter.drawLine(a, b);
    painter.setPen(Qt::NoPen);
    painter.setBrush(joint);
    painter.drawEllipse(a, 3.5, 3.5);
    painter.drawEllipse(b, 2.5, 2.5);
    painter.setBrush(Qt::NoBrush);
  };
  for (const engraving::PlacedBone& b : Rig_.Placed())
    line({b.Head.X, b.Head.Y}, {b.Tail.X, b.Tail.Y});
  // The bone being drawn joins the rig only at its release, so until then it is drawn from its two
  // end points.
  if (Drag_ == Drag::Bone) line(BoneHead_, BoneTail_);
}

void EngravingView::StartBoneDrag(QPointF at) {
  const QPointF p = Transform_.ToModel(at, height());
  const int tail = Rig_.TailAt({p.x(), p.y()}, BoneTailPixels / Transform_.Scale());
  // With the Pose tool BoneParent_ holds the bone to turn, not a parent. A binding made for
  // another number of circles is reported, yet the drag goes on: the bone turns and the circles
  // stay.
  if (Tool_ == Tool::Pose) {
    BoneParent_ = tail;
    Drag_ = tail >= 0 ? Drag::Turn : Drag::None;
    if (tail < 0) return;
    const std::size_t bound = Rig_.BoundCircles();
    if (bound != 0 && bound != Document_->Circles().size())
      emit editRefused(tr("The circles changed since they were bound to the bones: bind again"));
    return;
  }
  Drag_ = Drag::Bone;
  BoneParent_ = tail;
  // Starting on a tail chains the new bone to that one, with its head exactly on the tail instead
  // of at the pressed point, so the joint has no gap. Elsewhere BoneParent_ is -1 and the bone
  // starts a chain of its own.
  if (tail >= 0) {
    const engraving::BonePoint t = Rig_.Placed()[std::size_t(tail)].Tail;
    BoneHead_ = {t.X, t.Y};
  } else {
    BoneHead_ = p;
  }
  BoneTail_ = BoneHead_;
}

void EngravingView::TurnBone(QPointF at) {
  const QPointF p = Transform_.ToModel(at, height());
  Rig_.TurnToward(BoneParent_, {p.x(), p.y()});
  update();
  const std::vector<engraving::CircleRecord> posed = Rig_.PosedCircles();
  // The bones turn even when no circles are bound or the count no longer matches; only the edit of
  // the document is left out.
  if (posed.empty() || posed.size() != Document_->Circles().size()) return;
  // Each move poses the circles on the state from the press and shares the drag's key, so a whole
  // turn is one undo step. The rig is not part of that state.
  Document::State after = DragStart_;
  for (std::size_t i = 0; i < posed.size(); ++i)
    Document::SetCircle(after, int(i), {posed[i].X, posed[i].Y, posed[i].R}, Document_->HasFilm());
  Push(tr("Pose bones"), std::move(after), DragKey_);
}

// The rubber band and the stroke being drawn.
void EngravingView::DrawEditMarks(QPainter& painter) const {
  if (Drag_ == Drag::Band) {
    painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
    painter.setBrush(QColor(0, 120, 215, 40));
    painter.drawRect(Band_);
  }
  if (Drag_ != Drag::Brush || Stroke_.empty()) return;
  const canvas::Color c = CurrentColor_;
  // The colour has red in its lowest byte. The discs are drawn half transparent so that the figure
  // shows through, the centre line in the full colour.
  const QColor ink(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 110);
  QPolygonF line;
  for (const auto& d : Stroke_) line << Transform_.ToWidget({d.X, d.Y}, height());
  if (Stroke_.size() <= MaxStrokeDiscsDrawn) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (std::size_t i = 0; i < Stroke_.size(); ++i)
      painter.drawEllipse(line[int(i)], Stroke_[i].R * Transform_.Scale(),
                          Stroke_[i].R * Transform_.Scale());
  }
  painter.setPen(QPen(QColor(ink.red(), ink.green(), ink.blue()), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
}

int EngravingView::RingAt(QPointF point) const {
  if (Document_ == nullptr) return -1;
  const auto& circles = Document_->Circles();
  for (const int i : SelectedCircles_) {
    if (std::size_t(i) >= circles.size()) continue;
    const QPointF centre = Transform_.ToWidget({circles[i]->X, circles[i]->Y}, height());
    const double r = std::abs(circles[i]->R) * Transform_.Scale();
    const double d = std::hypot(point.x() - centre.x(), point.y() - centre.y());
    // Inside, a small circle keeps most of its disc for moving.
    if (d <= r + RingPixels && d >= r - std::min(RingPixels, r / 3)) return i;
  }
  return -1;
}

// The vertical flip depends on the height, so a resize can move every pixel. No update() is
// needed, as Qt sends a paint event after a resize.
void EngravingView::resizeEvent(QResizeEvent*) { Stale_ = true; }

void EngravingView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::AltModifier) {
    // Some platforms turn the wheel sideways while Alt is held.
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / WheelNotch;
    if (notches != 0) ChangeRadii(std::pow(RadiusWheelFactor, notches));
    event->accept();
    return;
  }
  const double notches = event->angleDelta().y() / WheelNotch;
  // Fine wheels and touchpads send fractions of a notch: a delta of 60 is half a notch and zooms
  // by about 1.118, and two of them make 1.25. The point under the pointer stays in place.
  if (notches != 0) ZoomAt(event->position(), std::pow(WheelZoom, notches));
  event->accept();
}

void EngravingView::mousePressEvent(QMouseEvent* event) {
  PressedAt_ = LastPan_ = event->position();
  const bool pan =
      event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && SpaceHeld_);
  if (pan) {
    Panning_ = true;
    // Stays set until Space is pressed again, so that letting go of Space after a pan does not
    // also start or stop playback.
    PannedWithSpace_ = PannedWithSpace_ || SpaceHeld_;
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (event->button() == Qt::LeftButton && Document_ != nullptr)
    StartDrag(event->position(), event->modifiers());
}

// Sets up what the rest of the drag relies on: a fresh merge key, a copy of the state, and the
// selected circles' values as shown. With the Select tool the drag stays pending until the pointer
// has moved far enough, as the press may turn out to be a click.
void EngravingView::StartDrag(QPointF at, Qt::KeyboardModifiers modifiers) {
  WheelKey_ = 0;
  DragKey_ = NewMergeKey();
  DragStart_ = Document_->CurrentState();
  if (Tool_ == Tool::Brush) {
    Drag_ = Drag::Brush;
    Stroke_.clear();
    AddStrokeSample(at, 1.0);
    return;
  }
  if (Tool_ == Tool::Bones || Tool_ == Tool::Pose) return StartBoneDrag(at);
  Drag_ = Drag::Pending;
  // The ring is tried before the ordinary hit test: its inner part also lies on the circle's disc,
  // and would otherwise start a move.
  Grabbed_ = RingAt(at);
  if (Grabbed_ >= 0) {
    Pending_ = Drag::Radius;
  } else if (const Hit hit = HitAtWidget(at);
             hit.Circle >= 0 &&
             (SelectedCircles_.contains(hit.Circle) || !(modifiers & Qt::ShiftModifier))) {
    // Shift on a circle not selected: a click toggles it, a drag adds a band to the selection.
    Pending_ = Drag::Move;
    // An unselected circle is selected at the press, so that it can be dragged at once. This must
    // come before StartValues_ is filled from the selection.
    if (!SelectedCircles_.contains(hit.Circle)) SetSelectedCircles({hit.Circle});
  } else {
    Pending_ = Drag::Band;
  }
  StartValues_.clear();
  for (const int i : SelectedCircles_) StartValues_.emplace_back(i, Document_->Shown(i));
}

// Panning comes before dragging and dragging before hovering, so neither the hover mark nor the
// hovered() signal changes while a button is at work.
void EngravingView::mouseMoveEvent(QMouseEvent* event) {
  if (Panning_) {
    PanBy(event->position() - LastPan_);
    LastPan_ = event->position();
    return;
  }
  if (Drag_ != Drag::None && (event->buttons() & Qt::LeftButton)) {
    ContinueDrag(event->position());
    return;
  }
  const Hit hit = HitAtWidget(event->position());
  if (hit != Hovered_) {
    Hovered_ = hit;
    update();
  }
  emit hovered(Transform_.ToModel(event->position(), height()), hit);
}

void EngravingView::ContinueDrag(QPointF at) {
  if (Drag_ == Drag::Pending) {
    const QPointF moved = at - PressedAt_;
    if (std::hypot(moved.x(), moved.y()) < ClickDistance) return;
    // The threshold is passed once: after that the drag keeps its kind, even if the pointer
    // returns to where it was pressed.
    Drag_ = Pending_;
  }
  const bool film = Document_->HasFilm();
  const QPointF from = Transform_.ToModel(PressedAt_, height());
  const QPointF to = Transform_.ToModel(at, height());
  switch (Drag_) {
    case Drag::Move: {
      // Every move starts from the values at the press, so rounding does not add up. Pressed at
      // (10, 10) and now at (13, 8), a circle from (0, 5) goes to (3, 3).
      Document::State after = DragStart_;
      for (const auto& [i, v] : StartValues_)
        Document::SetCircle(after, i, {v.X + to.x() - from.x(), v.Y + to.y() - from.y(), v.R},
                            film);
      Push(tr("Move circles"), std::move(after), DragKey_);
      break;
    }
    case Drag::Radius: {
      const auto grabbed = std::find_if(StartValues_.begin(), StartValues_.end(),
                                        [this](const auto& p) { return p.first == Grabbed_; });
      if (grabbed == StartValues_.end()) break;
      const Document::CircleValues& g = grabbed->second;
      // The grabbed circle's edge follows the pointer and the others change by the same amount.
      // Grabbed at radius 10 with the pointer 14 from its centre, the change is 4 and a radius of
      // 3 becomes 7; with the pointer at 4 the change is -6 and that radius stops at 0.
      const double change = std::hypot(to.x() - g.X, to.y() - g.Y) - std::abs(g.R);
      Document::State after = DragStart_;
      for (const auto& [i, v] : StartValues_)
        Document::SetCircle(after, i, {v.X, v.Y, std::max(0.0, std::abs(v.R) + change)}, film);
      Push(tr("Change radius"), std::move(after), DragKey_);
      break;
    }
    case Drag::Band:
      Band_ = QRectF(PressedAt_, at).normalized();
      update();
      break;
    case Drag::Brush: AddStrokeSample(at, 1.0); break;
    case Drag::Bone:
      BoneTail_ = to;
      update();
      break;
    case Drag::Turn: TurnBone(at); break;
    default: break;
  }
}

void EngravingView::mouseReleaseEvent(QMouseEvent* event) {
  if (Panning_) {
    Panning_ = false;
    unsetCursor();
    return;
  }
  if (event->button() == Qt::LeftButton) EndDrag(event->position(), event->modifiers());
}

void EngravingView::EndDrag(QPointF at, Qt::KeyboardModifiers modifiers) {
  // Drag_ is reset before the work, so that what runs below, signals included, finds no drag under
  // way. Move and Radius have no branch here: their last mouse move already pushed the edit.
  const Drag drag = Drag_;
  Drag_ = Drag::None;
  if (drag == Drag::Brush) {
    AddStrokeSample(at, 1.0);
    FinishStroke();
  } else if (drag == Drag::Bone) {
    const QPointF moved = Transform_.ToWidget({BoneHead_.x(), BoneHead_.y()}, height()) - at;
    // A click, or a bone too short to grab, draws nothing.
    if (std::hypot(moved.x(), moved.y()) >= ClickDistance) {
      const QPointF tail = Transform_.ToModel(at, height());
      Rig_.AddBone({BoneHead_.x(), BoneHead_.y()}, {tail.x(), tail.y()}, BoneParent_);
    }
    update();
  } else if (drag == Drag::Turn) {
    TurnBone(at);
  } else if (Tool_ == Tool::Bones || Tool_ == Tool::Pose) {
    // A press beside every tail with the Pose tool selects nothing.
  } else if (drag == Drag::Band) {
    // With Shift the band adds to the selection, without it the band replaces it. A circle is
    // chosen when its centre lies in the band, however far its edge reaches out.
    std::set<int> chosen = modifiers & Qt::ShiftModifier ? SelectedCircles_ : std::set<int>{};
    const auto& circles = Document_->Circles();
    for (std::size_t i = 0; i < circles.size(); ++i)
      if (Band_.contains(Transform_.ToWidget({circles[i]->X, circles[i]->Y}, height())))
        chosen.insert(int(i));
    SetSelectedCircles(std::move(chosen));
    update();
  } else if (drag == Drag::Pending || drag == Drag::None) {
    Click(at, modifiers);
  }
}

// A left click: selects what lies under the point; with Shift the circle is added to the
// selection or taken out of it.
void EngravingView::Click(QPointF at, Qt::KeyboardModifiers modifiers) {
  const QPointF moved = at - PressedAt_;
  // A release can also arrive here after a refused or dropped drag; if it is far from the press it
  // must not change the selection.
  if (std::hypot(moved.x(), moved.y()) >= ClickDistance) return;
  const Hit hit = HitAtWidget(at);
  std::set<int> circles;
  if (modifiers & Qt::ShiftModifier) {
    circles = SelectedCircles_;
    // erase() returns 0 when the circle was not selected, and only then is it inserted: with 2 and
    // 5 selected, Shift on 5 leaves 2, and on 7 gives 2, 5 and 7. Shift on empty ground keeps the
    // circles.
    if (hit.Circle >= 0 && !circles.erase(hit.Circle)) circles.insert(hit.Circle);
  } else if (hit.Circle >= 0) {
    circles.insert(hit.Circle);
  }
  SetSelectedCircles(std::move(circles));
  SetSelected(hit);
  emit selected(Selected_);
}

void EngravingView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (Document_ == nullptr || Tool_ != Tool::Select || event->button() != Qt::LeftButton ||
      HitAtWidget(event->position()).Circle >= 0)
    return QWidget::mouseDoubleClickEvent(event);
  const QPointF at = Transform_.ToModel(event->position(), height());
  Document::State after = Document_->CurrentState();
  const int added = AddCircle(after.Records, {float(at.x()), float(at.y()), float(BrushRadius_)});
  std::set<int> circles =
      event->modifiers() & Qt::ShiftModifier ? SelectedCircles_ : std::set<int>{};
  if (!Push(tr("Add circle"), std::move(after))) return;
  // The new circle is selected only after the edit was taken, as its index means nothing in a
  // document that refused it.
  circles.insert(added);
  SetSelectedCircles(std::move(circles));
}

void EngravingView::AddStrokeSample(QPointF at, double pressure) {
  const QPointF p = Transform_.ToModel(at, height());
  // Pressure scales the brush radius: with radius 10 a pressure of 0.4 gives a disc of 4. The
  // mouse passes 1.0, and values outside 0 to 1 are clamped.
  Stroke_.push_back({p.x(), p.y(), BrushRadius_ * std::clamp(pressure, 0.0, 1.0)});
  update();
}

// Fits the stroke and adds its curves on top in the current colour; an end of the stroke that
// lies on a circle of the figure is that circle.
void EngravingView::FinishStroke() {
  // Taken out of the member before anything else, so the view is ready for a new stroke however
  // the fit and the edit turn out. The clear() is needed because a moved-from vector need not be
  // empty.
  const std::vector<engraving::frombitmap::Disc> stroke = std::move(Stroke_);
  Stroke_.clear();
  Drag_ = Drag::None;
  update();
  const engraving::frombitmap::FatCurves fit =
      engraving::frombitmap::FitStroke(stroke, BrushTolerancePixels / Transform_.Scale());
  if (fit.Curves.empty()) return;
  const int firstLocal = fit.Curves.front().front(), lastLocal = fit.Curves.back().back();
  auto joined = [&](int local) {
    const auto& d = fit.Circles[std::size_t(local)];
    return HitAt(*Document_, {d.X, d.Y}, 0).Circle;
  };
  const int startCircle = joined(firstLocal), endCircle = joined(lastLocal);
  Document::State after = DragStart_;
  // Maps the fit's circle numbers to the document's, -1 meaning not placed yet. A stroke of
  // circles 0, 1, 2 that starts on the figure's circle 7 becomes 7 and two new ones. Curves that
  // share a circle in the fit share it in the document too, since each number is placed once.
  std::vector<int> index(fit.Circles.size(), -1);
  if (startCircle >= 0) index[std::size_t(firstLocal)] = startCircle;
  // When the stroke's first and last circle are the same, the one found for the start is kept.
  if (endCircle >= 0 && lastLocal != firstLocal) index[std::size_t(lastLocal)] = endCircle;
  for (std::size_t i = 0; i < fit.Circles.size(); ++i)
    if (index[i] < 0) {
      const auto& d = fit.Circles[i];
      index[i] = AddCircle(after.Records, {float(d.X), float(d.Y), float(d.R)});
    }
  for (const std::vector<int>& curve : fit.Curves) {
    std::vector<std::uint16_t> discs;
    for (const int local : curve) discs.push_back(std::uint16_t(index[std::size_t(local)]));
    AddCurveOnTop(after.Records, std::move(discs), CurrentColor_);
  }
  Push(tr("Brush stroke"), std::move(after));
}

void EngravingView::tabletEvent(QTabletEvent* event) {
  // Only the brush takes the pen's pressure; elsewhere the pen acts as the mouse.
  if (Tool_ != Tool::Brush || Document_ == nullptr) return event->ignore();
  event->accept();
  const double pressure = event->pressure();
  switch (event->type()) {
    case QEvent::TabletPress:
      PressedAt_ = event->position();
      StartDrag(event->position(), event->modifiers());
      // StartDrag put in the first sample at full pressure, and here its radius is replaced by the
      // pen's. back() is valid because the Brush tool's branch of StartDrag has just added that
      // sample.
      Stroke_.back().R = BrushRadius_ * std::clamp(pressure, 0.0, 1.0);
      break;
    case QEvent::TabletMove:
      if (Drag_ == Drag::Brush) AddStrokeSample(event->position(), pressure);
      break;
    case QEvent::TabletRelease:
      if (Drag_ == Drag::Brush) FinishStroke();
      break;
    default: break;
  }
}

void EngravingView::keyPressEvent(QKeyEvent* event) {
  const double step = event->modifiers() & Qt::ShiftModifier ? NudgeShiftStep : NudgeStep;
  // Without a selected circle the arrow keys fall through to the base class, so a parent widget
  // can use them.
  if (!SelectedCircles_.empty() && Document_ != nullptr) {
    switch (event->key()) {
      case Qt::Key_Left: return Nudge(-step, 0);
      case Qt::Key_Right: return Nudge(step, 0);
      case Qt::Key_Up:  // model y points up
        return Nudge(0, step);
      case Qt::Key_Down: return Nudge(0, -step);
      default: break;
    }
  }
  if (event->key() == Qt::Key_Escape && Tool_ == Tool::Brush && Drag_ == Drag::Brush) {
    Drag_ = Drag::None;
    Stroke_.clear();
    return update();
  }
  if (event->key() != Qt::Key_Space) return QWidget::keyPressEvent(event);
  // A held key repeats its press; acting on the repeats would clear PannedWithSpace_ in the middle
  // of a pan.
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
  // Space is two keys in one: held for a pan it only pans, pressed and released without one it
  // asks for play or pause.
  if (!PannedWithSpace_) emit playPauseRequested();
}

// No mouse move comes once the pointer is outside, so the hover mark has to be taken away here.
void EngravingView::leaveEvent(QEvent*) {
  if (Hovered_ == Hit{}) return;
  Hovered_ = {};
  update();
}

}  // namespace studio
