// Document: one engraving open in the studio — its records, the model built from them for
// painting, its film if it has key frames, where the film stands, and the edits made to it.
//
// The records are what the file holds; every edit is a new State pushed on the document's undo
// stack, and the model is built again from the records after it (only the circles' values are
// written again when nothing else changed, so that a drag repaints at once). With a film, the
// circles the user moves are a pose at the film's step that the file does not hold until a key
// frame records it; moving the playhead drops that pose.
//
// The film is shown step by step as `engrave render --steps K` plays it: step 0 is the film
// started and not yet stepped (the circles hold the last key frame), step K the picture after K
// steps of playback. Playback's state is shared by the whole program; a document that finds it
// moved by someone else (another file loaded meanwhile) positions it again before stepping.
#pragma once

#include <QRectF>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/Animator.h"
#include "lib/Basis.h"
#include "lib/InpOutp.h"

namespace studio {

class Document {
 public:
  // A key frame and the step at which the film shows it exactly.
  struct KeyFrameMark {
    std::int64_t Step;
    std::size_t Frame;  // index into Frames()
  };

  // Reads an engraving file. Throws the loader's EngravingFileError, or a std::runtime_error
  // naming the file when it cannot be opened; nothing of the program changes then, except that
  // a playing film is positioned again at its next step.
  static std::unique_ptr<Document> Load(const std::string& path);
  // The engraving built from records in memory (a converted picture); throws as the loader does.
  static std::unique_ptr<Document> FromRecords(const engraving::EngravingRecords& records,
                                               const std::string& name);
  ~Document();

  // A circle's centre and radius as the model holds them.
  struct CircleValues {
    double X = 0, Y = 0, R = 0;
    friend bool operator==(const CircleValues&, const CircleValues&) = default;
  };
  // Everything an edit changes or undo gives back.
  struct State {
    engraving::EngravingRecords Records;
    std::int64_t Step = 0;
    // With a film: the circles moved at Step and not yet recorded, by pool index.
    std::map<int, CircleValues> Pose;
  };
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& Name() const { return Name_; }
  // The file the document was read from or last saved to; empty for a converted picture.
  const std::string& FilePath() const { return FilePath_; }
  // Writes the records to `path` through a temporary file renamed into place, and makes the
  // document that file's, its edits saved. Throws a std::runtime_error naming the file.
  void Save(const std::string& path);

  // ---- Editing ----
  const engraving::EngravingRecords& Records() const { return Records_; }
  State CurrentState() const;
  // Makes `state` the document's; its records must be valid (Apply checks them).
  void Restore(const State& state);
  // Pushes an edit named `name` that makes `after` the document's state. Records beyond the
  // format (counts above MaxRecordCount) are refused: the document stays as it is and the reason
  // is returned; an accepted edit returns "". Edits with the same nonzero `mergeKey` pushed one
  // after another are one step of undo (a drag).
  std::string Apply(const QString& name, State after, std::uint64_t mergeKey = 0);
  // One edit that puts whole new records in place (a transform of the figure, an imported key
  // frame): the pose is dropped and the step kept within the new film.
  std::string ReplaceRecords(const QString& name, engraving::EngravingRecords records);
  QUndoStack& UndoStack() { return *UndoStack_; }
  // Grows when the model is built again (curves, circles or key frames changed), so that a
  // window knows when its lists are out of date.
  std::uint64_t Revision() const { return Revision_; }
  // The circle's values as shown, and as an edit sets them: into the pose with a film, into the
  // circle records without.
  CircleValues Shown(int circle) const;
  static void SetCircle(State& state, int circle, CircleValues values, bool film);
  // The shown values of every circle, as the file stores them.
  std::vector<engraving::CircleRecord> ShownPose() const;
  // The key frame shown exactly at `step`, or -1.
  int FrameAtStep(std::int64_t step) const;
  engraving::TEngrave& Engraving() { return *Engraving_; }
  const engraving::TEngrave& Engraving() const { return *Engraving_; }
  // In pool order and paint order.
  const std::vector<engraving::TCircle*>& Circles() const { return Circles_; }
  const std::vector<engraving::TFatCurve*>& Curves() const { return Curves_; }
  // The index in Circles() of a pool circle; -1 for a circle of another engraving.
  int IndexOf(const engraving::TCircle* circle) const;
  // The box of every curve's control discs at their current values, in model units; empty when
  // no curve has a finite disc.
  QRectF Bounds() const;

  // ---- Film ----
  bool HasFilm() const { return Film_ != nullptr; }
  const std::vector<engraving::TFrame*>& Frames() const { return Frames_; }
  // One mark per key frame in film order, then the first key frame again where the loop closes.
  const std::vector<KeyFrameMark>& Marks() const { return Marks_; }
  // The step at which the first key frame shows again: the film's timeline runs from 0 to here.
  std::int64_t Length() const { return Length_; }
  std::int64_t Step() const { return Step_; }
  // Puts the film's picture of step `step` (0 or more, also past Length) into the circles; at
  // another step than the one shown this drops the pose.
  void ShowStep(std::int64_t step);
  // Runs `paint` with the circles holding the key frame's values, then gives them back theirs.
  void WithFrame(std::size_t frame, const std::function<void()>& paint);

 private:
  Document(engraving::EngravingRecords records, std::string name);
  // Builds the model, the film and the marks from the records.
  void Rebuild();
  // Puts the film's picture of `step` into the circles whatever step is shown now.
  void ShowStepNow(std::int64_t step);
  void ApplyPose();
  bool OwnsPlayback() const;
  // Leaves playback in the state it has after `step` steps from StartPlayback, minus the last.
  void PositionBefore(std::int64_t step);

  std::string Name_;
  std::string FilePath_;
  engraving::EngravingRecords Records_;
  std::map<int, CircleValues> Pose_;
  std::unique_ptr<QUndoStack> UndoStack_;
  std::uint64_t Revision_ = 0;
  std::unique_ptr<engraving::TEngrave> Engraving_;
  std::unique_ptr<engraving::TFilm> Film_;
  std::vector<engraving::TCircle*> Circles_;
  std::vector<engraving::TFatCurve*> Curves_;
  std::unordered_map<const engraving::TCircle*, int> CircleIndex_;
  std::vector<engraving::TFrame*> Frames_;
  std::vector<KeyFrameMark> Marks_;
  std::int64_t Length_ = 0;
  std::int64_t Step_ = 0;
};

}  // namespace studio
