// EditActions: the studio's edits that menus start — the Edit menu (undo, redo, tools, colour,
// curves deleted, reordered and added), the Figure menu (whole-figure transforms, bones bound to
// the circles) and the film's key frames (recorded, deleted, respaced, imported from another
// file) — each one undoable edit of the open document.
#pragma once

#include <QAction>
#include <QList>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "lib/Transform.h"

#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "studio/HitTest.h"

class QActionGroup;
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
  // Fills the Figure menu: Transform, Fatten, Thin, the bone tools, Bind and Clear Bones.
  void BuildFigureMenu(QMenu* figure);
  // Adds Key Frame, Delete Key Frame and Import as Key Frame to the film's menu.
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

  // ---- Whole figure ----
  // Applies `t` to the selected circles, or to every circle when none is selected, and to their
  // key-frame changes, as one edit named after what it does (or `name`). A transform that
  // CheckFigureTransform refuses is reported and nothing changes.
  bool TransformFigure(const engraving::FigureTransform& t, const QString& name = {});
  // Asks for the transform's values (TransformDialog), then applies them.
  void ChooseTransform();

  // ---- Import as key frame ----
  // The other file's circles as a new last key frame, `steps` in-between steps after the one
  // before, when it has as many circles as the document; when the counts differ, and Confirm
  // agrees, the document becomes the morph film from its figure as shown to the other's and
  // back. Either is one edit; a file that cannot be read is reported.
  bool ImportAsKeyFrame(const QString& path, int steps);
  // Asks for the file and the steps, then imports.
  void ChooseImport();
  // Asked before a morph replaces the document's film: a message box unless replaced.
  std::function<bool(const QString& message)> Confirm;

  // ---- Bones ----
  // Binds every circle, as shown, to its nearest bone or two; reports when there are no bones.
  bool BindToBones();

 signals:
  // An edit chose what is selected now (a curve added, moved or deleted).
  void selectionWanted(studio::Hit hit);
  void statusMessage(const QString& message);

 private:
  // Pushes an edit on the document; reports a refusal.
  bool Push(const QString& name, Document::State after);
  void ChooseCurveColour();
  void FillPaletteMenu();
  // Reads an engraving for import; reports and returns false when it cannot be read.
  bool ReadOther(const QString& path, engraving::EngravingRecords& other);
  bool ImportRecords(const engraving::EngravingRecords& other, const QString& name, int steps);
  // After the records were replaced as a whole: unbinds the bones' circles. Returns true.
  bool Replaced();
  // The steps an import proposes: the last key frame's, or a default for the first.
  int DefaultImportSteps(bool morph) const;

  EngravingView* View_;
  std::function<void(const QString&)> Report_;
  Document* Document_ = nullptr;
  QMenu* PaletteMenu_ = nullptr;
  QAction* BrushAction_ = nullptr;
  QAction* KeyFrameAction_ = nullptr;
  QAction* DeleteKeyFrameAction_ = nullptr;
  QActionGroup* Tools_ = nullptr;
  QList<QAction*> CurveActions_;
  QList<QAction*> DocumentActions_;
};

}  // namespace studio
