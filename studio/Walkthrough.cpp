#include "studio/Walkthrough.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <numbers>
#include <vector>

#include "studio/StudioWindow.h"
#include "studio/TransformDialog.h"

namespace studio {

namespace {

// The bull's numbers, in its model units: its rump is circle 6, centred here; the tail is
// brushed from it up and back to its tip over the bend, with a brush of this radius.
constexpr QPointF Rump{188.6, 133.3};
constexpr QPointF TailBend{150, 152}, TailTip{126, 186};
constexpr double TailRadius = 4;
// The body bone runs from the shoulders to the rump, the tail bone on from there to the tip;
// a bone between the hind legs, from the hip to the hooves, keeps them off the tail, which lies
// as near them as the body does.
constexpr QPointF Shoulders{430, 120};
constexpr QPointF Hip{232, 95}, HindHooves{228, 15};
// How far the tail swings up (clockwise) and down from its rest, in degrees.
constexpr double SwingUp = -30, SwingDown = 25;
constexpr std::size_t TailBone = 1;
// Samples of the brush stroke, and moves of every other drag: enough for a smooth stroke.
constexpr int StrokeSamples = 24, DragMoves = 6;
// The fat bull's radius factor.
constexpr double Fatness = 1.3;
// The second and third poses are set this many steps after the key frame before, off its mark,
// so that Key Frame appends a frame instead of replacing one.
constexpr qint64 OffMark = 5;

void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A left-button drag through the model points, as the mouse moves over the view.
void DragThrough(EngravingView& view, const std::vector<QPointF>& model) {
  auto at = [&](QPointF p) { return view.Transform().ToWidget(p, view.height()); };
  Send(&view, QEvent::MouseButtonPress, at(model.front()), Qt::LeftButton, Qt::LeftButton);
  for (std::size_t i = 1; i < model.size(); ++i)
    Send(&view, QEvent::MouseMove, at(model[i]), Qt::NoButton, Qt::LeftButton);
  Send(&view, QEvent::MouseButtonRelease, at(model.back()), Qt::LeftButton, Qt::NoButton);
}

std::vector<QPointF> Line(QPointF from, QPointF to, int moves) {
  std::vector<QPointF> points;
  for (int k = 0; k <= moves; ++k) points.push_back(from + (to - from) * (double(k) / moves));
  return points;
}

// `p` turned about `centre` by `degrees` counter-clockwise (model y up).
QPointF Turned(QPointF p, QPointF centre, double degrees) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const QPointF d = p - centre;
  return centre + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
}

// Drags the tail bone's tip from where it stands to the rest tip swung by `degrees`.
void SwingTail(StudioWindow& window, double degrees) {
  EngravingView& view = *window.View();
  const engraving::BonePoint tip = view.Rig().Placed()[TailBone].Tail;
  view.SetTool(EngravingView::Tool::Pose);
  DragThrough(view, Line({tip.X, tip.Y}, Turned(TailTip, Rump, degrees), DragMoves));
}

}  // namespace

QString RunWalkthrough(StudioWindow& window, const QString& bull, const QString& saved) {
  // 1. Open the bull.
  if (!window.OpenEngraving(bull)) return QObject::tr("%1 cannot be opened").arg(bull);
  Document& document = *window.CurrentDocument();
  EngravingView& view = *window.View();
  EditActions& edits = *window.Edits();
  // 2. Fatten it: Figure → Transform, radius × 1.3.
  TransformDialog dialog(QObject::tr("the whole figure"));
  engraving::FigureTransform fat;
  fat.RadiusScale = Fatness;
  dialog.SetTransform(fat);
  if (!edits.TransformFigure(dialog.Transform())) return QObject::tr("the bull was not fattened");
  // 3. Draw a tail with the brush, in the bull's colour, from the rump.
  const std::size_t curves = document.Records().Curves.size();
  view.SetCurrentColor(edits.FigureColours().front());
  view.SetBrushRadius(TailRadius);
  view.SetTool(EngravingView::Tool::Brush);
  std::vector<QPointF> stroke;
  for (int k = 0; k <= StrokeSamples; ++k) {
    const double t = double(k) / StrokeSamples;
    stroke.push_back(Rump * ((1 - t) * (1 - t)) + TailBend * (2 * t * (1 - t)) + TailTip * (t * t));
  }
  DragThrough(view, stroke);
  if (document.Records().Curves.size() == curves) return QObject::tr("no tail was drawn");
  // 4. Bones: the body, the tail chained to it at the rump, the hind legs; bind the circles.
  view.SetTool(EngravingView::Tool::Bones);
  DragThrough(view, Line(Shoulders, Rump, DragMoves));
  DragThrough(view, Line(Rump, TailTip, DragMoves));
  DragThrough(view, Line(Hip, HindHooves, DragMoves));
  if (view.Rig().Bones().size() != 3 || view.Rig().Bones()[1].Parent != 0)
    return QObject::tr("the bones were not chained");
  if (!edits.BindToBones()) return QObject::tr("the circles were not bound");
  // 5. Three key frames: the tail at rest, swung up, swung down.
  edits.RecordKeyFrame();
  for (const double swing : {SwingUp, SwingDown}) {
    window.Clock().Seek(document.Step() + OffMark);
    SwingTail(window, swing);
    edits.RecordKeyFrame();
  }
  if (document.Records().Frames.size() != 3)
    return QObject::tr("%1 key frames were recorded, not 3").arg(document.Records().Frames.size());
  view.SetTool(EngravingView::Tool::Select);
  window.Clock().Seek(0);
  // 6. Save.
  if (!window.SaveAs(saved)) return QObject::tr("%1 was not saved").arg(saved);
  return {};
}

}  // namespace studio
