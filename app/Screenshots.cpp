#include "app/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QThread>
#include <QWindow>

#include <exception>
#include <iostream>

#include "app/Demo.h"

namespace engraving {

namespace {

// How long the window may take to appear and become active.
constexpr int StartTimeoutMs = 5000;
// Pictures of an animated slide's film besides the slide's own, spread evenly over one loop.
constexpr int FramesPerLoop = 6;

template <class Condition>
void WaitUntil(Condition done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

// The timer ticks of a film's first loop: the first segment shows its first key frame too, every
// later one only its end, and after the first segment each takes the last key frame's steps.
int LoopTicks(const TFilm& film) {
  const TFrame* first = film.FirstFrame();
  if (first == nullptr) return 0;
  const TFrame* last = As<TFrame>(film.Frames.Last());
  int segments = 0;
  for (const TFrame* f = first; f != nullptr; f = f->NextFrame()) ++segments;
  return int(first->Steps) + 2 + (segments - 1) * (int(last->Steps) + 1);
}

}  // namespace

int WriteScreenshots(const QString& directory) {
  if (!QDir().mkpath(directory)) {
    std::cerr << "engraving-demo: cannot make the folder " << directory.toStdString() << '\n';
    return 1;
  }
  ReportError = [](const std::string& message) {
    std::cerr << "engraving-demo: " << message << '\n';
  };

  TForm1 form;
  // The pictures must not depend on how fast this machine is: the ticks are made below, at
  // fixed points, and the running timer's own ticks are held back.
  const QSignalBlocker heldTicks(form.Timer1);
  form.show();
  WaitUntil([&] { return form.windowHandle() != nullptr && form.windowHandle()->isExposed(); },
            StartTimeoutMs);
  WaitUntil([&] { return form.Activated(); }, StartTimeoutMs);
  // A platform that never activates windows still gets the text of slide 0.
  if (!form.Activated()) form.FormActivate();

  bool written = true;
  auto save = [&](const QString& name) {
    QApplication::processEvents();
    const QString path = QDir(directory).filePath(name);
    if (!form.grab().save(path, "PNG")) {
      std::cerr << "engraving-demo: cannot write " << path.toStdString() << '\n';
      written = false;
    }
  };

  int ticks = 0;  // of the slide shown
  auto tick = [&] {
    try {
      form.Timer1Timer();
    } catch (const std::exception& error) {
      ReportError(error.what());
    }
    ++ticks;
  };
  for (int slide = 0; slide < SlideCount; ++slide) {
    if (slide > 0) form.Button1->click();
    const QString stem = QStringLiteral("slide-%1").arg(slide, 2, 10, QLatin1Char('0'));
    ticks = 0;
    // An animated slide shows its own film only from its first tick on.
    if (IsAnimatedSlide(slide)) tick();
    save(stem + QStringLiteral(".png"));
    if (!IsAnimatedSlide(slide) || form.CurrentFilm == nullptr) continue;
    // Halfway into each sixth of the loop, so that no picture repeats the slide's own.
    const int loop = LoopTicks(*form.CurrentFilm);
    for (int frame = 0; frame < FramesPerLoop; ++frame) {
      const int step = 1 + (2 * frame + 1) * loop / (2 * FramesPerLoop);
      while (ticks < step) tick();
      save(stem + QStringLiteral("-step-%1.png").arg(step, 3, 10, QLatin1Char('0')));
    }
  }
  return written ? 0 : 1;
}

}  // namespace engraving
