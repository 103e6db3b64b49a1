// The demonstration window on a real X screen: it opens and activates, "Next slide" answers a
// real click, slide 1 captures real screen pixels, the screen shows the control marks, and the
// window closes.
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/Demo.h"
#include "tests/app/Fixtures.h"

namespace engraving::testing {

class RealWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void openClickCaptureClose() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteDataFiles(QDir(dir.path()));
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    std::vector<std::string> reports;
    ReportError = [&](const std::string& message) { reports.push_back(message); };
    ResetProgramState();

    auto form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_COMPARE(form->Memo1->toPlainText(), form->Memo2->Line(0));
    // Let the window reach the screen before slide 1 reads it back.
    QTest::qWait(200);

    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->SlideIndex, 1);
    QVERIFY(reports.empty());
    QVERIFY(form->BackgroundBitmap != nullptr);
    const QImage captured = WrapBitmap(*form->BackgroundBitmap);
    QCOMPARE(captured.size(), form->Image1->size());
    const QRgb windowColour = form->palette().color(QPalette::Window).rgb();
    for (int y = 0; y < captured.height(); y += 9)
      for (int x = 0; x < captured.width(); x += 9) QCOMPARE(captured.pixel(x, y), windowColour);

    // What the screen itself shows: a red mark at the first control disc's centre.
    QApplication::processEvents();
    QTest::qWait(200);
    const QPoint centre = form->PaintBox1->mapToGlobal(
        QPoint(int(FixtureCircles[0].X), form->PaintBox1->height() - int(FixtureCircles[0].Y)));
    const QImage screen =
        form->screen()->grabWindow(0, centre.x() - 2, centre.y() - 2, 5, 5).toImage();
    bool red = false;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) red = red || screen.pixel(x, y) == qRgb(255, 0, 0);
    QVERIFY(red);

    form->close();
    QTRY_VERIFY(!form->isVisible());
    form.reset();
    QVERIFY(QDir::setCurrent(startDir));
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::RealWindowTest)
#include "RealWindow_test.moc"
