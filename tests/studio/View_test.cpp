// The view widget on its own: zoom at the mouse keeps the model point under it (the control
// mark drawn there stays within a pixel), fit shows the whole figure, synthetic mouse moves
// report what lies under them, a click selects, and dragging pans.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

#include "canvas/Bitmap.h"
#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "studio/FigurePainter.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

namespace {

// The control disc mark's colour, $00BBGGRR red.
constexpr canvas::Color MarkRed = 0x0000FF;

void Wheel(QWidget* w, QPointF at, int notches) {
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

void Key(QWidget* w, QEvent::Type type, int key) {
  QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
  QApplication::sendEvent(w, &event);
}

// Whether a pixel of the colour lies within `radius` pixels of the point.
bool ColourNear(const canvas::Bitmap& b, QPointF p, double radius, canvas::Color colour) {
  for (int y = int(std::floor(p.y() - radius)); y <= int(std::ceil(p.y() + radius)); ++y)
    for (int x = int(std::floor(p.x() - radius)); x <= int(std::ceil(p.x() + radius)); ++x)
      if (b.Contains(x, y) && std::hypot(x + 0.5 - p.x(), y + 0.5 - p.y()) <= radius + 0.71 &&
          b.Pixel(x, y) == colour)
        return true;
  return false;
}

}  // namespace

class ViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Document> Shapes_;
  std::unique_ptr<EngravingView> View_;

 private slots:
  void init() {
    Shapes_ = Document::FromRecords(KnownShapes(), "shapes");
    View_ = std::make_unique<EngravingView>();
    View_->resize(500, 400);
    View_->SetDocument(Shapes_.get());
    View_->show();
    QVERIFY(QTest::qWaitForWindowExposed(View_.get()));
  }
  void cleanup() {
    View_.reset();
    Shapes_.reset();
  }

  void zoomAtTheMouseKeepsThePointUnderIt() {
    PaintOptions options;
    options.ControlDiscs = true;
    View_->SetOptions(options);
    const QPointF centre(200, 160);  // circle 1
    const QPointF mouse = View_->Transform().ToWidget(centre, View_->height());
    QVERIFY(ColourNear(View_->Picture(), mouse, 1, MarkRed));
    for (const int notches : {3, 2, -4, 5, -1}) {
      const double scale = View_->Transform().Scale();
      Wheel(View_.get(), mouse, notches);
      QCOMPARE(View_->Transform().Scale(), scale * std::pow(1.25, notches));
      const QPointF now = View_->Transform().ToWidget(centre, View_->height());
      QVERIFY(std::hypot(now.x() - mouse.x(), now.y() - mouse.y()) < 1e-6);
      QVERIFY2(ColourNear(View_->Picture(), mouse, 1, MarkRed),
               qPrintable(QStringLiteral("after %1 notches").arg(notches)));
    }
  }

  void zoomStopsAtItsLimits() {
    Wheel(View_.get(), QPointF(10, 10), 100);
    QCOMPARE(View_->Transform().Scale(), ViewTransform::MaxScale);
    Wheel(View_.get(), QPointF(10, 10), -200);
    QCOMPARE(View_->Transform().Scale(), ViewTransform::MinScale);
  }

  void fitShowsTheWholeBox() {
    for (const QSize size : {QSize(500, 400), QSize(900, 300), QSize(200, 600)}) {
      View_->resize(size);
      View_->Fit();
      const QRectF box = Shapes_->Bounds();
      const int h = View_->height(), margin = EngravingView::FitMargin;
      const QPointF a = View_->Transform().ToWidget(box.topLeft(), h);
      const QPointF b = View_->Transform().ToWidget(box.bottomRight(), h);
      QVERIFY(std::min(a.x(), b.x()) >= margin - 1e-9);
      QVERIFY(std::max(a.x(), b.x()) <= size.width() - margin + 1e-9);
      QVERIFY(std::min(a.y(), b.y()) >= margin - 1e-9);
      QVERIFY(std::max(a.y(), b.y()) <= size.height() - margin + 1e-9);
      // One side fills the view up to the margins.
      const bool wide = std::abs(std::abs(b.x() - a.x()) - (size.width() - 2 * margin)) < 1e-6;
      const bool tall = std::abs(std::abs(b.y() - a.y()) - (size.height() - 2 * margin)) < 1e-6;
      QVERIFY(wide || tall);
      // Nothing of the figure is cut: the rim of the picture is background.
      const canvas::Bitmap& picture = View_->Picture();
      int figure = 0;
      for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
          const bool rim = x < margin / 2 || y < margin / 2 || x >= picture.Width() - margin / 2 ||
                           y >= picture.Height() - margin / 2;
          const bool ink = picture.Pixel(x, y) != 0xFFFFFF;
          if (rim) QVERIFY2(!ink, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
          figure += ink;
        }
      QVERIFY(figure > 1000);
    }
  }

  void mouseMovesReportWhatIsUnderThem_data() {
    QTest::addColumn<QPointF>("model");
    QTest::addColumn<int>("circle");
    QTest::addColumn<int>("curve");
    QTest::newRow("known circle on the bent curve") << QPointF(300, 100) << 2 << 1;
    QTest::newRow("known curve away from circles") << QPointF(190, 302) << -1 << 0;
    QTest::newRow("circle on no curve") << QPointF(400, 220) << 5 << -1;
    QTest::newRow("empty space") << QPointF(330, 250) << -1 << -1;
  }

  void mouseMovesReportWhatIsUnderThem() {
    QFETCH(QPointF, model);
    QFETCH(int, circle);
    QFETCH(int, curve);
    View_->Fit();
    QSignalSpy hovered(View_.get(), &EngravingView::hovered);
    const QPointF at = View_->Transform().ToWidget(model, View_->height());
    Mouse(View_.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(View_->Hovered().Circle, circle);
    QCOMPARE(View_->Hovered().Curve, curve);
    const QPointF reported = hovered.front().front().toPointF();
    QVERIFY(std::hypot(reported.x() - model.x(), reported.y() - model.y()) < 1e-6);
  }

  void clickSelectsAndDragPans() {
    View_->Fit();
    const int h = View_->height();
    const QPointF at = View_->Transform().ToWidget({100, 100}, h);
    Mouse(View_.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(View_.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(View_->Selected(), (Hit{0, 1}));

    // Middle button: the model point under the press follows the mouse.
    const QPointF from(50, 60), to(170, 20);
    const QPointF grabbed = View_->Transform().ToModel(from, h);
    Mouse(View_.get(), QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    Mouse(View_.get(), QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::MiddleButton);
    Mouse(View_.get(), QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
    Mouse(View_.get(), QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
    QPointF under = View_->Transform().ToModel(to, h);
    QVERIFY(std::hypot(under.x() - grabbed.x(), under.y() - grabbed.y()) < 1e-9);
    QCOMPARE(View_->Selected(), (Hit{0, 1}));

    // Space held with the left button pans too, and is no play/pause request.
    QSignalSpy play(View_.get(), &EngravingView::playPauseRequested);
    const QPointF again = View_->Transform().ToModel(to, h);
    Key(View_.get(), QEvent::KeyPress, Qt::Key_Space);
    Mouse(View_.get(), QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
    Mouse(View_.get(), QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
    Mouse(View_.get(), QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    Key(View_.get(), QEvent::KeyRelease, Qt::Key_Space);
    under = View_->Transform().ToModel(from, h);
    QVERIFY(std::hypot(under.x() - again.x(), under.y() - again.y()) < 1e-9);
    QCOMPARE(play.count(), 0);
    // A tap of space alone is.
    Key(View_.get(), QEvent::KeyPress, Qt::Key_Space);
    Key(View_.get(), QEvent::KeyRelease, Qt::Key_Space);
    QCOMPARE(play.count(), 1);
  }

  void onionSkinTintsTheNeighbouringKeyFramesBehind() {
    auto film = Document::FromRecords(FilmRecords({3, 5, 9}), "film");
    View_->SetDocument(film.get());
    const auto& marks = film->Marks();
    film->ShowStep((marks[1].Step + marks[2].Step) / 2);
    // Aliased, so that every pixel is the figure's or the background's and the tints can be told
    // apart from the edges.
    PaintOptions options;
    options.Antialiased = false;
    View_->SetOptions(options);
    const canvas::Bitmap plain = View_->Picture();
    options.OnionSkin = true;
    View_->SetOptions(options);
    const canvas::Bitmap onion = View_->Picture();
    // Each neighbour alone, painted flat where the view shows it.
    auto alone = [&](std::size_t frame) {
      canvas::Bitmap picture;
      film->WithFrame(frame, [&] {
        PaintOptions flat;
        flat.Antialiased = false;
        View_->SetOptions(flat);
        picture = View_->Picture();
      });
      View_->Invalidate();
      return picture;
    };
    const canvas::Bitmap before = alone(marks[1].Frame), after = alone(marks[2].Frame);
    int blue = 0, orange = 0;
    for (int y = 0; y < onion.Height(); ++y)
      for (int x = 0; x < onion.Width(); ++x) {
        const canvas::Color o = onion.Pixel(x, y);
        const int r = int(o & 0xFF), b = int(o >> 16);
        const bool early = before.Pixel(x, y) != 0xFFFFFF, late = after.Pixel(x, y) != 0xFFFFFF;
        if (plain.Pixel(x, y) != 0xFFFFFF || (!early && !late)) {
          QCOMPARE(o, plain.Pixel(x, y));  // the current frame lies in front, untouched
        } else if (early && !late) {
          QVERIFY(b > r && r > 0x80);  // faint blue
          ++blue;
        } else if (late && !early) {
          QVERIFY(r > b && b > 0x80);  // faint orange
          ++orange;
        }
      }
    QVERIFY(blue > 100);
    QVERIFY(orange > 100);
  }

  void gridLinesAtRoundModelUnits_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("spacing");
    QTest::newRow("a unit per pixel") << 1.0 << 50.0;
    QTest::newRow("zoomed in") << 8.0 << 5.0;
    QTest::newRow("exactly at a step") << 2.4 << 10.0;
    QTest::newRow("zoomed out") << 0.05 << 500.0;
  }

  void gridLinesAtRoundModelUnits() {
    QFETCH(double, scale);
    QFETCH(double, spacing);
    // At least 24 pixels apart.
    QCOMPARE(GridSpacing(scale, 24), spacing);
    ViewTransform view;
    view.SetScale(scale);
    view.SetOffset(30, 40);
    View_->SetTransform(view);
    PaintOptions options;
    options.Grid = true;
    View_->SetOptions(options);
    const canvas::Bitmap& picture = View_->Picture();
    // The model's y axis at column 30 is drawn, and so is the line one spacing right of it
    // (the figure lies further right, from x = 80).
    // Looked at on the row of model y = spacing / 2, halfway between two horizontal lines.
    const int row = View_->height() - int(std::lround(spacing / 2 * scale + 40));
    QVERIFY(picture.Pixel(30, row) != 0xFFFFFF);
    const int next = int(std::lround(30 + spacing * scale));
    if (next < picture.Width()) QVERIFY(picture.Pixel(next, row) != 0xFFFFFF);
    QCOMPARE(picture.Pixel(31, row), canvas::Color(0xFFFFFF));
  }

  void thePictureIsMadeOnlyWhenSomethingChanged() {
    const canvas::Bitmap& first = View_->Picture();
    const std::uint32_t* pixels = first.Data();
    // Hovering redraws the marks on the screen, not the picture.
    Mouse(View_.get(), QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
    QCOMPARE(View_->Picture().Data(), pixels);
    PaintOptions options = View_->Options();
    options.Layers = 6;
    View_->SetOptions(options);
    canvas::Bitmap before = View_->Picture();
    options.Layers = 1;
    View_->SetOptions(options);
    QVERIFY(View_->Picture() != before);
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::ViewTest)
#include "View_test.moc"
