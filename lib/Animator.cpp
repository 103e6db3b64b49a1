/*
 * Records the circles of an engraving as key frames and plays them back by writing blended values
 * into those same circles, so the next paint shows the motion. NewKeyFrame makes the snapshot that
 * SetKeyFrameInfo labels and AddKeyFrame moves into the film. StartPlayback then selects the first
 * segment, and each PlaybackStep writes one position and moves on to the next segment when the
 * current one is done.
 */
#include "lib/Animator.h"

namespace engraving {

thread_local TFrame* LastKeyFrame = nullptr;
thread_local TFrame* FromFrame = nullptr;
thread_local TFrame* ToFrame = nullptr;
thread_local std::int32_t SegmentSteps = 0;
thread_local std::int32_t StepIndex = 0;

namespace {

// With both frames null, PlaybackStep returns at once; LastKeyFrame is left alone.
void StopPlayback() {
  FromFrame = nullptr;
  ToFrame = nullptr;
  SegmentSteps = 0;
  StepIndex = 0;
}

}  // namespace

TWanderer::TWanderer(TCircle* circle) : Circle(circle), X(circle->X), Y(circle->Y), R(circle->R) {}

TFrame::TFrame(TEngrave* engraving) {
  for (TCircle* c = engraving->FirstCircle(); c != nullptr; c = TEngrave::NextCircle(c))
    (new TWanderer(c))->Precede(&Wanderers);
}

TFrame::~TFrame() {
  while (!Wanderers.Empty()) {
    TWanderer* w = FirstWanderer();
    w->Out();
    delete w;
  }
  if (LastKeyFrame == this) LastKeyFrame = nullptr;
  // A segment is meaningless without both of its ends.
  if (FromFrame == this || ToFrame == this) StopPlayback();
}

void TFrame::Capture() {
  for (TWanderer* w = FirstWanderer(); w != nullptr; w = w->NextWanderer()) {
    w->X = w->Circle->X;
    w->Y = w->Circle->Y;
    w->R = w->Circle->R;
  }
}

TFilm::TFilm(TEngrave* engraving) : Engraving(engraving) {}

TFilm::~TFilm() {
  while (!Frames.Empty()) {
    TFrame* f = FirstFrame();
    f->Out();
    delete f;
  }
}

void TFilm::SetInitialFrame() { InitialFrame = std::make_unique<TFrame>(Engraving); }

void TFilm::NewKeyFrame() {
  PendingFrame_ = std::make_unique<TFrame>(Engraving);
  // Set only after the assignment above, which destroys a pending frame never added, and that
  // frame's destructor clears LastKeyFrame.
  LastKeyFrame = PendingFrame_.get();
}

void TFilm::AddKeyFrame() {
  if (LastKeyFrame == nullptr) return;
  // The circles may have moved since NewKeyFrame took its snapshot.
  LastKeyFrame->Capture();
  LastKeyFrame->Precede(&Frames);
  // Frames deletes the frame from now on, so the pointer must let go of it.
  if (PendingFrame_.get() == LastKeyFrame) PendingFrame_.release();
}

void SetKeyFrameInfo(const std::string& name, std::int32_t steps) {
  if (LastKeyFrame == nullptr) return;
  LastKeyFrame->Name = name;
  LastKeyFrame->Steps = steps;
}

void StartPlayback(TFilm* film) {
  if (film == nullptr || film->Frames.Empty() || LastKeyFrame == nullptr) {
    StopPlayback();
    return;
  }
  FromFrame = film->FirstFrame();
  // Circles that a segment's two frames don't pair keep the values set here until a segment moves
  // them.
  for (TWanderer* w = LastKeyFrame->FirstWanderer(); w != nullptr; w = w->NextWanderer()) {
    w->Circle->X = w->X;
    w->Circle->Y = w->Y;
    w->Circle->R = w->R;
  }
  ToFrame = As<TFrame>(FromFrame->CyclicSuc());
  // With Steps 3 this is 4, so t runs 0, 0.25, 0.5, 0.75, 1.
  SegmentSteps = FromFrame->Steps + 1;
  StepIndex = 0;
}

void PlaybackStep() {
  if (LastKeyFrame == nullptr || FromFrame == nullptr || ToFrame == nullptr) return;
  // Steps come from a u16 field, so SegmentSteps is at least 1; guard the division anyway.
  const double t = SegmentSteps > 0 ? double(StepIndex) / double(SegmentSteps) : 1.0;
  TWanderer* a = FromFrame->FirstWanderer();
  TWanderer* b = ToFrame->FirstWanderer();
  for (; a != nullptr && b != nullptr; a = a->NextWanderer(), b = b->NextWanderer()) {
    // Pairs are matched by position in the lists, so blend only when both describe the same
    // circle.
    if (a->Circle != b->Circle) continue;
    a->Circle->X = (1 - t) * a->X + t * b->X;
    a->Circle->Y = (1 - t) * a->Y + t * b->Y;
    a->Circle->R = (1 - t) * a->R + t * b->R;
  }
  ++StepIndex;
  // The step at StepIndex equal to SegmentSteps still runs, landing exactly on ToFrame.
  if (StepIndex > SegmentSteps) {
    FromFrame = ToFrame;
    ToFrame = As<TFrame>(FromFrame->CyclicSuc());
    SegmentSteps = LastKeyFrame->Steps + 1;
    // Step 0 would repeat the position just written at t = 1.
    StepIndex = 1;
  }
}

}  // namespace engraving
