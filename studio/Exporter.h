// Exporter: the open document taken out of the studio through the export library — an SVG
// document of the frame shown, one loop of the film as GIF, WebP, MP4 or WebM, a web page that
// plays it — each on a worker thread behind a progress dialog that cancels it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "export/Export.h"
#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "studio/ExportJob.h"

class QWidget;

namespace studio {

enum class ExportKind { Svg, Film, WebPage };

// What an export makes. The picture is placed as the view shows it, or the whole figure (every
// key frame of a film) at a chosen scale; a web page's player places it as `engrave web` does
// (model origin at the bottom-left corner, the renderer's zoom), so it takes a size and a scale.
struct ExportSettings {
  bool WholeFigure = false;
  double Scale = 1;               // pixels per model unit, for the whole figure and the web page
  int Width = 816, Height = 490;  // the web page's picture
  int Layers = 1;
  bool Marks = false;
  bool Outline = false;
  bool Axis = false;
  canvas::Color Background = 0xFFFFFF;
  bool Antialias = true;     // film
  bool Transparent = false;  // SVG
  int TickMs = 50;           // film and web page
  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

// The settings that export what `view` shows of its document, the film at `tickMs`; the web
// page's size fits the whole figure at the view's scale.
ExportSettings SettingsFromView(Document& document, const EngravingView& view, int tickMs);

// The document's engraving as file records, its edits included: building them gives a model
// that paints and plays as the document does.
engraving::EngravingRecords DocumentRecords(const Document& document);

// Writes the bitmap as the PNG file `path`, whole or not at all (through a temporary file and a
// rename); raises an error naming the file.
void WritePicture(const canvas::Bitmap& picture, const QString& path);

// The box (model units) that holds the figure in every key frame, or as it stands without film.
QRectF FilmBounds(Document& document);

class Exporter : public QObject {
  Q_OBJECT

 public:
  // Pixels left around the whole figure.
  static constexpr int WholeFigureMargin = 8;

  // Progress dialogs open over `window`.
  explicit Exporter(QWidget* window);
  ~Exporter() override;

  // Writes the export of `document` as seen through `view` to `path`, waiting (with the events
  // running and a progress dialog shown) until it ends. False when it failed, with the message
  // given to ReportError, or was cancelled; either way no partial file is left.
  bool Export(ExportKind kind, const QString& path, Document& document, const EngravingView& view,
              const ExportSettings& settings);
  // Asks for the settings (starting from what the view shows, the film at `tickMs`) and the
  // file, then exports.
  void Choose(ExportKind kind, Document& document, const EngravingView& view, int tickMs);
  // Cancels the export under way, if any.
  void Cancel();
  bool Busy() const { return !Job_.isNull(); }

  // Where error messages go; the window points it at its own.
  std::function<void(const QString&)> ReportError;

 signals:
  // Frames (or curves times layers) done of the total of the export under way.
  void progressed(qint64 done, qint64 total);

 private:
  ExportJob::Work MakeWork(ExportKind kind, const QString& path, Document& document,
                           const EngravingView& view, const ExportSettings& settings);

  QWidget* Window_;
  QPointer<ExportJob> Job_;
};

}  // namespace studio
