// The studio's document: a film shown at any step (forwards, backwards, after another file was
// loaded) holds exactly what playing it step by step gives; the key-frame marks sit where the
// film shows its key frames; bounds and hit testing on known shapes.
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/Animator.h"
#include "studio/Document.h"
#include "studio/HitTest.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

namespace {

// The defaulted comparison is exact, with no tolerance, so a step reached by a jump must give the
// very same doubles as one reached by playing.
struct Values {
  double X, Y, R;
  friend bool operator==(const Values&, const Values&) = default;
};

// Copies the values in the order of Circles(), since playback changes the circles behind the
// pointers. Comparing two snapshots also compares their number of circles.
std::vector<Values> Snapshot(const Document& d) {
  std::vector<Values> values;
  for (const engraving::TCircle* c : d.Circles()) values.push_back({c->X, c->Y, c->R});
  return values;
}

// The films of the table: the step counts of their key frames.
const std::vector<std::vector<std::uint16_t>> Films = {{3, 5, 9}, {4}, {0, 0, 0},
                                                       {2, 7},    {0}, {6, 1, 1, 6}};

}  // namespace

class DocumentTest : public QObject {
  Q_OBJECT

 private slots:
  // Records each step once by playing, then asks a second document for the same steps in shuffled
  // order. The fixed seed keeps a failure repeatable.
  void anyStepMatchesPlayingStepByStep() {
    std::mt19937 random(14);
    for (const auto& steps : Films) {
      const engraving::EngravingRecords records = FilmRecords(steps);
      std::vector<std::vector<Values>> played;
      std::int64_t length = 0;
      {
        // The reference lives in this block only: PlaybackStep takes no document and moves the
        // shared playback, so the reference must be gone before the film is loaded again.
        auto reference = Document::FromRecords(records, "reference");
        length = reference->Length();
        played.push_back(Snapshot(*reference));
        // Going to three times Length covers steps past the end as well. The entry at index k is
        // step k, so a film of length 10 would give 31 snapshots.
        for (std::int64_t k = 1; k <= 3 * length; ++k) {
          engraving::PlaybackStep();
          played.push_back(Snapshot(*reference));
        }
      }
      auto document = Document::FromRecords(records, "film");
      std::vector<std::int64_t> order(played.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = std::int64_t(k);
      std::shuffle(order.begin(), order.end(), random);
      for (std::size_t i = 0; i < order.size(); ++i) {
        // Another film loaded and closed meanwhile moves the shared playback elsewhere.
        if (i % 7 == 3) Document::FromRecords(FilmRecords({1, 2}), "other");
        document->ShowStep(order[i]);
        QVERIFY2(Snapshot(*document) == played[std::size_t(order[i])],
                 qPrintable(QStringLiteral("film %1, step %2").arg(steps.size()).arg(order[i])));
        // And the step after it, taken the quick way.
        if (std::size_t(order[i]) + 1 < played.size()) {
          document->ShowStep(order[i] + 1);
          QVERIFY(Snapshot(*document) == played[std::size_t(order[i]) + 1]);
        }
      }
    }
  }

  // A film has one mark for each key frame and a closing one at Length, which shows frame 0 again.
  // The film {4} therefore has two marks, both for frame 0.
  void marksSitWhereTheKeyFramesShow() {
    for (const auto& steps : Films) {
      auto document = Document::FromRecords(FilmRecords(steps), "film");
      const auto& marks = document->Marks();
      QCOMPARE(marks.size(), steps.size() + 1);
      QCOMPARE(marks.back().Step, document->Length());
      QCOMPARE(marks.back().Frame, std::size_t(0));
      for (std::size_t i = 0; i < marks.size(); ++i) {
        // Holds for the film {0, 0, 0} too: key frames with a step count of 0 still get steps of
        // their own.
        if (i > 0) QVERIFY(marks[i].Step > marks[i - 1].Step);
        document->ShowStep(marks[i].Step);
        const engraving::TWanderer* w = document->Frames()[marks[i].Frame]->FirstWanderer();
        for (const engraving::TCircle* c : document->Circles()) {
          // Wanderers and circles are walked in parallel. QVERIFY returns from the test when it
          // fails, so a list that is too short ends here, before w is dereferenced.
          QVERIFY(w != nullptr);
          QCOMPARE(c->X, w->X);
          QCOMPARE(c->Y, w->Y);
          QCOMPARE(c->R, w->R);
          w = w->NextWanderer();
        }
      }
    }
  }

  void withFrameGivesTheCirclesBack() {
    auto document = Document::FromRecords(FilmRecords({3, 5, 9}), "film");
    document->ShowStep(4);
    const std::vector<Values> before = Snapshot(*document);
    std::vector<Values> inside;
    document->WithFrame(2, [&] { inside = Snapshot(*document); });
    QCOMPARE(inside.front().X, double(document->Frames()[2]->FirstWanderer()->X));
    // Step 4 must differ from key frame 2, or finding the old values afterwards would prove
    // nothing.
    QVERIFY(inside != before);
    QVERIFY(Snapshot(*document) == before);
  }

  // Without a film any step leaves the circles alone. QRectF takes a width and a height, so the
  // expected bounds run from 80 to 316 in x and from 80 to 310 in y.
  void documentWithoutFilm() {
    auto document = Document::FromRecords(KnownShapes(), "shapes");
    QVERIFY(!document->HasFilm());
    QCOMPARE(document->Length(), std::int64_t(0));
    QVERIFY(document->Marks().empty());
    const std::vector<Values> before = Snapshot(*document);
    document->ShowStep(5);
    QVERIFY(Snapshot(*document) == before);
    // Circle 5 lies on no curve and does not count.
    QCOMPARE(document->Bounds(), QRectF(80, 80, 236, 230));
    QCOMPARE(document->IndexOf(document->Circles()[4]), 4);
    QCOMPARE(document->IndexOf(nullptr), -1);
  }

  // Points are in model units, as HitAt gets no view transform. An expected -1 means that no
  // circle or no curve is hit; the two answers are independent.
  void hitTesting_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("slack");
    QTest::addColumn<int>("circle");
    QTest::addColumn<int>("curve");
    QTest::newRow("end disc of the bent curve") << QPointF(100, 100) << 0.0 << 0 << 1;
    // A quadratic curve does not reach its middle control point: at t = 1/2 its disc is centred
    // at (200, 130) with radius 15.
    QTest::newRow("middle control disc, off the figure") << QPointF(200, 160) << 0.0 << 1 << -1;
    QTest::newRow("middle of the figure") << QPointF(200, 144) << 0.0 << -1 << 1;
    // At t = 1/4 the bent curve's disc is centred at (150, 122.5) with radius 16.75.
    QTest::newRow("between control discs") << QPointF(150, 122.5) << 0.0 << -1 << 1;
    // 138.5 is 16 above the centre at 122.5, inside the radius of 16.75; the 140.5 of the next row
    // is 18 above it.
    QTest::newRow("inside at t = 1/4, near its edge") << QPointF(150, 138.5) << 0.0 << -1 << 1;
    QTest::newRow("just outside at t = 1/4") << QPointF(150, 140.5) << 0.0 << -1 << -1;
    QTest::newRow("straight curve") << QPointF(190, 300) << 0.0 << -1 << 0;
    QTest::newRow("beside the straight curve") << QPointF(190, 311) << 0.0 << -1 << -1;
    // The straight curve's disc here is centred at y = 300 with radius 10, so 311 misses it by 1
    // and a slack of 2 reaches it.
    QTest::newRow("beside it, within the slack") << QPointF(190, 311) << 2.0 << -1 << 0;
    QTest::newRow("circle on no curve") << QPointF(401, 221) << 0.0 << 5 << -1;
    QTest::newRow("empty space") << QPointF(600, 40) << 2.0 << -1 << -1;
  }

  void hitTesting() {
    QFETCH(QPointF, point);
    QFETCH(double, slack);
    QFETCH(int, circle);
    QFETCH(int, curve);
    auto document = Document::FromRecords(KnownShapes(), "shapes");
    const Hit hit = HitAt(*document, point, slack);
    QCOMPARE(hit.Circle, circle);
    QCOMPARE(hit.Curve, curve);
  }

  // The point (111, 101) lies about 11 from the centre of circle 0 (radius 30) and 1.4 from that
  // of circle 2 (radius 5), so both contain it and the smaller is expected. Both curves cover it
  // too, and the later one in the records wins.
  void topmostCurveAndSmallestCircle() {
    engraving::EngravingRecords records;
    records.Circles = {{100, 100, 30}, {200, 100, 30}, {110, 100, 5}, {210, 100, 5}};
    records.Curves = {{0x0000FF, {0, 1}}, {0x00FF00, {2, 3}}};
    auto document = Document::FromRecords(records, "overlap");
    const Hit hit = HitAt(*document, QPointF(111, 101), 0);
    QCOMPARE(hit.Circle, 2);
    QCOMPARE(hit.Curve, 1);
    // 25 off the common centre line is inside the wide curve's radius of 30 but outside the narrow
    // one's 5, so the lower curve is found.
    QCOMPARE(HitAt(*document, QPointF(150, 125), 0).Curve, 0);
  }
};

}  // namespace engraving::testing

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(engraving::testing::DocumentTest)
#include "Document_test.moc"
