// The studio's window, headless: every demo file and a converted picture open with the right
// counts; a film stepped K times, or scrubbed to step K on the timeline, shows exactly the
// picture of `engrave render --steps K`; a broken file and a cancelled conversion leave the
// studio as it was; hovering fills the status bar; recent files and exports.
#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "lib/InpOutp.h"
#include "studio/StudioWindow.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

namespace {

// The panel's three lists and its summary line are checked against counts the caller worked out
// elsewhere. A still passes 0 frames and must show no key frame rows, while a film with 4 must
// show 5. A failed check returns from this helper only, so the test is marked failed but the
// caller's next lines still run.
void ExpectCounts(StudioWindow& window, std::size_t circles, std::size_t curves,
                  std::size_t frames) {
  QCOMPARE(std::size_t(window.Panel()->Circles()->count()), circles);
  QCOMPARE(std::size_t(window.Panel()->Curves()->count()), curves);
  // Every key frame, and the first again where the loop closes.
  QCOMPARE(std::size_t(window.Panel()->KeyFrames()->count()), frames == 0 ? 0 : frames + 1);
  const QString counts =
      QStringLiteral("%1 circles, %2 curves, %3 key frames").arg(circles).arg(curves).arg(frames);
  QVERIFY2(window.Panel()->Summary().contains(counts), qPrintable(window.Panel()->Summary()));
}

// Sends a left press and release at one widget position. sendEvent delivers synchronously, so the
// widget's handlers have run when this returns and callers may check the outcome at once. The
// release names no held button, since that argument is the state after the event.
void Click(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

// Every test gets a fresh window from init and loses it in cleanup, while the temporary folder and
// its files last for the whole run. Tests therefore share no document or clock position, but a
// file name used through Temp is shared by all of them.
class WindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  // Its ReportError callback writes to Errors_, which is declared later and so destroyed first.
  // Resetting the window in cleanup keeps the callback from outliving the list.
  std::unique_ptr<StudioWindow> Window_;
  // Messages reported since init, or since a test last cleared the list.
  QStringList Errors_;

  QString Temp(const QString& name) const { return Dir_.filePath(name); }

 private slots:
  // Qt Test runs this once before the first init, so the settings are redirected before any window
  // exists.
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }
  // Runs before each test and each data row. The wait for exposure matters because tests read the
  // view's size and compare its painted picture.
  void init() {
    Errors_.clear();
    Window_ = std::make_unique<StudioWindow>();
    Window_->ReportError = [this](const QString& message) { Errors_ << message; };
    Window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window_.get()));
  }
  void cleanup() { Window_.reset(); }

  // All files open in the same window one after another, so each must also replace the lists its
  // predecessor left. The expected counts are read from the file itself through ReadRecords.
  void opensEveryDemoFileWithItsCounts() {
    for (const QString& name : DemoEngravings) {
      const QString path = DemoPath(name);
      QVERIFY2(Window_->OpenEngraving(path), qPrintable(Errors_.join('\n')));
      const engraving::EngravingRecords records = ReadRecords(path);
      ExpectCounts(*Window_, records.Circles.size(), records.Curves.size(), records.Frames.size());
      QCOMPARE(Window_->FilmTimeline()->isEnabled(), !records.Frames.empty());
      QCOMPARE(Window_->RecentFiles().front(), QFileInfo(path).absoluteFilePath());
    }
    // Holds only while there are at least MaxRecentFiles different demo files; any beyond that
    // must have pushed older entries out.
    QCOMPARE(Window_->RecentFiles().size(), StudioWindow::MaxRecentFiles);
    QVERIFY(Errors_.isEmpty());
  }

  // The conversion runs while the event loop does, so the test waits for conversionEnded and then
  // converts the same picture directly, with the same options, to learn what the window should
  // show.
  void opensAConvertedPicture() {
    engraving::frombitmap::ConvertOptions options;
    options.Tolerance = 1.5;
    const QString path = DemoPath("Shark.bmp");
    // The spy is made before the conversion starts, so the signal can't be missed.
    QSignalSpy ended(Window_.get(), &StudioWindow::conversionEnded);
    QVERIFY(Window_->StartConversion(path, options));
    QVERIFY(ended.wait(120000));
    // The signal's argument is true for a finished conversion and false for a cancelled one.
    QCOMPARE(ended.front().front().toBool(), true);
    QVERIFY(!Window_->Converting());
    const engraving::frombitmap::ConvertResult direct =
        engraving::frombitmap::ConvertImage(canvas::ReadImage(path.toStdString()), options);
    ExpectCounts(*Window_, direct.Records.Circles.size(), direct.Records.Curves.size(), 0);
    // Without this, two empty results would agree and the test would pass on nothing.
    QVERIFY(direct.Records.Curves.size() > 0);
    QVERIFY(Errors_.isEmpty());
  }

  void filmStepsShowWhatEngraveRenderPaints_data() {
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("anti-aliased") << true;
    QTest::newRow("aliased") << false;
  }

  // The window and the engrave program are given the same size, layer count, marks, smoothing and
  // transform, so their pictures can be compared pixel by pixel. Steps are reached in turn by
  // playing forward, by clicking the timeline, by seeking and by stepping back, since each way
  // must lead to the same picture.
  void filmStepsShowWhatEngraveRenderPaints() {
    QFETCH(bool, antialiased);
    const QString film = DemoPath("Film2.enr");
    QVERIFY(Window_->OpenEngraving(film));
    Window_->SetLayers(5);
    // Starts from the view's current options, so those not named here keep their values.
    PaintOptions options = Window_->View()->Options();
    options.ControlDiscs = options.ControlPolygons = true;
    options.Antialiased = antialiased;
    Window_->View()->SetOptions(options);
    Window_->View()->SetTransform(ViewTransform{});  // engrave's view: scale 1, no shift
    // The program must paint at the view's actual size, whatever the layout made it, or no pixel
    // comparison would be possible.
    const int w = Window_->View()->width(), h = Window_->View()->height();
    QStringList args{"--size", QStringLiteral("%1x%2").arg(w).arg(h), "--layers", "5", "--marks"};
    if (antialiased) args << "--antialias";
    const qint64 length = Window_->Clock().Length();
    // Keeps the step list below in ascending order: with a length of 11 it ends 10, 10, 11. The
    // loop only steps forward and could not reach a smaller step.
    QVERIFY(length > 10);
    auto expectStep = [&](qint64 k) {
      QString errors;
      const canvas::Bitmap rendered = EngraveRender(
          film, Temp("step.png"), args + QStringList{"--steps", QString::number(k)}, &errors);
      QVERIFY2(!rendered.Empty(), qPrintable(errors));
      const QString difference = FirstDifference(Window_->View()->Picture(), rendered);
      QVERIFY2(difference.isEmpty(),
               qPrintable(QStringLiteral("step %1: %2").arg(k).arg(difference)));
    };
    expectStep(0);
    qint64 stepped = 0;
    // The count of steps taken carries over between entries, so going from 2 to 9 takes seven
    // StepForward calls. Errors that build up from step to step would show in the later pictures.
    for (const qint64 k : {qint64(1), qint64(2), qint64(9), qint64(10), length - 1, length}) {
      while (stepped < k) {
        Window_->Clock().StepForward();
        ++stepped;
      }
      QCOMPARE(Window_->Clock().Step(), k);
      expectStep(k);
    }
    // Scrubbing on the timeline: each key frame's mark, then a step between two of them.
    Timeline* timeline = Window_->FilmTimeline();
    // The indexes used below need a film with at least four marks, the closing one included.
    const std::vector<qint64> marks = timeline->Marks();
    QCOMPARE(marks.size(), std::size_t(Window_->Panel()->KeyFrames()->count()));
    // The order jumps backwards as well as forwards, so the picture can't depend on the step shown
    // before.
    for (const qint64 mark : {marks[3], marks[1], marks.back(), marks[0]}) {
      const QPoint at(timeline->StepX(mark), timeline->height() / 2);
      Click(timeline, at);
      // The clock is held to the step of the clicked column rather than to the mark, because one
      // column may stand for several steps on a narrow bar.
      QCOMPARE(Window_->Clock().Step(), timeline->StepAt(at.x()));
      expectStep(Window_->Clock().Step());
    }
    Window_->Clock().Seek(marks[2] - 3);
    expectStep(marks[2] - 3);
    Window_->Clock().StepBack();
    expectStep(marks[2] - 4);
  }

  // Compares the timeline's marks with the document's, in order, and checks that a step turned
  // into a column leads back to the same step.
  void timelineMarksSitAtTheKeyFrames() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Film2.enr")));
    const Document& document = *Window_->CurrentDocument();
    Timeline* timeline = Window_->FilmTimeline();
    QCOMPARE(timeline->Marks().size(), document.Marks().size());
    for (std::size_t i = 0; i < document.Marks().size(); ++i) {
      QCOMPARE(timeline->Marks()[i], document.Marks()[i].Step);
      // The mark's column leads back to the mark's step where the bar has room for every step.
      if (timeline->width() > 2 * document.Length())
        QCOMPARE(timeline->StepAt(timeline->StepX(timeline->Marks()[i])), timeline->Marks()[i]);
    }
    // Shows that the bar spreads the film from left to right even when it is too narrow for the
    // round trip above.
    QVERIFY(timeline->StepX(0) < timeline->StepX(document.Length()));
  }

  // Three kinds of bad input are opened over a film standing at step 7. After each one the
  // document, summary, picture and recent files must be unchanged, with exactly one message that
  // names the path.
  void aBrokenFileLeavesTheStudioAsItWas() {
    const QString film = DemoPath("Film2.enr");
    QVERIFY(Window_->OpenEngraving(film));
    Window_->Clock().Seek(7);
    // Compared by address later, so a reloaded document with equal contents would not pass.
    const Document* document = Window_->CurrentDocument();
    const canvas::Bitmap picture = Window_->View()->Picture();
    const QString summary = Window_->Panel()->Summary();
    // Takes the picture of step 8 in advance and goes back to 7, to have something to compare with
    // once the failed opens are over.
    Window_->Clock().StepForward();
    const canvas::Bitmap next = Window_->View()->Picture();
    Window_->Clock().StepBack();

    // Cut inside its key frames, so the loader has made (and dropped) a film of its own.
    std::ifstream in(film.toStdString(), std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const QString broken = Temp("broken.enr");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // anything opens it.
    std::ofstream(broken.toStdString(), std::ios::binary) << bytes.substr(0, bytes.size() - 30);
    std::ofstream(Temp("broken.png").toStdString(), std::ios::binary) << "not a picture";
    const QStringList recent = Window_->RecentFiles();
    for (const QString& path : {broken, Temp("missing.enr"), Temp("broken.png")}) {
      Errors_.clear();
      QVERIFY(!Window_->Open(path));
      QCOMPARE(Errors_.size(), 1);
      QVERIFY2(Errors_.front().contains(path), qPrintable(Errors_.front()));
      QCOMPARE(Window_->CurrentDocument(), document);
      QCOMPARE(Window_->Panel()->Summary(), summary);
      QVERIFY(FirstDifference(Window_->View()->Picture(), picture).isEmpty());
      QCOMPARE(Window_->RecentFiles(), recent);
    }
    // The film plays on from where it stood.
    Window_->Clock().StepForward();
    QVERIFY(FirstDifference(Window_->View()->Picture(), next).isEmpty());
  }

  // Runs twice, so the second conversion starts soon after the first was cancelled, when its
  // worker may still be busy.
  void aCancelledConversionLeavesTheStudioAsItWas() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Tree1.enr")));
    const Document* document = Window_->CurrentDocument();
    const canvas::Bitmap picture = Window_->View()->Picture();
    const QString summary = Window_->Panel()->Summary();
    for (const QString name : {"Shark.bmp", "Man.bmp"}) {
      QSignalSpy ended(Window_.get(), &StudioWindow::conversionEnded);
      QVERIFY(Window_->StartConversion(DemoPath(name), {}));
      auto* progress = Window_->findChild<QProgressDialog*>();
      QVERIFY(progress != nullptr);
      auto* cancel = progress->findChild<QPushButton*>();
      QVERIFY(cancel != nullptr);
      // The click is handled synchronously and the count is checked with no event loop in between:
      // cancelling must end the conversion at once, without waiting for the worker.
      cancel->click();
      QCOMPARE(ended.count(), 1);
      QCOMPARE(ended.front().front().toBool(), false);
      QVERIFY(!Window_->Converting());
      // Whatever the worker still delivers is dropped.
      QTest::qWait(300);
      // The wait ran the event loop, so a late result would have arrived by now and made this
      // count 2.
      QCOMPARE(ended.count(), 1);
      QCOMPARE(Window_->CurrentDocument(), document);
      QCOMPARE(Window_->Panel()->Summary(), summary);
      QVERIFY(FirstDifference(Window_->View()->Picture(), picture).isEmpty());
    }
    QTRY_VERIFY(Window_->findChild<QProgressDialog*>() == nullptr);
    // The jobs let go are gone once their workers stopped.
    QTRY_VERIFY_WITH_TIMEOUT(Window_->findChildren<ConversionJob*>().isEmpty(), 60000);
    QVERIFY(Errors_.isEmpty());
  }

  // The first argument is the program's own name, so a list holding nothing else must open no
  // document.
  void opensFromTheCommandLineAndByDrop() {
    Window_->OpenArguments({QStringLiteral("engraving-studio")});
    QVERIFY(Window_->CurrentDocument() == nullptr);
    Window_->OpenArguments({QStringLiteral("engraving-studio"), DemoPath("Man1.enr")});
    QVERIFY(Window_->CurrentDocument() != nullptr);
    QCOMPARE(Window_->CurrentDocument()->Name(), DemoPath("Man1.enr").toStdString());

    // The drag events keep a pointer to this object, so it must outlive both.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(DemoPath("Giraf1.enr"))});
    const QPoint at = Window_->View()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window_.get(), &enter);
    // In a real drag the drop comes only after an accepted enter. sendEvent doesn't enforce that,
    // so it is checked here.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window_.get(), &drop);
    QCOMPARE(Window_->CurrentDocument()->Name(), DemoPath("Giraf1.enr").toStdString());
    QVERIFY(Window_->CurrentDocument()->HasFilm());
  }

  // The pointer is placed over the centre of a known circle that also lies on a curve, so both
  // must be reported. A click at the same spot must then select the rows whose numbers the status
  // bar gave.
  void hoverFillsTheStatusBar() {
    const QString path = Temp("shapes.enr");
    WriteRecords(path, KnownShapes());
    QVERIFY(Window_->OpenEngraving(path));
    EngravingView* view = Window_->View();
    // Goes through the view's own transform, so the test doesn't depend on the window's size or
    // initial zoom.
    const QPointF at = view->Transform().ToWidget({300, 100}, view->height());
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const QString status = Window_->statusBar()->currentMessage();
    QVERIFY2(status.contains("circle 2: centre (300, 100), radius 16"), qPrintable(status));
    QVERIFY2(status.contains("curve 1: degree 2, colour #00a000, circles 0, 1, 2"),
             qPrintable(status));
    Click(view, at.toPoint());
    QCOMPARE(Window_->Panel()->Curves()->currentRow(), 1);
    QCOMPARE(Window_->Panel()->Circles()->currentRow(), 2);
  }

  void exportsThePictures() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Shark.enr")));
    QVERIFY(Window_->ExportPng(Temp("view.png"), false, 1));
    const canvas::Bitmap view = canvas::ToBitmap(canvas::ReadImage(Temp("view.png").toStdString()));
    // PNG is lossless, so the file read back must equal the shown picture exactly.
    QVERIFY(FirstDifference(view, Window_->View()->Picture()).isEmpty());
    QVERIFY(Window_->ExportPng(Temp("whole.png"), true, 2));
    const canvas::Image whole = canvas::ReadImage(Temp("whole.png").toStdString());
    const QRectF box = Window_->CurrentDocument()->Bounds();
    // Each side is scaled, rounded up and given 16 pixels more: a box 100.3 wide at scale 2 gives
    // 201 + 16 = 217.
    QCOMPARE(whole.Width, int(std::ceil(box.width() * 2)) + 16);
    QCOMPARE(whole.Height, int(std::ceil(box.height() * 2)) + 16);
    // Too large for any bitmap: refused with a message, nothing written.
    QVERIFY(!Window_->ExportPng(Temp("huge.png"), true, ViewTransform::MaxScale));
    // A count of one also shows that the two earlier exports reported nothing.
    QCOMPARE(Errors_.size(), 1);
    QVERIFY(!QFile::exists(Temp("huge.png")));
  }

  // The vector export writes what `engrave svg` writes of the same figure and view.
  void exportsTheViewAsSvg() {
    const QString film = DemoPath("Film2.enr");
    QVERIFY(Window_->OpenEngraving(film));
    Window_->SetLayers(3);
    Window_->View()->SetTransform(ViewTransform{});  // engrave's view: scale 1, no shift
    QVERIFY(Window_->ExportSvg(Temp("view.svg"), false, 1));
    const int w = Window_->View()->width(), h = Window_->View()->height();
    QProcess engrave;
    engrave.start(QStringLiteral(ENGRAVE_EXE),
                  {"svg", film, "-o", Temp("engrave.svg"), "--size",
                   QStringLiteral("%1x%2").arg(w).arg(h), "--layers", "3"});
    // Also false when the program could not be started.
    QVERIFY(engrave.waitForFinished(60000));
    QCOMPARE(engrave.exitCode(), 0);
    QFile ours(Temp("view.svg")), theirs(Temp("engrave.svg"));
    QVERIFY(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    const QByteArray text = ours.readAll();
    // Rules out two files that are equal only because neither holds a drawing.
    QVERIFY(text.contains("<path"));
    QCOMPARE(text, theirs.readAll());
    QVERIFY(Errors_.isEmpty());
  }

  // The film is set playing first, so closing has to stop the clock as well as empty the lists.
  void closingTheDocumentEmptiesTheWindow() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Film2.enr")));
    Window_->Clock().Play();
    QVERIFY(Window_->Clock().Playing());
    Window_->CloseDocument();
    QVERIFY(Window_->CurrentDocument() == nullptr);
    QVERIFY(!Window_->Clock().Playing());
    QCOMPARE(Window_->Panel()->Curves()->count(), 0);
    QVERIFY(!Window_->FilmTimeline()->isEnabled());
  }
};

}  // namespace engraving::testing

// Creates the QApplication and runs each private slot as a test, apart from the setup, cleanup and
// _data slots. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(engraving::testing::WindowTest)
#include "Window_test.moc"
