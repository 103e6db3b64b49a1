// What the studio's tests share: the demo files, small engravings written out here, the real
// `engrave render` run as a user runs it, settings kept in a folder of the test's own, and
// synthetic mouse input.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "lib/InpOutp.h"
#include "tests/support/RandomRecords.h"

namespace engraving::testing {

inline QString DemoPath(const QString& name) { return QStringLiteral(DEMO_DIR "/") + name; }

// Every engraving file of the demonstration.
inline const QStringList DemoEngravings = {"Bull.enr",    "Bull1.enr",  "Bull2.enr",  "Chiken.enr",
                                           "Chiken2.enr", "Demo1.enr",  "Demo2h.enr", "Demo3.enr",
                                           "Film2.enr",   "Giraf1.enr", "Man1.enr",   "Shark.enr",
                                           "SharkTr.enr", "Tree.enr",   "Tree1.enr"};

// Keeps QSettings (recent files, window geometry) out of the user's own while the test runs.
inline void IsolateSettings(const QTemporaryDir& dir) {
  QCoreApplication::setOrganizationName(QStringLiteral("EngravingTests"));
  QCoreApplication::setApplicationName(QStringLiteral("Studio"));
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

inline void WriteRecords(const QString& path, const engraving::EngravingRecords& records) {
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  engraving::WriteEngravingRecords(out, records, path.toStdString());
}

inline engraving::EngravingRecords ReadRecords(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return engraving::ReadEngravingRecords(in, path.toStdString());
}

// A three-disc curve over circles 0..2, a straight one over 3..4, and circle 5 on no curve:
// the known shapes of the hit tests. Model units are pixels at scale 1.
inline engraving::EngravingRecords KnownShapes() {
  engraving::EngravingRecords records;
  records.Circles = {{100, 100, 20}, {200, 160, 12}, {300, 100, 16},
                     {120, 300, 10}, {260, 300, 10}, {400, 220, 6}};
  records.Curves = {{0x0000FF, {3, 4}}, {0x00A000, {0, 1, 2}}};
  return records;
}

// Circle 1 is shared by a straight curve (over 1 and 3) and a bent one (over 0, 1 and 2).
inline engraving::EngravingRecords SharedCircle() {
  engraving::EngravingRecords records;
  records.Circles = {{100, 100, 20}, {200, 160, 12}, {300, 100, 16}, {200, 300, 10}};
  records.Curves = {{0x0000FF, {1, 3}}, {0x00A000, {0, 1, 2}}};
  return records;
}

inline void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                  Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(w, &event);
}

// A left-button drag from `from` to `to` in `moves` equal moves.
inline void LeftDrag(QWidget* w, QPointF from, QPointF to, int moves = 4,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
  for (int k = 1; k <= moves; ++k)
    Mouse(w, QEvent::MouseMove, from + (to - from) * (double(k) / moves), Qt::NoButton,
          Qt::LeftButton, modifiers);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

inline void LeftClick(QWidget* w, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  LeftDrag(w, at, at, 0, modifiers);
}

// A film of key frames with the given step counts over two circles of one curve: each frame
// moves both circles somewhere new, so every step of the loop differs from its neighbours.
inline engraving::EngravingRecords FilmRecords(const std::vector<std::uint16_t>& steps) {
  engraving::EngravingRecords records;
  records.Circles = {{50, 50, 10}, {150, 80, 14}};
  records.Curves = {{0x2040C0, {0, 1}}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const float k = float(i + 1);
    records.Frames.push_back(
        {steps[i], {{0, 50 + 7 * k, 50 + 3 * k, 10 + k}, {1, 150 - 5 * k, 80 + 11 * k, 14 - k}}});
  }
  return records;
}

// `engrave render FILE -o OUT ARGS...`, run as a program; an empty bitmap when it fails.
inline canvas::Bitmap EngraveRender(const QString& file, const QString& output,
                                    const QStringList& args, QString* errors = nullptr) {
  QProcess process;
  process.start(QStringLiteral(ENGRAVE_EXE), QStringList{"render", file, "-o", output} + args);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    if (errors) *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return {};
  }
  return canvas::ToBitmap(canvas::ReadImage(output.toStdString()));
}

// The first pixel (x, y, as "x,y") where two bitmaps differ, or "" when they are equal.
inline QString FirstDifference(const canvas::Bitmap& a, const canvas::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return QStringLiteral("sizes %1x%2 and %3x%4")
        .arg(a.Width())
        .arg(a.Height())
        .arg(b.Width())
        .arg(b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Row(y)[x] != b.Row(y)[x])
        return QStringLiteral("%1,%2: %3 against %4")
            .arg(x)
            .arg(y)
            .arg(a.Row(y)[x], 8, 16)
            .arg(b.Row(y)[x], 8, 16);
  return {};
}

}  // namespace engraving::testing
