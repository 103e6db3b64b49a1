/*
 * Ties the view, the side panel, the timeline, the clock and the edit actions to one document that
 * the window owns. SetDocument is the one place where a document is put in or taken out, and it
 * hands the new one to the other parts. Changes of the playhead run through the clock, whose
 * signal reaches ShowStep; edits arrive through AfterEdit, and selections through Select. Pictures
 * are converted by a background job whose result comes back as a document. Whatever would replace
 * the document first asks MaybeKeepEdits.
 */
#include "studio/StudioWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoGroup>

#include <exception>
#include <stdexcept>

#include "canvas/BitmapFile.h"
#include "studio/ConvertDialog.h"
#include "studio/Describe.h"
#include "studio/EditActions.h"
#include "studio/FigurePainter.h"
#include "studio/StudioIcon.h"
#include "studio/ViewCanvas.h"

namespace studio {

namespace {

// The slider's range: one flat layer up to a shading finer than the eye separates.
constexpr int MaxLayers = 40;
// Layers until the user picks others: enough for the raised look the demonstration shows.
constexpr int DefaultLayers = 8;
// Ctrl+plus and Ctrl+minus zoom by this factor about the view's centre.
constexpr double KeyZoom = 1.25;
// The export of the whole figure leaves this many pixels around it.
constexpr int ExportMargin = 8;
// BuildFilmBar picks the starting speed by index, so inserting a value before 1 means changing
// that index too.
constexpr double Speeds[] = {0.25, 0.5, 1, 2, 4};
constexpr int MaxTickMs = 2000;
// The brush's radius range, model units.
constexpr double MinBrushRadius = 0.5, MaxBrushRadius = 500;

// Judged by the name's ending in any letter case, not by the content. Open takes every other file
// for an engraving.
bool IsPicture(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("png") || suffix == QLatin1String("bmp");
}

QString Message(const std::exception& e) { return QString::fromStdString(e.what()); }

}  // namespace

StudioWindow::StudioWindow(QWidget* parent)
    : QMainWindow(parent),
      View_(new EngravingView(this)),
      Panel_(new InfoPanel(this)),
      Timeline_(new Timeline(this)),
      ZoomLabel_(new QLabel(this)),
      Exports_(new Exporter(this)),
      UndoGroup_(new QUndoGroup(this)),
      Edits_(new EditActions(
          View_, [this](const QString& m) { ReportError(m); }, this)) {
  // The helpers are given lambdas that look up ReportError when called, so a handler put here
  // later is the one they use.
  ReportError = [this](const QString& message) {
    QMessageBox::warning(this, tr("Engraving Studio"), message);
  };
  Exports_->ReportError = [this](const QString& message) { ReportError(message); };
  AskToSave = [this](const QString& name) {
    return QMessageBox::question(
        this, tr("Engraving Studio"), tr("Save the changes to %1?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  };
  setWindowIcon(StudioIcon());
  setAcceptDrops(true);
  setCentralWidget(View_);
  auto* dock = new QDockWidget(tr("Engraving"), this);
  // Qt's saveState and restoreState match docks and tool bars by object name, so a changed name
  // loses the stored place of that part.
  dock->setObjectName(QStringLiteral("panel"));
  dock->setWidget(Panel_);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  statusBar()->addPermanentWidget(ZoomLabel_);

  // Set before the menus and bars are built, because the slider and the checkable actions take
  // their first values from the view's options.
  PaintOptions options = View_->Options();
  options.Layers = DefaultLayers;
  View_->SetOptions(options);
  // The menus come first: the film bar shows actions that BuildMenus creates and stores.
  BuildMenus();
  BuildViewBar();
  BuildFilmBar();

  connect(View_, &EngravingView::hovered, this, &StudioWindow::ShowHover);
  connect(View_, &EngravingView::selected, this, &StudioWindow::Select);
  connect(View_, &EngravingView::transformChanged, this, &StudioWindow::UpdateZoomLabel);
  connect(View_, &EngravingView::playPauseRequested, &Clock_, &PlaybackClock::TogglePlay);
  connect(View_, &EngravingView::edited, this, &StudioWindow::AfterEdit);
  connect(View_, &EngravingView::editRefused, this, [this](const QString& m) { ReportError(m); });
  connect(View_, &EngravingView::circlesSelected, Edits_, &EditActions::UpdateActions);
  connect(Timeline_, &Timeline::markMoved, Edits_, &EditActions::MoveKeyFrameMark);
  connect(Edits_, &EditActions::selectionWanted, this, &StudioWindow::Select);
  connect(Edits_, &EditActions::statusMessage, this,
          [this](const QString& m) { statusBar()->showMessage(m); });
  connect(UndoGroup_, &QUndoGroup::cleanChanged, this,
          [this](bool clean) { setWindowModified(!clean); });
  connect(Panel_, &InfoPanel::selected, this, &StudioWindow::Select);
  // A chosen key frame and a scrubbed timeline move the clock, not the document, so playing,
  // stepping and jumping all reach the picture by the same signal.
  connect(Panel_, &InfoPanel::keyFrameChosen, &Clock_, &PlaybackClock::Seek);
  connect(Timeline_, &Timeline::scrubbed, &Clock_, &PlaybackClock::Seek);
  connect(&Clock_, &PlaybackClock::stepChanged, this, &StudioWindow::ShowStep);
  // The action follows the clock's real state, so it also flips back when the film stops by itself
  // at the end.
  connect(&Clock_, &PlaybackClock::playingChanged, this, [this](bool playing) {
    PlayAction_->setText(playing ? tr("Pause") : tr("Play"));
    PlayAction_->setChecked(playing);
  });

  QSettings settings;
  // Done after the dock and the bars exist, as restoreState places only parts it can find. Without
  // a stored geometry the window starts at 1100 by 720.
  restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
  restoreState(settings.value(QStringLiteral("windowState")).toByteArray());
  if (!settings.contains(QStringLiteral("geometry"))) resize(1100, 720);
  // Needs the actions and connections made above: it disables what has no use without a document
  // and shows the empty title.
  SetDocument(nullptr);
  View_->setFocus();
}

StudioWindow::~StudioWindow() {
  // A job still working is cancelled; it is a child of the window and waits for its worker.
  if (Job_ != nullptr) Job_->Cancel();
  // The view is a child widget and outlives this body, so it must let go of the document before
  // the document is freed.
  View_->SetDocument(nullptr);
  Document_.reset();
}

void StudioWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, [this] {
    QSettings settings;
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open an engraving or a picture"), settings.value("lastDir").toString(),
        tr("Engravings and pictures (*.enr *.png *.bmp);;Engravings (*.enr);;"
           "Pictures (*.png *.bmp);;All files (*)"));
    if (!path.isEmpty()) Open(path);
  });
  RecentMenu_ = file->addMenu(tr("Open &Recent"));
  RebuildRecentMenu();
  DocumentActions_ << file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { Save(); });
  DocumentActions_ << file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the engraving"), QString(),
                                                      tr("Engravings (*.enr)"));
    if (!path.isEmpty()) SaveAs(path);
  });
  file->addSeparator();
  QMenu* exports = file->addMenu(tr("&Export"));
  DocumentActions_ << exports->menuAction();
  exports->addAction(tr("PNG of the &View..."), this, [this] { ExportDialog(false); });
  exports->addAction(tr("PNG of the &Whole Figure..."), this, [this] { ExportDialog(true); });
  exports->addAction(tr("&SVG..."), this, [this] { ChooseExport(ExportKind::Svg); });
  // Kept in a variable because it needs a film as well as a document, and so joins FilmActions_
  // below.
  QAction* filmExport = exports->addAction(tr("&Film (GIF/WebP/MP4/WebM)..."), this,
                                           [this] { ChooseExport(ExportKind::Film); });
  exports->addAction(tr("Web &Page..."), this, [this] { ChooseExport(ExportKind::WebPage); });
  file->addSeparator();
  DocumentActions_ << file->addAction(tr("&Close"), QKeySequence::Close, this,
                                      &StudioWindow::CloseDocument);
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

  Edits_->BuildMenu(menuBar()->addMenu(tr("&Edit")), UndoGroup_);
  Edits_->BuildFigureMenu(menuBar()->addMenu(tr("Fig&ure")));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this, [this] { ZoomByKey(KeyZoom); });
  // The inverse factor, so zooming in and then out comes back to the same scale: 1.25 times 0.8 is
  // 1.
  view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { ZoomByKey(1 / KeyZoom); });
  view->addAction(tr("&Fit to Window"), QKeySequence(Qt::Key_F), View_, &EngravingView::Fit);
  view->addAction(tr("&Actual Size (100 %)"), QKeySequence(Qt::Key_1), View_,
                  &EngravingView::ActualSize);
  view->addSeparator();
  AddOption(view, tr("Control &Discs"), &PaintOptions::ControlDiscs);
  AddOption(view, tr("Control &Polygons"), &PaintOptions::ControlPolygons);
  AddOption(view, tr("O&utline"), &PaintOptions::Outline);
  AddOption(view, tr("A&xis"), &PaintOptions::Axis);
  AddOption(view, tr("&Grid"), &PaintOptions::Grid);
  QAction* smooth = AddOption(view, tr("Anti-&aliased"), &PaintOptions::Antialiased);
  smooth->setEnabled(AntialiasingAvailable());
  if (!AntialiasingAvailable())
    smooth->setStatusTip(
        tr("Smooth edges come with the anti-aliased canvas; "
           "until then every picture is aliased"));
  view->addAction(tr("&Background Colour..."), this, &StudioWindow::ChooseBackground);

  QMenu* film = menuBar()->addMenu(tr("F&ilm"));
  // Space itself is taken by the view, which tells a tap (play or pause) from a held pan.
  PlayAction_ = film->addAction(tr("Play"), &Clock_, &PlaybackClock::TogglePlay);
  PlayAction_->setCheckable(true);
  PlayAction_->setToolTip(tr("Play or pause the film (Space)"));
  QAction* back = film->addAction(tr("Step &Back"), QKeySequence(Qt::Key_Comma), &Clock_,
                                  &PlaybackClock::StepBack);
  QAction* forward = film->addAction(tr("Step &Forward"), QKeySequence(Qt::Key_Period), &Clock_,
                                     &PlaybackClock::StepForward);
  OnionAction_ = AddOption(film, tr("&Onion Skin"), &PaintOptions::OnionSkin);
  // The order matters: BuildFilmBar takes the step back and step forward actions from places 1 and
  // 2 of this list.
  FilmActions_ << PlayAction_ << back << forward << OnionAction_ << filmExport;
  film->addSeparator();
  Edits_->AddFilmActions(film);
  // Recording a key frame is open to any document, with or without a film, while deleting one
  // needs a film.
  DocumentActions_ << Edits_->KeyFrameAction();
  FilmActions_ << Edits_->DeleteKeyFrameAction();

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&About Engraving Studio"), this, [this] {
    QMessageBox::about(
        this, tr("About Engraving Studio"),
        tr("<b>Engraving Studio</b><p>A viewer for engravings, part of the Engraving project: "
           "figures drawn as unions of fat curves, Bezier curves whose control points are discs "
           "sharing a pool of circles.</p><p>Open an engraving (.enr) or a picture (PNG, BMP), "
           "look at it closely, reshape it by its circles, draw with the brush, record key "
           "frames and play its film.</p>"));
  });
}

// The lists, the timeline and the clock follow an edit, undo or redo; the lists are filled again
// only when the model was built again, so that a drag costs no more than a repaint.
void StudioWindow::AfterEdit() {
  if (Document_ == nullptr) return;
  const bool film = Document_->HasFilm();
  // The revision tells a rebuilt model from one whose circles merely moved. In the second case the
  // lists, the marks and the enabled state still hold and are left alone.
  if (Document_->Revision() != SeenRevision_) {
    SeenRevision_ = Document_->Revision();
    // Read from the view before the panel is filled again, because filling resets the panel's own
    // selection.
    const Hit selected = View_->Selected();
    Panel_->SetDocument(Document_.get());
    Panel_->SetSelected(selected);
    std::vector<qint64> marks;
    for (const Document::KeyFrameMark& mark : Document_->Marks()) marks.push_back(mark.Step);
    Timeline_->SetFilm(film ? Document_->Length() : 0, std::move(marks));
    // SetLength and not Reset, so that an edit neither stops a playing film nor sends the playhead
    // back to 0.
    Clock_.SetLength(film ? Document_->Length() : 0);
    for (QAction* action : FilmActions_) action->setEnabled(film);
    Timeline_->setEnabled(film);
  }
  // The clock sends its signal only if the step differs. The calls after this one bring the
  // timeline and the panel up to date when it stays the same, for example after a circle was
  // dragged.
  Clock_.Seek(Document_->Step());
  Timeline_->SetStep(Document_->Step());
  Panel_->ShowStep(Document_->Step());
  Edits_->UpdateActions();
}

bool StudioWindow::Save() {
  if (Document_ == nullptr) return false;
  // A document without a file path asks for one. Cancelling that dialog returns false, which
  // MaybeKeepEdits passes on, so the action that wanted to replace the document stops.
  QString path = QString::fromStdString(Document_->FilePath());
  if (path.isEmpty())
    path = QFileDialog::getSaveFileName(this, tr("Save the engraving"), QString(),
                                        tr("Engravings (*.enr)"));
  return !path.isEmpty() && SaveAs(path);
}

bool StudioWindow::SaveAs(const QString& path) {
  if (Document_ == nullptr) return false;
  // A failed save is reported and returns false before the recent files and the title are touched.
  try {
    Document_->Save(path.toStdString());
  } catch (const std::exception& e) {
    ReportError(Message(e));
    return false;
  }
  if (!Document_->CurrentState().Pose.empty())
    statusBar()->showMessage(
        tr("Saved; the circles moved since the last key frame are not "
           "in the file until Key Frame records them"));
  AddRecent(path);
  UpdateTitle();
  return true;
}

// True means the caller may drop the document: nothing is unsaved, the save worked, or the user
// chose to discard. Cancel and a failed save both give false, and callers must then leave
// everything as it is.
bool StudioWindow::MaybeKeepEdits() {
  if (Document_ == nullptr || Document_->UndoStack().isClean()) return true;
  switch (AskToSave(QFileInfo(QString::fromStdString(Document_->Name())).fileName())) {
    case QMessageBox::Save: return Save();
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

// A checkable action over one flag of the view's options.
QAction* StudioWindow::AddOption(QMenu* menu, const QString& text, bool PaintOptions::*flag) {
  QAction* action = menu->addAction(text);
  action->setCheckable(true);
  // Set before the connection is made, so building the menu does not write the options back to the
  // view.
  action->setChecked(View_->Options().*flag);
  connect(action, &QAction::toggled, this, [this, flag](bool on) {
    // The current options are fetched at each toggle, so changes made meanwhile by the slider or
    // another action are kept.
    PaintOptions options = View_->Options();
    options.*flag = on;
    View_->SetOptions(options);
  });
  return action;
}

void StudioWindow::BuildViewBar() {
  QToolBar* bar = addToolBar(tr("View"));
  bar->setObjectName(QStringLiteral("viewBar"));
  bar->addWidget(new QLabel(tr(" Layers "), bar));
  Layers_ = new QSlider(Qt::Horizontal, bar);
  Layers_->setRange(1, MaxLayers);
  Layers_->setValue(View_->Options().Layers);
  Layers_->setFixedWidth(160);
  Layers_->setToolTip(tr("Shading layers: 1 paints flat colour"));
  auto* count = new QLabel(QString::number(Layers_->value()), bar);
  count->setMinimumWidth(24);
  // The slider is the one source of the layer count: SetLayers moves it too, so the label, the
  // options and the slider's range stay in step.
  connect(Layers_, &QSlider::valueChanged, this, [this, count](int layers) {
    count->setText(QString::number(layers));
    PaintOptions options = View_->Options();
    options.Layers = layers;
    View_->SetOptions(options);
  });
  bar->addWidget(Layers_);
  bar->addWidget(count);
  bar->addSeparator();
  bar->addAction(tr("Fit"), View_, &EngravingView::Fit);
  bar->addAction(tr("100 %"), View_, &EngravingView::ActualSize);
  bar->addSeparator();
  bar->addAction(Edits_->BrushAction());
  BrushSize_ = new QDoubleSpinBox(bar);
  BrushSize_->setRange(MinBrushRadius, MaxBrushRadius);
  BrushSize_->setValue(View_->BrushRadius());
  BrushSize_->setPrefix(tr("radius "));
  BrushSize_->setToolTip(tr("The brush's radius in model units; a tablet's pressure scales it"));
  connect(BrushSize_, &QDoubleSpinBox::valueChanged, View_, &EngravingView::SetBrushRadius);
  bar->addWidget(BrushSize_);
  bar->addAction(Edits_->KeyFrameAction());
}

void StudioWindow::BuildFilmBar() {
  QToolBar* bar = new QToolBar(tr("Film"), this);
  bar->setObjectName(QStringLiteral("filmBar"));
  addToolBar(Qt::BottomToolBarArea, bar);
  // Step back, play and step forward, in that order; the indexes rely on how BuildMenus filled the
  // list.
  bar->addAction(FilmActions_[1]);
  bar->addAction(PlayAction_);
  bar->addAction(FilmActions_[2]);
  bar->addWidget(Timeline_);
  Timeline_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Loop_ = new QCheckBox(tr("Loop"), bar);
  Loop_->setChecked(Clock_.Loop());
  // Space stays with the view (play and pause) after a click on the film bar.
  Loop_->setFocusPolicy(Qt::NoFocus);
  Timeline_->setFocusPolicy(Qt::NoFocus);
  connect(Loop_, &QCheckBox::toggled, &Clock_, &PlaybackClock::SetLoop);
  bar->addWidget(Loop_);
  Speed_ = new QComboBox(bar);
  // The number is stored beside the text, so the speed is never read back from a translated label.
  for (const double speed : Speeds) Speed_->addItem(tr("%1 x").arg(speed), speed);
  // Index 2 is speed 1, at which the clock starts. The connection comes after it, so no signal is
  // needed here.
  Speed_->setCurrentIndex(2);
  connect(Speed_, &QComboBox::currentIndexChanged, this,
          [this](int i) { Clock_.SetSpeed(Speed_->itemData(i).toDouble()); });
  bar->addWidget(Speed_);
  Tick_ = new QSpinBox(bar);
  Tick_->setRange(1, MaxTickMs);
  Tick_->setValue(Clock_.TickMs());
  Tick_->setPrefix(tr("tick "));
  Tick_->setSuffix(tr(" ms"));
  connect(Tick_, &QSpinBox::valueChanged, &Clock_, &PlaybackClock::SetTickMs);
  bar->addWidget(Tick_);
  bar->addAction(OnionAction_);
}

// About the mouse when it is over the view, else about the view's centre.
void StudioWindow::ZoomByKey(double factor) {
  // The action may come from the menu with the mouse outside the view, and a point out there would
  // push the figure away while zooming.
  const QPoint mouse = View_->mapFromGlobal(QCursor::pos());
  View_->ZoomAt(View_->rect().contains(mouse) ? mouse : View_->rect().center(), factor);
}

void StudioWindow::SetLayers(int layers) { Layers_->setValue(layers); }

void StudioWindow::OpenArguments(const QStringList& arguments) {
  // The first argument is the program itself, so a file to open is the second; any further ones
  // are ignored.
  if (arguments.size() >= 2) Open(arguments[1]);
}

bool StudioWindow::Open(const QString& path) {
  if (!IsPicture(path)) return OpenEngraving(path);
  // Asked before the picture is read and the dialog shown, since the finished conversion will
  // replace the document without asking again.
  if (!MaybeKeepEdits()) return false;
  canvas::Image picture;
  if (!ReadPicture(path, picture)) return false;
  ConvertDialog dialog(QFileInfo(path).fileName(), LastConvertOptions_, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  LastConvertOptions_ = dialog.Options();
  StartJob(path, std::move(picture), LastConvertOptions_);
  // True says that the conversion has started, not that it succeeded; conversionEnded tells how it
  // went.
  return true;
}

bool StudioWindow::OpenEngraving(const QString& path) {
  if (!MaybeKeepEdits()) return false;
  // Loaded into a local first, so a file that cannot be read leaves the current document on
  // screen.
  std::unique_ptr<Document> document;
  try {
    document = Document::Load(path.toStdString());
  } catch (const std::exception& e) {
    ReportError(Message(e));
    return false;
  }
  SetDocument(std::move(document));
  AddRecent(path);
  return true;
}

// The same path as opening a picture, but with the options given by the caller and no dialog.
bool StudioWindow::StartConversion(const QString& path,
                                   const engraving::frombitmap::ConvertOptions& options) {
  if (!MaybeKeepEdits()) return false;
  canvas::Image picture;
  if (!ReadPicture(path, picture)) return false;
  StartJob(path, std::move(picture), options);
  return true;
}

bool StudioWindow::ReadPicture(const QString& path, canvas::Image& picture) {
  try {
    picture = canvas::ReadImage(path.toStdString());
  } catch (const std::exception& e) {
    ReportError(Message(e));
    return false;
  }
  return true;
}

void StudioWindow::StartJob(const QString& path, canvas::Image picture,
                            const engraving::frombitmap::ConvertOptions& options) {
  // Job_ and Progress_ hold one conversion, so one that is still working is let go before they are
  // set again.
  CancelConversion();
  Job_ = new ConversionJob(std::move(picture), options, this);
  // Minimum and maximum both 0 show a busy bar until the first progress report brings a total.
  Progress_ = new QProgressDialog(tr("Converting %1...").arg(QFileInfo(path).fileName()),
                                  tr("Cancel"), 0, 0, this);
  Progress_->setAttribute(Qt::WA_DeleteOnClose);
  Progress_->setWindowModality(Qt::WindowModal);
  // Reaching the maximum must not reset or hide the dialog, because building the document still
  // follows; EndConversion closes it.
  Progress_->setAutoReset(false);
  Progress_->setAutoClose(false);
  Progress_->setMinimumDuration(0);
  connect(Progress_, &QProgressDialog::canceled, this, &StudioWindow::CancelConversion);
  // The dialog is the receiver here, so the connection ends with it. 500 of 2000 units of work
  // show as 250, and a total of 0 shows as 0 without dividing.
  connect(Job_, &ConversionJob::progressed, Progress_, [this](qint64 done, qint64 total) {
    if (Progress_ == nullptr) return;
    // The bar counts in thousandths so that any amount of work fits an int.
    Progress_->setMaximum(1000);
    Progress_->setValue(total > 0 ? int(done * 1000 / total) : 0);
  });
  connect(Job_, &ConversionJob::finished, this,
          [this, path](auto result) { ConversionFinished(path, result); });
  connect(Job_, &ConversionJob::failed, this, [this, path](const QString& message) {
    // The window-modal progress dialog goes away before the message appears, so the two do not
    // stand in each other's way.
    EndConversion(false);
    ReportError(tr("%1: %2").arg(path, message));
  });
  Progress_->show();
  Job_->Start();
}

void StudioWindow::CancelConversion() {
  // Also reached while EndConversion closes the progress dialog, which sends its canceled signal
  // on closing. Job_ is nil by then, so the second call ends here.
  if (Job_ == nullptr) return;
  Job_->Cancel();
  EndConversion(false);
}

void StudioWindow::EndConversion(bool opened) {
  // Let go of the job without waiting: a cancelled worker stops at its next progress report.
  ConversionJob* job = Job_;
  // Cleared before anything else, so that calls arriving while this one runs find no job and
  // conversionEnded is sent once.
  Job_ = nullptr;
  if (job == nullptr) return;
  // Drops the job's connections, so a result that is still on its way cannot open a document after
  // a cancel. It has to come before the connection to `ended`, which it would cut as well.
  disconnect(job, nullptr, nullptr, nullptr);
  // A job whose worker still runs is deleted when it reports its end, since deleting it now would
  // make the window wait for the worker.
  if (job->Running()) {
    connect(job, &ConversionJob::ended, job, &QObject::deleteLater);
  } else {
    job->deleteLater();
  }
  if (Progress_ != nullptr) Progress_->close();
  emit conversionEnded(opened);
}

void StudioWindow::ConversionFinished(
    const QString& path, std::shared_ptr<const engraving::frombitmap::ConvertResult> result) {
  std::unique_ptr<Document> document;
  try {
    // Records the document cannot be built from end the conversion as a failure, and the document
    // shown before stays.
    document = Document::FromRecords(result->Records, path.toStdString());
  } catch (const std::exception& e) {
    EndConversion(false);
    ReportError(Message(e));
    return;
  }
  SetDocument(std::move(document));
  AddRecent(path);
  if (!result->Warnings.empty())
    statusBar()->showMessage(QString::fromStdString(result->Warnings.front()));
  // Comes last, so that whoever listens to conversionEnded finds the new document in place.
  EndConversion(true);
}

void StudioWindow::CloseDocument() {
  // Closing is setting no document; after a Cancel nothing happens.
  if (MaybeKeepEdits()) SetDocument(nullptr);
}

void StudioWindow::SetDocument(std::unique_ptr<Document> document) {
  // The view lets go first, because the assignment below frees the old document.
  View_->SetDocument(nullptr);
  Document_ = std::move(document);
  View_->SetDocument(Document_.get());
  Edits_->SetDocument(Document_.get());
  if (Document_ != nullptr) {
    // The group's undo and redo act on the active stack. The old document's stack leaves the group
    // when it is destroyed with its document.
    UndoGroup_->addStack(&Document_->UndoStack());
    UndoGroup_->setActiveStack(&Document_->UndoStack());
    // Remembered so that the first edit that only moves circles does not fill the lists again.
    SeenRevision_ = Document_->Revision();
  }
  setWindowModified(false);
  Edits_->UpdateActions();
  Panel_->SetDocument(Document_.get());
  const bool film = Document_ != nullptr && Document_->HasFilm();
  std::vector<qint64> marks;
  if (film)
    for (const Document::KeyFrameMark& mark : Document_->Marks()) marks.push_back(mark.Step);
  Timeline_->SetFilm(film ? Document_->Length() : 0, std::move(marks));
  // Reset always sends step 0, which brings ShowStep to draw the new document's start, so the
  // timeline must know its film by now.
  Clock_.Reset(film ? Document_->Length() : 0);
  for (QAction* action : FilmActions_) action->setEnabled(film);
  for (QAction* action : DocumentActions_) action->setEnabled(Document_ != nullptr);
  Timeline_->setEnabled(film);
  View_->Fit();
  UpdateTitle();
  UpdateZoomLabel();
}

void StudioWindow::ShowStep(qint64 step) {
  if (Document_ == nullptr) return;
  // The document moves its circles first; the view, the timeline and the panel then show values
  // that belong to this step.
  Document_->ShowStep(step);
  View_->Invalidate();
  Timeline_->SetStep(step);
  Panel_->ShowStep(step);
}

void StudioWindow::ShowHover(QPointF model, Hit hit) {
  QStringList parts{tr("x %1, y %2").arg(model.x(), 0, 'f', 2).arg(model.y(), 0, 'f', 2)};
  if (Document_ != nullptr) {
    // Indexes of -1 mean nothing is under the mouse, so the message may hold the position alone.
    if (hit.Circle >= 0) parts << CircleText(hit.Circle, *Document_->Circles()[hit.Circle]);
    if (hit.Curve >= 0) parts << CurveText(hit.Curve, *Document_->Curves()[hit.Curve], *Document_);
  }
  statusBar()->showMessage(parts.join(QStringLiteral("  |  ")));
}

void StudioWindow::Select(Hit hit) {
  // The view, the panel and the edit actions all send their choices here. The panel blocks its
  // lists' signals while it is set, so a choice made in a list does not come round again.
  View_->SetSelected(hit);
  Panel_->SetSelected(hit);
  Edits_->UpdateActions();
}

QStringList StudioWindow::RecentFiles() const {
  return QSettings().value(QStringLiteral("recentFiles")).toStringList();
}

void StudioWindow::AddRecent(const QString& path) {
  QStringList files = RecentFiles();
  // Absolute paths make two spellings of one file compare equal more often. An entry already
  // listed moves to the front: opening C from A, B, C gives C, A, B.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > MaxRecentFiles) files.removeLast();
  QSettings settings;
  settings.setValue(QStringLiteral("recentFiles"), files);
  settings.setValue(QStringLiteral("lastDir"), QFileInfo(absolute).absolutePath());
  RebuildRecentMenu();
}

void StudioWindow::RebuildRecentMenu() {
  RecentMenu_->clear();
  const QStringList files = RecentFiles();
  // Each action keeps its own copy of the path, since the list read here ends with this call. The
  // name is shown in the menu, the full path in the status bar.
  for (const QString& path : files)
    RecentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] { Open(path); })
        ->setStatusTip(path);
  RecentMenu_->setEnabled(!files.isEmpty());
}

void StudioWindow::ChooseBackground() {
  PaintOptions options = View_->Options();
  // Red is in the low byte and blue in the third: 0xE08030 splits into red 0x30, green 0x80 and
  // blue 0xE0. The choice is packed the same way below.
  const canvas::Color c = options.Background;
  const QColor chosen =
      QColorDialog::getColor(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)),
                             this, tr("Background colour"));
  // Cancelling the dialog returns an invalid colour, and the background stays.
  if (!chosen.isValid()) return;
  options.Background = canvas::Color(chosen.red()) | canvas::Color(chosen.green()) << 8 |
                       canvas::Color(chosen.blue()) << 16;
  View_->SetOptions(options);
}

bool StudioWindow::ExportPng(const QString& path, bool wholeFigure, double scale) {
  if (Document_ == nullptr) return false;
  try {
    if (!wholeFigure) {
      // The view's own picture is written as it stands, so `scale` has no effect on this path.
      WritePicture(View_->Picture(), path);
      return true;
    }
    // WholeFigureView fills in both sizes by reference, so it must run before the bitmap is made.
    // The view's options are used as they are, so a grid or control marks switched on there appear
    // in the export too.
    int width = 0, height = 0;
    const ViewTransform view =
        WholeFigureView(Document_->Bounds(), scale, ExportMargin, width, height);
    canvas::Bitmap picture(width, height, View_->Options().Background);
    PaintFigure(*Document_, view, View_->Options(), picture);
    WritePicture(picture, path);
  } catch (const std::exception& e) {
    ReportError(tr("%1: %2").arg(path, Message(e)));
    return false;
  }
  return true;
}

bool StudioWindow::ExportSvg(const QString& path, bool wholeFigure, double scale) {
  if (Document_ == nullptr) return false;
  // Starts from what the view and the clock show now; the two arguments then replace the extent
  // and the scale.
  ExportSettings settings = SettingsFromView(*Document_, *View_, Clock_.TickMs());
  settings.WholeFigure = wholeFigure;
  settings.Scale = scale;
  return Exports_->Export(ExportKind::Svg, path, *Document_, *View_, settings);
}

void StudioWindow::ChooseExport(ExportKind kind) {
  if (Document_ != nullptr) Exports_->Choose(kind, *Document_, *View_, Clock_.TickMs());
}

void StudioWindow::ExportDialog(bool wholeFigure) {
  // Stays 1 for the view export, which does not use it. For the whole figure the dialog starts at
  // the view's scale and keeps to the limits of ViewTransform.
  double scale = 1;
  if (wholeFigure) {
    bool ok = false;
    scale = QInputDialog::getDouble(this, tr("Export whole figure"), tr("Pixels per model unit:"),
                                    View_->Transform().Scale(), ViewTransform::MinScale,
                                    ViewTransform::MaxScale, 3, &ok);
    if (!ok) return;
  }
  const QString path = QFileDialog::getSaveFileName(this, tr("Export as PNG"), QString(),
                                                    tr("PNG pictures (*.png)"));
  if (!path.isEmpty()) ExportPng(path, wholeFigure, scale);
}

void StudioWindow::UpdateZoomLabel() {
  // A scale of 1 pixel per model unit reads as 100.0 %, and 0.125 as 12.5 %.
  ZoomLabel_->setText(tr("%1 %").arg(View_->Transform().Scale() * 100, 0, 'f', 1));
}

void StudioWindow::UpdateTitle() {
  // "[*]" shows while the document has unsaved edits.
  setWindowTitle(Document_ == nullptr
                     ? tr("Engraving Studio")
                     : tr("%1[*] - Engraving Studio")
                           .arg(QFileInfo(QString::fromStdString(Document_->Name())).fileName()));
}

void StudioWindow::closeEvent(QCloseEvent* event) {
  // Asked before anything is stored or stopped, so that a Cancel leaves the window, a running
  // conversion and a playing film untouched.
  if (!MaybeKeepEdits()) {
    event->ignore();
    return;
  }
  QSettings settings;
  settings.setValue(QStringLiteral("geometry"), saveGeometry());
  settings.setValue(QStringLiteral("windowState"), saveState());
  CancelConversion();
  Clock_.Pause();
  event->accept();
}

void StudioWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Judges only whether the first item is a local file. What kind of file it is shows in Open,
  // after the drop.
  if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void StudioWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  // Just the first file is opened, by the same path as the menu, so unsaved edits are asked about
  // and pictures go to the conversion dialog.
  Open(urls.front().toLocalFile());
}

}  // namespace studio
