// Editing in the studio's view and window: a drag on a known circle moves it by the mouse's
// distance in model units at every zoom, the curves sharing it follow, the drag is one step of
// undo that gives the file's bytes back; the ring and Alt+wheel resize, arrow keys nudge; click,
// Shift-click and the rubber band select; curves are recoloured, deleted, added and reordered
// within the format's rule; edits beyond the format's counts are refused; saving goes through a
// temporary file, the title shows unsaved edits and closing asks. The repaint time of a drag on
// the tree is printed.
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "lib/InpOutp.h"
#include "studio/Document.h"
#include "studio/EngravingView.h"
#include "studio/FigurePainter.h"
#include "studio/StudioWindow.h"
#include "tests/studio/Fixtures.h"

using namespace studio;

namespace engraving::testing {

namespace {

// Records hold f32: a moved centre lands within this of the double the mouse gave.
constexpr double FloatSlack = 1e-3;

void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(w, &release);
}

void AltWheel(QWidget* w, QPointF at, int notches) {
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::AltModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

// Scale `scale`, with model point `centre` in the middle of the view.
void Centre(EngravingView& view, QPointF centre, double scale) {
  ViewTransform t;
  t.SetScale(scale);
  t.SetOffset(view.width() / 2.0 - centre.x() * scale, view.height() / 2.0 - centre.y() * scale);
  view.SetTransform(t);
}

QPointF At(const EngravingView& view, QPointF model) {
  return view.Transform().ToWidget(model, view.height());
}

QString ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : QString();
}

QString Hex(const std::string& bytes) {
  return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

}  // namespace

class EditTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  std::unique_ptr<Document> Document_;
  std::unique_ptr<EngravingView> View_;
  QStringList Refused_;

  void Show(const engraving::EngravingRecords& records) {
    View_.reset();
    Document_ = Document::FromRecords(records, "edited");
    View_ = std::make_unique<EngravingView>();
    View_->resize(500, 400);
    View_->SetDocument(Document_.get());
    connect(View_.get(), &EngravingView::editRefused, this,
            [this](const QString& m) { Refused_ << m; });
    View_->show();
    QVERIFY(QTest::qWaitForWindowExposed(View_.get()));
  }

  QPointF CircleAt(int i) const {
    const auto* c = Document_->Circles()[std::size_t(i)];
    return {c->X, c->Y};
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }
  void init() {
    Refused_.clear();
    Show(SharedCircle());
  }
  void cleanup() {
    View_.reset();
    Document_.reset();
  }

  void dragMovesTheCircleByTheMouseDistance_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("pixels");
    QTest::newRow("a unit per pixel") << 1.0 << QPointF(37, -22);
    QTest::newRow("zoomed out") << 0.5 << QPointF(-15, 40);
    QTest::newRow("zoomed in") << 2.75 << QPointF(60, 9);
    QTest::newRow("far in, a small move") << 9.0 << QPointF(-7, -5);
  }

  void dragMovesTheCircleByTheMouseDistance() {
    QFETCH(double, scale);
    QFETCH(QPointF, pixels);
    Centre(*View_, {200, 160}, scale);
    const std::string original = FileBytes(Document_->Records());
    const QPointF from = At(*View_, {200, 160});
    LeftDrag(View_.get(), from, from + pixels, 5);
    // Model y points up, widget y down.
    const QPointF expected(200 + pixels.x() / scale, 160 - pixels.y() / scale);
    const engraving::CircleRecord& moved = Document_->Records().Circles[1];
    QVERIFY(std::abs(moved.X - expected.x()) < FloatSlack);
    QVERIFY(std::abs(moved.Y - expected.y()) < FloatSlack);
    QCOMPARE(moved.R, 12.0f);
    // Both curves on the circle show it where it went: the first disc of the straight one and
    // the middle disc of the bent one.
    const auto& curves = Document_->Curves();
    const engraving::TDisc* line = curves[0]->FirstDisc();
    const engraving::TDisc* bent = curves[1]->FirstDisc()->NextDisc();
    for (const engraving::TDisc* d : {line, bent}) {
      QCOMPARE(d->GetX(), double(moved.X));
      QCOMPARE(d->GetY(), double(moved.Y));
    }
    QCOMPARE(CircleAt(0), QPointF(100, 100));
    QCOMPARE(Document_->UndoStack().count(), 1);
    QCOMPARE(Document_->UndoStack().undoText(), QStringLiteral("Move circles"));
    const std::string edited = FileBytes(Document_->Records());
    QVERIFY(edited != original);
    Document_->UndoStack().undo();
    QCOMPARE(Hex(FileBytes(Document_->Records())), Hex(original));
    QCOMPARE(CircleAt(1), QPointF(200, 160));
    Document_->UndoStack().redo();
    QCOMPARE(Hex(FileBytes(Document_->Records())), Hex(edited));
  }

  void aMovedCircleRepaintsEveryCurveOnIt() {
    View_->Fit();
    PaintOptions options;
    options.Antialiased = false;
    View_->SetOptions(options);
    const canvas::Bitmap before = View_->Picture();
    const QPointF from = At(*View_, {200, 160});
    LeftDrag(View_.get(), from, from + QPointF(40, 0));
    const canvas::Bitmap after = View_->Picture();
    // Both curves moved where they run near the circle; the far end of the bent one did not.
    auto changedNear = [&](QPointF model, double radius) {
      const QPointF p = At(*View_, model);
      for (int y = int(p.y() - radius); y <= int(p.y() + radius); ++y)
        for (int x = int(p.x() - radius); x <= int(p.x() + radius); ++x)
          if (before.Contains(x, y) && before.Pixel(x, y) != after.Pixel(x, y)) return true;
      return false;
    };
    QVERIFY(changedNear({200, 230}, 3));  // the straight curve, from 1 up to 3
    QVERIFY(changedNear({150, 139}, 4));  // the bent curve's upper edge between 0 and 1
    QVERIFY(!changedNear({300, 100}, 3));
  }

  void ringWheelAndArrowsResizeAndNudge() {
    Centre(*View_, {200, 160}, 2);
    LeftClick(View_.get(), At(*View_, {200, 160}));
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{1}));
    // The ring, 24 pixels right of the centre, dragged 10 pixels further out: 5 model units.
    const QPointF ring = At(*View_, {212, 160});
    LeftDrag(View_.get(), ring, ring + QPointF(10, 0), 3);
    QVERIFY(std::abs(Document_->Records().Circles[1].R - 17) < FloatSlack);
    QCOMPARE(CircleAt(1), QPointF(200, 160));
    QCOMPARE(Document_->UndoStack().undoText(), QStringLiteral("Change radius"));
    // Two notches of Alt+wheel are one step.
    const int steps = Document_->UndoStack().count();
    AltWheel(View_.get(), At(*View_, {200, 160}), 1);
    AltWheel(View_.get(), At(*View_, {200, 160}), 1);
    QVERIFY(std::abs(Document_->Records().Circles[1].R - 17 * 1.21) < FloatSlack);
    QCOMPARE(Document_->UndoStack().count(), steps + 1);
    Key(View_.get(), Qt::Key_Right);
    Key(View_.get(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(CircleAt(1), QPointF(201, 170));
    Key(View_.get(), Qt::Key_Down);
    Key(View_.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(CircleAt(1), QPointF(191, 169));
    QCOMPARE(Document_->UndoStack().count(), steps + 5);
  }

  void clickShiftClickAndBandSelect() {
    View_->Fit();
    LeftClick(View_.get(), At(*View_, {100, 100}));
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{0}));
    LeftClick(View_.get(), At(*View_, {300, 100}), Qt::ShiftModifier);
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{0, 2}));
    LeftClick(View_.get(), At(*View_, {100, 100}), Qt::ShiftModifier);
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{2}));
    // A band around the centres of 1 and 3, from empty space; with Shift it adds.
    LeftDrag(View_.get(), At(*View_, {170, 320}), At(*View_, {230, 140}), 3, Qt::ShiftModifier);
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{1, 2, 3}));
    LeftDrag(View_.get(), At(*View_, {60, 60}), At(*View_, {140, 140}));
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{0}));
    // Dragging a selected circle moves every selected one; the selection made no edit.
    QCOMPARE(Document_->UndoStack().count(), 0);
    LeftDrag(View_.get(), At(*View_, {170, 320}), At(*View_, {330, 80}), 3, Qt::ShiftModifier);
    const QPointF from = At(*View_, {300, 100});
    LeftDrag(View_.get(), from, from + QPointF(20, 0));
    const double dx = 20 / View_->Transform().Scale();
    for (const int i : {0, 1, 2, 3})
      QVERIFY(std::abs(CircleAt(i).x() - (SharedCircle().Circles[i].X + dx)) < FloatSlack);
  }

  void doubleClickAddsACircle() {
    View_->Fit();
    const QPointF at = At(*View_, {400, 300});
    Mouse(View_.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(Document_->Circles().size(), std::size_t(5));
    QVERIFY(std::abs(CircleAt(4).x() - 400) < 0.5 / View_->Transform().Scale() + FloatSlack);
    QCOMPARE(double(Document_->Records().Circles[4].R), View_->BrushRadius());
    QCOMPARE(View_->SelectedCircles(), (std::set<int>{4}));
  }

  void editsBeyondTheFormatAreRefused_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a circle past 65535") << 0 << "65536 circles";
    QTest::newRow("a bent curve's middle circle past 65535") << 1 << "65536 circles";
    QTest::newRow("a straight curve past 65535") << 2 << "65536 curves of 2 discs";
  }

  void editsBeyondTheFormatAreRefused() {
    QFETCH(int, edit);
    QFETCH(QString, reason);
    engraving::EngravingRecords full = SharedCircle();
    full.Curves.pop_back();  // straight curves only: a new one stays straight
    if (edit == 2) {
      full.Curves.resize(engraving::MaxRecordCount, full.Curves.front());
    } else {
      full.Circles.resize(engraving::MaxRecordCount, {600, 600, 1});
    }
    StudioWindow window;
    QStringList errors;
    window.ReportError = [&](const QString& m) { errors << m; };
    const QString path = Dir_.filePath(QStringLiteral("full.enr"));
    WriteRecords(path, full);
    QVERIFY(window.OpenEngraving(path));
    Document& document = *window.CurrentDocument();
    EngravingView& view = *window.View();
    view.SetSelectedCircles({0, 1});
    const std::string before = FileBytes(document.Records());
    if (edit == 0) {
      Mouse(&view, QEvent::MouseButtonDblClick, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton);
    } else {
      QVERIFY(!window.Edits()->AddCurveBetweenSelected(edit == 1));
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains(reason) && errors.front().contains("65535"),
             qPrintable(errors.front()));
    QCOMPARE(document.UndoStack().count(), 0);
    QVERIFY(FileBytes(document.Records()) == before);
  }

  void curvesAreRecolouredDeletedAddedAndReordered() {
    StudioWindow window;
    QStringList errors;
    window.ReportError = [&](const QString& m) { errors << m; };
    const QString path = Dir_.filePath(QStringLiteral("curves.enr"));
    WriteRecords(path, KnownShapes());
    QVERIFY(window.OpenEngraving(path));
    Document& document = *window.CurrentDocument();
    const std::string original = FileBytes(document.Records());
    EngravingView& view = *window.View();
    // Curve 0 is the straight one over 3 and 4, below the bent one.
    view.SetSelected({-1, 0});
    window.Edits()->SetCurveColour(0x123456);
    QCOMPARE(document.Records().Curves[0].Color, 0x123456u);
    QCOMPARE(window.Edits()->FigureColours(), (std::vector<engraving::TColor>{0x123456, 0x00A000}));
    // Brought forward past the bent curve, it is written with a middle circle halfway.
    window.Edits()->MoveSelectedCurve(true);
    QCOMPARE(view.Selected().Curve, 1);
    const auto& moved = document.Records().Curves[1];
    QCOMPARE(moved.Discs.size(), std::size_t(3));
    QCOMPARE(moved.Discs.front(), std::uint16_t(3));
    QCOMPARE(moved.Discs.back(), std::uint16_t(4));
    const engraving::CircleRecord middle = document.Records().Circles[moved.Discs[1]];
    QCOMPARE(middle.X, 190.0f);
    QCOMPARE(middle.Y, 300.0f);
    QCOMPARE(middle.R, 10.0f);
    QCOMPARE(document.Records().Curves[0].Color, 0x00A000u);
    window.Edits()->MoveSelectedCurve(false);
    QCOMPARE(view.Selected().Curve, 0);
    QCOMPARE(document.Records().Curves[0].Color, 0x123456u);
    // A straight curve between circles 0 and 5 goes on top, so it too needs a middle circle.
    view.SetSelectedCircles({0, 5});
    QVERIFY(window.Edits()->AddCurveBetweenSelected(false));
    QCOMPARE(document.Records().Curves.size(), std::size_t(3));
    QCOMPARE(document.Records().Curves.back().Discs.size(), std::size_t(3));
    QCOMPARE(HitAt(document, {250, 160}, 0).Curve, 2);
    view.SetSelectedCircles({1, 4});
    QVERIFY(window.Edits()->AddCurveBetweenSelected(true));
    QCOMPARE(document.Records().Curves.back().Discs.front(), std::uint16_t(1));
    view.SetSelectedCircles({1});
    QVERIFY(!window.Edits()->AddCurveBetweenSelected(false));
    QCOMPARE(errors.size(), 1);
    // Deleting keeps the pool.
    const std::size_t circles = document.Circles().size();
    view.SetSelected({-1, 1});
    window.Edits()->DeleteSelectedCurve();
    QCOMPARE(document.Records().Curves.size(), std::size_t(3));
    QCOMPARE(document.Circles().size(), circles);
    QCOMPARE(document.UndoStack().count(), 6);
    while (document.UndoStack().canUndo()) document.UndoStack().undo();
    QCOMPARE(Hex(FileBytes(document.Records())), Hex(original));
  }

  void savingTitleAndClosing() {
    const QString path = Dir_.filePath(QStringLiteral("saved.enr"));
    WriteRecords(path, SharedCircle());
    StudioWindow window;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    window.AskToSave = [&](const QString& name) {
      asked << name;
      return answer;
    };
    window.show();
    QVERIFY(window.OpenEngraving(path));
    QVERIFY(window.windowTitle().contains("[*]"));
    QVERIFY(!window.isWindowModified());
    window.View()->SetSelectedCircles({1});
    window.View()->Nudge(3, 0);
    QVERIFY(window.isWindowModified());
    QVERIFY(window.Save());
    QVERIFY(!window.isWindowModified());
    QCOMPARE(ReadBytes(path), Hex(FileBytes(window.CurrentDocument()->Records())));
    QCOMPARE(window.CurrentDocument()->Records().Circles[1].X, 203.0f);
    // Nothing but the file is left in the folder: the temporary file was renamed into place.
    const QStringList files = QDir(Dir_.path()).entryList({"saved*"}, QDir::Files);
    QCOMPARE(files, QStringList{"saved.enr"});

    window.View()->Nudge(0, 5);
    window.CloseDocument();  // Cancel
    QCOMPARE(asked, QStringList{"saved.enr"});
    QVERIFY(window.CurrentDocument() != nullptr);
    QVERIFY(!window.OpenEngraving(path));
    window.close();
    QVERIFY(window.isVisible());
    answer = QMessageBox::Save;
    const QString other = Dir_.filePath(QStringLiteral("other.enr"));
    WriteRecords(other, KnownShapes());
    QVERIFY(window.OpenEngraving(other));  // saved first
    QCOMPARE(asked.size(), 4);
    std::ifstream in(path.toStdString(), std::ios::binary);
    QCOMPARE(engraving::ReadEngravingRecords(in, "saved").Circles[1].Y, 165.0f);
    // Save As makes the document the new file's; a converted picture would have none.
    const QString copy = Dir_.filePath(QStringLiteral("copy.enr"));
    QVERIFY(window.SaveAs(copy));
    QCOMPARE(QString::fromStdString(window.CurrentDocument()->FilePath()), copy);
    QVERIFY(window.windowTitle().startsWith("copy.enr"));
    window.View()->SetSelectedCircles({0});
    window.View()->Nudge(0, 5);
    answer = QMessageBox::Discard;
    window.CloseDocument();
    QVERIFY(window.CurrentDocument() == nullptr);
    QCOMPARE(ReadBytes(copy), ReadBytes(other));
  }

  // The figure is the demonstration's tree at one layer; each drag step rebuilds the picture.
  void dragOnTheTreeRepaintTime() {
    auto tree = Document::Load(DemoPath("Tree.enr").toStdString());
    QCOMPARE(tree->Curves().size(), std::size_t(611));
    EngravingView view;
    view.resize(1000, 700);
    view.SetDocument(tree.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Fit();
    view.Picture();
    // The circle shared by the most curves.
    std::vector<int> uses(tree->Circles().size(), 0);
    for (const engraving::CurveRecord& c : tree->Records().Curves)
      for (const std::uint16_t i : c.Discs) ++uses[i];
    const int busiest = int(std::max_element(uses.begin(), uses.end()) - uses.begin());
    const engraving::TCircle* c = tree->Circles()[std::size_t(busiest)];
    const QPointF from = At(view, {c->X, c->Y});
    view.SetSelectedCircles({busiest});
    Mouse(&view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int Moves = 60;
    std::vector<double> ms;
    for (int k = 1; k <= Moves; ++k) {
      QElapsedTimer timer;
      timer.start();
      Mouse(&view, QEvent::MouseMove, from + QPointF(k, k / 2.0), Qt::NoButton, Qt::LeftButton);
      view.Picture();
      ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    Mouse(&view, QEvent::MouseButtonRelease, from + QPointF(Moves, Moves / 2.0), Qt::LeftButton,
          Qt::NoButton);
    QCOMPARE(tree->UndoStack().count(), 1);
    // What was painted in parts is the whole picture painted afresh, but for coordinates that
    // differ in their last bits and may round a coverage the other way.
    canvas::Bitmap whole(view.width(), view.height(), view.Options().Background);
    PaintFigure(*tree, view.Transform(), view.Options(), whole);
    const canvas::Bitmap& parts = view.Picture();
    int differing = 0;
    for (int y = 0; y < whole.Height(); ++y)
      for (int x = 0; x < whole.Width(); ++x) {
        const canvas::Color a = whole.Pixel(x, y), b = parts.Pixel(x, y);
        for (int shift = 0; shift <= 16; shift += 8)
          QVERIFY(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 1);
        differing += a != b;
      }
    QVERIFY2(differing <= 8, qPrintable(QString::number(differing)));
    std::sort(ms.begin(), ms.end());
    qInfo(
        "tree drag, 1 layer, %dx%d, circle on %d curves: edit + repaint median %.2f ms, "
        "90th percentile %.2f ms, worst %.2f ms (one frame at 60 Hz: 16.7 ms)",
        view.width(), view.height(), uses[std::size_t(busiest)], ms[ms.size() / 2],
        ms[ms.size() * 9 / 10], ms.back());
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::EditTest)
#include "Edit_test.moc"
