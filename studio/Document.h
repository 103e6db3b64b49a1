// Document: one engraving open in the studio — the model, its film if the file has key frames,
// and where the film stands.
//
// The film is shown step by step as `engrave render --steps K` plays it: step 0 is the film
// started and not yet stepped (the circles hold the last key frame), step K the picture after K
// steps of playback. Playback's state is shared by the whole program; a document that finds it
// moved by someone else (another file loaded meanwhile) positions it again before stepping.
#pragma once

#include <QRectF>

#include <cstdint>
#include <functional>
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
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& Name() const { return Name_; }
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
  // Puts the film's picture of step `step` (0 or more, also past Length) into the circles.
  void ShowStep(std::int64_t step);
  // Runs `paint` with the circles holding the key frame's values, then gives them back theirs.
  void WithFrame(std::size_t frame, const std::function<void()>& paint);

 private:
  Document(std::unique_ptr<engraving::TEngrave> engraving, std::unique_ptr<engraving::TFilm> film,
           std::string name);
  bool OwnsPlayback() const;
  // Leaves playback in the state it has after `step` steps from StartPlayback, minus the last.
  void PositionBefore(std::int64_t step);

  std::string Name_;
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
