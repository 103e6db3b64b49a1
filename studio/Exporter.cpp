/*
 * Gathers what an export needs from the document and the view, then runs it as an ExportJob while
 * a local event loop keeps the window alive. Choose() asks for settings and a file and hands them
 * to Export(), which has MakeWork() pack the job's input on the calling thread before any worker
 * starts. Job_ marks the export under way: it is set once the work is packed and becomes null when
 * the job is deleted, which is what Busy() reads.
 */
#include "studio/Exporter.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "canvas/BitmapFile.h"
#include "studio/ExportDialog.h"
#include "studio/FigurePainter.h"

namespace studio {

namespace {

// The progress dialog appears only for an export that takes longer than this.
constexpr int ProgressDelayMs = 300;

exporting::Placement PlacementOf(const ViewTransform& view) {
  return {.Scale = view.Scale(), .OffsetX = view.OffsetX(), .OffsetY = view.OffsetY()};
}

// The picture shared by the SVG document and the film: the view's placement or the whole figure.
exporting::PictureOptions PlacedPicture(Document& document, const EngravingView& view,
                                        const ExportSettings& settings) {
  exporting::PictureOptions picture;
  picture.Layers = settings.Layers;
  picture.Marks = settings.Marks;
  picture.Outline = settings.Outline;
  picture.Axis = settings.Axis;
  picture.Background = settings.Background;
  // The whole figure is measured over every key frame, so one picture size holds the entire film.
  // A box 400 units wide at scale 0.5 gives 200 pixels plus a margin of 8 on both sides, 216 in
  // all.
  if (settings.WholeFigure) {
    int width = 0, height = 0;
    const ViewTransform whole = WholeFigureView(FilmBounds(document), settings.Scale,
                                                Exporter::WholeFigureMargin, width, height);
    picture.Width = width;
    picture.Height = height;
    picture.Place = PlacementOf(whole);
  } else {
    picture.Width = view.width();
    picture.Height = view.height();
    picture.Place = PlacementOf(view.Transform());
  }
  // Each side is checked before the area, and the product is taken in 64 bits because two large
  // sides can overflow an int. The error is raised while the work is still being packed, so
  // Export() reports it without starting a job.
  if (picture.Width < 1 || picture.Height < 1 || picture.Width > canvas::Bitmap::MaxSide ||
      picture.Height > canvas::Bitmap::MaxSide ||
      std::int64_t(picture.Width) * picture.Height > canvas::Bitmap::MaxPixels)
    throw std::runtime_error("a picture of " + std::to_string(picture.Width) + " x " +
                             std::to_string(picture.Height) +
                             " pixels is beyond what can be exported; choose a smaller scale");
  return picture;
}

// Frames of the film are painted on every core.
int FilmJobs() { return int(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace

void WritePicture(const canvas::Bitmap& picture, const QString& path) {
  const std::vector<std::uint8_t> png = canvas::EncodePng(picture);
  exporting::WriteOutput(path.toStdString(),
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Measures the document once per key frame and unites the boxes: frames reaching from 0 to 100 and
// from 50 to 180 give 0 to 180. Frames with an empty box are skipped so that they cannot stretch
// the result, which stays empty if no frame has an extent.
QRectF FilmBounds(Document& document) {
  if (!document.HasFilm()) return document.Bounds();
  QRectF box;
  for (std::size_t f = 0; f < document.Frames().size(); ++f)
    document.WithFrame(f, [&] {
      const QRectF frame = document.Bounds();
      if (frame.isEmpty()) return;
      box = box.isEmpty() ? frame : box.united(frame);
    });
  return box;
}

ExportSettings SettingsFromView(Document& document, const EngravingView& view, int tickMs) {
  const PaintOptions& options = view.Options();
  ExportSettings settings;
  settings.Scale = view.Transform().Scale();
  settings.Layers = options.Layers;
  settings.Marks = options.ControlDiscs || options.ControlPolygons;
  settings.Outline = options.Outline;
  settings.Axis = options.Axis;
  settings.Background = options.Background;
  settings.Antialias = options.Antialiased;
  settings.TickMs = tickMs;
  // The web page puts the model's origin at its bottom-left corner: it reaches to the figure's
  // far corner, and a margin.
  const QRectF box = FilmBounds(document);
  // The margin is added once, as only the far side needs it: a right edge at 300 units and a scale
  // of 1.5 give 450 + 8 = 458 pixels. Clamping happens before the conversion to int, so a huge
  // extent cannot overflow and a negative one still gives 1. With an empty box the default size
  // stays.
  auto side = [&](double extent) {
    const double pixels = std::ceil(extent * settings.Scale) + Exporter::WholeFigureMargin;
    return int(std::clamp(pixels, 1.0, double(canvas::Bitmap::MaxSide)));
  };
  if (!box.isEmpty()) {
    settings.Width = side(box.right());
    settings.Height = side(box.bottom());
  }
  return settings;
}

engraving::EngravingRecords DocumentRecords(const Document& document) {
  return document.Records();
}

Exporter::Exporter(QWidget* window) : QObject(window), Window_(window) {}

Exporter::~Exporter() { delete Job_; }

void Exporter::Cancel() {
  if (Job_ != nullptr) Job_->Cancel();
}

// Reads the document and the view here, on the caller's thread; the returned functions capture
// neither, only values copied from them. That matters because the window goes on handling events
// while the worker runs. The records sit behind a shared pointer, so copying the function does not
// copy them.
ExportJob::Work Exporter::MakeWork(ExportKind kind, const QString& path, Document& document,
                                   const EngravingView& view, const ExportSettings& settings) {
  auto records = std::make_shared<const engraving::EngravingRecords>(DocumentRecords(document));
  const std::string name = document.Name(), output = path.toStdString();
  switch (kind) {
    case ExportKind::Svg: {
      exporting::FrameOptions frame{.Picture = PlacedPicture(document, view, settings),
                                    .Steps = std::nullopt,
                                    .Antialias = false,
                                    .Transparent = settings.Transparent};
      // A step is given only when there is a film; otherwise it stays unset.
      if (document.HasFilm()) frame.Steps = document.Step();
      return [=](const exporting::Progress& progress) {
        exporting::WriteSvg(*records, name, frame, output, progress);
      };
    }
    case ExportKind::Film: {
      exporting::FilmOptions film{.Picture = PlacedPicture(document, view, settings),
                                  .Antialias = settings.Antialias,
                                  .TickMs = settings.TickMs,
                                  .Encoding = {},
                                  .Jobs = FilmJobs()};
      return [=](const exporting::Progress& progress) {
        exporting::WriteFilm(*records, name, film, output, progress);
      };
    }
    case ExportKind::WebPage: {
      exporting::WebOptions web;
      web.Picture.Width = settings.Width;
      web.Picture.Height = settings.Height;
      web.Picture.Scale = settings.Scale;
      web.Picture.Layers = settings.Layers;
      web.Picture.Marks = settings.Marks;
      web.Picture.Background = settings.Background;
      web.TickMs = settings.TickMs;
      return [=](const exporting::Progress& progress) {
        // The page is built in memory first, and the stop check lets a cancel that came meanwhile
        // take effect before the output is written.
        const std::string page = exporting::WebPage(*records, name, web);
        progress.CheckStop();
        exporting::WriteOutput(output, page);
      };
    }
  }
  return nullptr;
}

void Exporter::Choose(ExportKind kind, Document& document, const EngravingView& view, int tickMs) {
  const qint64 frames =
      document.HasFilm() ? exporting::LoopOf(DocumentRecords(document)).Length : 0;
  ExportDialog dialog(kind, SettingsFromView(document, view, tickMs), frames, Window_);
  if (dialog.exec() != QDialog::Accepted) return;
  QString filter;
  switch (kind) {
    case ExportKind::Svg: filter = tr("SVG documents (*.svg)"); break;
    case ExportKind::Film:
      filter =
          tr("Animated GIF (*.gif);;Animated WebP (*.webp);;MP4 video, H.264 (*.mp4);;"
             "WebM video, VP9 (*.webm)");
      break;
    case ExportKind::WebPage: filter = tr("Web pages (*.html)"); break;
  }
  const QString path =
      QFileDialog::getSaveFileName(Window_, dialog.windowTitle(), QString(), filter);
  // An empty path means the file dialog was dismissed. The result of Export() can be dropped, as
  // it passes failures to ReportError itself.
  if (!path.isEmpty()) Export(kind, path, document, view, dialog.Settings());
}

bool Exporter::Export(ExportKind kind, const QString& path, Document& document,
                      const EngravingView& view, const ExportSettings& settings) {
  // The event loop below can lead back into this method while an export runs; the second call is
  // turned away without a message.
  if (Busy()) return false;
  ExportJob::Work work;
  try {
    work = MakeWork(kind, path, document, view, settings);
  } catch (const std::exception& e) {
    if (ReportError) ReportError(tr("%1: %2").arg(path, QString::fromStdString(e.what())));
    return false;
  }
  auto* job = new ExportJob(std::move(work), this);
  Job_ = job;
  // With both limits at 0 the bar shows only that work is going on, until the first report sets a
  // real maximum. Automatic reset and close are off because reaching the maximum is not the end:
  // the job still has to report how it ended.
  QProgressDialog dialog(tr("Exporting %1...").arg(QFileInfo(path).fileName()), tr("Cancel"), 0, 0,
                         Window_);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(ProgressDelayMs);
  connect(&dialog, &QProgressDialog::canceled, job, &ExportJob::Cancel);
  // The slot refers to the local dialog, which is sound because the job is deleted before the
  // dialog goes out of scope. For 37 of 240 done the bar gets 37 * 1000 / 240 = 154; a total of 0
  // gives 0 instead of a division by zero.
  connect(job, &ExportJob::progressed, this, [this, &dialog](qint64 done, qint64 total) {
    // The bar counts in thousandths so that any amount of work fits an int.
    dialog.setMaximum(1000);
    dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
    emit progressed(done, total);
  });
  QEventLoop loop;
  bool written = false;
  QString error;
  connect(job, &ExportJob::finished, &loop, [&] {
    written = true;
    loop.quit();
  });
  connect(job, &ExportJob::failed, &loop, [&](const QString& message) {
    error = message;
    loop.quit();
  });
  connect(job, &ExportJob::cancelled, &loop, &QEventLoop::quit);
  // Even work that ends at once cannot quit the loop too early: its ending is queued to this
  // thread and delivered only once the loop runs.
  job->Start();
  loop.exec();
  // Deleting the job joins its worker and clears Job_, so the exporter is no longer busy by the
  // time ReportError is called.
  delete job;
  if (!error.isEmpty() && ReportError) ReportError(error);
  return written;
}

}  // namespace studio
