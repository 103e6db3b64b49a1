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
// Timer ticks between two frames of an animated slide; odd, so that a film whose segments take
// an even number of steps is not caught at the same key frame every time.
constexpr int TicksPerFrame = 7;
constexpr int FramesPerSlide = 3;

template <class Condition>
void WaitUntil(Condition done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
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

  for (int slide = 0; slide < SlideCount; ++slide) {
    if (slide > 0) form.Button1->click();
    const QString stem = QStringLiteral("slide-%1").arg(slide, 2, 10, QLatin1Char('0'));
    save(stem + QStringLiteral(".png"));
    if (!IsAnimatedSlide(slide)) continue;
    for (int frame = 1; frame <= FramesPerSlide; ++frame) {
      for (int tick = 0; tick < TicksPerFrame; ++tick) {
        try {
          form.Timer1Timer();
        } catch (const std::exception& error) {
          ReportError(error.what());
        }
      }
      save(stem + QStringLiteral("-frame-%1.png").arg(frame));
    }
  }
  return written ? 0 : 1;
}

}  // namespace engraving
