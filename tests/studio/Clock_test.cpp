// The playback clock: the playhead stays on 0..Length, the loop goes on at step 2 (Length shows
// the first key frame already), without the loop playing stops at the end, and the timer's
// interval follows the tick and the speed.
#include <QSignalSpy>
#include <QTest>

#include "studio/PlaybackClock.h"

using namespace studio;

namespace engraving::testing {

class ClockTest : public QObject {
  Q_OBJECT

 private slots:
  void steppingStaysOnTheTimeline() {
    PlaybackClock clock;
    QSignalSpy steps(&clock, &PlaybackClock::stepChanged);
    clock.Reset(5);
    QCOMPARE(clock.Step(), qint64(0));
    clock.StepBack();
    QCOMPARE(clock.Step(), qint64(0));
    for (int i = 0; i < 5; ++i) clock.StepForward();
    QCOMPARE(clock.Step(), qint64(5));
    clock.StepForward();
    QCOMPARE(clock.Step(), qint64(2));
    clock.SetLoop(false);
    clock.Seek(99);
    QCOMPARE(clock.Step(), qint64(5));
    clock.StepForward();
    QCOMPARE(clock.Step(), qint64(5));
    clock.Seek(-3);
    QCOMPARE(clock.Step(), qint64(0));
    // Reset, five steps, the wrap, the seek to the end, the seek to 0: a signal for each move.
    QCOMPARE(steps.count(), 1 + 5 + 1 + 1 + 1);
  }

  void withoutAFilmNothingMoves() {
    PlaybackClock clock;
    clock.Reset(0);
    clock.Play();
    QVERIFY(!clock.Playing());
    clock.StepForward();
    QCOMPARE(clock.Step(), qint64(0));
  }

  void playingWithoutTheLoopStopsAtTheEnd() {
    PlaybackClock clock;
    clock.Reset(12);
    clock.SetLoop(false);
    clock.SetTickMs(1);
    QSignalSpy playing(&clock, &PlaybackClock::playingChanged);
    clock.Play();
    QVERIFY(clock.Playing());
    QTRY_VERIFY(!clock.Playing());
    QCOMPARE(clock.Step(), qint64(12));
    QCOMPARE(playing.count(), 2);
    // Play at the end starts again from the beginning.
    clock.Play();
    QCOMPARE(clock.Step(), qint64(0));
    clock.Pause();
  }

  void playingWithTheLoopGoesRound() {
    PlaybackClock clock;
    clock.Reset(4);
    clock.SetTickMs(1);
    qint64 highest = 0, wraps = 0, last = 0;
    connect(&clock, &PlaybackClock::stepChanged, [&](qint64 step) {
      if (step < last) {
        ++wraps;
        QCOMPARE(step, qint64(2));
      }
      highest = std::max(highest, step);
      last = step;
    });
    clock.Play();
    QTRY_VERIFY(wraps >= 3);
    clock.Pause();
    QCOMPARE(highest, qint64(4));
  }

  void intervalFollowsTickAndSpeed_data() {
    QTest::addColumn<int>("tick");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("interval");
    QTest::newRow("the default tick") << PlaybackClock::DefaultTickMs << 1.0 << 50;
    QTest::newRow("twice as fast") << 50 << 2.0 << 25;
    QTest::newRow("a quarter speed") << 50 << 0.25 << 200;
    QTest::newRow("never below a millisecond") << 1 << 4.0 << 1;
    QTest::newRow("a refused speed keeps the old one") << 40 << -1.0 << 40;
  }

  void intervalFollowsTickAndSpeed() {
    QFETCH(int, tick);
    QFETCH(double, speed);
    QFETCH(int, interval);
    PlaybackClock clock;
    clock.SetTickMs(tick);
    clock.SetSpeed(speed);
    QCOMPARE(clock.IntervalMs(), interval);
  }
};

}  // namespace engraving::testing

QTEST_GUILESS_MAIN(engraving::testing::ClockTest)
#include "Clock_test.moc"
