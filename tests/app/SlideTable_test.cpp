// The window walked through every slide from the program's start and compared with the slide
// table: the files each slide opens and loads, its drawing parameters, its film and timer, and
// the sizes of the paint boxes.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Demo.h"
#include "lib/DrawFC.h"
#include "tests/app/Fixtures.h"

namespace engraving::testing {

namespace {

// The colour given to the engravings in the slots before a slide runs; a slide that opens a file
// replaces the engraving by one in the file's own colour, a slide that does not keeps this one.
constexpr canvas::Color Stale = 0x010203;

void MarkStale(TEngrave* engraving) {
  if (engraving != nullptr && engraving->FirstCurve() != nullptr)
    engraving->FirstCurve()->Color = Stale;
}

// What an engraving slot holds: "kept" for the engraving it held before the slide, else the
// fixture file it was read from ("" for none).
QString SlotContents(const TEngrave* engraving) {
  if (engraving != nullptr && engraving->FirstCurve() != nullptr &&
      engraving->FirstCurve()->Color == Stale)
    return QStringLiteral("kept");
  return QString::fromStdString(EngravingName(engraving));
}

// What the slot must hold after a slide that opened `opened` into it.
QString ExpectedSlot(std::string_view opened, bool heldBefore) {
  if (!opened.empty()) return QString::fromUtf8(opened.data(), qsizetype(opened.size()));
  return heldBefore ? QStringLiteral("kept") : QString();
}

// What an image holds: "kept" for the picture it held before the slide (or still none), else
// the fixture file of the picture loaded since.
QString ImageContents(const TImage* image, qint64 pictureBefore) {
  if (image->Picture().cacheKey() == pictureBefore) return QStringLiteral("kept");
  return QString::fromStdString(PictureName(image->Picture()));
}

QString ExpectedImage(std::string_view loaded) {
  if (loaded.empty()) return QStringLiteral("kept");
  return QString::fromUtf8(loaded.data(), qsizetype(loaded.size()));
}

QSize Size(slides::BoxSize box) { return QSize(box.Width, box.Height); }

}  // namespace

class SlideTableTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir DataDir_;
  QString StartDir_;

 private slots:
  void initTestCase() {
    QVERIFY(DataDir_.isValid());
    WriteDataFiles(QDir(DataDir_.path()));
    StartDir_ = QDir::currentPath();
  }

  void cleanupTestCase() { QDir::setCurrent(StartDir_); }

  void everySlideLoadsAndSetsWhatTheTableSays() {
    std::vector<std::string> reports;
    ReportError = [&](const std::string& message) { reports.push_back(message); };
    ResetProgramState();
    QVERIFY(QDir::setCurrent(DataDir_.path()));
    auto form = std::make_unique<TForm1>();
    TForm1& f = *form;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    for (int n = 0; n < SlideCount; ++n) {
      const slides::Slide& row = slides::Table()[std::size_t(n)];
      // Each value compared together with its slide number, so that a failure names the slide.
      auto on = [n](auto value) { return std::pair(n, value); };
      QApplication::processEvents();  // repaints left over from the slide before

      const bool mainBefore = f.MainEngraving != nullptr;
      const bool secondBefore = f.SecondEngraving != nullptr;
      MarkStale(f.MainEngraving.get());
      MarkStale(f.SecondEngraving.get());
      const qint64 image1Before = f.Image1->Picture().cacheKey();
      const qint64 image2Before = f.Image2->Picture().cacheKey();
      if (n > 0) QTest::mouseClick(f.Button1, Qt::LeftButton);
      QCOMPARE(on(reports.size()), on(std::size_t(0)));
      QCOMPARE(f.SlideIndex, n);

      // The files opened and loaded, each read anew, and nothing else.
      QCOMPARE(on(SlotContents(f.MainEngraving.get())), on(ExpectedSlot(row.Main, mainBefore)));
      QCOMPARE(on(SlotContents(f.SecondEngraving.get())),
               on(ExpectedSlot(row.Second, secondBefore)));
      QCOMPARE(on(ImageContents(f.Image1, image1Before)), on(ExpectedImage(row.Image1)));
      QCOMPARE(on(ImageContents(f.Image2, image2Before)), on(ExpectedImage(row.Image2)));

      QCOMPARE(on(ViewScale), on(row.Scale));
      QCOMPARE(on(GradientSteps), on(row.Layers));
      QCOMPARE(on(ShowControlDiscs), on(row.Marks));
      QCOMPARE(on(ShowControlPolygon), on(row.Marks));

      // A film plays from its first key frame, driven by the timer at the table's period.
      QCOMPARE(on(IsAnimatedSlide(n)), on(row.PlaysFilm()));
      QCOMPARE(on(f.Timer1->isActive()), on(row.PlaysFilm()));
      if (row.PlaysFilm()) {
        QCOMPARE(on(f.Timer1->interval()), on(row.TimerMs));
        QVERIFY(f.CurrentFilm != nullptr && f.CurrentFilm->Engraving == f.MainEngraving.get());
        QCOMPARE(on(StepIndex), on(0));
        QVERIFY(FromFrame == f.CurrentFilm->FirstFrame());
      }

      QCOMPARE(on(f.PaintBox1->size()), on(Size(slides::PaintBox1)));
      QCOMPARE(on(f.PaintBox2->size()), on(Size(slides::PaintBox2)));
    }
    form.reset();
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::SlideTableTest)
#include "SlideTable_test.moc"
