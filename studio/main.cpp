// Engraving Studio: opens the engraving or picture named on the command line, if any.
#include <QApplication>

#include "studio/StudioWindow.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Engraving"));
  QApplication::setApplicationName(QStringLiteral("Engraving Studio"));
  studio::StudioWindow window;
  window.show();
  window.OpenArguments(QApplication::arguments());
  return application.exec();
}
