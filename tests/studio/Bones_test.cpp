// Bones in the studio: drawn by drags with the Bones tool (a bone started on a tail chains to
// it), bound to a bar of circles, the child turned a quarter turn with the Pose tool and recorded
// as a key frame: the saved file, loaded by the library, holds the circles PoseCircles gives, the
// child's half turned about the joint. Binding without bones is refused; a pose is one undo step.
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <memory>
#include <numbers>

#include "lib/Bones.h"
#include "lib/InpOutp.h"
#include "lib/KeyFrames.h"
#include "studio/BonesRig.h"
#include "studio/StudioWindow.h"
#include "tests/studio/Fixtures.h"
#include "tests/studio/Played.h"

using namespace studio;

namespace engraving::testing {

namespace {

// How far a posed circle in the file may be from the library's own pose (model units).
constexpr double PoseTolerance = 0.01;
// The bar: circles every 10 units from x = 0 to 200 on y = 100, each joined to the next.
constexpr int BarCircles = 21;
constexpr double BarStep = 10, BarY = 100, BarRadius = 4;

engraving::EngravingRecords Bar() {
  engraving::EngravingRecords records;
  for (int i = 0; i < BarCircles; ++i)
    records.Circles.push_back({float(i * BarStep), float(BarY), float(BarRadius)});
  for (int i = 0; i + 1 < BarCircles; ++i)
    records.Curves.push_back({0x404040, {std::uint16_t(i), std::uint16_t(i + 1)}});
  return records;
}

QPointF At(const EngravingView& view, QPointF model) {
  return view.Transform().ToWidget(model, view.height());
}

}  // namespace

class BonesTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  std::unique_ptr<StudioWindow> Window_;
  QStringList Errors_;

  Document& OpenBar() {
    const QString path = Dir_.filePath("bar.enr");
    WriteRecords(path, Bar());
    [&] { QVERIFY(Window_->OpenEngraving(path)); }();
    return *Window_->CurrentDocument();
  }

  // Two bones along the bar, the second started a few pixels from the first's tail.
  void DrawTwoBones() {
    EngravingView& view = *Window_->View();
    view.SetTool(EngravingView::Tool::Bones);
    LeftDrag(&view, At(view, {0, BarY}), At(view, {100, BarY}));
    LeftDrag(&view, At(view, {100, BarY}) + QPointF(2, -1), At(view, {200, BarY}));
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir_.isValid());
    IsolateSettings(Dir_);
  }
  void init() {
    Errors_.clear();
    Window_ = std::make_unique<StudioWindow>();
    Window_->ReportError = [this](const QString& m) { Errors_ << m; };
    Window_->AskToSave = [](const QString&) { return QMessageBox::Discard; };
    Window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window_.get()));
  }
  void cleanup() { Window_.reset(); }

  void aBoneStartedOnATailChainsToIt() {
    OpenBar();
    DrawTwoBones();
    const auto& bones = Window_->View()->Rig().Bones();
    QCOMPARE(bones.size(), std::size_t(2));
    QCOMPARE(bones[0].Parent, -1);
    QCOMPARE(bones[1].Parent, 0);
    // The chained bone's head is the parent's tail exactly, not where the mouse was.
    QCOMPARE(bones[1].Head.X, bones[0].Tail.X);
    QCOMPARE(bones[1].Head.Y, bones[0].Tail.Y);
    QVERIFY(std::abs(bones[1].Tail.X - 200) < 1e-6 && std::abs(bones[1].Tail.Y - BarY) < 1e-6);
    // A click draws no bone; a drag far from any tail starts a new root.
    EngravingView& view = *Window_->View();
    LeftClick(&view, At(view, {50, 150}));
    LeftDrag(&view, At(view, {50, 150}), At(view, {80, 170}));
    QCOMPARE(bones.size(), std::size_t(3));
    QCOMPARE(bones[2].Parent, -1);
    QCOMPARE(Window_->CurrentDocument()->UndoStack().count(), 0);
  }

  void bindingWithoutBonesIsRefused() {
    OpenBar();
    QVERIFY(!Window_->Edits()->BindToBones());
    QCOMPARE(Errors_.size(), 1);
  }

  void childTurnedAQuarterTurnIsRecordedAboutTheJoint() {
    Document& document = OpenBar();
    DrawTwoBones();
    QVERIFY(Window_->Edits()->BindToBones());
    const std::vector<engraving::Bone> bones = Window_->View()->Rig().Bones();
    const double softness = Window_->View()->Rig().Softness();
    QCOMPARE(softness, BonesRig::SoftnessShare * 100);
    Window_->Edits()->RecordKeyFrame();
    Window_->Clock().Seek(5);
    // The child's tail dragged from the end of the bar to straight above the joint.
    EngravingView& view = *Window_->View();
    view.SetTool(EngravingView::Tool::Pose);
    const int before = document.UndoStack().count();
    LeftDrag(&view, At(view, {200, BarY}), At(view, {100, BarY + 100}), 6);
    QCOMPARE(document.UndoStack().count(), before + 1);
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Pose bones"));
    Window_->Edits()->RecordKeyFrame();
    QCOMPARE(document.Records().Frames.size(), std::size_t(2));
    const QString saved = Dir_.filePath("posed.enr");
    QVERIFY(Window_->SaveAs(saved));

    const engraving::EngravingRecords file = ReadRecords(saved);
    const std::vector<engraving::CircleRecord> rest = engraving::PoolAtKeyFrame(file, 0);
    const std::vector<engraving::CircleRecord> posed = engraving::PoolAtKeyFrame(file, 1);
    const std::vector<engraving::CircleRecord> expected =
        engraving::PoseCircles(bones, engraving::BindToNearestBones(Bar().Circles, bones, softness),
                               {{}, {std::numbers::pi / 2, 1, 1}});
    QCOMPARE(posed.size(), expected.size());
    for (std::size_t i = 0; i < posed.size(); ++i) {
      QVERIFY2(
          std::hypot(posed[i].X - expected[i].X, posed[i].Y - expected[i].Y) <= PoseTolerance &&
              std::abs(posed[i].R - expected[i].R) <= PoseTolerance,
          qPrintable(QStringLiteral("circle %1 at %2, %3").arg(i).arg(posed[i].X).arg(posed[i].Y)));
      QCOMPARE(rest[i].X, Bar().Circles[i].X);
    }
    // Beyond the joint's blending, the child's circles stand straight above the joint, the
    // root's where they were.
    for (int i = 0; i < BarCircles; ++i) {
      const double x = i * BarStep;
      if (x > 100 + softness) {
        QVERIFY(std::abs(posed[std::size_t(i)].X - 100) <= PoseTolerance);
        QVERIFY(std::abs(posed[std::size_t(i)].Y - (BarY + x - 100)) <= PoseTolerance);
      } else if (x < 100 - softness) {
        QCOMPARE(posed[std::size_t(i)].X, float(x));
        QCOMPARE(posed[std::size_t(i)].Y, float(BarY));
      }
    }
    QVERIFY(Errors_.isEmpty());
  }

  // Without a film the pose goes into the circles themselves, one undo step per drag.
  void aPoseIsOneUndoStep() {
    Document& document = OpenBar();
    const std::string original = FileBytes(document.Records());
    DrawTwoBones();
    QVERIFY(Window_->Edits()->BindToBones());
    EngravingView& view = *Window_->View();
    view.SetTool(EngravingView::Tool::Pose);
    LeftDrag(&view, At(view, {100, BarY}), At(view, {0, BarY + 100}), 5);
    QCOMPARE(document.UndoStack().count(), 1);
    // The root turned, and the child with it: the bar's end is above its start.
    QVERIFY(std::abs(document.Records().Circles.back().X - 0) < 0.5);
    QVERIFY(std::abs(document.Records().Circles.back().Y - (BarY + 200)) < 0.5);
    document.UndoStack().undo();
    QVERIFY(FileBytes(document.Records()) == original);
  }

  // A pose after Fatten would give the circles their radii from before: the bones let go.
  void aWholeFigureChangeUnbinds() {
    OpenBar();
    DrawTwoBones();
    QVERIFY(Window_->Edits()->BindToBones());
    engraving::FigureTransform fat;
    fat.RadiusScale = 2;
    QVERIFY(Window_->Edits()->TransformFigure(fat));
    QCOMPARE(Window_->View()->Rig().BoundCircles(), std::size_t(0));
    QCOMPARE(Window_->View()->Rig().Bones().size(), std::size_t(2));
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::BonesTest)
#include "Bones_test.moc"
