// studio-screenshot: the README's picture of the studio, made the same way every time — the
// window at a fixed size, headless, with a demo film paused on onion skin, anti-aliased.
//
// Usage (from the folder that holds the film, so that the window names the file and not this
// machine's path to it): studio-screenshot OUT.png [FILM.enr [STEP [LAYERS]]]
#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

#include "studio/StudioWindow.h"

namespace {

// The window's size in the README: wide enough for the view, the panel and the film bar.
constexpr int Width = 1200, Height = 760;
// Film2 (the walking dog) between two key frames, so that both onion tints show.
constexpr const char* DefaultFilm = "Film2.enr";
constexpr int DefaultStep = 14;
constexpr int DefaultLayers = 12;

QAction* ActionNamed(QWidget& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 2) {
    std::cerr << "Usage: studio-screenshot OUT.png [FILM.enr [STEP [LAYERS]]]\n";
    return 2;
  }
  // Settings of its own, so that the picture does not depend on the user's last session.
  const QTemporaryDir settingsDir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  QApplication::setOrganizationName(QStringLiteral("EngravingScreenshot"));
  QApplication::setApplicationName(QStringLiteral("Studio"));

  studio::StudioWindow window;
  window.ReportError = [](const QString& message) { std::cerr << qPrintable(message) << "\n"; };
  window.resize(Width, Height);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  if (!window.OpenEngraving(args.size() > 2 ? args[2] : QString(DefaultFilm))) return 1;
  window.SetLayers(args.size() > 4 ? args[4].toInt() : DefaultLayers);
  QAction* onion = ActionNamed(window, QObject::tr("&Onion Skin"));
  if (onion == nullptr || !window.View()->Options().Antialiased) return 1;
  onion->setChecked(true);
  window.View()->Fit();
  window.Clock().Pause();
  window.Clock().Seek(args.size() > 3 ? args[3].toInt() : DefaultStep);
  QApplication::processEvents();
  if (!window.grab().save(args[1])) {
    std::cerr << qPrintable(args[1]) << ": cannot be written\n";
    return 1;
  }
  return 0;
}
