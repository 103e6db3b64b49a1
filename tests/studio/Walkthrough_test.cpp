// The README's tour (Walkthrough.h) run headless as the capture runs it: the saved film loads and
// plays in the library with three key frames, its pool the demo's fat bull plus the brushed
// tail in the bull's colour, and the tail up in the second key frame, down in the third.
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "lib/InpOutp.h"
#include "lib/KeyFrames.h"
#include "studio/RecordEdits.h"
#include "studio/StudioWindow.h"
#include "studio/Walkthrough.h"
#include "tests/studio/Fixtures.h"
#include "tests/studio/Played.h"

using namespace studio;

namespace engraving::testing {

namespace {

std::string CircleBytes(const std::vector<engraving::CircleRecord>& circles) {
  return FileBytes({circles, {}, {}});
}

// The highest centre among the circles from `first` on: where the brushed tail reaches.
float HighestFrom(const std::vector<engraving::CircleRecord>& circles, std::size_t first) {
  float y = -HUGE_VALF;
  for (std::size_t i = first; i < circles.size(); ++i) y = std::max(y, circles[i].Y);
  return y;
}

}  // namespace

class WalkthroughTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  QStringList Errors_;

 private slots:
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }

  void tourSavesAFilmOfThreeKeyFramesThatPlays() {
    StudioWindow window;
    window.ReportError = [this](const QString& m) { Errors_ << m; };
    window.AskToSave = [](const QString&) { return QMessageBox::Discard; };
    // The capture's window size: the tour's strokes are placed through the view's fit.
    window.resize(1200, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString saved = Dir_.filePath("tour.enr");
    const QString failed = RunWalkthrough(window, DemoPath("Bull.enr"), saved);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(Errors_.isEmpty(), qPrintable(Errors_.join('\n')));

    const engraving::EngravingRecords film = ReadRecords(saved);
    const engraving::EngravingRecords fat = ReadRecords(DemoPath("Bull1.enr"));
    QCOMPARE(film.Frames.size(), std::size_t(3));
    const std::size_t bull = fat.Circles.size();
    QVERIFY(film.Circles.size() > bull);
    QVERIFY(CircleBytes({film.Circles.begin(), film.Circles.begin() + std::ptrdiff_t(bull)}) ==
            CircleBytes(fat.Circles));
    QVERIFY(film.Curves.size() > fat.Curves.size());
    for (const engraving::CurveRecord& c : film.Curves) QCOMPARE(c.Color, fat.Curves[0].Color);

    const std::vector<std::int64_t> marks = MarkSteps(film);
    const auto played = PlayedSteps(saved, marks.back());
    QCOMPARE(std::int64_t(played.size()), marks.back() + 1);
    std::vector<std::vector<engraving::CircleRecord>> keys;
    for (std::size_t f = 0; f < 3; ++f) {
      keys.push_back(engraving::PoolAtKeyFrame(film, f));
      QVERIFY(CircleBytes(played[std::size_t(marks[f])]) == CircleBytes(keys[f]));
    }
    QVERIFY(CircleBytes(played[std::size_t(marks.back())]) == CircleBytes(keys[0]));
    QVERIFY(HighestFrom(keys[1], bull) > HighestFrom(keys[0], bull) + 10);
    QVERIFY(HighestFrom(keys[2], bull) < HighestFrom(keys[0], bull) - 10);
    // The bull's front half stands still: only the tail's bones turned.
    for (std::size_t i = 0; i < bull; ++i)
      if (fat.Circles[i].X > 300) {
        QCOMPARE(keys[1][i].X, fat.Circles[i].X);
        QCOMPARE(keys[2][i].Y, fat.Circles[i].Y);
      }
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::WalkthroughTest)
#include "Walkthrough_test.moc"
