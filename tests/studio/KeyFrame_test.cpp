// Key frames: two recorded in the studio, saved and loaded by the library, play back their poses
// at their steps; a key frame replaced or deleted leaves every other frame's pose as it was, on
// hand-made films and on seeded random records; a mark dragged on the timeline changes the steps
// as one edit; curves reordered or added over a film keep their middle circles halfway in every
// key frame.
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <bit>
#include <cmath>
#include <fstream>
#include <random>

#include "lib/Animator.h"
#include "lib/InpOutp.h"
#include "studio/RecordEdits.h"
#include "studio/StudioWindow.h"
#include "tests/studio/Fixtures.h"
#include "tests/support/RandomRecords.h"

using namespace studio;

namespace engraving::testing {

namespace {

bool SameBits(const Pose& a, const Pose& b) {
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (bits(a[i].X) != bits(b[i].X) || bits(a[i].Y) != bits(b[i].Y) ||
        bits(a[i].R) != bits(b[i].R))
      return false;
  return true;
}

Pose RandomPose(std::mt19937& rng, std::size_t circles) {
  Pose pose;
  for (std::size_t i = 0; i < circles; ++i)
    pose.push_back({RandomF32(rng), RandomF32(rng), RandomF32(rng)});
  return pose;
}

// The circles after each step of the film's playback, as the library plays a loaded file.
std::vector<Pose> Played(const QString& path, std::int64_t steps) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::LoadEngraving(in, engraving, film, path.toStdString());
  std::vector<Pose> played;
  if (film == nullptr) return played;
  engraving::StartPlayback(film.get());
  for (std::int64_t k = 0; k <= steps; ++k) {
    if (k > 0) engraving::PlaybackStep();
    Pose pose;
    for (const engraving::TCircle* c = engraving->FirstCircle(); c != nullptr;
         c = engraving::TEngrave::NextCircle(c))
      pose.push_back({float(c->X), float(c->Y), float(c->R)});
    played.push_back(pose);
  }
  return played;
}

}  // namespace

class KeyFrameTest : public QObject {
  Q_OBJECT

  QTemporaryDir Dir_;
  std::unique_ptr<StudioWindow> Window_;
  QStringList Errors_;

  QString Open(const engraving::EngravingRecords& records, const QString& name) {
    const QString path = Dir_.filePath(name);
    WriteRecords(path, records);
    if (!Window_->OpenEngraving(path)) return {};
    return path;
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

  void twoRecordedKeyFramesPlayFromTheSavedFile() {
    QVERIFY(!Open(KnownShapes(), "still.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const std::string original = FileBytes(document.Records());
    const Pose first = document.ShownPose();
    Window_->Edits()->RecordKeyFrame();
    QVERIFY(document.HasFilm());
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Add key frame"));
    QCOMPARE(Window_->Clock().Step(), std::int64_t(1));
    // Off the mark, the circles moved are a pose the second key frame records.
    Window_->Clock().Seek(5);
    Window_->View()->SetSelectedCircles({1, 2});
    Window_->View()->Nudge(15, -7);
    QCOMPARE(document.Records().Frames.size(), std::size_t(1));
    const Pose second = document.ShownPose();
    QVERIFY(!SameBits(first, second));
    Window_->Edits()->RecordKeyFrame();
    QCOMPARE(document.Records().Frames.size(), std::size_t(2));
    // Only the circles that moved are written.
    QCOMPARE(document.Records().Frames[1].Changes.size(), std::size_t(2));
    const std::vector<std::int64_t> marks = MarkSteps(document.Records());
    QCOMPARE(Window_->Clock().Step(), marks[1]);
    QCOMPARE(Window_->FilmTimeline()->Marks(), (std::vector<qint64>(marks.begin(), marks.end())));
    QVERIFY(SameBits(document.ShownPose(), second));

    const QString saved = Dir_.filePath("walk.enr");
    QVERIFY(Window_->SaveAs(saved));
    const std::vector<Pose> played = Played(saved, marks.back());
    QCOMPARE(std::int64_t(played.size()), marks.back() + 1);
    QVERIFY(SameBits(played[std::size_t(marks[0])], first));
    QVERIFY(SameBits(played[std::size_t(marks[1])], second));
    QVERIFY(SameBits(played[std::size_t(marks[2])], first));
    // In between, the moved circle is on its way.
    const float halfway = played[std::size_t((marks[0] + marks[1]) / 2)][1].X;
    QVERIFY(halfway > first[1].X && halfway < second[1].X);

    while (document.UndoStack().canUndo()) document.UndoStack().undo();
    QVERIFY(FileBytes(document.Records()) == original);
    QVERIFY(!document.HasFilm());
  }

  void replacingAndDeletingKeepTheOtherPoses() {
    QVERIFY(!Open(FilmRecords({3, 5, 9}), "film.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    const std::vector<Pose> poses = FramePoses(document.Records());
    const std::vector<std::int64_t> marks = MarkSteps(document.Records());
    Window_->Clock().Seek(marks[1]);
    Window_->View()->SetSelectedCircles({0});
    Window_->View()->Nudge(0, 30);
    Window_->Edits()->RecordKeyFrame();
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Replace key frame"));
    std::vector<Pose> now = FramePoses(document.Records());
    QCOMPARE(now.size(), std::size_t(3));
    QVERIFY(SameBits(now[0], poses[0]));
    QCOMPARE(now[1][0].Y, poses[1][0].Y + 30);
    QVERIFY(SameBits(now[2], poses[2]));
    // Frame 1 goes; frame 2 keeps its pose though it relied on frame 1's changes.
    QVERIFY(Window_->Edits()->DeleteKeyFrame());
    now = FramePoses(document.Records());
    QCOMPARE(now.size(), std::size_t(2));
    QVERIFY(SameBits(now[0], poses[0]));
    QVERIFY(SameBits(now[1], poses[2]));
    Window_->Clock().Seek(2);
    QVERIFY(!Window_->Edits()->DeleteKeyFrame());  // no key frame at step 2
  }

  void aPoseGoesWithThePlayheadAndComesBackWithUndo() {
    auto document = Document::FromRecords(FilmRecords({3, 5, 9}), "pose");
    document->ShowStep(7);
    const std::string file = FileBytes(document->Records());
    Document::State after = document->CurrentState();
    Document::SetCircle(after, 1, {10, 20, 3}, true);
    QVERIFY(document->Apply("Move circles", after).empty());
    QCOMPARE(document->Shown(1), (Document::CircleValues{10, 20, 3}));
    QVERIFY(FileBytes(document->Records()) == file);  // a pose is not in the file
    document->ShowStep(8);
    QVERIFY(document->CurrentState().Pose.empty());
    QVERIFY(document->Shown(1) != (Document::CircleValues{10, 20, 3}));
    // Redo and undo show the step the edit was made at, with and without the pose.
    document->ShowStep(12);
    document->UndoStack().undo();
    QCOMPARE(document->Step(), std::int64_t(7));
    const Document::CircleValues played = document->Shown(1);
    document->UndoStack().redo();
    QCOMPARE(document->Shown(1), (Document::CircleValues{10, 20, 3}));
    document->UndoStack().undo();
    QCOMPARE(document->Shown(1), played);
    auto reference = Document::FromRecords(FilmRecords({3, 5, 9}), "reference");
    reference->ShowStep(7);
    QCOMPARE(played, reference->Shown(1));
  }

  void draggingAMarkChangesTheSteps() {
    QVERIFY(!Open(FilmRecords({3, 5, 9}), "spaced.enr").isEmpty());
    Document& document = *Window_->CurrentDocument();
    Timeline* timeline = Window_->FilmTimeline();
    timeline->resize(600, timeline->height());
    // first = 3 + 2 and later = 9 + 1: marks at 1, 5, 15, 25.
    QCOMPARE(timeline->Marks(), (std::vector<qint64>{1, 5, 15, 25}));
    const int y = timeline->height() / 2;
    LeftClick(timeline, QPointF(timeline->StepX(15), y));
    QCOMPARE(document.UndoStack().count(), 0);  // a click only moves the playhead
    LeftDrag(timeline, QPointF(timeline->StepX(15), y), QPointF(timeline->StepX(21), y), 6);
    QCOMPARE(document.UndoStack().count(), 1);
    QCOMPARE(document.UndoStack().undoText(), QStringLiteral("Change key frame steps"));
    // The later spacing follows mark 2: within a step of where it was dropped.
    const std::vector<std::int64_t> marks = MarkSteps(document.Records());
    QVERIFY2(std::abs(marks[2] - 21) <= 1, qPrintable(QString::number(marks[2])));
    QCOMPARE(marks[1], std::int64_t(5));
    QCOMPARE(timeline->Marks(), (std::vector<qint64>(marks.begin(), marks.end())));
    // Mark 1 sets the first frame's steps.
    LeftDrag(timeline, QPointF(timeline->StepX(5), y), QPointF(timeline->StepX(9), y), 4);
    QVERIFY(std::abs(MarkSteps(document.Records())[1] - 9) <= 1);
    document.UndoStack().undo();
    document.UndoStack().undo();
    QCOMPARE(timeline->Marks(), (std::vector<qint64>{1, 5, 15, 25}));
  }

  // The reference is the definition: each frame's pose is the circles with every change up to
  // it written over them.
  void recordEditsKeepTheOtherPosesOnRandomRecords() {
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
      const engraving::EngravingRecords records = RandomRecords(seed);
      if (records.Frames.empty() || records.Circles.empty()) continue;
      std::mt19937 rng(seed);
      const std::vector<Pose> poses = FramePoses(records);
      const std::size_t f = rng() % records.Frames.size();
      const QString where = QStringLiteral("seed %1, frame %2").arg(seed).arg(f);

      engraving::EngravingRecords set = records;
      const Pose pose = RandomPose(rng, records.Circles.size());
      SetFramePose(set, f, pose);
      std::vector<Pose> now = FramePoses(set);
      for (std::size_t k = 0; k < poses.size(); ++k)
        QVERIFY2(SameBits(now[k], k == f ? pose : poses[k]), qPrintable(where));

      engraving::EngravingRecords deleted = records;
      DeleteFrame(deleted, f);
      now = FramePoses(deleted);
      std::vector<Pose> expected = poses;
      expected.erase(expected.begin() + std::ptrdiff_t(f));
      QCOMPARE(now.size(), expected.size());
      for (std::size_t k = 0; k < now.size(); ++k)
        QVERIFY2(SameBits(now[k], expected[k]), qPrintable(where));

      engraving::EngravingRecords appended = records;
      AppendFrame(appended, pose, 7);
      QVERIFY(SameBits(FramePoses(appended).back(), pose));
    }
  }

  void curvesOverAFilmKeepTheirMiddleHalfway() {
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
      engraving::EngravingRecords records = RandomRecords(seed);
      if (records.Curves.empty()) continue;
      const std::vector<Pose> poses = FramePoses(records);
      const std::size_t circles = records.Circles.size();
      std::mt19937 rng(seed);
      const std::size_t curve = rng() % records.Curves.size();
      const bool up = rng() % 2 == 0;
      const engraving::CurveRecord moving = records.Curves[curve];
      const std::size_t to = MoveCurve(records, curve, up);
      AddCurveOnTop(records, {std::uint16_t(rng() % circles), std::uint16_t(rng() % circles)},
                    0x123456);
      engraving::ValidateEngravingRecords(records, "moved");
      // The old circles keep their poses; each new circle is a middle halfway between its ends.
      const std::vector<Pose> now = FramePoses(records);
      for (std::size_t k = 0; k < poses.size(); ++k)
        QVERIFY(SameBits(Pose(now[k].begin(), now[k].begin() + std::ptrdiff_t(circles)), poses[k]));
      QCOMPARE(records.Curves[to].Color, moving.Color);
      QCOMPARE(records.Curves[to].Discs.front(), moving.Discs.front());
      QCOMPARE(records.Curves[to].Discs.back(), moving.Discs.back());
      for (const engraving::CurveRecord& c : records.Curves) {
        if (c.Discs.size() != 3 || c.Discs[1] < circles) continue;
        std::vector<Pose> all = now;
        all.insert(all.begin(), records.Circles);
        for (const Pose& p : all) {
          const auto &a = p[c.Discs[0]], &m = p[c.Discs[1]], &b = p[c.Discs[2]];
          // Which NaN a sum of two NaNs gives depends on the order the compiler adds them in.
          auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
          QVERIFY2(same(m.X, (a.X + b.X) / 2) && same(m.Y, (a.Y + b.Y) / 2) &&
                       same(m.R, (a.R + b.R) / 2),
                   qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
      }
    }
  }
};

}  // namespace engraving::testing

QTEST_MAIN(engraving::testing::KeyFrameTest)
#include "KeyFrame_test.moc"
