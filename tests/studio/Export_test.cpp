// The studio's exports, headless: the document's records play as the document does; each kind
// exported from an opened demo film reads back with the decoders (frame count, size, tick); a
// film of engrave's placement is engrave's film byte for byte; a cancelled export and one to a
// path that cannot be written leave no file, and the studio carries on.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <span>

#include "export/Export.h"
#include "lib/InpOutp.h"
#include "studio/ExportDialog.h"
#include "studio/Exporter.h"
#include "studio/StudioWindow.h"
#include "tests/encode/Decode.h"
#include "tests/studio/Fixtures.h"
#include "web/EmbeddedFile.h"

using namespace studio;

namespace engraving::testing {

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first circle (index) whose values differ between the model and the document, or -1.
int FirstCircleDifference(const exporting::Model& model, const Document& document) {
  int i = 0;
  const engraving::TCircle* c = model.Engraving->FirstCircle();
  for (; c != nullptr && i < int(document.Circles().size());
       c = engraving::TEngrave::NextCircle(c), ++i) {
    const engraving::TCircle* d = document.Circles()[std::size_t(i)];
    if (c->X != d->X || c->Y != d->Y || c->R != d->R) return i;
  }
  return c == nullptr && i == int(document.Circles().size()) ? -1 : i;
}

// The engraving file inside a web page, read as the page's player reads it.
engraving::EngravingRecords EmbeddedRecords(const QByteArray& page) {
  const QByteArray start = "id=\"engraving\">";
  const qsizetype from = page.indexOf(start) + start.size();
  const qsizetype to = page.indexOf("</script>", from);
  if (from < start.size() || to < 0) return {};
  const QByteArray bytes = QByteArray::fromBase64(page.mid(from, to - from));
  const web::ReadResult read = web::ReadEmbeddedFile(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())),
      "page");
  return read.Error.empty() ? read.Records : engraving::EngravingRecords{};
}

}  // namespace

class ExportTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  std::unique_ptr<StudioWindow> Window_;
  QStringList Errors_;

  QString Temp(const QString& name) const { return Dir_.filePath(name); }
  Document& Doc() { return *Window_->CurrentDocument(); }
  bool Export(ExportKind kind, const QString& path, const ExportSettings& settings) {
    return Window_->Exports()->Export(kind, path, Doc(), *Window_->View(), settings);
  }
  ExportSettings FromView() {
    return SettingsFromView(Doc(), *Window_->View(), Window_->Clock().TickMs());
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }
  void init() {
    Errors_.clear();
    Window_ = std::make_unique<StudioWindow>();
    Window_->ReportError = [this](const QString& message) { Errors_ << message; };
    Window_->resize(900, 640);
    Window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window_.get()));
  }
  void cleanup() { Window_.reset(); }

  // The records handed to the exporters build a model that shows, at every step, the circles
  // the document shows; a still's circles are its own.
  void documentRecordsPlayAsTheDocument() {
    for (const QString& name : DemoEngravings) {
      const std::unique_ptr<Document> document = Document::Load(DemoPath(name).toStdString());
      const engraving::EngravingRecords records = DocumentRecords(*document);
      QCOMPARE(records.Curves.size(), ReadRecords(DemoPath(name)).Curves.size());
      if (!document->HasFilm()) {
        const exporting::Model model = exporting::BuildModel(records, "records");
        QCOMPARE(FirstCircleDifference(model, *document), -1);
        continue;
      }
      const std::int64_t length = document->Length();
      for (const std::int64_t step :
           {std::int64_t(0), std::int64_t(1), std::int64_t(5), length, length + 3}) {
        document->ShowStep(step);
        const exporting::Model model = exporting::BuildModel(records, "records", step);
        QVERIFY2(FirstCircleDifference(model, *document) == -1,
                 qPrintable(QStringLiteral("%1 at step %2").arg(name).arg(step)));
      }
    }
  }

  // The dialog gives back the settings it was started with when nothing is touched, and what is
  // typed into it otherwise.
  void dialogKeepsAndChangesTheSettings() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Film2.enr")));
    ExportSettings settings = FromView();
    settings.Layers = 7;
    settings.TickMs = 80;
    for (const ExportKind kind : {ExportKind::Svg, ExportKind::Film, ExportKind::WebPage}) {
      ExportDialog dialog(kind, settings, 100);
      QVERIFY(dialog.Settings() == settings);
    }
    ExportDialog film(ExportKind::Film, settings, 100);
    auto* tick = film.findChildren<QSpinBox*>().last();
    tick->setValue(120);
    QCOMPARE(film.Settings().TickMs, 120);
  }

  void exportsEachKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("whole");
    QTest::newRow("svg of the view") << int(ExportKind::Svg) << "view.svg" << false;
    QTest::newRow("svg of the whole figure") << int(ExportKind::Svg) << "whole.svg" << true;
    QTest::newRow("gif of the view") << int(ExportKind::Film) << "film.gif" << false;
    QTest::newRow("webp of the whole figure") << int(ExportKind::Film) << "film.webp" << true;
    QTest::newRow("mp4 of the view") << int(ExportKind::Film) << "film.mp4" << false;
    QTest::newRow("webm of the whole figure") << int(ExportKind::Film) << "film.webm" << true;
    QTest::newRow("web page") << int(ExportKind::WebPage) << "page.html" << false;
  }

  // Each kind from an opened film: the file reads back with the frame count of one loop,
  // the picture's size and the tick.
  void exportsEachKind() {
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(bool, whole);
    // A short film, so that every kind of export stays quick.
    const QString film = Temp("small.enr");
    WriteRecords(film, FilmRecords({6, 6, 6}));
    QVERIFY(Window_->OpenEngraving(film));
    Window_->Clock().Seek(9);
    ExportSettings settings = FromView();
    settings.WholeFigure = whole;
    settings.Scale = 0.5;
    settings.Layers = 2;
    settings.TickMs = 40;
    const QString path = Temp(file);
    QVERIFY2(Export(ExportKind(kind), path, settings), qPrintable(Errors_.join('\n')));
    QVERIFY(Errors_.isEmpty());

    const QRectF box = FilmBounds(Doc());
    const int width = whole ? int(std::ceil(box.width() * 0.5)) + Exporter::WholeFigureMargin * 2
                            : Window_->View()->width();
    const int height = whole ? int(std::ceil(box.height() * 0.5)) + Exporter::WholeFigureMargin * 2
                             : Window_->View()->height();
    const std::int64_t loop = exporting::LoopOf(ReadRecords(film)).Length;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == "svg") {
      const QByteArray text = ReadAll(path);
      QVERIFY(
          text.startsWith(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                         "height=\"%2\"")
                              .arg(width)
                              .arg(height)
                              .toUtf8()));
      QVERIFY(text.contains("<path"));
    } else if (suffix == "html") {
      const QByteArray page = ReadAll(path);
      QVERIFY(page.contains(QStringLiteral("\"width\": %1, \"height\": %2, \"scale\": 0.5")
                                .arg(settings.Width)
                                .arg(settings.Height)
                                .toUtf8()));
      QVERIFY(page.contains("\"tick\": 40"));
      // The page's file plays as the document does.
      const exporting::Model model = exporting::BuildModel(EmbeddedRecords(page), "page", 9);
      QCOMPARE(FirstCircleDifference(model, Doc()), -1);
    } else {
      const Decoded decoded = suffix == "gif"    ? DecodeGif(path.toStdString())
                              : suffix == "webp" ? DecodeWebp(path.toStdString())
                                                 : DecodeVideo(path.toStdString());
      QCOMPARE(std::int64_t(decoded.Frames.size()), loop);
      // Video frames have even sides: an odd one is padded by one pixel.
      const bool video = suffix == "mp4" || suffix == "webm";
      QCOMPARE(decoded.Frames.front().Width(), video ? (width + 1) / 2 * 2 : width);
      QCOMPARE(decoded.Frames.front().Height(), video ? (height + 1) / 2 * 2 : height);
      QCOMPARE(decoded.StartMs[1] - decoded.StartMs[0], 40);
    }
  }

  // Placed as engrave places a figure (scale 1, no shift), the studio's film is the film of
  // `engrave film` with the same size and layers, byte for byte.
  void filmIsEngravesFilm() {
    const QString film = Temp("small.enr");
    WriteRecords(film, FilmRecords({6, 6, 6}));
    QVERIFY(Window_->OpenEngraving(film));
    Window_->View()->SetTransform(ViewTransform{});
    ExportSettings settings = FromView();
    settings.Layers = 3;
    QVERIFY2(Export(ExportKind::Film, Temp("studio.gif"), settings),
             qPrintable(Errors_.join('\n')));
    QProcess engrave;
    engrave.start(
        QStringLiteral(ENGRAVE_EXE),
        {"film", film, "-o", Temp("engrave.gif"), "--size",
         QStringLiteral("%1x%2").arg(Window_->View()->width()).arg(Window_->View()->height()),
         "--layers", "3", "-q"});
    QVERIFY(engrave.waitForFinished(120000));
    QCOMPARE(engrave.exitCode(), 0);
    const QByteArray ours = ReadAll(Temp("studio.gif"));
    QVERIFY(!ours.isEmpty());
    QVERIFY(ours == ReadAll(Temp("engrave.gif")));
  }

  void cancellingLeavesNoFile_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("gif") << int(ExportKind::Film) << "tree.gif";
    QTest::newRow("mp4") << int(ExportKind::Film) << "tree.mp4";
    QTest::newRow("svg") << int(ExportKind::Svg) << "tree.svg";
  }

  // Cancelled at its first progress report, an export ends without an error and leaves the
  // folder as it was: no output, no temporary file.
  void cancellingLeavesNoFile() {
    QFETCH(int, kind);
    QFETCH(QString, file);
    QVERIFY(Window_->OpenEngraving(DemoPath("Tree1.enr")));
    ExportSettings settings = FromView();
    settings.Layers = 40;
    const QString folder = Temp("cancel-" + file);
    QVERIFY(QDir().mkpath(folder));
    int reports = 0;
    connect(Window_->Exports(), &Exporter::progressed, this, [&](qint64 done, qint64) {
      ++reports;
      if (done >= 1) Window_->Exports()->Cancel();
    });
    QVERIFY(!Export(ExportKind(kind), folder + "/" + file, settings));
    QVERIFY(reports > 0);
    QVERIFY(Errors_.isEmpty());
    QVERIFY(!Window_->Exports()->Busy());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
  }

  // A path that cannot be written: the error names it, nothing is left, and the next export of
  // the same document works.
  void failingPathShowsTheErrorAndTheStudioCarriesOn() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Film2.enr")));
    const ExportSettings settings = FromView();
    const QString missing = Temp("no-such-folder/film.gif");
    QVERIFY(!Export(ExportKind::Film, missing, settings));
    QCOMPARE(Errors_.size(), 1);
    QVERIFY2(Errors_.front().contains(missing), qPrintable(Errors_.front()));
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!Export(ExportKind::Svg, Temp("no-such-folder/frame.svg"), settings));
    QCOMPARE(Errors_.size(), 2);
    QVERIFY(Window_->CurrentDocument() != nullptr);
    QVERIFY(Export(ExportKind::Svg, Temp("frame.svg"), settings));
    QCOMPARE(Errors_.size(), 2);
    Window_->Clock().StepForward();
    QCOMPARE(Window_->Clock().Step(), 1);
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::ExportTest)
#include "Export_test.moc"
