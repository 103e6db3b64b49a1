// The demonstration program: one window stepping through the slides.
#include <QApplication>

#include "app/Demo.h"
#include "app/Screenshots.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  // Not for users: writes the pictures of every slide instead of opening the window.
  if (arguments.size() == 3 && arguments[1] == QLatin1String("--screenshots"))
    return engraving::WriteScreenshots(arguments[2]);
  engraving::TForm1 Form1;
  Form1.show();
  return application.exec();
}
