// Whole-figure edits and imports in the studio: the Transform dialog's 1.3 / 0 on the bull saves
// the demo's fat bull byte for byte and undo gives the bull back; refused values change nothing;
// a selection is transformed alone; Fatten and Thin are named steps. Importing a file with the
// same circle count appends its pool as a key frame; a file with another count makes the morph
// film, which loops without a jump.
#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

#include "lib/InpOutp.h"
#include "lib/KeyFrames.h"
#include "studio/RecordEdits.h"
#include "studio/StudioWindow.h"
#include "studio/TransformDialog.h"
#include "tests/studio/Fixtures.h"
#include "tests/studio/Played.h"

using namespace studio;

namespace engraving::testing {

namespace {

// The circles alone as the file writes them: equal bytes are equal floats, NaN included.
std::string CircleBytes(const std::vector<engraving::CircleRecord>& circles) {
  return FileBytes({circles, {}, {}});
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAction* ActionNamed(QWidget& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

void SetField(TransformDialog& dialog, const char* name, double value) {
  auto* field = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
  QVERIFY2(field != nullptr, name);
  field->setValue(value);
}

}  // namespace

class FigureTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  std::unique_ptr<StudioWindow> Window_;
  QStringList Errors_;
  QStringList Asked_;
  bool Agree_ = true;

  QString Open(const engraving::EngravingRecords& records, const QString& name) {
    const QString path = Dir_.filePath(name);
    WriteRecords(path, records);
    return Window_->OpenEngraving(path) ? path : QString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }
  void init() {
    Errors_.clear();
    Asked_.clear();
    Agree_ = true;
    Window_ = std::make_unique<StudioWindow>();
    Window_->ReportError = [this](const QString& m) { Errors_ << m; };
    Window_->AskToSave = [](const QString&) { return QMessageBox::Discard; };
    Window_->Edits()->Confirm = [this](const QString& m) {
      Asked_ << m;
      return Agree_;
    };
    Window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window_.get()));
  }
  void cleanup() { Window_.reset(); }

  // How the demo's fat bull is made, done in the studio.
  void dialogFattensTheBullIntoTheFatBull() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Bull.enr")));
    Document& document = *Window_->CurrentDocument();
    TransformDialog dialog(QStringLiteral("the whole figure"));
    SetField(dialog, "radiusScale", 1.3);
    SetField(dialog, "radiusAdd", 0);
    QVERIFY(dialog.Problem().isEmpty());
    QVERIFY(Window_->Edits()->TransformFigure(dialog.Transform()));
    QCOMPARE(document.UndoStack().count(), 1);
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Radius × 1.3"));
    const QString saved = Dir_.filePath("fat.enr");
    QVERIFY(Window_->SaveAs(saved));
    QVERIFY(Bytes(saved) == Bytes(DemoPath("Bull1.enr")));
    document.UndoStack().undo();
    QVERIFY(QByteArray::fromStdString(FileBytes(document.Records())) ==
            Bytes(DemoPath("Bull.enr")));
    QVERIFY(Errors_.isEmpty());
  }

  void refusedValuesChangeNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("negative scale") << "scale" << -2.0 << "the scale";
    QTest::newRow("negative radius factor") << "radiusScale" << -0.5 << "the radius scale";
  }
  void refusedValuesChangeNothing() {
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, named);
    QVERIFY(!Open(KnownShapes(), "shapes.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const std::string before = FileBytes(document.Records());
    TransformDialog dialog(QStringLiteral("the whole figure"));
    SetField(dialog, field.toLatin1().constData(), value);
    QVERIFY2(dialog.Problem().contains(named), qPrintable(dialog.Problem()));
    QVERIFY(!Window_->Edits()->TransformFigure(dialog.Transform()));
    QCOMPARE(Errors_.size(), 1);
    QVERIFY(Errors_[0].contains(named));
    QCOMPARE(document.UndoStack().count(), 0);
    QVERIFY(FileBytes(document.Records()) == before);
  }

  // With circles selected, only they (and their key-frame changes) move; the name says so.
  void selectionIsTransformedAlone() {
    QVERIFY(!Open(FilmRecords({4, 6}), "film.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const engraving::EngravingRecords before = document.Records();
    Window_->View()->SetSelectedCircles({1});
    engraving::FigureTransform move;
    move.MoveX = 10;
    move.MoveY = -4;
    QVERIFY(Window_->Edits()->TransformFigure(move));
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Move 10, -4 (1 circle)"));
    const engraving::EngravingRecords& after = document.Records();
    QCOMPARE(after.Circles[0].X, before.Circles[0].X);
    QCOMPARE(after.Circles[1].X, before.Circles[1].X + 10);
    QCOMPARE(after.Circles[1].Y, before.Circles[1].Y - 4);
    for (std::size_t f = 0; f < after.Frames.size(); ++f)
      for (std::size_t k = 0; k < after.Frames[f].Changes.size(); ++k) {
        const auto& was = before.Frames[f].Changes[k];
        const auto& now = after.Frames[f].Changes[k];
        QCOMPARE(now.X, was.Circle == 1 ? was.X + 10 : was.X);
      }
  }

  void fattenAndThinAreNamedSteps() {
    QVERIFY(!Open(KnownShapes(), "shapes.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const engraving::EngravingRecords before = document.Records();
    QAction* fatten = ActionNamed(*Window_, QStringLiteral("&Fatten"));
    QAction* thin = ActionNamed(*Window_, QStringLiteral("T&hin"));
    QVERIFY(fatten != nullptr && thin != nullptr);
    fatten->trigger();
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Fatten"));
    for (std::size_t i = 0; i < before.Circles.size(); ++i) {
      QCOMPARE(document.Records().Circles[i].R, float(double(before.Circles[i].R) * 1.1));
      QCOMPARE(document.Records().Circles[i].X, before.Circles[i].X);
    }
    thin->trigger();
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Thin"));
    for (std::size_t i = 0; i < before.Circles.size(); ++i)
      QVERIFY(std::abs(document.Records().Circles[i].R - before.Circles[i].R) <=
              1e-5f * before.Circles[i].R);
  }

  // Same count: the other pool is the new last key frame; a still figure's own pool comes first.
  void sameCountImportsAKeyFrame() {
    QVERIFY(!Open(KnownShapes(), "shapes.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const std::string original = FileBytes(document.Records());
    engraving::EngravingRecords other = KnownShapes();
    for (engraving::CircleRecord& c : other.Circles) c.Y += 25;
    const QString otherPath = Dir_.filePath("other.enr");
    WriteRecords(otherPath, other);
    QVERIFY(Window_->Edits()->ImportAsKeyFrame(otherPath, 12));
    QVERIFY(Asked_.isEmpty());
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Import other.enr as key frame"));
    const engraving::EngravingRecords& film = document.Records();
    QCOMPARE(film.Frames.size(), std::size_t(2));
    QCOMPARE(film.Frames[1].Steps, std::uint16_t(12));
    QVERIFY(CircleBytes(engraving::PoolAtKeyFrame(film, 0)) == CircleBytes(KnownShapes().Circles));
    QVERIFY(CircleBytes(engraving::PoolAtKeyFrame(film, 1)) == CircleBytes(other.Circles));
    // A file that cannot be read is reported and changes nothing.
    QVERIFY(!Window_->Edits()->ImportAsKeyFrame(Dir_.filePath("missing.enr"), 12));
    QCOMPARE(Errors_.size(), 1);
    QCOMPARE(document.UndoStack().count(), 1);
    QVERIFY(Errors_[0].contains("missing.enr"));
    document.UndoStack().undo();
    QVERIFY(FileBytes(document.Records()) == original);
  }

  // Bull into giraffe: the counts differ, so the document becomes the morph film; it plays from
  // the saved file without a jump, the loop's first and last frames equal.
  void otherCountMorphsWithoutAJump() {
    QVERIFY(Window_->OpenEngraving(DemoPath("Bull.enr")));
    Document& document = *Window_->CurrentDocument();
    const std::string original = FileBytes(document.Records());
    const engraving::EngravingRecords giraffe = ReadRecords(DemoPath("Giraf1.enr"));
    QVERIFY(giraffe.Circles.size() != document.Records().Circles.size());
    Agree_ = false;
    QVERIFY(!Window_->Edits()->ImportAsKeyFrame(DemoPath("Giraf1.enr"), 20));
    QCOMPARE(Asked_.size(), 1);
    QVERIFY(Asked_[0].contains("Giraf1.enr"));
    QCOMPARE(document.UndoStack().count(), 0);
    Agree_ = true;
    constexpr int Steps = 20;
    QVERIFY(Window_->Edits()->ImportAsKeyFrame(DemoPath("Giraf1.enr"), Steps));
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Morph into Giraf1.enr"));
    QVERIFY(document.HasFilm());
    const QString saved = Dir_.filePath("morph.enr");
    QVERIFY(Window_->SaveAs(saved));
    const engraving::EngravingRecords film = ReadRecords(saved);
    const std::vector<std::int64_t> marks = MarkSteps(film);
    // Past the loop's end by a segment, to see the turn of the loop as well.
    const auto played = PlayedSteps(saved, marks.back() + Steps + 1);
    QVERIFY(CircleBytes(played[std::size_t(marks.front())]) ==
            CircleBytes(played[std::size_t(marks.back())]));
    // A circle moves between key frames in equal steps of the segment: never further per step
    // than the largest move between two key frames over the segment's steps (plus the floats).
    double largest = 0;
    for (std::size_t f = 0; f < film.Frames.size(); ++f) {
      const auto a = engraving::PoolAtKeyFrame(film, f);
      const auto b = engraving::PoolAtKeyFrame(film, (f + 1) % film.Frames.size());
      for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, double(std::hypot(a[i].X - b[i].X, a[i].Y - b[i].Y)));
    }
    QVERIFY(largest > 0);
    const double bound = largest / (Steps + 1) + 1e-3;
    for (std::size_t k = 1; k < played.size(); ++k)
      for (std::size_t i = 0; i < played[k].size(); ++i) {
        const double moved =
            std::hypot(played[k][i].X - played[k - 1][i].X, played[k][i].Y - played[k - 1][i].Y);
        if (moved > bound)
          QFAIL(qPrintable(QStringLiteral("circle %1 jumps %2 at step %3 (bound %4)")
                               .arg(i)
                               .arg(moved)
                               .arg(k)
                               .arg(bound)));
      }
    document.UndoStack().undo();
    QVERIFY(FileBytes(document.Records()) == original);
    QVERIFY(Errors_.isEmpty());
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::FigureTest)
#include "Figure_test.moc"
