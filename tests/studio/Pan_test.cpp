// Panning by whole pixels scrolls the view's picture and paints only the uncovered strips: the
// picture after any drag is the picture a full repaint makes at the same place, whatever the
// options (aliased, smooth, grid and onion skin) and the direction of the drag.
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "studio/EngravingView.h"
#include "studio/FigurePainter.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

namespace {

// The picture a full repaint makes of the view as it stands.
canvas::Bitmap Repainted(EngravingView& view) {
  canvas::Bitmap picture(view.width(), view.height(), view.Options().Background);
  PaintFigure(*view.GetDocument(), view.Transform(), view.Options(), picture);
  return picture;
}

}  // namespace

class PanTest : public QObject {
  Q_OBJECT

 private slots:
  void scrolledPictureIsTheRepaintedOne_data() {
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<bool>("extras");
    QTest::newRow("aliased") << false << false;
    QTest::newRow("anti-aliased") << true << false;
    QTest::newRow("anti-aliased, grid and onion skin") << true << true;
  }

  void scrolledPictureIsTheRepaintedOne() {
    QFETCH(bool, smooth);
    QFETCH(bool, extras);
    const std::unique_ptr<Document> document = Document::Load(DemoPath("Film2.enr").toStdString());
    document->ShowStep(14);
    EngravingView view;
    view.resize(420, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetDocument(document.get());
    PaintOptions options = view.Options();
    options.Layers = 6;
    options.Antialiased = smooth;
    options.Grid = options.OnionSkin = extras;
    view.SetOptions(options);
    view.Fit();
    view.Picture();
    // Drags in every direction, along one axis, a fraction of a pixel (a repaint), and one
    // farther than the view is wide (a repaint too).
    const QPointF drags[] = {{13, -7}, {-40, 25}, {0, 5}, {-9, 0}, {2.5, 1}, {30, 30}, {-500, 3}};
    QPointF at(200, 150);
    for (const QPointF drag : drags) {
      Mouse(&view, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
      Mouse(&view, QEvent::MouseMove, at + drag, Qt::NoButton, Qt::MiddleButton);
      Mouse(&view, QEvent::MouseButtonRelease, at + drag, Qt::MiddleButton, Qt::NoButton);
      const QString difference = FirstDifference(view.Picture(), Repainted(view));
      QVERIFY2(difference.isEmpty(),
               qPrintable(
                   QStringLiteral("after %1, %2: %3").arg(drag.x()).arg(drag.y()).arg(difference)));
    }
  }

  // Prints the time of a full repaint and of a pan by ten pixels (no assertion: timing belongs
  // to the benchmarks; this shows the gain on the machine at hand). The strip still computes
  // every curve's geometry, so the gain is the pixels saved: large on a few big curves, little
  // on the tree's 611.
  void printsTheTimeOfAPan() {
    for (const char* name : {"Film2.enr", "Tree1.enr"}) {
      const std::unique_ptr<Document> document = Document::Load(DemoPath(name).toStdString());
      EngravingView view;
      view.resize(1000, 700);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      view.SetDocument(document.get());
      PaintOptions options = view.Options();
      options.Layers = 20;
      view.SetOptions(options);
      view.Fit();
      QElapsedTimer timer;
      timer.start();
      view.Picture();
      const qint64 full = timer.nsecsElapsed();
      const QPointF at(500, 350), to(510, 350);
      Mouse(&view, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
      timer.restart();
      Mouse(&view, QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
      view.Picture();
      const qint64 pan = timer.nsecsElapsed();
      Mouse(&view, QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
      qInfo("%s, 20 layers, 1000 x 700: full repaint %.1f ms, pan by 10 px %.1f ms", name,
            double(full) / 1e6, double(pan) / 1e6);
    }
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::PanTest)
#include "Pan_test.moc"
