// The studio on a real X screen: the window starts, opens the file named on its command line
// and the screen shows exactly the picture the view made.
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "lib/InpOutp.h"
#include "studio/StudioWindow.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

class RealWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensTheCommandLineFileAndDrawsIt() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IsolateSettings(dir);
    StudioWindow window;
    window.show();
    window.OpenArguments({QStringLiteral("engraving-studio"), DemoPath("Tree1.enr")});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.CurrentDocument() != nullptr);
    // One row of the panel for every curve of the file.
    std::ifstream file(DemoPath("Tree1.enr").toStdString(), std::ios::binary);
    const auto records = ReadEngravingRecords(file, "Tree1.enr");
    QCOMPARE(window.Panel()->Curves()->count(), int(records.Curves.size()));
    EngravingView* view = window.View();
    // Let the window reach the screen before reading it back.
    QTest::qWait(300);
    const canvas::Bitmap& picture = view->Picture();
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QImage screen = window.screen()
                              ->grabWindow(0, origin.x(), origin.y(), view->width(), view->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), QSize(picture.Width(), picture.Height()));
    int figure = 0, same = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) {
        const QRgb shown = screen.pixel(x, y) | 0xFF000000u;
        same += shown == picture.Row(y)[x];
        figure += picture.Pixel(x, y) != 0xFFFFFF;
      }
    QVERIFY(figure > 10000);
    QCOMPARE(same, screen.width() * screen.height());
    window.close();
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::RealWindowTest)
#include "RealWindow_test.moc"
