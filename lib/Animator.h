// Animator: films of key frames over an engraving's circles, and their interpolating playback.
//
// A key frame (TFrame) is a snapshot of every circle of the pool, one wanderer per circle in
// pool order. A film owns its frames and refers to its engraving, which must outlive it.
// Playback writes interpolated centres and radii into the circles; it owns nothing.
// Destroying a frame clears every module reference to it (LastKeyFrame, the playback's frames),
// so playback after its film is gone does nothing instead of reading freed memory.
// LastKeyFrame and the playback state are per thread: each thread has its own, so threads load
// and play different copies of a film at once; a film is built, played and destroyed on one
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lib/Basis.h"
#include "lib/SIMSET.h"

namespace engraving {

// One circle's state in one frame.
class TWanderer final : public Link {
 public:
  explicit TWanderer(TCircle* circle);

  TWanderer* NextWanderer() const { return As<TWanderer>(Suc()); }

  TCircle* Circle;  // not owned
  double X, Y, R;
};

class TFrame final : public Link {
 public:
  // A snapshot of the engraving's circles, in pool order.
  explicit TFrame(TEngrave* engraving);
  ~TFrame() override;

  // Copies each wanderer's circle into the wanderer.
  void Capture();
  TWanderer* FirstWanderer() const { return As<TWanderer>(Wanderers.First()); }
  TFrame* NextFrame() const { return As<TFrame>(Suc()); }

  std::string Name;
  Head Wanderers;
  std::int32_t Steps = 0;  // in-between steps recorded with the key frame
};

class TFilm {
 public:
  explicit TFilm(TEngrave* engraving);
  TFilm(const TFilm&) = delete;
  TFilm& operator=(const TFilm&) = delete;
  virtual ~TFilm();

  void SetInitialFrame();
  // LastKeyFrame becomes a new snapshot, held by the film but not yet one of its Frames.
  void NewKeyFrame();
  // Captures LastKeyFrame again and appends it to Frames.
  void AddKeyFrame();
  TFrame* FirstFrame() const { return As<TFrame>(Frames.First()); }

  TEngrave* Engraving;                   // not owned
  std::unique_ptr<TFrame> InitialFrame;  // the circles before the first key frame; not in Frames
  Head Frames;

 private:
  std::unique_ptr<TFrame> PendingFrame_;  // made by NewKeyFrame, handed to Frames by AddKeyFrame
};

// The frame most recently made by NewKeyFrame; nil at start and once its frame is destroyed.
extern thread_local TFrame* LastKeyFrame;

// Names LastKeyFrame and sets its step count; does nothing when there is no LastKeyFrame.
void SetKeyFrameInfo(const std::string& name, std::int32_t steps);

// Playback state; one playback at a time in each thread.
extern thread_local TFrame* FromFrame;          // key frame where the current segment starts
extern thread_local TFrame* ToFrame;            // key frame where it ends
extern thread_local std::int32_t SegmentSteps;  // the step's parameter is StepIndex / SegmentSteps
extern thread_local std::int32_t StepIndex;     // the step the next PlaybackStep performs

// Positions the playback at the start of the film's first segment; with no film (or a film
// without frames, or none loaded) it stops any playback.
void StartPlayback(TFilm* film);
// Writes the current step's interpolated values into the circles and advances.
void PlaybackStep();

}  // namespace engraving
