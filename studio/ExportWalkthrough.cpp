// studio-walkthrough: the README's screen capture of the studio's tour (see Walkthrough.h),
// made the same way every time — the tour played headless in a window of a fixed size, the film
// saved, then exported by the studio's own film export as a small animated WebP.
//
// Usage: studio-walkthrough OUT.webp SAVED.enr BULL.enr
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

#include "studio/StudioWindow.h"
#include "studio/Walkthrough.h"

namespace {

// The window's size while the tour is played: the view then fits the bull at about 2.5 pixels
// per model unit, so that the brush and the bones land where the tour means them.
constexpr int Width = 1200, Height = 760;
// The capture's zoom and shading: half the model's size keeps the file small, and a dozen
// layers show the fat curves' shading.
constexpr double CaptureScale = 0.5;
constexpr int CaptureLayers = 12;

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 4) {
    std::cerr << "Usage: studio-walkthrough OUT.webp SAVED.enr BULL.enr\n";
    return 2;
  }
  // Settings of its own, so that the capture does not depend on the user's last session.
  const QTemporaryDir settingsDir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  QApplication::setOrganizationName(QStringLiteral("EngravingWalkthrough"));
  QApplication::setApplicationName(QStringLiteral("Studio"));

  studio::StudioWindow window;
  window.ReportError = [](const QString& message) { std::cerr << qPrintable(message) << "\n"; };
  window.AskToSave = [](const QString&) { return QMessageBox::Discard; };
  window.resize(Width, Height);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  const QString failed = studio::RunWalkthrough(window, args[3], args[2]);
  if (!failed.isEmpty()) {
    std::cerr << "walkthrough: " << qPrintable(failed) << "\n";
    return 1;
  }
  studio::ExportSettings settings =
      studio::SettingsFromView(*window.CurrentDocument(), *window.View(), 50);
  settings.WholeFigure = true;
  settings.Scale = CaptureScale;
  settings.Layers = CaptureLayers;
  settings.Marks = settings.Outline = settings.Axis = false;
  settings.Antialias = true;
  if (!window.Exports()->Export(studio::ExportKind::Film, args[1], *window.CurrentDocument(),
                                *window.View(), settings))
    return 1;
  return 0;
}
