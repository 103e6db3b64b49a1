// The brush: a stroke along a known path with a known radius is fitted by few curves (a
// straight one by one, an arc by at most three) whose union of discs matches the union of the
// stroke's discs within the tolerance, with neighbouring curves sharing their end circles; in
// the view a stroke adds its curves in the current colour as one edit, and joins a circle of
// the figure where it ends on one.
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "frombitmap/FromBitmap.h"
#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "tests/studio/Fixtures.h"

Q_DECLARE_METATYPE(std::vector<engraving::frombitmap::Disc>)

using namespace studio;
using engraving::frombitmap::Disc;
using engraving::frombitmap::FatCurves;

namespace engraving::testing {

namespace {

// `n` samples along `path` (t in 0..1), radius `radius(t)`.
template <class Path, class Radius>
std::vector<Disc> Samples(int n, Path path, Radius radius) {
  std::vector<Disc> samples;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    const auto [x, y] = path(t);
    samples.push_back({x, y, radius(t)});
  }
  return samples;
}

Disc Evaluate(const std::vector<Disc>& c, double t) {
  const double u = 1 - t;
  if (c.size() == 2)
    return {u * c[0].X + t * c[1].X, u * c[0].Y + t * c[1].Y, u * c[0].R + t * c[1].R};
  const double a = u * u, b = 2 * u * t, d = t * t;
  return {a * c[0].X + b * c[1].X + d * c[2].X, a * c[0].Y + b * c[1].Y + d * c[2].Y,
          a * c[0].R + b * c[1].R + d * c[2].R};
}

// The curves' discs, densely.
std::vector<Disc> CurveDiscs(const FatCurves& fit) {
  constexpr int PerCurve = 100;
  std::vector<Disc> discs;
  for (const auto& curve : fit.Curves) {
    std::vector<Disc> controls;
    for (const int i : curve) controls.push_back(fit.Circles[std::size_t(i)]);
    for (int k = 0; k <= PerCurve; ++k) discs.push_back(Evaluate(controls, double(k) / PerCurve));
  }
  return discs;
}

// The signed distance from a point to a union of discs: negative inside.
double Distance(const std::vector<Disc>& discs, double x, double y) {
  double d = std::numeric_limits<double>::infinity();
  for (const Disc& c : discs) d = std::min(d, std::hypot(x - c.X, y - c.Y) - c.R);
  return d;
}

// How deep a point of one union lies inside it while it is outside the other, at worst, over a
// grid around both: the unions differ by no more than this.
double UnionMismatch(const std::vector<Disc>& a, const std::vector<Disc>& b) {
  double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
  for (const Disc& c : a) {
    left = std::min(left, c.X - c.R - 2), right = std::max(right, c.X + c.R + 2);
    bottom = std::min(bottom, c.Y - c.R - 2), top = std::max(top, c.Y + c.R + 2);
  }
  constexpr double Spacing = 0.5;
  double worst = 0;
  for (double y = bottom; y <= top; y += Spacing)
    for (double x = left; x <= right; x += Spacing) {
      const double da = Distance(a, x, y), db = Distance(b, x, y);
      if (da > 0) worst = std::max(worst, -db);
      if (db > 0) worst = std::max(worst, -da);
    }
  return worst;
}

}  // namespace

class BrushTest : public QObject {
  Q_OBJECT

 private slots:
  void strokesAreFittedByFewCurves_data() {
    QTest::addColumn<std::vector<Disc>>("stroke");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("least");
    const auto line = [](double t) { return std::pair{20 + 160 * t, 40 + 60 * t}; };
    const auto steady = [](double) { return 5.0; };
    QTest::newRow("straight, one radius") << Samples(200, line, steady) << 0.5 << 1 << 1;
    QTest::newRow("straight, pressed harder along it")
        << Samples(150, line, [](double t) { return 3 + 6 * t; }) << 0.5 << 1 << 1;
    const auto arc = [](double t) {
      const double a = t * 2 * std::numbers::pi / 3;
      return std::pair{100 + 80 * std::cos(a), 100 + 80 * std::sin(a)};
    };
    QTest::newRow("arc of 120 degrees")
        << Samples(300, arc, [](double) { return 6.0; }) << 0.5 << 3 << 1;
    QTest::newRow("arc, coarse tolerance") << Samples(300, arc, steady) << 2.0 << 3 << 1;
    const auto wave = [](double t) {
      return std::pair{300 * t, 40 * std::sin(t * 2 * std::numbers::pi)};
    };
    // A full wave turns twice: a quadratic bends one way only.
    QTest::newRow("wave") << Samples(400, wave, steady) << 0.5 << 8 << 2;
    // The pointer lingers: every sample twice.
    std::vector<Disc> twice;
    for (const Disc& d : Samples(100, line, steady)) twice.insert(twice.end(), {d, d});
    QTest::newRow("repeated samples") << twice << 0.5 << 1 << 1;
  }

  void strokesAreFittedByFewCurves() {
    QFETCH(std::vector<Disc>, stroke);
    QFETCH(double, tolerance);
    QFETCH(int, most);
    QFETCH(int, least);
    const FatCurves fit = engraving::frombitmap::FitStroke(stroke, tolerance);
    QVERIFY2(int(fit.Curves.size()) <= most && int(fit.Curves.size()) >= least,
             qPrintable(QString::number(fit.Curves.size())));
    for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
      QVERIFY(fit.Curves[k].size() == 2 || fit.Curves[k].size() == 3);
      if (k > 0) QCOMPARE(fit.Curves[k].front(), fit.Curves[k - 1].back());
    }
    const Disc& first = fit.Circles[std::size_t(fit.Curves.front().front())];
    const Disc& last = fit.Circles[std::size_t(fit.Curves.back().back())];
    QCOMPARE(first.X, stroke.front().X);
    QCOMPARE(last.Y, stroke.back().Y);
    QCOMPARE(last.R, stroke.back().R);
    const double mismatch = UnionMismatch(stroke, CurveDiscs(fit));
    QVERIFY2(mismatch <= tolerance, qPrintable(QString::number(mismatch)));
  }

  void aStrokeWithoutLengthGivesNoCurve() {
    QVERIFY(engraving::frombitmap::FitStroke({}, 0.5).Curves.empty());
    QVERIFY(engraving::frombitmap::FitStroke({{5, 5, 3}}, 0.5).Curves.empty());
    QVERIFY(
        engraving::frombitmap::FitStroke({{5, 5, 3}, {5, 5, 3}, {5, 5, 3}}, 0.5).Curves.empty());
  }

  void theViewsBrushAddsCurvesThatJoinTheFigure() {
    auto document = Document::FromRecords(KnownShapes(), "brush");
    EngravingView view;
    view.resize(500, 400);
    view.SetDocument(document.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ViewTransform unit;  // a model unit per pixel, y up from the bottom edge
    view.SetTransform(unit);
    view.SetTool(EngravingView::Tool::Brush);
    view.SetBrushRadius(4);
    view.SetCurrentColor(0x3366CC);
    const std::string before = FileBytes(document->Records());
    // From empty space in a straight line onto circle 5 at (400, 220).
    const QPointF from = unit.ToWidget({300, 170}, view.height());
    const QPointF to = unit.ToWidget({400, 220}, view.height());
    LeftDrag(&view, from, to, 50);
    const auto& records = document->Records();
    QCOMPARE(document->UndoStack().count(), 1);
    QCOMPARE(document->UndoStack().undoText(), QStringLiteral("Brush stroke"));
    QCOMPARE(records.Curves.size(), std::size_t(3));
    const engraving::CurveRecord& added = records.Curves.back();
    QCOMPARE(added.Color, 0x3366CCu);
    // On top of a bent curve, the straight stroke is written with its middle halfway.
    QCOMPARE(added.Discs.size(), std::size_t(3));
    QCOMPARE(added.Discs.back(), std::uint16_t(5));
    const engraving::CircleRecord& start = records.Circles[added.Discs.front()];
    QCOMPARE(start.X, 300.0f);
    QCOMPARE(start.Y, 170.0f);
    QCOMPARE(start.R, 4.0f);
    document->UndoStack().undo();
    QVERIFY(FileBytes(document->Records()) == before);
  }

  // A pen pressed harder and harder along a straight line: the radius follows the pressure.
  void aTabletsPressureSetsTheRadius() {
    auto document = Document::FromRecords(KnownShapes(), "pen");
    EngravingView view;
    view.resize(500, 400);
    view.SetDocument(document.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetTransform(ViewTransform());
    view.SetTool(EngravingView::Tool::Brush);
    view.SetBrushRadius(8);
    const QPointF from = view.Transform().ToWidget({20, 20}, view.height());
    constexpr int Moves = 40;
    auto pen = [&](QEvent::Type type, int k) {
      const QPointF at = from + QPointF(4.0 * k, 0);
      QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                         0.25 + 0.75 * k / Moves, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                         type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
      QApplication::sendEvent(&view, &event);
    };
    pen(QEvent::TabletPress, 0);
    for (int k = 1; k <= Moves; ++k) pen(QEvent::TabletMove, k);
    pen(QEvent::TabletRelease, Moves);
    const auto& records = document->Records();
    QCOMPARE(records.Curves.size(), std::size_t(3));
    const engraving::CurveRecord& added = records.Curves.back();
    QCOMPARE(records.Circles[added.Discs.front()].R, 2.0f);
    QCOMPARE(records.Circles[added.Discs.back()].R, 8.0f);
    QCOMPARE(records.Circles[added.Discs.back()].X, 180.0f);
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::BrushTest)
#include "Brush_test.moc"
