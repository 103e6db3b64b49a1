// StudioWindow: the studio's main window — menus, the view, the side panel and the film bar —
// and the one document it has open.
//
// Opening replaces the document only once the new one is read (or converted) whole: a file that
// cannot be read, or a conversion that fails or is cancelled, leaves the window as it was.
// Opening another file, closing and quitting ask first when the document has unsaved edits.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <functional>
#include <memory>

#include "frombitmap/FromBitmap.h"
#include "studio/ConversionJob.h"
#include "studio/Document.h"
#include "studio/EditActions.h"
#include "studio/EngravingView.h"
#include "studio/Exporter.h"
#include "studio/InfoPanel.h"
#include "studio/PlaybackClock.h"
#include "studio/Timeline.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QSlider;
class QDoubleSpinBox;
class QSpinBox;
class QUndoGroup;

namespace studio {

class StudioWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Files in the Open Recent menu.
  static constexpr int MaxRecentFiles = 8;

  explicit StudioWindow(QWidget* parent = nullptr);
  ~StudioWindow() override;

  // Opens the file named after the program name, if there is one.
  void OpenArguments(const QStringList& arguments);
  // An engraving (.enr) or a picture (PNG, BMP: asks for the converter's options first).
  // Returns false when nothing was opened.
  bool Open(const QString& path);
  bool OpenEngraving(const QString& path);
  // Starts converting the picture in the background; conversionEnded tells how it ended.
  bool StartConversion(const QString& path, const engraving::frombitmap::ConvertOptions& options);
  void CancelConversion();
  bool Converting() const { return !Job_.isNull(); }
  void CloseDocument();
  // Writes the view as it stands, or the whole figure at `scale`, as a PNG file.
  bool ExportPng(const QString& path, bool wholeFigure, double scale);
  // Writes the view as it stands, or the whole figure at `scale`, as an SVG document: each curve
  // at each layer one path, as `engrave svg` writes it.
  bool ExportSvg(const QString& path, bool wholeFigure, double scale);
  // SVG documents, films and web pages, with their dialogs and progress.
  Exporter* Exports() const { return Exports_; }

  // Where error messages go: a message box unless replaced (the tests collect them).
  std::function<void(const QString&)> ReportError;
  // Asked before unsaved edits would be lost: Save, Discard or Cancel (a message box unless
  // replaced).
  std::function<QMessageBox::StandardButton(const QString& name)> AskToSave;

  // ---- Editing ----
  // Saves to the document's file, or asks for one (Save As) when it has none. Returns false when
  // nothing was saved.
  bool Save();
  bool SaveAs(const QString& path);
  // Whether unsaved edits may go: asks when there are some; false means the user said Cancel or
  // the save failed.
  bool MaybeKeepEdits();
  EditActions* Edits() const { return Edits_; }
  QUndoGroup* UndoGroup() const { return UndoGroup_; }

  Document* CurrentDocument() const { return Document_.get(); }
  EngravingView* View() const { return View_; }
  PlaybackClock& Clock() { return Clock_; }
  Timeline* FilmTimeline() const { return Timeline_; }
  InfoPanel* Panel() const { return Panel_; }
  QStringList RecentFiles() const;
  void SetLayers(int layers);

 signals:
  // A conversion ended: `opened` when its result became the document.
  void conversionEnded(bool opened);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildFilmBar();
  void BuildViewBar();
  QAction* AddOption(QMenu* menu, const QString& text, bool PaintOptions::*flag);
  void SetDocument(std::unique_ptr<Document> document);
  void ShowStep(qint64 step);
  void ShowHover(QPointF model, Hit hit);
  void Select(Hit hit);
  void AddRecent(const QString& path);
  void RebuildRecentMenu();
  bool ReadPicture(const QString& path, canvas::Image& picture);
  void StartJob(const QString& path, canvas::Image picture,
                const engraving::frombitmap::ConvertOptions& options);
  void ConversionFinished(const QString& path,
                          std::shared_ptr<const engraving::frombitmap::ConvertResult> result);
  void EndConversion(bool opened);
  void ChooseBackground();
  void ExportDialog(bool wholeFigure);
  void ChooseExport(ExportKind kind);
  void ZoomByKey(double factor);
  void UpdateZoomLabel();
  void UpdateTitle();
  void AfterEdit();

  std::unique_ptr<Document> Document_;
  EngravingView* View_;
  InfoPanel* Panel_;
  Timeline* Timeline_;
  PlaybackClock Clock_;
  QLabel* ZoomLabel_;
  Exporter* Exports_;
  QMenu* RecentMenu_ = nullptr;
  QAction* PlayAction_ = nullptr;
  QSlider* Layers_ = nullptr;
  QCheckBox* Loop_ = nullptr;
  QComboBox* Speed_ = nullptr;
  QSpinBox* Tick_ = nullptr;
  QAction* OnionAction_ = nullptr;
  QList<QAction*> FilmActions_;
  QList<QAction*> DocumentActions_;
  QUndoGroup* UndoGroup_;
  EditActions* Edits_;
  QDoubleSpinBox* BrushSize_ = nullptr;
  std::uint64_t SeenRevision_ = 0;
  engraving::frombitmap::ConvertOptions LastConvertOptions_;
  // The conversion under way; a job that was let go deletes itself once its worker is done.
  QPointer<ConversionJob> Job_;
  QPointer<QProgressDialog> Progress_;
};

}  // namespace studio
