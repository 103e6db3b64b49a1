// EditActions: the studio's edits that menus start — the Edit menu (undo, redo, tools, colour,
// curves deleted, reordered and added) and the film's key frames (recorded, deleted, respaced) —
// each one undoable edit of the open document.
#pragma once

#include <QAction>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "studio/HitTest.h"

class QMenu;
class QUndoGroup;

namespace studio {

class EditActions : public QObject {
  Q_OBJECT

 public:
  // Edits the view's document (and selection); refusals and mistakes go to `report`.
  EditActions(EngravingView* view, std::function<void(const QString&)> report, QObject* parent);

  // The document edited (not owned; nil for none).
  void SetDocument(Document* document);
  // Fills the Edit menu; undo and redo follow the group's active stack.
  void BuildMenu(QMenu* edit, QUndoGroup* group);
  // Adds Key Frame and Delete Key Frame to the film's menu.
  void AddFilmActions(QMenu* film);
  QAction* BrushAction() const { return BrushAction_; }
  QAction* KeyFrameAction() const { return KeyFrameAction_; }
  QAction* DeleteKeyFrameAction() const { return DeleteKeyFrameAction_; }
  // Enables the actions that need a document or a selected curve.
  void UpdateActions();

  // Records the circles as they stand as the key frame at the playhead, or as a new last key
  // frame when the playhead is on none; the playhead moves to it.
  void RecordKeyFrame();
  // Deletes the key frame at the playhead; false when there is none there.
  bool DeleteKeyFrame();
  // Moves key frame mark `mark` to `step`, changing the steps between key frames.
  void MoveKeyFrameMark(int mark, qint64 step);
  // The selected curve's colour (and the colour of new curves).
  void SetCurveColour(engraving::TColor color);
  void DeleteSelectedCurve();
  // A curve between the two selected circles, straight or bent (a new middle circle beside the
  // midpoint), on top of the others.
  bool AddCurveBetweenSelected(bool bent);
  // Brings the selected curve one place forward in the paint order, or sends it one back.
  void MoveSelectedCurve(bool forward);
  // The distinct colours of the figure's curves, in paint order of first use.
  std::vector<engraving::TColor> FigureColours() const;

 signals:
  // An edit chose what is selected now (a curve added, moved or deleted).
  void selectionWanted(studio::Hit hit);
  void statusMessage(const QString& message);

 private:
  // Pushes an edit on the document; reports a refusal.
  bool Push(const QString& name, Document::State after);
  void ChooseCurveColour();
  void FillPaletteMenu();

  EngravingView* View_;
  std::function<void(const QString&)> Report_;
  Document* Document_ = nullptr;
  QMenu* PaletteMenu_ = nullptr;
  QAction* BrushAction_ = nullptr;
  QAction* KeyFrameAction_ = nullptr;
  QAction* DeleteKeyFrameAction_ = nullptr;
  QList<QAction*> CurveActions_;
  QList<QAction*> DocumentActions_;
};

}  // namespace studio
