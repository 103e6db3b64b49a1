/*
 * Keeps a paintable model, the film's playhead and the undo stack in step with the engraving's
 * records. An edit goes through Apply, which validates it and pushes a command holding the states
 * before and after; redo and undo both end in Restore. Restore writes circle values into the live
 * model or has Rebuild make a new one, then returns the film to the state's step and lays the pose
 * over it. Film steps use playback state shared by the program, so PlaybackOwner tells ShowStepNow
 * whether it may simply advance or must position playback first.
 */
#include "studio/Document.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <QSaveFile>
#include <QUndoCommand>

#include "studio/CircleSnapshot.h"
#include "studio/RecordEdits.h"

namespace studio {

namespace {

// The document whose film playback's shared state was last positioned for.
const Document* PlaybackOwner = nullptr;

// Circle values are left out on purpose of the comparison: curves that differ only in where their
// circles lie count as the same, and Restore can keep the model.
bool SameCurves(const engraving::EngravingRecords& a, const engraving::EngravingRecords& b) {
  if (a.Curves.size() != b.Curves.size()) return false;
  for (std::size_t i = 0; i < a.Curves.size(); ++i)
    if (a.Curves[i].Color != b.Curves[i].Color || a.Curves[i].Discs != b.Curves[i].Discs)
      return false;
  return true;
}

// Bit for bit: a NaN stays the same NaN, and -0 differs from 0 in the file.
bool SameCircle(const engraving::CircleRecord& a, const engraving::CircleRecord& b) {
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return bits(a.X) == bits(b.X) && bits(a.Y) == bits(b.Y) && bits(a.R) == bits(b.R);
}

bool SameFrames(const engraving::EngravingRecords& a, const engraving::EngravingRecords& b) {
  if (a.Frames.size() != b.Frames.size()) return false;
  for (std::size_t f = 0; f < a.Frames.size(); ++f) {
    const auto &x = a.Frames[f], &y = b.Frames[f];
    if (x.Steps != y.Steps || x.Changes.size() != y.Changes.size()) return false;
    for (std::size_t k = 0; k < x.Changes.size(); ++k)
      if (x.Changes[k].Circle != y.Changes[k].Circle ||
          !SameCircle({x.Changes[k].X, x.Changes[k].Y, x.Changes[k].R},
                      {y.Changes[k].X, y.Changes[k].Y, y.Changes[k].R}))
        return false;
  }
  return true;
}

bool SameCircles(const engraving::EngravingRecords& a, const engraving::EngravingRecords& b) {
  // The form with both ends makes pools of different size unequal instead of reading past the
  // shorter one.
  return std::equal(a.Circles.begin(), a.Circles.end(), b.Circles.begin(), b.Circles.end(),
                    SameCircle);
}

// One edit: the document's state before and after it. Consecutive edits of one drag share a
// merge key and become one command, the first one's "before" and the last one's "after".
class EditCommand : public QUndoCommand {
 public:
  // Any id other than -1 lets Qt offer the merge; the key decides it.
  static constexpr int MergeId = 1;

  EditCommand(Document& document, const QString& name, Document::State before,
              Document::State after, std::uint64_t mergeKey)
      : QUndoCommand(name),
        Document_(document),
        Before_(std::move(before)),
        After_(std::move(after)),
        MergeKey_(mergeKey) {}

  void undo() override { Document_.Restore(Before_); }
  // QUndoStack::push calls redo at once, so this also carries out a new edit.
  void redo() override { Document_.Restore(After_); }
  // Qt never offers a command with id -1 for merging, so edits without a key stay separate steps.
  int id() const override { return MergeKey_ == 0 ? -1 : MergeId; }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* edit = dynamic_cast<const EditCommand*>(other);
    if (edit == nullptr || edit->MergeKey_ != MergeKey_) return false;
    // Before_ is kept: a drag taking X from 10 to 11 and then 12 becomes one command from 10 to
    // 12.
    After_ = edit->After_;
    return true;
  }

 private:
  Document& Document_;
  Document::State Before_, After_;
  std::uint64_t MergeKey_;
};

}  // namespace

std::unique_ptr<Document> Document::Load(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw std::runtime_error(path + ": cannot be opened for reading");
  // The constructor is private, so std::make_unique cannot be used.
  auto document =
      std::unique_ptr<Document>(new Document(engraving::ReadEngravingRecords(stream, path), path));
  document->FilePath_ = path;
  return document;
}

std::unique_ptr<Document> Document::FromRecords(const engraving::EngravingRecords& records,
                                                const std::string& name) {
  return std::unique_ptr<Document>(new Document(records, name));
}

Document::Document(engraving::EngravingRecords records, std::string name)
    : Name_(std::move(name)), Records_(std::move(records)), UndoStack_(new QUndoStack) {
  Rebuild();
  // Step_ is already 0 here, but playback has not been started for this film, so ShowStep would
  // return without doing anything.
  if (Film_ != nullptr) ShowStepNow(0);
}

void Document::Rebuild() {
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  // Building into locals means that a throw leaves the present model and its lists whole.
  engraving::BuildEngraving(Records_, engraving, film, Name_);
  // The old film's frames go, and a new one might reuse their addresses.
  if (PlaybackOwner == this) PlaybackOwner = nullptr;
  Circles_.clear();
  Curves_.clear();
  CircleIndex_.clear();
  Frames_.clear();
  Marks_.clear();
  Length_ = 0;
  // The film goes before the engraving, because its frames point at the engraving's circles.
  Film_.reset();
  Engraving_ = std::move(engraving);
  Film_ = std::move(film);
  // Only a rebuild raises this; pointers taken from Circles, Curves or Frames before it are dead
  // afterwards.
  ++Revision_;
  for (engraving::TCircle* c = Engraving_->FirstCircle(); c != nullptr;
       c = engraving::TEngrave::NextCircle(c)) {
    CircleIndex_.emplace(c, int(Circles_.size()));
    Circles_.push_back(c);
  }
  for (engraving::TFatCurve* c = Engraving_->FirstCurve(); c != nullptr; c = c->NextCurve())
    Curves_.push_back(c);
  if (Film_ == nullptr) return;
  for (engraving::TFrame* f = Film_->FirstFrame(); f != nullptr; f = f->NextFrame())
    Frames_.push_back(f);
  // Dropping a film without frames lets the rest of the class call front and back on Frames_
  // whenever Film_ is set.
  if (Frames_.empty()) {
    Film_.reset();
    return;
  }
  // The first segment shows t = 0 .. 1 over the first frame's steps + 2; every later one
  // t = 1/S .. 1 over S = the last frame's steps + 1.
  const std::int64_t first = std::int64_t(Frames_.front()->Steps) + 2;
  const std::int64_t later = std::int64_t(Frames_.back()->Steps) + 1;
  // With three frames, 8 steps in the first and 4 in the last, first is 10 and later is 5: the
  // marks fall at steps 1, 10 and 15, and the loop closes at 20.
  Marks_.push_back({1, 0});
  for (std::size_t j = 1; j < Frames_.size(); ++j)
    Marks_.push_back({first + std::int64_t(j - 1) * later, j});
  Length_ = first + std::int64_t(Frames_.size() - 1) * later;
  Marks_.push_back({Length_, 0});
}

Document::~Document() {
  // The commands refer to the document: they go first, telling no one (a stack being destroyed
  // reports that it was cleared).
  QObject::disconnect(UndoStack_.get(), nullptr, nullptr, nullptr);
  UndoStack_.reset();
  if (PlaybackOwner == this) PlaybackOwner = nullptr;
}

void Document::Save(const std::string& path) {
  std::ostringstream bytes;
  // The records are written to memory first, so an exception here leaves the file on disk
  // untouched.
  engraving::WriteEngravingRecords(bytes, Records_, path);
  const std::string text = bytes.str();
  QSaveFile file(QString::fromStdString(path));  // written beside, renamed into place when whole
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
    throw std::runtime_error(path + ": " + file.errorString().toStdString());
  // Reached only once the file is in place; a failed save keeps the old name and the unsaved
  // state.
  FilePath_ = Name_ = path;
  UndoStack_->setClean();
}

Document::State Document::CurrentState() const { return {Records_, Step_, Pose_}; }

void Document::Restore(const State& state) {
  const bool sameCurves = SameCurves(Records_, state.Records);
  const bool sameFrames = SameFrames(Records_, state.Records);
  // Without key frames and with equal curves and pool size, only circle values can differ, so they
  // are written into the live circles and every pointer and the revision stay as they are.
  if (sameCurves && sameFrames && state.Records.Frames.empty() &&
      state.Records.Circles.size() == Records_.Circles.size()) {
    Records_.Circles = state.Records.Circles;
    for (std::size_t i = 0; i < Circles_.size(); ++i) {
      Circles_[i]->X = Records_.Circles[i].X;
      Circles_[i]->Y = Records_.Circles[i].Y;
      Circles_[i]->R = Records_.Circles[i].R;
    }
  } else if (!sameCurves || !sameFrames || !SameCircles(Records_, state.Records)) {
    Records_ = state.Records;
    Rebuild();
  }
  Pose_ = state.Pose;
  // Reset for a document without a film; with one, ShowStepNow sets it again.
  Step_ = 0;
  if (Film_ == nullptr) return;
  // Positioned afresh: the step shown now may lie anywhere.
  if (PlaybackOwner == this) PlaybackOwner = nullptr;
  ShowStepNow(state.Step);
  // The pose comes last, since showing the step overwrites the circles.
  ApplyPose();
}

std::string Document::Apply(const QString& name, State after, std::uint64_t mergeKey) {
  try {
    engraving::ValidateEngravingRecords(after.Records, Name_);
  } catch (const engraving::EngravingFileError& e) {
    return e.what();
  }
  // A pose belongs to a film step, so it has no meaning once the key frames are gone.
  if (after.Records.Frames.empty()) after.Pose.clear();
  // The state before is copied here, ahead of the redo that push triggers.
  UndoStack_->push(new EditCommand(*this, name, CurrentState(), std::move(after), mergeKey));
  return {};
}

std::string Document::ReplaceRecords(const QString& name, engraving::EngravingRecords records) {
  // The marks are read before the records are moved away. At step 40, a new film whose last mark
  // is 20 is shown at 20, and records without marks at 0.
  const std::vector<std::int64_t> marks = MarkSteps(records);
  State after{
      std::move(records), std::min<std::int64_t>(Step_, marks.empty() ? 0 : marks.back()), {}};
  return Apply(name, std::move(after));
}

Document::CircleValues Document::Shown(int circle) const {
  // An index out of range throws, a negative one included, since it converts to a huge unsigned
  // value.
  const engraving::TCircle* c = Circles_.at(std::size_t(circle));
  return {c->X, c->Y, c->R};
}

void Document::SetCircle(State& state, int circle, CircleValues values, bool film) {
  // The pose keeps full doubles; the records hold floats, so a value is rounded on its way there.
  if (film) {
    state.Pose[circle] = values;
    return;
  }
  state.Records.Circles.at(std::size_t(circle)) = {float(values.X), float(values.Y),
                                                   float(values.R)};
}

std::vector<engraving::CircleRecord> Document::ShownPose() const {
  std::vector<engraving::CircleRecord> pose;
  pose.reserve(Circles_.size());
  for (const engraving::TCircle* c : Circles_)
    pose.push_back({float(c->X), float(c->Y), float(c->R)});
  return pose;
}

int Document::FrameAtStep(std::int64_t step) const {
  // The first frame has two marks, at step 1 and at Length; steps between marks or past Length
  // give -1.
  for (const KeyFrameMark& mark : Marks_)
    if (mark.Step == step) return int(mark.Frame);
  return -1;
}

void Document::ApplyPose() {
  for (const auto& [index, values] : Pose_) {
    if (index < 0 || std::size_t(index) >= Circles_.size()) continue;
    Circles_[std::size_t(index)]->X = values.X;
    Circles_[std::size_t(index)]->Y = values.Y;
    Circles_[std::size_t(index)]->R = values.R;
  }
}

int Document::IndexOf(const engraving::TCircle* circle) const {
  const auto at = CircleIndex_.find(circle);
  return at == CircleIndex_.end() ? -1 : at->second;
}

QRectF Document::Bounds() const {
  double left = std::numeric_limits<double>::infinity(), bottom = left;
  double right = -left, top = -left;
  for (const engraving::TFatCurve* curve : Curves_)
    for (const engraving::TDisc* d = curve->FirstDisc(); d != nullptr; d = d->NextDisc()) {
      // A negative radius still covers its absolute size, and a disc with a NaN or infinite value
      // is skipped so that it cannot spoil the box.
      const double r = std::abs(d->GetR());
      if (!std::isfinite(d->GetX() + d->GetY() + r)) continue;
      left = std::min(left, d->GetX() - r);
      right = std::max(right, d->GetX() + r);
      bottom = std::min(bottom, d->GetY() - r);
      top = std::max(top, d->GetY() + r);
    }
  // With no finite disc, left is still plus infinity and right minus infinity, so the test fails
  // and the box is empty.
  if (!(left <= right)) return {};
  return QRectF(left, bottom, right - left, top - bottom);
}

bool Document::OwnsPlayback() const {
  // The owner alone is not enough: other code can move the shared state without touching
  // PlaybackOwner, and a different last key frame gives that away.
  return PlaybackOwner == this && engraving::LastKeyFrame == Frames_.back();
}

void Document::PositionBefore(std::int64_t step) {
  engraving::LastKeyFrame = Frames_.back();
  engraving::StartPlayback(Film_.get());
  PlaybackOwner = this;
  const std::int64_t first = std::int64_t(Frames_.front()->Steps) + 2;
  // In the first segment the index runs one behind the step, from 0 at step 1; the coming
  // PlaybackStep shows the picture.
  if (step <= first) {
    engraving::StepIndex = std::int32_t(step - 1);
    return;
  }
  // Steps after the first segment, counted from 0, fall into segments of `later` steps each,
  // numbered 1 .. later; segment s runs from frame s + 1 to frame s + 2, cyclically.
  const std::int64_t later = std::int64_t(Frames_.back()->Steps) + 1;
  // With three frames, first 10 and later 5, step 13 gives after 2: from frame 1 to frame 2 at
  // index 3. Step 16 gives after 5: from frame 2 back to frame 0 at index 1.
  const std::int64_t after = step - first - 1;
  const std::size_t from = std::size_t((after / later + 1) % std::int64_t(Frames_.size()));
  engraving::FromFrame = Frames_[from];
  engraving::ToFrame = Frames_[(from + 1) % Frames_.size()];
  engraving::SegmentSteps = std::int32_t(later);
  engraving::StepIndex = std::int32_t(after % later + 1);
}

void Document::ShowStep(std::int64_t step) {
  if (Film_ == nullptr) return;
  step = std::max<std::int64_t>(0, step);
  // Asking for the step already shown keeps the pose; any other step drops it.
  if (step == Step_) return;
  Pose_.clear();
  ShowStepNow(step);
}

void Document::ShowStepNow(std::int64_t step) {
  // Plain playing takes this cheap path, one step on from the last; a jump, or playback moved by
  // someone else, is positioned anew below.
  if (step == Step_ + 1 && OwnsPlayback()) {
    engraving::PlaybackStep();
  } else if (step == 0) {
    engraving::LastKeyFrame = Frames_.back();
    engraving::StartPlayback(Film_.get());
    PlaybackOwner = this;
  } else {
    PositionBefore(step);
    engraving::PlaybackStep();
  }
  Step_ = step;
}

void Document::WithFrame(std::size_t frame, const std::function<void()>& paint) {
  const CircleSnapshot now(*Engraving_);
  // Only circles with an entry in the frame are changed; the others keep their present values
  // while painting.
  for (const engraving::TWanderer* w = Frames_.at(frame)->FirstWanderer(); w != nullptr;
       w = w->NextWanderer()) {
    w->Circle->X = w->X;
    w->Circle->Y = w->Y;
    w->Circle->R = w->R;
  }
  // Restoring in a destructor gives the circles back even when paint throws.
  struct RestoreAtEnd {
    const CircleSnapshot& Snapshot;
    ~RestoreAtEnd() { Snapshot.Restore(); }
  } restore{now};
  paint();
}

}  // namespace studio
