// PlaybackClock: where a film's playhead stands on its timeline of steps, and the timer that
// moves it while the film plays.
#pragma once

#include <QObject>
#include <QTimer>

namespace studio {

// The playhead runs over 0..Length. Playing moves it one step per tick (the tick divided by the
// speed); at the end it pauses, or with loop on goes on at step 2, the step after the loop's
// first key frame, which Length shows already.
class PlaybackClock : public QObject {
  Q_OBJECT

 public:
  // The demonstration's animation timer ticks every 50 ms.
  static constexpr int DefaultTickMs = 50;

  explicit PlaybackClock(QObject* parent = nullptr);

  qint64 Step() const { return Step_; }
  qint64 Length() const { return Length_; }
  bool Playing() const { return Timer_.isActive(); }
  bool Loop() const { return Loop_; }
  double Speed() const { return Speed_; }
  int TickMs() const { return TickMs_; }
  // The timer's interval for the tick and speed, at least 1 ms.
  int IntervalMs() const;

  // A new timeline: paused, the playhead at 0. Length 0 means there is no film.
  void Reset(qint64 length);
  // The film was edited: a new length, the playhead kept where it is (within it), the clock
  // playing on if it played.
  void SetLength(qint64 length);
  void Play();
  void Pause();
  void TogglePlay();
  void StepForward();
  void StepBack();
  void Seek(qint64 step);
  void SetLoop(bool loop) { Loop_ = loop; }
  void SetSpeed(double speed);
  void SetTickMs(int ms);

 signals:
  void stepChanged(qint64 step);
  void playingChanged(bool playing);

 private:
  void Tick();

  QTimer Timer_;
  qint64 Step_ = 0;
  qint64 Length_ = 0;
  bool Loop_ = true;
  double Speed_ = 1.0;
  int TickMs_ = DefaultTickMs;
};

}  // namespace studio
