/*
 * Moves a playhead along 0..Length, by hand or by a timer, and reports each change of place. The
 * timer calls Tick, which steps through StepForward, and that ends in Seek, where the range is
 * kept and repeated positions are dropped.
 */
#include "studio/PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// The loop goes on here after Length: the step after the first key frame.
constexpr qint64 LoopRestart = 2;

}  // namespace

PlaybackClock::PlaybackClock(QObject* parent) : QObject(parent) {
  Timer_.setTimerType(Qt::PreciseTimer);
  Timer_.setInterval(IntervalMs());
  connect(&Timer_, &QTimer::timeout, this, &PlaybackClock::Tick);
}

// A tick of 50 ms at speed 4 gives 12.5, rounded to 13 ms.
int PlaybackClock::IntervalMs() const { return std::max(1, int(std::lround(TickMs_ / Speed_))); }

void PlaybackClock::Reset(qint64 length) {
  Pause();
  Length_ = std::max<qint64>(0, length);
  Step_ = 0;
  // Sent even when the playhead was at 0 already, so that listeners draw the new film's start.
  emit stepChanged(Step_);
}

void PlaybackClock::SetLength(qint64 length) {
  Length_ = std::max<qint64>(0, length);
  if (Length_ == 0) Pause();
  Seek(std::min(Step_, Length_));
}

void PlaybackClock::Play() {
  if (Length_ == 0 || Timer_.isActive()) return;
  if (Step_ >= Length_ && !Loop_) Seek(0);
  Timer_.start();
  emit playingChanged(true);
}

void PlaybackClock::Pause() {
  if (!Timer_.isActive()) return;
  Timer_.stop();
  emit playingChanged(false);
}

void PlaybackClock::TogglePlay() { Playing() ? Pause() : Play(); }

void PlaybackClock::StepForward() {
  if (Length_ == 0) return;
  if (Step_ < Length_) {
    Seek(Step_ + 1);
  } else if (Loop_) {
    // With Length 1 this seeks to 1, where the playhead already is.
    Seek(std::min(LoopRestart, Length_));
  }
}

void PlaybackClock::StepBack() {
  if (Step_ > 0) Seek(Step_ - 1);
}

void PlaybackClock::Seek(qint64 step) {
  step = std::clamp<qint64>(step, 0, Length_);
  if (step == Step_) return;
  Step_ = step;
  emit stepChanged(Step_);
}

void PlaybackClock::SetSpeed(double speed) {
  // Written as a negation so that NaN is refused too.
  if (!(speed > 0) || !std::isfinite(speed)) return;
  Speed_ = speed;
  Timer_.setInterval(IntervalMs());
}

void PlaybackClock::SetTickMs(int ms) {
  TickMs_ = std::max(1, ms);
  Timer_.setInterval(IntervalMs());
}

void PlaybackClock::Tick() {
  if (Step_ >= Length_ && !Loop_) {
    Pause();
    return;
  }
  StepForward();
  // Pauses on arrival, not one tick later.
  if (Step_ >= Length_ && !Loop_) Pause();
}

}  // namespace studio
