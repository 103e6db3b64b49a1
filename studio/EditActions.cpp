/*
 * Carries out the edits behind the studio's Edit, Figure and film menus on the open document.
 * Curve and key-frame edits copy the document's current state, change the copy and hand it to
 * Push, while transforms and imports change a copy of the records and hand it to ReplaceRecords,
 * after which Replaced releases the bones' circles. The selection is read from the view, and an
 * edit that shifts curve indices answers with selectionWanted. Refusals come back as text and go
 * to the report callback, leaving the document as it was. BuildMenu must run before
 * BuildFigureMenu, which joins the tool group made there.
 */
#include "studio/EditActions.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QUndoGroup>

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "lib/KeyFrames.h"
#include "lib/Morph.h"
#include "studio/Describe.h"
#include "studio/RecordEdits.h"
#include "studio/TransformDialog.h"

namespace studio {

namespace {

// In-between steps of the first key frame recorded: a second of film at the 50 ms tick.
constexpr std::uint16_t DefaultKeyFrameSteps = 20;
// A new bent curve's middle circle stands this share of the ends' distance beside the midpoint:
// bent enough to see, easy to drag further.
constexpr double BendShare = 0.25;
// The palette menu lists at most this many of the figure's colours.
constexpr std::size_t MaxPaletteColours = 32;
// Fatten and Thin multiply every radius by this or divide by it: a step that shows, and ten of
// them are about two and a half times as fat.
constexpr double FattenFactor = 1.1;

// The lowest byte is red and the third is blue, so 0xFF8000 gives red 0, green 128 and blue 255.
// Bits above the third byte are dropped.
QColor ToQColor(engraving::TColor c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of ToQColor: red 0, green 128, blue 255 become 0 | 128 << 8 | 255 << 16, which is
// 0xFF8000. The dialog's alpha is not carried over.
engraving::TColor FromQColor(const QColor& c) {
  return engraving::TColor(c.red()) | engraving::TColor(c.green()) << 8 |
         engraving::TColor(c.blue()) << 16;
}

}  // namespace

EditActions::EditActions(EngravingView* view, std::function<void(const QString&)> report,
                         QObject* parent)
    : QObject(parent), View_(view), Report_(std::move(report)) {
  // A replaceable member rather than a direct call, so that ImportRecords can be driven without a
  // message box. Ok is the default button; closing the box by any way other than Ok counts as a
  // no.
  Confirm = [this](const QString& message) {
    return QMessageBox::question(View_->window(), tr("Engraving Studio"), message,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
  };
}

// The view's selection decides which curve actions are enabled, so the view should already show
// this document when it is set here.
void EditActions::SetDocument(Document* document) {
  Document_ = document;
  UpdateActions();
}

void EditActions::AddFilmActions(QMenu* film) {
  // The two key-frame actions are kept out of DocumentActions_, so UpdateActions leaves them
  // alone. Their methods check for a document themselves: without one K does nothing, and deleting
  // answers with the status message below.
  KeyFrameAction_ = film->addAction(tr("&Key Frame"), QKeySequence(Qt::Key_K), this,
                                    &EditActions::RecordKeyFrame);
  KeyFrameAction_->setStatusTip(
      tr("Record the circles as the key frame at the playhead, or as a new last key frame"));
  DeleteKeyFrameAction_ = film->addAction(tr("&Delete Key Frame"), this, [this] {
    if (!DeleteKeyFrame()) emit statusMessage(tr("Move the playhead to a key frame first"));
  });
  DocumentActions_ << film->addAction(tr("&Import as Key Frame..."), this,
                                      &EditActions::ChooseImport);
  DocumentActions_.back()->setStatusTip(
      tr("Another engraving's circles as a new last key frame, or a morph into it"));
}

void EditActions::BuildFigureMenu(QMenu* figure) {
  DocumentActions_ << figure->addAction(tr("&Transform..."), QKeySequence(Qt::CTRL | Qt::Key_T),
                                        this, &EditActions::ChooseTransform);
  DocumentActions_ << figure->addAction(tr("&Fatten"), QKeySequence(Qt::Key_Plus), this, [this] {
    // A default FigureTransform with one value changed: only the radius scale is set here. Thin
    // uses the reciprocal, so one Fatten and one Thin cancel out but for rounding.
    engraving::FigureTransform t;
    t.RadiusScale = FattenFactor;
    TransformFigure(t, tr("Fatten"));
  });
  DocumentActions_ << figure->addAction(tr("T&hin"), QKeySequence(Qt::Key_Minus), this, [this] {
    engraving::FigureTransform t;
    t.RadiusScale = 1 / FattenFactor;
    TransformFigure(t, tr("Thin"));
  });
  figure->addSeparator();
  QAction* bones = figure->addAction(tr("&Bones Tool"), QKeySequence(Qt::Key_O), this,
                                     [this] { View_->SetTool(EngravingView::Tool::Bones); });
  bones->setStatusTip(tr("Drag from head to tail to draw a bone; start on a bone's tail to chain"));
  QAction* pose = figure->addAction(tr("&Pose Tool"), QKeySequence(Qt::Key_P), this,
                                    [this] { View_->SetTool(EngravingView::Tool::Pose); });
  pose->setStatusTip(tr("Drag a bone's tail to turn it about its head; its children follow"));
  // Joining the group that BuildMenu made keeps one tool ticked among Select, Brush, Bones and
  // Pose. If BuildMenu has not run, Tools_ is null and these two can be ticked alongside the
  // others.
  for (QAction* tool : {bones, pose}) {
    tool->setCheckable(true);
    if (Tools_ != nullptr) Tools_->addAction(tool);
  }
  DocumentActions_ << figure->addAction(tr("B&ind to Bones"), this, &EditActions::BindToBones);
  // Acts on the view's rig alone. Nothing is pushed on the document, so this is no undo step, and
  // it works with no document open.
  figure->addAction(tr("&Clear Bones"), this, [this] {
    View_->Rig().Clear();
    View_->update();
  });
  figure->addSeparator();
  figure->addAction(tr("(Bones belong to the studio; the file keeps the key frames they pose)"))
      ->setEnabled(false);
}

// The actions made here start out enabled; they follow the document and the selection only once
// UpdateActions has run after the menus are built.
void EditActions::BuildMenu(QMenu* edit, QUndoGroup* group) {
  QAction* undo = group->createUndoAction(this, tr("&Undo"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = group->createRedoAction(this, tr("&Redo"));
  redo->setShortcut(QKeySequence::Redo);
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  // A QActionGroup is exclusive by default, which is what unticks the former tool when another is
  // chosen. The member is kept for BuildFigureMenu.
  auto* tools = Tools_ = new QActionGroup(this);
  QAction* select = edit->addAction(tr("&Select Tool"), QKeySequence(Qt::Key_S), this,
                                    [this] { View_->SetTool(EngravingView::Tool::Select); });
  BrushAction_ = edit->addAction(tr("&Brush Tool"), QKeySequence(Qt::Key_B), this,
                                 [this] { View_->SetTool(EngravingView::Tool::Brush); });
  for (QAction* tool : {select, BrushAction_}) {
    tool->setCheckable(true);
    tools->addAction(tool);
  }
  // setChecked only ticks the entry: it does not emit triggered, so SetTool is not called here.
  select->setChecked(true);
  edit->addAction(tr("&Colour..."), this, &EditActions::ChooseCurveColour)
      ->setStatusTip(tr("The selected curve's colour, and the colour of new curves"));
  PaletteMenu_ = edit->addMenu(tr("Figure's Colo&urs"));
  // The submenu is filled each time it opens, so it need not be told when curves, colours or the
  // document change.
  connect(PaletteMenu_, &QMenu::aboutToShow, this, &EditActions::FillPaletteMenu);
  edit->addSeparator();
  CurveActions_ << edit->addAction(tr("&Delete Curve"), QKeySequence::Delete, this,
                                   &EditActions::DeleteSelectedCurve);
  CurveActions_ << edit->addAction(tr("Bring &Forward"), QKeySequence(Qt::Key_PageUp), this,
                                   [this] { MoveSelectedCurve(true); });
  CurveActions_ << edit->addAction(tr("Send Bac&k"), QKeySequence(Qt::Key_PageDown), this,
                                   [this] { MoveSelectedCurve(false); });
  edit->addSeparator();
  DocumentActions_ << edit->addAction(tr("Add S&traight Curve"), this,
                                      [this] { AddCurveBetweenSelected(false); });
  DocumentActions_ << edit->addAction(tr("Add Be&nt Curve"), this,
                                      [this] { AddCurveBetweenSelected(true); });
}

// Must be called again whenever the selected curve changes, since nothing here listens to the
// view. A curve index of -1 means none is selected.
void EditActions::UpdateActions() {
  const bool curve = Document_ != nullptr && View_->Selected().Curve >= 0;
  for (QAction* action : CurveActions_) action->setEnabled(curve);
  for (QAction* action : DocumentActions_) action->setEnabled(Document_ != nullptr);
}

// Apply answers with an empty string when it took the edit and with the reason when it did not.
// The caller's state is moved away in either case, so whatever is needed afterwards, such as a new
// index, must be read from it before the call.
bool EditActions::Push(const QString& name, Document::State after) {
  if (Document_ == nullptr) return false;
  const std::string refused = Document_->Apply(name, std::move(after));
  if (refused.empty()) return true;
  Report_(QString::fromStdString(refused));
  return false;
}

// Takes the pose from the document as shown, so circles moved by hand or by bones since the last
// key frame are what gets recorded. A still figure has no frame to replace, hence the -1 that
// leads to appending.
void EditActions::RecordKeyFrame() {
  if (Document_ == nullptr) return;
  Document::State after = Document_->CurrentState();
  const Pose pose = Document_->ShownPose();
  const int frame = Document_->HasFilm() ? Document_->FrameAtStep(Document_->Step()) : -1;
  if (frame >= 0) {
    SetFramePose(after.Records, std::size_t(frame), pose);
  } else {
    const auto& frames = after.Records.Frames;
    // The new frame repeats the spacing of the one before it; if the last frame has 12 steps, so
    // has this one. The spacing must be read before the append, and the marks after it, because
    // they depend on the new frame.
    AppendFrame(after.Records, pose, frames.empty() ? DefaultKeyFrameSteps : frames.back().Steps);
    // The new frame's mark: the one before the loop's closing mark.
    const std::vector<std::int64_t> marks = MarkSteps(after.Records);
    after.Step = marks[marks.size() - 2];
  }
  // The circles now live in the key frame, and the playhead stands on it, so the separate pose is
  // dropped rather than left to cover the film.
  after.Pose.clear();
  Push(frame >= 0 ? tr("Replace key frame") : tr("Add key frame"), std::move(after));
}

bool EditActions::DeleteKeyFrame() {
  if (Document_ == nullptr || !Document_->HasFilm()) return false;
  const int frame = Document_->FrameAtStep(Document_->Step());
  if (frame < 0) return false;
  Document::State after = Document_->CurrentState();
  studio::DeleteFrame(after.Records, std::size_t(frame));
  const std::vector<std::int64_t> marks = MarkSteps(after.Records);
  // The playhead goes to the key frame before the deleted one: deleting frame 3 lands on mark 2,
  // deleting frame 0 on mark 0. The marks are computed after the deletion, and without any left
  // the step is 0.
  after.Step = marks.empty() ? 0 : marks[std::size_t(std::max(0, frame - 1))];
  after.Pose.clear();
  return Push(tr("Delete key frame"), std::move(after));
}

void EditActions::MoveKeyFrameMark(int mark, qint64 step) {
  if (Document_ == nullptr) return;
  Document::State after = Document_->CurrentState();
  // The sign is tested before the cast, which would turn -1 into a huge index. A move that
  // MoveMark turns down ends silently, with the changed copy thrown away and no undo step.
  if (mark < 0 || !MoveMark(after.Records, std::size_t(mark), step)) return;
  // The step is read back from the changed records instead of being taken from the argument, so
  // the playhead stands exactly on the mark.
  after.Step = MarkSteps(after.Records)[std::size_t(mark)];
  after.Pose.clear();
  Push(tr("Change key frame steps"), std::move(after));
}

void EditActions::SetCurveColour(engraving::TColor color) {
  // Set before the checks, so that choosing a colour with no curve selected, or with no document,
  // still sets the colour of curves drawn later.
  View_->SetCurrentColor(color);
  const int curve = View_->Selected().Curve;
  if (Document_ == nullptr || curve < 0) return;
  Document::State after = Document_->CurrentState();
  after.Records.Curves.at(std::size_t(curve)).Color = color;
  Push(tr("Change curve colour"), std::move(after));
}

void EditActions::ChooseCurveColour() {
  const std::vector<engraving::TColor> palette = FigureColours();
  // The figure's colours fill the dialog's custom slots from the first on, as many as there are
  // slots. Slots beyond the palette keep what they held.
  for (std::size_t i = 0; i < palette.size() && int(i) < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(int(i), ToQColor(palette[i]));
  const int curve = View_->Selected().Curve;
  const engraving::TColor now = Document_ != nullptr && curve >= 0
                                    ? Document_->Records().Curves[std::size_t(curve)].Color
                                    : View_->CurrentColor();
  const QColor chosen = QColorDialog::getColor(ToQColor(now), View_->window(), tr("Curve colour"));
  // A cancelled dialog returns an invalid colour, and then neither the curve nor the current
  // colour changes.
  if (chosen.isValid()) SetCurveColour(FromQColor(chosen));
}

void EditActions::FillPaletteMenu() {
  PaletteMenu_->clear();
  for (const engraving::TColor colour : FigureColours()) {
    QPixmap swatch(16, 16);
    swatch.fill(ToQColor(colour));
    // The colour is captured by value, since the loop variable is gone by the time the entry is
    // chosen.
    PaletteMenu_->addAction(QIcon(swatch), ColourText(colour), this,
                            [this, colour] { SetCurveColour(colour); });
  }
  if (PaletteMenu_->isEmpty()) PaletteMenu_->addAction(tr("(no curves)"))->setEnabled(false);
}

// Each new colour is sought among those already found, which the limit keeps to at most 32
// comparisons per curve. Curves painted red, blue, red give red, blue.
std::vector<engraving::TColor> EditActions::FigureColours() const {
  std::vector<engraving::TColor> colours;
  if (Document_ == nullptr) return colours;
  for (const engraving::CurveRecord& c : Document_->Records().Curves)
    if (colours.size() < MaxPaletteColours &&
        std::find(colours.begin(), colours.end(), c.Color) == colours.end())
      colours.push_back(c.Color);
  return colours;
}

// After the deletion the old index would name another curve or none, so the selection is asked to
// drop the curve and keep its circle. A refused edit leaves the selection alone.
void EditActions::DeleteSelectedCurve() {
  const int curve = View_->Selected().Curve;
  if (Document_ == nullptr || curve < 0) return;
  Document::State after = Document_->CurrentState();
  studio::DeleteCurve(after.Records, std::size_t(curve));
  if (Push(tr("Delete curve"), std::move(after)))
    emit selectionWanted({View_->Selected().Circle, -1});
}

// The set is sorted, so the curve runs from the circle with the lower index to the one with the
// higher, whichever was clicked first. That order also decides the side on which a bent curve
// bulges.
bool EditActions::AddCurveBetweenSelected(bool bent) {
  if (Document_ == nullptr) return false;
  const std::set<int>& circles = View_->SelectedCircles();
  if (circles.size() != 2) {
    Report_(tr("Select two circles to join (Shift-click; a double-click adds a circle)"));
    return false;
  }
  Document::State after = Document_->CurrentState();
  std::vector<std::uint16_t> discs{std::uint16_t(*circles.begin()),
                                   std::uint16_t(*circles.rbegin())};
  if (bent) {
    const Document::CircleValues a = Document_->Shown(discs[0]), b = Document_->Shown(discs[1]);
    // Beside the midpoint, to the left of the way from a to b.
    const double mx = (a.X + b.X) / 2 - (b.Y - a.Y) * BendShare;
    // For ends at (0, 0) and (100, 0) the middle circle stands at (50, 25), above the line as
    // model y points up. With radii 4 and 8 its radius is 6.
    const double my = (a.Y + b.Y) / 2 + (b.X - a.X) * BendShare;
    discs.insert(discs.begin() + 1,
                 AddCircle(after.Records, {float(mx), float(my), float((a.R + b.R) / 2)}));
  }
  AddCurveOnTop(after.Records, std::move(discs), View_->CurrentColor());
  // The top of the paint order is the end of the curve list, so the new curve has the last index.
  // It is taken here because Push moves the state away.
  const int added = int(after.Records.Curves.size()) - 1;
  if (!Push(bent ? tr("Add bent curve") : tr("Add straight curve"), std::move(after))) return false;
  emit selectionWanted({View_->Selected().Circle, added});
  return true;
}

void EditActions::MoveSelectedCurve(bool forward) {
  const int curve = View_->Selected().Curve;
  if (Document_ == nullptr || curve < 0) return;
  Document::State after = Document_->CurrentState();
  const std::size_t now = MoveCurve(after.Records, std::size_t(curve), forward);
  // MoveCurve returns the same index when the curve cannot go further that way; stopping here
  // avoids an undo step that changes nothing.
  if (now == std::size_t(curve)) return;
  if (Push(forward ? tr("Bring forward") : tr("Send back"), std::move(after)))
    emit selectionWanted({View_->Selected().Circle, int(now)});
}

}  // namespace studio

namespace studio {

// The check comes before anything is copied, and the transform works on a copy of the records, so
// a refusal at either stage leaves the document untouched. The edit's name tells the extent: three
// selected circles give "Fatten (3 circles)", none selected gives plain "Fatten".
bool EditActions::TransformFigure(const engraving::FigureTransform& t, const QString& name) {
  if (Document_ == nullptr) return false;
  try {
    engraving::CheckFigureTransform(t);
  } catch (const std::invalid_argument& e) {
    Report_(QString::fromStdString(e.what()));
    return false;
  }
  engraving::EngravingRecords records = Document_->Records();
  const std::set<int>& selected = View_->SelectedCircles();
  QString what = name.isEmpty() ? TransformName(t) : name;
  if (selected.empty()) {
    engraving::TransformRecords(records, t);
  } else {
    engraving::TransformCircles(records, t,
                                std::vector<std::size_t>(selected.begin(), selected.end()));
    what = selected.size() == 1 ? tr("%1 (1 circle)").arg(what)
                                : tr("%1 (%2 circles)").arg(what).arg(selected.size());
  }
  const std::string refused = Document_->ReplaceRecords(what, std::move(records));
  if (refused.empty()) return Replaced();
  Report_(QString::fromStdString(refused));
  return false;
}

void EditActions::ChooseTransform() {
  if (Document_ == nullptr) return;
  const std::size_t selected = View_->SelectedCircles().size();
  const QString what = selected == 0   ? tr("the whole figure")
                       : selected == 1 ? tr("the selected circle")
                                       : tr("the %1 selected circles").arg(selected);
  TransformDialog dialog(what, View_->window());
  if (dialog.exec() == QDialog::Accepted) TransformFigure(dialog.Transform());
}

// Failure to open and failure to parse both arrive as exceptions and are reported alike. `other`
// is assigned only once the whole file has been read, so it keeps its former value on failure.
bool EditActions::ReadOther(const QString& path, engraving::EngravingRecords& other) {
  const std::string name = path.toStdString();
  try {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error(name + ": cannot be opened");
    other = engraving::ReadEngravingRecords(in, name);
  } catch (const std::exception& e) {
    Report_(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

// Needs a document when `morph` is false, as the records are read without a check; ChooseImport
// returns early without one.
int EditActions::DefaultImportSteps(bool morph) const {
  if (morph) return engraving::MorphOptions{}.Steps;
  const auto& frames = Document_->Records().Frames;
  return frames.empty() ? DefaultKeyFrameSteps : frames.back().Steps;
}

bool EditActions::ImportAsKeyFrame(const QString& path, int steps) {
  engraving::EngravingRecords other;
  // The order of the tests matters: ImportRecords uses the document without checking it, and must
  // not run on a file that failed to read.
  return Document_ != nullptr && ReadOther(path, other) &&
         ImportRecords(other, QFileInfo(path).fileName(), steps);
}

void EditActions::ChooseImport() {
  if (Document_ == nullptr) return;
  const QString path = QFileDialog::getOpenFileName(View_->window(), tr("Import as key frame"),
                                                    QString(), tr("Engravings (*.enr)"));
  engraving::EngravingRecords other;
  if (path.isEmpty() || !ReadOther(path, other)) return;
  // The file is read before the steps are asked, because the circle counts decide the wording and
  // the proposed number. ImportRecords compares the counts again and makes the actual choice.
  const bool morph = other.Circles.size() != Document_->Records().Circles.size();
  bool ok = false;
  const int steps = QInputDialog::getInt(
      View_->window(), tr("Import as key frame"),
      morph ? tr("In-between steps of each way of the morph:")
            : tr("In-between steps before the imported key frame:"),
      DefaultImportSteps(morph), 1, std::numeric_limits<std::uint16_t>::max(), 1, &ok);
  if (ok) ImportRecords(other, QFileInfo(path).fileName(), steps);
}

bool EditActions::ImportRecords(const engraving::EngravingRecords& other, const QString& name,
                                int steps) {
  // The dialog already keeps to this range, but ImportAsKeyFrame passes its argument straight on.
  // Unchecked, the cast to 16 bits would turn 65536 into 0.
  if (steps < 1 || steps > std::numeric_limits<std::uint16_t>::max()) {
    Report_(
        tr("The steps must be between 1 and %1").arg(std::numeric_limits<std::uint16_t>::max()));
    return false;
  }
  engraving::EngravingRecords records = Document_->Records();
  QString what;
  try {
    if (other.Circles.size() == records.Circles.size()) {
      // A still figure's pool is the film's first key frame, so that the film runs from it.
      if (records.Frames.empty())
        engraving::AppendKeyFrame(records, records.Circles, std::uint16_t(steps));
      engraving::AppendKeyFrame(records, other.Circles, std::uint16_t(steps));
      what = tr("Import %1 as key frame").arg(name);
    } else {
      const QString message =
          tr("%1 has %2 circles and this figure %3, so it cannot be a key frame of this film. "
             "The document becomes a film that morphs this figure as it stands into %1 and back "
             "(%4 steps each way), each curve flowing to the nearest place in the other figure.")
              .arg(name)
              .arg(other.Circles.size())
              .arg(records.Circles.size())
              .arg(steps);
      if (!Confirm(message)) return false;
      // The morph starts from the circles as shown at the playhead, not from the stored pool. Only
      // the copy is changed, and only after Confirm agreed.
      records.Circles = Document_->ShownPose();
      engraving::MorphOptions options;
      options.Steps = std::uint16_t(steps);
      records =
          engraving::MorphFilm(records, other, options, Document_->Name(), name.toStdString());
      what = tr("Morph into %1").arg(name);
    }
  } catch (const std::exception& e) {
    Report_(QString::fromStdString(e.what()));
    return false;
  }
  const std::string refused = Document_->ReplaceRecords(what, std::move(records));
  if (refused.empty()) return Replaced();
  Report_(QString::fromStdString(refused));
  return false;
}

// Unbinding leaves the bones drawn and drops only their hold on the circles. With nothing bound
// there is nothing to tell, so no message appears.
bool EditActions::Replaced() {
  // A pose from the old binding would put the circles back where they were bound.
  if (View_->Rig().BoundCircles() == 0) return true;
  View_->Rig().Unbind();
  emit statusMessage(tr("The bones let the circles go: bind them again to pose the new figure"));
  return true;
}

bool EditActions::BindToBones() {
  if (Document_ == nullptr) return false;
  BonesRig& rig = View_->Rig();
  if (rig.Empty()) {
    Report_(tr("Draw bones first: with the Bones tool, drag from a bone's head to its tail"));
    return false;
  }
  // Binding uses the circles as shown and changes no record, so it makes no undo step. The binding
  // holds for this number of circles; once the count differs, turning a bone no longer moves them.
  rig.Bind(Document_->ShownPose());
  View_->update();
  emit statusMessage(
      tr("%1 circles bound to %2 bones").arg(rig.BoundCircles()).arg(rig.Bones().size()));
  return true;
}

}  // namespace studio
